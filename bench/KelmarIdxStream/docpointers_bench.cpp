// Descriptors with their doc pointers as an index keeps them: the descriptor traits
// filing each term in a "Descriptors" skip list and its doc pointers in the
// DocPointers file (in the element up to eight, else in a page chain), beside SQLite
// (a postings table with its index on the descriptor, WAL, synchronous=FULL) and
// LMDB (one key per descriptor and block of up to 1,000 records, default sync).
//
// The doc-pointer counts of the descriptors follow a Zipf law (s = 1.1, 1 to 5,000
// per descriptor, the same counts for every engine); terms are stored in
// transactions of 1,000, each commit synced. The reading half then reads every doc
// pointer of 10,000 random descriptors, found by their keys. The argument is the
// number of descriptors (10,000 by default; 100,000 is the full case); each case
// reports its write and read seconds, and the program prints ours / SQLite and
// ours / LMDB for both at the end.
#include "kelmaridxstream_TestIndex.h"

#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdxStream_Descriptors.h>

#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using String = Textura::StringT<char16_t>;

// With 10,000 descriptors each engine makes 10 commits.
constexpr int kTermsPerTransaction = 1000;
constexpr int kReads = 10000;
// Used for LMDB only. The largest descriptor, with 5,000 doc pointers, takes five blocks.
constexpr int kRecordsPerBlock = 1000;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The counts of doc pointers per descriptor, drawn once.
const std::vector<int>& Counts(int descriptors)
{
    // The entries of a std::map stay where they are when others are added, so a returned reference
    // remains valid after a call with another size.
    static std::map<int, std::vector<int>> cache;
    std::vector<int>& counts = cache[descriptors];
    if (!counts.empty())
        return counts;
    // cdf[k - 1] holds the summed weights of the counts 1 to k. A random number falls to the first
    // entry not below it: the table starts 1, 1.47, so 1.2 finds index 1 and gives a count of 2.
    // The last entry equals the upper limit of the random numbers, so the search cannot run off
    // the end.
    std::vector<double> cdf(5000);
    double sum = 0;
    for (int k = 1; k <= 5000; ++k)
        cdf[k - 1] = sum += std::pow(k, -1.1);
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> uniform(0, sum);
    for (int i = 0; i < descriptors; ++i)
        counts.push_back(
            static_cast<int>(std::lower_bound(cdf.begin(), cdf.end(), uniform(random)) - cdf.begin()) + 1);
    return counts;
}

// The fixed seed gives every engine the same sequence, which the comparison of checksums relies
// on. A descriptor may be picked more than once. The number of descriptors must be at least 1, or
// the range would be empty.
std::vector<int> ReadOrder(int descriptors)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, descriptors - 1);
    std::vector<int> order;
    for (int i = 0; i < kReads; ++i)
        order.push_back(pick(random));
    return order;
}

// The doc pointer j of descriptor i (IDs from 1).
KelmarIdxStream::DocPointer Pointer(int i, int j)
{
    // i and j count from 0: i = 0, j = 2 gives descriptor 1, document 7, block 15, zone 3,
    // adjacency 2. As the adjacency is j, reading a descriptor with 4 doc pointers adds 0 + 1 + 2
    // + 3 = 6 to the checksum.
    return KelmarIdxStream::DocPointer(i + 1, j * 3 + 1, j * 7 + 1, j % 13 + 1, j, j % 5 != 0);
}

// The zero padding makes the terms sort in the order of i, so each engine receives its terms in
// ascending order: 42 becomes term0000042.
String Term(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "term%07d", i);
    return String(Textura::StringT<char>(text));
}

// Each run of an engine has a folder of its own, removed with its contents when the object goes.
// It has to be declared before whatever keeps files open in it, so that it is destroyed after
// them.
class TempFolder
{
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelmaridxstream_bench.XXXXXX";
        // mkdtemp writes the name it chose over the X's, so it needs a buffer it may change, and
        // the path is taken from the pattern only afterwards.
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        m_Path = pattern;
    }
    ~TempFolder()
    {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not let happen.
        std::error_code ignored;
        fs::remove_all(m_Path, ignored);
    }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// What one run of an engine yields. The checksum is the sum of the adjacencies read; it keeps the
