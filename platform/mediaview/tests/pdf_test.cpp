// TPdf on the offscreen platform: pages drawn where the layout says, the error
// texts, the image bound, paging and a resize.
#include "control_fixture.h"
#include "media_fixtures.h"
#include "mv_modules.h"
#include "pdf_scene.h"

#include <platform/mediaview/pdf.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using MediaView::TPdf;
using MediaViewTest::MakePdf;
using MediaViewTest::MakeWav;
using MediaViewTest::PdfPage;
using Vcl::Testing::FormDriver;

constexpr std::uint32_t kWorkSpace = 0xABABAB;
const char* const kRedBox = "1 0 0 rg 50 25 100 50 re f";

class PdfTest : public MediaViewTest::ControlTest<TPdf>
{
protected:
    void SetUp() override
    {
        Show(216, 300, [](TPdf&) {});
        pdf_ = control_;
    }
    std::uint32_t Pixel(int x, int y) { return driver_->PixelOf(kPath, x, y); }

    TPdf* pdf_ = nullptr;
};

TEST_F(PdfTest, APageIsDrawnFittedToTheWidthWithItsRectangleInPlace)
{
    const std::string path = Write("box.pdf", MediaViewTest::ScenePdf());
    ASSERT_TRUE(pdf_->LoadFile(Wide(path)));
    EXPECT_EQ(pdf_->PageCount(), 1);
    EXPECT_EQ(pdf_->CurrentPage(), 1);
    EXPECT_EQ(pdf_->LastError(), AnsiString());
    EXPECT_EQ(std::string(AnsiString(pdf_->FileName()).c_str()), path);
    const TRect page = pdf_->PageRect(0);
    EXPECT_EQ((std::vector<int>{page.left, page.top, page.right, page.bottom}),
              (std::vector<int>{8, 8, 208, 108}));
    driver_->RunUntilIdle();
    EXPECT_EQ(Pixel(108, 58), 0xFF0000u);
    EXPECT_EQ(Pixel(12, 12), 0xFFFFFFu);
    EXPECT_EQ(Pixel(2, 2), kWorkSpace);
    EXPECT_EQ(Pixel(7, 50), 0xA0A0A0u); // the frame
    // The rectangle's edges on whole pixels: (50, 25)–(150, 75) in points, y up.
    EXPECT_EQ(Pixel(8 + 50, 8 + 25), 0xFF0000u);
    EXPECT_EQ(Pixel(8 + 49, 8 + 25), 0xFFFFFFu);
    EXPECT_EQ(Pixel(8 + 149, 8 + 74), 0xFF0000u);
    EXPECT_EQ(Pixel(8 + 150, 8 + 74), 0xFFFFFFu);
    // Every pixel: the scene's picture.
    EXPECT_TRUE(driver_->PixelsOf(kPath) == MediaViewTest::ExpectedScene());
    // The file can go while it shows.
    std::filesystem::remove(path);
    pdf_->Invalidate();
    driver_->RunUntilIdle();
    EXPECT_EQ(Pixel(108, 58), 0xFF0000u);
}

TEST_F(PdfTest, FilesThatDoNotOpenAnswerFalseWithTheirText)
{
    const std::string good = Write("box.pdf", MakePdf({{"0 0 200 100", kRedBox}}));
    const struct
    {
        std::string path;
        const char* text;
    } cases[] = {
        {folder_.Path("missing.pdf").string(), "The file could not be opened."},
        {folder_.Root().string(), "The file could not be opened."},
        {Write("sound.wav", MakeWav(500)), "The file is not a PDF document."},
        {Write("locked.pdf", MakePdf({{"0 0 200 100", kRedBox}}, true)),
         "The document is protected by a password."},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pdf_->LoadFile(Wide(good)));
        EXPECT_FALSE(pdf_->LoadFile(Wide(c.path))) << c.path;
        EXPECT_EQ(std::string(pdf_->LastError().c_str()), c.text);
        EXPECT_EQ(pdf_->PageCount(), 0);
        EXPECT_EQ(pdf_->FileName(), WideString());
        driver_->RunUntilIdle();
        // The text centred: the middle row holds text pixels, the corners not.
        const std::vector<std::uint32_t> pixels = driver_->PixelsOf(kPath);
        int dark = 0;
        for (int x = 0; x < 216; ++x)
            dark += pixels[std::size_t(150 * 216 + x)] == 0;
        EXPECT_GT(dark, 0) << c.text;
        EXPECT_EQ(Pixel(2, 2), kWorkSpace);
    }
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_FALSE(pdf_->LoadFile(Path("missing.pdf")));
    EXPECT_EQ(WideString(pdf_->LastError()), WideString(u"Die Datei konnte nicht ge\u00F6ffnet werden."));
}

