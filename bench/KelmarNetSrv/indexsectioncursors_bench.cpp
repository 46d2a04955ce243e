// "IndexSectionCursorMove" requests of one logged-on client over loopback, against
// "KeepAlive" requests of the same client on the same server (the dispatch, the token
// look-up and the envelope without cursor work), 10,000 each, a new connection per
// request. The move is "First", so the cursor work is the look-up, the indexing hold
// and the edge statuses. Target: at least 0.8 of the "KeepAlive" rate.
#include "kelmarnetsrv_indexcursortesting.h"

#include <kelmar/bench/RatioReporter.h>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace KelmarNetSrvTest;

constexpr int kRequests = 10'000;

struct Fixture
{
    Fixture()
    {
        store.StartIndexed();
        cursorID = store.Attribute(
            store.Request("IndexSectionCursorOpen", "IndexID=\"Main\" Mode=\"ocmBegin\""), "ID");
    }

    IndexCursorStore store;
    std::string cursorID;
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

void BM_SectionCursorMove(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string body = "<IndexSectionCursorMove ID=\"" + f.cursorID + "\" MoveType=\"First\"/>";
    for (auto _ : state) {
        const Answer answer = f.store.Send("IndexSectionCursorMove", body);
        if (answer.status != 200)
            state.SkipWithError("move refused");
    }
}
BENCHMARK(BM_SectionCursorMove)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);

void BM_SectionCursorMove__KeepAlive(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        const Answer answer = f.store.Send("KeepAlive", "");
        if (answer.status != 200)
            state.SkipWithError("keep-alive refused");
    }
}
BENCHMARK(BM_SectionCursorMove__KeepAlive)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto move = reporter.seconds.find("BM_SectionCursorMove/iterations:10000");
    const auto keepAlive = reporter.seconds.find("BM_SectionCursorMove__KeepAlive/iterations:10000");
    if (move != reporter.seconds.end() && keepAlive != reporter.seconds.end() && move->second > 0 &&
        keepAlive->second > 0)
        std::printf("IndexSectionCursorMove %.0f/s, KeepAlive %.0f/s, ratio %.2f (target >= 0.8)\n",
                    1 / move->second, 1 / keepAlive->second, keepAlive->second / move->second);
    delete g_pFixture;
    benchmark::Shutdown();
    return 0;
}