// reads from being idle and lets main() see whether the engines read the same.
struct Seconds
{
    double write = 0;
    double read = 0;
    long long checksum = 0;
};

// Keyed by engine and number of descriptors, such as SQLite/10000. Case() fills it and main()
// looks the pairs up by the same names.
std::map<std::string, Seconds>& Results()
{
    static std::map<std::string, Seconds> results;
    return results;
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- ours ----

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Definitions()
{
    // The definitions are read from the file once, on the first call, and then serve every index
    // opened here.
    static const KelmarDef::DefinitionSetPtr set = [] {
        KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(KelmarIdxStreamTest::Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"),
                           read);
        return read;
    }();
    return set;
}

// The writing half sits in a block of its own, so its index is released before the reading half
// opens a second one on the same folder. Nothing but the files and the rules for terms passes from
// one half to the other.
Seconds Ours(int descriptors)
{
    using namespace KelmarIdxStream;
    const std::vector<int>& counts = Counts(descriptors);
    TempFolder folder;
    Seconds s;
    const KelmarIdx::SectionSpec spec(String(u"Orte"), String(u"PL"));
    {
        const KelmarIdxStreamTest::TestIndexPtr index = KelmarIdxStreamTest::NewTestIndex(Definitions());
        index->Open(folder.Path());
        DescriptorSkipListTraits& traits = index->DescriptorTraits();
        const Clock::time_point start = Clock::now();
        for (int first = 0; first < descriptors; first += kTermsPerTransaction) {
            // One transaction for the page file and one for the skip list cover the same 1,000
            // terms. The pages are committed first, so no descriptor is committed ahead of the
            // page chain it refers to.
            vosk::TransactionT<vosk::SupportTransactions*> pages(&index->DocPointers());
            Laddera::TransactionT<DescriptorSkipListTraits> list(&index->Descriptors());
            for (int i = first; i < std::min(descriptors, first + kTermsPerTransaction); ++i) {
                auto* d = new Holdwell::UnknownImplT<Descriptor>(
                    index.Get(), KelmarIdx::DescriptorLocation(spec, 0),
                    KelmarIdx::TermUnit(Term(i), KelmarDef::ttText));
                const DescriptorPtr element(d);
                // The ID comes from the traits. The DescriptorID in Pointer()'s record is not
                // handed on, as InsertDocPointer takes only the other fields.
                d->SetID(traits.GenerateID());
                for (int j = 0; j < counts[i]; ++j) {
                    const DocPointer p = Pointer(i, j);
                    d->InsertDocPointer(p.DocInfoID, p.BlockInfoID, p.ZoneID, p.TermAdjacency,
                                        p.IsReliable != 0);
                }
                // Comes before the insert, so that the element is filed with its doc pointers
                // already stored.
                d->StoreDocPointers();
                index->Descriptors().Insert(element);
            }
            pages.Commit();
            list.Commit();
        }
        s.write = Since(start);
    }
    const KelmarIdxStreamTest::TestIndexPtr index = KelmarIdxStreamTest::NewTestIndex(Definitions());
    index->Open(folder.Path());
    const Clock::time_point start = Clock::now();
    for (int i : ReadOrder(descriptors)) {
        // The writing half hands over no IDs, so the descriptor is found as a query would find it,
        // by a key made from the same section and term.
        const vosk::BinaryKey key = GetDescriptorKey(
            1031, KelmarIdx::DescriptorLocation(spec, 0),
            KelmarIdx::TermUnit(Holdwell::AutoPtrC<KelmarDef::IndexSection>(), Term(i), KelmarDef::ttText),
            false);
        DescriptorPtr d;
        Check(index->Descriptors().FindElement(key, d), "descriptor not found");
        // Small descriptors carry their doc pointers in the element and large ones in a page
        // chain; both ways must add the same field, or the checksum would depend on where the
        // records lie.
        if (d->IsInline()) {
            for (int j = 0; j < d->GetInlineDocPointers().Count(); ++j)
                s.checksum += d->GetInlineDocPointers()[j].TermAdjacency;
        } else {
            DocPointerStreamList list = d->GetDocPointerStreamList();
            for (DocPointerStreamListIterator it(&list, false); !it.AtEnd(); it.Next())
                s.checksum += it.cref_At().TermAdjacency;
        }
    }
    s.read = Since(start);
    return s;
}

// ---- SQLite ----

Seconds SQLite(int descriptors)
{
    const std::vector<int>& counts = Counts(descriptors);
    TempFolder folder;
    Seconds s;
    sqlite3* db = nullptr;
    Check(sqlite3_open((folder.Path() / "db").c_str(), &db) == SQLITE_OK, "sqlite3_open");
    // The SQL text doubles as the error message, so a failure names its statement.
    const auto exec = [&](const char* sql) {
        Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    };
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    // UNIQUE makes SQLite keep an index on the term, which the reading half uses to find the
    // descriptor.
    exec("CREATE TABLE descriptors(id INTEGER PRIMARY KEY, term TEXT UNIQUE)");
    exec("CREATE TABLE postings(descriptor INTEGER, doc INTEGER, block INTEGER, zone INTEGER, adjacency "
         "INTEGER, "
         "reliable INTEGER)");
    exec("CREATE INDEX postings_descriptor ON postings(descriptor)");
    sqlite3_stmt* term = nullptr;
    sqlite3_stmt* posting = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO descriptors VALUES(?, ?)", -1, &term, nullptr) == SQLITE_OK,
          "prepare");
    Check(sqlite3_prepare_v2(db, "INSERT INTO postings VALUES(?, ?, ?, ?, ?, ?)", -1, &posting, nullptr) ==
              SQLITE_OK,
          "prepare");
    // The clock starts once the tables exist and the statements are prepared, so only the
    // transactions count as writing.
    Clock::time_point start = Clock::now();
    for (int first = 0; first < descriptors; first += kTermsPerTransaction) {
        exec("BEGIN");
        for (int i = first; i < std::min(descriptors, first + kTermsPerTransaction); ++i) {
            const Textura::StringT<char> text(Term(i));
            // The same number as the DescriptorID in Pointer(i, j); the join of the reading half
            // depends on it.
            sqlite3_bind_int(term, 1, i + 1);
            // SQLITE_TRANSIENT has SQLite take its own copy of the text.
            sqlite3_bind_text(term, 2, text.c_str(), text.Length(), SQLITE_TRANSIENT);
            Check(sqlite3_step(term) == SQLITE_DONE, "insert term");
            sqlite3_reset(term);
            for (int j = 0; j < counts[i]; ++j) {
                const KelmarIdxStream::DocPointer p = Pointer(i, j);
                sqlite3_bind_int(posting, 1, p.DescriptorID);
                sqlite3_bind_int(posting, 2, p.DocInfoID);
                sqlite3_bind_int(posting, 3, p.BlockInfoID);
                sqlite3_bind_int(posting, 4, p.ZoneID);
                sqlite3_bind_int(posting, 5, p.TermAdjacency);
                sqlite3_bind_int(posting, 6, p.IsReliable);
                Check(sqlite3_step(posting) == SQLITE_DONE, "insert posting");
                sqlite3_reset(posting);
            }
        }
        exec("COMMIT");
    }
    s.write = Since(start);
    // Statements have to be finalized before the close; with one left, sqlite3_close refuses and
    // the connection stays open. The close comes after the write time is taken, so a checkpoint it
    // makes is not counted.
    sqlite3_finalize(term);
    sqlite3_finalize(posting);
    sqlite3_close(db);

    // A new connection starts with an empty page cache of its own.
    Check(sqlite3_open((folder.Path() / "db").c_str(), &db) == SQLITE_OK, "sqlite3_open");
    sqlite3_stmt* find = nullptr;
    Check(sqlite3_prepare_v2(
              db,
              "SELECT p.doc, p.block, p.zone, p.adjacency, p.reliable FROM descriptors d JOIN postings "
              "p ON p.descriptor = d.id WHERE d.term = ?",
              -1, &find, nullptr) == SQLITE_OK,
          "prepare");
    start = Clock::now();
    for (int i : ReadOrder(descriptors)) {
        const Textura::StringT<char> text(Term(i));
        sqlite3_bind_text(find, 1, text.c_str(), text.Length(), SQLITE_TRANSIENT);
        // One row per doc pointer. Columns count from 0, so 3 is the adjacency.
        while (sqlite3_step(find) == SQLITE_ROW)
            s.checksum += sqlite3_column_int(find, 3);
        sqlite3_reset(find);
    }
    s.read = Since(start);
    sqlite3_finalize(find);
    sqlite3_close(db);
    return s;
}

