/*
 * Builds a small window with a tool bar, a page control, a progress bar and a status bar, and
 * separately computes the pixels that window should show. Make creates the real controls, while
 * Expected paints the same layout by hand into a picture without touching any control. Both read
 * the same constants and button table, so a layout change there moves both sides together. Edge
 * supplies the borders for everything Expected draws, and the painting order matters wherever
 * shapes overlap.
 */
#include "bars_scene.h"

#include "scene_support.h"
#include "treeview_scene.h"

#include <platform/vcl/comctrls.h>

namespace VclBarsScene {

namespace {

using namespace Vcl;
using VclSceneSupport::Px;
using VclSceneSupport::Sys;

constexpr TColor kImageColours[] = {clRed, clLime, clBlue, clYellow}; // of Squares
constexpr int kButtonWidth = 23, kButtonHeight = 22, kDividerWidth = 8, kImage = 16;
constexpr int kPagesTop = kButtonHeight, kPagesHeight = 78, kTabWidth = 30, kTabs = 3, kActive = 1;
constexpr TRect kProgress{8, 104, 158, 120};
constexpr int kPosition = 40;
constexpr int kStatusHeight = 19, kFirstPanel = 100;

// The buttons from the left: kinds and images (−1 for the divider).
enum class Look
{
    plain,
    hot,
    down,
    divider,
    disabled
};
// Listed left to right and read by both Make and Expected. The image is also an index into
// kImageColours, so the divider's -1 must never reach a lookup.
constexpr struct
{
    Look look;
    int image;
} kButtons[] = {{Look::plain, 0}, {Look::hot, 1}, {Look::down, 2}, {Look::divider, -1}, {Look::disabled, 3}};

// The height follows the default font, so the tab row has no fixed size: a tmHeight of 13 gives
// 19.
int TabHeight()
{
    return int(VclSceneSupport::DefaultFontMetrics().tmHeight) + 6;
}

// DrawEdge's pixels on the picture: each ring of `edge` on the sides in `flags`, the
// top and left lines first, the bottom and right ones over them.
void Edge(VclSceneSupport::Picture& image, TRect r, unsigned edge, unsigned flags)
{
    using namespace platform;
    const bool soft = flags & BF_SOFT;
    const bool raised = (edge & BDR_RAISEDOUTER) && (edge & BDR_RAISEDINNER);
    const bool sunken = (edge & BDR_SUNKENOUTER) && (edge & BDR_SUNKENINNER);
    // The soft variant exchanges the top and left colours of the two rings, and only when both are
    // raised or both sunken. A single ring or an etched edge keeps its normal colours.
    const bool swap = soft && (raised || sunken);
    struct Ring
    {
        unsigned bit;
        int topLeft, bottomRight;
    };
    const Ring rings[] = {
        {edge & BDR_RAISEDOUTER ? BDR_RAISEDOUTER : BDR_SUNKENOUTER,
         edge & BDR_RAISEDOUTER ? (swap ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT)
                                : (swap ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW),
         edge & BDR_RAISEDOUTER ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT},
        {edge & BDR_RAISEDINNER ? BDR_RAISEDINNER : BDR_SUNKENINNER,
         edge & BDR_RAISEDINNER ? (swap ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT)
                                : (swap ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW),
         edge & BDR_RAISEDINNER ? COLOR_BTNSHADOW : COLOR_3DLIGHT},
    };
    for (const Ring& ring : rings) {
        // A ring whose bit is absent is skipped without shrinking r, so BDR_RAISEDINNER alone is
        // drawn on the outermost pixels.
        if (!(edge & ring.bit))
            continue;
        const std::uint32_t tl = Sys(ring.topLeft), br = Sys(ring.bottomRight);
        if (flags & BF_TOP)
            image.Box(r.left, r.top, r.right, r.top + 1, tl);
        if (flags & BF_LEFT)
            image.Box(r.left, r.top, r.left + 1, r.bottom, tl);
        if (flags & BF_BOTTOM)
            image.Box(r.left, r.bottom - 1, r.right, r.bottom, br);
        if (flags & BF_RIGHT)
            image.Box(r.right - 1, r.top, r.right, r.bottom, br);
        // Only the sides drawn move inwards. With EDGE_ETCHED and BF_LEFT this leaves two adjacent
        // vertical lines of equal height, shadow then highlight.
        r.left += flags & BF_LEFT ? 1 : 0;
        r.top += flags & BF_TOP ? 1 : 0;
        r.right -= flags & BF_RIGHT ? 1 : 0;
        r.bottom -= flags & BF_BOTTOM ? 1 : 0;
    }
}

} // namespace

// The components belong to the returned owner, so the caller has to keep it for as long as the
// window is in use.
TOwnedPtr<TComponent> Make(platform::HWND* window)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* top = VclSceneSupport::TopLevel(owner.get(), kX, kY, kWidth, kHeight, clBtnFace);

