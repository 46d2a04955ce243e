// The drawing library against Qt doing the same work: transparent blits of a small
// image (buffered and unbuffered, against QPainter drawing the image with a
// premultiplied alpha channel), 3-D bevels on grid cells (against QPainter filling
// the same eight edge strips), and a 1,024 x 768 bitmap written and read in the file
// form through memory streams (against QImage saving and loading "BMP" through a
// QBuffer), and an image strip of 200 images of 16 x 16 added one by one and every
// image drawn 100 times (against QPainter growing a QImage strip the same way and
// drawing its parts). BM_<work>__Qt is the peer of BM_<work>; after the run the program prints
// both times and the ratio of each pair against its target.
#include <Paneler_Bitmap.h>
#include <Paneler_Canvas.h>
#include <Paneler_ImageArray.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Paneler;

namespace {

constexpr int kRepeats = 10000;
constexpr int kImage = 16;
// The cells of a grid: 25 x 25 cells of 20 x 16 pixels, drawn 16 times.
constexpr int kCellW = 20, kCellH = 16, kCells = 25, kRounds = 16;
constexpr int kBmpW = 1024, kBmpH = 768;
// The image strip: 200 images, each drawn 100 times onto a grid of 20 x 10 places.
constexpr int kStripImages = 200, kStripDraws = 100;

// A canvas on a memory device context with a 32-bit bitmap.
struct Surface
{
    Surface(int w, int h)
    {
        canvas.CreateMemDC();
        bitmap.CreateMemBitmap(w, h);
        previous = platform::SelectObject(canvas.GetHandle(), bitmap.GetHandle());
        canvas.PatBlt(0, 0, w, h, platform::WHITENESS);
    }
    ~Surface() { platform::SelectObject(canvas.GetHandle(), previous); }
    Canvas canvas;
    Bitmap bitmap;
    platform::HGDIOBJ previous;
};

// The transparent image: a magenta key around a red square and a blue stripe.
void PaintImage(Canvas& canvas)
{
    canvas.FillRect(Rect(0, 0, kImage, kImage), ColorConstants::Magenta);
    canvas.FillRect(Rect(3, 3, 13, 13), ColorConstants::Red);
    canvas.FillRect(Rect(0, 7, kImage, 9), ColorConstants::Blue);
}

QImage QtImage()
{
    QImage image(kImage, kImage, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(3, 3, 10, 10, Qt::red);
    p.fillRect(0, 7, kImage, 2, Qt::blue);
    return image;
}

void TransparentBlts(benchmark::State& state, bool buffered)
{
    Surface image(kImage, kImage), target(400, 400);
    PaintImage(image.canvas);
    const Rect source(0, 0, kImage, kImage);
    for (auto _ : state)
        for (int i = 0; i < kRepeats; ++i)
            target.canvas.TransparentBlt((i % 24) * kImage, (i / 24 % 24) * kImage, image.canvas, source,
                                         ColorConstants::Magenta, buffered);
}

void BM_TransparentBlt16Buffered(benchmark::State& state)
{
    TransparentBlts(state, true);
}
BENCHMARK(BM_TransparentBlt16Buffered)->Unit(benchmark::kMillisecond);

void BM_TransparentBlt16Unbuffered(benchmark::State& state)
{
    TransparentBlts(state, false);
}
BENCHMARK(BM_TransparentBlt16Unbuffered)->Unit(benchmark::kMillisecond);

void QtTransparent(benchmark::State& state)
{
    const QImage image = QtImage();
    QImage target(400, 400, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    for (auto _ : state)
        for (int i = 0; i < kRepeats; ++i)
            p.drawImage((i % 24) * kImage, (i / 24 % 24) * kImage, image);
}

void BM_TransparentBlt16Buffered__Qt(benchmark::State& state)
{
    QtTransparent(state);
}
BENCHMARK(BM_TransparentBlt16Buffered__Qt)->Unit(benchmark::kMillisecond);

void BM_TransparentBlt16Unbuffered__Qt(benchmark::State& state)
{
    QtTransparent(state);
}
BENCHMARK(BM_TransparentBlt16Unbuffered__Qt)->Unit(benchmark::kMillisecond);

void BM_Draw3DBevel(benchmark::State& state)
{
    Surface target(kCells * kCellW, kCells * kCellH);
    const Color base = ColorConstants::LightGray;
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
            for (int row = 0; row < kCells; ++row)
                for (int col = 0; col < kCells; ++col) {
                    Rect cell = Rect::Extent(col * kCellW, row * kCellH, kCellW, kCellH);
                    target.canvas.Draw3DBevel(cell, 2, btRaised, base);
                }
}
BENCHMARK(BM_Draw3DBevel)->Unit(benchmark::kMillisecond);

void BM_Draw3DBevel__Qt(benchmark::State& state)
{
    QImage target(kCells * kCellW, kCells * kCellH, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    const QColor outerLight(240, 240, 240), outerShadow(64, 64, 64), innerLight(203, 203, 203),
        innerShadow(128, 128, 128);
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
            for (int row = 0; row < kCells; ++row)
                for (int col = 0; col < kCells; ++col) {
                    int x = col * kCellW, y = row * kCellH, w = kCellW, h = kCellH;
                    for (int ring = 0; ring < 2; ++ring) {
                        const QColor& light = ring == 0 ? outerLight : innerLight;
                        const QColor& shadow = ring == 0 ? outerShadow : innerShadow;
                        p.fillRect(x, y, w, 1, light);              // top
                        p.fillRect(x, y + 1, 1, h - 2, light);      // left
                        p.fillRect(x + w - 1, y, 1, h, shadow);     // right
                        p.fillRect(x, y + h - 1, w - 1, 1, shadow); // bottom
                        x += 1;
                        y += 1;
                        w -= 2;
                        h -= 2;
                    }
                }
}
BENCHMARK(BM_Draw3DBevel__Qt)->Unit(benchmark::kMillisecond);

// The picture both sides write and read: a gradient.
void FillPicture(Bitmap& bitmap)
{
    clsBITMAP info;
    info.bmWidth = kBmpW;
    info.bmHeight = kBmpH;
    info.bmPlanes = 1;
    info.bmBitsPixel = 32;
    void* bits = nullptr;
    bitmap.CreateDIB(info, &bits);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < kBmpW * kBmpH; ++i)
        pixels[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
}

QImage QtPicture()
{
    QImage image(kBmpW, kBmpH, QImage::Format_RGB32);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    for (int i = 0; i < kBmpW * kBmpH; ++i)
        pixels[i] = 0xFF000000u | (std::uint32_t(i * 2654435761u) & 0xFFFFFF);
    return image;
}

void BM_BitmapWriteTo(benchmark::State& state)
{
    Bitmap bitmap;
    FillPicture(bitmap);
    for (auto _ : state) {
        Streams::DynamicMemBinaryWriteStream stream;
        bitmap.WriteTo(stream);
        if (stream.GetByteSize() != 54 + 4 * kBmpW * kBmpH)
            state.SkipWithError("the bitmap was not written");
        benchmark::DoNotOptimize(stream.GetByteSize());
    }
}
BENCHMARK(BM_BitmapWriteTo)->Unit(benchmark::kMillisecond);

void BM_BitmapWriteTo__Qt(benchmark::State& state)
{
    const QImage image = QtPicture();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_BitmapWriteTo__Qt)->Unit(benchmark::kMillisecond);

void BM_BitmapReadFrom(benchmark::State& state)
{
    Bitmap bitmap;
    FillPicture(bitmap);
    Streams::DynamicMemBinaryWriteStream written;
    bitmap.WriteTo(written);
    for (auto _ : state) {
        Streams::MemBinaryReadStream stream(written.GetData(), written.GetByteSize());
        Bitmap back;
        back.ReadFrom(stream);
        if (back.GetWidth() != kBmpW || back.GetHeight() != kBmpH)
            state.SkipWithError("the bitmap did not read back");
        benchmark::DoNotOptimize(back.GetHandle());
    }
}
BENCHMARK(BM_BitmapReadFrom)->Unit(benchmark::kMillisecond);

void BM_BitmapReadFrom__Qt(benchmark::State& state)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QtPicture().save(&buffer, "BMP");
    }
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImage image;
        image.load(&buffer, "BMP");
        if (image.width() != kBmpW)
            state.SkipWithError("the image did not load");
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_BitmapReadFrom__Qt)->Unit(benchmark::kMillisecond);

// The colour of image i of the strip.
std::uint32_t StripColour(int i)
{
    return std::uint32_t(i * 2654435761u) & 0xFFFFFF;
}

void BM_ImageArrayAddAndDraw(benchmark::State& state)
{
    std::vector<Bitmap> images(kStripImages);
    for (int i = 0; i < kStripImages; ++i) {
        images[std::size_t(i)].CreateMemBitmap(kImage, kImage);
        Canvas canvas;
        canvas.CreateMemDC();
        const SelectGraphicalObject select(canvas, images[std::size_t(i)]);
        canvas.FillRect(Rect(0, 0, kImage, kImage), Color(StripColour(i)));
    }
    Surface target(20 * kImage, 10 * kImage);
    for (auto _ : state) {
        ImageArray array;
        for (const Bitmap& image : images)
            array.AddImages(image);
        if (array.GetCount() != kStripImages)
            state.SkipWithError("the images were not added");
        for (int round = 0; round < kStripDraws; ++round)
            for (int i = 0; i < kStripImages; ++i)
                array.Draw(i, target.canvas, (i % 20) * kImage, (i / 20) * kImage);
    }
}
BENCHMARK(BM_ImageArrayAddAndDraw)->Unit(benchmark::kMillisecond);

void BM_ImageArrayAddAndDraw__Qt(benchmark::State& state)
{
    std::vector<QImage> images;
    for (int i = 0; i < kStripImages; ++i) {
        images.emplace_back(kImage, kImage, QImage::Format_RGB32);
        images.back().fill(QColor(QRgb(StripColour(i))));
    }
    QImage target(20 * kImage, 10 * kImage, QImage::Format_RGB32);
    target.fill(Qt::white);
    for (auto _ : state) {
        QImage strip;
        for (const QImage& image : images) {
            QImage next(strip.width() + kImage, kImage, QImage::Format_RGB32);
            QPainter p(&next);
            if (!strip.isNull())
                p.drawImage(0, 0, strip);
            p.drawImage(strip.width(), 0, image);
            p.end();
            strip = std::move(next);
        }
        QPainter p(&target);
        for (int round = 0; round < kStripDraws; ++round)
            for (int i = 0; i < kStripImages; ++i)
                p.drawImage(QPoint((i % 20) * kImage, (i / 20) * kImage), strip,
                            QRect(i * kImage, 0, kImage, kImage));
    }
}
BENCHMARK(BM_ImageArrayAddAndDraw__Qt)->Unit(benchmark::kMillisecond);

using RatioReporter = KelmarBench::CpuTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    static int qtArgc = 3;
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char*, double> targets[] = {{"BM_TransparentBlt16Buffered", 4.0},
                                                      {"BM_TransparentBlt16Unbuffered", 4.0},
                                                      {"BM_Draw3DBevel", 3.0},
                                                      {"BM_BitmapWriteTo", 1.5},
                                                      {"BM_BitmapReadFrom", 1.5},
                                                      {"BM_ImageArrayAddAndDraw", 3.0}};
    std::printf("\n%-32s %12s %12s %8s %8s\n", "work", "ours (ms)", "Qt (ms)", "ratio", "target");
    for (const auto& [work, target] : targets) {
        auto ours = reporter.times.find(work), qt = reporter.times.find(std::string(work) + "__Qt");
        if (ours == reporter.times.end() || qt == reporter.times.end())
            continue;
        std::printf("%-32s %12.2f %12.2f %8.2f %8.1f\n", work, ours->second, qt->second,
                    ours->second / qt->second, target);
    }
    benchmark::Shutdown();
    return 0;
}
