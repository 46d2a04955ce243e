// "GetSQLData" of 10,000 rows of five columns over loopback from one logged-on client,
// beside reading the same rows as text with SQLite's C API from the same file; and
// 1,000 "UploadDocument" requests of deeds of 20 fields (the key, a title and 18
// unmapped notes) beside the same deeds stored with the SQL store's save in the
// server's process. Prints both times and the ratios.
#include "kelmarnetsrv_inforequests_testing.h"

#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservicebase.h>

#include <kelmar/bench/RatioReporter.h>
#include <kelmar/testing/Files.h>

#include <Chronel_DateTime.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;

// Measures two kinds of client request against doing the same work directly in the process: a
// table query beside SQLite's own API, and document uploads beside the store's save. One fixture
// prepares the definitions, the table rows and the bodies of all the uploads before any timing
// starts. The benchmarks then only send or save what is ready, and check the answers or row counts
// as they go. main prints a ratio for each pair.
constexpr int kRows = 10'000;
constexpr int kUploads = 1'000;
// Used both for the definitions and for the template deed, so that every note field in the deed
// has its tag and field definition.
constexpr int kNotes = 18;

struct Fixture
{
    Fixture()
    {
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        // The note tags and fields are written into the definitions file before StartAll. Each
        // block goes in just before its closing tag; if that exact text, spaces included, were not
        // found, insert would throw std::out_of_range.
        std::string text = KelmarTest::ReadFile(store.definitions);
        std::string tags, fields;
        for (int i = 1; i <= kNotes; ++i) {
            tags += "    <kx:Tag ID=\"N" + std::to_string(i) + "\"/>\n";
            fields += "        <kx:FieldDef Tag=\"N" + std::to_string(i) + "\"/>\n";
        }
        text.insert(text.find("  </kx:Tags>"), tags);
        text.insert(text.find("      </kx:FieldDefs>"), fields);
        KelmarTest::WriteFile(store.definitions, text);
        // Kim's range holds every uploaded key; the in-process saves take the keys above.
        store.database->ExecuteCommand(String(
            u"UPDATE KEY_RANGES SET MAXKEY='DOC     00009999' WHERE USERID='U-KIM' AND BLOCKTYPE='DOC'"));
        store.database->ExecuteCommand(String(
            u"CREATE TABLE KNS_ROWS (A INTEGER, B VARCHAR(40), C VARCHAR(40), D INTEGER, E VARCHAR(40))"));
        // One transaction around all the inserts; without it SQLite would commit each of the
        // 10,000 rows on its own.
        store.database->ExecuteCommand(String(u"BEGIN"));
        // Row 3, for example, holds 3, 'text of row 3', 'second column', 21 and 'fifth'.
        for (int i = 0; i < kRows; ++i)
            store.database->ExecuteCommand(
                String(u"INSERT INTO KNS_ROWS VALUES (") + W(std::to_string(i)) + u", 'text of row " +
                W(std::to_string(i)) + u"', 'second column', " + W(std::to_string(i * 7)) + u", 'fifth')");
        store.database->ExecuteCommand(String(u"COMMIT"));
        store.server->SetSqlRequestsEnabled(true);
        store.StartAll();

        // The template deed: the key, a title and the notes.
        {
            // The inner scope gives back the connection and lets go of the document before its XML
            // is fetched below.
            const Tablora::ReserveConnectionForThread reservation(store.Provider());
            const KelmarDoc::PersistentDocumentPtr document =
                store.server->GetSession()->CreateDocument(store.Def(), KelmarDef::DocKey(u"DOC", u"1"));
            const KelmarDoc::BlockPtr root = document->GetRootBlock();
            root->CreateChildField(u"TITLE", String(u"Template deed"));
            for (int i = 1; i <= kNotes; ++i)
                root->CreateChildField(W("N" + std::to_string(i)), W("Note " + std::to_string(i)));
            document->Save(Markwell::XMLUTF8);
        }
        const std::string xml = store.DocumentXml(DeedKey(1));
        // Makes two sets of deeds from the template by replacing its number and title. Uploads
        // take the numbers 100 to 1099 and in-process saves 2100 to 3099, so the sets never share
        // a key with each other or with the template, number 1. substr(8) leaves out the first
        // eight characters of the key, so only the number part is replaced.
        for (int number = 100; number < 100 + kUploads; ++number) {
            const std::string deed =
                Replaced(Replaced(xml, "00000001", DeedKey(number).substr(8)), "Template deed", "Deed");
            uploads.push_back("<UploadDocument DocKey=\"" + DeedKey(number) + "\" Blob=\"" + Blob(deed) +
                              "\"/>");
            // The in-process saves insert deeds of keys of their own.
            documents.push_back(Replaced(Replaced(xml, "00000001", DeedKey(number + 2000).substr(8)),
                                         "Template deed", "Deed"));
        }
    }

    InfoServer store;
    std::vector<std::string> uploads;
    std::vector<std::string> documents;
};

