// The older general-purpose grid on a class-library form, worked through the forms'
// test driver: the column-widths text, clamping, selection by keys, wheel and mouse,
// the events around a selection, the scrolling operations and the registration.
#include "ovgrid.h"

#include "ovvclx_testcomponents.h"

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_objecttext.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/vcl/vcl_streams.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvGrid;
using Vcl::Testing::FormDriver;
using Lines = std::vector<std::string>;
using Widths = std::vector<int>;

// Gives entries such as "select 1,2". The tests compare these texts literally, so a change of
// format has to be made in the expected logs too.
std::string Cell(const char* what, int col, int row)
{
    return std::string(what) + " " + std::to_string(col) + "," + std::to_string(row);
}

// The wheel's hooks made reachable, so that a test reads what they answer.
class TTestOvGrid : public TOvGrid
{
public:
    using TOvGrid::DoMouseWheelDown;
    using TOvGrid::DoMouseWheelUp;
    using TOvGrid::TOvGrid;
};

// Records the grid's events; the switches make the handlers refuse or select.
struct Recorder : TObject
{
    Lines log;
    // Makes OnSelectingCell answer no; while it is false the handler leaves allow as the grid
    // passed it.
    bool refuse = false;
    bool raise = false; // OnSelectCell raises std::runtime_error
    int nestedRow = -1; // >= 0: OnSelectCell selects this row itself
    bool nestedAnswer = true;
    bool captured = false; // the grid held the mouse capture in OnClickCell

    void Selecting(TObject*, int col, int row, bool& allow)
    {
        log.push_back(Cell("selecting", col, row));
        if (refuse)
            allow = false;
    }
    // The entry is logged before the handler raises or selects, so the log shows the call even
    // when it ends in an exception.
    void Select(TObject* sender, int col, int row)
    {
        log.push_back(Cell("select", col, row));
        if (raise)
            throw std::runtime_error("select failed");
        // The answer is kept so that the test can check it after the outer selection has returned.
        if (nestedRow >= 0)
            nestedAnswer = static_cast<TOvGrid*>(sender)->SetSelectedRow(nestedRow);
    }
    void ClickCell(TObject* sender, TMouseButton, TShiftState, int col, int row)
    {
        log.push_back(Cell("click", col, row));
        // The capture has to be read inside the event, since the driver's click is over, button up
        // included, by the time the test looks.
        captured = platform::GetCapture() == static_cast<TOvGrid*>(sender)->Handle();
    }
    void Geometry(TObject*) { log.push_back("geometry"); }
    void Scroll(TObject*) { log.push_back("scroll"); }
    void ColWidth(TObject*) { log.push_back("colwidth"); }
    // The key is logged as the grid leaves it: 0 means that the grid consumed it, another value
    // that it is passed on.
    void Key(TObject*, std::uint16_t& key, TShiftState) { log.push_back("key " + std::to_string(key)); }
    void Draw(TObject*, int col, int row, const TRect&, TGridDrawState)
    {
        drawn.push_back(Cell("", col, row));
    }
    Lines drawn;
};

class OvGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->ClearTerminated_();
        form_ = CreateOwned<TForm>(nullptr);
        form_->SetName("frmGrid");
        form_->SetBorderStyle(bsNone);
        form_->SetBounds(20, 20, 500, 300);
        grid_ = Create<TTestOvGrid>(form_.get());
        grid_->SetName("grd");
        grid_->SetParent(form_.get());
        grid_->SetBorderStyle(bsNone);
        grid_->SetBounds(0, 0, 400, 200);
        form_->Show();
        driver_ = std::make_unique<FormDriver>();
        // Lets the messages from showing the form run out, so that they do not fall into a test's
        // log.
        driver_->RunUntilIdle();
    }
    // The form is released here and not left to the member destructors: events_ is declared after
    // form_ and would be destroyed first, while the grid's events still point to it.
    void TearDown() override
    {
        driver_.reset();
        form_.reset();
        Application->ProcessMessages();
    }
    // 5 columns and 20 rows, one fixed of each, the events recorded from now on.
    void Rows20()
    {
        // The row count is set before listening starts, so that its notices do not appear in the
        // log.
        grid_->SetRowCount(20);
        Listen();
    }
    // May be called again within a test: it sets the same handlers and empties the log. OnScroll
    // is not among them; the scrolling test attaches it itself.
    void Listen()
    {
        grid_->OnSelectingCell = {&events_, &Recorder::Selecting};
        grid_->OnSelectCell = {&events_, &Recorder::Select};
        grid_->OnClickCell = {&events_, &Recorder::ClickCell};
        grid_->OnGeometryChanged = {&events_, &Recorder::Geometry};
        grid_->OnColWidthChanged = {&events_, &Recorder::ColWidth};
        grid_->OnKeyDown = {&events_, &Recorder::Key};
        events_.log.clear();
    }
    Widths ColWidths()
    {
        Widths widths;
        for (int c = 0; c < grid_->ColCount(); ++c)
            widths.push_back(grid_->ColWidths(c));
        return widths;
    }
    // Copies the parsed array into a vector, which the expectations can compare and print.
    static Widths Parsed(const char* text)
    {
        const vosk::ArrayT<int> array = TOvGrid::GetColWidths(text);
        Widths widths;
        for (int i = 0; i < array.Count(); ++i)
            widths.push_back(array[i]);
        return widths;
    }
    // The wheel hooks take their point in screen coordinates, so the centre is worked out from the
    // grid's rectangle on the screen.
    TPoint ScreenCentre()
    {
        const TRect r = driver_->ScreenRectOf("frmGrid.grd");
        return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    TOwnedPtr<TForm> form_;
    TTestOvGrid* grid_ = nullptr;
    std::unique_ptr<FormDriver> driver_;
    Recorder events_;
};

