// Requests to another running instance: SendMessageTimeoutA of WM_GETTEXTLENGTH to
// the instance's shown window, whose thread waits in GetMessageW, beside a plain round
// trip of the same size over a Unix-domain socket pair between the same two
// processes; the program prints both times and the ratio against its target.
// QueryBlockTime to the instance's response window is timed in the same run as a
// reference: the response thread looks at its queue every 100 ms, so its answer
// waits for that look.
#include <Paneler_AppRequester.h>

#include <kelmar/bench/RatioReporter.h>
#include <kelmar/testing/ChildProcess.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/winuser.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The request frame of a message and the reply's, as the desktop sends them.
constexpr std::size_t kRoundTripBytes = 61;

struct Peer
{
    std::unique_ptr<KelmarTest::ChildProcess> instance;
    int socket = -1;
    platform::HWND response = nullptr;
    platform::HWND window = nullptr;
};

Peer g_peer;

platform::HWND Handle(const std::string& text, std::size_t* used = nullptr)
{
    return reinterpret_cast<platform::HWND>(std::uintptr_t(std::stoull(text, used, 16)));
}

bool StartPeer()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    const std::string name = "Kelmar-Bench-" + std::to_string(getpid());
    g_peer.instance = std::make_unique<KelmarTest::ChildProcess>(
        std::vector<std::string>{KelmarTest::TreePath(KELMAR_PANELER_INSTANCE), name, "BenchClass"},
        std::vector<std::string>{}, pair[1]);
    ::close(pair[1]);
    g_peer.socket = pair[0];
    const auto line = g_peer.instance->ReadLine();
    if (!line || line->rfind("ready ", 0) != 0)
        return false;
    std::size_t used = 0;
    g_peer.response = Handle(line->substr(6), &used);
    g_peer.window = Handle(line->substr(6 + used));
    platform::ShowWindow(g_peer.window, platform::SW_SHOW);
    return platform::IsWindowVisible(g_peer.window) != 0;
}

void BM_SendMessageTimeout(benchmark::State& state)
{
    ULONG_PTR length = 0;
    for (auto _ : state) {
        if (!platform::SendMessageTimeoutA(g_peer.window, platform::WM_GETTEXTLENGTH, 0, 0, platform::SMTO_BLOCK, 5000,
                                           &length))
            state.SkipWithError("no answer");
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_SendMessageTimeout)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SendMessageTimeout__socketpair(benchmark::State& state)
{
    char bytes[kRoundTripBytes] = {};
    for (auto _ : state) {
        std::size_t done = 0;
        if (::write(g_peer.socket, bytes, sizeof(bytes)) != ssize_t(sizeof(bytes)))
            state.SkipWithError("cannot write");
        while (done < sizeof(bytes)) {
            const ssize_t n = ::read(g_peer.socket, bytes + done, sizeof(bytes) - done);
            if (n <= 0) {
                state.SkipWithError("cannot read");
                break;
            }
            done += std::size_t(n);
        }
    }
}
BENCHMARK(BM_SendMessageTimeout__socketpair)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_QueryBlockTime(benchmark::State& state)
{
    int seconds = 0;
    for (auto _ : state) {
        if (!Paneler::AppRequester::QueryBlockTime(g_peer.response, seconds))
            state.SkipWithError("no answer");
        benchmark::DoNotOptimize(seconds);
    }
}
BENCHMARK(BM_QueryBlockTime)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int qtArgc = 1;
    static char name[] = "bench";
    static char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    if (!StartPeer()) {
        std::fprintf(stderr, "the instance did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.seconds.find("BM_SendMessageTimeout/iterations:1000/real_time");
    const auto plain = reporter.seconds.find("BM_SendMessageTimeout__socketpair/iterations:1000/real_time");
    const auto query = reporter.seconds.find("BM_QueryBlockTime/iterations:20/real_time");
    std::printf("\n%-36s %12s %12s %8s %8s\n", "work", "ours (us)", "plain (us)", "ratio", "target");
    if (ours != reporter.seconds.end() && plain != reporter.seconds.end())
        std::printf("%-36s %12.1f %12.1f %8.2f %8.1f\n", "SendMessageTimeoutA WM_GETTEXTLENGTH", ours->second * 1e6,
                    plain->second * 1e6, ours->second / plain->second, 3.0);
    if (query != reporter.seconds.end())
        std::printf("%-36s %12.1f %12s %8s %8s\n", "QueryBlockTime (reference)", query->second * 1e6, "-", "-", "-");
    g_peer.instance.reset();
    benchmark::Shutdown();
    return 0;
}
