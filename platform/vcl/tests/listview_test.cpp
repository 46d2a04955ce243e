// The list view: items with and without a window, columns and their automatic widths,
// the events of selection, checks and deletion in their order, sorting, finding, the
// view styles' geometry and the window made again, on a top-level test panel.
#include "controls_test_classes.h"
#include "listview_scene.h"
#include "scene_test_util.h"
#include "treeview_scene.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"

#include <platform/vcl/comctrls.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Copies by explicit length, so a zero byte inside the text would be kept. A null c_str() is
// swapped for "", because std::string may not be built from a null pointer even with length 0.
std::string Str(const AnsiString& s)
{
    return std::string(s.c_str() ? s.c_str() : "", std::size_t(s.Length()));
}

// Any value other than ctText and ctImage reads as ctState.
const char* KindOf(TItemChange c)
{
    return c == ctText ? "ctText" : c == ctImage ? "ctImage" : "ctState";
}

// Records the list's events as "OnChange a ctState" in order.
class Recorder : public TObject
{
public:
    std::vector<std::string> log;
    // When set, SelectItem flips the item's check from inside the selection event, to show that
    // changing an item there works and is reported.
    bool toggleOnSelect = false;
    TListView* list = nullptr;

    // The log starts from this call, so tests hook after adding items and showing the window to
    // keep setup events out. The list's events point at this object, which must therefore outlive
    // them.
    void Hook(TListView* lv)
    {
        list = lv;
        lv->OnChange = TLVChangeEvent(this, &Recorder::Changed);
        lv->OnSelectItem = TLVSelectItemEvent(this, &Recorder::SelectItem);
        lv->OnDeletion = TLVDeletedEvent(this, &Recorder::Deletion);
        lv->OnColumnClick = TLVColumnClickEvent(this, &Recorder::ColumnClick);
        lv->OnDblClick = TNotifyEvent(this, &Recorder::DblClick);
    }
    void Changed(TObject*, TListItem* item, TItemChange change)
    {
        // The caption is read when the event arrives. Renaming i1 to "one" logs "OnChange one
        // ctText", so the new text is already in the item by then.
        log.push_back("OnChange " + Str(item->Caption()) + " " + KindOf(change));
    }
    void SelectItem(TObject*, TListItem* item, bool selected)
    {
        log.push_back("OnSelectItem " + Str(item->Caption()) + (selected ? " true" : " false"));
        // The selection line is pushed first because SetChecked raises OnChange before it returns.
        // Selecting an unchecked b thus logs "OnSelectItem b true" and then "OnChange b ctState".
        if (toggleOnSelect && selected)
            item->SetChecked(!item->Checked());
    }
    void Deletion(TObject*, TListItem* item) { log.push_back("OnDeletion " + Str(item->Caption())); }
    void ColumnClick(TObject*, TListColumn* column)
    {
        log.push_back("OnColumnClick " + Str(column->Caption()));
    }
    void DblClick(TObject*)
    {
        TListItem* s = list->Selected();
        // Needs at least one sub-item on the selected item, since Strings(0) raises on a bad
        // index. Item "two" with sub-item "doc two" gives "OnDblClick two doc two".
        log.push_back("OnDblClick " + (s ? Str(s->Caption()) + " " + Str(s->SubItems()->Strings(0)) : "nil"));
    }
};

