// The server's index service on a WAL SQLite file of 10,000 stored deeds whose titles
// go into one live index:
//
//  * IndexDocument(key) of the indexer's job for 2,000 documents against loading each
//    with the SQL store's document and indexing it with an indexer on an index of the
//    same kind (target: at most 1.3 times);
//  * the recovery's rebuild of an empty index over the 10,000 documents against the
//    same documents selected from the store into an index-document inserter over the
//    external-sort storage (target: at most 1.2 times).
//
// The ratios are printed after the runs.
#include "kelmarnetsrv_indexservicetesting.h"

#include <kelmarnetsrv_indexrecoveryprocessor.h>

#include <kelmardoc_documentqueries.h>

#include <KelmarIdxStream_ExtFileTermStorage.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>
#include <kelmar/bench/RatioReporter.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace KelmarNetSrvTest;

// Times two ways of filling a full-text index, one document at a time and as a whole rebuild, each
// beside a hand-written baseline on the same stored deeds. The first benchmark to call Shared()
// builds the fixture before its timed loop begins, so storing the deeds is not part of the result.
// The one-by-one service run works on the index "Main", while the other three work on indexes of
// their own. main then looks up the collected times by run name and divides them in pairs.
constexpr int kStored = 10'000;
constexpr int kIndexed = 2'000;

struct Fixture
{
    Fixture()
    {
        // SQLite keeps the WAL mode in the database file, so connections opened later use it too.
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        store.Start();
        store.AsClient(u"U-OTTO", [&] {
            for (int number = 1; number <= kStored; ++number) {
                const PersistentDocumentPtr document = store.Make(
                    number, W("Deed " + std::to_string(number) + " of the river valley archive").c_str());
                // Keeps the saved deeds out of the document pool, as the baselines do with the
                // documents they load, so that the loads are meant to come from the store.
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        // Registered only after the saves, so "Main" is not yet registered while the 10,000 deeds
        // are written.
        store.Register("Main");
        provider = store.server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>();
    }
    // Creates the index file at a path made from the id, so each call needs an id that has not
    // been used before. The caller closes the index.
    Holdwell::CoPtr<KelmarIdxStream::Index> NewIndex(const std::string& id) const
    {
        const Holdwell::CoPtr<KelmarIdxStream::Index> index = KelmarIdxStream::Index::Create(true);
        index->OpenFile(store.IndexPath(id), KelmarDoc::liomCreate, store.server->GetDefinitionSet(), W(id),
                        String(u"Main"));
        return index;
    }

    // Members are destroyed in reverse order, so the provider is released before the store it came
    // from.
    IndexServiceStore store;
    Holdwell::CoPtr<Tablora::IConnectionProvider> provider;
};

// Made by the first benchmark, ended after the last, so that its folder (the store, the
// index and their files) goes with it.
Fixture* g_pFixture = nullptr;

// There is no lock here: the benchmarks run on one thread, one after another.
Fixture& Shared()
{
    if (!g_pFixture)
        g_pFixture = new Fixture;
    return *g_pFixture;
}

// The key number wraps within the first kIndexed deeds: number 0 gives key 1, 1999 gives key 2000
// and 2000 would give key 1 again. With kIndexed iterations each deed is indexed exactly once.
void BM_IndexDocumentByKey(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::CoPtr<KelmarNetSrv::ServerIndexService> indexes = f.store.Indexes();
    int number = 0;
    for (auto _ : state)
        indexes->IndexDocument(Key(1 + number++ % kIndexed));
    f.store.log.Take();
}
// A fixed iteration count becomes part of the run's name ("/iterations:2000"), and main looks the
// time up under that name. If the count changes, the strings in main must change with it, or the
// ratio is no longer printed.
BENCHMARK(BM_IndexDocumentByKey)->Iterations(kIndexed);

void BM_IndexDocumentByKey__LoadAndIndexer(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::CoPtr<KelmarIdxStream::Index> index = f.NewIndex("Direct");
    // Held for the whole run, so the loads in the loop share one reserved connection and the
    // reservation itself is not timed.
    const Tablora::ReserveConnectionForThread reservation(f.provider);
    int number = 0;
    for (auto _ : state) {
        const KelmarDB::DBDocumentPtr document(f.store.Service().CreateDocument());
        document->SetMayAddToDocumentPool(false);
        if (!document->LoadByKey(f.store.Def(), Key(1 + number++ % kIndexed), {}))
            state.SkipWithError("not stored");
        // The indexer and its term inserter are made anew for each document, so their construction
        // counts towards the time per document.
        const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
            new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                KelmarIdxStream::IndexTermInserter::Create(index)));
        indexer->SetIndex(index);
        indexer->IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document>(document));
    }
    index->Close();
}
BENCHMARK(BM_IndexDocumentByKey__LoadAndIndexer)->Iterations(kIndexed);

