// TPdf against QtPdf: an A4 page of text-like rectangles rendered and drawn about
// 800 pixels wide, 50 times an iteration.
// - BM_RenderPage: the control, shown on a form, its Zoom set in turn to 0 (the
//   client's width less the margins: 800 pixels) and to 101 percent (801 pixels), so
//   that every one of the 50 renders the page anew (QPdfDocument::render, the page
//   put over white) and then paints it (Repaint: the page drawn into the window with
//   its frame and the background around it). The window keeps its size: what is
//   measured is the page's rendering and drawing, not the window's resizing.
// - BM_RenderPage__Qt: QPdfDocument::render of the same page at the same sizes in
//   turn (800 × 1132 and 801 × 1134) alone.
// The program prints both times and the ratio against its target.
#include "media_fixtures.h"
#include "platform/mediaview/pdf.h"
#include "platform/vcl/forms.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPdfDocument>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kTimes = 50; // renders and draws an iteration

// Lines of words: 48 lines of 9 black rectangles of varying widths, 7 points high.
std::string TextPage()
{
    std::string content = "0 g\n";
    for (int line = 0; line < 48; ++line) {
        double x = 56;
        for (int word = 0; word < 9; ++word) {
            const double w = 20 + (line * 7 + word * 13) % 37;
            content += std::to_string(x) + " " + std::to_string(790 - line * 15) + " " + std::to_string(w) +
                       " 7 re\n";
            x += w + 6;
        }
    }
    content += "f\n";
    return MediaViewTest::MakePdf({{"0 0 595 842", content}});
}

std::filesystem::path PagePath()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "kelmar-mediaview-bench.pdf";
        std::ofstream(p, std::ios::binary) << TextPage();
        return p;
    }();
    return path;
}

void BM_RenderPage(benchmark::State& state)
{
    Vcl::TOwnedPtr<Vcl::TComponent> owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    Vcl::TForm* form = Vcl::CreateNew<Vcl::TForm>(owner.get());
    form->SetBorderStyle(Vcl::bsNone);
    form->SetBounds(0, 0, kWidth + 40, 1200);
    auto* pdf = Vcl::Create<MediaView::TPdf>(form);
    pdf->SetParent(form);
    pdf->SetBounds(0, 0, kWidth + 16, 1190);
    form->Show();
    if (!pdf->LoadFile(Vcl::WideString(PagePath().string().c_str()))) {
        state.SkipWithError("the page did not load");
        return;
    }
    // 101 percent of A4's 595 points at 96 dots per inch is 801 pixels wide.
    int i = 0;
    for (auto _ : state)
        for (int n = 0; n < kTimes; ++n) {
            pdf->SetZoom((++i & 1) ? 101 : 0);
            pdf->Repaint();
        }
}
BENCHMARK(BM_RenderPage)->Unit(benchmark::kMillisecond);

void BM_RenderPage__Qt(benchmark::State& state)
{
    std::ifstream in(PagePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    const QSizeF points = document.pagePointSize(0);
    int i = 0;
    for (auto _ : state)
        for (int n = 0; n < kTimes; ++n) {
            const int width = kWidth + (++i & 1);
            const QImage image =
                document.render(0, QSize(width, int(points.height() * width / points.width() + 0.5)));
            benchmark::DoNotOptimize(image.constBits());
        }
}
BENCHMARK(BM_RenderPage__Qt)->Unit(benchmark::kMillisecond);

constexpr KelmarBench::RatioPair kPairs[] = {{"BM_RenderPage", "Qt", 1.3, "ms"}};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int qtArgc = 1;
    static char name[] = "bench";
    static char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    Vcl::Application->Initialize();
    return KelmarBench::RunWithRatios(argc, argv, kPairs);
}
