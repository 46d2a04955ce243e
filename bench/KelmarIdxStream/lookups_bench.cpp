// Random look-ups in an index file family of 1,000,000 block infos (250,000
// documents of four blocks; every tenth document also keeps an older, deleted doc
// info): a block info by its ID (the by-ID list gives the key, the main list the
// record) and a document's live doc info by its key (the records of the document
// in key order until a live one). The peer is SQLite doing the same two steps in
// one file: an ID table giving the key, a keyed table (WITHOUT ROWID, the same key
// bytes) giving the record, whose texts are copied out as the index decodes its
// record's texts. And the family opened again, beside SQLite opening its file and
// counting its rows.
#include "core/kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_Index.h>

#include <KelmarDef_XMLDefReader.h>

#include <platform/registry_testing.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace KelmarIdxStream;
using String = Textura::StringT<char16_t>;

// The main block info list and the by-ID list each get kBlockInfos entries: 250,000 * 4 =
// 1,000,000.
constexpr int kDocuments = 250000;
constexpr int kBlocksPerDocument = 4;
constexpr int kBlockInfos = kDocuments * kBlocksPerDocument;
// Must stay a power of two, because the look-up loops wrap with `i++ & (kProbes - 1)`: with 65,536
// probes, step 65,536 reads entry 0 again.
constexpr int kProbes = 1 << 16;

// A function and not an assert, since callers put the working call itself (a step, an open, a
// prepare) into the argument, and it has to run in every build.
void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The zero padding makes byte order equal document order: 42 gives "AKTE    00000042", 16
// characters, well inside the buffer.
std::string DocKeyText(int document)
{
    char text[32];
    std::snprintf(text, sizeof text, "AKTE    %08d", document);
    return text;
}
// Block 0 carries the bare document key; the others append their number, so block 2 of document 42
// is "AKTE    00000042/2".
std::string BlockKeyText(int document, int block)
{
    return block == 0 ? DocKeyText(document) : DocKeyText(document) + "/" + std::to_string(block);
}
String Wide(const std::string& text)
{
    return String(Textura::StringT<char>(text.c_str()));
}
// The length is passed explicitly because a key holds 0 bytes, at which a C string would end.
std::string Bytes(const vosk::BinaryKey& key)
{
    return std::string(key.GetBytes(), static_cast<std::size_t>(key.Length()));
}

// The texts a found record hands back, as the index's record holds them.
struct Record
{
    int id = 0;
    bool deleted = false;
    std::u16string docKey, blockKey, label;
};

// Fills the index and the SQLite file with the same records in one pass, then draws the probes.
// All cases share the one instance, so a case that replaces `index` or `db` must leave a usable
// one behind.
struct Setup
{
    platform::TemporaryRegistry registry;
    std::filesystem::path folder;
    IndexPtr index = Index::Create(true);
    sqlite3* db = nullptr;
    // The three probe lists have kProbes entries each. Entry i of docKeys and of docKeyBytes names
    // the same document, so both engines look up the same sequence.
    std::vector<int> blockInfoIDs;
    std::vector<KelmarDef::DocKey> docKeys;
    std::vector<std::string> docKeyBytes; // the document key text and its 0 byte
    // Serves as the last doc info ID given out and, once filled, as the number of doc infos:
    // 250,000 live and 25,000 deleted make 275,000.
    int docInfoCount = 0;

    Setup()
    {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable string of its
        // own.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelmaridxstream-lookups-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        folder = pattern;

        KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"), set);
        index->OpenFile(Wide((folder / "Archive").string()), KelmarDoc::liomCreate,
                        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set), u"Archive@Bench", u"Main");

        Check(sqlite3_open((folder / "peer.db").c_str(), &db) == SQLITE_OK, "sqlite3_open");
        for (const char* sql :
             {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF",
              "CREATE TABLE blockinfos_by_id(id INTEGER PRIMARY KEY, key BLOB NOT NULL)",
              "CREATE TABLE blockinfos(key BLOB PRIMARY KEY, id INTEGER, deleted INTEGER, dockey TEXT, "
              "blockkey TEXT, label TEXT) WITHOUT ROWID",
              "CREATE TABLE docinfos(key BLOB PRIMARY KEY, id INTEGER, deleted INTEGER, dockey TEXT, "
              "blockkey TEXT, label TEXT) WITHOUT ROWID",
              "BEGIN"})
            Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
        sqlite3_stmt* byID = Prepare("INSERT INTO blockinfos_by_id VALUES(?, ?)");
        sqlite3_stmt* blocks = Prepare("INSERT INTO blockinfos VALUES(?, ?, ?, ?, ?, ?)");
        sqlite3_stmt* docs = Prepare("INSERT INTO docinfos VALUES(?, ?, ?, ?, ?, ?)");

