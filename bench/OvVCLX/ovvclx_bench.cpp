// Reading a text form of 1,000 TTestLoadComponents written in reverse dependency
// order (each depends on the one after it, so that all of them wait until the last
// one's Loaded and then activate in one depth-first cascade), beside the same form of
// 1,000 components of a plain class with the same reference property and no
// sequencer. Each iteration converts the text, reads it into a new root and frees the
// root. The grid's column-widths text beside std::from_chars is in ovgrid_bench.cpp.
// The program prints both times of each pair, the ratio and the target ratio.
#include "ovvclx_testcomponents.h"

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdlib>
#include <string>

namespace {

using namespace Vcl;
using namespace OvVclxTest;

constexpr int kComponents = 1000;

std::string ChainForm(const char* className)
{
    std::vector<TestObject> objects;
    for (int i = 0; i < kComponents; ++i) {
        TestObject object{"C" + std::to_string(i), {}, className};
        if (i + 1 < kComponents)
            object.properties.push_back("DependsOn = C" + std::to_string(i + 1));
        objects.push_back(object);
    }
    return FormText(objects);
}

void ReadChain(benchmark::State& state, const char* className)
{
    RegisterTestComponents();
    Logging() = false;
    const std::string text = ChainForm(className);
    for (auto _ : state) {
        TOwnedPtr<TComponent> root = CreateOwned<TComponent>(nullptr);
        ReadForm(root.get(), text);
        benchmark::DoNotOptimize(root->ComponentCount());
    }
}

void BM_ReadSequencedChain(benchmark::State& state)
{
    ReadChain(state, "TTestLoadComponent");
}
BENCHMARK(BM_ReadSequencedChain)->Unit(benchmark::kMillisecond);

void BM_ReadSequencedChain__plain(benchmark::State& state)
{
    ReadChain(state, "TTestPlainComponent");
}
BENCHMARK(BM_ReadSequencedChain__plain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // the virtual tree's benchmark shows a form
    benchmark::Initialize(&argc, argv);
    KelmarBench::CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    static constexpr KelmarBench::RatioPair kPairs[] = {
        {"BM_ReadSequencedChain", "plain", 2.0, "ms"},
        {"BM_GetColWidths", "from_chars", 4.0, "us"},
        {"BM_VirtualTreeRefresh", "AddChild", 3.0, "ms"},
        {"BM_LastNumericFootnote", "find", 4.0, "ms"},
    };
    KelmarBench::PrintRatios(reporter, kPairs);
    benchmark::Shutdown();
    return 0;
}
