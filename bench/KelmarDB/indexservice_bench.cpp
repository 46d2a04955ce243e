// 1,000 stored deeds indexed through the two-tier index service into its one
// registered local index: per document the document's lock, the cached discovery,
// the look-up in the table of open indexes, the index's lock, the lock check of the
// indexer's event and a term inserter and indexer of its own.
//
// The peer indexes the same documents with KelmarIdxStream's indexer over an index
// of its own, opened on files beside the service's: per document the index's lock and
// a term inserter and indexer of its own, as the service makes them.
// Both index every document once before the timing; each timed pass replaces the
// terms of every document.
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

    // A pass over every document with the peer's indexer.
    void IndexDirectly(const IndexPtr& index) const
    {
        for (const PersistentDocumentPtr& document : documents) {
            const Loomtrace::DbgThreadMutexLock lock(static_cast<IUnknown*>(index.Get()), __FILE__, __LINE__);
            const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
                new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                    KelmarIdxStream::IndexTermInserter::Create(index)));
            indexer->SetIndex(index);
            indexer->IndexDocument(document);
        }
    }
    ~IndexRun() { documents.clear(); }

    // How many of the documents the index holds: every one, or the run measured less.
    double Held(const IndexPtr& index) const
    {
        int held = 0;
        for (const PersistentDocumentPtr& document : documents)
            held += Holds(index, document) ? 1 : 0;
        return held;
    }

    std::vector<PersistentDocumentPtr> documents;
};

void BM_IndexDocuments(benchmark::State& state)
{
    IndexRun run;
    for (const PersistentDocumentPtr& document : run.documents)
        run.service->IndexDocument(document);
    for (auto _ : state)
        for (const PersistentDocumentPtr& document : run.documents)
            run.service->IndexDocument(document);
    state.SetItemsProcessed(state.iterations() * kDocuments);
    state.counters["held"] = run.Held(run.Open(run.Proxy(u"Main", "main")));
}
BENCHMARK(BM_IndexDocuments)->Unit(benchmark::kMillisecond);

void BM_IndexDocuments__Indexer(benchmark::State& state)
{
    IndexRun run;
    const IndexPtr index = KelmarIdxStream::Index::Create(true);
    index->OpenFile(run.File("direct"), KelmarDoc::liomOpenOrCreate, run.definitions, u"Direct", u"Main");
    run.IndexDirectly(index);
    for (auto _ : state)
        run.IndexDirectly(index);
    state.SetItemsProcessed(state.iterations() * kDocuments);
    state.counters["held"] = run.Held(index);
    index->Close();
}
BENCHMARK(BM_IndexDocuments__Indexer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace KelmarDBTest
