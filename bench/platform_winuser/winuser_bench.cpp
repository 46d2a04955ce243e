// Sending through a subclassed window, and a mouse move from SendInput to the
// window's WM_MOUSEMOVE, each beside its peer.
#include "platform/winuser.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

WNDPROC gFirst = nullptr;
WNDPROC gSecond = nullptr;

LRESULT ClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return LRESULT(wParam + 1);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT FirstSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(gFirst, hwnd, message, wParam + (message == WM_USER ? 1 : 0), lParam);
}

LRESULT SecondSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(gSecond, hwnd, message, wParam + (message == WM_USER ? 1 : 0), lParam);
}

HWND BenchWindow()
{
    static HWND hwnd = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ClassProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = u"Bench";
        RegisterClassExW(&wc);
        const HWND h = CreateWindowExW(0, u"Bench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                       nullptr, nullptr);
        gFirst = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, LONG_PTR(&FirstSubclass)));
        gSecond = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, LONG_PTR(&SecondSubclass)));
        winuser::ProcessEvents(50);
        return h;
    }();
    return hwnd;
}

void BM_SendMessageSubclassed(benchmark::State& state)
{
    const HWND hwnd = BenchWindow();
    WPARAM v = 0;
    for (auto _ : state) {
        v = WPARAM(SendMessageW(hwnd, WM_USER, v, 0)) & 0xFFFF;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SendMessageSubclassed);

void BM_SendMessageSubclassed__msgloop(benchmark::State& state)
{
    BenchWindow(); // the chain of the three procedures: SecondSubclass, FirstSubclass, ClassProc
    const HWND hwnd = CreateMessageWindow(
        [](HWND h, std::uint32_t m, WPARAM w, LPARAM l) -> LRESULT { return SecondSubclass(h, m, w, l); });
    WPARAM v = 0;
    for (auto _ : state) {
        v = WPARAM(platform::SendMessage(hwnd, WM_USER, v, 0)) & 0xFFFF;
        benchmark::DoNotOptimize(v);
    }
    DestroyWindow(hwnd);
}
BENCHMARK(BM_SendMessageSubclassed__msgloop);

void BM_MouseMove(benchmark::State& state)
{
    const HWND hwnd = BenchWindow();
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[2]{};
    for (int i = 0; i < 2; ++i) {
        in[i].type = INPUT_MOUSE;
        in[i].mi.dx = LONG((std::int64_t(50 + i * 10) * 65536 + w / 2) / w);
        in[i].mi.dy = LONG((std::int64_t(60) * 65536 + h / 2) / h);
        in[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    int n = 0;
    std::int64_t moves = 0;
    for (auto _ : state) {
        SendInput(1, &in[n ^= 1], sizeof(INPUT));
        MSG msg;
        while (platform::PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE)) {
            moves += msg.message == WM_MOUSEMOVE;
            platform::DispatchMessage(&msg);
        }
    }
    if (moves != state.iterations())
        state.SkipWithError("a move did not arrive as WM_MOUSEMOVE");
}
BENCHMARK(BM_MouseMove);

class Counter : public QObject
{
public:
    std::int64_t moves = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        moves += e->type() == QEvent::MouseMove;
        return false;
    }
};

void BM_MouseMove__QtEventFilter(benchmark::State& state)
{
    QWidget widget;
    widget.setGeometry(300, 0, 200, 200);
    widget.setMouseTracking(true);
    Counter counter;
    widget.installEventFilter(&counter);
    widget.show();
    QCoreApplication::processEvents();
    QWindow* window = widget.windowHandle();
    int n = 0;
    for (auto _ : state) {
        n ^= 1;
        const QPointF local(50 + n * 10, 60);
        QMouseEvent move(QEvent::MouseMove, local, local, local + QPointF(300, 0), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
    }
    if (counter.moves != state.iterations())
        state.SkipWithError("a move did not reach the filter");
}
BENCHMARK(BM_MouseMove__QtEventFilter);

using RatioReporter = KelmarBench::CpuTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair
    {
        const char* work;
        const char* peer;
        double target;
    };
    const Pair pairs[] = {{"BM_SendMessageSubclassed", "msgloop", 1.3}, {"BM_MouseMove", "QtEventFilter", 2.0}};
    std::printf("\n%-26s %12s %12s %8s %8s\n", "work", "ours (ns)", "peer (ns)", "ratio", "target");
    for (const Pair& p : pairs) {
        const auto ours = reporter.times.find(p.work);
        const auto peer = reporter.times.find(std::string(p.work) + "__" + p.peer);
        if (ours == reporter.times.end() || peer == reporter.times.end())
            continue;
        std::printf("%-26s %12.1f %12.1f %8.2f %8.1f\n", p.work, ours->second, peer->second,
                    ours->second / peer->second, p.target);
    }
    benchmark::Shutdown();
    return 0;
}