TEST_F(OvGridTest, ColumnWidthsTextParsesAppliesAndWritesBack)
{
    struct Case
    {
        const char* text;
        Widths parsed;
        bool applied;
        Widths after; // from five columns of 64 in a grid 400 wide
    };
    // The widths that the loop below sets up before each text, and the base for counting the
    // changes.
    const Widths unchanged{64, 64, 64, 64, 64};
    // A width of 0 leaves its column alone, and numbers beyond the fifth column are dropped. One
    // separator at the end is accepted, but an empty or unreadable entry rejects the whole text:
    // "40;x" does not even set the first column.
    const Case cases[] = {
        {"64;64;64;64;64", {64, 64, 64, 64, 64}, true, unchanged},
        {"40;120;75", {40, 120, 75}, true, {40, 120, 75, 64, 64}},
        {"40;120;75;", {40, 120, 75}, true, {40, 120, 75, 64, 64}},
        {" 40 ; 120 ; 75 ", {40, 120, 75}, true, {40, 120, 75, 64, 64}},
        {"0;90", {0, 90}, true, {64, 90, 64, 64, 64}},
        {"0;900", {0, 900}, true, {64, 400, 64, 64, 64}}, // no wider than the grid
        {"1;2;3;4;5;6;7", {1, 2, 3, 4, 5, 6, 7}, true, {1, 2, 3, 4, 5}},
        {"12px;30", {12, 30}, true, {12, 30, 64, 64, 64}},
        {"0x20;50", {32, 50}, true, {32, 50, 64, 64, 64}}, // each number's own radix
        {"", {}, false, unchanged},
        {"40;;75", {}, false, unchanged},
        {"a;b", {}, false, unchanged},
        {"40;x", {}, false, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Puts all five columns back to 64, so that no case starts from the widths of the one
        // before. It comes before Listen, which clears the notices it may cause.
        grid_->SetDefaultColWidth(64);
        Listen();
        EXPECT_EQ(Parsed(c.text), c.parsed);
        EXPECT_EQ(grid_->ApplyColWidths(c.text), c.applied);
        EXPECT_EQ(ColWidths(), c.after);
        // One notice per column that changed.
        std::size_t changed = 0;
        // The comparison adds 1 for a column that differs: 40, 120, 75, 64, 64 against five times
        // 64 gives three notices. Applying "64;64;64;64;64" succeeds and gives none.
        for (std::size_t i = 0; i < c.after.size(); ++i)
            changed += c.after[i] != unchanged[i];
        EXPECT_EQ(events_.log, Lines(changed, "colwidth"));
    }

    grid_->SetColCount(3);
    ASSERT_TRUE(grid_->ApplyColWidths("40;120;75"));
    EXPECT_EQ(std::string(grid_->GetColWidthsAsString().c_str()), "40;120;75");
    grid_->SetFixedCols(0);
    grid_->SetColCount(1);
    // A single column is written as its number alone, without a separator.
    EXPECT_EQ(std::string(grid_->GetColWidthsAsString().c_str()), "40");
}

TEST_F(OvGridTest, RowHeightsAreClampedToTheMinimumAndTheRoomLeft)
{
    // Both sizes are asked of the system, since they can differ from one machine to another.
    const int edge = platform::GetSystemMetrics(platform::SM_CYEDGE);
    const int bar = platform::GetSystemMetrics(platform::SM_CYHSCROLL);
    grid_->SetHeight(100);
    Listen();

    // Set from inside the arranging: no geometry notice.
    grid_->SetMinRowHeights(30);
    EXPECT_EQ(grid_->RowHeights(2), 30);
    EXPECT_EQ(events_.log, Lines{});
    // The height asked for is below the minimum, so the row stays at 30, and the geometry notice
    // is sent all the same.
    grid_->SetRowHeights(2, 10);
    EXPECT_EQ(grid_->RowHeights(2), 30);
    EXPECT_EQ(events_.log, Lines{"geometry"});
    // -1 is the published default and means no minimum. The rows keep the 30 they were given,
    // which the room below counts on for the fixed row.
    grid_->SetMinRowHeights(-1);

    struct Case
    {
        int cols; // 5 fit into 400; 8 of 64 overflow
        TScrollStyle bars;
        int cap;
    };
    // The cap is what the fixed row and the two edges leave of the height: with an edge of 2
    // pixels it would be 100 - 30 - 4 = 66.
    const int room = 100 - 30 - 2 * edge; // the fixed row is 30 high now
    // The bar's height is taken off just when the columns overflow and ScrollBars allows a
    // horizontal bar. Five columns of 64 take 320 and fit; eight take 512 and do not.
    const Case cases[] = {
        {5, TScrollStyle::ssBoth, room},
        {8, TScrollStyle::ssBoth, room - bar},
        {8, TScrollStyle::ssHorizontal, room - bar},
        {8, TScrollStyle::ssVertical, room},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " columns, bars " + std::to_string(int(c.bars)));
        grid_->SetColCount(c.cols);
        grid_->SetScrollBars(c.bars);
        grid_->SetRowHeights(3, 500);
        EXPECT_EQ(grid_->RowHeights(3), c.cap);
        EXPECT_EQ(grid_->RowHeights(0), 30);
    }
}