        IndexImpl& impl = index->GetImpl();
        {
            const Holdwell::RefPtr<Transaction> transaction(new Transaction(index));
            int blockInfoID = 0;
            // Documents and IDs count from 1, as the probe ranges below assume. Block b of
            // document d gets block info ID (d - 1) * 4 + b + 1, so block 2 of document 3 has ID
            // 11.
            for (int document = 1; document <= kDocuments; ++document) {
                // A re-indexed document: its older doc info, deleted, sorts first.
                if (document % 10 == 0)
                    AddRecord(*impl.GetDocInfos(), impl.GetDocInfosByID(), docs, nullptr, ++docInfoCount,
                              document, 0, true);
                // Document 10 is the first with two doc infos: ID 10 for the deleted one and 11
                // for this live one. The null statement leaves doc infos out of the peer's ID
                // table, which only the block info look-up reads.
                AddRecord(*impl.GetDocInfos(), impl.GetDocInfosByID(), docs, nullptr, ++docInfoCount,
                          document, 0, false);
                for (int block = 0; block < kBlocksPerDocument; ++block)
                    AddRecord(*impl.GetBlockInfos(), impl.GetBlockInfosByID(), blocks, byID, ++blockInfoID,
                              document, block, false);
            }
            transaction->Commit();
        }
        sqlite3_finalize(byID);
        sqlite3_finalize(blocks);
        sqlite3_finalize(docs);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "COMMIT");

        // The fixed seed repeats the same probes in each run with the same standard library.
        std::mt19937 random(20261220);
        // Both bounds are inclusive and match the IDs and document numbers given out above, so
        // each probe names an existing record.
        std::uniform_int_distribution<int> blockInfo(1, kBlockInfos), document(1, kDocuments);
        for (int i = 0; i < kProbes; ++i) {
            blockInfoIDs.push_back(blockInfo(random));
            const int d = document(random);
            docKeys.emplace_back(Wide(DocKeyText(d)));
            // The 0 byte is appended as a string of length one, because adding a "\0" literal
            // would add nothing. The range query relies on it being the last byte.
            docKeyBytes.push_back(DocKeyText(d) + std::string(1, '\0'));
        }
    }
    // Both engines let go of their files before the folder is removed. `registry` is declared
    // first and so is destroyed last, after the index handle.
    ~Setup()
    {
        sqlite3_close(db);
        index->Close();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The caller owns the statement and must finalize it: sqlite3_close refuses to close a
    // connection that still has statements, and the reopening case closes this one.
    sqlite3_stmt* Prepare(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, sql);
        return statement;
    }

    // Stores one record in both engines under identical key bytes. `ids` may be null, and then the
    // peer gets no ID row; the index gets its by-ID entry in either case.
    void AddRecord(IndexImpl::BlockInfoList& list, IndexImpl::KeysByID& byID, sqlite3_stmt* rows,
                   sqlite3_stmt* ids, int id, int document, int block, bool deleted)
    {
        const BlockInfoPtr record = list.GetTraits()->CreateElement();
        record->SetID(id);
        record->SetDocKey(Wide(DocKeyText(document)));
        record->SetBlockKey(Wide(BlockKeyText(document, block)));
        record->SetDisplayLabel(Wide("Akte " + std::to_string(document) + ", Teil " + std::to_string(block)));
        record->SetDeleted(deleted);
        // Taken only after the fields are set, since the key is derived from the record. The by-ID
        // list and both peer tables store this same key.
        const vosk::BinaryKey key = list.GetTraits()->GetElementKey(record);
        list.Insert(record);
        byID.Insert(id, key);

        const std::string bytes = Bytes(key);
        if (ids) {
            sqlite3_bind_int(ids, 1, id);
            sqlite3_bind_blob(ids, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(ids) == SQLITE_DONE, "insert by id");
            // A statement that has been stepped accepts new bindings only after a reset. The
            // bindings themselves survive it, and the next call overwrites each of them.
            sqlite3_reset(ids);
        }
        const std::string docKey = DocKeyText(document), blockKey = BlockKeyText(document, block);
        const std::string label = "Akte " + std::to_string(document) + ", Teil " + std::to_string(block);
        sqlite3_bind_blob(rows, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(rows, 2, id);
        sqlite3_bind_int(rows, 3, deleted ? 1 : 0);
        sqlite3_bind_text(rows, 4, docKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rows, 5, blockKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rows, 6, label.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(rows) == SQLITE_DONE, "insert record");
        sqlite3_reset(rows);
    }
};