void BM_RecoverIndex(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::CoPtr<KelmarNetSrv::IIndexRecoveryProcessor> processor =
        KelmarNetSrv::CreateIndexRecoveryProcessor(f.store.server->GetSession()->GetServices().Get());
    int round = 0;
    for (auto _ : state) {
        // Each round rebuilds an index under a fresh id ("Rebuilt0", "Rebuilt1" and so on), since
        // the rebuild is to start from an empty one. Registering it and getting its proxy stay
        // outside the measured time.
        state.PauseTiming();
        const std::string id = "Rebuilt" + std::to_string(round++);
        f.store.Register(id, false);
        const Holdwell::CoPtrC<KelmarIdx::IIndexProxy> proxy(
            Holdwell::CoPtr<KelmarIdx::IIndexProxy>(f.store.Proxy(id, false)));
        state.ResumeTiming();
        processor->RecoverIndex(proxy);
    }
    f.store.log.Take();
}
BENCHMARK(BM_RecoverIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecoverIndex__SelectIntoExternalStorage(benchmark::State& state)
{
    Fixture& f = Shared();
    const Tablora::ReserveConnectionForThread reservation(f.provider);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Holdwell::CoPtr<KelmarIdxStream::Index> index =
            f.NewIndex("Selected" + std::to_string(round++));
        state.ResumeTiming();
        const KelmarIdxStream::IndexTermStoragePtr storage = KelmarIdxStream::CreateExtFileTermStorage();
        const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
            new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                KelmarIdxStream::IndexTermInserter::Create(index, storage)));
        indexer->SetIndex(index);
        const Holdwell::AutoPtr<KelmarIdxStream::IndexDocumentInserter> inserter(
            new Holdwell::AutoObject<KelmarIdxStream::IndexDocumentInserter>(
                KelmarIdxStream::IndexerPtr(indexer), false));
        // Begun before the select and committed after BuildIndex, so that the whole build lies in
        // one transaction.
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction(
            new KelmarIdxStream::Transaction(index));
        KelmarDoc::DocumentSelectQuery query(f.store.Def(), Holdwell::CoPtrC<Askwell::IFilter>(),
                                             String(u"CHDATE"), KelmarDoc::arAny,
                                             KelmarDoc::dacConsiderLockState);
        query.SetAllowAddToPool(false);
        f.store.server->GetSession()->GetDocumentService()->SelectDocuments(
            *inserter, query, KelmarDoc::DocumentService::OnError());
        // The select above only feeds the storage through the inserter. BuildIndex must come after
        // it, when the terms of all the documents are there, and before the commit.
        Holdwell::CoPtr<KelmarIdxStream::IExtFileTermStorage>(storage)->BuildIndex();
        transaction->Commit();
        index->Close();
    }
}
BENCHMARK(BM_RecoverIndex__SelectIntoExternalStorage)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing if either run is absent, for instance when a filter on the command line left
    // it out, and the test for a positive base avoids a division by zero. Times of 2.6 s and 2.0 s
    // print as 1.30.
    const auto ratio = [&](const char* name, const char* base, double target) {
        const auto a = reporter.seconds.find(name);
        const auto b = reporter.seconds.find(base);
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
            return;
        std::printf("%s / %s = %.2f (target <= %.1f)\n", name, base, a->second / b->second, target);
    };
    ratio("BM_IndexDocumentByKey/iterations:2000", "BM_IndexDocumentByKey__LoadAndIndexer/iterations:2000",
          1.3);
    ratio("BM_RecoverIndex/iterations:1", "BM_RecoverIndex__SelectIntoExternalStorage/iterations:1", 1.2);
    // Runs after the last benchmark. If none of them called Shared(), the pointer is still null
    // and the delete does nothing.
    delete g_pFixture;
    benchmark::Shutdown();
    return 0;
}
