/*
 * Builds a window of painted controls and, separately, works out the pixels that window should
 * show, so that a screenshot can be held against them. Make places the controls on a form, some
 * drawn by lambdas through TDrawn and the others painting themselves, and shows the form last.
 * Expected composes the same scene in memory from arithmetic and small pixel tables. The two share
 * the layout constants below, so a moved rectangle moves in both, but a change to what is drawn
 * inside one has to be made on both sides. Expected reads the system colours when it is called, so
 * they must be the same as when the window painted.
 */
#include "extctrls_scene.h"

#include "scene_support.h"

#include <platform/vcl/buttons.h>
#include <platform/vcl/extctrls.h>

#include <functional>
#include <utility>

namespace VclExtScene {

namespace {

using namespace Vcl;

constexpr TRect kCaption{0, 0, kWidth, 18};
constexpr int kButton = 19; // the caption buttons' side
// Five buttons of 19 make the strip 95 wide, from x = 8 to 103, and one button high, from y = 26
// to 45.
constexpr TRect kStrip{8, 26, 8 + 5 * kButton, 26 + kButton};
// An index into kCaptionButtons and into the glyph table in Expected; reordering either one means
// changing this too.
constexpr int kPushed = 2; // the maximize button
constexpr TRect kPanel{120, 26, 240, 76};
constexpr TRect kBevel{8, 56, 98, 106};
constexpr TRect kSpeed[] = {{120, 86, 143, 108}, {150, 86, 173, 108}};
constexpr TColor kInk[] = {clRed, clBlue};
constexpr TColor kGlyphBack = clLime;   // the glyphs' transparent colour (bottom-left)
// Relative to the glyph's corner, not the form's. It stays clear of the bottom-left pixel (0, 15),
// which therefore keeps the transparent colour.
constexpr TRect kInkRect{4, 4, 12, 12}; // inside the glyph

// The order is the order on the strip from left to right, and the rows of the glyph table in
// Expected follow it.
constexpr UINT kCaptionButtons[] = {platform::DFCS_CAPTIONCLOSE, platform::DFCS_CAPTIONMIN,
                                    platform::DFCS_CAPTIONMAX, platform::DFCS_CAPTIONRESTORE,
                                    platform::DFCS_CAPTIONHELP};

using VclSceneSupport::Place;
using VclSceneSupport::Px;

// A graphic control whose Paint is the scene's own drawing on its canvas.
class TDrawn : public TGraphicControl
{
public:
    TDrawn(TComponent* owner, std::function<void(TGraphicControl*, platform::HDC)> draw)
        : TGraphicControl(owner), m_draw(std::move(draw))
    {}

protected:
    // The callback gets the control as well as the device context, so that it can ask for the size
    // and the parent. The lambdas in Make draw in the control's own coordinates, starting at (0,
    // 0).
    void Paint() override { m_draw(this, Canvas()->Handle()); }

private:
    std::function<void(TGraphicControl*, platform::HDC)> m_draw;
};

} // namespace

TOwnedPtr<TComponent> Make(platform::HWND* window)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* form = VclSceneSupport::TopLevel(owner.get(), kX, kY, kWidth, kHeight, clBtnFace);

