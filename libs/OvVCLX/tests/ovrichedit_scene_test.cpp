// The rich edit on the fixture's X server: a bsNone form of 240 x 80 with a
// borderless rich edit holding "Fett" in bold and a footnote link, the caret hidden.
// The capture equals the offscreen picture, the control's client area in it equals
// the control's own drawing onto a bitmap, and the link shows in the link colour.
#include "ovvclx_scene_capture.h"

#include <ovrichedit.h>

#include <Paneler_Canvas.h>

#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_bitmap.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Vcl;
using OvVclxScene::Rgb;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

TEST(RichEditScene, TheControlShowsItsOwnDrawingWithTheLinkInTheLinkColour)
{
    Application->Initialize();
    FormDriver driver;
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmScene");
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 30, 240, 80);
    auto* rich = Create<orvBasePkg::TOvRichEdit>(form.get());
    rich->SetName("rich");
    rich->SetParent(form.get());
    rich->_SetShowBorder(false);
    rich->SetBounds(0, 0, 240, 80);
    rich->SetText(u"{\\rtf1{\\b Fett} file://fn@01 }");
    form->Show();
    driver.Focus("frmScene.rich");
    driver.RunUntilIdle();
    ASSERT_EQ(WideString(u"Fett file://fn@01 "), rich->GetPlainText());
    // The caret is the native window's, and hidden it leaves no mark.
    ASSERT_TRUE(platform::HideCaret(rich->GetRichEdit_()->GetHandle()));

    const Picture scene = OvVclxScene::CaptureEqualToOffscreen(driver, *form);
    ASSERT_EQ(scene.width, 240);
    ASSERT_EQ(scene.height, 80);

    const int width = rich->ClientWidth(), height = rich->ClientHeight();
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(width, height);
    bitmap->Canvas()->Brush()->SetColor(rich->GetControlColor());
    bitmap->Canvas()->FillRect(TRect{0, 0, width, height});
    {
        Paneler::Canvas canvas;
        canvas.SetHandle(bitmap->Canvas()->Handle());
        rich->Draw(canvas, Paneler::Rect(0, 0, width, height));
    }
    const TPoint origin = rich->ClientToScreen(TPoint{0, 0});
    const TPoint formOrigin = form->ClientToScreen(TPoint{0, 0});
    const std::uint32_t ground = Rgb(rich->GetControlColor());
    const std::uint32_t text = Rgb(clWindowText);
    const std::uint32_t link = Rgb(clHotLight);
    ASSERT_NE(text, link);
    std::size_t differing = 0;
    int textTo = -1, linkFrom = width, others = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The bitmap is a top-down 32-bit DIB: its pixels read as 0x00RRGGBB.
            const std::uint32_t drawn = static_cast<const std::uint32_t*>(bitmap->ScanLine(y))[x] & 0xFFFFFF;
            const std::uint32_t shown =
                scene.pixels[std::size_t(origin.y - formOrigin.y + y) * std::size_t(scene.width) +
                             std::size_t(origin.x - formOrigin.x + x)];
            differing += drawn != shown;
            if (shown == text)
                textTo = std::max(textTo, x);
            else if (shown == link)
                linkFrom = std::min(linkFrom, x);
            else if (shown != ground)
                ++others;
        }
    }
    EXPECT_EQ(0u, differing) << "pixels of the control's client area that differ from its drawing";
    // "Fett" in the text colour, then the link's run in the link colour alone.
    EXPECT_GE(textTo, 0);
    EXPECT_LT(linkFrom, width);
    EXPECT_LT(textTo, linkFrom);
    EXPECT_EQ(0, others);
}

} // namespace
