// Building a whole new index in bulk, as a back end's index service does for a new
// index: long texts (150 to 250 words, about 200, from a Zipf vocabulary of 50,000
// made-up words; corpus.h) as documents AKTE whose TI is indexed through the Indexer
// into the external-sort term storage (AddTerm), then BuildIndex, and one transaction
// committed with the commit journal's durability (journaled and synced). Beside it,
// the same texts in SQLite FTS5 (one transaction, synchronous=FULL) and in Xapian
// (WritableDatabase, committed at the end). Documents are made and dropped outside
// the measured time, 500 at a time (and the corpus before the case), outside the
// measured CPU time too; each case reports documents per second, the CPU time of the whole process (the
// build sorts and appends on threads of its own) and its peak resident memory, and
// the program prints ours / SQLite and ours / Xapian in wall time, process CPU time,
// bytes written and peak resident memory. The 1,000 documents are few enough for a
// run under callgrind (--benchmark_filter=BM_BuildIndex/1000/). With
// KELMAR_BULKBUILD_KEEP set to a folder, the index files of each size are copied into
// "<folder>/<size>" once the index is closed, so that two builds can be compared byte
// for byte.
#include "buildbench.h"
#include "corpus.h"

#include <KelmarIdxStream_ExtFileTermStorage.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <Holdwell_RefPtr.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using String = Textura::StringT<char16_t>;
using KelmarBench::Check;
using KelmarBench::Wide;

constexpr int kBatch = 500;

const KelmarBench::Corpus& TheCorpus(int count)
{
    static std::map<int, KelmarBench::Corpus> corpora;
    KelmarBench::CorpusShape shape;
    shape.vocabulary = 50000;
    shape.minWords = 150;
    shape.maxWords = 250;
    return corpora.try_emplace(count, count, shape).first->second;
}

// The indexer tests' definitions, with terms as long as the corpus's longest word
// (ten letters), so that every word is indexed as the peers index it.
KelmarDef::DefinitionSetPtr Definitions(const fs::path& folder)
{
    std::ifstream in(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/indexer.xml");
    std::stringstream xml;
    xml << in.rdbuf();
    std::string text = xml.str();
    const std::string from = "MinTermLength=\"3\" MaxTermLength=\"8\"";
    const std::size_t at = text.find(from);
    Check(at != std::string::npos, "indexer.xml has changed");
    text.replace(at, from.size(), "MinTermLength=\"1\" MaxTermLength=\"16\"");
    const fs::path edited = folder / "definitions.xml";
    std::ofstream(edited) << text;
    KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    reader.ReadFromURL(Wide(edited.string()), definitions);
    definitions->SetLanguage(1033);
    return definitions;
}

double Ours(int count)
{
    const KelmarBench::Folder folder("kelmar-bulkbuild-bench");
    const KelmarDef::DefinitionSetPtr definitions = Definitions(folder.path);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    Check(definitions->FindDocumentDef(String(u"AKTE"), documentDef), "no AKTE");
    const KelmarIdxStream::IndexPtr index = KelmarIdxStream::Index::Create(true);
    index->OpenFile(Wide((folder.path / "Bench").string()), KelmarDoc::liomCreate,
                    Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Bench@Test"),
                    String(u"Main"));
    const KelmarIdxStream::IndexTermStoragePtr storage = KelmarIdxStream::CreateExtFileTermStorage();
    Holdwell::CoPtr<KelmarIdxStream::IExtFileTermStorage> bulk;
    Check(Holdwell::TryQueryInterface(bulk, storage) >= 0, "no IExtFileTermStorage");
    const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
        new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
            KelmarIdxStream::IndexTermInserter::Create(index, storage)));
    indexer->SetIndex(index);

    const auto& records = TheCorpus(count).Records();
    double seconds = 0;
    const Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction(new KelmarIdxStream::Transaction(index));
    for (std::size_t start = 0; start < records.size(); start += kBatch) {
        std::vector<KelmarDoc::DocumentPtr> batch;
        {
            const KelmarBench::Untimed untimed;
            batch = KelmarBench::MakeDocuments(documentDef, records, start, kBatch);
        }
        const auto begin = Clock::now();
        for (const KelmarDoc::DocumentPtr& document : batch)
            indexer->IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document>(document));
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        // Dropped outside the measured time, as they were made: the caller's work.
        const KelmarBench::Untimed untimed;
        batch.clear();
    }
    const auto begin = Clock::now();
    bulk->BuildIndex();
    const auto built = Clock::now();
    transaction->Commit();
    const auto committed = Clock::now();
    // Measured too: the close syncs what the commit left to a later sync, and the
    // peers sync all of theirs within their commits.
    index->Close();
    const auto closed = Clock::now();
    std::fprintf(stderr, "ours/%d: terms %.2f s, BuildIndex %.2f s, commit %.2f s, close %.2f s\n", count,
                 seconds, std::chrono::duration<double>(built - begin).count(),
                 std::chrono::duration<double>(committed - built).count(),
                 std::chrono::duration<double>(closed - committed).count());
    seconds += std::chrono::duration<double>(closed - begin).count();
    KelmarBench::KeepIndexFiles("KELMAR_BULKBUILD_KEEP", folder.path, count);
    return seconds;
}

void BM_BuildIndex(benchmark::State& state)
{
    TheCorpus(static_cast<int>(state.range(0)));
    KelmarBench::TimedCase(state, "ours", Ours);
}
void BM_BuildIndex__SQLite(benchmark::State& state)
{
    // One transaction, as the bulk build commits once.
    TheCorpus(static_cast<int>(state.range(0)));
    KelmarBench::TimedCase(state, "SQLite", [](int n) {
        return KelmarBench::IndexInSQLite(TheCorpus(n).Records(), static_cast<std::size_t>(n));
    });
}
void BM_BuildIndex__Xapian(benchmark::State& state)
{
    TheCorpus(static_cast<int>(state.range(0)));
    KelmarBench::TimedCase(state, "Xapian", [](int n) {
        return KelmarBench::IndexInXapian(TheCorpus(n).Records(), static_cast<std::size_t>(n));
    });
}

#define KELMAR_BULKBUILD_CASE(name)                                                                          \
    BENCHMARK(name)                                                                                          \
        ->Arg(1000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Arg(100000)                                                                                        \
        ->Iterations(1)                                                                                      \
        ->MeasureProcessCPUTime()                                                                            \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kSecond)
KELMAR_BULKBUILD_CASE(BM_BuildIndex);
KELMAR_BULKBUILD_CASE(BM_BuildIndex__SQLite);
KELMAR_BULKBUILD_CASE(BM_BuildIndex__Xapian);

} // namespace

int main(int argc, char** argv)
{
    return KelmarBench::RunAndPrintRatios(argc, argv, "BM_BuildIndex", {"SQLite", "Xapian"});
}
