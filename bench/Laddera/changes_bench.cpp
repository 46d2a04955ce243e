// Insertion, look-up and cursor scans of a by-ID skip list in memory against an
// in-memory SQLite table with the same rows (WITHOUT ROWID, the ID as key and a
// 16-byte BLOB), for 10^4 and 10^5 elements. Random insertion runs with 1, 100 and
// 10,000 insertions per transaction. Neither side syncs: both live in memory.
#include "Laddera_BenchIds.h"

#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using LadderaBench::Shuffled;

using Traits = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using List = Laddera::SkipListT<Traits>;
using Cursor = Laddera::CursorT<Traits>;
using Stream = Holdwell::CoPtr<Streams::IBinaryReadWriteStream>;

// Sixteen bytes that live as long as the program, so SQLite can be given the pointer without
// making a copy.
const std::string kValue = "0123456789abcdef";

// A list in memory holding `ids`, inserted `perTransaction` at a time.
struct ListRig
{
    // Declared before the list because the list is built with its address, and so also destroyed
    // after it.
    Traits traits;
    List list{&traits};
    // The read cache the index gives its by-ID lists.
    ListRig()
    {
        list.SetReadCacheSize(500);
        list.SetStream(Stream(Streams::DynamicMemBinaryReadWriteStream::Create()));
    }
    // The inner loop advances i, so the last transaction may be shorter than the others. 10,000
    // IDs at 100 per transaction make 100 commits. perTransaction must be at least 1, or i would
    // never move.
    void Insert(const std::vector<int>& ids, int perTransaction)
    {
        const vosk::BinaryKey value(kValue.data(), static_cast<int>(kValue.size()));
        for (std::size_t i = 0; i < ids.size();) {
            Laddera::TransactionT<Traits> t(&list);
            for (int k = 0; k < perTransaction && i < ids.size(); ++k, ++i)
                list.Insert(ids[i], value);
            t.Commit();
        }
    }
};

