// Reading one descriptor's 100,000 doc pointers (pages of 1,000 in the DocPointers
// file, every tenth document deleted from the index, every hundredth doc pointer
// marked removed) through a doc-pointer cursor in batches of 512, beside the bare
// paged-list iterator making the same validity test (what the cursor adds) and
// SQLite reading the same rows from a table with its index on the descriptor,
// deleted documents left out by a second table.
#include "kelmaridxstream_TestIndex.h"

#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdxStream_DocPointerCursors.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace KelmarIdxStream;
using String = Textura::StringT<char16_t>;

// The number of records in the list, counting those that are marked removed or belong to a deleted
// document. The record numbers run from 0 to 99,999.
constexpr int kRecords = 100000;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// Depends on j alone, so the page chain, the expected sum and the SQLite table can each call it
// and agree. Three records in a row share a document: j = 299 gives document 100, block 300, zone
// 1 and adjacency 299, reliable and marked removed. The adjacency is j itself, which lets a sum of
// adjacencies show which records were read.
DocPointer Record(int j)
{
    DocPointer record(7, j / 3 + 1, j + 1, j % 13 + 1, j, j % 5 != 0);
    record.IsRemoved = j % 100 == 99 ? 1 : 0;
    return record;
}

// Tests for documents 10, 20, 30 and so on. The loop that fills SQLite's deleted table steps
// through the same numbers by itself, so a change here has to be made there too.
bool Deleted(int doc)
{
    return doc % 10 == 0;
}

// The folder is declared first and is therefore destroyed last, after the index and the list whose
// files lie in it; the destructor body closes the database before either.
struct Setup
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream_cursors_bench"};
    KelmarIdxStreamTest::TestIndexPtr index;
    DescriptorPtr descriptor;
    DocPointerStreamList list{nullptr};
    sqlite3* db = nullptr;
    long long expected = 0;

    Setup()
    {
        KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(KelmarIdxStreamTest::Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"),
                           set);
        index = KelmarIdxStreamTest::NewTestIndex(set);
        index->Open(folder.Root());
        // The list is made only now because it works on the DocPointers file of the opened index.
        list = DocPointerStreamList(&index->DocPointers());
        {
            // The update has a scope of its own, so it has ended before Paged() asks the list for
            // its first and last page.
            DocPointerStreamListUpdate update(&list, __FILE__, __LINE__);
            for (int j = 0; j < kRecords; ++j)
                update.Add(Record(j));
        }
        // The last record, j = 99,999, lies in document 33,334, which is also kRecords / 3 + 1, so
        // the loop reaches every document in the list.
        for (int doc = 1; doc <= kRecords / 3 + 1; ++doc)
            if (Deleted(doc))
                index->MarkDocInfoDeleted(doc);
        descriptor = Paged();
        // The expected sum comes from the rules and not from any engine. It needs 64 bits: all the
        // adjacencies together make 4,999,950,000.
        for (int j = 0; j < kRecords; ++j)
            if (!Record(j).IsRemoved && !Deleted(Record(j).DocInfoID))
                expected += j;

        Check(sqlite3_open((folder.Root() / "db").c_str(), &db) == SQLITE_OK, "sqlite3_open");
        // The closing BEGIN puts all the inserts below into one transaction, up to the COMMIT;
        // otherwise each row would be a transaction of its own.
        for (const char* sql :
             {"CREATE TABLE postings(descriptor INTEGER, doc INTEGER, block INTEGER, zone INTEGER, "
              "adjacency INTEGER, reliable INTEGER, removed INTEGER)",
              "CREATE INDEX postings_descriptor ON postings(descriptor)",
              "CREATE TABLE deleted(doc INTEGER PRIMARY KEY)", "BEGIN"})
            Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO postings VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int j = 0; j < kRecords; ++j) {
            const DocPointer r = Record(j);
            const int values[] = {r.DescriptorID,  r.DocInfoID,  r.BlockInfoID, r.ZoneID,
                                  r.TermAdjacency, r.IsReliable, r.IsRemoved};
            for (int k = 0; k < 7; ++k)
                sqlite3_bind_int(insert, k + 1, values[k]);
            Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        for (int doc = 10; doc <= kRecords / 3 + 1; doc += 10)
            sqlite3_exec(db, ("INSERT INTO deleted VALUES(" + std::to_string(doc) + ")").c_str(), nullptr,
                         nullptr, nullptr);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "COMMIT");
    }
    ~Setup() { sqlite3_close(db); }

    // The descriptor whose page chain is the list.
    DescriptorPtr Paged()
    {
        // A descriptor without doc pointers serves as the pattern: it is written out as an
        // element, its bytes are pointed at the list, and the result is read back.
        DescriptorPtr model(new Holdwell::UnknownImplT<Descriptor>(
            index.Get(),
            KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(String(u"Titel"), String(u"TI")), 0),
            KelmarIdx::TermUnit(String(u"Abbey"), KelmarDef::ttText)));
        Textura::StringT<char> content;
        index->DescriptorTraits().WriteElement(content, model);
        std::string bytes(content.c_str(), static_cast<std::size_t>(content.Length()));
        // The doc pointer area is the end of the element, and the other positions are counted back
        // from it. They follow the layout WriteElement produces and must change with it.
        const std::size_t area = bytes.size() - Descriptor::kDocPointerAreaSize;
        bytes[area - 10] = 0;
        const std::int32_t count = kRecords;
        std::memcpy(&bytes[area - 9], &count, 4);
        // The first and last page number, eight bytes each, fill the first 16 bytes of the area.
        const long long pages[2] = {list.GetFirstPage(), list.GetLastPage()};
        std::memcpy(&bytes[area], pages, 16);
        DescriptorPtr read;
        index->DescriptorTraits().ReadElement(
            Textura::StringT<char>(bytes.data(), static_cast<int>(bytes.size())), read);
        return read;
    }
};