// Built on the first call and destroyed when the program exits, so after main has returned.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_GetSQLData(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string body = "<Query><Select Table=\"KNS_ROWS\" Columns=\"A, B, C, D, E\"/></Query>";
    for (auto _ : state) {
        const Answer answer = f.store.Send(f.store.kim, "GetSQLData", body);
        // Counting the rows proves that the whole result arrived, and the count is part of the
        // measured time. On failure only the first 200 characters of the answer go into the error
        // message, as a full answer may hold thousands of rows.
        if (answer.status != 200 || Count(answer.body, "<Row>") != kRows)
            state.SkipWithError(answer.body.substr(0, 200).c_str());
    }
}
// Wall-clock time is used because the CPU time of the calling thread would leave out work done on
// the server's threads. It also adds "/real_time" to the run's name, which main's look-ups
// include.
BENCHMARK(BM_GetSQLData)->Iterations(20)->UseRealTime();

void BM_GetSQLData__SQLite(benchmark::State& state)
{
    Fixture& f = Shared();
    sqlite3* db = nullptr;
    // Opened without a mutex, which is enough because only this thread uses the connection.
    sqlite3_open_v2(f.store.store.string().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT A, B, C, D, E FROM KNS_ROWS", -1, &select, nullptr);
    for (auto _ : state) {
        std::size_t bytes = 0;
        int rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < 5; ++c) {
                // Called before sqlite3_column_bytes on purpose: it turns the integer columns A
                // and D into text, and the byte count then refers to that text.
                sqlite3_column_text(select, c);
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, c));
            }
            ++rows;
        }
        // Rewinds the statement, so that the next iteration reads the table from the start with
        // the same prepared query.
        sqlite3_reset(select);
        benchmark::DoNotOptimize(bytes);
        if (rows != kRows)
            state.SkipWithError("rows missing");
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_GetSQLData__SQLite)->Iterations(20)->UseRealTime();

void BM_UploadDocument(benchmark::State& state)
{
    Fixture& f = Shared();
    std::size_t at = 0;
    for (auto _ : state) {
        // There are as many iterations as prepared uploads, so each deed is sent once and its key
        // is new to the store. More iterations would wrap around and send stored keys again.
        const Answer answer = f.store.Send(f.store.kim, "UploadDocument", f.uploads[at++ % f.uploads.size()]);
        if (answer.status != 200)
            state.SkipWithError(answer.body.c_str());
    }
}
BENCHMARK(BM_UploadDocument)->Iterations(kUploads)->UseRealTime();

void BM_UploadDocument__InProcess(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::AutoPtr<KelmarDB::DBDocumentServiceBase> service(f.store.Service());
    std::size_t at = 0;
    for (auto _ : state) {
        // The reservation, the new document and the reader are made in each iteration, so the
        // baseline also pays for set-up and for parsing the XML, not just for the save.
        const Tablora::ReserveConnectionForThread reservation(f.store.Provider());
        const KelmarDoc::PersistentDocumentPtr document = service->CreateDocument();
        document->SetMayAddToDocumentPool(false);
        const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = service->CreateXMLDocReader();
        reader->SetWorkWithPoolAllowed(false);
        const std::string& xml = f.documents[at++ % f.documents.size()];
        reader->ReadSingleDocumentFromByteArray(xml.data(), static_cast<int>(xml.size()),
                                                f.store.server->GetDefinitionSet(), document,
                                                Markwell::XMLUTF8);
        // Set after the read, so that the document goes into the save marked as new and changed.
        KelmarDB::DBDocumentPtr(document)->SetIsNew(true);
        document->SetDirtyState();
        KelmarDoc::DocumentLockInfo lock(KelmarUser::UserID(String(u"U-KIM")), KelmarDoc::lsNoReadWrite);
        lock.SetCreationDate(Chronel::DateTime::Now());
        service->SaveDocument_(document, Markwell::DefaultXMLEncoding, lock);
    }
}
BENCHMARK(BM_UploadDocument__InProcess)->Iterations(kUploads)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Indexing with a name that is missing adds an entry of 0, so the tests for positive values
    // cover both a run that was filtered out and a division by zero.
    const double data = reporter.seconds["BM_GetSQLData/iterations:20/real_time"];
    const double sqlite = reporter.seconds["BM_GetSQLData__SQLite/iterations:20/real_time"];
    if (data > 0 && sqlite > 0)
        std::printf("ratio GetSQLData/SQLite: %.2f (target: at most 4)\n", data / sqlite);
    const double uploads = reporter.seconds["BM_UploadDocument/iterations:1000/real_time"];
    const double saves = reporter.seconds["BM_UploadDocument__InProcess/iterations:1000/real_time"];
    if (uploads > 0 && saves > 0)
        std::printf("ratio UploadDocument/in-process: %.2f (target: at most 3)\n", uploads / saves);
    benchmark::Shutdown();
    return 0;
}
