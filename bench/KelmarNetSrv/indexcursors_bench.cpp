// The index-cursor requests and the query-cursor tasks on a live index of 10,000 deeds
// whose titles ("common" and a word of their own) go into one section:
//
//  * 10,000 descriptors of the section fetched over loopback in 10 requests of
//    "Count" 1,000 ("cfmGet") on a newly opened cursor, against GetNextElements
//    (inserter, 1,000) ten times on a cursor of the same index in the process
//    (target: at most 3 times);
//  * an open task and a fetch task for the 10,000 hits of "common", driven through
//    their operations and polled every millisecond, against IIndex::Query and
//    IQueryCursor::GetElements called directly (target: at most 1.2 times).
//
// The ratios are printed after the runs, and for the tasks also the share of their
// two polling intervals, which no pair of polled tasks can come under.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <kelmarnetsrv_indexquerycursortasks.h>

#include <kelmar/bench/RatioReporter.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace KelmarNetSrvTest;

constexpr int kDeeds = 10'000;

using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using Hits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;

struct Fixture
{
    Fixture() : store(std::string(), "", "Title")
    {
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        store.Start();
        store.AsClient(u"U-OTTO", [&] {
            for (int number = 1; number <= kDeeds; ++number) {
                const PersistentDocumentPtr document =
                    store.Make(number, W("common w" + std::to_string(100000 + number)).c_str());
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        store.Register("Main");
        store.Indexes()->RecoverIndexes();
        store.log.Take();
        port = store.server->_GetPortNumber();
        kim = LogOn(*store.server, u"U-KIM");
    }
    std::string Send(const std::string& type, const std::string& inside) const
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", kim.sessionID);
        return Post(port, "", headers, Envelope(type, "<" + type + " " + inside + "/>", std::string())).body;
    }
    Holdwell::CoPtrC<KelmarIdx::IIndexQuery> Query() const
    {
        return Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
            String(u"Title[TI] = 'common'"), {}, KelmarIdx::ccCaseInsensitive, {}, true));
    }

    IndexServiceStore store;
    int port = -1;
    LoggedOnClient kim;
};

// Made by the first benchmark, ended after the last, so that its folder (the store, the
// index and their files) goes with it.
Fixture* g_pFixture = nullptr;

Fixture& Shared()
{
    if (!g_pFixture)
        g_pFixture = new Fixture;
    return *g_pFixture;
}

void BM_FetchDescriptorsOverLoopback(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        const std::string opened = f.Send("IndexDescriptorCursorOpen",
                                          "IndexID=\"Main\" SectionID=\"TI\" SectionDisplayLabel=\"Title\" "
                                          "Mode=\"ocmBegin\"");
        const std::size_t at = opened.find("ID=\"") + 4;
        const std::string id = opened.substr(at, opened.find('"', at) - at);
        std::size_t bytes = 0;
        for (int i = 0; i < 10; ++i)
            bytes += f.Send("IndexDescriptorCursorFetchElements",
                            "ID=\"" + id + "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" Count=\"1000\"")
                         .size();
        f.Send("IndexDescriptorCursorClose", "ID=\"" + id + "\"");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_FetchDescriptorsOverLoopback)->Unit(benchmark::kMillisecond);

void BM_FetchDescriptorsOverLoopback__GetNextElements(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = f.kim.token->OpenIndex(String(u"Main"));
    for (auto _ : state) {
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        if (!index->FindSection(KelmarIdx::SectionSpec(String(u"Title"), String(u"TI")), section))
            state.SkipWithError("no section");
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = section->GetDescriptorsBegin();
        int fetched = 0;
        for (int i = 0; i < 10; ++i) {
            Descriptors descriptors;
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&descriptors);
            cursor->GetNextElements(inserter, 1000);
            fetched += descriptors.Count();
        }
        if (fetched != kDeeds)
            state.SkipWithError("not every descriptor");
    }
}
BENCHMARK(BM_FetchDescriptorsOverLoopback__GetNextElements)->Unit(benchmark::kMillisecond);

