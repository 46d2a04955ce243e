// List boxes on a shown form: owner draw with its measures and pixels, the rows
// under a point, selection by the mouse in an extended list, updates, re-creation
// and the items' errors.
#include "graphics_test_util.h"
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

namespace {

using namespace Vcl;
using VclGraphicsTest::Px;
using VclStdTest::StdControlsTest;
using VclTest::Raised;
using Events = std::vector<std::string>;

// Counts the WM_PAINT its window gets and answers the owner-draw events.
class TTestListBox : public TListBox
{
public:
    using TListBox::TListBox;
    int paints = 0;
    Events calls;
    // The height comes in as the default and goes out as 16, 20 and 24 for the rows 0, 1 and 2.
    // Rows of different heights show whether a position was really summed up from the answers.
    void Measure(TWinControl*, int index, int& height)
    {
        calls.push_back("measure " + std::to_string(index) + " " + std::to_string(height));
        height = 16 + index * 4;
    }
    // Records the state and fills the row with the canvas's brush as it finds it. The colours that
    // the test sees are therefore those the list box prepared before the event.
    void Draw(TWinControl*, int index, TRect rect, TOwnerDrawState state)
    {
        std::string line = "draw " + std::to_string(index);
        if (state.Contains(odSelected))
            line += " odSelected";
        if (state.Contains(odFocused))
            line += " odFocused";
        calls.push_back(line);
        Canvas()->FillRect(rect);
    }
    void KeyDown(TObject*, std::uint16_t& key, TShiftState)
    {
        calls.push_back("key " + std::to_string(key));
        // A key set to 0 counts as handled, so the control does nothing more with it.
        key = 0;
    }
    void WndProc(TMessage& message) override
    {
        // The comparison adds 1 for a WM_PAINT and 0 for another message, before the list box
        // handles it.
        paints += message.Msg == platform::WM_PAINT;
        TListBox::WndProc(message);
    }
};

using ListBoxTest = StdControlsTest;

TEST_F(ListBoxTest, OwnerDrawnRowsAreMeasuredPlacedAndPaintedAsTheEventsSay)
{
    auto* list = Make<TTestListBox>("List1", form_, 10, 10);
    list->SetWidth(200);
    list->SetStyle(lbOwnerDrawVariable);
    // The handlers are connected before the items are added, because a row is measured when its
    // item comes in.
    list->OnMeasureItem = TMeasureItemEvent(list, &TTestListBox::Measure);
    list->OnDrawItem = TDrawItemEvent(list, &TTestListBox::Draw);
    list->HandleNeeded();
    for (const char* s : {"eins", "zwei", "drei"})
        list->Items()->Add(s);
    // One measure for each item, and the height handed in is the default of 16 and not the answer
    // for the row before.
    EXPECT_EQ(list->calls, (Events{"measure 0 16", "measure 1 16", "measure 2 16"}));

    const int width = list->ClientWidth();
    const TRect row2 = list->ItemRect(2);
    // Row 2 begins below the rows of 16 and 20 pixels, at 36, and its own 24 pixels end it at 60.
    EXPECT_EQ(std::vector<int>({row2.left, row2.top, row2.right, row2.bottom}),
              std::vector<int>({0, 36, width, 60}));
    struct Case
    {
        TPoint at;
        bool existing;
        int row;
    };
    // The point at y = 40 lies between 36 and 60, so in row 2. At y = 90, below the last row, the
    // answer is -1 when an existing row is wanted, and otherwise 3, the number of items.
    const Case cases[] = {{{5, 40}, true, 2}, {{5, 5}, true, 0}, {{5, 90}, true, -1}, {{5, 90}, false, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(list->ItemAtPos(c.at, c.existing), c.row) << c.at.y << " " << c.existing;

    list->SetItemIndex(1);
    list->SetFocus();
    // Forgets the measures and earlier draws, so that what is found below comes from this repaint.
    list->calls.clear();
    platform::InvalidateRect(list->Handle(), nullptr, 1);
    WinTest::Pump();
    EXPECT_NE(std::find(list->calls.begin(), list->calls.end(), "draw 1 odSelected odFocused"),
              list->calls.end());
    const auto pixels = WinTest::Pixels(list->Handle());
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * width + x)]; };
    // The inverted colour is the selection's blue taken from 255: 255 - 0, 255 - 120 and 255 -
    // 215.
    const std::uint32_t blue = Px(0, 120, 215), inverted = Px(255, 135, 40), white = Px(255, 255, 255);
    // The three points lie in the rows 0, 1 and 2, which cover y from 0, 16 and 36.
    EXPECT_EQ(at(50, 8), white);
    EXPECT_EQ(at(50, 26), blue);
    EXPECT_EQ(at(50, 45), white);
    // The dotted focus frame on row 1's edge: every other pixel inverted.
    std::set<std::uint32_t> edge;
    // y = 16 is the top line of row 1. The set keeps the different colours found there, so it must
    // hold both, and no third one.
    for (int x = 0; x < width; ++x)
        edge.insert(at(x, 16));
    EXPECT_EQ(edge, (std::set<std::uint32_t>{blue, inverted}));

