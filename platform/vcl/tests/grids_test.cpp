// The grid base through a test subclass that publishes what the system's grids
// publish and records DrawCell, SelectCell and the …Changed calls: geometry, the
// current cell, scrolling, painting and bad input.
#include "controls_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"

#include <platform/vcl/grids.h>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Records the calls the grid makes to its virtual methods as strings and counts, so a test can
// compare both their order and their number. Tests clear the records themselves before the step
// they measure.
class TTestGrid : public TCustomGrid
{
public:
    explicit TTestGrid(TComponent* owner) : TCustomGrid(owner) {}

    std::vector<std::string> drawn; // "c,r" with "F", "S", "C" for the state
    std::vector<std::string> asked; // SelectCell's cells
    bool allow = true;
    int colWidthsChanged = 0, rowHeightsChanged = 0, topLeftChanged = 0;
    // Fills each cell in a colour of its own instead of recording nothing else.
    bool paintColours = false;

    using TCustomControl::Canvas;

protected:
    // The letters are added in the fixed order F, S, C, so a selected cell of a focused grid reads
    // 1,1SC. Nothing is painted here, so pixels read by a test come from the grid's own painting.
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override
    {
        std::string s = std::to_string(col) + "," + std::to_string(row);
        if (state.Contains(gdFixed))
            s += "F";
        if (state.Contains(gdSelected))
            s += "S";
        if (state.Contains(gdFocused))
            s += "C";
        drawn.push_back(s);
    }
    bool SelectCell(int col, int row) override
    {
        asked.push_back(std::to_string(col) + "," + std::to_string(row));
        return allow;
    }
    void ColWidthsChanged() override
    {
        ++colWidthsChanged;
        TCustomGrid::ColWidthsChanged();
    }
    void RowHeightsChanged() override
    {
        ++rowHeightsChanged;
        TCustomGrid::RowHeightsChanged();
    }
    void TopLeftChanged() override
    {
        ++topLeftChanged;
        TCustomGrid::TopLeftChanged();
    }
};

class GridTest : public ::testing::Test
{
protected:
    // No border and no scroll bars make the client area the full 380 x 200, so the tests can work
    // out cell positions from 0,0. The grid keeps its default five columns and five rows, one of
    // each fixed, with cells of 64 x 24.
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        host_ = Create<TTestPanel>(owner_.get());
        host_->popup = true;
        host_->SetBounds(100, 100, 400, 300);
        grid_ = Create<TTestGrid>(owner_.get());
        grid_->SetBorderStyle(TBorderStyle::bsNone);
        grid_->SetScrollBars(TScrollStyle::ssNone);
        grid_->SetBounds(0, 0, 380, 200);
        grid_->SetParent(host_);
        // Shows the host without activating it, so the grid has no focus until a test gives it.
        platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
        WinTest::Pump();
    }
    void TearDown() override
    {
        owner_.reset();
        WinTest::Pump();
    }
    platform::POINT Screen(int x, int y)
    {
        platform::POINT p{x, y};
        platform::ClientToScreen(grid_->Handle(), &p);
        return p;
    }
    static ::DWORD Later()
    {
        static ::DWORD time = 11'000'000;
        // The variable is static, so time runs on through all tests. Steps of two seconds keep two
        // presses on one spot from being joined into a double click.
        return time += 2000;
    }
    void Repaint()
    {
        // Cleared before the window is invalidated, so that just this paint is recorded;
        // UpdateWindow paints before it returns and no pump is needed.
        grid_->drawn.clear();
        platform::InvalidateRect(grid_->Handle(), nullptr, true);
        platform::UpdateWindow(grid_->Handle());
    }

    TOwnedPtr<TComponent> owner_;
    TTestPanel* host_ = nullptr;
    TTestGrid* grid_ = nullptr;
};

TEST_F(GridTest, MouseCoordAndCellRectFollowTheWidthsAndLines)
{
    struct Case
    {
        // One column takes 65 pixels and one row 25, line included. The first case is x 199 and y
        // 54: 199 / 65 gives column 3 and 54 / 25 gives row 2. A point outside the cells gives -1
        // for both parts, even where one of them would be in range.
        int x, y, col, row;
    } cases[] = {
        {64 + 2 * 65 + 5, 24 + 25 + 5, 3, 2}, // cells of 64 + 1 line by 24 + 1
        {0, 0, 0, 0},
        {64, 24, 0, 0}, // the line belongs to the cell before it
        {65, 25, 1, 1},
        {5 * 65 + 3, 10, -1, -1}, // right of the last column
        {10, 5 * 25 + 3, -1, -1}, // below the last row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const TGridCoord at = grid_->MouseCoord(c.x, c.y);
        EXPECT_EQ(at.X, c.col);
        EXPECT_EQ(at.Y, c.row);
    }
    // Column 2 starts at 2 x 65 = 130 and row 3 at 3 x 25 = 75; the right and bottom edges, 194
    // and 99, leave out the line.
    EXPECT_EQ(grid_->CellRect(2, 3), Rect(130, 75, 194, 99));
    EXPECT_EQ(grid_->VisibleColCount(), 4);
    EXPECT_EQ(grid_->VisibleRowCount(), 4);
}