TEST_F(OvGridTest, ColumnWidthsAreClampedToTheWidthLessTheVerticalBarWhenRowsOverflow)
{
    const int bar = platform::GetSystemMetrics(platform::SM_CXVSCROLL);
    struct Case
    {
        int rows; // 5 rows of 24 fit into 200; 20 overflow
        TScrollStyle bars;
        int cap;
    };
    // Twenty rows of 24 need 480 pixels and overflow the 200, which brings the vertical bar and
    // costs its width. With ssHorizontal there is no such bar, so the column may fill all 400.
    const Case cases[] = {
        {5, TScrollStyle::ssBoth, 400},
        {20, TScrollStyle::ssBoth, 400 - bar},
        {20, TScrollStyle::ssHorizontal, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, bars " + std::to_string(int(c.bars)));
        grid_->SetRowCount(c.rows);
        grid_->SetScrollBars(c.bars);
        grid_->SetColWidths(2, 1000);
        EXPECT_EQ(grid_->ColWidths(2), c.cap);
    }
    grid_->SetMinColWidths(70);
    // The minimum widens the columns of 64 to 70 and leaves column 2 at the 400 set by the last
    // case, which therefore has to stay last.
    EXPECT_EQ(ColWidths(), (Widths{70, 70, 400, 70, 70}));
}

TEST_F(OvGridTest, ArrowKeysAskThenReportAndPassTheEdgeToTheGrid)
{
    Rows20();
    driver_->Focus("frmGrid.grd");
    ASSERT_TRUE(grid_->selectCell(1, 1));
    events_.log.clear();
    driver_->PressKeys("Down");
    // The order matters: the grid asks, then reports the new cell, and OnKeyDown comes after both
    // with the key already set to 0.
    EXPECT_EQ(events_.log, (Lines{"selecting 1,2", "select 1,2", "key 0"}));
    EXPECT_EQ(grid_->SelectedRow(), 2);

    // On the last row Down reaches the grid as it was; Next is consumed, moving nothing.
    ASSERT_TRUE(grid_->selectCell(1, 19));
    // Remembered because a key pressed on the last row must not scroll the grid either.
    const int top = grid_->TopRow();
    struct Case
    {
        const char* key;
        std::string seen;
    };
    for (const Case& c : {Case{"Down", "key " + std::to_string(platform::VK_DOWN)}, Case{"PgDn", "key 0"}}) {
        SCOPED_TRACE(c.key);
        events_.log.clear();
        driver_->PressKeys(c.key);
        // The key is the sole entry: with no row to move to, neither selecting event is raised.
        EXPECT_EQ(events_.log, Lines{c.seen});
        EXPECT_EQ(grid_->SelectedRow(), 19);
        EXPECT_EQ(grid_->TopRow(), top);
    }
}

TEST_F(OvGridTest, HomeAndEndKeysSelectTheEdgeCells)
{
    Rows20();
    driver_->Focus("frmGrid.grd");
    struct Case
    {
        const char* keys;
        int col, row;
    };
    // All cases start from column 2, row 5. With Ctrl the keys change the row and keep the column,
    // without it the other way round. The first column and row reached are 1, since 0 is fixed.
    const Case cases[] = {
        {"Ctrl+Home", 2, 1}, {"Ctrl+End", 2, 19}, {"Home", 1, 5},
        {"End", 4, 5},       {"Right", 3, 5},     {"Up", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(grid_->selectCell(2, 5));
        driver_->PressKeys(c.keys);
        EXPECT_EQ(grid_->SelectedCol(), c.col);
        EXPECT_EQ(grid_->SelectedRow(), c.row);
        // The selected cell and the selection rectangle are read separately, and both must name
        // the same single cell.
        EXPECT_EQ(grid_->Selection(), (TGridRect{c.col, c.row, c.col, c.row}));
        EXPECT_TRUE(grid_->RowIsVisible(c.row));
    }
}

TEST_F(OvGridTest, ARefusedCellKeepsTheOldOneAndTheHandlerCannotSelectAnother)
{
    Rows20();
    ASSERT_TRUE(grid_->selectCell(2, 3));
    events_.refuse = true;
    EXPECT_FALSE(grid_->selectCell(3, 6));
    EXPECT_EQ(grid_->Selection(), (TGridRect{2, 3, 2, 3}));
    EXPECT_EQ(grid_->SelectedCol(), 2);
    EXPECT_EQ(grid_->SelectedRow(), 3);

    // Inside OnSelectCell every selection is refused; the outer one stands.
    events_.refuse = false;
    events_.nestedRow = 9;
    events_.log.clear();
    EXPECT_TRUE(grid_->SetSelectedRow(4));
    EXPECT_FALSE(events_.nestedAnswer);
    // The attempt to select row 9 is turned down before OnSelectingCell is raised, so the log has
    // no entry for 2,9.
    EXPECT_EQ(events_.log, (Lines{"selecting 2,4", "select 2,4"}));
    EXPECT_EQ(grid_->SelectedRow(), 4);
    EXPECT_EQ(grid_->Selection(), (TGridRect{2, 4, 2, 4}));

    // A handler that raises: the error passes, the old cell stays and selecting works
    // again afterwards.
    events_.nestedRow = -1;
    events_.raise = true;
    EXPECT_THROW(grid_->selectCell(3, 7), std::runtime_error);
    EXPECT_EQ(grid_->SelectedRow(), 4);
    EXPECT_EQ(grid_->Selection(), (TGridRect{2, 4, 2, 4}));
    events_.raise = false;
    // This succeeds just if the block on nested selections was lifted when the exception passed
    // through; otherwise the grid would refuse selections from then on.
    EXPECT_TRUE(grid_->selectCell(3, 7));
    EXPECT_EQ(grid_->SelectedRow(), 7);

    // A fixed or too large column and row are normalised before anybody is asked.
    events_.log.clear();
    EXPECT_TRUE(grid_->selectCell(0, 99));
    // The fixed column 0 becomes -1, meaning no column, and row 99 becomes the last row, 19. The
    // handlers get these values and not the ones passed in.
    EXPECT_EQ(events_.log, (Lines{"selecting -1,19", "select -1,19"}));
}

TEST_F(OvGridTest, GainingAndLosingTheFocusRepaintsTheWholeSelectedRow)
{
    Rows20();
    TOvGrid* other = Create<TOvGrid>(form_.get());
    other->SetName("grdOther");
    other->SetBounds(0, 220, 100, 60);
    other->SetParent(form_.get());
    ASSERT_TRUE(grid_->selectCell(2, 3));
    driver_->Focus("frmGrid.grd");
    // What the focus change leaves to repaint, read before the loop paints it: the
    // row from its first cell to the line after its last.
    const TRect first = grid_->CellRect(0, 3), last = grid_->CellRect(4, 3);
    // The grid has the focus at this point, so the first pass takes it away and the second gives
    // it back.
    for (platform::HWND to : {other->Handle(), grid_->Handle()}) {
        SCOPED_TRACE(to == grid_->Handle() ? "gained" : "lost");
        // Clears what is still waiting to be painted, so that the update rectangle read below
        // comes from the focus change alone.
        platform::ValidateRect(grid_->Handle(), nullptr);
        platform::SetFocus(to);
        platform::RECT dirty{};
        platform::GetUpdateRect(grid_->Handle(), &dirty, false);
        EXPECT_LE(dirty.left, first.left);
        EXPECT_LE(dirty.top, first.top);
        // CellRect ends before the line, so the line's own pixel needs the + 1. The checks ask for
        // at least the row; a larger area passes too.
        EXPECT_GE(dirty.right, last.right + 1);
        EXPECT_GE(dirty.bottom, last.bottom + 1);
        // Painting is finished before the focus moves again, so the second pass starts clean.
        driver_->RunUntilIdle();
    }
}

TEST_F(OvGridTest, TheWheelMovesTheSelectionByOneRowOverTheGridOnly)
{
    Rows20();
    ASSERT_TRUE(grid_->selectCell(1, 5));
    // 120 is one notch of the wheel, and a negative value turns it towards the user, which moves
    // the selection down by one row.
    driver_->Wheel("frmGrid.grd", -120);
    EXPECT_EQ(grid_->SelectedRow(), 6);
    driver_->Wheel("frmGrid.grd", 120);
    EXPECT_EQ(grid_->SelectedRow(), 5);

    ASSERT_TRUE(grid_->selectCell(1, 19));
    const int top = grid_->TopRow();
    events_.log.clear();
    driver_->Wheel("frmGrid.grd", -120);
    // Called directly as well, because the driver's wheel does not show the answer. On the last
    // row it is false, and no cell is asked about.
    EXPECT_FALSE(grid_->DoMouseWheelDown({}, ScreenCentre()));
    EXPECT_EQ(events_.log, Lines{});
    EXPECT_EQ(grid_->SelectedRow(), 19);
    EXPECT_EQ(grid_->TopRow(), top);

    // The rectangle from the client origin takes both its edges.
    const TPoint origin = grid_->ClientOrigin();
    struct Case
    {
        TPoint at;
        bool outside;
    };
    // The grid is 400 by 200, so the point at exactly 400, 200 still counts as over it, while 401
    // across or one pixel above the origin does not.
    const Case cases[] = {
        {{origin.x + 400, origin.y + 200}, false},
        {{origin.x + 401, origin.y + 10}, true},
        {{origin.x + 10, origin.y - 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x - origin.x) + "," + std::to_string(c.at.y - origin.y));
        // Over the grid the hook answers false and moves the selection from row 19 to 18. Outside
        // it answers true and the selection stays.
        EXPECT_EQ(grid_->DoMouseWheelUp({}, c.at), c.outside);
        EXPECT_EQ(grid_->SelectedRow(), c.outside ? 19 : 18);
        // Back to the last row, so that the next case does not start from the row that this one
        // moved to.
        ASSERT_TRUE(grid_->selectCell(1, 19));
    }
}

TEST_F(OvGridTest, AClickOnAPartlyShownRowScrollsItInSelectsItAndEndsTheCapture)
{
    Rows20();
    // Rows of 24 and a line: 7 whole rows below the fixed one, the eighth cut off.
    grid_->SetScrollBars(TScrollStyle::ssNone);
    // Eight rows of 25 pixels, the fixed one included, fill 200. The remaining 10 show the top of
    // row 8, which is why the bottom whole row is 7.
    grid_->SetHeight(25 * 8 + 10);
    driver_->RunUntilIdle();
    ASSERT_EQ(grid_->GetBottomRow(), 7);

    // At y = 205 the click falls on the cut-off row 8. The top row moves from 1 to 2 to show it
    // whole, and x = 100 lies in column 1, which spans 65 to 128.
    driver_->Click("frmGrid.grd", TPoint{100, 25 * 8 + 5});
    EXPECT_EQ(grid_->TopRow(), 2);
    EXPECT_EQ(grid_->SelectedRow(), 8);
    EXPECT_EQ(grid_->SelectedCol(), 1);
    EXPECT_EQ(events_.log, (Lines{"selecting 1,8", "select 1,8", "click 1,8"}));
    EXPECT_FALSE(events_.captured);

    // A whole row: no scroll, the capture stays until the button goes up.
    events_.log.clear();
    // y = 80 is in the third row below the fixed one's place, and with the top row now 2 that is
    // row 4. x = 150 lies in column 2, which starts at 130.
    driver_->Click("frmGrid.grd", TPoint{150, 25 * 3 + 5});
    EXPECT_EQ(events_.log, (Lines{"selecting 2,4", "select 2,4", "click 2,4"}));
    EXPECT_TRUE(events_.captured);

    // A fixed cell is reported as it is and selects nothing.
    events_.log.clear();
    driver_->Click("frmGrid.grd", TPoint{10, 10});
    // No "selecting" entry: a fixed cell raises the click event alone and row 4 stays selected.
    EXPECT_EQ(events_.log, Lines{"click 0,0"});
    EXPECT_EQ(grid_->SelectedRow(), 4);
}

TEST_F(OvGridTest, ScrollingOperationsStopAtTheFixedRowsAndTheLastTopRow)
{
    Rows20();
    const int visible = grid_->VisibleRowCount();
    // The highest top row that still fills the grid. It is worked out from the measured count
    // because the visible rows depend on the height of the scroll bar.
    const int lastTop = 20 - visible;
    struct Case
    {
        const char* what;
        void (*scroll)(TOvGrid&);
        int top;
    };
    // The start is top row 10. Row 4 lies above the view and becomes the top row, row 12 is
    // already visible and moves nothing, and row 3 cannot be the last visible row without passing
    // the fixed row, so the top stops at 1.
    const Case cases[] = {
        {"MakeRowLastVisible(3)", [](TOvGrid& g) { g.MakeRowLastVisible(3); }, 1},
        {"ScrollBy(-50)", [](TOvGrid& g) { g.ScrollBy(-50); }, 1},
        {"ScrollBy(-3)", [](TOvGrid& g) { g.ScrollBy(-3); }, 7},
        {"ScrollBy(50)", [](TOvGrid& g) { g.ScrollBy(50); }, lastTop},
        {"MakeRowVisible(4)", [](TOvGrid& g) { g.MakeRowVisible(4); }, 4},
        {"MakeRowVisible(12)", [](TOvGrid& g) { g.MakeRowVisible(12); }, 10},
        {"MakeRowFirstVisible(12)", [](TOvGrid& g) { g.MakeRowFirstVisible(12); }, std::min(12, lastTop)},
        {"MakeRowFirstVisible(19)", [](TOvGrid& g) { g.MakeRowFirstVisible(19); }, lastTop},
        {"MakeRowLastVisible(19)", [](TOvGrid& g) { g.MakeRowLastVisible(19); }, lastTop},
        {"MakeRowVisible(0)", [](TOvGrid& g) { g.MakeRowVisible(0); }, 10}, // a fixed row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same top row, since the expected values depend on it.
        grid_->SetTopRow(10);
        ASSERT_EQ(grid_->TopRow(), 10);
        c.scroll(*grid_);
        EXPECT_EQ(grid_->TopRow(), c.top);
    }
    grid_->SetTopRow(10);
    grid_->MakeRowLastVisible(15);
    EXPECT_EQ(grid_->GetBottomRow(), 15);

    // One OnScroll per step.
    grid_->SetTopRow(10);
    grid_->OnScroll = {&events_, &Recorder::Scroll};
    events_.log.clear();
    grid_->ScrollBy(-4);
    // Four rows up give four notices, not one for the whole move.
    EXPECT_EQ(events_.log, Lines(4, "scroll"));

    // Columns: 12 of 64 in 400 pixels.
    grid_->SetColCount(12);
    // Twelve columns of 64 do not fit into 400, so the last one is brought in at the right edge.
    // Column 2 is then off to the left and comes back as the leftmost.
    grid_->MakeColVisible(11);
    EXPECT_EQ(grid_->GetRightCol(), 11);
    grid_->MakeColVisible(2);
    EXPECT_EQ(grid_->LeftCol(), 2);
}

TEST_F(OvGridTest, ScrollingBeyondTheCountsIsAnAssertion)
{
    Rows20();
    struct Case
    {
        const char* condition;
        void (*scroll)(TOvGrid&);
    };
    // Each index is the first one past the end: column 5 of five, row 20 of twenty. The condition
    // is compared as text, so rewording the assertion in the grid breaks this test.
    const Case cases[] = {
        {"col < ColCount", [](TOvGrid& g) { g.MakeColVisible(5); }},
        {"row < RowCount", [](TOvGrid& g) { g.MakeRowVisible(20); }},
        {"row < RowCount", [](TOvGrid& g) { g.MakeRowFirstVisible(20); }},
        {"row < RowCount", [](TOvGrid& g) { g.MakeRowLastVisible(20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const std::string text = KelmarTest::RaisedText([&] { c.scroll(*grid_); });
        EXPECT_EQ(KelmarTest::AssertedCondition(text), c.condition);
        EXPECT_NE(text.find("ovgrid"), std::string::npos) << text;
    }
}

TEST_F(OvGridTest, PublishedDefaultsAndThePalettePage)
{
    // A second grid is needed because the fixture has already changed properties of its own.
    TOvGrid* fresh = Create<TOvGrid>(form_.get());
    fresh->SetName("grdFresh");
    fresh->SetParent(form_.get());
    EXPECT_TRUE(fresh->ControlStyle().Contains(csOpaque));
    struct Case
    {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"ColCount", "5"},
        {"RowCount", "5"},
        {"DefaultRowHeight", "24"},
        {"FixedCols", "1"},
        {"FixedRows", "1"},
        {"Options", "[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goRangeSelect]"},
        {"ScrollBars", "ssBoth"},
        {"MinRowHeight", "-1"},
        {"MinColWidth", "-1"},
        {"DefaultDrawing", "True"},
        {"ParentFont", "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is compared in the text form of a published property, so sets and enumerations
        // are spelled by their names.
        EXPECT_EQ(driver_->PropertyOf("frmGrid.grdFresh", c.name), c.value);
    }

    orvBasePkg::Ovgrid::Register();
    EXPECT_EQ(GetClass("TOvGrid"), TOvGrid::ClassInfo());
    bool onPage = false;
    // The palette may hold entries of other classes, so a match anywhere in the list is enough.
    for (const TPaletteEntry& entry : GetPaletteEntries())
        onPage |= entry.Class == TOvGrid::ClassInfo() && std::string(entry.Page.c_str()) == "orv Old";
    EXPECT_TRUE(onPage);
}

TEST_F(OvGridTest, AFormFileRestoresTheGridAndStoresOnlyWhatDiffers)
{
    // The reader finds the class by its name in the text, so it has to be registered before the
    // form is read.
    orvBasePkg::Ovgrid::Register();
    // These lines serve twice, as the input and as the text expected back, so they must be spelled
    // exactly as the writer puts them, down to the spaces and the order of the options.
    const Lines set = {"ColCount = 8", "FixedRows = 2", "MinColWidth = 50",
                       "Options = [goVertLine, goRowSelect]", "ScrollBars = ssNone"};
    TOwnedPtr<TComponent> root = CreateOwned<TComponent>(nullptr);
    ReadForm(root.get(), FormText({{"grdRead", set, "TOvGrid"}}));
    auto* read = dynamic_cast<TOvGrid*>(root->FindComponent("grdRead"));
    // Stops the test if no component of that name and class was created, before the pointer is
    // used.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ColCount(), 8);
    EXPECT_EQ(read->FixedRows(), 2);
    EXPECT_EQ(read->MinColWidth(), 50);
    EXPECT_EQ(read->Options(), (TGridOptions{goVertLine, goRowSelect}));
    EXPECT_EQ(read->ScrollBars(), TScrollStyle::ssNone);

    TMemoryStream binary;
    binary.WriteComponent(read);
    // The conversion reads from the current position, which stands at the end after writing.
    binary.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&binary, &text);
    // The stream's memory has no closing zero, so the length is passed along.
    const std::string written(static_cast<const char*>(text.Memory()), std::size_t(text.Size()));
    // The indent and the line end are part of the search, so that "ColCount = 8" is not found
    // within a longer name or number.
    for (const std::string& line : set)
        EXPECT_NE(written.find("  " + line + "\r\n"), std::string::npos) << line << " in\n" << written;
    // These properties kept their defaults, so the writer must leave them out.
    for (const char* name : {"RowCount", "DefaultRowHeight", "FixedCols", "MinRowHeight", "DefaultDrawing"})
        EXPECT_EQ(written.find(std::string("  ") + name + " ="), std::string::npos) << name << " in\n"
                                                                                    << written;
}

} // namespace
} // namespace OvVclxTest
