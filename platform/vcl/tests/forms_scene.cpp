/*
 * Shows two overlapping forms on the screen and, separately, computes the pixels they should
 * produce. Both halves use the same constants and panel table, so a change of layout or panel
 * colour reaches both, while the frame and caption sizes only feed the computed side and the small
 * form's position.
 */
#include "forms_scene.h"

#include "controls_test_classes.h"

namespace VclFormsScene {

namespace {

using namespace Vcl;

struct Panel
{
    TRect bounds; // in the big form's client area
    TColor color;
};
constexpr Panel kPanels[] = {{{10, 10, 90, 60}, clRed}, {{100, 40, 160, 100}, clBlue}};
constexpr TColor kSmallColor = clNavy;

std::uint32_t Px(std::uint32_t rgb)
{
    // Swaps red and blue, since a COLORREF keeps red in its low byte: 0x0000FF becomes 0xFF0000.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

void Paint(TForm* form)
{
    // RDW_UPDATENOW paints before the call returns, so no message loop is needed; RDW_FRAME
    // includes the border and caption.
    platform::RedrawWindow(form->Handle(), nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_FRAME |
                               platform::RDW_ALLCHILDREN | platform::RDW_UPDATENOW);
}

} // namespace

Forms Make()
{
    Forms scene;
    scene.owner = CreateOwned<TComponent>(nullptr);
    scene.big = CreateNew<TForm>(scene.owner.get());
    scene.big->SetBounds(kX, kY, 100, 100);
    // Replaces the provisional 100 x 100: the window ends up at 208 x 150 around its client area.
    scene.big->SetClientWidth(kClientWidth);
    scene.big->SetClientHeight(kClientHeight);
    for (const Panel& p : kPanels) {
        auto* panel = Create<VclControlsTest::TTestPanel>(scene.owner.get());
        panel->SetColor(p.color);
        panel->SetBoundsRect(p.bounds);
        panel->SetParent(scene.big);
    }
    scene.small = CreateNew<TForm>(scene.owner.get());
    scene.small->SetBorderStyle(bsNone);
    scene.small->SetFormStyle(fsStayOnTop);
    scene.small->SetColor(kSmallColor);
    // Gives 188, 140 on the screen, so both forms share their bottom right corner.
    scene.small->SetBounds(kX + kSmallX, kY + kSmallY, kSmallWidth, kSmallHeight);
    scene.big->Show();
    scene.small->Show();
    Paint(scene.big);
    Paint(scene.small);
    return scene;
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight));
    const auto box = [&](TRect r, std::uint32_t colour) {
        // Right and bottom are exclusive, and nothing is clipped, so a box must lie within the
        // image.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                image[std::size_t(y * kWidth + x)] = colour;
    };
    // The thick frame: its outer ring in the window-frame colour, the three inside it
    // in the face colour; the caption band below the frame's top; the client area.
    box({0, 0, kWidth, kHeight}, Px(platform::GetSysColor(platform::COLOR_WINDOWFRAME)));
    box({1, 1, kWidth - 1, kHeight - 1}, Px(platform::GetSysColor(platform::COLOR_BTNFACE)));
    box({kFrame, kFrame, kWidth - kFrame, kFrame + kCaption},
        Px(platform::GetSysColor(platform::COLOR_ACTIVECAPTION)));
    const int left = kFrame, top = kFrame + kCaption;
    // The client area starts at 4, 26, which puts the red panel at 14, 36.
    box({left, top, left + kClientWidth, top + kClientHeight}, Px(std::uint32_t(ColorToRGB(clBtnFace))));
    for (const Panel& p : kPanels)
        box({left + p.bounds.left, top + p.bounds.top, left + p.bounds.right, top + p.bounds.bottom},
            Px(std::uint32_t(ColorToRGB(p.color))));
    // Drawn last because the small form covers the big one.
    box({kSmallX, kSmallY, kWidth, kHeight}, Px(std::uint32_t(ColorToRGB(kSmallColor))));
    return image;
}

} // namespace VclFormsScene
