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
    const KelmarBench::RatioPair pairs[] = {{"BM_HostedEditDispatch", "Plain", 1.5, "ms"}};
    return KelmarBench::RunWithRatios(argc, argv, pairs);
}
