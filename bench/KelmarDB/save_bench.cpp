// 10,000 documents of 20 fields saved through the SQL store on a WAL SQLite file,
// each in a transaction of its own: first as new documents, then each once more
// after one change. A document has a root block with the key, TITLE and SHELF
// (master columns), a PLACE (detail row) and twelve unmapped notes, and two child
// blocks with a key and a PLACE each: three detail rows.
//
// The peer writes the same rows with SQLite's C API: the same statements, prepared
// once, the same journal mode, one transaction per document, and the content: the
// document's XML written with the same writer inside the timing, as the store must
// write it, and compressed with zlib's compress2 at level 3. The column values, too,
// are read from each document as it is saved.
#include "benchstore.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

std::string Narrow(const String& text)
{
    return Text(text);
}

// The document's XML in UTF-8 into `xml`, whose storage serves the next document
// again: the store's writer, uncompressed.
void WriteXML(const KelmarDoc::Document& document, vosk::ArrayT<unsigned char>& xml)
{
    document.WriteToXMLBlob(xml, Markwell::XMLUTF8, false);
}

// The XML compressed into `out`, whose storage serves the next document again.
void Deflate(const vosk::ArrayT<unsigned char>& xml, std::string& out)
{
    uLongf length = compressBound(static_cast<uLong>(xml.Count()));
    out.resize(length);
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, xml.GetData(), static_cast<uLong>(xml.Count()),
              3);
    out.resize(length);
}

// What the peer writes of one document, read from it as it is saved (as the store
// reads its columns' values from the document): the storage serves the next
// document again.
struct PeerRow
{
    std::string key, title, titleField, shelf, date = "2026-12-20 03:00:00.000";
    std::vector<std::pair<std::string, std::string>> places; // block key, name
    std::size_t placeCount = 0;
    std::string minKey, maxKey;
};

void ReadRow(const KelmarDoc::Document& document, PeerRow& row)
{
    row.key = Narrow(document.GetKey().GetText());
    row.title = Narrow(document.GetDisplayLabel(0, 60, nullptr)).substr(0, 12);
    KelmarDoc::FieldPtrC title;
    document.GetRootBlock()->FindChildField(u"TITLE", title, false);
    row.titleField = Narrow(title->GetValue());
    row.placeCount = 0;
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        const KelmarDoc::BlockPtrC block = document.GetBlock(i);
        KelmarDoc::FieldPtrC place;
        block->FindChildField(u"PLACE", place, false);
        if (row.places.size() <= row.placeCount)
            row.places.emplace_back();
        auto& [key, name] = row.places[row.placeCount++];
        key = Narrow(block->GetKey().GetText());
        name = Narrow(place->GetValue());
    }
    row.minKey = row.places.front().first;
    row.maxKey = row.places[row.placeCount - 1].first;
    KelmarDoc::FieldPtrC shelf;
    document.GetRootBlock()->FindChildField(u"SHELF", shelf, false);
    row.shelf = Narrow(shelf->GetValue());
}

// The CPU time of the timed work split into user and system time, as counters: both
// sides make the same system calls (the file writes and syncs of SQLite), so the
// user time is where the two differ.
class CPUSplit
{
public:
    explicit CPUSplit(benchmark::State& state) : m_State(state) { getrusage(RUSAGE_SELF, &m_Start); }
    ~CPUSplit()
    {
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        const auto ms = [](const timeval& from, const timeval& to) {
            return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
                   static_cast<double>(to.tv_usec - from.tv_usec) / 1e3;
        };
        m_State.counters["user_ms"] = ms(m_Start.ru_utime, end.ru_utime);
        m_State.counters["sys_ms"] = ms(m_Start.ru_stime, end.ru_stime);
    }
    CPUSplit(const CPUSplit&) = delete;
    CPUSplit& operator=(const CPUSplit&) = delete;

private:
    benchmark::State& m_State;
    rusage m_Start{};
};

// The fakes behind the key bookkeeping and the reference requests only answer: what
// they would record for a test is work of neither the store nor the peer.
void QuietFakes(StoreRun& store)
{
    store.session->session->keys->recordUsed = false;
    store.session->keyService->record = false;
    store.session->references->record = false;
}

// The timed work of each side, kept out of line so that a profiler can count it
// alone (valgrind --tool=callgrind --toggle-collect='*Timed*').
[[gnu::noinline]] void TimedSaves(StoreRun& store)
{
    store.SaveAll();
}

