// EM_STREAMIN and EM_STREAMOUT of a 1 MiB RTF text of 5,000 paragraphs with mixed
// formatting, against Qt's QTextDocument::setHtml and toHtml of the same content as
// HTML (BM_<work>__Qt is the peer of BM_<work>), and unrtf --text of the same file run
// once as a reference. After the run the program prints the times and the ratios.
#include "platform/richedit.h"

#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>
#include <kelmar/bench/RtfSample.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace platform;

namespace {

using KelmarBench::Html;
using KelmarBench::Rtf;
using Window = KelmarBench::RichEditWindow;

void BM_StreamIn(benchmark::State& state)
{
    Window w;
    for (auto _ : state)
        w.Load(Rtf());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Rtf().size()));
}
BENCHMARK(BM_StreamIn)->Unit(benchmark::kMillisecond);

void BM_StreamIn__Qt(benchmark::State& state)
{
    const QString& html = Html();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_StreamIn__Qt)->Unit(benchmark::kMillisecond);

void BM_StreamOut(benchmark::State& state)
{
    Window w;
    w.Load(Rtf());
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Save());
}
BENCHMARK(BM_StreamOut)->Unit(benchmark::kMillisecond);

void BM_StreamOut__Qt(benchmark::State& state)
{
    QTextDocument doc;
    doc.setHtml(Html());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.toHtml());
}
BENCHMARK(BM_StreamOut__Qt)->Unit(benchmark::kMillisecond);

// unrtf --text of the same file: the whole process, in milliseconds.
double UnrtfMilliseconds()
{
    char path[] = "/tmp/richedit_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    const std::string& rtf = Rtf();
    const bool written = write(fd, rtf.data(), rtf.size()) == ssize_t(rtf.size());
    close(fd);
    double ms = -1;
    if (written) {
        const auto start = std::chrono::steady_clock::now();
        const int rc =
            std::system((std::string("unrtf --nopict --text ") + path + " >/dev/null 2>&1").c_str());
        const auto end = std::chrono::steady_clock::now();
        if (rc == 0)
            ms = std::chrono::duration<double, std::milli>(end - start).count();
    }
    unlink(path);
    return ms;
}

using RatioReporter = KelmarBench::CpuTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int qtArgc = 1;
    static char name[] = "bench";
    static char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRTF text: %zu bytes, 5000 paragraphs\n", Rtf().size());
    std::printf("%-16s %14s %14s %8s %8s\n", "work", "ours", "Qt (HTML)", "ratio", "target");
    for (const char* work : {"BM_StreamIn", "BM_StreamOut"}) {
        auto g = reporter.times.find(work), q = reporter.times.find(std::string(work) + "__Qt");
        if (g == reporter.times.end() || q == reporter.times.end())
            continue;
        std::printf("%-16s %14.1f %14.1f %8.2f %8.1f\n", work, g->second, q->second, g->second / q->second,
                    2.0);
    }
    std::printf("unrtf --text of the same file (whole process, reference): %.1f ms\n", UnrtfMilliseconds());
    benchmark::Shutdown();
    return 0;
}
