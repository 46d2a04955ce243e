// 1,000 stored deeds indexed through the two-tier index service into its one
// registered local index: per document the document's lock, the cached discovery,
// the look-up in the table of open indexes, the index's lock, the lock check of the
// indexer's event and a term inserter and indexer of its own.
//
// The peer indexes the same documents with one KelmarIdxStream::Indexer over an
// index of its own, opened on files beside the service's, under the index's lock.
// Both index every document once per iteration; the second and later iterations
// replace the terms the first put in.
#include "kelmardb_indextesting.h"

#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>
#include <Loomtrace_ThreadDebugger.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace KelmarDBTest {
namespace {

constexpr int kDocuments = 1'000;

struct IndexRun : IndexStore
{
    IndexRun()
    {
        Register(u"U-KIM", {{u"Main", "main", u"Main", u""}});
        for (int n = 1; n <= kDocuments; ++n)
            documents.push_back(
                Stored(n, String(("Letters of the abbey volume " + std::to_string(n)).c_str()).c_str()));
        // Discovery and the first open happen once per logon, not per document.
        service->IndexDocument(documents.front());
    }
    ~IndexRun() { documents.clear(); }

    std::vector<PersistentDocumentPtr> documents;
};

void BM_IndexDocuments(benchmark::State& state)
{
    IndexRun run;
    for (auto _ : state)
        for (const PersistentDocumentPtr& document : run.documents)
            run.service->IndexDocument(document);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_IndexDocuments)->Unit(benchmark::kMillisecond);

void BM_IndexDocuments__Indexer(benchmark::State& state)
{
    IndexRun run;
    const IndexPtr index = KelmarIdxStream::Index::Create(true);
    index->OpenFile(run.File("direct"), KelmarDoc::liomOpenOrCreate, run.definitions, u"Direct", u"Main");
    const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
        new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
            KelmarIdxStream::IndexTermInserter::Create(index)));
    indexer->SetIndex(index);
    for (auto _ : state) {
        const Loomtrace::DbgThreadMutexLock lock(static_cast<IUnknown*>(index.Get()), __FILE__, __LINE__);
        for (const PersistentDocumentPtr& document : run.documents)
            indexer->IndexDocument(document);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
    index->Close();
}
BENCHMARK(BM_IndexDocuments__Indexer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace KelmarDBTest
