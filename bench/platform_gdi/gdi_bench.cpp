// The drawing layer against QPainter on a QImage doing the same work: block
// transfers, the mask pair of a transparent image, a line of text drawn and
// measured. BM_<work>__QPainter is the peer of BM_<work>; after the run the
// program prints both times and the ratio of each pair against its target.
#include "platform/gdi.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace platform;

namespace {

// Times block transfers, masked drawing, text drawing and text measuring through the GDI calls and
// through Qt, then prints a ratio for each pair. The GDI side draws on Dc, a memory context with
// its own bitmap, and the Qt side on a QImage of equal size. The reporter collects times by
// benchmark name during the run, and main joins each name with its __QPainter partner afterwards.
// The mask and text drawing loops do kRepeats operations per iteration, so their times are for
// 10,000 operations.
constexpr int kRepeats = 10000;
// The calls pass the length as a literal 32, so a changed text must keep that length or the calls
// must change too.
const char16_t kLine[] = u"Bestand 4711: Urkunden 1520-1580"; // 32 characters
// Measured in turn, so that no side measures one text only once.
const char16_t* const kLines[2] = {kLine, u"Bestand 4712: Akten 1581-1620 ff"};

// Owns a memory context and its 32-bit bitmap, and starts out white.
struct Dc
{
    Dc(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        // A new memory context holds only a 1 x 1 monochrome bitmap, so a real one must be
        // selected before drawing. Its pixels are undefined until PatBlt fills them.
        bitmap = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Dc()
    {
        // The bitmap must leave the context first, as a bitmap can't be deleted while it is
        // selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The caller owns the font and must deselect it before deleting it.
HFONT BenchFont()
{
    LOGFONTW lf{};
    // A negative height means character height without internal leading, so -13 corresponds to
    // setPixelSize(13) in QtFont.
    lf.lfHeight = -13;
    std::memcpy(lf.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
    return CreateFontIndirectW(&lf);
}

QFont QtFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void BM_BitBlt512(benchmark::State& state)
{
    Dc src(512, 512), dst(512, 512);
    for (auto _ : state)
        BitBlt(dst.dc, 0, 0, 512, 512, src.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_BitBlt512);

void BM_BitBlt512__QPainter(benchmark::State& state)
{
    QImage src(512, 512, QImage::Format_RGB32), dst(512, 512, QImage::Format_RGB32);
    src.fill(Qt::white);
    dst.fill(Qt::black);
    QPainter p(&dst);
    // Source mode replaces the target pixels without blending, as SRCCOPY does.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (auto _ : state)
        p.drawImage(0, 0, src);
}
BENCHMARK(BM_BitBlt512__QPainter);

void BM_MaskPair16(benchmark::State& state)
{
    Dc mask(16, 16), image(16, 16), dst(64, 64);
    for (auto _ : state)
        for (int i = 0; i < kRepeats; ++i) {
            // The order matters: AND keeps the target where the mask is white and clears it where
            // black, then OR adds the image. Reversed, the AND would also cut into the image just
            // drawn.
            BitBlt(dst.dc, 8, 8, 16, 16, mask.dc, 0, 0, SRCAND);
            BitBlt(dst.dc, 8, 8, 16, 16, image.dc, 0, 0, SRCPAINT);
        }
}
BENCHMARK(BM_MaskPair16);

void BM_MaskPair16__QPainter(benchmark::State& state)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied), dst(64, 64, QImage::Format_RGB32);
    image.fill(qRgba(0, 0, 0, 0));
    // 16 opaque pixels lie on the diagonal; the other 240 are transparent and leave the target as
    // it is.
    for (int i = 0; i < 16; ++i)
        image.setPixel(i, i, qRgba(255, 0, 0, 255));
    dst.fill(Qt::white);
    QPainter p(&dst);
    for (auto _ : state)
        for (int i = 0; i < kRepeats; ++i)
            p.drawImage(8, 8, image);
}
BENCHMARK(BM_MaskPair16__QPainter);

void BM_DrawText32(benchmark::State& state)
{
    Dc dst(400, 24);
    HFONT font = BenchFont();
    HGDIOBJ old = SelectObject(dst.dc, font);
    // Keeps the text from filling its background, as drawText does by default.
    SetBkMode(dst.dc, TRANSPARENT);
    for (auto _ : state)
        for (int i = 0; i < kRepeats; ++i) {
            RECT r{0, 0, 400, 24};
            // DT_VCENTER takes effect only together with DT_SINGLELINE.
            DrawTextExW(dst.dc, kLine, 32, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, nullptr);
        }
    SelectObject(dst.dc, old);
    DeleteObject(font);
}
BENCHMARK(BM_DrawText32);

void BM_DrawText32__QPainter(benchmark::State& state)
{
    QImage dst(400, 24, QImage::Format_RGB32);
    dst.fill(Qt::white);
    QPainter p(&dst);
    p.setFont(QtFont());
    p.setPen(Qt::black);
    const QString line = QString::fromUtf16(kLine, 32);
    for (auto _ : state)
        for (int i = 0; i < kRepeats; ++i)
            p.drawText(QRect(0, 0, 400, 24), Qt::AlignLeft | Qt::AlignVCenter, line);
}
BENCHMARK(BM_DrawText32__QPainter);

void BM_TextExtent32(benchmark::State& state)
{
    // Measuring draws nothing, so one pixel is enough.
    Dc dst(1, 1);
    HFONT font = BenchFont();
    HGDIOBJ old = SelectObject(dst.dc, font);
    SIZE size;
    int i = 0;
    for (auto _ : state) {
        // The index alternates 1, 0, 1, 0.
        GetTextExtentPoint32W(dst.dc, kLines[++i & 1], 32, &size);
        benchmark::DoNotOptimize(size);
    }
    SelectObject(dst.dc, old);
    DeleteObject(font);
}
BENCHMARK(BM_TextExtent32);

void BM_TextExtent32__QPainter(benchmark::State& state)
{
    QFontMetrics metrics(QtFont());
    int i = 0;
    for (auto _ : state) {
        const QString line = QString::fromUtf16(kLines[++i & 1], 32);
        benchmark::DoNotOptimize(metrics.horizontalAdvance(line));
    }
}
BENCHMARK(BM_TextExtent32__QPainter);

using RatioReporter = KelmarBench::CpuTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    static int qtArgc = 3;
    // Static, because QGuiApplication keeps referring to argc and argv as long as it lives. The
    // count of 3 leaves out the closing nullptr.
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char*, double> targets[] = {
        {"BM_BitBlt512", 1.2}, {"BM_MaskPair16", 3.0}, {"BM_DrawText32", 1.5}, {"BM_TextExtent32", 1.3}};
    std::printf("\n%-26s %14s %14s %8s %8s\n", "work", "ours", "QPainter", "ratio", "target");
    for (const auto& [work, target] : targets) {
        // A pair is skipped when either side didn't run, for example under a benchmark filter.
        auto g = reporter.times.find(work), q = reporter.times.find(std::string(work) + "__QPainter");
        if (g == reporter.times.end() || q == reporter.times.end())
            continue;
        // The ratio is ours divided by the peer: 12 against 10 prints 1.20, and below 1 ours is
        // faster. It doesn't affect the exit code.
        std::printf("%-26s %14.1f %14.1f %8.2f %8.1f\n", work, g->second, q->second, g->second / q->second,
                    target);
    }
    benchmark::Shutdown();
    return 0;
}