TEST_F(GridTest, AClickAsksSelectCellFirstAndARefusalKeepsTheCell)
{
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        grid_->allow = allow;
        grid_->asked.clear();
        WinTest::Click(Screen(64 + 2 * 65 + 5, 24 + 25 + 5), Later());
        WinTest::Pump();
        EXPECT_EQ(grid_->asked, std::vector<std::string>{"3,2"});
        EXPECT_EQ(grid_->Col(), allow ? 3 : 1);
        EXPECT_EQ(grid_->Row(), allow ? 2 : 1);
    }
    // Down at the last row leaves the cell where it is; Ctrl+Home goes to the first row.
    grid_->SetRow(4);
    platform::SetFocus(grid_->Handle());
    WinTest::Tap(platform::VK_DOWN);
    WinTest::Pump();
    EXPECT_EQ(grid_->Row(), 4);
    WinTest::Tap(platform::VK_UP);
    WinTest::Pump();
    EXPECT_EQ(grid_->Row(), 3);
    WinTest::Key(platform::VK_CONTROL, true);
    WinTest::Tap(platform::VK_HOME);
    WinTest::Key(platform::VK_CONTROL, false);
    WinTest::Pump();
    EXPECT_EQ(grid_->Row(), 1);
    EXPECT_EQ(grid_->Col(), 3);
}

TEST_F(GridTest, ACancelledPressNeitherExtendsTheSelectionNorKeepsTheCapture)
{
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        // The first pass leaves 1,1 to 3,3 selected, so the second must start again from one cell.
        // The record is cleared after these setters so that it holds the mouse's cells alone.
        grid_->SetRow(1);
        grid_->SetCol(1);
        grid_->asked.clear();
        WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, Screen(65 + 5, 25 + 5), Later());
        WinTest::Pump();
        if (cancel)
            platform::SendMessageW(grid_->Handle(), platform::WM_CANCELMODE, 0, 0);
        EXPECT_EQ(platform::GetCapture() == grid_->Handle(), !cancel);
        // A move with the button down asks for 3,3 and extends the selection to it; after
        // WM_CANCELMODE the same move asks nothing.
        WinTest::MoveTo(Screen(3 * 65 + 5, 3 * 25 + 5), Later());
        WinTest::Pump();
        WinTest::Button(platform::MOUSEEVENTF_LEFTUP, Screen(3 * 65 + 5, 3 * 25 + 5), Later());
        WinTest::Pump();
        const std::vector<std::string> asked =
            cancel ? std::vector<std::string>{"1,1"} : std::vector<std::string>{"1,1", "3,3"};
        EXPECT_EQ(grid_->asked, asked);
        EXPECT_EQ(grid_->Selection(), cancel ? (TGridRect{1, 1, 1, 1}) : (TGridRect{1, 1, 3, 3}));
    }
}

TEST_F(GridTest, ScrollingAndSizesTellTheirChangedCallsOnce)
{
    grid_->SetHeight(80); // two rows below the fixed one fit: the last top row is 3
    WinTest::Pump();
    grid_->topLeftChanged = 0;
    grid_->SetTopRow(2);
    EXPECT_EQ(grid_->topLeftChanged, 1);
    EXPECT_EQ(grid_->TopRow(), 2);
    EXPECT_EQ(grid_->CellRect(1, 1), Rect(0, 0, 0, 0));
    // The setters clamp to the nearest end.
    for (auto [asked, kept] : {std::pair{9, 3}, {0, 1}}) {
        // Rows 3 and 4 fill the space below the fixed row, so 9 becomes 3; row 0 is fixed and
        // cannot be a top row, so 0 becomes 1.
        grid_->SetTopRow(asked);
        EXPECT_EQ(grid_->TopRow(), kept) << asked;
    }
    grid_->SetLeftCol(9);
    EXPECT_EQ(grid_->LeftCol(), 1); // every column fits
    grid_->colWidthsChanged = 0;
    grid_->SetColWidths(2, 100);
    EXPECT_EQ(grid_->colWidthsChanged, 1);
    EXPECT_EQ(grid_->ColWidths(2), 100);
    EXPECT_EQ(grid_->ColWidths(3), 64);
}

