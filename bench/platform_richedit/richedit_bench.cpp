// EM_STREAMIN and EM_STREAMOUT of a 1 MiB RTF text of 5,000 paragraphs with mixed
// formatting, against Qt's QTextDocument::setHtml and toHtml of the same content as
// HTML (BM_<work>__Qt is the peer of BM_<work>), and unrtf --text of the same file run
// once as a reference. After the run the program prints the times and the ratios.
#include "platform/richedit.h"

#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace platform;

namespace {

std::string MakeRtf()
{
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
        "{\\f2\\fmodern Courier New;}}{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\n";
    const char* const aligns[] = {"", "\\qc", "\\qr", "\\qj"};
    for (int i = 0; i < 5000; ++i) {
        rtf += "\\pard";
        rtf += aligns[i % 4];
        if (i % 3 == 0)
            rtf += "\\li360\\fi-180\\tx720";
        rtf += "\\f" + std::to_string(i % 3) + "\\fs" + std::to_string(18 + 2 * (i % 5)) + " Absatz " +
               std::to_string(i) +
               " mit {\\b fett} und {\\i kursiv \\cf1 roten} Text, \\'e4\\'f6\\'fc "
               "und \\u8364? {\\ul unterstrichen\\ulnone} W\\'f6rtern{\\super 2}, "
               "Bestand {\\cf2\\b0 Urkunden 1520-1580} Sig. ";
        rtf += std::to_string(4711 + i) + "/" + std::to_string(i % 97) + ".\\par\n";
    }
    rtf += "}";
    return rtf;
}

const std::string& Rtf()
{
    static const std::string rtf = MakeRtf();
    return rtf;
}

struct Source
{
    const std::string* data;
    std::size_t at = 0;
};

DWORD In(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    auto* s = reinterpret_cast<Source*>(cookie);
    const std::size_t n = std::min<std::size_t>(std::size_t(cb), s->data->size() - s->at);
    std::memcpy(buffer, s->data->data() + s->at, n);
    s->at += n;
    *pcb = LONG(n);
    return 0;
}

DWORD Out(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), std::size_t(cb));
    *pcb = cb;
    return 0;
}

struct Window
{
    HMODULE module = LoadLibraryExW(u"Riched20.dll", nullptr, 0);
    HWND hwnd = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_POPUP | ES_MULTILINE, 0, 0, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
    ~Window()
    {
        DestroyWindow(hwnd);
        FreeLibrary(module);
    }
    void Load(const std::string& rtf) const
    {
        Source source{&rtf};
        EDITSTREAM es{reinterpret_cast<ULONG_PTR>(&source), 0, In};
        SendMessageW(hwnd, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
    }
    std::string Save() const
    {
        std::string out;
        EDITSTREAM es{reinterpret_cast<ULONG_PTR>(&out), 0, Out};
        SendMessageW(hwnd, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&es));
        return out;
    }
};

// The same content as HTML, as Qt writes it.
const QString& Html()
{
    static const QString html = [] {
        // The paragraphs of MakeRtf with the same formatting, normalised by Qt.
        QTextDocument doc;
        QString h = QStringLiteral("<html><body>");
        for (int i = 0; i < 5000; ++i) {
            h += QStringLiteral(
                     "<p align=\"%1\" style=\"font-family:%2; font-size:%3pt\">Absatz %4 mit <b>fett</b> "
                     "und <i>kursiv <span style=\"color:#c80000\">roten</span></i> Text, &auml;&ouml;&uuml; "
                     "und &euro; <u>unterstrichen</u> W&ouml;rtern<sup>2</sup>, Bestand "
                     "<span style=\"color:#0000a0\">Urkunden 1520-1580</span> Sig. "
                     "%5/%6.</p>\n")
                     .arg(QStringList{"left", "center", "right", "justify"}[i % 4])
                     .arg(QStringList{"Arial", "Times New Roman", "Courier New"}[i % 3])
                     .arg(9 + i % 5)
                     .arg(i)
                     .arg(4711 + i)
                     .arg(i % 97);
        }
        h += QStringLiteral("</body></html>");
        doc.setHtml(h);
        return doc.toHtml();
    }();
    return html;
}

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
