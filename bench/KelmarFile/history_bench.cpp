// 1,000 saves of one document of about 100 KiB of XML into a file store on disk, each
// save taking the snapshot of the version before it through CreateHistoryBlob.
//
// The peer inserts the same bytes (the store's file, read back before the timing)
// 1,000 times into an SQLite table on the same disk: WAL journal, synchronous=FULL,
// one transaction per insert, the statement prepared once.
#include "kelmarfile_documenttesting.h"

#include <kelmarfile_filehistoryblobtable.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <optional>
#include <string>

namespace KelmarFileTest {
namespace {

constexpr int kSaves = 1'000;

struct HistoryStore : DocumentStore
{
    void TestBody() override {}
    using DocumentStore::Def;
    using DocumentStore::Docs;
    using DocumentStore::FileOf;
    using DocumentStore::Key;
    using DocumentStore::session;

    // About 100 KiB of content: a thousand titles of a hundred characters.
    DocPtr MakeLarge()
    {
        const DocPtr document = Docs().CreateDocument(Def(), Key(1));
        const String title(std::string(100, 'h').c_str());
        for (int i = 0; i < 1000; ++i)
            document->GetRootBlock()->CreateChildField(u"TITLE", title);
        return document;
    }
};

void BM_SaveWithSnapshots(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<HistoryStore>();
        KelmarDoc::PersistentDocumentPtr document = store->MakeLarge();
        store->Docs().SaveDocument(document, Markwell::XMLUTF8);
        KelmarDoc::FieldPtr field = document->GetRootBlock()->GetChildField(String(u"TITLE"));
        state.ResumeTiming();
        for (int n = 0; n < kSaves; ++n) {
            // A change of one field makes the document dirty; the save snapshots the old file.
            field->SetValue(String((std::string(99, 'h') + static_cast<char>('a' + n % 26)).c_str()));
            store->Docs().SaveDocument(document, Markwell::XMLUTF8);
        }
        state.PauseTiming();
        if (store->session->GetHistoryService_()->GetDocumentHistoryCount(store->Key(1)) != kSaves)
            std::abort();
        // The document goes before its store.
        field = nullptr;
        document = nullptr;
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSaves);
}
BENCHMARK(BM_SaveWithSnapshots)->Unit(benchmark::kMillisecond)->UseRealTime();

void Check(int code, sqlite3* db)
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void BM_SaveWithSnapshots__sqlite(benchmark::State& state)
{
    const std::string bytes = [] {
        HistoryStore store;
        store.Docs().SaveDocument(store.MakeLarge(), Markwell::XMLUTF8);
        return KelmarTest::ReadFile(store.FileOf(1));
    }();
    std::optional<KelmarTest::TemporaryFolder> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        folder.emplace("bench-kelmarfile-sqlite");
        sqlite3* db = nullptr;
        Check(sqlite3_open(folder->Path("history.db").string().c_str(), &db), db);
        Check(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                           "CREATE TABLE HIST (ID INTEGER PRIMARY KEY, DATA BLOB)",
                           nullptr, nullptr, nullptr),
              db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO HIST (DATA) VALUES (?)", -1, &insert, nullptr), db);
        state.ResumeTiming();
        for (int n = 0; n < kSaves; ++n) {
            Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
            Check(sqlite3_bind_blob(insert, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC),
                  db);
            Check(sqlite3_step(insert), db);
            Check(sqlite3_reset(insert), db);
            Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        }
        state.PauseTiming();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSaves);
}
BENCHMARK(BM_SaveWithSnapshots__sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace KelmarFileTest