// Built on the first call, which each case makes before its timing loop, so the long fill is in no
// measured time and happens once however often the library calls the cases.
Setup& Shared()
{
    static Setup setup;
    return setup;
}

// The texts of the current row, columns 1 to 5 (id, deleted, the three texts).
void ReadRow(sqlite3_stmt* statement, Record& record)
{
    // SQLite counts result columns from 0, unlike the bound parameters, which start at 1. Each
    // SELECT read here has to list id, deleted, dockey, blockkey, label in this order.
    record.id = sqlite3_column_int(statement, 0);
    record.deleted = sqlite3_column_int(statement, 1) != 0;
    const auto text = [&](int column, std::u16string& out) {
        // The text is fetched before its size, because this call converts it to UTF-16 and
        // sqlite3_column_bytes16 then reports that form in bytes: 32 bytes for a document key,
        // halved to 16 units. The copy is needed as the pointer does not outlive the row.
        const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
        out.assign(units, static_cast<std::size_t>(sqlite3_column_bytes16(statement, column)) / 2);
    };
    text(2, record.docKey);
    text(3, record.blockKey);
    text(4, record.label);
}

void BM_FindBlockInfoByID(benchmark::State& state)
{
    Setup& s = Shared();
    std::size_t i = 0;
    long long found = 0;
    for (auto _ : state) {
        BlockInfoPtr record;
        if (s.index->FindBlockInfoByID(s.blockInfoIDs[i++ & (kProbes - 1)], record))
            found += record->GetID() + record->GetDocKey().Length();
        benchmark::DoNotOptimize(found);
    }
    // IDs start at 1, so a single hit makes the sum positive; zero means that no look-up
    // succeeded.
    if (found == 0)
        state.SkipWithError("nothing found");
    state.SetItemsProcessed(state.iterations());
}

void BM_FindBlockInfoByID__sqlite(benchmark::State& state)
{
    Setup& s = Shared();
    sqlite3_stmt* key = s.Prepare("SELECT key FROM blockinfos_by_id WHERE id = ?");
    sqlite3_stmt* row =
        s.Prepare("SELECT id, deleted, dockey, blockkey, label FROM blockinfos WHERE key = ?");
    std::size_t i = 0;
    long long found = 0;
    for (auto _ : state) {
        Record record;
        sqlite3_bind_int(key, 1, s.blockInfoIDs[i++ & (kProbes - 1)]);
        if (sqlite3_step(key) == SQLITE_ROW) {
            // The blob belongs to the `key` statement, so that one is reset only after the record
            // has been read.
            sqlite3_bind_blob(row, 1, sqlite3_column_blob(key, 0), sqlite3_column_bytes(key, 0),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(row) == SQLITE_ROW) {
                ReadRow(row, record);
                found += record.id + static_cast<long long>(record.docKey.size());
            }
            sqlite3_reset(row);
        }
        // Reset on a miss as well, or the next bind would be refused and the statement would go on
        // with the old ID.
        sqlite3_reset(key);
        benchmark::DoNotOptimize(found);
    }
    sqlite3_finalize(key);
    sqlite3_finalize(row);
    if (found == 0)
        state.SkipWithError("nothing found");
    state.SetItemsProcessed(state.iterations());
}