// Builds a list on a popup panel but leaves showing it to each test, so items, columns and
// properties can be set before there is a visible window. Input helpers work in screen coordinates
// and take explicit times.
class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        host_ = Create<TTestPanel>(owner_.get());
        host_->popup = true;
        host_->SetBounds(100, 100, 400, 300);
        list_ = Create<TListView>(owner_.get());
        // Without a border the client width equals the list's width, which the width sums in the
        // tests rely on: 300 pixels here, 340 after widening by 40.
        list_->SetBorderStyle(TBorderStyle::bsNone);
        list_->SetBounds(0, 0, 300, 200);
        list_->SetParent(host_);
        rec_ = CreateOwned<Recorder>();
    }
    void TearDown() override
    {
        // The controls go first, while rec_ is still alive, because destroying the list can still
        // raise hooked events. Left to the destructor, the order would be the reverse: rec_ is
        // declared last and so would be freed first.
        owner_.reset();
        WinTest::Pump();
    }
    void Show()
    {
        // SW_SHOWNA shows the panel without activating it, so tests that send keys to the list
        // itself call SetFocus first.
        platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
        WinTest::Pump();
    }
    // Returns the items in the order of the arguments, which is not always the list's order: under
    // stText, "b", "A", "c" come back in that order while the list holds A, b, c. The list owns
    // the items, so the pointers end with Clear.
    std::vector<TListItem*> Add(std::initializer_list<const char*> captions)
    {
        std::vector<TListItem*> out;
        for (const char* c : captions) {
            TListItem* item = list_->Items()->Add();
            item->SetCaption(c);
            out.push_back(item);
        }
        return out;
    }
    // The order of the item objects. Comparing it with WindowCaptions shows whether objects and
    // window agree after sorting or after a new window.
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        for (int i = 0; i < list_->Items()->Count(); ++i)
            out.push_back(Str(list_->Items()->Item(i)->Caption()));
        return out;
    }
    // The window's own texts in its order.
    std::vector<std::string> WindowCaptions()
    {
        std::vector<std::string> out;
        const auto n = int(platform::SendMessageW(list_->Handle(), platform::LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // Zeroed, so a request that fails reads as an empty caption. The 64 units include the
            // terminating zero, leaving room for 63 characters.
            char16_t buffer[64] = {};
            platform::LVITEMW it{};
            it.mask = platform::LVIF_TEXT;
            it.iItem = i;
            it.pszText = buffer;
            it.cchTextMax = 64;
            platform::SendMessageW(list_->Handle(), platform::LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
            // Narrows each UTF-16 unit to one char, which keeps the value up to U+00FF: U+00E9
            // becomes the byte E9 that the label editing test expects.
            out.push_back(std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer)));
        }
        return out;
    }
    // Turns a point in the list's client area into the screen point the mouse helpers take. Points
    // outside are allowed: (-50, -50) is used to move the pointer off the list.
    platform::POINT Screen(int x, int y)
    {
        platform::POINT p{x, y};
        platform::ClientToScreen(list_->Handle(), &p);
        return p;
    }
    // The code picks the part to hit. With check boxes on, drLabel aims at the text, so the click
    // selects instead of toggling the box.
    platform::POINT Centre(TListItem* item, TDisplayCode code)
    {
        const TRect r = item->DisplayRect(code);
        return Screen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The error list of the forms: an auto-sized "Error" and a right-aligned
    // "Document" of width -2 filling the rest, whole-row selection, read-only, no
    // column clicks.
    void ErrorList()
    {
        list_->SetViewStyle(vsReport);
        list_->SetRowSelect(true);
        list_->SetReadOnly(true);
        list_->SetColumnClick(false);
        TListColumn* error = list_->Columns()->Add();
        error->SetCaption("Error");
        error->SetAutoSize(true);
        TListColumn* document = list_->Columns()->Add();
        document->SetCaption("Document");
        document->SetAlignment(taRightJustify);
        // The -2 is kept as the stored width, which the form file test reads back through
        // StoredWidth_, while Width() gives the pixels in use once the list is shown.
        document->SetWidth(-2);
    }
    // Gives each separate gesture a time 2000 ms after the last, well past the usual double-click
    // time of 500 ms, so two gestures never merge. The counter is static and keeps rising across
    // tests; steps within one gesture add small offsets to one value.
    static ::DWORD Later()
    {
        static ::DWORD time = 9'000'000;
        return time += 2000;
    }

    // Owns host_ and list_, which are plain pointers valid until TearDown resets it. The recorder
    // is held apart so that it can outlast them.
    TOwnedPtr<TComponent> owner_;
    TTestPanel* host_ = nullptr;
    TListView* list_ = nullptr;
    TOwnedPtr<Recorder> rec_;
};