    Place<TDrawn>(owner.get(), form, kCaption, [](TGraphicControl* c, platform::HDC dc) {
        const platform::RECT r{0, 0, c->Width(), c->Height()};
        // A graphic control has no window of its own, so the parent's handle is passed. Without
        // DC_TEXT and DC_ICON among the flags only the gradient bar is drawn.
        platform::DrawCaption(c->Parent()->Handle(), dc, &r, platform::DC_ACTIVE | platform::DC_GRADIENT);
    });
    Place<TDrawn>(owner.get(), form, kStrip, [](TGraphicControl*, platform::HDC dc) {
        for (int i = 0; i < 5; ++i) {
            // Relative to the strip: the pushed button, i = 2, spans 38 to 57 here, which is 46 to
            // 65 on the form.
            platform::RECT r{i * kButton, 0, (i + 1) * kButton, kButton};
            platform::DrawFrameControl(dc, &r, platform::DFC_CAPTION,
                                       kCaptionButtons[i] | (i == kPushed ? platform::DFCS_PUSHED : 0));
        }
    });
    auto* panel = Place<TPanel>(owner.get(), form, kPanel);
    // The expected picture holds no text, so the panel must not show a caption.
    panel->SetCaption("");
    panel->SetBevelInner(bvLowered);
    Place<TBevel>(owner.get(), form, kBevel)->SetShape(bsFrame);
    for (int i = 0; i < 2; ++i) {
        auto* button = Place<TSpeedButton>(owner.get(), form, kSpeed[i]);
        TOwnedPtr<TBitmap> glyph = CreateOwned<TBitmap>();
        glyph->SetSize(16, 16);
        glyph->Canvas()->Brush()->SetColor(kGlyphBack);
        // The whole glyph is filled with the transparent colour first and the ink laid over it;
        // the other way round the ink would be lost.
        glyph->Canvas()->FillRect(Rect(0, 0, 16, 16));
        glyph->Canvas()->Brush()->SetColor(kInk[i]);
        glyph->Canvas()->FillRect(kInkRect);
        button->SetGlyph(glyph.get());
        if (i == 1) {
            // The group is set before the state because in the VCL a speed button with group index
            // 0 cannot stay down.
            button->SetGroupIndex(1);
            button->SetDown(true);
        }
    }

    // Shown only once all controls are in place, so that the paint includes them.
    VclSceneSupport::Show(form, window);
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    using VclSceneSupport::Sys;
    // Everything starts as the form's face; the parts below write only the pixels that differ or
    // that they cover.
    VclSceneSupport::Picture image(kWidth, kHeight, Px(clBtnFace));
    const auto ring = [&](TRect r, std::uint32_t topLeft, std::uint32_t bottomRight) {
        image.Ring(r.left, r.top, r.right, r.bottom, topLeft, bottomRight);
    };
    const auto outline = [&](TRect r, std::uint32_t colour) { ring(r, colour, colour); };
    const std::uint32_t face = Sys(platform::COLOR_BTNFACE), white = Sys(platform::COLOR_BTNHIGHLIGHT),
                        ink = Sys(platform::COLOR_BTNTEXT);

    // The caption bar: each column the integer step of the gradient.
    const std::int32_t c0 = std::int32_t(platform::GetSysColor(platform::COLOR_ACTIVECAPTION));
    const std::int32_t c1 = std::int32_t(platform::GetSysColor(platform::COLOR_GRADIENTACTIVECAPTION));
    const int w = kCaption.right - kCaption.left;
    for (int x = 0; x < w; ++x) {
        std::int32_t c = 0;
        for (int shift : {0, 8, 16}) {
            const int a = c0 >> shift & 0xFF, b = c1 >> shift & 0xFF;
            // Each colour byte is interpolated on its own, multiplying before dividing so that the
            // fraction is not lost early. Dividing by w - 1 makes the first column exactly c0 and
            // the last exactly c1. With w = 260, a = 0 and b = 100, column 130 gives 100 * 130 /
            // 259 = 50. For a falling byte b - a is negative and the division truncates towards
            // zero: from 100 to 0, column 1 is still 100.
            c |= (a + (b - a) * x / (w - 1)) << shift;
        }
        image.Box(kCaption.left + x, kCaption.top, kCaption.left + x + 1, kCaption.bottom, Px(TColor(c)));
    }

