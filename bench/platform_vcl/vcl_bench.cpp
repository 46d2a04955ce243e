// The class library's drawing beside platform/gdi on the same work: 10,000 FillRect
// calls whose brush colour changes every call, 10,000 TextWidth calls, and 100,000
// ImageList_Draw calls of a masked 16 x 16 image with ILD_TRANSPARENT beside
// TransparentBlt of the same image with its mask colour, each iteration. The program
// prints both times of each pair, its ratio and the target ratio.
#include <platform/comctl.h>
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

constexpr int kDraws = 100000;
constexpr platform::COLORREF kMagenta = platform::RGB(255, 0, 255);

// A 64 x 64 surface in a memory device context, and the 16 x 16 image drawn on it: a
// red square at (4, 4) ... (11, 11) on magenta.
struct Scene
{
    Scene()
    {
        platform::BITMAPINFO info{};
        info.bmiHeader = {
            sizeof(platform::BITMAPINFOHEADER), kSize, -kSize, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        surface = platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = platform::CreateCompatibleDC(nullptr);
        old = platform::SelectObject(dc, surface);
        std::uint32_t pixels[16 * 16];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[y * 16 + x] = x >= 4 && x < 12 && y >= 4 && y < 12 ? 0xFF0000 : 0xFF00FF;
        image = platform::CreateBitmap(16, 16, 1, 32, pixels);
    }
    ~Scene()
    {
        platform::SelectObject(dc, old);
        platform::DeleteDC(dc);
        platform::DeleteObject(surface);
        platform::DeleteObject(image);
    }
    platform::HBITMAP surface, image;
    platform::HDC dc;
    platform::HGDIOBJ old;
};

void BM_ImageListDraw(benchmark::State& state)
{
    Scene scene;
    platform::HIMAGELIST list =
        platform::ImageList_Create(16, 16, platform::ILC_MASK | platform::ILC_COLOR32, 1, 1);
    platform::ImageList_AddMasked(list, scene.image, kMagenta);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            const platform::RECT r = RectOf(i);
            platform::ImageList_Draw(list, 0, scene.dc, r.left, r.top, platform::ILD_TRANSPARENT);
        }
    benchmark::DoNotOptimize(scene.surface);
    platform::ImageList_Destroy(list);
}
BENCHMARK(BM_ImageListDraw)->Unit(benchmark::kMillisecond);

void BM_ImageListDraw__TransparentBlt(benchmark::State& state)
{
    Scene scene;
    platform::HDC source = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(source, scene.image);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            const platform::RECT r = RectOf(i);
            platform::TransparentBlt(scene.dc, r.left, r.top, 16, 16, source, 0, 0, 16, 16, kMagenta);
        }
    benchmark::DoNotOptimize(scene.surface);
    platform::SelectObject(source, old);
    platform::DeleteDC(source);
}
BENCHMARK(BM_ImageListDraw__TransparentBlt)->Unit(benchmark::kMillisecond);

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
                          {"BM_TextWidth", "GetTextExtentPoint32W", 1.2},
                          {"BM_ImageListDraw", "TransparentBlt", 1.2}};
    std::printf("\n%-26s %14s %14s %8s %8s\n", "work", "ours (ms)", "peer (ms)", "ratio", "target");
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