TEST_F(ListViewTest, AReportListFillsItsLastColumnDoubleClicksAndClicksItsHeader)
{
    ErrorList();
    TListColumn* error = list_->Columns()->Items(0);
    TListColumn* document = list_->Columns()->Items(1);
    for (const char* row : {"one", "two"}) {
        TListItem* item = list_->Items()->Add();
        item->SetCaption(row);
        item->SubItems()->Add(AnsiString("doc ") + row);
    }
    Show();
    rec_->Hook(list_);
    // The two columns together must end at the client edge. When the list grows from 300 to 340
    // pixels the sum has to follow.
    auto rightEdge = [&] { return error->Width() + document->Width(); };
    EXPECT_EQ(rightEdge(), list_->ClientWidth());
    list_->SetWidth(list_->Width() + 40);
    WinTest::Pump();
    EXPECT_EQ(rightEdge(), 340);
    EXPECT_EQ(list_->Items()->Item(1)->SubItems()->Strings(0), "doc two");

    TListItem* two = list_->Items()->Item(1);
    const ::DWORD t = Later();
    WinTest::Click(Centre(two, drLabel), t);
    // The same point 50 ms later makes this the second half of a double click. A fresh Later()
    // here would give two single clicks.
    WinTest::Click(Centre(two, drLabel), t + 50);
    WinTest::Pump();
    // Counts one line instead of comparing the whole log, because the clicks also record selection
    // and state changes.
    EXPECT_EQ(std::count(rec_->log.begin(), rec_->log.end(), "OnDblClick two doc two"), 1)
        << ::testing::PrintToString(rec_->log);

    // The header: nothing without ColumnClick, the column with it.
    for (bool click : {false, true}) {
        SCOPED_TRACE(click);
        list_->SetColumnClick(click);
        WinTest::Pump();
        rec_->log.clear();
        // In the header's own client coordinates: 10 pixels past the first column's width lies in
        // "Document". The conversion must therefore go through the header's window, which is
        // fetched again in each pass after ColumnClick has been set.
        platform::POINT p{error->Width() + 10, 5};
        platform::ClientToScreen(reinterpret_cast<platform::HWND>(
                                     platform::SendMessageW(list_->Handle(), platform::LVM_GETHEADER, 0, 0)),
                                 &p);
        WinTest::Click(p, Later());
        WinTest::Pump();
        EXPECT_EQ(rec_->log,
                  click ? std::vector<std::string>{"OnColumnClick Document"} : std::vector<std::string>{});
    }
    // The items, their sub-items and the widths came back with the window.
    EXPECT_EQ(WindowCaptions(), (std::vector<std::string>{"one", "two"}));
}

class BySubItem : public TObject
{
public:
    void Compare(TObject*, TListItem* a, TListItem* b, std::intptr_t, int& result)
    {
        // The minus sign makes the order descending by the first sub-item, ignoring captions.
        // Sub-items 1, 3, 2 of x, y, z give y, z, x, an order that sorting by caption could not
        // produce.
        result = -AnsiCompareText(a->SubItems()->Strings(0), b->SubItems()->Strings(0));
    }
};

TEST_F(ListViewTest, SortingOrdersObjectsAndWindowAlikeAndKeepsTextSortedOnInsert)
{
    list_->SetViewStyle(vsReport);
    list_->Columns()->Add();
    list_->Columns()->Add();
    for (auto [caption, sub] : {std::pair{"x", "1"}, {"y", "3"}, {"z", "2"}}) {
        TListItem* item = list_->Items()->Add();
        item->SetCaption(caption);
        item->SubItems()->Add(sub);
    }
    Show();
    BySubItem by;
    list_->OnCompare = TLVCompareEvent(&by, &BySubItem::Compare);
    list_->AlphaSort();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"y", "z", "x"}));
    EXPECT_EQ(WindowCaptions(), Captions());
    // The items added below have no sub-items, and Compare reads sub-item 0, so the handler is
    // removed before text sorting begins.
    list_->OnCompare = {};

    list_->Items()->Clear();
    list_->SetSortType(stText);
    Add({"b", "A", "c"});
    EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(WindowCaptions(), Captions());
    // A changed caption goes to its place.
    list_->Items()->Item(0)->SetCaption("d");
    // The renamed item was "A" at index 0; as "d" it belongs after b and c, so it moves to the end
    // in both orders.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(WindowCaptions(), Captions());
}

TEST_F(ListViewTest, CheckBoxesToggleFromTheHandlerTheBoxAndSpaceAndSurviveANewWindow)
{
    list_->SetViewStyle(vsList);
    list_->SetCheckboxes(true);
    list_->SetShowColumnHeaders(false);
    const auto items = Add({"a", "b", "c"});
    Show();
    rec_->Hook(list_);
    rec_->toggleOnSelect = true;
    platform::SetFocus(list_->Handle());
    WinTest::Pump();
    // Taking the focus may change item states, so the log is emptied after it and holds just what
    // the click causes.
    rec_->log.clear();

    WinTest::Click(Centre(items[1], drLabel), Later());
    WinTest::Pump();
    EXPECT_EQ(rec_->log,
              (std::vector<std::string>{"OnChange b ctState", "OnSelectItem b true", "OnChange b ctState"}));
    EXPECT_TRUE(items[1]->Checked());

    // The box toggles without selecting.
    rec_->log.clear();
    const TRect bounds = items[2]->DisplayRect(drBounds);
    // Eight pixels in from the left edge of the bounds falls on the check box, before the label.
    WinTest::Click(Screen(bounds.left + 8, (bounds.top + bounds.bottom) / 2), Later());
    WinTest::Pump();
    // toggleOnSelect is still on, so had the click also selected c, the handler would have flipped
    // the check back to false.
    EXPECT_TRUE(items[2]->Checked());
    EXPECT_FALSE(items[2]->Selected());
    EXPECT_EQ(list_->Selected(), items[1]);

    // Space toggles the focused item.
    WinTest::Tap(platform::VK_SPACE, Later());
    WinTest::Pump();
    // The handler had checked b and the box click left the focus there, so Space clears b's check.
    // With a checked next, the states are true, false, true, a mix that a blanket reset of all
    // boxes could not reproduce.
    EXPECT_FALSE(items[1]->Checked());
    items[0]->SetChecked(true);

    // Switching the boxes off and on again puts the window through two changes of style; the
    // checks and the selection must come back from the items.
    list_->SetCheckboxes(false);
    list_->SetCheckboxes(true);
    WinTest::Pump();
    EXPECT_EQ((std::vector<bool>{items[0]->Checked(), items[1]->Checked(), items[2]->Checked()}),
              (std::vector<bool>{true, false, true}));
    EXPECT_EQ(list_->Selected(), items[1]);
}