TEST_F(PdfTest, ASecondFileReplacesTheFirstAndPagesAreReachedByNumber)
{
    ASSERT_TRUE(pdf_->LoadFile(Wide(Write("box.pdf", MakePdf({{"0 0 200 100", kRedBox}})))));
    const PdfPage tall{"0 0 200 400", "0 0 1 rg 0 0 200 400 re f"};
    ASSERT_TRUE(pdf_->LoadFile(Wide(Write("three.pdf", MakePdf({tall, tall, tall})))));
    EXPECT_EQ(pdf_->PageCount(), 3);
    driver_->RunUntilIdle();
    // A scroll bar now: the pages are fitted to the narrower client.
    const int width = pdf_->ClientWidth();
    EXPECT_LT(width, 216);
    EXPECT_EQ(pdf_->PageRect(0).right, width - 8);
    EXPECT_EQ(Pixel(20, 20), 0x0000FFu);
    pdf_->GotoLastPage();
    EXPECT_EQ(pdf_->CurrentPage(), 3);
    pdf_->GotoPreviousPage();
    EXPECT_EQ(pdf_->CurrentPage(), 2);
    EXPECT_EQ(pdf_->PageRect(1).top, 8);
    pdf_->GotoFirstPage();
    EXPECT_EQ(pdf_->CurrentPage(), 1);
    EXPECT_EQ(pdf_->ScrollTop(), 0);
    // The keys and the wheel with the focus.
    driver_->Focus(kPath);
    driver_->PressKeys("End");
    EXPECT_EQ(pdf_->CurrentPage(), 3);
    driver_->PressKeys("Home");
    EXPECT_EQ(pdf_->ScrollTop(), 0);
    driver_->PressKeys("PgDn");
    EXPECT_EQ(pdf_->ScrollTop(), pdf_->ClientHeight());
    driver_->Wheel(kPath, -120);
    EXPECT_EQ(pdf_->ScrollTop(), pdf_->ClientHeight() + 60);

    // A resize lays out and renders the visible page again at the new width.
    pdf_->GotoFirstPage();
    pdf_->SetBounds(0, 0, 316, 300);
    driver_->RunUntilIdle();
    EXPECT_EQ(pdf_->PageRect(0).right, pdf_->ClientWidth() - 8);
    EXPECT_EQ(Pixel(pdf_->ClientWidth() - 10, 20), 0x0000FFu);
    EXPECT_EQ(Pixel(pdf_->ClientWidth() - 8, 20), 0xA0A0A0u);
    EXPECT_EQ(Pixel(pdf_->ClientWidth() - 7, 20), kWorkSpace);
}

// Without QtPdf's module (missing, a file that is none, or a module without the PDF
// entry point) the first document raises
// and the control stays empty; once the module is found it opens documents.
TEST_F(PdfTest, WithoutItsModuleTheFirstFileRaisesTheComponentsError)
{
    const std::string path = Write("box.pdf", MakePdf({{"0 0 200 100", kRedBox}}));
    for (const std::string& module :
         {folder_.Path("libplatform_mediaview_pdf.so").string(), Write("sound.so", MakeWav(100)),
          KelmarTest::TreePath(KELMAR_MEDIAVIEW_MEDIA_MODULE)}) {
        MediaView::Private::SetModuleFile_(MediaView::Private::Module::Pdf, module);
        try {
            pdf_->LoadFile(Wide(path));
            ADD_FAILURE() << "no EOSError for " << module;
        } catch (const EOSError& e) {
            EXPECT_EQ(std::string(e.Message().c_str()), "The PDF component is not available");
        }
        EXPECT_EQ(pdf_->PageCount(), 0);
        EXPECT_EQ(pdf_->FileName(), WideString());
    }
    MediaView::Private::SetModuleFile_(MediaView::Private::Module::Pdf, "");
    EXPECT_TRUE(pdf_->LoadFile(Wide(path)));
    EXPECT_EQ(pdf_->PageCount(), 1);
}

// What the page does not wholly cover (the smoothed edges of shapes off whole pixels)
// is QtPdf's own picture premultiplied by Qt and laid over white, to the last bit;
// 201 × 99 pixels, so that the count is no multiple of four.
TEST_F(PdfTest, PartlyCoveredPixelsAreQtsPictureOverWhite)
{
    const std::string bytes = MakePdf({{"0 0 200 99", "0.2 0.6 0.9 rg 10.3 10.7 50.45 30.2 re f "
                                                      "0.9 0.1 0.3 rg 40.5 20.25 60.3 40.6 re f "
                                                      "0.5 0.25 0.75 rg 150 5 m 195 95 l 190 5 l f"}});
    pdf_->SetBounds(0, 0, 217, 300);
    ASSERT_TRUE(pdf_->LoadFile(Wide(Write("edges.pdf", bytes))));
    const TRect page = pdf_->PageRect(0);
    ASSERT_EQ((std::vector<int>{page.left, page.top, page.right, page.bottom}),
              (std::vector<int>{8, 8, 209, 107}));
    driver_->RunUntilIdle();
    const std::vector<std::uint32_t> shown = driver_->PixelsOf(kPath);

    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QPdfDocument document;
    document.load(&buffer);
    const QImage expected =
        document.render(0, QSize(201, 99)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(expected.isNull());
    int partly = 0, wrong = 0;
    for (int y = 0; y < 99; ++y)
        for (int x = 0; x < 201; ++x) {
            const std::uint32_t p = expected.pixel(x, y);
            const std::uint32_t a = p >> 24;
            partly += a != 0 && a != 255;
            wrong += shown[std::size_t((8 + y) * 217 + 8 + x)] != (p & 0xFFFFFFu) + (255 - a) * 0x010101u;
        }
    EXPECT_GT(partly, 100); // the edges are there to be compared
    EXPECT_EQ(wrong, 0);
}

// A page of 10^7 × 10^7 points at Zoom 100 would be 1.3 * 10^7 pixels on a side; it
// is drawn at 8,192 × 8,192 (256 MiB) at most.
TEST_F(PdfTest, AHugePageIsRenderedWithinTheImageBound)
{
    ASSERT_TRUE(pdf_->LoadFile(Wide(Write("huge.pdf", MakePdf({{"0 0 10000000 10000000", kRedBox}})))));
    pdf_->SetZoom(100);
    const TRect page = pdf_->PageRect(0);
    EXPECT_EQ(page.right - page.left, 8192);
    EXPECT_EQ(page.bottom - page.top, 8192);
    driver_->RunUntilIdle();
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFu);
    pdf_->SetZoom(0);
    EXPECT_EQ(pdf_->PageRect(0).right - pdf_->PageRect(0).left, pdf_->ClientWidth() - 16);
}

} // namespace