// ---- LMDB ----

std::string BigEndian(std::uint32_t v)
{
    // LMDB by default compares keys byte by byte from the front, so the highest byte must come
    // first for numbers to sort by value: 255 is 00 00 00 FF and comes before 256, 00 00 01 00.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

Seconds Lmdb(int descriptors)
{
    const std::vector<int>& counts = Counts(descriptors);
    TempFolder folder;
    Seconds s;
    MDB_env* env = nullptr;
    Check(mdb_env_create(&env) == 0, "mdb_env_create");
    // The map size, here 64 GiB, is the upper limit of the database; a put beyond it fails. Like
    // the number of named databases, it is set before the environment is opened.
    Check(mdb_env_set_mapsize(env, std::size_t(64) << 30) == 0, "mdb_env_set_mapsize");
    Check(mdb_env_set_maxdbs(env, 2) == 0, "mdb_env_set_maxdbs");
    Check(mdb_env_open(env, folder.Path().c_str(), 0, 0600) == 0, "mdb_env_open");
    MDB_dbi terms = 0;
    MDB_dbi blocks = 0;
    Clock::time_point start = Clock::now();
    std::vector<KelmarIdxStream::DocPointer> block;
    for (int first = 0; first < descriptors; first += kTermsPerTransaction) {
        MDB_txn* txn = nullptr;
        Check(mdb_txn_begin(env, nullptr, 0, &txn) == 0, "mdb_txn_begin");
        // MDB_CREATE creates the database in the first transaction and simply opens it in the
        // later ones. The handles stay valid after the commit, and the reading half uses them.
        Check(mdb_dbi_open(txn, "terms", MDB_CREATE, &terms) == 0, "mdb_dbi_open");
        Check(mdb_dbi_open(txn, "blocks", MDB_CREATE, &blocks) == 0, "mdb_dbi_open");
        for (int i = first; i < std::min(descriptors, first + kTermsPerTransaction); ++i) {
            const Textura::StringT<char> text(Term(i));
            // The ID is the value stored under the term and also the first four bytes of the
            // descriptor's block keys.
            std::string id = BigEndian(static_cast<std::uint32_t>(i + 1));
            MDB_val key{static_cast<std::size_t>(text.Length()), const_cast<char*>(text.c_str())};
            MDB_val value{id.size(), id.data()};
            Check(mdb_put(txn, terms, &key, &value, 0) == 0, "mdb_put term");
            // A descriptor with 2,500 doc pointers gets blocks 0, 1 and 2 with 1,000, 1,000 and
            // 500 records. The 8-byte key, ID then block number, keeps the blocks of a descriptor
            // together and in order.
            for (int j = 0; j < counts[i]; j += kRecordsPerBlock) {
                block.clear();
                for (int k = j; k < std::min(counts[i], j + kRecordsPerBlock); ++k)
                    block.push_back(Pointer(i, k));
                std::string blockKey = id + BigEndian(static_cast<std::uint32_t>(j / kRecordsPerBlock));
                MDB_val bk{blockKey.size(), blockKey.data()};
                // The records are stored as their bytes in memory, so the reader must use the same
                // DocPointer layout.
                MDB_val bv{block.size() * sizeof(KelmarIdxStream::DocPointer), block.data()};
                Check(mdb_put(txn, blocks, &bk, &bv, 0) == 0, "mdb_put block");
            }
        }
        Check(mdb_txn_commit(txn) == 0, "mdb_txn_commit");
    }
    s.write = Since(start);

    start = Clock::now();
    MDB_txn* txn = nullptr;
    Check(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) == 0, "mdb_txn_begin");
    MDB_cursor* cursor = nullptr;
    Check(mdb_cursor_open(txn, blocks, &cursor) == 0, "mdb_cursor_open");
    for (int i : ReadOrder(descriptors)) {
        const Textura::StringT<char> text(Term(i));
        MDB_val key{static_cast<std::size_t>(text.Length()), const_cast<char*>(text.c_str())};
        MDB_val value;
        Check(mdb_get(txn, terms, &key, &value) == 0, "mdb_get term");
        const std::string id(static_cast<const char*>(value.mv_data), value.mv_size);
        std::string first = id + BigEndian(0);
        MDB_val bk{first.size(), first.data()};
        MDB_val bv;
        // MDB_SET_RANGE goes to the first key not below the wanted one and sets bk to the key it
        // found. The walk then goes on while the first four bytes are the ID: for descriptor 5 it
        // ends at the first block of descriptor 6, or with MDB_NOTFOUND after the last key.
        for (int rc = mdb_cursor_get(cursor, &bk, &bv, MDB_SET_RANGE);
             rc == 0 && bk.mv_size == 8 && std::memcmp(bk.mv_data, id.data(), 4) == 0;
             rc = mdb_cursor_get(cursor, &bk, &bv, MDB_NEXT)) {
            const auto* records = static_cast<const char*>(bv.mv_data);
            for (std::size_t r = 0; r < bv.mv_size / sizeof(KelmarIdxStream::DocPointer); ++r) {
                KelmarIdxStream::DocPointer p;
                // Copied out because the bytes in the map need not be aligned for a DocPointer.
                std::memcpy(&p, records + r * sizeof p, sizeof p);
                s.checksum += p.TermAdjacency;
            }
        }
    }
    // The cursor of a read-only transaction is not freed with the transaction and has to be closed
    // by itself. Both must be gone before the environment is closed.
    mdb_cursor_close(cursor);
    mdb_txn_abort(txn);
    s.read = Since(start);
    mdb_env_close(env);
    return s;
}

