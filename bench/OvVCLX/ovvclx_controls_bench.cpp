// One million WM_NULL messages through a hosted edit's Dispatch chain (the standard
// control base, the control base and the base windowed control, each looking at the
// message before it reaches the class library's dispatch) beside the same through a
// plain windowed control of the class library. Neither has a window, so the class
// library's default handling ends at once and only the chains are compared.
// BM_<work>__Plain is the peer of BM_<work>; after the run the program prints both
// times and the ratio.
#include "ovvclx_hostedcontrols.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <platform/vcl/vcl_controls.h>
#include <platform/winuser.h>

#include <cstdio>
#include <string>

namespace {

using namespace Vcl;

constexpr int kMessages = 1'000'000;

class TPlainWinControl : public TWinControl
{
public:
    explicit TPlainWinControl(TComponent* owner) : TWinControl(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TPlainBenchWinControl", &TWinControl::ClassInfo,
                                              &ComponentFactory<TPlainWinControl>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

template <class T>
void DispatchNull(benchmark::State& state)
{
    TOwnedPtr<TComponent> root = CreateOwned<TComponent>(nullptr);
    T* control = Create<T>(root.get());
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            TMessage message;
            message.Msg = platform::WM_NULL;
            control->Dispatch(message);
            benchmark::DoNotOptimize(message.Result);
        }
    }
}

void BM_HostedEditDispatch(benchmark::State& state)
{
    DispatchNull<OvVclxTest::THostedEdit>(state);
}
BENCHMARK(BM_HostedEditDispatch)->Unit(benchmark::kMillisecond);

void BM_HostedEditDispatch__Plain(benchmark::State& state)
{
    DispatchNull<TPlainWinControl>(state);
}
BENCHMARK(BM_HostedEditDispatch__Plain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    static int qtArgc = 3;
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    KelmarBench::CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto timeOf = [&](const std::string& name) {
        auto it = reporter.times.find(name + "_median");
        if (it == reporter.times.end())
            it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    const double ours = timeOf("BM_HostedEditDispatch"), plain = timeOf("BM_HostedEditDispatch__Plain");
    if (ours > 0 && plain > 0) {
        std::printf("\n%-26s %12s %12s %8s %8s\n", "work", "ours (ms)", "plain (ms)", "ratio", "target");
        std::printf("%-26s %12.2f %12.2f %8.2f %8.1f\n", "BM_HostedEditDispatch", ours, plain, ours / plain,
                    1.5);
    }
    benchmark::Shutdown();
    return 0;
}