TEST_F(ListViewTest, StateChangesComeInOrderAndClearingUnderNoRedrawTellsEachItem)
{
    list_->SetViewStyle(vsList);
    const auto items = Add({"i0", "i1", "i2"});
    Show();
    list_->SetSelected(items[0]);
    rec_->Hook(list_);
    rec_->log.clear();
    list_->SetSelected(items[2]);
    // The old item is deselected before the new one is selected. The last two state changes have
    // no OnSelectItem because they are the focus moving from i0 to i2, as the next check confirms.
    // No pumping is needed: the events arrive inside SetSelected.
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChange i0 ctState", "OnSelectItem i0 false",
                                                   "OnChange i2 ctState", "OnSelectItem i2 true",
                                                   "OnChange i0 ctState", "OnChange i2 ctState"}));
    EXPECT_EQ(list_->ItemFocused(), items[2]);

    rec_->log.clear();
    items[1]->SetCaption("one");
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChange one ctText"}));

    rec_->log.clear();
    // Stops painting in the window, yet Clear must still report every deletion, in list order and
    // with captions readable, the changed one included. Redrawing is turned on again at the end.
    platform::SendMessageW(list_->Handle(), platform::WM_SETREDRAW, 0, 0);
    list_->Items()->Clear();
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnDeletion i0", "OnDeletion one", "OnDeletion i2"}));
    EXPECT_EQ(list_->Items()->Count(), 0);
    platform::SendMessageW(list_->Handle(), platform::WM_SETREDRAW, 1, 0);
}

TEST_F(ListViewTest, FindCaptionIgnoresCaseAndSelectedFocusesWithAndWithoutAWindow)
{
    const auto items = Add({"Alpha", "Beta", "Gamma"});
    // The pass without a window has to come first, as Show creates it for the rest of the test.
    for (bool window : {false, true}) {
        SCOPED_TRACE(window);
        if (window)
            Show();
        // The flags are partial, inclusive and wrap. "bet" matches Beta with partial alone, and a
        // search for "alpha" from index 1 reaches item 0 only by wrapping.
        EXPECT_EQ(list_->FindCaption(0, "beta", false, true, false), items[1]);
        EXPECT_EQ(list_->FindCaption(0, "bet", true, true, false), items[1]);
        EXPECT_EQ(list_->FindCaption(0, "bet", false, true, false), nullptr);
        EXPECT_EQ(list_->FindCaption(1, "alpha", false, false, false), nullptr);
        EXPECT_EQ(list_->FindCaption(1, "alpha", false, false, true), items[0]);
        list_->SetSelected(list_->FindCaption(0, "gamma", false, true, false));
        EXPECT_EQ(list_->Selected(), items[2]);
        EXPECT_EQ(list_->ItemFocused(), items[2]);
        EXPECT_EQ(list_->SelCount(), 1);
        // Clears the selection so that the pass with a window cannot succeed on what the first
        // pass left.
        list_->SetSelected(nullptr);
    }
    // Selection made without a window comes into the window.
    EXPECT_EQ(Str(list_->Items()->Item(1)->Caption()), "Beta");
}

