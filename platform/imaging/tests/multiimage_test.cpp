// The image view on a shown form: pixels at a zoom and fitted, scroll bars, the grab
// hand, zooming by click, and loads that fail.
#include "view_fixture.h"

#include <platform/vcl/classes.h>

#include <filesystem>

namespace ImagingTest {
namespace {

// Drives an image view on a shown form and reads back painted pixels, zoom, scroll position and
// streamed bytes. The tests start from the fixture's view, mostly load a 4 x 2 picture through
// Show, change the view, and let the driver run until idle before pixels are read, since painting
// waits for the message loop. Expected colours are indexed row by row, so image pixel (x, y) is
// kColours[y * 4 + x]. Event counters are locals that die before the form does, which is why they
// are detached at a test's end.
TEST_F(ViewTest, ZoomStepsAndFitArePixelExact)
{
    Show(20, 10, false);
    view_->SetZoom(200);
    driver_->RunUntilIdle();
    // At 200 the picture covers 8 x 4 pixels, so client pixel (7, 3) shows image pixel (3, 1),
    // colour 1 * 4 + 3 = 7. The last two points lie one pixel beyond the right and bottom edges
    // and show the background.
    const struct
    {
        int x, y;
        std::uint32_t colour;
    } at200[] = {{0, 0, kColours[0]}, {1, 1, kColours[0]}, {2, 0, kColours[1]},
                 {7, 3, kColours[7]}, {8, 0, kBtnFace},    {0, 4, kBtnFace}};
    for (const auto& p : at200)
        EXPECT_EQ(At(p.x, p.y), p.colour) << p.x << ", " << p.y;

    Counter zooms;
    view_->OnZoomChange = TNotifyEvent(&zooms, &Counter::Hear);
    view_->SetZoom(100);
    // SetZoom may itself be heard, so the count restarts here and the 2 below belongs to the two
    // ZoomIn calls.
    zooms.count = 0;
    view_->ZoomIn();
    EXPECT_EQ(view_->Zoom(), 110);
    view_->ZoomIn();
    EXPECT_EQ(view_->Zoom(), 120);
    EXPECT_EQ(zooms.count, 2);
    // A step is 10, so the first ZoomOut reaches 10 and the second stays there: 10 is the least
    // zoom, as 3200 is the most.
    view_->SetZoom(20);
    view_->ZoomOut();
    view_->ZoomOut();
    EXPECT_EQ(view_->Zoom(), 10);
    view_->SetZoom(5000);
    EXPECT_EQ(view_->Zoom(), 3200);

    // Fitted: the scale 5 exactly, 20 x 10 drawn.
    view_->SetBestFit(true);
    driver_->RunUntilIdle();
    EXPECT_EQ(view_->Zoom(), 500);
    EXPECT_EQ(view_->ImageRect(), Rect(0, 0, 20, 10));
    EXPECT_EQ(At(4, 0), kColours[0]);
    EXPECT_EQ(At(5, 0), kColours[1]);
    EXPECT_EQ(At(19, 9), kColours[7]);
    // A wider client, centred: the image starts at 5.
    view_->SetBounds(0, 0, 30, 10);
    // The height still limits the scale (10 / 2 = 5 against 30 / 4 = 7.5), so the drawn width
    // stays 20 and (30 - 20) / 2 leaves 5 pixels on either side.
    view_->SetCenter(true);
    driver_->RunUntilIdle();
    EXPECT_EQ(At(4, 0), kBtnFace);
    EXPECT_EQ(At(5, 0), kColours[0]);
    EXPECT_EQ(At(24, 9), kColours[7]);
    EXPECT_EQ(At(25, 9), kBtnFace);

    view_->ResetZoom();
    EXPECT_EQ(view_->Zoom(), 100);
    EXPECT_FALSE(view_->BestFit());

    // A transparent picture's transparent pixels show the background.
    view_->SetCenter(false);
    view_->SetColor(clRed);
    view_->LoadFromFile(DataName("frames.gif"));
    driver_->RunUntilIdle();
    EXPECT_EQ(At(2, 1), kColours[6]);
    // PixelOf answers red in the high byte, unlike a TColor, whose clRed has it in the low one.
    EXPECT_EQ(At(3, 1), 0xFF0000u);
    EXPECT_EQ(At(3, 0), kColours[3]);
    view_->OnZoomChange = nullptr;
}

TEST_F(ViewTest, ScrollBarsFollowTheDrawnSizeAndTheHandPans)
{
    Show(30, 60, false);
    view_->SetZoom(1000); // 40 x 20 drawn
    driver_->RunUntilIdle();
    EXPECT_TRUE(Bar(platform::SB_HORZ));
    EXPECT_FALSE(Bar(platform::SB_VERT));

    const std::string view = "frmView.View";
    EXPECT_EQ(driver_->CursorAt(view, TPoint{20, 10}), TPMultiImage::HandCursor(false));
    driver_->Press(view, TPoint{20, 10});
    // The drag goes in two moves so that the closed hand can be seen while the button is still
    // down. The scroll follows the whole way from the press: 20 - 15 = 5, within the 40 - 30 = 10
    // pixels there are to scroll.
    driver_->MoveTo(view, TPoint{17, 10});
    EXPECT_EQ(platform::GetCursor(), TPMultiImage::HandCursor(true));
    driver_->MoveTo(view, TPoint{15, 10});
    driver_->Release(view, TPoint{15, 10});
    EXPECT_EQ(view_->ScrollPos().x, 5);
    EXPECT_EQ(view_->ScrollPos().y, 0);
    EXPECT_EQ(At(0, 0), kColours[0]);
    EXPECT_EQ(At(5, 0), kColours[1]); // image column 10 / 10

    // Zooming by click keeps the clicked image point under the pointer, on the axis
    // that scrolls (the image is 20 pixels high in a higher client: it cannot move).
    view_->SetPanMode(false);
    // Turns a client point into an image pixel by undoing the offset and then the scale: with the
    // image's left edge at -5 and zoom 1000, x = 15 gives (15 + 5) / 10 = 2. The cast drops the
    // fraction, so the comparison is by whole image pixels.
    const auto imagePoint = [&](int x, int y) {
        const TRect r = view_->ImageRect();
        const double scale = view_->Zoom() / 100.0;
        return TPoint{int((x - r.left) / scale), int((y - r.top) / scale)};
    };
    const TPoint before = imagePoint(15, 10);
    driver_->Click(view, TPoint{15, 10});
    EXPECT_EQ(view_->Zoom(), 1010);
    EXPECT_EQ(imagePoint(15, 10).x, before.x);
    driver_->RightClick(view, TPoint{15, 10});
    EXPECT_EQ(view_->Zoom(), 1000);

    // Without scrolling: no bars, the image cut at the client's edge.
    view_->SetScrolling(false);
    // Undoes the earlier pan so that columns count from the image's left edge again: client x = 29
    // is image column 29 / 10 = 2, and y = 20 is the first row below the image.
    view_->ScrollTo(0, 0);
    driver_->RunUntilIdle();
    EXPECT_FALSE(Bar(platform::SB_HORZ));
    EXPECT_FALSE(Bar(platform::SB_VERT));
    EXPECT_EQ(At(29, 0), kColours[2]);
    EXPECT_EQ(At(29, 19), kColours[6]);
    EXPECT_EQ(At(29, 20), kBtnFace);
}

TEST_F(ViewTest, AFailedLoadKeepsWhatTheViewShowed)
{
    Show(20, 10, false);
    view_->SetZoom(200);
    const AnsiString shown = view_->ImageName();
    KelmarTest::TemporaryFolder folder("imaging-view");
    const std::string pcx = folder.Path("scan.pcx").string();
    // The file must exist, so that the load fails for its extension and not because it cannot be
    // opened.
    KelmarTest::WriteFile(pcx, "PCX");
    const std::string missing = folder.Path("missing.png").string();
    const struct
    {
        std::string path;
        std::string raised; // its beginning
    } cases[] = {
        {missing, "EFOpenError: Cannot open file " + missing},
        {pcx, "EInvalidGraphic: Unknown picture file extension (.pcx)"},
        {DataPath("cut.png"), "EInvalidGraphic: Image file \"" + DataPath("cut.png") + "\" is not valid"},
        {DataPath("cut.gif"), "EInvalidGraphic: Image file \"" + DataPath("cut.gif") + "\" is not valid"},
        {DataPath("cut.jpg"), "EInvalidGraphic: Image file \"" + DataPath("cut.jpg") + "\" is not valid"},
        {DataPath("cut.bmp"), "EInvalidGraphic: Bitmap image is not valid"},
        {DataPath("huge.png"), "EInvalidGraphic: Image file \"" + DataPath("huge.png") + "\" is not valid"},
    };
    // The cases share one view, so each load also starts from what the failures before it left
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string raised = Raised([&] { view_->SetImageName(AnsiString(c.path.c_str())); });
        // Compares the beginning alone, which leaves room for text after it, such as the system's
        // reason for a failed open.
        EXPECT_EQ(raised.substr(0, c.raised.size()), c.raised);
        EXPECT_EQ(view_->ImageName(), shown);
        EXPECT_EQ(view_->Zoom(), 200);
        driver_->RunUntilIdle();
        EXPECT_EQ(At(2, 0), kColours[1]);
    }
    Counter changes;
    // Attached after the failing loads, so the count covers the one call that follows.
    view_->OnChange = TNotifyEvent(&changes, &Counter::Hear);
    view_->SetImageName("");
    EXPECT_TRUE(view_->Empty());
    EXPECT_EQ(changes.count, 1);
    driver_->RunUntilIdle();
    EXPECT_EQ(At(2, 0), kBtnFace);
    view_->OnChange = nullptr;
}

TEST_F(ViewTest, AFormStoresTheFileNameOrThePicture)
{
    KelmarTest::TemporaryFolder folder("imaging-form");
    const std::string copy = folder.Path("logo.png").string();
    KelmarTest::WriteFile(copy, KelmarTest::ReadFile(DataPath("colours.png")));
    const auto written = [](TPMultiImage* view) {
        TMemoryStream stream;
        stream.WriteComponent(view);
        // The length is passed explicitly because the stream is binary and may hold zero bytes,
        // which would end a C string early.
        return std::string(static_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    };
    const auto read = [](const std::string& form) {
        TOwnedPtr<TPMultiImage> view = CreateOwned<TPMultiImage>(nullptr);
        TMemoryStream stream;
        stream.WriteBuffer(form.data(), std::int32_t(form.size()));
        // Writing leaves the position at the end; without going back to the start, ReadComponent
        // would find nothing to read.
        stream.SetPosition(0);
        stream.ReadComponent(view.get());
        return view;
    };
    // By name: no picture data.
    view_->SetZoom(300);
    view_->SetImageName(AnsiString(copy.c_str()));
    const std::string named = written(view_);
    // Property names stand as plain text in the binary stream, so a text search tells which
    // properties were written.
    EXPECT_EQ(named.find("Picture.Data"), std::string::npos);
    EXPECT_NE(named.find(copy), std::string::npos);
    TOwnedPtr<TPMultiImage> again = read(named);
    EXPECT_EQ(again->ImageWidth(), 4);
    EXPECT_EQ(again->Zoom(), 300);
    // The file gone: the form still loads, the view empty, the name kept.
    std::filesystem::remove(copy);
    // Reads the same bytes as before; only the file they name has gone. The assignment also frees
    // the view read earlier.
    again = read(named);
    EXPECT_TRUE(again->Empty());
    EXPECT_EQ(again->ImageName(), AnsiString(copy.c_str()));
    // A picture without a name is stored as data.
    view_->SetImageName("");
    // Loaded through the picture and not through the view, so the view learns no file name that it
    // could store instead.
    view_->Picture()->LoadFromFile(DataName("frames.gif"));
    const std::string data = written(view_);
    EXPECT_NE(data.find("Picture.Data"), std::string::npos);
    again = read(data);
    EXPECT_EQ(again->Picture()->Graphic()->ClassName(), "TGIFImage");
}

} // namespace
} // namespace ImagingTest
