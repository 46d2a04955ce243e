// PDF files from outside through the renderer behind TPdf: anything loads or is
// refused with one of its three statuses, and a page renders within the image
// bounds whatever size it declares.
#include "mv_pdfrender.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace MediaView::Private;

// Qt's caches live as long as the process; QtPdf 6.4 also leaks a little of each
// document that fails to load (its availability check), which no caller can free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Pdf.so\nleak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static int argc = 1;
    static char name[] = "fuzz_mediaview_pdf";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const std::unique_ptr<PdfRenderer> owned(KelmarMediaViewPdfRenderer());
    PdfRenderer& renderer = *owned;
    const PdfStatus status = renderer.Load(std::vector<std::uint8_t>(data, data + size));
    if (status != PdfStatus::Ok) {
        if (renderer.PageCount() != 0)
            std::abort();
        return 0;
    }
    const int pages = renderer.PageCount();
    for (int i = 0; i < pages && i < 3; ++i) {
        double w = 0, h = 0;
        renderer.PageSize(i, w, h);
        // QtPdf answers a damaged page's size as it reads it, even negative: the
        // control draws no such page.
        if (!(w > 0) || !(h > 0))
            continue;
        // A small drawn size keeps each run quick; the bound itself is the tests'.
        int width = 64;
        int height = int(std::min(h / w * 64.0, 1e6));
        BoundPageSize(width, height);
        if (width > kMaxPageSide || height > kMaxPageSide || std::int64_t(width) * height > kMaxPagePixels)
            std::abort();
        const std::unique_ptr<PagePicture> picture = renderer.Render(i, width, height);
        if (!picture)
            continue;
        if (picture->Width() != width || picture->Height() != height)
            std::abort();
        const std::uint32_t* pixels = picture->Bits();
        for (std::size_t p = 0; p < std::size_t(width) * std::size_t(height); ++p)
            if (pixels[p] > 0xFFFFFF)
                std::abort();
    }
    return 0;
}
