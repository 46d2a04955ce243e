// The indexer's queue: 100,000 distinct jobs enqueued and then all taken (199 unload
// files written and read back) against the same 100,000 key and type pairs inserted
// into a SQLite table (WAL mode, one transaction per 500 rows) and then read back and
// deleted in rowid order (target: at most 2 times). The queue's services keep the
// announced counts; the detail log is off, as on a server in production.
//
// The ratio is printed after the runs.
#include "kelmarnetsrv_indexqueuetesting.h"

#include <kelmarnetsrv_indexqueue.h>

#include <kelmar/bench/RatioReporter.h>
#include <kelmar/testing/Files.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Measures filling and draining a job queue against the same work on a SQLite table. Both sides
// take their keys from Keys(), which builds them once, and both start every iteration from an
// empty queue or a new database file. Each side counts what it takes out and marks the run as
// failed if the count differs from kJobs. main prints the two times and their ratio.
constexpr int kJobs = 100'000;
// Must divide kJobs evenly: 100,000 / 500 gives 200 full batches. The insert loop commits only at
// the end of a full batch, so a shorter last one would stay open.
constexpr int kBatch = 500;

// Each key has 16 characters: "DOC", five spaces and eight digits, so number 1 gives "DOC
// 00000001" and 100,000 gives "DOC     00100000". The characters are ASCII, so widening them one
// by one to char16_t is exact.
std::vector<std::u16string> MakeKeys()
{
    std::vector<std::u16string> keys;
    keys.reserve(kJobs);
    for (int number = 1; number <= kJobs; ++number) {
        char text[32];
        std::snprintf(text, sizeof text, "DOC     %08d", number);
        keys.emplace_back(text, text + 16);
    }
    return keys;
}

// The static vector lives until the program ends and never changes, which lets the SQLite side
// bind its strings without copying them.
const std::vector<std::u16string>& Keys()
{
    static const std::vector<std::u16string> keys = MakeKeys();
    return keys;
}

void BM_IndexQueue(benchmark::State& state)
{
    // The unload files go into a folder of the run's own.
    const KelmarTest::TemporaryFolder folder("indexqueue-bench");
    const char* const before = std::getenv("TMPDIR");
    // Copied because the setenv call below may invalidate the pointer that getenv returned. After
    // that, the pointer only tells whether the variable was set at all, which decides between
    // restoring and unsetting it at the end.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", folder.Root().c_str(), 1);
    const Holdwell::CoPtr<KelmarNetSrvTest::QueueServices> services(
        new Holdwell::UnknownImplT<KelmarNetSrvTest::QueueServices>());
    services->logEnabled = false;
    // Converted before the timed loop, so that building the DocKey objects does not count as queue
    // time.
    std::vector<KelmarDef::DocKey> keys;
    for (const std::u16string& key : Keys())
        keys.emplace_back(Textura::StringT<char16_t>(key.c_str()));
    for (auto _ : state) {
        const Holdwell::CoPtr<KelmarNetSrv::IIndexQueue> queue =
            KelmarNetSrv::CreateIndexQueue(services.Get());
        for (const KelmarDef::DocKey& key : keys)
            queue->Enqueue(KelmarNetSrv::jtIndexing, key);
        KelmarNetSrv::IndexerThreadJobType type = KelmarNetSrv::jtUnknown;
        KelmarDef::DocKey key;
        int taken = 0;
        // PeekJob fills in type and key but leaves the job in the queue; RemoveJob takes it out.
        // The loop ends when PeekJob returns false.
        while (queue->PeekJob(type, key)) {
            queue->RemoveJob();
            ++taken;
        }
        if (taken != kJobs)
            state.SkipWithError("jobs lost");
        // Takes the announced counts in every iteration, so that they do not pile up over the run.
        services->TakeCounts();
    }
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}
BENCHMARK(BM_IndexQueue)->Iterations(3)->Unit(benchmark::kMillisecond);

void Check(int result, int expected, const char* what)
{
    if (result != expected)
        throw std::runtime_error(what);
}

