// Indexing documents one by one, as a back end's index service does: the records of
// the index-build corpus (corpus.h) as documents AKTE whose title TI is indexed
// through the Indexer into a new index on files, a transaction committed every 500
// documents with the commit journal's durability (each commit journaled and synced).
// Beside it, the same titles in SQLite FTS5 (a transaction committed every 500,
// synchronous=FULL) and in Xapian (WritableDatabase, commit every 500). A second case
// of ours commits only once at the end, which shows what the 200 durable commits
// cost. Documents are made outside the measured time; each case reports documents
// per second, and the program prints ours / SQLite and ours / Xapian in time.
#include "buildbench.h"
#include "corpus.h"

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Holdwell_RefPtr.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xapian.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using String = Textura::StringT<char16_t>;
using KelmarBench::Check;
using KelmarBench::Wide;

constexpr int kCommitEvery = 500;

const KelmarBench::Corpus& TheCorpus(int count)
{
    static std::map<int, KelmarBench::Corpus> corpora;
    return corpora.try_emplace(count, count).first->second;
}

double Ours(int count, bool commitEvery500)
{
    const KelmarBench::Folder folder("kelmar-indexer-bench");
    KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    reader.ReadFromURL(Wide(std::string(KELMAR_TEST_DATA) + "/indexer.xml"), definitions);
    definitions->SetLanguage(1033);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    Check(definitions->FindDocumentDef(String(u"AKTE"), documentDef), "no AKTE");
    const KelmarIdxStream::IndexPtr index = KelmarIdxStream::Index::Create(true);
    index->OpenFile(Wide((folder.path / "Bench").string()), KelmarDoc::liomCreate,
                    Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Bench@Test"),
                    String(u"Main"));
    const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
        new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
            KelmarIdxStream::IndexTermInserter::Create(index)));
    indexer->SetIndex(index);

    const auto& records = TheCorpus(count).Records();
    double seconds = 0;
    Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction;
    for (std::size_t start = 0; start < records.size(); start += kCommitEvery) {
        std::vector<KelmarDoc::DocumentPtr> batch;
        for (std::size_t i = start; i < std::min(records.size(), start + kCommitEvery); ++i) {
            KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
            const KelmarDoc::BlockPtr root = document->CreateRootBlock(documentDef->GetRootBlockDef());
            root->SetChildFieldValue(u"KEY", Wide(std::to_string(records[i].number)).c_str());
            root->SetChildFieldValue(u"TI", Wide(records[i].title).c_str());
            batch.push_back(document);
        }
        const auto begin = Clock::now();
        if (transaction.IsNull())
            transaction =
                Holdwell::RefPtr<KelmarIdxStream::Transaction>(new KelmarIdxStream::Transaction(index));
        for (const KelmarDoc::DocumentPtr& document : batch)
            indexer->IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document>(document));
        if (commitEvery500 || start + kCommitEvery >= records.size()) {
            transaction->Commit();
            transaction = Holdwell::RefPtr<KelmarIdxStream::Transaction>();
        }
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    index->Close();
    return seconds;
}

double SQLite(int count)
{
    const KelmarBench::Folder folder("kelmar-indexer-bench");
    sqlite3* db = nullptr;
    Check(sqlite3_open((folder.path / "bench.db").c_str(), &db) == SQLITE_OK, "sqlite3_open");
    const auto exec = [&](const char* sql) {
        Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    };
    exec("PRAGMA synchronous=FULL");
    exec("CREATE VIRTUAL TABLE docs USING fts5(title)");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO docs(rowid, title) VALUES (?, ?)", -1, &insert, nullptr) ==
              SQLITE_OK,
          "prepare");
    const auto& records = TheCorpus(count).Records();
    const auto begin = Clock::now();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i % kCommitEvery == 0)
            exec("BEGIN");
        sqlite3_bind_int(insert, 1, records[i].number);
        sqlite3_bind_text(insert, 2, records[i].title.c_str(), static_cast<int>(records[i].title.size()),
                          SQLITE_STATIC);
        Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
        sqlite3_reset(insert);
        if ((i + 1) % kCommitEvery == 0 || i + 1 == records.size())
            exec("COMMIT");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

double Xapian(int count)
{
    const KelmarBench::Folder folder("kelmar-indexer-bench");
    Xapian::WritableDatabase db((folder.path / "xapian").string(), Xapian::DB_CREATE_OR_OVERWRITE);
    Xapian::TermGenerator terms;
    const auto& records = TheCorpus(count).Records();
    const auto begin = Clock::now();
    for (std::size_t i = 0; i < records.size(); ++i) {
        Xapian::Document document;
        terms.set_document(document);
        terms.index_text(records[i].title);
        db.replace_document(static_cast<Xapian::docid>(records[i].number), document);
        if ((i + 1) % kCommitEvery == 0)
            db.commit();
    }
    db.commit();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    db.close();
    return seconds;
}

void BM_IndexDocuments(benchmark::State& state)
{
    KelmarBench::TimedCase(state, "ours", [](int n) { return Ours(n, true); });
}
void BM_IndexDocuments_OneCommit(benchmark::State& state)
{
    KelmarBench::TimedCase(state, "ours-one-commit", [](int n) { return Ours(n, false); });
}
void BM_IndexDocuments__SQLite(benchmark::State& state)
{
    KelmarBench::TimedCase(state, "SQLite", SQLite);
}
void BM_IndexDocuments__Xapian(benchmark::State& state)
{
    KelmarBench::TimedCase(state, "Xapian", Xapian);
}

#define KELMAR_INDEXER_CASE(name)                                                                            \
    BENCHMARK(name)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond)
KELMAR_INDEXER_CASE(BM_IndexDocuments);
KELMAR_INDEXER_CASE(BM_IndexDocuments__SQLite);
KELMAR_INDEXER_CASE(BM_IndexDocuments__Xapian);
KELMAR_INDEXER_CASE(BM_IndexDocuments_OneCommit);

} // namespace

int main(int argc, char** argv)
{
    return KelmarBench::RunAndPrintRatios(argc, argv, {"SQLite", "Xapian", "ours-one-commit"});
}
