// The grid on the fixture's X server: a bsNone form of 200 x 120 at (40, 30) filled
// by a grid of 4 columns and 6 rows whose owner paints each cell in its column's
// colour and the selected cell highlighted; two Down keys move the selection to
// (1, 3).
#include "ovgrid.h"
#include "ovvclx_scene_capture.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using orvBasePkg::TOvGrid;
using OvVclxScene::At;
using OvVclxScene::Rgb;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

// Indexed by column, so there must be an entry for each of the grid's four columns. Neighbours
// differ in colour, which lets a pixel tell its column.
constexpr TColor kColumnColours[] = {clYellow, clRed, clLime, clBlue};
constexpr std::uint32_t kLine = 0x00C0C0C0; // the lines between non-fixed cells

// Canvas is made public so that Painter, which is no descendant, can draw on it.
class TSceneGrid : public TOvGrid
{
public:
    using TCustomControl::Canvas;
    using TOvGrid::TOvGrid;
};

struct Painter : TObject
{
    // The highlight is worked out from the grid's own selection and not from the draw state, which
    // stays unused. The cast needs a TSceneGrid as sender, and that is the class the handler is
    // attached to.
    void Draw(TObject* sender, int col, int row, const TRect& rect, TGridDrawState)
    {
        auto* grid = static_cast<TSceneGrid*>(sender);
        const bool selected = col == grid->SelectedCol() && row == grid->SelectedRow();
        grid->Canvas()->Brush()->SetColor(selected ? clHighlight : kColumnColours[col]);
        grid->Canvas()->FillRect(rect);
    }
};

TEST(OvGridScene, TheSelectedCellIsHighlightedWhereCellRectSaysBetweenTheLines)
{
    Application->Initialize();
    FormDriver driver;
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmScene");
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 30, 200, 120);
    auto* grid = Create<TSceneGrid>(form.get());
    grid->SetName("grd");
    grid->SetBorderStyle(bsNone);
    grid->SetScrollBars(TScrollStyle::ssNone);
    grid->SetColCount(4);
    grid->SetRowCount(6);
    grid->SetDefaultColWidth(40);
    grid->SetDefaultRowHeight(18);
    grid->SetBounds(0, 0, 200, 120);
    Painter painter;
    grid->OnDrawCell = {&painter, &Painter::Draw};
    grid->SetParent(form.get());
    form->Show();
    // The driver finds the grid by the names set above.
    driver.Focus("frmScene.grd");
    ASSERT_TRUE(grid->selectCell(1, 1));
    driver.PressKeys("Down");
    driver.PressKeys("Down");
    ASSERT_EQ(grid->SelectedRow(), 3);

    const Picture scene = Vcl::Testing::CaptureScene(driver, *form);
    ASSERT_EQ(scene.width, 200);
    ASSERT_EQ(scene.height, 120);
    // A line of one pixel follows each cell, so column 1 starts at 1 * 41 = 41 and row 3 at 3 * 19
    // = 57. Right and bottom, 81 and 75, are exclusive and fall on the lines.
    const TRect cell = grid->CellRect(1, 3);
    ASSERT_EQ((std::vector<int>{cell.left, cell.top, cell.right, cell.bottom}),
              (std::vector<int>{41, 57, 81, 75}));
    // Inside the focus rectangle the cell is all highlight.
    for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
        for (int x = cell.left + 1; x < cell.right - 1; ++x)
            ASSERT_EQ(At(scene, x, y), Rgb(clHighlight)) << x << "," << y;
    struct Probe
    {
        const char* what;
        int x, y;
        std::uint32_t pixel;
    };
    // The points are derived from the cell: right + 5 = 86 lies in column 2, which is lime, and
    // top - 5 = 52 lies in row 2 of the same column, which is red because it is not selected.
    const Probe probes[] = {
        {"the cell right of it", cell.right + 5, cell.top + 5, Rgb(clLime)},
        {"the cell above it", cell.left + 5, cell.top - 5, Rgb(clRed)},
        {"the line right of it", cell.right, cell.top + 5, kLine},
        {"the line below it", cell.left + 5, cell.bottom, kLine},
        {"a fixed cell", 5, 5, Rgb(clYellow)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(At(scene, p.x, p.y), p.pixel);
    }

    const Picture offscreen = Vcl::Testing::OffscreenPicture(form->Handle());
    EXPECT_EQ(offscreen.width, scene.width);
    EXPECT_EQ(offscreen.height, scene.height);
    // The offscreen picture must match the captured one in each pixel, not just at the points
    // probed above.
    EXPECT_TRUE(offscreen.pixels == scene.pixels);
}

} // namespace
