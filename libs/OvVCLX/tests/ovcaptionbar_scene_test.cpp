// The caption bar and the control hint on the fixture's X server: a bsNone form of
// 240 x 80 at (40, 30) with an active caption bar "Index" (close and help, no
// gradient) and, over the form, the hint "Hinweis" at a fixed point. The bar's
// background is the active caption colour, the close button's square stands where
// the bar says, the hint has its raised edge around the info colour, and the capture
// equals the offscreen pictures of the two windows laid over each other.
#include "ovcaptionbar.h"
#include "ovcontrolhint.h"
#include "ovvclx_scene_capture.h"

#include <platform/gdi.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using OvVclxScene::At;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

std::uint32_t SysColour(int index)
{
    const platform::COLORREF c = platform::GetSysColor(index);
    return (std::uint32_t(platform::GetRValue(c)) << 16) | (std::uint32_t(platform::GetGValue(c)) << 8) |
           platform::GetBValue(c);
}

TEST(OvCaptionBarScene, TheBarAndTheHintOverIt)
{
    Application->Initialize();
    FormDriver driver;
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmBar");
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
    form->SetBounds(40, 30, 240, 80);
    auto* bar = Create<orvBasePkg::TOvCaptionBar>(form.get());
    bar->SetName("bar");
    bar->SetParent(form.get());
    bar->SetText("Index");
    bar->SetButtons({orvBasePkg::cbbClose, orvBasePkg::cbbHelp});
    bar->SetGradientFill(false);
    bar->SetActive(true);
    auto* hint = Create<orvBasePkg::TOvControlHint>(form.get());
    hint->SetText(u"Hinweis");
    form->Show();
    driver.RunUntilIdle();
    // Over the lower half of the form, clear of the bar.
    hint->Show(40 + 20, 30 + 40);
    driver.RunUntilIdle();

    const Picture scene = Vcl::Testing::CaptureScene(driver, *form);
    ASSERT_EQ(scene.width, 240);
    ASSERT_EQ(scene.height, 80);

    // The bar's background at its left end, before the caption's text.
    const std::uint32_t caption = SysColour(platform::COLOR_ACTIVECAPTION);
    for (const int y : {0, 10, 21})
        EXPECT_EQ(At(scene, 1, y), caption) << y;
    // The close button's square: its face is not the caption colour, the pixel left of
    // it is.
    Paneler::Rect close;
    ASSERT_TRUE(bar->GetButtonRect(orvBasePkg::cbbClose, close));
    EXPECT_EQ(close.right, 240 - 2);
    EXPECT_NE(At(scene, close.left + 2, close.top + 2), caption);
    EXPECT_EQ(At(scene, close.left - 1, close.top + 2), caption);

    // The hint: its raised outer edge (light top-left, dark bottom-right) around the
    // info colour.
    const platform::HWND hintWnd = hint->GetHintWindow()->Handle();
    platform::RECT r;
    platform::GetWindowRect(hintWnd, &r);
    const int hx = r.left - 40;
    const int hy = r.top - 30;
    const int hw = r.right - r.left;
    const int hh = r.bottom - r.top;
    ASSERT_LE(hx + hw, 240);
    ASSERT_LE(hy + hh, 80);
    EXPECT_EQ(At(scene, hx, hy + hh / 2), SysColour(platform::COLOR_3DLIGHT));
    EXPECT_EQ(At(scene, hx + hw / 2, hy), SysColour(platform::COLOR_3DLIGHT));
    EXPECT_EQ(At(scene, hx + hw / 2, hy + hh - 1), SysColour(platform::COLOR_3DDKSHADOW));
    EXPECT_EQ(At(scene, hx + hw - 1, hy + hh / 2), SysColour(platform::COLOR_3DDKSHADOW));
    EXPECT_EQ(At(scene, hx + 2, hy + hh - 3), SysColour(platform::COLOR_INFOBK));

    // The offscreen pictures of the form and of the hint over it.
    Picture composed = Vcl::Testing::OffscreenPicture(form->Handle());
    const Picture hintPicture = Vcl::Testing::OffscreenPicture(hintWnd);
    ASSERT_EQ(hintPicture.width, hw);
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x)
            composed.pixels[std::size_t(hy + y) * std::size_t(composed.width) + std::size_t(hx + x)] =
                At(hintPicture, x, y);
    EXPECT_TRUE(composed.pixels == scene.pixels);
}

} // namespace