    list->Items()->Clear();
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(ListBoxTest, AnUpdatePaintsOnceAtItsEnd)
{
    auto* list = Make<TTestListBox>("List1", form_, 10, 10);
    WinTest::Pump();
    // Making and showing the list has painted it already, so the count starts again here.
    list->paints = 0;
    list->Items()->BeginUpdate();
    for (int i = 0; i < 100; ++i)
        list->Items()->Add(AnsiString(std::to_string(i).c_str()));
    // The messages are handled in the middle of the update, so a repaint already asked for would
    // be counted here.
    WinTest::Pump();
    EXPECT_EQ(list->paints, 0);
    list->Items()->EndUpdate();
    WinTest::Pump();
    EXPECT_EQ(list->paints, 1);
    EXPECT_EQ(list->Count(), 100);
}

TEST_F(ListBoxTest, AnExtendedListSelectsByTheMouseAndKeepsItsSelectionAcrossRecreation)
{
    auto* list = Make<TTestListBox>("List1", form_, 10, 10);
    list->SetMultiSelect(true);
    list->SetStyle(lbOwnerDrawFixed);
    // A known row height lets the click below find its row: row 2 is hit at y = 2 * 13 + 6 = 32,
    // about the middle.
    list->SetItemHeight(13);
    list->OnKeyDown = TKeyEvent(list, &TTestListBox::KeyDown);
    list->OnClick = log_.OnClick();
    for (const char* s : {"a", "b", "c", "d"})
        list->Items()->Add(s);
    const auto click = [&](int row, int modifier) {
        if (modifier)
            WinTest::Key(modifier, true);
        ClickAt(list->Handle(), 5, row * 13 + 6);
        if (modifier)
            WinTest::Key(modifier, false);
        VclFocusTest::Run();
    };
    // The plain click selects row 0, the one with Shift extends that to rows 0 to 2, and the one
    // with Ctrl takes row 1 out again. Rows 0 and 2 remain.
    click(0, 0);
    click(2, platform::VK_SHIFT);
    click(1, platform::VK_CONTROL);
    const auto selected = [&] {
        std::vector<int> rows;
        for (int i = 0; i < list->Count(); ++i)
            if (list->Selected(i))
                rows.push_back(i);
        return rows;
    };
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(log_.Take(), (Events{"List1 OnClick", "List1 OnClick", "List1 OnClick"}));
    EXPECT_EQ(list->SelCount(), 2);

    // In a list with multiple selection this moves the focused row. It raises no click and leaves
    // the selected rows alone, as the checks after the keys show.
    list->SetItemIndex(3);
    EXPECT_TRUE(log_.Take().empty());
    EXPECT_EQ(list->ItemIndex(), 3);

    // Ctrl+A taken by OnKeyDown reaches no native key handling.
    list->calls.clear();
    WinTest::Key(platform::VK_CONTROL, true);
    WinTest::Tap('A');
    WinTest::Key(platform::VK_CONTROL, false);
    VclFocusTest::Run();
    // 65 is the key 'A'. It is searched for because the Ctrl key goes through the same handler.
    EXPECT_NE(std::find(list->calls.begin(), list->calls.end(), "key 65"), list->calls.end());
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(list->ItemIndex(), 3);

    // The border is part of the window's style, so this makes the window again. The items, the
    // selected rows, the focused row and the top row have to be carried over.
    list->SetBorderStyle(bsNone);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(list->ItemIndex(), 3);
    EXPECT_EQ(list->TopIndex(), 0);
    EXPECT_EQ(list->Count(), 4);
}

TEST_F(ListBoxTest, ItemsRaiseForSortedInsertsAndIndexesOutOfRange)
{
    // The same rules have to hold for items in a window and for those kept by the object, so the
    // first pass has no parent.
    for (bool windowed : {false, true}) {
        TListBox* list = Make<TListBox>(windowed ? "ListW" : "ListL", windowed ? form_ : nullptr, 10, 10);
        list->SetSorted(true);
        for (const char* s : {"c", "a", "b"})
            list->Items()->Add(s);
        EXPECT_EQ(VclTest::Str(list->Items()->Strings(0)), "a") << windowed;
        EXPECT_EQ(Raised([&] { list->Items()->Insert(0, "x"); }),
                  "EStringListError: Operation not allowed on sorted list")
            << windowed;
        EXPECT_EQ(Raised([&] { list->Items()->Strings(5); }),
                  "EStringListError: List index out of bounds (5)")
            << windowed;
        // The refused calls left the three items as they were.
        EXPECT_EQ(list->Count(), 3) << windowed;
    }
}

TEST_F(ListBoxTest, ColorFillsTheRowsItDoesNotOwnerDraw)
{
    TListBox* list = Make<TListBox>("List1", form_, 10, 10);
    list->SetColor(clAqua);
    list->Items()->Add("x");
    platform::InvalidateRect(list->Handle(), nullptr, 1);
    WinTest::Pump();
    const auto pixels = WinTest::Pixels(list->Handle());
    const int width = list->ClientWidth();
    // y = 60 lies below the only row, in the empty part of the list. The next point is inside that
    // row, near the right edge and clear of the "x", so both areas must have the list's colour.
    EXPECT_EQ(pixels[std::size_t(60 * width + 50)], Px(0, 255, 255));
    EXPECT_EQ(pixels[std::size_t(3 * width + width - 5)], Px(0, 255, 255));
}

} // namespace
