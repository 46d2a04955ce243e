// The skip-list file against SQLite, both in memory: appending 1000 records in one
// transaction and committing it, and reading every record back from a fresh open.
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using Traits = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using List = Laddera::SkipListT<Traits>;
using Stream = Holdwell::CoPtr<Streams::IBinaryReadWriteStream>;

constexpr int kRecords = 1000;
const std::string kKey = "0123456789abcdef";

// Appends at the end of level 0, as an insertion of ascending IDs does.
void AppendAll(List& list)
{
    // The transaction is opened before the first node is created, so all 1000 appends belong to
    // the one commit at the end.
    Laddera::TransactionT<Traits> t(&list);
    // Starting from the head assumes an empty list: on a filled one the first pass would link the
    // head straight to the new node and bypass the old ones.
    auto* last = list.GetHead_();
    for (int id = 1; id <= kRecords; ++id) {
        auto node = list.CreateNode(1);
        node->SetElement(id, vosk::BinaryKey(kKey.data(), static_cast<int>(kKey.size())));
        list.PlaceNode_(node.Get());
        List::Node::Link(0, last, node.Get());
        // Linking to the tail in each pass keeps the chain complete from head to tail; the next
        // pass replaces this link with one to its own node.
        List::Node::Link(0, node.Get(), list.GetTail_());
        list.WriteNode(node.Get());
        // The previous node was written while it still pointed at the tail, so its links have to
        // be written again now that it has a successor.
        list.WriteNodeLinks(last);
        list.AddToCount_(1);
        last = node.Get();
    }
    // Each pass relinks the tail but only its final neighbour, record 1000, matters, so its links
    // are written once after the loop.
    list.WriteNodeLinks(list.GetTail_());
    t.Commit();
}

Stream NewStream()
{
    return Stream(Streams::DynamicMemBinaryReadWriteStream::Create());
}

void BM_CommitAppend(benchmark::State& state)
{
    for (auto _ : state) {
        Traits traits;
        List list(&traits);
        list.SetStream(NewStream());
        AppendAll(list);
        benchmark::DoNotOptimize(list.GetCount());
    }
}
BENCHMARK(BM_CommitAppend)->Unit(benchmark::kMillisecond);

sqlite3* NewTable()
{
    // Each ":memory:" connection is a separate, empty database, so CREATE TABLE never meets an
    // existing table. The caller must close the handle.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, key BLOB)", nullptr, nullptr, nullptr);
    return db;
}

void FillTable(sqlite3* db)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    for (int id = 1; id <= kRecords; ++id) {
        sqlite3_bind_int(insert, 1, id);
        // SQLITE_STATIC makes SQLite use the bytes without copying them, which holds because kKey
        // is a constant that outlives the statement.
        sqlite3_bind_blob(insert, 2, kKey.data(), static_cast<int>(kKey.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        // A stepped statement has to be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_CommitAppend__sqlite(benchmark::State& state)
{
    for (auto _ : state) {
        sqlite3* db = NewTable();
        FillTable(db);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_CommitAppend__sqlite)->Unit(benchmark::kMillisecond);

void BM_ReadAll(benchmark::State& state)
{
    Traits traits;
    Stream stream = NewStream();
    {
        // The writing list ends with this block, while the stream variable outside keeps the
        // written records for the reads.
        List list(&traits);
        list.SetStream(stream);
        AppendAll(list);
    }
    for (auto _ : state) {
        List list(&traits);
        list.SetStream(stream);
        long long bytes = 0;
        // The walk starts behind the head and stops at the tail, neither of which is a record;
        // 1000 keys of 16 bytes give 16000.
        for (auto* n = list.GetHead_()->GetNext(0); n != list.GetTail_(); n = n->GetNext(0))
            bytes += n->GetElement().Length();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadAll)->Unit(benchmark::kMillisecond);

void BM_ReadAll__sqlite(benchmark::State& state)
{
    sqlite3* db = NewTable();
    FillTable(db);
    for (auto _ : state) {
        sqlite3_stmt* select = nullptr;
        // Preparing inside the loop is timed, as opening the list is in BM_ReadAll. The id is the
        // table's rowid, so ORDER BY needs no sort.
        sqlite3_prepare_v2(db, "SELECT id, key FROM t ORDER BY id", -1, &select, nullptr);
        long long bytes = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(select, 1);
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_ReadAll__sqlite)->Unit(benchmark::kMillisecond);

} // namespace
