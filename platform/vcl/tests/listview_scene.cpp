#include "listview_scene.h"

#include "scene_support.h"
#include "treeview_scene.h"

#include <platform/vcl/comctrls.h>
#include <platform/vcl/grids.h>

#include <algorithm>

namespace VclListViewScene {

namespace {

using namespace Vcl;
using VclSceneSupport::Px;
using VclSceneSupport::Sys;

constexpr int kColumns[] = {70, 90};
constexpr int kRows = 3, kSelected = 1;
constexpr TColor kImageColours[] = {clRed, clLime, clBlue}; // the rows' images, of Squares
constexpr int kCols = 4, kGridRows = 3, kCellWidth = 40, kCellHeight = 10;
constexpr TColor kCellColours[] = {clMaroon, clGreen,   clOlive, clNavy, clPurple, clTeal,
                                   clYellow, clFuchsia, clAqua,  clRed,  clLime,   clBlue};

struct Geometry
{
    int header, row, list; // the header's and a row's heights, the list's
};

Geometry Measure()
{
    const int t = int(VclSceneSupport::DefaultFontMetrics().tmHeight);
    const int row = std::max(t + 4, 16 + 1);
    return {t + 6, row, t + 6 + kRows * row + 2};
}

// The grid of the scene: each cell filled in its colour over the default drawing.
class TColourGrid : public TCustomGrid
{
public:
    explicit TColourGrid(TComponent* owner) : TCustomGrid(owner) {}

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState) override
    {
        Canvas()->Brush()->SetColor(kCellColours[row * kCols + col]);
        Canvas()->FillRect(rect);
    }
};

} // namespace

TOwnedPtr<TComponent> Make(platform::HWND* window)
{
    const Geometry g = Measure();
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* top = VclSceneSupport::TopLevel(owner.get(), kX, kY, kWidth, kHeight, clBtnFace);

    auto* list = Create<TListView>(owner.get());
    list->SetBorderStyle(TBorderStyle::bsNone);
    list->SetViewStyle(vsReport);
    list->SetGridLines(true);
    list->SetHideSelection(false);
    list->SetSmallImages(VclTreeViewScene::Squares(owner.get()));
    list->SetBounds(0, 0, kWidth, g.list);
    for (int w : kColumns)
        list->Columns()->Add()->SetWidth(w);
    for (int i = 0; i < kRows; ++i)
        list->Items()->Add()->SetImageIndex(i);
    list->SetParent(top);
    list->SetSelected(list->Items()->Item(kSelected));

    auto* grid = Create<TColourGrid>(owner.get());
    grid->SetBorderStyle(TBorderStyle::bsNone);
    grid->SetScrollBars(TScrollStyle::ssNone);
    grid->SetColCount(kCols);
    grid->SetRowCount(kGridRows);
    grid->SetDefaultColWidth(kCellWidth);
    grid->SetDefaultRowHeight(kCellHeight);
    grid->SetBounds(0, g.list, kWidth, kHeight - g.list);
    grid->SetParent(top);

    VclSceneSupport::Show(top, window);
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    const Geometry g = Measure();
    const std::uint32_t window = Sys(platform::COLOR_WINDOW), face = Sys(platform::COLOR_BTNFACE);
    VclSceneSupport::Picture image(kWidth, kHeight, window);

    // The header: the face, and a raised push button for each column.
    image.Box(0, 0, kWidth, g.header, face);
    int x = 0;
    for (int w : kColumns) {
        image.Button(x, 0, x + w, g.header, false);
        x += w;
    }
    // The rows: the image 2 pixels in, centred in the row; the selected row's empty
    // label (the rest of the first column) in the face, the list being unfocused.
    for (int i = 0; i < kRows; ++i) {
        const int y = g.header + i * g.row, top = y + (g.row - 16) / 2;
        image.Box(2, top, 18, top + 16, Px(kImageColours[i]));
        if (i == kSelected)
            image.Box(18, y, kColumns[0], y + g.row, face);
    }
    // The grid lines over them: each row's bottom across the client, down to its end,
    // and each column's right edge.
    for (int y = g.header + g.row - 1; y < g.list; y += g.row)
        image.Box(0, y, kWidth, y + 1, face);
    x = 0;
    for (int w : kColumns) {
        x += w;
        image.Box(x - 1, g.header, x, g.list, face);
    }

    // The grid: each cell in its colour with the lines on its right and bottom (black
    // along the fixed cells, silver between the others), the fixed cells with a raised
    // inner edge whose top-left lines, drawn last, own the corners; clWindow after.
    for (int row = 0; row < kGridRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const int left = col * (kCellWidth + 1), top = g.list + row * (kCellHeight + 1);
            const int right = left + kCellWidth, bottom = top + kCellHeight;
            const bool fixed = row == 0 || col == 0;
            image.Box(left, top, right, bottom, Px(kCellColours[row * kCols + col]));
            if (fixed) {
                image.Box(left, bottom - 1, right, bottom, Sys(platform::COLOR_BTNSHADOW));
                image.Box(right - 1, top, right, bottom, Sys(platform::COLOR_BTNSHADOW));
                image.Box(left, top, right, top + 1, Sys(platform::COLOR_BTNHIGHLIGHT));
                image.Box(left, top, left + 1, bottom, Sys(platform::COLOR_BTNHIGHLIGHT));
            }
            const std::uint32_t line = fixed ? Px(clBlack) : Px(clSilver);
            image.Box(right, top, right + 1, bottom + 1, line);
            image.Box(left, bottom, right + 1, bottom + 1, line);
        }
    return image.pixels;
}

} // namespace VclListViewScene
