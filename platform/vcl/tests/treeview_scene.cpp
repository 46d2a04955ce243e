/*
 * Builds a small tree view in a panel and, separately, computes the pixels it should show, so that
 * the two can be compared. Make creates the controls, shows them and paints at once; Expected
 * draws the same picture by hand into an array of 0xRRGGBB values, row by row from the top. Both
 * rest on the image colours and sizes below, and the row table in Expected repeats the nodes Make
 * adds, so a change to one needs the same change in the other.
 */
#include "treeview_scene.h"

#include "controls_test_classes.h"
#include "scene_support.h"

#include <platform/vcl/comctrls.h>

namespace VclTreeViewScene {

namespace {

using namespace Vcl;

constexpr TColor kImageColours[] = {clRed, clLime, clBlue, clYellow};
// Make sets no indent, so this has to equal the tree's own default.
constexpr int kIndent = 19;
constexpr int kImage = 16;

std::uint32_t Px(std::int32_t c)
{
    // Swaps red and blue: a TColor has red in the low byte, the image has it in the high one. Red,
    // 0x0000FF, becomes 0xFF0000.
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

// The rows' height: the font's height and leading + 2, at least an image's, even.
int RowHeight()
{
    const platform::TEXTMETRICW tm = VclSceneSupport::DefaultFontMetrics();
    // Clearing the lowest bit rounds down: a font height of 17 without leading gives 19, then 18.
    // The result cannot fall below kImage, which is even.
    return std::max(int(tm.tmHeight + tm.tmExternalLeading) + 2, kImage) & ~1;
}

} // namespace

// Image i has colour i of kImageColours, which Expected uses to look the colour up. One bitmap is
// refilled for each image, so Add has to take the pixels during the call.
TCustomImageList* Squares(TComponent* owner)
{
    auto* images = Create<TImageList>(owner);
    TOwnedPtr<TBitmap> square = CreateOwned<TBitmap>();
    square->SetSize(kImage, kImage);
    for (TColor colour : kImageColours) {
        square->Canvas()->Brush()->SetColor(colour);
        square->Canvas()->FillRect(Rect(0, 0, kImage, kImage));
        images->Add(square, nullptr);
    }
    return images;
}

// The returned component owns the panel, the images and the tree. The caller must keep it for as
// long as it uses the window.
TOwnedPtr<TComponent> Make(platform::HWND* window)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* top = Create<VclControlsTest::TTestPanel>(owner.get());
    top->popup = true;
    top->SetBounds(kX, kY, kWidth, kHeight);
    TCustomImageList* images = Squares(owner.get());
    auto* tree = Create<TTreeView>(owner.get());
    tree->SetBorderStyle(TBorderStyle::bsNone);
    tree->SetAlign(alClient);
    tree->SetImages(images);
    tree->SetParent(top);
    TTreeNodes* items = tree->Items();
    // The same image for both states, so selecting a node does not change its square.
    const auto image = [](TTreeNode* node, int index) {
        node->SetImageIndex(index);
        node->SetSelectedIndex(index);
        return node;
    };
    TTreeNode* first = image(items->Add(nullptr, ""), 0);
    image(items->AddChild(first, ""), 1);
    TTreeNode* second = image(items->AddChild(first, ""), 2);
    TTreeNode* last = image(items->Add(nullptr, ""), 3);
    // Never expanded, so this child has no row. It is there to give its parent a button with a
    // plus.
    items->AddChild(last, "");
    // Opens this one level, which makes four visible rows.
    first->Expand(false);
    tree->SetSelected(second);
    *window = top->Handle();
    platform::ShowWindow(*window, platform::SW_SHOWNA);
    platform::SetFocus(tree->Handle());
    // RDW_UPDATENOW paints before the call returns, so the pixels are there without a message
    // loop.
    platform::RedrawWindow(*window, nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_ALLCHILDREN |
                               platform::RDW_UPDATENOW);
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    const std::uint32_t window = Px(std::int32_t(platform::GetSysColor(platform::COLOR_WINDOW)));
    const std::uint32_t line = Px(std::int32_t(platform::GetSysColor(platform::COLOR_GRAYTEXT)));
    const std::uint32_t ink = Px(std::int32_t(platform::GetSysColor(platform::COLOR_WINDOWTEXT)));
    const std::uint32_t highlight = Px(std::int32_t(platform::GetSysColor(platform::COLOR_HIGHLIGHT)));
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), window);
    const auto at = [&](int x, int y) -> std::uint32_t& { return image[std::size_t(y * kWidth + x)]; };
    // Right and bottom are excluded here, while `dots` includes both ends.
    const auto box = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                at(x, y) = colour;
    };
    // Dotted: the pixels of the segment (ends included) whose x + y is even.
    const auto dots = [&](int x1, int y1, int x2, int y2) {
        for (int x = x1; x <= x2; ++x)
            for (int y = y1; y <= y2; ++y)
                if (((x + y) & 1) == 0)
                    at(x, y) = line;
    };
    const int h = RowHeight();
    struct Row
    {
        int level;
        bool first, hasNext, button, expanded;
        int image;
        bool selected;
    };
    const Row rows[] = {
        {0, true, true, true, true, 0, false},
        {1, false, true, false, false, 1, false},
        {1, false, false, false, false, 2, true},
        {0, false, false, true, false, 3, false},
    };
    for (int i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        const int y = i * h, mid = y + h / 2;
        // Level 0 gives x0 = 19 and cx = 10; level 1 gives 38 and 29.
        const int x0 = (r.level + 1) * kIndent; // ShowRoot: roots have a column of lines
        const int cx = x0 - kIndent / 2;
        // The row's own line down from its middle (the first root's from there), on to
        // the next sibling; across to the column; the parent's line passing by.
        dots(cx, r.first ? mid : y, cx, r.hasNext ? y + h - 1 : mid);
        dots(cx, mid, x0 - 1, mid);
        if (r.level == 1)
            dots(kIndent - kIndent / 2, y, kIndent - kIndent / 2, y + h - 1); // the first root goes on
        // Drawn over the lines: a 9 x 9 box is cleared, then framed. The bar of 5 pixels is the
        // minus; a collapsed node gets the upright as well.
        if (r.button) {
            box(cx - 4, mid - 4, cx + 5, mid + 5, window);
            box(cx - 4, mid - 4, cx + 5, mid - 3, line);
            box(cx - 4, mid + 4, cx + 5, mid + 5, line);
            box(cx - 4, mid - 4, cx - 3, mid + 5, line);
            box(cx + 4, mid - 4, cx + 5, mid + 5, line);
            box(cx - 2, mid, cx + 3, mid + 1, ink);
            if (!r.expanded)
                box(cx, mid - 2, cx + 1, mid + 3, ink);
        }
        const int top = y + (h - kImage) / 2;
        box(x0, top, x0 + kImage, top + kImage, Px(ColorToRGB(kImageColours[r.image])));
        // The empty label: 4 pixels wide, highlighted and with the focus's dotted
        // frame (inverted where x + y is even) for the selection of the focused tree.
        const int left = x0 + kImage + 3, right = left + 4;
        if (r.selected) {
            box(left, y, right, y + h, highlight);
            // One pass over the frame inverts a corner once; four separate edges would invert it
            // twice and restore it. The mask keeps the unused top byte zero.
            for (int x = left; x < right; ++x)
                for (int yy = y; yy < y + h; ++yy)
                    if ((x == left || x == right - 1 || yy == y || yy == y + h - 1) && ((x + yy) & 1) == 0)
                        at(x, yy) = ~at(x, yy) & 0xFFFFFF;
        }
    }
    return image;
}

} // namespace VclTreeViewScene