    auto* bar = Create<TToolBar>(owner.get());
    bar->SetAlign(alNone);
    bar->SetEdgeBorders({});
    bar->SetFlat(true);
    bar->SetImages(VclTreeViewScene::Squares(owner.get()));
    bar->SetBounds(0, 0, kWidth, kButtonHeight);
    bar->SetParent(top);
    // A new button goes to the bar's leading edge: made from the last to the first.
    TToolButton* buttons[std::size(kButtons)] = {};
    for (int i = int(std::size(kButtons)) - 1; i >= 0; --i) {
        auto* b = Create<TToolButton>(owner.get());
        if (kButtons[i].look == Look::divider) {
            b->SetStyle(tbsDivider);
            b->SetWidth(kDividerWidth);
        } else {
            b->SetImageIndex(kButtons[i].image);
        }
        b->SetDown(kButtons[i].look == Look::down);
        b->SetEnabled(kButtons[i].look != Look::disabled);
        b->SetParent(bar);
        // Stored by table index, so the array still runs left to right although creation runs
        // backwards.
        buttons[i] = b;
    }
    // Sending the message directly gives the hot look without needing a real pointer over the
    // button.
    for (std::size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].look == Look::hot)
            buttons[i]->Perform(CM_MOUSEENTER, 0, 0);

    auto* pages = Create<TPageControl>(owner.get());
    pages->SetTabWidth(kTabWidth);
    pages->SetBounds(0, kPagesTop, kWidth, kPagesHeight);
    pages->SetParent(top);
    TTabSheet* sheets[kTabs] = {};
    for (TTabSheet*& sheet : sheets) {
        sheet = Create<TTabSheet>(owner.get());
        sheet->SetPageControl(pages);
    }
    // The middle tab is selected, so it has an unselected neighbour to overlap on both sides.
    pages->SetActivePage(sheets[kActive]);

    auto* progress = Create<TProgressBar>(owner.get());
    progress->SetSmooth(true);
    progress->SetPosition(kPosition);
    progress->SetBounds(kProgress.left, kProgress.top, kProgress.right - kProgress.left,
                        kProgress.bottom - kProgress.top);
    progress->SetParent(top);

    auto* status = Create<TStatusBar>(owner.get());
    status->Panels()->Add()->SetWidth(kFirstPanel);
    status->Panels()->Add();
    status->SetParent(top);

    VclSceneSupport::Show(top, window);
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    using namespace platform;
    const std::uint32_t face = Sys(COLOR_BTNFACE), light = Sys(COLOR_BTNHIGHLIGHT),
                        shadow = Sys(COLOR_BTNSHADOW);
    VclSceneSupport::Picture image(kWidth, kHeight, face);

    // The tool bar: each button's face, then its image centred (moved by (1, 1) while
    // down); a disabled image is its shape in the highlight one pixel down and right,
    // then in the shadow in place.
    int x = 0;
    for (const auto& b : kButtons) {
        const int w = b.look == Look::divider ? kDividerWidth : kButtonWidth;
        const TRect r{x, 0, x + w, kButtonHeight};
        // A 23 by 22 button puts the 16 pixel image at offset (3, 3), both halves rounded down.
        // The divider's negative offset is not used.
        const int ix = x + (w - kImage) / 2, iy = (kButtonHeight - kImage) / 2;
        switch (b.look) {
        case Look::divider:
            // For a width of 8 the two lines fall at x + 3 and x + 4, clear of the top and bottom
            // 2 rows.
            Edge(image, TRect{x + w / 2 - 1, 2, x + w / 2 + 1, kButtonHeight - 2}, EDGE_ETCHED, BF_LEFT);
            break;
        case Look::hot:
            Edge(image, r, BDR_RAISEDINNER, BF_RECT);
            image.Box(ix, iy, ix + kImage, iy + kImage, Px(kImageColours[b.image]));
            break;
        case Look::down:
            // The checkerboard counts from the button's own corner, so its pixel (1, 1) is face
            // and (2, 1) is light wherever the button stands. The outermost pixels are left to the
            // ring.
            for (int y = 1; y < kButtonHeight - 1; ++y)
                for (int px = 1; px < w - 1; ++px)
                    image.At(x + px, y) = (px + y) % 2 ? light : face;
            Edge(image, r, BDR_SUNKENOUTER, BF_RECT);
            image.Box(ix + 1, iy + 1, ix + 1 + kImage, iy + 1 + kImage, Px(kImageColours[b.image]));
            break;
        case Look::disabled:
            // The highlight goes first, so the shadow square leaves only a one pixel strip of it
            // at the right and bottom.
            image.Box(ix + 1, iy + 1, ix + 1 + kImage, iy + 1 + kImage, light);
            image.Box(ix, iy, ix + kImage, iy + kImage, shadow);
            break;
        case Look::plain:
            image.Box(ix, iy, ix + kImage, iy + kImage, Px(kImageColours[b.image]));
            break;
        }
        x += w;
    }

    // The page control: the display frame below the tab row, the unselected tabs, then
    // the selected one 2 pixels larger, open into the frame.
    const int row = 2 + TabHeight();
    const int top = kPagesTop;
    Edge(image, TRect{0, top + row, kWidth, top + kPagesHeight}, EDGE_RAISED, BF_RECT | BF_SOFT);
    const auto tab = [&](int i) {
        TRect r{2 + i * kTabWidth, top + 2, 2 + (i + 1) * kTabWidth, top + row};
        // Tab 1 spans 32 to 62 and grows to 30 to 64. The extra bottom row carries its side lines
        // into the frame's top edge.
        if (i == kActive)
            r = TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
        // Filling first wipes out the neighbours' borders and the frame line under the enlarged
        // tab.
        image.Box(r.left, r.top, r.right, r.bottom, face);
        Edge(image, r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
        // Both rows of the frame's raised top edge are cleared between the tab's two pixel side
        // borders, which joins tab and page.
        if (i == kActive)
            image.Box(r.left + 2, top + row, r.right - 2, top + row + 2, face);
    };
    for (int i = 0; i < kTabs; ++i)
        if (i != kActive)
            tab(i);
    // Drawn last because it covers 2 pixels of each neighbour.
    tab(kActive);

    // The progress bar: a sunken ring, the filled part from the left in the highlight.
    Edge(image, kProgress, BDR_SUNKENOUTER, BF_RECT);
    // The ring takes one pixel per side, leaving 148. Multiplying before dividing gives 148 * 40 /
    // 100 = 59 filled columns, from x = 9 to 67.
    const int inner = kProgress.right - kProgress.left - 2;
    image.Box(kProgress.left + 1, kProgress.top + 1, kProgress.left + 1 + inner * kPosition / 100,
              kProgress.bottom - 1, Sys(COLOR_HIGHLIGHT));

    // The status bar: two lowered panels 2 pixels apart, the last to the right edge.
    const int y = kHeight - kStatusHeight;
    Edge(image, TRect{0, y, kFirstPanel, kHeight}, BDR_SUNKENOUTER, BF_RECT);
    // Columns 100 and 101 keep the background face colour as the gap.
    Edge(image, TRect{kFirstPanel + 2, y, kWidth, kHeight}, BDR_SUNKENOUTER, BF_RECT);
    return image.pixels;
}

} // namespace VclBarsScene
