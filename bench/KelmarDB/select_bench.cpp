// 10,000 stored documents of 20 fields selected through the SQL store into a
// document inserter: one select query over the master table, every column.
//
// The peer reads the same rows with SQLite's C API: it steps the same statement,
// takes every column's value, inflates each blob with zlib's uncompress and parses
// the XML with libxml2's xmlReadMemory into a tree, which it frees again, as the
// store's documents are released at the end of each run.
#include "benchstore.h"

#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentqueries.h>

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <sqlite3.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace KelmarDBTest {
namespace {

// The documents saved through the store once for every benchmark of the program;
// the file lives until the program ends.
const std::string& StoredFile()
{
    static const std::unique_ptr<StoreRun> stored = [] {
        auto run = std::make_unique<StoreRun>();
        run->SaveAll();
        run->documents.clear();
        return run;
    }();
    return stored->file.path;
}

// The timed work of each side, kept out of line so that a profiler can count it
// alone (valgrind --tool=callgrind --toggle-collect='*Timed*'): one selection of
// every stored document, whose documents are released again before it returns.
[[gnu::noinline]] int TimedSelect(SaveSession& session, const KelmarDoc::DocumentSelectQuery& query)
{
    KelmarDoc::DocumentArrayInserter::DocumentArray documents;
    KelmarDoc::DocumentArrayInserter inserter(documents, false);
    session.Service().SelectDocuments(inserter, query, {});
    return static_cast<int>(documents.Count());
}

void BM_SelectDocuments(benchmark::State& state)
{
    const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
    opened->Open(SQLiteConnString(StoredFile()));
    const Holdwell::CoPtr<Tablora::IConnection> connection(opened);
    connection->QueryDBSchema();
    {
        SaveSession session(connection, SaveDefinitions(), u"U-KIM");
        const KelmarDoc::DocumentSelectQuery query(u"", session.Def(u"SAVE"), nullptr, u"", KelmarDoc::arAny,
                                                   KelmarDoc::dacIgnoreLockState, false);
        for (auto _ : state)
            if (TimedSelect(session, query) != kDocuments)
                state.SkipWithError("not every document was selected");
    }
    connection->Close();
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SelectDocuments)->Unit(benchmark::kMillisecond);

// One read of every row: each column's value taken, each blob inflated and parsed
// into a tree that is freed again. Gives the number of rows, or -1 when a blob
// did not read; the statement is reset for the next run.
[[gnu::noinline]] int TimedRead(sqlite3_stmt* select, int columns, int blobColumn,
                                std::vector<unsigned char>& xml, std::size_t& bytes)
{
    int count = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(select, c)) {
            case SQLITE_INTEGER:
                bytes += static_cast<std::size_t>(sqlite3_column_int64(select, c) & 1);
                break;
            case SQLITE_TEXT:
                sqlite3_column_text(select, c);
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, c));
                break;
            case SQLITE_BLOB:
                sqlite3_column_blob(select, c);
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, c));
                break;
            default:
                break;
            }
        }
        const auto* blob = static_cast<const Bytef*>(sqlite3_column_blob(select, blobColumn));
        const auto blobLength = static_cast<uLong>(sqlite3_column_bytes(select, blobColumn));
        uLongf length = xml.size();
        int rc = Z_OK;
        while ((rc = uncompress(xml.data(), &length, blob, blobLength)) == Z_BUF_ERROR) {
            xml.resize(xml.size() * 2);
            length = xml.size();
        }
        const xmlDocPtr document =
            rc == Z_OK ? xmlReadMemory(reinterpret_cast<const char*>(xml.data()), static_cast<int>(length),
                                       nullptr, nullptr, XML_PARSE_NONET)
                       : nullptr;
        if (!document) {
            count = -1;
            break;
        }
        xmlFreeDoc(document);
        ++count;
    }
    sqlite3_reset(select);
    return count;
}

void BM_SelectDocuments__sqlite(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(StoredFile().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"KDBSAVE_DOCS\"", -1, &select, nullptr);
    const int columns = sqlite3_column_count(select);
    int blobColumn = -1;
    for (int c = 0; c < columns; ++c)
        if (std::string(sqlite3_column_name(select, c)) == "BLOB")
            blobColumn = c;
    std::vector<unsigned char> xml(1 << 16);
    for (auto _ : state) {
        std::size_t bytes = 0;
        const int count = TimedRead(select, columns, blobColumn, xml, bytes);
        if (count < 0) {
            state.SkipWithError("a blob did not read");
            break;
        }
        if (count != kDocuments)
            state.SkipWithError("not every row was read");
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SelectDocuments__sqlite)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace KelmarDBTest
