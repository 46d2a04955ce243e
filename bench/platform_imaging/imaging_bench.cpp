// The imaging kit against Qt doing the same work: a 2,000 x 2,000 image painted by the
// view at 37 % into an 800 x 600 client (100 paints an iteration) beside
// QPainter::drawImage of the same scaled rectangle without smoothing, and a
// 2,000 x 2,000 PNG decoded through the kit beside QImageReader::read alone.
// BM_<work>__Qt is the peer of BM_<work>; the program prints both times and the
// ratio of each pair against its target.
#include <platform/imaging/graphics.h>
#include <platform/imaging/multiimage.h>
#include <platform/vcl/classes.h>
#include <platform/vcl/forms.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdint>

namespace {

using namespace Vcl;

constexpr int kSide = 2000;
constexpr int kPaints = 100;

// A picture with detail everywhere, so that neither side meets runs of one colour.
QImage Pattern()
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            row[x] = 0xFF000000u | std::uint32_t((x * 7) & 0xFF) << 16 | std::uint32_t((y * 5) & 0xFF) << 8 |
                     std::uint32_t((x ^ y) & 0xFF);
    }
    return image;
}

const QByteArray& PngBytes()
{
    static const QByteArray bytes = [] {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        Pattern().save(&buffer, "PNG");
        return out;
    }();
    return bytes;
}

void BM_Paint37(benchmark::State& state)
{
    Application->Initialize();
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 800, 600);
    auto* view = Create<Imaging::TPMultiImage>(form.get());
    view->SetParent(form.get());
    view->SetScrolling(false); // the whole client shows the image
    view->SetCenter(false);
    view->SetBounds(0, 0, 800, 600);
    Imaging::TPNGImage png;
    TMemoryStream stream;
    stream.WriteBuffer(PngBytes().constData(), std::int32_t(PngBytes().size()));
    stream.SetPosition(0);
    png.LoadFromStream(&stream);
    view->Picture()->SetGraphic(&png);
    view->SetZoom(37);
    form->Show();
    Application->ProcessMessages();
    for (auto _ : state)
        for (int i = 0; i < kPaints; ++i)
            view->Repaint();
}
BENCHMARK(BM_Paint37)->Unit(benchmark::kMillisecond);

void BM_Paint37__Qt(benchmark::State& state)
{
    const QImage source = Pattern();
    QImage target(800, 600, QImage::Format_RGB32);
    const int drawn = kSide * 37 / 100;
    for (auto _ : state) {
        for (int i = 0; i < kPaints; ++i) {
            QPainter painter(&target);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.fillRect(target.rect(), QColor(240, 240, 240));
            painter.drawImage(QRect(0, 0, drawn, drawn), source);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Paint37__Qt)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state)
{
    TMemoryStream stream;
    stream.WriteBuffer(PngBytes().constData(), std::int32_t(PngBytes().size()));
    for (auto _ : state) {
        Imaging::TPNGImage png;
        stream.SetPosition(0);
        png.LoadFromStream(&stream);
        png.Decode();
        benchmark::DoNotOptimize(png.Bitmap());
    }
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_DecodePng__Qt(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray bytes = PngBytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        QImage image;
        reader.read(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DecodePng__Qt)->Unit(benchmark::kMillisecond);

constexpr KelmarBench::RatioPair kPairs[] = {
    {"BM_Paint37", "Qt", 2.0, "ms"},
    {"BM_DecodePng", "Qt", 1.3, "ms"},
};

} // namespace

int main(int argc, char** argv)
{
    static int qtArgc = 3;
    static char name[] = "bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QApplication app(qtArgc, qtArgv);
    return KelmarBench::RunWithRatios(argc, argv, kPairs);
}