// Reports the engine's own two times as the iteration time, so creating the folder, opening the
// files and cleaning up are left out. The engine is a template argument, and the name becomes the
// first part of the key in Results().
template <Seconds (*Run)(int)>
void Case(benchmark::State& state, const char* name)
{
    Seconds s;
    for (auto _ : state) {
        s = Run(static_cast<int>(state.range(0)));
        state.SetIterationTime(s.write + s.read);
    }
    state.counters["write_s"] = s.write;
    state.counters["read_s"] = s.read;
    Results()[std::string(name) + "/" + std::to_string(state.range(0))] = s;
}

// The name given here has to match the one main() looks for, as do the two below.
void BM_DescriptorStoreAndRead(benchmark::State& state)
{
    Case<Ours>(state, "ours");
}
void BM_DescriptorStoreAndRead__SQLite(benchmark::State& state)
{
    Case<SQLite>(state, "SQLite");
}
void BM_DescriptorStoreAndRead__LMDB(benchmark::State& state)
{
    Case<Lmdb>(state, "LMDB");
}

// One iteration, since each stores the whole set afresh. UseManualTime makes the library take the
// time set in Case() instead of measuring the loop.
BENCHMARK(BM_DescriptorStoreAndRead)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DescriptorStoreAndRead__SQLite)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DescriptorStoreAndRead__LMDB)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

// Written out in place of BENCHMARK_MAIN because the ratios can be printed only after all the
// cases have run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, ours] : Results()) {
        // rfind with position 0 tests whether the name starts with ours/; the 5 below is the
        // length of that prefix.
        if (name.rfind("ours/", 0) != 0)
            continue;
        const std::string size = name.substr(5);
        for (const char* peer : {"SQLite", "LMDB"}) {
            const auto it = Results().find(std::string(peer) + "/" + size);
            // A filter on the command line may have left this engine out at this size; the pair is
            // then passed over.
            if (it == Results().end())
                continue;
            // A difference is reported, but the ratios are still printed and the exit code stays
            // 0.
            if (it->second.checksum != ours.checksum)
                std::printf("%s/%s: the engines read different doc pointers\n", peer, size.c_str());
            // Our time divided by the other engine's: 2 seconds against 4 prints 0.50, so a value
            // below 1 means ours was faster.
            std::printf("%s descriptors: writes ours/%s %.2f, reads ours/%s %.2f\n", size.c_str(), peer,
                        ours.write / it->second.write, peer, ours.read / it->second.read);
        }
    }
    return 0;
}