TEST_F(ListViewTest, EachViewStylePlacesItemThreeWhereGetItemAtFindsIt)
{
    // Gives the items an image size, without which drIcon could be empty and the midpoint hit test
    // below would mean nothing.
    list_->SetSmallImages(VclTreeViewScene::Squares(owner_.get()));
    list_->Columns()->Add()->SetWidth(100);
    Add({"a", "b", "c", "d", "e"});
    Show();
    TListItem* three = list_->Items()->Item(3);
    for (TViewStyle style : {vsReport, vsList, vsSmallIcon, vsIcon}) {
        SCOPED_TRACE(int(style));
        list_->SetViewStyle(style);
        WinTest::Pump();
        const TRect r = three->DisplayRect(drIcon);
        ASSERT_GT(r.right, r.left);
        const TRect first = list_->Items()->Item(0)->DisplayRect(drIcon);
        const TRect cell = list_->Items()->Item(0)->DisplayRect(drBounds);
        if (style == vsReport || style == vsList) {
            // Row 3 of the first column, below the header in report view.
            EXPECT_EQ(r.left, first.left);
            // Item 3 is the fourth, so three whole rows lie between it and the first: rows of 17
            // pixels would put it 51 lower.
            EXPECT_EQ(r.top - first.top, 3 * (cell.bottom - cell.top));
            EXPECT_EQ(first.top > 0, style == vsReport);
        } else {
            // Cell 3 of the first row: 75 pixels apart in icon view.
            EXPECT_EQ(r.top, first.top);
            // In icon view that makes 225 pixels; in small icon view the step is the width of item
            // 0's own bounds.
            EXPECT_EQ(r.left - first.left, 3 * (style == vsIcon ? 75 : cell.right - cell.left));
        }
        EXPECT_EQ(list_->GetItemAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), three);
    }
}

TEST_F(ListViewTest, BadIndexesRaiseAndTheClassRecordPublishesTheDefaults)
{
    Add({"a", "b", "c"});
    EXPECT_EQ(VclTest::Raised([&] { list_->Items()->Item(3); }), "EListError: List index out of bounds (3)");
    // The refused insert must leave no item behind, which the count of 3 afterwards checks.
    EXPECT_EQ(VclTest::Raised([&] { list_->Items()->Insert(5); }),
              "EListError: List index out of bounds (5)");
    EXPECT_EQ(list_->Items()->Count(), 3);
    // The fixture leaves these properties alone, so their defaults show here.
    EXPECT_EQ(list_->ViewStyle(), vsIcon);
    EXPECT_TRUE(list_->ColumnClick());
    EXPECT_TRUE(list_->HideSelection());
    EXPECT_FALSE(list_->MultiSelect());
    EXPECT_TRUE(list_->ShowColumnHeaders());
    EXPECT_EQ(list_->Columns()->Add()->Width(), 50);
    // GetPropInfo finds published properties through the class's run-time type information, so a
    // null result would mean the name is not published.
    const TPropInfo* view = GetPropInfo(list_->ClassType(), "ViewStyle");
    ASSERT_NE(view, nullptr);
    EXPECT_NE(GetPropInfo(list_->ClassType(), "Columns"), nullptr);
    EXPECT_NE(GetPropInfo(list_->ClassType(), "OnSelectItem"), nullptr);
}

} // namespace