// The keys were converted during setup, so the loop times the look-up alone. For a document whose
// number is a multiple of 10, the deleted doc info comes first and has to be passed over.
void BM_FindDocInfoByDocKey(benchmark::State& state)
{
    Setup& s = Shared();
    std::size_t i = 0;
    long long found = 0;
    for (auto _ : state) {
        BlockInfoPtr record;
        if (s.index->FindDocInfoByDocKey(s.docKeys[i++ & (kProbes - 1)], record))
            found += record->GetID() + record->GetDocKey().Length();
        benchmark::DoNotOptimize(found);
    }
    if (found == 0)
        state.SkipWithError("nothing found");
    state.SetItemsProcessed(state.iterations());
}

void BM_FindDocInfoByDocKey__sqlite(benchmark::State& state)
{
    Setup& s = Shared();
    // The document's records: every key that starts with the key text and its 0 byte.
    sqlite3_stmt* range = s.Prepare("SELECT id, deleted, dockey, blockkey, label FROM docinfos "
                                    "WHERE key >= ?1 AND key < ?2 ORDER BY key");
    std::size_t i = 0;
    long long found = 0;
    for (auto _ : state) {
        const std::string& from = s.docKeyBytes[i++ & (kProbes - 1)];
        // Raising the final 0 byte to 1 gives the exclusive upper bound: from "AKTE    00000042\0"
        // up to, but without, "AKTE    00000042\1" lies each key that starts with the former,
        // since blobs compare bytewise.
        std::string to = from;
        to.back() = '\1';
        // `from` refers into docKeyBytes, which outlives the statement, so it is bound without a
        // copy; `to` ends with the iteration and is copied.
        sqlite3_bind_blob(range, 1, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
        sqlite3_bind_blob(range, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
        Record record;
        while (sqlite3_step(range) == SQLITE_ROW) {
            ReadRow(range, record);
            // Usually the first row is live; document 10 needs a second step. Leaving the loop
            // early is fine because the reset below ends the unfinished scan.
            if (!record.deleted) {
                found += record.id + static_cast<long long>(record.docKey.size());
                break;
            }
        }
        sqlite3_reset(range);
        benchmark::DoNotOptimize(found);
    }
    sqlite3_finalize(range);
    if (found == 0)
        state.SkipWithError("nothing found");
    state.SetItemsProcessed(state.iterations());
}

// The family opened again: its header read and every list attached and checked (each
// list's head count against the elements its chain links). The peer opens its file
// again and counts the rows of its three tables, its own check of every element.
void BM_OpenFamily(benchmark::State& state)
{
    Setup& s = Shared();
    // The shared handle is replaced, so later cases and the destructor work on the index opened
    // last.
    for (auto _ : state)
        s.index = s.index->Reopen();
    // Each info counts twice, once in its main list and once in its by-ID list: 2 * 1,000,000 + 2
    // * 275,000 = 2,550,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * (2LL * kBlockInfos + 2LL * s.docInfoCount));
}

void BM_OpenFamily__sqlite(benchmark::State& state)
{
    Setup& s = Shared();
    long long rows = 0;
    for (auto _ : state) {
        sqlite3_close(s.db);
        // Opening reads little by itself, as SQLite loads the header and schema with the first
        // statement; the counts below therefore belong to the measured work. The new connection
        // goes into the shared setup, whose destructor closes it.
        Check(sqlite3_open((s.folder / "peer.db").c_str(), &s.db) == SQLITE_OK, "sqlite3_open");
        for (const char* sql : {"SELECT count(*) FROM blockinfos_by_id", "SELECT count(*) FROM blockinfos",
                                "SELECT count(*) FROM docinfos"}) {
            sqlite3_stmt* count = s.Prepare(sql);
            Check(sqlite3_step(count) == SQLITE_ROW, sql);
            rows += sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * (2LL * kBlockInfos + 2LL * s.docInfoCount));
}

BENCHMARK(BM_FindBlockInfoByID);
BENCHMARK(BM_FindBlockInfoByID__sqlite);
BENCHMARK(BM_FindDocInfoByDocKey);
BENCHMARK(BM_FindDocInfoByDocKey__sqlite);
// Milliseconds, as one iteration walks whole lists or tables, while the look-ups keep the default
// nanoseconds.
BENCHMARK(BM_OpenFamily)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFamily__sqlite)->Unit(benchmark::kMillisecond);

} // namespace

// The shared setup is a function-local static, so its files are removed only after the generated
// main has returned.
BENCHMARK_MAIN();
