// The canvas beside platform/gdi on the same work: 10,000 FillRect calls whose brush
// colour changes every call, and 10,000 TextWidth calls, each iteration. The program
// prints both times of each pair, its ratio and the target ratio.
#include <platform/vcl/graphics.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Vcl;

constexpr int kCalls = 10000;
constexpr int kColours = 97; // the brush's colour of call i: kColour[i % kColours]
constexpr int kSize = 64;    // the bitmap's sides; each fill is 16 x 16 pixels

TColor ColourOf(int i)
{
    const int n = i % kColours;
    return TColor((n * 37 % 256) | (n * 91 % 256) << 8 | (n * 53 % 256) << 16);
}

platform::RECT RectOf(int i)
{
    const int x = (i * 7) % (kSize - 16), y = (i * 13) % (kSize - 16);
    return {x, y, x + 16, y + 16};
}

const char16_t* const kWords[] = {u"Hamburg",  u"Findbuch", u"Verzeichnungseinheit", u"Bestand", u"Akte",
                                  u"Signatur", u"Laufzeit"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

void BM_FillRectChangingBrush(benchmark::State& state)
{
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(kSize, kSize);
    TCanvas* canvas = bitmap->Canvas();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            canvas->Brush()->SetColor(ColourOf(i));
            canvas->FillRect(RectOf(i));
        }
    }
    benchmark::DoNotOptimize(bitmap->ScanLine(0));
}
BENCHMARK(BM_FillRectChangingBrush)->Unit(benchmark::kMillisecond);

void BM_FillRectChangingBrush__gdi(benchmark::State& state)
{
    platform::BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(platform::BITMAPINFOHEADER), kSize, -kSize, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    platform::HBITMAP section =
        platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, section);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            platform::HBRUSH brush = platform::CreateSolidBrush(platform::COLORREF(ColourOf(i)));
            const platform::RECT r = RectOf(i);
            platform::FillRect(dc, &r, brush);
            platform::DeleteObject(brush);
        }
    }
    benchmark::DoNotOptimize(bits);
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
    platform::DeleteObject(section);
}
BENCHMARK(BM_FillRectChangingBrush__gdi)->Unit(benchmark::kMillisecond);

void BM_TextWidth(benchmark::State& state)
{
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(kSize, kSize);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Arial");
    WideString words[kWordCount];
    for (int w = 0; w < kWordCount; ++w)
        words[w] = WideString(kWords[w]);
    long total = 0;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            total += canvas->TextWidth(words[i % kWordCount]);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_TextWidth)->Unit(benchmark::kMillisecond);

void BM_TextWidth__GetTextExtentPoint32W(benchmark::State& state)
{
    TFont font; // the same face and size, its handle selected by hand
    font.SetName("Arial");
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, font.Handle());
    int lengths[kWordCount];
    for (int w = 0; w < kWordCount; ++w)
        lengths[w] = int(std::char_traits<char16_t>::length(kWords[w]));
    long total = 0;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            platform::SIZE size{};
            platform::GetTextExtentPoint32W(dc, kWords[i % kWordCount], lengths[i % kWordCount], &size);
            total += size.cx;
        }
    benchmark::DoNotOptimize(total);
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
}
BENCHMARK(BM_TextWidth__GetTextExtentPoint32W)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    KelmarBench::CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair
    {
        const char* work;
        const char* peer;
        double target;
    };
    const Pair pairs[] = {{"BM_FillRectChangingBrush", "gdi", 1.3},
                          {"BM_TextWidth", "GetTextExtentPoint32W", 1.2}};
    std::printf("\n%-26s %14s %14s %8s %8s\n", "work (10,000 calls)", "ours (ms)", "peer (ms)", "ratio",
                "target");
    // With --benchmark_repetitions, of the medians.
    const auto timeOf = [&](const std::string& name) {
        auto it = reporter.times.find(name + "_median");
        if (it == reporter.times.end())
            it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    for (const Pair& p : pairs) {
        const double ours = timeOf(p.work), peer = timeOf(std::string(p.work) + "__" + p.peer);
        if (ours == 0 || peer == 0)
            continue;
        std::printf("%-26s %14.3f %14.3f %8.2f %8.1f\n", p.work, ours, peer, ours / peer, p.target);
    }
    benchmark::Shutdown();
    return 0;
}