namespace {

TEST_F(ListViewTest, TheFormFileKeepsTheColumnsAndTheProperties)
{
    list_->SetName("List1");
    ErrorList();
    // Registration changes a table shared by the whole process, so the test takes the class out
    // again at its end.
    RegisterClass(TListView::ClassInfo());
    auto stream = CreateOwned<TMemoryStream>();
    stream->WriteComponent(list_);
    // Writing leaves the position at the end of the stream; reading has to start from the
    // beginning.
    stream->SetPosition(0);
    auto copy = CreateOwned<TListView>(nullptr);
    stream->ReadComponent(copy.get());
    EXPECT_EQ(copy->ViewStyle(), vsReport);
    EXPECT_TRUE(copy->RowSelect());
    EXPECT_FALSE(copy->ColumnClick());
    ASSERT_EQ(copy->Columns()->Count(), 2);
    EXPECT_EQ(Str(copy->Columns()->Items(0)->Caption()), "Error");
    EXPECT_TRUE(copy->Columns()->Items(0)->AutoSize());
    EXPECT_EQ(copy->Columns()->Items(1)->Alignment(), taRightJustify);
    // The copy has no parent and no window, so the stored -2 is checked here instead of a width in
    // pixels.
    EXPECT_EQ(copy->Columns()->Items(1)->StoredWidth_(), -2);
    UnRegisterClass(TListView::ClassInfo());
}

TEST_F(ListViewTest, SubItemImagesFollowTheirLinesAndReachTheWindowAgainAfterANewOne)
{
    list_->SetViewStyle(vsReport);
    for (int w : {60, 60, 60})
        list_->Columns()->Add()->SetWidth(w);
    list_->SetSmallImages(VclTreeViewScene::Squares(owner_.get()));
    TListItem* item = Add({"a"})[0];
    item->SubItems()->Add("one");
    // Sub-item 0 is shown in column 1, since column 0 holds the caption. The window is therefore
    // asked about column 1 for this image.
    item->SetSubItemImages(0, 2);
    Show();
    // Asks the window itself for the image in a column. iItem stays 0, the list's single item.
    const auto window = [&](int column) {
        platform::LVITEMW it{};
        it.mask = platform::LVIF_IMAGE;
        it.iSubItem = column;
        platform::SendMessageW(list_->Handle(), platform::LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        return it.iImage;
    };
    EXPECT_EQ(window(1), 2);
    // A line put in front moves the image with its line, here and in the window.
    item->SubItems()->Insert(0, "zero");
    // -1 stands for a line without an image, which is what a newly inserted line has.
    EXPECT_EQ(item->SubItemImages(0), -1);
    EXPECT_EQ(item->SubItemImages(1), 2);
    EXPECT_EQ((std::vector<int>{window(1), window(2)}), (std::vector<int>{-1, 2}));
    item->SetSubItemImages(0, 1);
    list_->SetCheckboxes(true); // a new window
    EXPECT_EQ((std::vector<int>{window(1), window(2)}), (std::vector<int>{1, 2}));
    // Drawn in its column, 2 pixels in.
    WinTest::Pump();
    const TRect r = item->DisplayRect(drBounds);
    const platform::HDC dc = platform::GetDC(list_->Handle());
    // Column 1 starts at x = 60; 2 pixels of inset and half of a 16-pixel image give x = 70, the
    // middle of the image. Image 1 is the lime square.
    EXPECT_EQ(platform::GetPixel(dc, 60 + 2 + 8, (r.top + r.bottom) / 2), platform::RGB(0, 255, 0));
    platform::ReleaseDC(list_->Handle(), dc);
    item->SubItems()->Delete(0);
    // Deleting the first line takes its image 1 along, and the line with image 2 moves down to
    // index 0. Index 1 then no longer exists and raises.
    EXPECT_EQ(item->SubItemImages(0), 2);
    EXPECT_EQ(VclTest::Raised([&] { item->SubItemImages(1); }), "EListError: List index out of bounds (1)");
    EXPECT_EQ(VclTest::Raised([&] { item->SetSubItemImages(-1, 0); }),
              "EListError: List index out of bounds (-1)");
}

// Records the custom-draw calls; draws b's label in red and a's column in blue, and
// leaves c to itself.
class ListDrawer : public TObject
{
public:
    std::vector<std::string> log;
    void Item(TCustomListView* sender, TListItem* item, TCustomDrawState state, bool& defaultDraw)
    {
        // The brush is read before anything is changed, so the log shows the colours the list
        // prepared for this item.
        log.push_back("item " + Str(item->Caption()) + (state.Contains(cdsSelected) ? " selected" : "") +
                      (sender->Canvas()->Brush()->Color() == clHighlight ? " highlight" : ""));
        if (Str(item->Caption()) == "b")
            sender->Canvas()->Font()->SetColor(clRed);
        if (Str(item->Caption()) == "c")
            defaultDraw = false;
    }
    void SubItem(TCustomListView* sender, TListItem* item, int subItem, TCustomDrawState, bool&)
    {
        log.push_back("sub " + Str(item->Caption()) + " " + std::to_string(subItem) +
                      (sender->Canvas()->Brush()->Color() == clHighlight ? " highlight" : ""));
        if (Str(item->Caption()) == "a")
            sender->Canvas()->Font()->SetColor(clBlue);
    }
    void Whole(TCustomListView* sender, const TRect&, TCustomDrawStage stage, bool&)
    {
        log.push_back(stage == cdPrePaint ? "pre" : "post");
        // The canvas has a handle only while the list is drawing; the test checks after the paint
        // that it is gone.
        EXPECT_TRUE(sender->Canvas()->HandleAllocated());
    }
};

TEST_F(ListViewTest, CustomDrawRunsTheItemAndColumnEventsAndTakesTheirColours)
{
    list_->SetViewStyle(vsReport);
    for (int w : {80, 80})
        list_->Columns()->Add()->SetWidth(w);
    // Wide letters leave enough solid pixels of the text colour for the counts below.
    for (TListItem* item : Add({"a", "b", "c"}))
        item->SubItems()->Add("WWWW");
    ListDrawer drawer;
    list_->OnCustomDrawItem = TLVCustomDrawItemEvent(&drawer, &ListDrawer::Item);
    list_->OnCustomDrawSubItem = TLVCustomDrawSubItemEvent(&drawer, &ListDrawer::SubItem);
    list_->OnAdvancedCustomDraw = TLVAdvancedCustomDrawEvent(&drawer, &ListDrawer::Whole);
    list_->SetSelected(list_->Items()->Item(0));
    Show();
    drawer.log.clear();
    platform::InvalidateRect(list_->Handle(), nullptr, 1);
    // Paints at once, so after the clear the log holds one full pass and none of the painting done
    // while the window was being shown.
    platform::UpdateWindow(list_->Handle());
    // c answered DefaultDraw false: none of it is drawn, its column not asked; a's
    // column starts unhighlighted, the row not being selected whole.
    EXPECT_EQ(drawer.log, (std::vector<std::string>{"pre", "item a selected highlight", "sub a 1", "item b",
                                                    "sub b 1", "item c", "post"}));
    EXPECT_FALSE(list_->Canvas()->HandleAllocated());
    // The colours the handlers gave the canvas's font, each where it was given.
    const auto count = [&](TListItem* item, int left, int right, platform::COLORREF colour) {
        const TRect r = item->DisplayRect(drBounds);
        const platform::HDC dc = platform::GetDC(list_->Handle());
        int n = 0;
        for (int x = left; x < right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                n += platform::GetPixel(dc, x, y) == colour;
        platform::ReleaseDC(list_->Handle(), dc);
        return n;
    };
    EXPECT_GT(count(list_->Items()->Item(1), 0, 80, platform::RGB(255, 0, 0)), 0);
    EXPECT_GT(count(list_->Items()->Item(0), 80, 160, platform::RGB(0, 0, 255)), 0);
    // The blue was set while a's column was drawn, and must not show in its label.
    EXPECT_EQ(count(list_->Items()->Item(0), 0, 80, platform::RGB(0, 0, 255)), 0);
    EXPECT_EQ(count(list_->Items()->Item(2), 80, 160, platform::RGB(0, 0, 0)), 0);
}

// Records the items drawn hot.
class HotDrawer : public TObject
{
public:
    std::vector<std::string> hot;
    void Item(TCustomListView*, TListItem* item, TCustomDrawState state, bool&)
    {
        if (state.Contains(cdsHot))
            hot.push_back(Str(item->Caption()));
    }
};

TEST_F(ListViewTest, HotTrackMakesTheItemUnderThePointerHotForCustomDraw)
{
    list_->SetViewStyle(vsList);
    TListItem* b = Add({"a", "b", "c"})[1];
    Show();
    HotDrawer drawer;
    list_->OnCustomDrawItem = TLVCustomDrawItemEvent(&drawer, &HotDrawer::Item);
    for (const bool track : {false, true}) {
        SCOPED_TRACE(track);
        list_->SetHotTrack(track);
        WinTest::MoveTo(Centre(b, drLabel), Later());
        WinTest::Pump();
        // Emptied after the move, since the move itself may repaint items; the forced paint below
        // is the one that counts.
        drawer.hot.clear();
        platform::InvalidateRect(list_->Handle(), nullptr, 1);
        platform::UpdateWindow(list_->Handle());
        EXPECT_EQ(drawer.hot, track ? std::vector<std::string>{"b"} : std::vector<std::string>{});
        // Takes the pointer off the list, so that in the next pass it enters b anew with HotTrack
        // on.
        WinTest::MoveTo(Screen(-50, -50), Later());
        WinTest::Pump();
    }
}

// Records OnEditing and OnEdited, allowing as told and appending "!" to the text.
class Editor : public TObject
{
public:
    std::vector<std::string> log;
    bool allow = true;
    void Editing(TObject*, TListItem* item, bool& allowEdit)
    {
        // Logs the answer as it came in, so " refused" means the list had already said no before
        // this handler ran.
        log.push_back("OnEditing " + Str(item->Caption()) + (allowEdit ? "" : " refused"));
        // Can turn a yes into a no but not the reverse, so a read-only list stays refused even
        // while allow is true.
        allowEdit = allowEdit && allow;
    }
    void Edited(TObject*, TListItem* item, AnsiString& s)
    {
        log.push_back("OnEdited " + Str(item->Caption()) + " -> " + Str(s));
        // The mark shows that the handler's text is the one stored: the item must end up with it,
        // in the object and in the window.
        s = s + "!";
    }
};

TEST_F(ListViewTest, LabelEditingAsksOnEditingAndTakesTheEditedText)
{
    list_->SetViewStyle(vsList);
    TListItem* b = Add({"a", "b"})[1];
    Show();
    Editor editor;
    list_->OnEditing = TLVEditingEvent(&editor, &Editor::Editing);
    list_->OnEdited = TLVEditedEvent(&editor, &Editor::Edited);
    // Finds the label editor as the first visible child of the list, skipping hidden ones such as
    // an unused header; gives a null handle when there is none.
    const auto edit = [&] {
        for (platform::HWND c = platform::GetWindow(list_->Handle(), platform::GW_CHILD); c;
             c = platform::GetWindow(c, platform::GW_HWNDNEXT))
            if (platform::IsWindowVisible(c))
                return c;
        return platform::HWND{};
    };
    ASSERT_TRUE(b->EditCaption());
    EXPECT_TRUE(list_->IsEditing());
    platform::SetWindowTextW(edit(), u"b\u00E9");
    WinTest::Tap(platform::VK_RETURN, Later());
    WinTest::Pump();
    EXPECT_FALSE(list_->IsEditing());
    EXPECT_EQ(editor.log, (std::vector<std::string>{"OnEditing b", "OnEdited b -> b\xE9"}));
    EXPECT_EQ(Str(b->Caption()), "b\xE9!");
    EXPECT_EQ(WindowCaptions()[1], "b\xE9!");
    // Cancelled: no OnEdited; refused by OnEditing: no editor; read-only: refused
    // before OnEditing sees it.
    editor.log.clear();
    ASSERT_TRUE(b->EditCaption());
    WinTest::Tap(platform::VK_ESCAPE, Later());
    WinTest::Pump();
    EXPECT_EQ(Str(b->Caption()), "b\xE9!");
    editor.allow = false;
    EXPECT_FALSE(b->EditCaption());
    EXPECT_FALSE(list_->IsEditing());
    // Allowed again, so that the next refusal can come only from ReadOnly.
    editor.allow = true;
    list_->SetReadOnly(true);
    EXPECT_FALSE(b->EditCaption());
    // One line per attempt: cancelled, refused by the handler, read-only. The caption still ends
    // in a single "!", as none of them reached OnEdited.
    EXPECT_EQ(editor.log,
              (std::vector<std::string>{"OnEditing b\xE9!", "OnEditing b\xE9!", "OnEditing b\xE9! refused"}));
}

// Records the drag's start and end, and the keys the list tells.
class ListDragger : public TObject
{
public:
    std::vector<std::string> log;
    void Start(TObject*, TDragObject*&) { log.push_back("OnStartDrag"); }
    void End(TObject*, TObject*, int, int) { log.push_back("OnEndDrag"); }
    void Key(TObject*, WORD& key, TShiftState) { log.push_back("OnKeyDown " + std::to_string(key)); }
};

TEST_F(ListViewTest, AnAutomaticDragStartsPastTheDistanceAndKeysReachOnKeyDownOnce)
{
    list_->SetViewStyle(vsList);
    TListItem* b = Add({"a", "b", "c"})[1];
    Show();
    list_->SetDragMode(dmAutomatic);
    ListDragger dragger;
    list_->OnStartDrag = TStartDragEvent(&dragger, &ListDragger::Start);
    list_->OnEndDrag = TEndDragEvent(&dragger, &ListDragger::End);
    list_->OnKeyDown = TKeyEvent(&dragger, &ListDragger::Key);
    // The press alone starts nothing: the window decides when the drag begins.
    const platform::POINT at = Centre(b, drLabel);
    const ::DWORD t = Later();
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, at, t);
    WinTest::Pump();
    EXPECT_EQ(dragger.log, std::vector<std::string>{});
    // Six pixels is beyond the usual drag distance of 4, so the drag can begin here; the second
    // move and the release then belong to it.
    WinTest::MoveTo({at.x + 6, at.y}, t + 10);
    WinTest::Pump();
    WinTest::MoveTo({at.x + 12, at.y + 3}, t + 20);
    WinTest::Pump();
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, {at.x + 12, at.y + 3}, t + 30);
    WinTest::Pump();
    EXPECT_EQ(dragger.log, (std::vector<std::string>{"OnStartDrag", "OnEndDrag"}));

    dragger.log.clear();
    platform::SetFocus(list_->Handle());
    WinTest::Tap(platform::VK_DOWN, Later());
    WinTest::Pump();
    // Comparing the whole log also catches a key reported twice, once by the control and once by
    // the list's own notification.
    EXPECT_EQ(dragger.log, std::vector<std::string>{"OnKeyDown " + std::to_string(platform::VK_DOWN)});
}

// The screenshot scene of the Xvfb test, composed on the offscreen platform and read
// back through GetDIBits.
TEST(ListViewSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    // Both functions derive their layout from the font height. With a height of 13 the header is
    // 19 and a row 17, so the list takes 19 + 3 * 17 + 2 = 72 pixels and leaves 48 of the 120 for
    // the grid, whose three rows with lines need 33.
    VclSceneTest::ExpectOffscreenScene("listview.png", VclListViewScene::kWidth, VclListViewScene::kHeight,
                                       VclListViewScene::Expected, VclListViewScene::Make);
}

} // namespace