void BM_IndexQueue__SQLite(benchmark::State& state)
{
    const KelmarTest::TemporaryFolder folder("indexqueue-bench-sqlite");
    for (auto _ : state) {
        sqlite3* db = nullptr;
        const std::string path = (folder.Root() / "queue.db").string();
        // Every iteration uses the same path, and CREATE TABLE would fail on a table left from the
        // one before. The first time there is no file to remove, so the result is ignored.
        std::remove(path.c_str());
        Check(sqlite3_open(path.c_str(), &db), SQLITE_OK, "sqlite3_open");
        Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK, "WAL");
        Check(sqlite3_exec(db, "CREATE TABLE Jobs (Value TEXT NOT NULL, Type INTEGER NOT NULL)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK, "create");
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO Jobs (Value, Type) VALUES (?, ?)", -1, &insert, nullptr),
              SQLITE_OK, "prepare insert");
        const std::vector<std::u16string>& keys = Keys();
        for (int i = 0; i < kJobs; ++i) {
            // Begins at i = 0, 500, 1000 and so on; the matching commits come after i = 499, 999
            // and finally 99,999.
            if (i % kBatch == 0)
                Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, "begin");
            // The length is given in bytes, 2 * 16 = 32 per key. SQLITE_STATIC makes SQLite use
            // the string in place, which holds because Keys() outlives the statement.
            sqlite3_bind_text16(insert, 1, keys[i].data(), static_cast<int>(2 * keys[i].size()),
                                SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, 1);
            Check(sqlite3_step(insert), SQLITE_DONE, "insert");
            // A statement must be reset before new values can be bound to it for the next row.
            sqlite3_reset(insert);
            if (i % kBatch == kBatch - 1)
                Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, "commit");
        }
        sqlite3_finalize(insert);
        // Taken as the queue is: read the oldest, then delete it, in batches of 500.
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* remove = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT rowid, Value, Type FROM Jobs ORDER BY rowid LIMIT 1", -1,
                                 &select, nullptr),
              SQLITE_OK, "prepare select");
        Check(sqlite3_prepare_v2(db, "DELETE FROM Jobs WHERE rowid = ?", -1, &remove, nullptr), SQLITE_OK,
              "prepare delete");
        int taken = 0;
        for (;;) {
            // After the last row, taken is 100,000: the batch has just been committed and a new
            // transaction begins here. The select then finds no row and the loop breaks, so the
            // commit after the loop ends that empty transaction.
            if (taken % kBatch == 0)
                Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, "begin");
            if (sqlite3_step(select) != SQLITE_ROW) {
                sqlite3_reset(select);
                break;
            }
            const sqlite3_int64 rowid = sqlite3_column_int64(select, 0);
            benchmark::DoNotOptimize(sqlite3_column_text16(select, 1));
            benchmark::DoNotOptimize(sqlite3_column_int(select, 2));
            // Ends the read before the row is deleted and makes the next step search for the
            // oldest row afresh. The column values are no longer valid after the reset, which is
            // why the rowid is copied first.
            sqlite3_reset(select);
            sqlite3_bind_int64(remove, 1, rowid);
            Check(sqlite3_step(remove), SQLITE_DONE, "delete");
            sqlite3_reset(remove);
            ++taken;
            if (taken % kBatch == 0)
                Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, "commit");
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, "commit");
        // Both statements are finalized before the close, since sqlite3_close refuses to close a
        // connection that still has open statements.
        sqlite3_finalize(select);
        sqlite3_finalize(remove);
        sqlite3_close(db);
        if (taken != kJobs)
            state.SkipWithError("rows lost");
    }
}
BENCHMARK(BM_IndexQueue__SQLite)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto a = reporter.seconds.find("BM_IndexQueue/iterations:3");
    const auto b = reporter.seconds.find("BM_IndexQueue__SQLite/iterations:3");
    // A run left out by a filter has no entry, and then no line is printed. The times are in
    // seconds, hence the factor 1e3 for milliseconds.
    if (a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0)
        std::printf(
            "queue %.1f ms, SQLite %.1f ms: BM_IndexQueue / BM_IndexQueue__SQLite = %.2f (target <= %.1f)\n",
            a->second * 1e3, b->second * 1e3, a->second / b->second, 2.0);
    benchmark::Shutdown();
    return 0;
}