// Built on the first call, which each benchmark makes ahead of its timing loop, so the set-up is
// not measured. All benchmarks share the one instance.
Setup& Shared()
{
    static Setup setup;
    return setup;
}

// Checks the sum of the last iteration, since each iteration starts again from zero. The item
// count includes the records that are skipped, because they have to be read as well.
void Report(benchmark::State& state, long long sum)
{
    if (sum != Shared().expected)
        state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Makes no validity test of its own, so the sum comes out right only if the cursor leaves out
// removed records and deleted documents. The last batch may be shorter than 512; a count of 0 ends
// the scan.
void BM_DocPointerCursorScan(benchmark::State& state)
{
    Setup& s = Shared();
    long long sum = 0;
    for (auto _ : state) {
        sum = 0;
        DocPointer buffer[512];
        const DocPointerCursorPtr cursor = s.descriptor->GetDocPointersBegin();
        for (int n; (n = cursor->GetNextElements(buffer, 512)) > 0;)
            for (int i = 0; i < n; ++i)
                sum += buffer[i].TermAdjacency;
        benchmark::DoNotOptimize(sum);
    }
    Report(state, sum);
}

void BM_DocPointerCursorScan__iterator(benchmark::State& state)
{
    Setup& s = Shared();
    long long sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (DocPointerStreamListIterator it(&s.descriptor->GetDocPointerStreamList(), false); !it.AtEnd();
             it.Next()) {
            const DocPointer& r = it.cref_At();
            if (r.IsRemoved == 0 && !s.index->DocInfoIsDeleted(r.DocInfoID))
                sum += r.TermAdjacency;
        }
        benchmark::DoNotOptimize(sum);
    }
    Report(state, sum);
}

// The statement is prepared once, outside the timing, and the reset lets the next iteration start
// at the first row again. The 7 is the descriptor ID that Record() gives every row.
void BM_DocPointerCursorScan__sqlite(benchmark::State& state)
{
    Setup& s = Shared();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(s.db,
                       "SELECT adjacency FROM postings WHERE descriptor = 7 AND removed = 0 "
                       "AND doc NOT IN (SELECT doc FROM deleted)",
                       -1, &select, nullptr);
    long long sum = 0;
    for (auto _ : state) {
        sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            sum += sqlite3_column_int(select, 0);
        sqlite3_reset(select);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(select);
    Report(state, sum);
}

BENCHMARK(BM_DocPointerCursorScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocPointerCursorScan__iterator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocPointerCursorScan__sqlite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