// One connection with one prepared insert statement, so parsing the SQL is not repeated for every
// row.
struct SqliteRig
{
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    SqliteRig()
    {
        // Each connection to ":memory:" has a database of its own, so every rig starts empty.
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB) WITHOUT ROWID", nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES(?, ?)", -1, &insert, nullptr);
    }
    ~SqliteRig()
    {
        // The statement has to go first: sqlite3_close refuses to close a connection that still
        // has unfinalised statements.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    void Insert(const std::vector<int>& ids, int perTransaction)
    {
        for (std::size_t i = 0; i < ids.size();) {
            // Without an explicit transaction SQLite would commit after every single insert, and
            // perTransaction would have no effect.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int k = 0; k < perTransaction && i < ids.size(); ++k, ++i) {
                sqlite3_bind_int(insert, 1, ids[i]);
                // SQLITE_STATIC tells SQLite that the bytes stay valid, so it does not copy them.
                sqlite3_bind_blob(insert, 2, kValue.data(), static_cast<int>(kValue.size()), SQLITE_STATIC);
                sqlite3_step(insert);
                // A statement that has been stepped must be reset before new values can be bound
                // to it.
                sqlite3_reset(insert);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
};

// Arguments: elements, insertions per transaction.
void BM_RandomInsert(benchmark::State& state)
{
    const std::vector<int> ids = Shuffled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each pass fills a new list, and its construction and destruction are timed as well, just
        // as the peer's are.
        ListRig rig;
        rig.Insert(ids, static_cast<int>(state.range(1)));
        state.counters["bytes/element"] = static_cast<double>(rig.list.GetStreamSize()) / ids.size();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_RandomInsert__sqlite(benchmark::State& state)
{
    const std::vector<int> ids = Shuffled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SqliteRig rig;
        rig.Insert(ids, static_cast<int>(state.range(1)));
        // The size of the database is its page count times its page size: 100 pages of 4,096 bytes
        // for 10,000 rows give 40.96 bytes per element.
        sqlite3_int64 pages = 0;
        sqlite3_int64 pageSize = 0;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(rig.db, "PRAGMA page_count", -1, &q, nullptr);
        if (sqlite3_step(q) == SQLITE_ROW)
            pages = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        sqlite3_prepare_v2(rig.db, "PRAGMA page_size", -1, &q, nullptr);
        if (sqlite3_step(q) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        state.counters["bytes/element"] = static_cast<double>(pages * pageSize) / ids.size();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Gives both engines the same five pairs. One insertion per transaction runs only with 10,000
// elements.
void InsertArgs(benchmark::internal::Benchmark* b)
{
    for (int n : {10000, 100000})
        for (int per : {100, 10000})
            b->Args({n, per});
    b->Args({10000, 1});
}
BENCHMARK(BM_RandomInsert)->Apply(InsertArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomInsert__sqlite)->Apply(InsertArgs)->Unit(benchmark::kMillisecond);

void BM_PointLookup(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ListRig rig;
    rig.Insert(Shuffled(n), 10000);
    // The peer uses the same seed, so both engines are asked for the same IDs in the same order.
    std::mt19937 random(7);
    vosk::BinaryKey found;
    // The remainder plus 1 lies between 1 and n, so every ID asked for exists. With n = 10,000 a
    // draw of 25,003 becomes 5,004.
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.list.FindElement(static_cast<int>(random() % n) + 1, found));
}
void BM_PointLookup__sqlite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    SqliteRig rig;
    rig.Insert(Shuffled(n), 10000);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(rig.db, "SELECT v FROM t WHERE id = ?", -1, &select, nullptr);
    std::mt19937 random(7);
    for (auto _ : state) {
        sqlite3_bind_int(select, 1, static_cast<int>(random() % n) + 1);
        // The column must be read before the reset, which ends the row.
        if (sqlite3_step(select) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_bytes(select, 0));
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
}
BENCHMARK(BM_PointLookup)->Arg(10000)->Arg(100000);
BENCHMARK(BM_PointLookup__sqlite)->Arg(10000)->Arg(100000);

// 1,000 elements in key order from a random start.
void BM_CursorScan(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ListRig rig;
    rig.Insert(Shuffled(n), 10000);
    std::mt19937 random(7);
    std::vector<vosk::BinaryKey> got;
    for (auto _ : state) {
        Cursor c = Cursor::First(&rig.list);
        // The start leaves room for a full scan. With n = 10,000 it lies between 1 and 9,000, and
        // from 9,000 the scan ends at 9,999. n must be greater than 1,000, or the divisor would be
        // zero.
        Laddera::CompareAdapter<Traits, int> from(static_cast<int>(random() % (n - 1000)) + 1);
        c.Seek(from);
        c.GetAll(got, 1000);
        benchmark::DoNotOptimize(got.size());
    }
}
void BM_CursorScan__sqlite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    SqliteRig rig;
    rig.Insert(Shuffled(n), 10000);
    sqlite3_stmt* select = nullptr;
    // Ordering by the primary key needs no sort, because a WITHOUT ROWID table is stored in key
    // order.
    sqlite3_prepare_v2(rig.db, "SELECT v FROM t WHERE id >= ? ORDER BY id LIMIT 1000", -1, &select, nullptr);
    std::mt19937 random(7);
    std::vector<std::string> got;
    for (auto _ : state) {
        got.clear();
        sqlite3_bind_int(select, 1, static_cast<int>(random() % (n - 1000)) + 1);
        // Each value is copied, since SQLite's pointer to it is valid only until the next step.
        // The list's scan likewise collects its values in a vector.
        while (sqlite3_step(select) == SQLITE_ROW)
            got.emplace_back(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        sqlite3_reset(select);
        benchmark::DoNotOptimize(got.size());
    }
    sqlite3_finalize(select);
}
BENCHMARK(BM_CursorScan)->Arg(10000)->Arg(100000);
BENCHMARK(BM_CursorScan__sqlite)->Arg(10000)->Arg(100000);

} // namespace