    // The caption buttons: a glyph box of side 10 (19 - 8, made even) at (4, 4),
    // moved by (1, 1) when pushed.
    constexpr int n = 10;
    // One glyph per button in the order of kCaptionButtons, one string per row. '#' is ink; '.'
    // leaves the button drawn beneath it untouched.
    const char* const glyphs[5][n] = {
        {"##.......#", ".##.....##", "..##...##.", "...##.##..", "....###...", "....###...", "...##.##..",
         "..##...##.", ".##.....##", "##.......#"},
        {"..........", "..........", "..........", "..........", "..........", "..........", "..........",
         "..........", "########..", "########.."},
        {"##########", "##########", "#........#", "#........#", "#........#", "#........#", "#........#",
         "#........#", "#........#", "##########"},
        {"..########", "..########", "########.#", "########.#", "#......#.#", "#......#.#", "#......#.#",
         "#......###", "#......#..", "########.."},
        {"...####...", "...####...", ".###..##..", "......##..", ".....##...", "....##....", "....##....",
         "....##....", "..........", "....##...."},
    };
    for (int i = 0; i < 5; ++i) {
        const TRect r{kStrip.left + i * kButton, kStrip.top, kStrip.left + (i + 1) * kButton, kStrip.bottom};
        const bool pushed = i == kPushed;
        image.Button(r.left, r.top, r.right, r.bottom, pushed);
        // For the pushed button, i = 2, r.left is 46, so the glyph starts at (46 + 4 + 1, 26 + 4 +
        // 1) = (51, 31).
        const int gx = r.left + 4 + (pushed ? 1 : 0), gy = r.top + 4 + (pushed ? 1 : 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (glyphs[i][y][x] == '#')
                    image.At(gx + x, gy + y) = ink;
    }

    // The panel: the raised outer bevel, the lowered inner one, the face.
    ring(kPanel, Px(clBtnHighlight), Px(clBtnShadow));
    // One pixel further in and with the two colours swapped, which is what makes this edge look
    // lowered against the raised one around it.
    ring(TRect{kPanel.left + 1, kPanel.top + 1, kPanel.right - 1, kPanel.bottom - 1}, Px(clBtnShadow),
         Px(clBtnHighlight));

    // The bsFrame bevel: the highlight's box one pixel down and right, the shadow's
    // box over it.
    outline(TRect{kBevel.left + 1, kBevel.top + 1, kBevel.right, kBevel.bottom}, Px(clBtnHighlight));
    // Drawn second because the boxes cross: with right and bottom exclusive, the highlight's top
    // row and the shadow's right column meet at (96, 57), and the shadow's colour has to win
    // there.
    outline(TRect{kBevel.left, kBevel.top, kBevel.right - 1, kBevel.bottom - 1}, Px(clBtnShadow));

    // The speed buttons: a push button's face, the held-down one sunken and filled
    // with the face and highlight pattern inside its edge; the glyph's ink without its
    // transparent colour, centred ((23 - 16 + 1) / 2, (22 - 16 + 1) / 2) and moved by
    // (1, 1) when down.
    for (int i = 0; i < 2; ++i) {
        const TRect r = kSpeed[i];
        const bool down = i == 1;
        image.Button(r.left, r.top, r.right, r.bottom, down);
        // The pattern counts from the button's own corner and starts two pixels in, past the edge:
        // offset (2, 2) has an even sum and is face, (3, 2) is white. It must come before the ink,
        // which it would otherwise cover.
        if (down)
            for (int y = r.top + 2; y < r.bottom - 2; ++y)
                for (int x = r.left + 2; x < r.right - 2; ++x)
                    image.At(x, y) = ((x - r.left) + (y - r.top)) % 2 ? white : face;
        // Halves are cut off: (23 - 16 + 1) / 2 = 4 across and (22 - 16 + 1) / 2 = 3 down. For the
        // held button the glyph starts at (155, 90) and its ink covers 159 to 167 by 94 to 102.
        const int gx = r.left + 4 + (down ? 1 : 0), gy = r.top + 3 + (down ? 1 : 0);
        image.Box(gx + kInkRect.left, gy + kInkRect.top, gx + kInkRect.right, gy + kInkRect.bottom,
                  Px(kInk[i]));
    }
    return image.pixels;
}

} // namespace VclExtScene