TEST_F(GridTest, DrawCellRunsOncePerVisibleCellWithItsState)
{
    Repaint();
    // All 5 x 5 cells are in view, fixed ones included. They come row by row, so cell 1,1 is at 1
    // x 5 + 1 = 6.
    ASSERT_EQ(grid_->drawn.size(), 25u);
    EXPECT_EQ(grid_->drawn[0], "0,0F");
    EXPECT_EQ(grid_->drawn[1], "1,0F");
    EXPECT_EQ(grid_->drawn[5], "0,1F");
    EXPECT_EQ(grid_->drawn[6], "1,1S");
    EXPECT_EQ(grid_->drawn[7], "2,1");
    platform::SetFocus(grid_->Handle());
    WinTest::Pump();
    Repaint();
    ASSERT_EQ(grid_->drawn.size(), 25u);
    EXPECT_EQ(grid_->drawn[6], "1,1SC");
}

TEST_F(GridTest, ThePixelsOfFixedCellsLinesAndTheCurrentCell)
{
    grid_->SetColCount(3);
    grid_->SetRowCount(3);
    grid_->SetDefaultColWidth(20);
    grid_->SetDefaultRowHeight(10);
    WinTest::Pump();
    auto pixelAt = [&](int x, int y) {
        // Paints what is pending first, or the pixels read could be those before the last change.
        platform::UpdateWindow(grid_->Handle());
        const std::vector<std::uint32_t> pixels = WinTest::Pixels(grid_->Handle());
        return pixels[std::size_t(y * grid_->ClientWidth() + x)];
    };
    using WinTest::Px;
    EXPECT_EQ(pixelAt(5, 5), Px(platform::GetSysColor(platform::COLOR_BTNFACE)));
    EXPECT_EQ(pixelAt(0, 0), Px(platform::GetSysColor(platform::COLOR_BTNHIGHLIGHT)));
    // Columns now take 21 pixels and rows 11, line included. x 20 is the line after the fixed
    // column, while 41 is the line after column 1, between ordinary cells, and has another colour.
    EXPECT_EQ(pixelAt(20, 5), 0x000000u);
    EXPECT_EQ(pixelAt(41, 25), 0xC0C0C0u);
    // 30,15 lies inside the current cell 1,1, which spans x 21 to 40 and y 11 to 20. It is
    // highlighted without the focus, takes the window colour with it, and goDrawFocusSelected
    // brings the highlight back.
    EXPECT_EQ(pixelAt(30, 15), Px(platform::GetSysColor(platform::COLOR_HIGHLIGHT)));
    platform::SetFocus(grid_->Handle());
    WinTest::Pump();
    EXPECT_EQ(pixelAt(30, 15), Px(platform::GetSysColor(platform::COLOR_WINDOW)));
    grid_->SetOptions(grid_->Options() + TGridOptions{goDrawFocusSelected});
    WinTest::Pump();
    EXPECT_EQ(pixelAt(30, 15), Px(platform::GetSysColor(platform::COLOR_HIGHLIGHT)));
}

// The grid's own refusals, which the shared helper does not name.
std::string GridRefusal(const std::function<void()>& f)
{
    // Catches this one exception type alone; any other goes on to googletest and fails the test.
    try {
        f();
    } catch (const EInvalidGridOperation& e) {
        return e.what();
    }
    return "nothing raised";
}

TEST_F(GridTest, BadIndexesAndFixedCountsAreRefusedAndChangeNothing)
{
    EXPECT_EQ(VclTest::Raised([&] { grid_->ColWidths(7); }), "EListError: List index out of bounds (7)");
    EXPECT_EQ(VclTest::Raised([&] { grid_->SetRowHeights(-1, 5); }),
              "EListError: List index out of bounds (-1)");
    // Five fixed columns of five, or one row with one fixed, would leave no ordinary cell. The
    // counts read afterwards show that the refused value was not kept.
    EXPECT_EQ(GridRefusal([&] { grid_->SetFixedCols(5); }),
              "Fixed column count must be less than column count");
    EXPECT_EQ(grid_->FixedCols(), 1);
    EXPECT_EQ(GridRefusal([&] { grid_->SetRowCount(1); }), "Fixed row count must be less than row count");
    EXPECT_EQ(grid_->RowCount(), 5);
}

} // namespace