template <class Task>
void AwaitResult(Task& task)
{
    std::int64_t minimum = 0, maximum = 0, current = 0;
    String message;
    for (;;) {
        task.GetProgress(minimum, maximum, current, message);
        if (current == maximum)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_QueryCursorTasks(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = f.kim.token->OpenIndex(u"Main");
    for (auto _ : state) {
        const Holdwell::CoPtr<KelmarNetSrv::OpenIndexQueryCursorTaskThread> open(
            new Holdwell::UnknownImplT<KelmarNetSrv::OpenIndexQueryCursorTaskThread>(
                f.kim.token, String(u"Main"), String(u"Title[TI] = 'common'"), KelmarIdx::ccCaseInsensitive));
        open->Resume();
        AwaitResult(*open);
        const Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor = open->GetCursor();
        const Holdwell::CoPtr<KelmarNetSrv::IndexQueryCursorFetchElementsTaskThread> fetch(
            new Holdwell::UnknownImplT<KelmarNetSrv::IndexQueryCursorFetchElementsTaskThread>(
                f.kim.token, cursor, index, kDeeds));
        fetch->Resume();
        AwaitResult(*fetch);
        Hits hits;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
        fetch->TakeElements(inserter, 0);
        state.PauseTiming();
        if (hits.Count() != kDeeds)
            state.SkipWithError("not every hit");
        open->Terminate();
        fetch->Terminate();
        open->WaitFor(10000);
        fetch->WaitFor(10000);
        f.kim.token->CloseIndexQueryCursor(Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueryCursorTasks)->Unit(benchmark::kMillisecond);

void BM_QueryCursorTasks__QueryAndGetElements(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = f.kim.token->OpenIndex(String(u"Main"));
    for (auto _ : state) {
        Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
        if (!index->Query(f.Query(), cursor))
            state.SkipWithError("no result");
        Hits hits;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
        cursor->GetElements(inserter, kDeeds, {});
        if (hits.Count() != kDeeds)
            state.SkipWithError("not every hit");
    }
}
BENCHMARK(BM_QueryCursorTasks__QueryAndGetElements)->Unit(benchmark::kMillisecond);

// The least that two polled tasks cost: each is asked right after its start, when it
// cannot have ended, and then once more a polling interval later. Printed beside the
// tasks' ratio: what the tasks cost beyond it is the part the interval does not hide.
void BM_QueryCursorTasks__PollingFloor(benchmark::State& state)
{
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
BENCHMARK(BM_QueryCursorTasks__PollingFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* base, double target) {
        const auto a = reporter.seconds.find(name);
        const auto b = reporter.seconds.find(base);
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
            return;
        std::printf("%s / %s = %.2f (target <= %.1f)\n", name, base, a->second / b->second, target);
    };
    ratio("BM_FetchDescriptorsOverLoopback", "BM_FetchDescriptorsOverLoopback__GetNextElements", 3.0);
    ratio("BM_QueryCursorTasks", "BM_QueryCursorTasks__QueryAndGetElements", 1.2);
    const auto tasks = reporter.seconds.find("BM_QueryCursorTasks");
    const auto direct = reporter.seconds.find("BM_QueryCursorTasks__QueryAndGetElements");
    const auto floor = reporter.seconds.find("BM_QueryCursorTasks__PollingFloor");
    if (tasks != reporter.seconds.end() && direct != reporter.seconds.end() &&
        floor != reporter.seconds.end() && direct->second > 0)
        std::printf(
            "two 1-ms polls alone / BM_QueryCursorTasks__QueryAndGetElements = %.2f; the tasks beyond "
            "them / the same = %.2f\n",
            floor->second / direct->second, (tasks->second - floor->second) / direct->second);
    delete g_pFixture;
    benchmark::Shutdown();
    return 0;
}
