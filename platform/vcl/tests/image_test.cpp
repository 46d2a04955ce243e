// The image control on a shown face host: AutoSize and a transparent bitmap, and the
// canvas of a picture that is no bitmap.
#include "controls_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"
#include <platform/vcl/extctrls.h>
#include <platform/vcl/vcl_icon.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

TEST(ImageControl, ATransparentBitmapTakesItsSizeAndShowsTheFaceThroughItsBorder)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* host = Create<TTestPanel>(owner.get());
    host->popup = true;
    host->SetColor(clBtnFace);
    host->SetBounds(100, 100, 200, 150);
    auto* image = Create<TImage>(owner.get());
    image->SetParent(host);
    // The width of a new image control, read before AutoSize is on, so that the 32 below can only
    // come from the bitmap.
    EXPECT_EQ(image->Width(), 105);
    image->SetAutoSize(true);
    image->SetTransparent(true);
    auto bitmap = CreateOwned<TBitmap>();
    bitmap->SetWidth(32);
    bitmap->SetHeight(32);
    bitmap->Canvas()->Brush()->SetColor(clFuchsia);
    bitmap->Canvas()->FillRect(TRect{0, 0, 32, 32});
    bitmap->Canvas()->Brush()->SetColor(clBlue);
    // Right and bottom are exclusive: blue covers 2 to 29 in both directions and leaves a fuchsia
    // border two pixels wide, the part that has to become transparent.
    bitmap->Canvas()->FillRect(TRect{2, 2, 30, 30});
    image->Picture()->SetGraphic(bitmap.get());
    EXPECT_EQ(image->Width(), 32);
    EXPECT_EQ(image->Height(), 32);
    // Shows the window without activating it.
    platform::ShowWindow(host->Handle(), platform::SW_SHOWNA);
    WinTest::Pump();
    const auto px = WinTest::Pixels(host->Handle());
    // The host is 200 pixels wide, and the image lies at its top left corner, so the image's
    // coordinates are also the host's.
    auto at = [&](int x, int y) { return px[std::size_t(y * 200 + x)]; };
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {1, 15}})
        EXPECT_EQ(at(x, y), 0xF0F0F0u) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 2}, {16, 16}, {29, 29}})
        EXPECT_EQ(at(x, y), 0x0000FFu) << x << "," << y;

    // A canvas only on a bitmap; an empty picture gets one of the control's size.
    auto* empty = Create<TImage>(owner.get());
    empty->SetBounds(0, 0, 40, 20);
    // Asking for the canvas is what creates the bitmap: the picture is empty before and 40 wide
    // afterwards.
    ASSERT_NE(empty->Canvas(), nullptr);
    EXPECT_EQ(empty->Picture()->Width(), 40);
    auto* iconic = Create<TImage>(owner.get());
    auto icon = CreateOwned<TIcon>();
    // The icon has no image loaded; the kind of graphic alone decides that there is no canvas.
    iconic->Picture()->SetGraphic(icon.get());
    EXPECT_EQ(VclTest::Raised([&] { iconic->Canvas(); }),
              "EInvalidOperation: Can only modify an image if it contains a bitmap");
    // Destroys the controls first, then handles the messages this leaves behind.
    owner.reset();
    WinTest::Pump();
}

} // namespace