void BM_SaveNew(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            StoreRun store;
            QuietFakes(store);
            state.ResumeTiming();
            {
                const CPUSplit split(state);
                TimedSaves(store);
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SaveNew)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveChanged(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            StoreRun store;
            QuietFakes(store);
            store.SaveAll();
            store.ChangeAll();
            state.ResumeTiming();
            {
                const CPUSplit split(state);
                TimedSaves(store);
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SaveChanged)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the peer -----------------------------------------------------------------------

// The statements the store runs for these tables, in SQLite's spelling.
constexpr const char* kInsertMaster =
    "INSERT INTO \"KDBSAVE_DOCS\" (DOCKEY, \"LOCKSESSIONID\", \"CHANGERID\", \"TITLE\", \"SHELF\", "
    "\"LOCKSTATE\", \"BLOBLEN\", \"BLOBENCODING\", \"BLOB\", \"DOCTITLE\", \"BLOCKCOUNT\", \"MINBLOCKKEY\", "
    "\"MAXBLOCKKEY\", \"CRDATE\", \"CREATORID\", \"CHDATE\", \"OWNERID\", \"STATUS\", \"SYNC\") VALUES (?, "
    "?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kUpdateMaster =
    "UPDATE \"KDBSAVE_DOCS\" SET \"LOCKSESSIONID\"=?, \"CHANGERID\"=?, \"TITLE\"=?, \"SHELF\"=?, "
    "\"LOCKSTATE\"=?, \"BLOBLEN\"=?, \"BLOBENCODING\"=?, \"BLOB\"=?, \"DOCTITLE\"=?, \"BLOCKCOUNT\"=?, "
    "\"MINBLOCKKEY\"=?, \"MAXBLOCKKEY\"=?, \"CRDATE\"=?, \"CREATORID\"=?, \"CHDATE\"=?, \"OWNERID\"=?, "
    "\"STATUS\"=?, \"SYNC\"=? WHERE DOCKEY=?";
constexpr const char* kInsertPlace =
    "INSERT INTO \"KDBSAVE_PLACES\" (\"DOC_ID\", \"BLOCK_ID\", \"NAME\") VALUES (?, ?, ?)";
constexpr const char* kSelectLock =
    "SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, LOCKDATE, BLOBLEN FROM \"KDBSAVE_DOCS\" WHERE DOCKEY=?";
constexpr const char* kSnapshot =
    "INSERT INTO \"KDBSAVE_DOCS_HIST\" (ID, CRDATE, CREATORID, OWNERID, CHDATE, CHANGERID, DOCKEY, DOCTITLE, "
    "BLOBLEN, BLOBENCODING, BLOB, STATUS, SNAPSHOTDATE, USERID) SELECT ?, CRDATE, CREATORID, OWNERID, "
    "CHDATE, "
    "CHANGERID, DOCKEY, DOCTITLE, BLOBLEN, BLOBENCODING, BLOB, STATUS, ?, ? FROM \"KDBSAVE_DOCS\" WHERE "
    "DOCKEY=?";
constexpr const char* kDeletePlaces =
    "DELETE FROM \"KDBSAVE_PLACES\" WHERE \"DOC_ID\" IN (SELECT DOCKEY FROM \"KDBSAVE_DOCS\" WHERE DOCKEY=?)";

struct Peer
{
    Peer() : file("peer.db")
    {
        sqlite3_open_v2(file.path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db, 0);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA "/savetables.sql")).c_str(),
                     nullptr, nullptr, nullptr);
        for (auto [text, statement] : {std::pair{kInsertMaster, &insertMaster},
                                       {kUpdateMaster, &updateMaster},
                                       {kInsertPlace, &insertPlace},
                                       {kSelectLock, &selectLock},
                                       {kSnapshot, &snapshot},
                                       {kDeletePlaces, &deletePlaces}})
            sqlite3_prepare_v2(db, text, -1, statement, nullptr);
    }
    ~Peer()
    {
        for (sqlite3_stmt* statement :
             {insertMaster, updateMaster, insertPlace, selectLock, snapshot, deletePlaces})
            sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    static void Text(sqlite3_stmt* statement, int index, const std::string& text)
    {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    bool Step(sqlite3_stmt* statement)
    {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    // The master row's values in the order of both statements; the key last for the
    // UPDATE.
    void BindMaster(sqlite3_stmt* statement, int first, const PeerRow& row)
    {
        int i = first;
        Text(statement, i++, " ");
        Text(statement, i++, "U-KIM");
        Text(statement, i++, row.titleField);
        Text(statement, i++, row.shelf);
        sqlite3_bind_int(statement, i++, 0);
        sqlite3_bind_int(statement, i++, static_cast<int>(blob.size()));
        sqlite3_bind_int(statement, i++, 1);
        sqlite3_bind_blob(statement, i++, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        Text(statement, i++, row.title);
        sqlite3_bind_int(statement, i++, static_cast<int>(row.placeCount));
        Text(statement, i++, row.minKey);
        Text(statement, i++, row.maxKey);
        Text(statement, i++, row.date);
        Text(statement, i++, "U-KIM");
        Text(statement, i++, row.date);
        Text(statement, i++, "U-KIM");
        sqlite3_bind_int(statement, i++, 0);
        sqlite3_bind_int(statement, i++, 1);
    }
    bool InsertPlaces(const PeerRow& row)
    {
        bool ok = true;
        for (std::size_t n = 0; n < row.placeCount; ++n) {
            const auto& [block, name] = row.places[n];
            Text(insertPlace, 1, row.key);
            Text(insertPlace, 2, block);
            Text(insertPlace, 3, name);
            ok = Step(insertPlace) && ok;
        }
        return ok;
    }
    bool SaveNew(const KelmarDoc::Document& document)
    {
        ReadRow(document, row);
        WriteXML(document, xml);
        Deflate(xml, blob);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        Text(insertMaster, 1, row.key);
        BindMaster(insertMaster, 2, row);
        bool ok = Step(insertMaster);
        ok = InsertPlaces(row) && ok;
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
    // A new snapshot's ID as the store writes it: a random GUID in its 36-character
    // upper-case form, so that the history table's key index takes it where it falls,
    // as it takes the store's.
    void SnapshotID(std::string& out)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const std::uint64_t high = random(), low = random();
        out.resize(36);
        int bit = 64;
        for (int i = 0; i < 36; ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                out[static_cast<std::size_t>(i)] = '-';
                continue;
            }
            bit -= 4;
            const std::uint64_t half = bit >= 0 ? high : low;
            const int shift = bit >= 0 ? bit : bit + 64;
            out[static_cast<std::size_t>(i)] = kHex[(half >> shift) & 15];
        }
        out[14] = '4';                         // the version of a random GUID
        out[19] = kHex[8 | ((low >> 62) & 3)]; // and its variant
    }
    bool SaveChanged(const KelmarDoc::Document& document)
    {
        ReadRow(document, row);
        WriteXML(document, xml);
        Deflate(xml, blob);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        Text(selectLock, 1, row.key);
        // The lock, and the stored content that the snapshot copies.
        bool ok = sqlite3_step(selectLock) == SQLITE_ROW && sqlite3_column_int(selectLock, 1) == 0 &&
                  sqlite3_column_int(selectLock, 4) != 0;
        sqlite3_reset(selectLock);
        SnapshotID(id);
        Text(snapshot, 1, id);
        Text(snapshot, 2, row.date);
        Text(snapshot, 3, "U-KIM");
        Text(snapshot, 4, row.key);
        ok = Step(snapshot) && ok;
        Text(deletePlaces, 1, row.key);
        ok = Step(deletePlaces) && ok;
        BindMaster(updateMaster, 1, row);
        Text(updateMaster, 19, row.key);
        ok = Step(updateMaster) && ok;
        ok = InsertPlaces(row) && ok;
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

    BenchFile file;
    PeerRow row;                     // the values of the document being written
    vosk::ArrayT<unsigned char> xml; // the XML of the document being written
    std::string blob;                // and compressed
    std::string id;                  // the snapshot's
    std::mt19937_64 random{295};
    sqlite3* db = nullptr;
    sqlite3_stmt *insertMaster = nullptr, *updateMaster = nullptr, *insertPlace = nullptr,
                 *selectLock = nullptr, *snapshot = nullptr, *deletePlaces = nullptr;
};

[[gnu::noinline]] void TimedPeerNew(benchmark::State& state, Peer& peer,
                                    const std::vector<PersistentDocumentPtr>& documents)
{
    for (const PersistentDocumentPtr& document : documents)
        if (!peer.SaveNew(*document))
            state.SkipWithError("a save failed");
}

[[gnu::noinline]] void TimedPeerChanged(benchmark::State& state, Peer& peer,
                                        const std::vector<PersistentDocumentPtr>& documents)
{
    for (const PersistentDocumentPtr& document : documents)
        if (!peer.SaveChanged(*document))
            state.SkipWithError("a save failed");
}

void BM_SaveNew__sqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The store's documents, made as the store's side makes them.
            const StoreRun documents;
            Peer peer;
            state.ResumeTiming();
            {
                const CPUSplit split(state);
                TimedPeerNew(state, peer, documents.documents);
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SaveNew__sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveChanged__sqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            StoreRun documents;
            Peer peer;
            for (const PersistentDocumentPtr& document : documents.documents)
                peer.SaveNew(*document);
            documents.ChangeAll();
            state.ResumeTiming();
            {
                const CPUSplit split(state);
                TimedPeerChanged(state, peer, documents.documents);
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SaveChanged__sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace KelmarDBTest
