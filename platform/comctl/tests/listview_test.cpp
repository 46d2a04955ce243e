// The "SysListView32" and "SysHeader32" classes: items, sub-items, columns through
// the header, states and their notices, finding and sorting, the geometry of the
// four views, hit tests, scrolling and painting, with the notices the parent
// records in order.
#include "imagelist_test_util.h"
#include "winuser_test_util.h"

#include <platform/comctl.h>
#include <platform/syserror.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace WinTest;

namespace {

// The child window's identifier. CreateWindowExW takes it in the menu argument, hence the cast in
// Make.
constexpr int kListId = 9;

// One notice as the parent received it, flattened so that tests can compare fields after the
// notice's own structure is gone. For a notice without item data, item is -1 and the rest are
// zero.
struct Note
{
    UINT code;
    int item, subItem;
    UINT oldState, newState, changed;
    LPARAM lParam;
};

// Makes a report-view list in a parent window and records what the list tells that parent.
// Ordinary notices go to notes, custom draw to draws and label texts to labels. Tests steer the
// parent's answers through replies, dispInfo and customDraw, and reach the control through helpers
// that act on list_.
class ListTest : public ParentTest
{
protected:
    ListTest() : ParentTest(u"ComctlListParent", 320, 240) {}

    // The order matters: the base makes the parent, the class has to be registered before a list
    // can be created, and the recorder is installed last, so what the list sends while it is being
    // created is not in notes.
    void SetUp() override
    {
        ParentTest::SetUp();
        const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&init));
        list_ = Make(LVS_REPORT);
        ASSERT_NE(list_, nullptr);
        // The recorder. It answers WM_NOTIFY sent to the parent and gives no answer for other
        // messages or windows. It captures the fixture, so tests can change replies and callbacks
        // at any moment between notices.
        Rec().answer = [this](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != top_.hwnd || message != WM_NOTIFY)
                return std::nullopt;
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // Requests for text or images are answered but not noted, so the sequences in notes do
            // not depend on how often the control reads an item. Without a dispInfo the item is
            // left as it came.
            if (header->code == LVN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
                if (dispInfo)
                    dispInfo(info->item);
                return 0;
            }
            if (header->code == NM_CUSTOMDRAW) {
                auto* nm = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
                // The copy is stored before customDraw runs, so draws holds what the control sent
                // and not what the callback changed.
                draws.push_back(*nm);
                return customDraw ? customDraw(*nm) : CDRF_DODEFAULT;
            }
            Note n{header->code, -1, 0, 0, 0, 0, 0};
            if (header->code == LVN_BEGINLABELEDITW || header->code == LVN_ENDLABELEDITW) {
                const auto* nm = reinterpret_cast<const NMLVDISPINFOW*>(lParam);
                // Label notices carry an LVITEMW rather than an NMLISTVIEW. The text is copied
                // because the pointer need not outlive the notice; a null pointer, as when the
                // edit is cancelled, becomes an empty optional.
                n.item = nm->item.iItem;
                labels.push_back(nm->item.pszText ? std::optional<std::u16string>(nm->item.pszText)
                                                  : std::nullopt);
            }
            // Notice codes are negative numbers held in a UINT, counting down from LVN_FIRST, so
            // the range runs from LVN_BEGINDRAG up to LVN_FIRST. The wide label notices lie below
            // it and the general NM_ codes above, so neither is read as an NMLISTVIEW.
            if (header->code <= LVN_FIRST && header->code >= LVN_BEGINDRAG) {
                const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
                n = Note{header->code,  nm->iItem,    nm->iSubItem, nm->uOldState,
                         nm->uNewState, nm->uChanged, nm->lParam};
            }
            // Noted before the reply runs, so a notice is on record even when its reply destroys
            // the list.
            notes.push_back(n);
            if (const auto it = replies.find(header->code); it != replies.end())
                return it->second(n);
            // Zero is the plain answer: it permits a state change, and it declines a label's new
            // text. Tests that want something else set a reply for the code.
            return 0;
        };
    }

    // No border style is asked for, so the client area is the full w x h. Tests that index pixels
    // by a row of 200 and compute column widths from 200 depend on that.
    HWND Make(DWORD style, int w = 200, int h = 160)
    {
        return CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(kListId)), nullptr, nullptr);
    }

    // Goes to whatever list_ names at the moment. Tests with a list of their own assign it to
    // list_, and the other helpers then follow.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageW(list_, message, wParam, lParam);
    }

    // The window procedure itself, for the last error it leaves.
    LRESULT Direct(UINT message, WPARAM wParam, LPARAM lParam)
    {
        const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(list_, GWLP_WNDPROC));
        return CallWindowProcW(proc, list_, message, wParam, lParam);
    }

    // Returns the new item's index, or -1 on failure. The default position lies far past the end,
    // which appends; a sorting style overrides the position altogether.
    int Insert(const char16_t* text, int at = 0x7FFF, LPARAM param = 0, int image = 0)
    {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = at;
        item.pszText = const_cast<char16_t*>(text);
        item.lParam = param;
        item.iImage = image;
        return int(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }

    // Returns the column's index. The default position appends, and no sub-item is named in the
    // mask, so the control chooses it.
    int Column(const char16_t* text, int width, int fmt = LVCFMT_LEFT, int at = 0x7FFF)
    {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        c.pszText = const_cast<char16_t*>(text);
        c.cx = width;
        c.fmt = fmt;
        return int(Send(LVM_INSERTCOLUMNW, WPARAM(at), reinterpret_cast<LPARAM>(&c)));
    }

    // Changes one text and nothing else of the item. LPSTR_TEXTCALLBACKW may be passed as the
    // text. The assertion leaves just this helper when it fails; the calling test goes on.
    void SetText(int i, int subItem, const char16_t* text)
    {
        LVITEMW item{};
        item.iSubItem = subItem;
        item.pszText = const_cast<char16_t*>(text);
        ASSERT_TRUE(Send(LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item)));
    }

    // Reads up to 63 characters and the terminator. The result is taken from buffer, so the
    // control has to copy the text there; if the read fails, an empty string is returned besides
    // the reported failure.
    std::u16string Text(int i, int subItem = 0)
    {
        char16_t buffer[64] = {};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = 64;
        EXPECT_TRUE(Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        return buffer;
    }

    std::vector<std::u16string> Texts()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < int(Send(LVM_GETITEMCOUNT)); ++i)
            out.push_back(Text(i));
        return out;
    }

    // Changes the bits named in mask and leaves the others; index -1 stands for all items. The raw
    // result is returned because some tests expect a refusal.
    LRESULT SetState(int i, UINT state, UINT mask)
    {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        return Send(LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }

    // The default mask takes in the state image and overlay bits along with selection and focus,
    // so comparing with 0 means that no state at all is set.
    UINT State(int i, UINT mask = 0xFFFF) { return UINT(Send(LVM_GETITEMSTATE, WPARAM(i), LPARAM(mask))); }

    // The message reads the wanted part, an LVIR_ code, from the left field and then overwrites
    // the whole rectangle with the answer.
    RECT ItemRect(int i, int code)
    {
        RECT r{code, 0, 0, 0};
        EXPECT_TRUE(Send(LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)));
        return r;
    }

    // The plain message finds items, while the sub-item one also fills iSubItem. Flags and indexes
    // start at 0, so a field the control does not write reads as 0.
    LVHITTESTINFO Hit(int x, int y, bool sub = false)
    {
        LVHITTESTINFO info{POINT{x, y}, 0, 0, 0, 0};
        Send(sub ? LVM_SUBITEMHITTEST : LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
        return info;
    }

    // The codes in the order they came. Focus notices are left out by default, because whether
    // they appear depends on where the focus was before the action under test.
    std::vector<UINT> Codes(bool focusToo = false) const
    {
        std::vector<UINT> out;
        for (const Note& n : notes)
            if (focusToo || (n.code != NM_SETFOCUS && n.code != NM_KILLFOCUS))
                out.push_back(n.code);
        return out;
    }

    HWND Header() { return reinterpret_cast<HWND>(Send(LVM_GETHEADER)); }

    // The system font's height, which the rows and the header follow.
    static int FontHeight()
    {
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // The old font goes back before the device context is released, since the context is
        // shared and not this function's own.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return int(tm.tmHeight);
    }

    // cx x cy images of the plain colours given, one each.
    static HIMAGELIST Plain(int size, const std::vector<std::uint32_t>& colours)
    {
        // The caller gets the list and has to destroy it, or hand it to a control that does.
        // Column x of the strip belongs to cell x / size, so with size 16 column 20 takes colour
        // 1.
        HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, int(colours.size()), 1);
        const HBITMAP bitmap = ComctlTest::Bitmap(size * int(colours.size()), size,
                                                  [&](int x, int) { return colours[std::size_t(x / size)]; });
        ImageList_Add(list, bitmap, nullptr);
        DeleteObject(bitmap);
        return list;
    }

    HWND list_ = nullptr;
    std::vector<Note> notes;
    // Answers by notice code, used for notices that reach notes. The function receives the
    // finished note, so it can decide by item.
    std::map<UINT, std::function<LRESULT(const Note&)>> replies;
    std::function<void(LVITEMW&)> dispInfo;
    std::vector<NMLVCUSTOMDRAW> draws;
    // Gets the control's own structure and may change it, for example its colours. Without a
    // callback the answer is CDRF_DODEFAULT.
    std::function<LRESULT(NMLVCUSTOMDRAW&)> customDraw;
    // The texts of LVN_BEGINLABELEDITW and LVN_ENDLABELEDITW (none: null).
    std::vector<std::optional<std::u16string>> labels;
};

TEST_F(ListTest, RegistersBothClassesAndMakesTheHeaderChild)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    EXPECT_TRUE(GetClassInfoExW(nullptr, WC_LISTVIEWW, &wc));
    EXPECT_TRUE(GetClassInfoExW(nullptr, WC_HEADERW, &wc));
    // Registering a second time has to succeed as well, since SetUp has done it already and
    // several parts of a program may do so.
    const INITCOMMONCONTROLSEX again{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&again));
    ASSERT_NE(Header(), nullptr);
    EXPECT_EQ(GetParent(Header()), list_);
    EXPECT_TRUE(IsWindowVisible(Header()));
    RECT r{};
    GetWindowRect(Header(), &r);
    EXPECT_EQ(r.bottom - r.top, FontHeight() + 6);
    EXPECT_EQ(Send(WM_GETDLGCODE), LRESULT(DLGC_WANTARROWS | DLGC_WANTCHARS));
    // No header outside report view or with LVS_NOCOLUMNHEADER.
    for (const DWORD style : {DWORD(LVS_LIST), DWORD(LVS_REPORT | LVS_NOCOLUMNHEADER)}) {
        Owned other(Make(style));
        // A null handle counts as not visible, so this accepts a list without a header window as
        // well as one that keeps it hidden.
        EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(SendMessageW(other, LVM_GETHEADER, 0, 0))));
    }
}

TEST_F(ListTest, ItemsAndSubItemsRoundTripAndCallbacksAskTheParent)
{
    Column(u"Name", 80);
    Column(u"Size", 60, LVCFMT_RIGHT);
    EXPECT_EQ(Insert(u"b", 0, 20), 0);
    EXPECT_EQ(Insert(u"a", 0, 10), 0);  // in front
    EXPECT_EQ(Insert(u"c", 99, 30), 2); // past the end: appended
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_INSERTITEM, LVN_INSERTITEM, LVN_INSERTITEM}));
    // The second insertion put "a" in front of "b", so its notice names index 0 and carries the
    // item data 10.
    EXPECT_EQ(notes[1].item, 0);
    EXPECT_EQ(notes[1].lParam, 10);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // Text for sub-item 1 of one item must not appear in the other items or in the item's own
    // text.
    SetText(1, 1, u"12 KB");
    EXPECT_EQ(Text(1, 1), u"12 KB");
    EXPECT_EQ(Text(0, 1), u"");
    // A text callback is asked for each read.
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = 2;
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = I_IMAGECALLBACK;
    ASSERT_TRUE(Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // Fills in just the fields the control asks for. The text points to a literal, which stays
    // valid after the callback returns, as the control reads it later.
    dispInfo = [](LVITEMW& asked) {
        if (asked.mask & LVIF_TEXT)
            asked.pszText = const_cast<char16_t*>(u"asked");
        if (asked.mask & LVIF_IMAGE)
            asked.iImage = 5;
    };
    EXPECT_EQ(Text(2), u"asked");
    // Now a sub-item asks too, so the next callback tells the two apart by iSubItem; a request for
    // the wrong column would return "asked".
    SetText(1, 1, LPSTR_TEXTCALLBACKW);
    dispInfo = [](LVITEMW& asked) {
        if (asked.mask & LVIF_TEXT)
            asked.pszText = const_cast<char16_t*>(asked.iSubItem == 1 ? u"sub asked" : u"asked");
        if (asked.mask & LVIF_IMAGE)
            asked.iImage = 5;
    };
    EXPECT_EQ(Text(1, 1), u"sub asked");
    EXPECT_EQ(Text(1), u"b"); // the item's own text stays its own
    LVITEMW image{};
    image.mask = LVIF_IMAGE | LVIF_PARAM;
    image.iItem = 2;
    ASSERT_TRUE(Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&image)));
    EXPECT_EQ(image.iImage, 5);
    // The item data is still 30 from the insertion, because the change to callbacks did not
    // include LVIF_PARAM in its mask.
    EXPECT_EQ(image.lParam, 30);
    EXPECT_EQ(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"")), 0);
    EXPECT_GT(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"Width")), 0);
}

TEST_F(ListTest, SortedStylesInsertInPlaceIgnoringCase)
{
    for (const auto& [style, expected] : std::vector<std::pair<DWORD, std::vector<std::u16string>>>{
             {LVS_SORTASCENDING, {u"A", u"b", u"c"}}, {LVS_SORTDESCENDING, {u"c", u"b", u"A"}}}) {
        Owned sorted(Make(LVS_REPORT | style));
        list_ = sorted;
        // Each text is inserted at 0, which would give c, A, b without sorting. The expected
        // orders can come just from the style placing the items.
        for (const char16_t* text : {u"b", u"A", u"c"})
            Insert(text, 0);
        EXPECT_EQ(Texts(), expected) << style;
    }
}

TEST_F(ListTest, ColumnsLiveInTheHeaderAndSizeThemselves)
{
    EXPECT_EQ(Column(u"First", 50), 0);
    EXPECT_EQ(Column(u"Third", 40), 1);
    // Inserting at 1 pushes "Third" to index 2, so the widths in order are 50, 30 and 40.
    EXPECT_EQ(Column(u"Second", 30, LVCFMT_CENTER, 1), 1);
    const HWND header = Header();
    ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
    char16_t buffer[32] = {};
    HDITEMW hd{};
    hd.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    hd.pszText = buffer;
    hd.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&hd)));
    EXPECT_EQ(std::u16string(buffer), u"Second");
    EXPECT_EQ(hd.cxy, 30);
    EXPECT_EQ(hd.fmt & HDF_JUSTIFYMASK, HDF_CENTER);
    RECT r{};
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
    // The third header item starts after the first two, at 50 + 30 = 80, and ends at 80 + 40 =
    // 120.
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.right, 120);
    // The first column is always left-aligned.
    LVCOLUMNW c{};
    c.mask = LVCF_FMT;
    c.fmt = LVCFMT_RIGHT;
    ASSERT_TRUE(Send(LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&c)));
    // Set to a value no format has, so the check after the read proves that the control wrote the
    // field.
    c.fmt = -1;
    ASSERT_TRUE(Send(LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&c)));
    EXPECT_EQ(c.fmt, LVCFMT_LEFT);

    Insert(u"a");
    Insert(u"a much longer text");
    SetText(0, 1, u"wide sub-item text");
    // The expected widths are built from the control's own text measure, which keeps the test
    // independent of the font's metrics.
    const int longest = int(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"a much longer text")));
    const int sub = int(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"wide sub-item text")));
    const int headerText = int(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"Third")));
    ASSERT_TRUE(Send(LVM_SETCOLUMNWIDTH, 0, LPARAM(LVSCW_AUTOSIZE)));
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 0), longest + 6); // 2 before, 2 each side of the text
    ASSERT_TRUE(Send(LVM_SETCOLUMNWIDTH, 1, LPARAM(LVSCW_AUTOSIZE)));
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 1), sub + 4);
    // The last column: at least its header's text, and what the others leave.
    ASSERT_TRUE(Send(LVM_SETCOLUMNWIDTH, 2, LPARAM(LVSCW_AUTOSIZE_USEHEADER)));
    // What the first two columns leave of the 200 pixel client width. It can be small or negative
    // with a wide font, which is why the expected value takes the largest of three.
    const int left = 200 - int(Send(LVM_GETCOLUMNWIDTH, 0)) - int(Send(LVM_GETCOLUMNWIDTH, 1));
    // "Third" shows sub-item 1 as well: a column's sub-item is its index when inserted.
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 2), std::max({left, headerText + 12, sub + 4}));
    // With the sub-item text gone, column 1 shrinks to its padding, 0 + 4. With column 0 at 60 the
    // last column gets 200 - 60 - 4 = 136, so here the remaining space decides.
    SetText(0, 1, u"");
    ASSERT_TRUE(Send(LVM_SETCOLUMNWIDTH, 0, 60));
    ASSERT_TRUE(Send(LVM_SETCOLUMNWIDTH, 1, LPARAM(LVSCW_AUTOSIZE)));
    ASSERT_TRUE(Send(LVM_SETCOLUMNWIDTH, 2, LPARAM(LVSCW_AUTOSIZE_USEHEADER)));
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 2), 200 - 60 - 4); // the rest of the client width

    ASSERT_TRUE(Send(LVM_DELETECOLUMN, 1));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
    SetLastError(0);
    // Two columns are left, so index 5 is out of range. The window procedure is called directly so
    // that its last error can be read.
    EXPECT_FALSE(Direct(LVM_DELETECOLUMN, 5, 0));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(ListTest, StateChangesSendOnePairPerItemOldSelectionFirst)
{
    Owned single(Make(LVS_REPORT | LVS_SINGLESEL));
    // Runs the same steps on a list with multiple selection and on one with LVS_SINGLESEL; both
    // report to the same parent, so notes serves for either.
    for (const HWND list : {list_, single.hwnd}) {
        list_ = list;
        for (int i = 0; i < 3; ++i)
            Insert(u"x", i, 100 + i);
        notes.clear();
        // Two bits change in one call, yet one pair of notices covers both, with the two bits
        // together in newState.
        ASSERT_TRUE(SetState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
        ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
        EXPECT_EQ(notes[1].newState, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(notes[1].changed, LVIF_STATE);
        EXPECT_EQ(notes[1].lParam, 100);
        notes.clear();
        ASSERT_TRUE(SetState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
        // Item 0 loses the focus (and with LVS_SINGLESEL the selection) first.
        ASSERT_EQ(notes.size(), 4u);
        EXPECT_EQ(notes[1].item, 0);
        EXPECT_EQ(notes[1].oldState, LVIS_SELECTED | LVIS_FOCUSED);
        // Focus moves in either list, but the selection leaves item 0 just in the single-selection
        // one; with multiple selection it keeps LVIS_SELECTED.
        EXPECT_EQ(notes[1].newState, list == single.hwnd ? 0u : LVIS_SELECTED);
        EXPECT_EQ(notes[3].item, 2);
        EXPECT_EQ(Send(LVM_GETSELECTEDCOUNT), list == single.hwnd ? 1 : 2);
        // A search starts after the given index, so -1 takes in item 0, and starting at 2, the
        // last item, finds nothing.
        EXPECT_EQ(Send(LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 2);
        EXPECT_EQ(Send(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), list == single.hwnd ? 2 : 0);
        EXPECT_EQ(Send(LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
        EXPECT_EQ(Send(LVM_GETNEXTITEM, 0, LVNI_ALL), 1);
        // Setting what is there already sends nothing.
        notes.clear();
        SetState(2, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_TRUE(notes.empty());
    }
}

TEST_F(ListTest, ARefusalKeepsTheStateAndMinusOneChangesEveryItem)
{
    for (int i = 0; i < 3; ++i)
        Insert(u"x");
    notes.clear();
    // A reply of 1 to LVN_ITEMCHANGING forbids the change; here just the middle item is refused.
    replies[LVN_ITEMCHANGING] = [](const Note& n) { return n.item == 1 ? 1 : 0; };
    // One refusal makes the whole call return false, but the items before and after it are still
    // changed.
    EXPECT_FALSE(SetState(-1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(State(0), LVIS_SELECTED);
    EXPECT_EQ(State(1), 0u);
    EXPECT_EQ(State(2), LVIS_SELECTED);
    // Items 0 and 2 send a pair. Item 1 sends the first notice alone, as a refused change has
    // nothing to report afterwards.
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING,
                                          LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    replies.clear();
    // Text, image and lParam: one pair naming what changes; the same text nothing.
    notes.clear();
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = 0;
    item.pszText = const_cast<char16_t*>(u"new");
    // The image is 0, as at insertion, so although the mask names text and image, just the text
    // counts as changed.
    item.iImage = 0;
    ASSERT_TRUE(Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    EXPECT_EQ(notes[1].changed, LVIF_TEXT);
    notes.clear();
    // The same structure again: it now matches what the item holds, so no notice is due.
    ASSERT_TRUE(Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_TRUE(notes.empty());
}

TEST_F(ListTest, DeletionNotifiesEachItemUnlessTheParentDeclines)
{
    for (int i = 0; i < 3; ++i)
        Insert(u"x", i, 10 + i);
    notes.clear();
    // Item 1 was inserted with the data 11. The notice carries it, which lets a parent release
    // what belongs to the item.
    ASSERT_TRUE(Send(LVM_DELETEITEM, 1));
    ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEITEM}));
    EXPECT_EQ(notes[0].lParam, 11);
    notes.clear();
    ASSERT_TRUE(Send(LVM_DELETEALLITEMS));
    // One notice for the whole deletion comes first, then one for each item left, front to back:
    // 10, then 12.
    ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));
    EXPECT_EQ(notes[1].lParam, 10);
    EXPECT_EQ(notes[2].lParam, 12);
    EXPECT_EQ(Send(LVM_GETITEMCOUNT), 0);
    Insert(u"y");
    notes.clear();
    // Answering 1 declines the notices for the single items. It does not stop the deletion.
    replies[LVN_DELETEALLITEMS] = [](const Note&) { return 1; };
    ASSERT_TRUE(Send(LVM_DELETEALLITEMS));
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS}));
    // Destroying the list tells of each item.
    replies.clear();
    Insert(u"z", 0, 7);
    notes.clear();
    DestroyWindow(list_);
    // One LVN_DELETEITEM follows, for "z" alone, which also shows that the earlier item "y" was
    // gone although no notice told of it.
    ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM}));
    EXPECT_EQ(notes[1].lParam, 7);
}

// Each case starts an operation that sends a notice in the middle of its work, and the parent
// destroys the list inside that notice. The control must then return without touching the window's
// state again.
TEST_F(ListTest, AParentDestroyingTheListInANoticeStopsTheWorkSafely)
{
    struct Case
    {
        UINT notice;
        std::function<void()> act;
    };
    for (const Case& c : std::vector<Case>{
             {LVN_DELETEITEM, [this] { Send(LVM_DELETEALLITEMS); }},
             {LVN_ITEMCHANGED, [this] { SetState(-1, LVIS_SELECTED, LVIS_SELECTED); }},
             {LVN_ITEMCHANGING, [this] { SetState(2, LVIS_FOCUSED, LVIS_FOCUSED); }},
             {LVN_INSERTITEM, [this] { Insert(u"more"); }},
         }) {
        // A new list for each case, since the one before was destroyed by its own notice.
        list_ = Make(LVS_REPORT);
        for (int i = 0; i < 3; ++i)
            Insert(u"x");
        // Item 0 gets the focus before the reply is installed. In the LVN_ITEMCHANGING case,
        // focusing item 2 must first take the focus from item 0, so the list disappears while more
        // work is still to be done.
        SetState(0, LVIS_FOCUSED, LVIS_FOCUSED);
        const HWND victim = list_;
        replies[c.notice] = [victim](const Note&) {
            // The notice may arrive again for the same list, as destroying a list with items sends
            // LVN_DELETEITEM too; a window that is already gone is left alone.
            if (IsWindow(victim))
                DestroyWindow(victim);
            return 0;
        };
        c.act();
        EXPECT_FALSE(IsWindow(victim)) << c.notice;
        replies.clear();
    }
}

TEST_F(ListTest, FindsByTextPrefixOrParamFromTheStartWithWrap)
{
    for (const char16_t* text : {u"Alpha", u"Beta", u"Gamma", u"beta two"})
        Insert(text, 0x7FFF, LPARAM(text[0]));
    struct Case
    {
        // One search: how to match, what to look for, the index after which to begin, and the
        // index expected, -1 meaning not found.
        UINT flags;
        const char16_t* text;
        LPARAM param;
        int start, expected;
    };
    for (const Case& c : std::vector<Case>{
             {LVFI_STRING, u"beta", 0, -1, 1},
             {LVFI_STRING, u"bet", 0, -1, -1},
             {LVFI_PARTIAL, u"bet", 0, -1, 1},
             {LVFI_PARTIAL, u"BET", 0, 1, 3},  // after the start
             {LVFI_PARTIAL, u"alp", 0, 0, -1}, // not before it without wrap
             {LVFI_PARTIAL | LVFI_WRAP, u"alp", 0, 0, 0},
             {LVFI_PARAM, nullptr, LPARAM(u'G'), -1, 2},
             {LVFI_PARAM, nullptr, 99, -1, -1},
         }) {
        LVFINDINFOW info{c.flags, c.text, c.param, {}, 0};
        // The start itself is not examined: "BET" after item 1 finds "beta two" at 3. "alp" after
        // item 0 finds nothing unless LVFI_WRAP lets the search come round to item 0.
        EXPECT_EQ(Send(LVM_FINDITEMW, WPARAM(c.start), reinterpret_cast<LPARAM>(&info)), c.expected)
            << c.flags << " " << c.start;
    }
}

int ByParam(LPARAM a, LPARAM b, LPARAM)
{
    // Compares the tens alone, so 30 and 31 are equal, as are 10 and 11. Those ties let the test
    // see whether the sort keeps the original order.
    return int(a / 10) - int(b / 10);
}
int AlwaysLess(LPARAM, LPARAM, LPARAM)
{
    // Contradicts itself, as a is less than b and b less than a. Such a callback must not make the
    // sort lose or repeat an item, or run on without end.
    return -1;
}

TEST_F(ListTest, SortingIsStableAndKeepsEveryItemWhateverTheCallbackAnswers)
{
    const std::vector<std::pair<const char16_t*, LPARAM>> rows = {
        {u"c1", 30}, {u"a1", 10}, {u"c2", 31}, {u"b1", 20}, {u"a2", 11}};
    for (const auto& [text, param] : rows)
        Insert(text, 0x7FFF, param);
    ASSERT_TRUE(Send(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByParam)));
    // The equal pairs keep their insertion order: c1 stays before c2 and a1 before a2.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"a1", u"a2", u"b1", u"c1", u"c2"}));
    ASSERT_TRUE(Send(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&AlwaysLess)));
    std::vector<std::u16string> after = Texts();
    // No order can be expected after a contradictory comparison, so the texts are sorted here and
    // compared as a set.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::u16string>{u"a1", u"a2", u"b1", u"c1", u"c2"}));
}

TEST_F(ListTest, IndexesOutOfRangeFailWithoutChanges)
{
    Insert(u"only");
    struct Case
    {
        // The message and its index in wParam. The messages that take the index from the item
        // structure use iItem = 3 instead, so their wParam is 0.
        UINT message;
        WPARAM wParam;
    };
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = 3;
    item.pszText = const_cast<char16_t*>(u"x");
    for (const Case& c : std::vector<Case>{{LVM_DELETEITEM, 1},
                                           {LVM_SETITEMSTATE, 5},
                                           {LVM_SETITEMW, 0},
                                           {LVM_GETITEMW, 0},
                                           {LVM_SETITEMTEXTW, 2},
                                           {LVM_ENSUREVISIBLE, 4}}) {
        SetLastError(0);
        // The same structure goes with each message, whether or not the message reads it.
        EXPECT_FALSE(Direct(c.message, c.wParam, reinterpret_cast<LPARAM>(&item))) << std::hex << c.message;
        EXPECT_EQ(GetLastError(), 87u) << std::hex << c.message;
    }
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"only"}));
    // An insertion reports failure by -1, not by false, because 0 is a valid index; here no item
    // structure is given at all.
    EXPECT_EQ(Direct(LVM_INSERTITEMW, 0, 0), -1);
}

TEST_F(ListTest, HeaderClicksBecomeColumnClicksAndDividerDragsSetTheWidth)
{
    Column(u"One", 60);
    Column(u"Two", 60);
    // Pending messages are handled before the mouse input, and the header can settle in its place.
    Pump();
    // Header coordinates: x = 90 lies in the second column, which covers 60 to 119. The notice
    // therefore names sub-item 1.
    POINT p{90, 5};
    ClientToScreen(Header(), &p);
    Click(p, 1'000'000);
    Pump();
    ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_COLUMNCLICK}));
    EXPECT_EQ(notes[0].subItem, 1);
    // The divider at 60: dragged by 25.
    notes.clear();
    // The divider can be caught at the edge between the columns. Moving it by 25 makes the first
    // column 60 + 25 = 85 wide.
    POINT from{60, 5}, to{85, 5};
    ClientToScreen(Header(), &from);
    ClientToScreen(Header(), &to);
    Button(MOUSEEVENTF_LEFTDOWN, from, 1'100'000);
    MoveTo(to, 1'100'010);
    Button(MOUSEEVENTF_LEFTUP, to, 1'100'020);
    Pump();
    // A drag on a divider ends with the button released over the header, but it must not count as
    // a click on a column.
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 0), 85);
    // Without sort headers a click tells nothing.
    SetWindowLongPtrW(list_, GWL_STYLE, GetWindowLongPtrW(list_, GWL_STYLE) | LVS_NOSORTHEADER);
    POINT second{150, 5};
    ClientToScreen(Header(), &second);
    Click(second, 1'200'000);
    Pump();
    EXPECT_TRUE(notes.empty());
}

TEST_F(ListTest, HeaderItemsAreRaisedButtonsPushedWhilePressed)
{
    // The columns have no text, so the probe in the middle of a button finds its face and not a
    // letter.
    Column(u"", 60);
    Column(u"", 60);
    const HWND header = Header();
    UpdateWindow(header);
    RECT r{};
    GetClientRect(header, &r);
    // Reads the window's pixels anew at each call, so a probe sees the latest paint. Call
    // UpdateWindow before it, or it shows the state before the change.
    const auto at = [&](int x, int y) {
        return Pixels(header)[std::size_t(y) * std::size_t(r.right) + std::size_t(x)];
    };
    EXPECT_EQ(at(60, 0), WinTest::Px(GetSysColor(COLOR_BTNHIGHLIGHT))); // the second button's top-left
    // The first button's bottom-right corner, at x = 59, carries the dark edge of a raised button;
    // its top-left has the light one.
    EXPECT_EQ(at(59, r.bottom - 1), WinTest::Px(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(at(30, r.bottom / 2), WinTest::Px(GetSysColor(COLOR_BTNFACE)));
    POINT p{90, r.bottom / 2};
    ClientToScreen(header, &p);
    Button(MOUSEEVENTF_LEFTDOWN, p, 3'000'000);
    Pump();
    UpdateWindow(header);
    // While pressed, the edges of the second button change places, so the dark colour now stands
    // at its top-left.
    EXPECT_EQ(at(60, 0), WinTest::Px(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(at(0, 0), WinTest::Px(GetSysColor(COLOR_BTNHIGHLIGHT))); // the other stays raised
    Button(MOUSEEVENTF_LEFTUP, p, 3'000'010);
    Pump();
    UpdateWindow(header);
    EXPECT_EQ(at(60, 0), WinTest::Px(GetSysColor(COLOR_BTNHIGHLIGHT)));
}

TEST_F(ListTest, EachViewPlacesItemsInItsCells)
{
    const int fh = FontHeight();
    HIMAGELIST small = Plain(16, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF});
    HIMAGELIST large = Plain(32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF});
    // A row is as high as the text plus 4 or the 16 pixel image plus 1, whichever is larger.
    const int row = std::max(fh + 4, 17);
    struct Case
    {
        // The view and the place expected for item 3's icon. The report view adds the header's
        // height, fh + 6, to the three rows above; the icon view has cells 75 wide with the icon
        // centred: 225 + 21 = 246.
        DWORD style;
        int left, top; // the icon rectangle of item 3
    };
    for (const Case& c : std::vector<Case>{
             {LVS_REPORT, 2, fh + 6 + 3 * row},
             {LVS_LIST, 2, 3 * row},
             {LVS_SMALLICON, -1, 0}, // cell 3 of row 0: computed below
             {LVS_ICON, 3 * 75 + (75 - 32) / 2, 2},
         }) {
        // LVS_SHAREIMAGELISTS keeps the lists alive when a window is destroyed. The four windows
        // use the same two image lists in turn, so a list view that destroyed them would leave the
        // next one with dead handles.
        Owned list(Make(c.style | LVS_SHAREIMAGELISTS, 400, 300));
        list_ = list;
        Column(u"Name", 100);
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
        for (int i = 0; i < 5; ++i)
            Insert(u"item", i, 0, i);
        int left = c.left;
        if (c.style == LVS_SMALLICON) {
            // A small-icon cell is as wide as the text plus the 16 pixel image and 8 of spacing.
            // This depends on the font, so it is computed here and replaces the -1 of the table.
            const int width = int(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"item"))) + 16 + 8;
            left = 3 * width + 2;
        }
        const RECT icon = ItemRect(3, LVIR_ICON);
        EXPECT_EQ(icon.left, left) << c.style;
        EXPECT_EQ(icon.top, c.top) << c.style;
        EXPECT_EQ(icon.right - icon.left, c.style == LVS_ICON ? 32 : 16) << c.style;
        // The middle of the returned rectangle is hit-tested, which checks that both messages work
        // from the same geometry.
        const LVHITTESTINFO hit = Hit((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        EXPECT_EQ(hit.iItem, 3) << c.style;
        EXPECT_EQ(hit.flags, LVHT_ONITEMICON) << c.style;
    }
    ImageList_Destroy(small);
    ImageList_Destroy(large);
}

TEST_F(ListTest, ChangingTheViewStylePlacesTheHeaderAgain)
{
    Column(u"Name", 100);
    Insert(u"item");
    const int fh = FontHeight();
    struct Step
    {
        DWORD view;
        bool header;
        int top; // the first item's top
    };
    for (const Step& step :
         std::vector<Step>{{LVS_LIST, false, 0}, {LVS_REPORT, true, fh + 6}, {LVS_ICON, false, 0}}) {
        // The old view has to be cleared before the new one is set, because the view is a number
        // and not a set of flags. Setting LVS_REPORT (1) over LVS_LIST (3) would leave 3.
        SetWindowLongPtrW(list_, GWL_STYLE,
                          (GetWindowLongPtrW(list_, GWL_STYLE) & ~LONG_PTR(LVS_TYPEMASK)) | step.view);
        InvalidateRect(list_, nullptr, 1);
        UpdateWindow(list_);
        EXPECT_EQ(IsWindowVisible(Header()) != 0, step.header) << step.view;
        // In report view the first item begins under the header, at fh + 6; in the others the
        // header is hidden and the items start at 0.
        EXPECT_EQ(ItemRect(0, LVIR_BOUNDS).top, step.top) << step.view;
    }
}

TEST_F(ListTest, IconLabelsShowTwoLinesAndWholeWhenSelected)
{
    const int fh = FontHeight();
    // The window is 300 wide, which is the row length the pixel probe below multiplies by.
    Owned icons(Make(LVS_ICON | LVS_SHAREIMAGELISTS, 300, 200));
    list_ = icons;
    HIMAGELIST large = Plain(32, {0x3366CC});
    Send(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
    Insert(u"one two three four five six seven eight nine ten");
    const RECT icon = ItemRect(0, LVIR_ICON), label = ItemRect(0, LVIR_LABEL);
    // The text is far too long for one line, so it is wrapped and limited to two lines while the
    // item is neither selected nor focused.
    EXPECT_EQ(label.bottom - label.top, 2 * fh);
    EXPECT_EQ(label.top, icon.bottom + 4);
    const int centre = (label.left + label.right) / 2;
    const int third = label.top + 2 * fh + fh / 2; // the middle of a third line
    UpdateWindow(list_);
    std::vector<std::uint32_t> px = Pixels(list_);
    // Takes px by reference, so after px is read again the same probe looks at the new picture.
    const auto at = [&](int x, int y) { return px[std::size_t(y) * 300 + std::size_t(x)]; };
    EXPECT_EQ(at((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2), 0x3366CCu);
    // Tells whether a row of the label has at least one pixel that differs from the window's
    // background, that is, whether something was drawn there.
    const auto inked = [&](int y) {
        for (int x = label.left; x < label.right; ++x)
            if (at(x, y) != WinTest::Px(GetSysColor(COLOR_WINDOW)))
                return true;
        return false;
    };
    EXPECT_TRUE(inked(label.top + fh + fh / 2)); // the second line
    EXPECT_FALSE(inked(third));                  // cut after it
    // A selected item is drawn in the highlight colour when the list has the focus, so the focus
    // is set before the state.
    SetFocus(list_);
    SetState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateWindow(list_);
    px = Pixels(list_);
    int highlighted = 0;
    // Counts highlight pixels on the third line, which was empty before. Text pixels may cover
    // some of that row, so the check asks for more than none instead of a full row.
    for (int x = label.left; x < label.right; ++x)
        highlighted += at(x, third) == WinTest::Px(GetSysColor(COLOR_HIGHLIGHT)) ? 1 : 0;
    EXPECT_GT(highlighted, 0); // the whole label, on the highlight
    EXPECT_EQ(at(centre, label.top + 1), WinTest::Px(GetSysColor(COLOR_HIGHLIGHT)));
    ImageList_Destroy(large);
}

TEST_F(ListTest, ReportHitTestsFindLabelsSubItemsAndNothing)
{
    // Without an image list a row is the font height plus 4, and the rows begin below the header,
    // which takes fh + 6.
    const int fh = FontHeight(), row = fh + 4, top = fh + 6;
    Column(u"A", 60);
    Column(u"B", 50);
    Insert(u"first");
    Insert(u"second");
    SetText(1, 1, u"sub");
    struct Case
    {
        // A client point, the kind of hit test, and the item, sub-item and flags expected. The
        // point at x = 80 occurs twice, because the second column belongs to an item just for the
        // sub-item test.
        int x, y;
        bool sub;
        int item, subItem;
        UINT flags;
    };
    for (const Case& c : std::vector<Case>{
             {10, top + row + 2, false, 1, 0, LVHT_ONITEMLABEL},
             {80, top + row + 2, false, -1, 0, LVHT_NOWHERE}, // beyond the first column
             {80, top + row + 2, true, 1, 1, LVHT_ONITEMLABEL},
             {10, top + 2 * row + 2, false, -1, 0, LVHT_NOWHERE}, // below the last row
             {10, 2, false, -1, 0, LVHT_NOWHERE},                 // on the header
         }) {
        const LVHITTESTINFO hit = Hit(c.x, c.y, c.sub);
        EXPECT_EQ(hit.iItem, c.item) << c.x << "," << c.y;
        EXPECT_EQ(hit.iSubItem, c.subItem) << c.x << "," << c.y;
        EXPECT_EQ(hit.flags, c.flags) << c.x << "," << c.y;
    }
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // With full-row selection the same point at x = 80 that found nothing before now finds the
    // item.
    EXPECT_EQ(Hit(80, top + row + 2).iItem, 1);
    // On entry left holds the wanted part and top the sub-item's index; both are replaced by the
    // rectangle.
    RECT sub{LVIR_BOUNDS, 1, 0, 0};
    ASSERT_TRUE(Send(LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(sub.left, 60);
    // Column B begins after the 60 pixels of column A and is 50 wide, so it ends at 110.
    EXPECT_EQ(sub.right, 110);
    EXPECT_EQ(sub.top, top + row);
}

TEST_F(ListTest, ScrollsInRowsAndKeepsAnItemVisible)
{
    const int fh = FontHeight(), row = fh + 4;
    Column(u"A", 100);
    for (int i = 0; i < 30; ++i)
        Insert(u"row");
    // Whole rows alone count as a page; a row cut off at the bottom does not.
    const int perPage = (160 - (fh + 6)) / row;
    EXPECT_EQ(Send(LVM_GETCOUNTPERPAGE), perPage);
    EXPECT_EQ(Send(LVM_GETTOPINDEX), 0);
    ASSERT_TRUE(Send(LVM_ENSUREVISIBLE, 20, 0));
    // Item 20 becomes the last full row, so the top index is 20 - perPage + 1: with 7 rows a page
    // that is 14, showing 14 to 20.
    EXPECT_EQ(Send(LVM_GETTOPINDEX), 20 - perPage + 1);
    // LVM_SCROLL takes pixels in this view; minus one row height moves the list up by one item.
    ASSERT_TRUE(Send(LVM_SCROLL, 0, LPARAM(-row)));
    EXPECT_EQ(Send(LVM_GETTOPINDEX), 20 - perPage);
    ASSERT_TRUE(Send(LVM_SCROLL, 0, LPARAM(1000 * row)));
    EXPECT_EQ(Send(LVM_GETTOPINDEX), 30 - perPage); // never past the last full page
    EXPECT_EQ(ItemRect(30 - perPage, LVIR_BOUNDS).top, fh + 6);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list_, SB_VERT, &si));
    // The range of the scroll bar is in items: 30 items give positions 0 to 29.
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(si.nPos, 30 - perPage);
    SendMessageW(list_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    // One notch of the wheel, turned forward, moves three rows towards the start.
    EXPECT_EQ(Send(LVM_GETTOPINDEX), 30 - perPage - 3);
}

TEST_F(ListTest, NothingIsDueWhileRedrawingIsOffAndTheDeletionsStillTell)
{
    Column(u"A", 100);
    // Paints what is due so far. Without it, an area left over from the creation could be mistaken
    // for one caused by the insertions.
    UpdateWindow(list_);
    Send(WM_SETREDRAW, 0);
    for (int i = 0; i < 30; ++i)
        Insert(u"row", i, i);
    RECT due{};
    EXPECT_FALSE(GetUpdateRect(list_, &due, 0));
    // Thirty rows do not fit, yet the scroll bar is not added while redrawing is off, as changing
    // it would alter the window's frame on each insertion.
    EXPECT_FALSE(GetWindowLongPtrW(list_, GWL_STYLE) & WS_VSCROLL); // the bars wait too
    notes.clear();
    ASSERT_TRUE(Send(LVM_DELETEALLITEMS));
    // One notice for the whole and thirty for the items: 31. Switching off redrawing silences the
    // painting, not the notices the parent relies on.
    EXPECT_EQ(Codes().size(), 31u); // LVN_DELETEALLITEMS and each item's LVN_DELETEITEM
    EXPECT_FALSE(GetUpdateRect(list_, &due, 0));
    Insert(u"again");
    for (int i = 0; i < 30; ++i)
        Insert(u"row");
    // Turning redrawing on has to make up for what was held back: the 31 rows inserted since need
    // the bar, and the window has to be painted.
    Send(WM_SETREDRAW, 1);
    EXPECT_TRUE(GetWindowLongPtrW(list_, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(GetUpdateRect(list_, &due, 0));
}

TEST_F(ListTest, PaintsTheSelectionGridLinesAndAsksCustomDraw)
{
    const int fh = FontHeight(), row = fh + 4, top = fh + 6;
    Column(u"", 60);
    Column(u"", 60);
    for (int i = 0; i < 3; ++i)
        Insert(u"");
    // A mask of 0 sets the extended style to exactly the value given.
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    SetState(1, LVIS_SELECTED, LVIS_SELECTED);
    SetFocus(list_);
    UpdateWindow(list_);
    std::vector<std::uint32_t> px = Pixels(list_);
    // Reads from px by reference, with rows of 200 pixels, the width Make gives by default. It
    // sees a new picture as soon as px is assigned again.
    const auto at = [&](int x, int y) { return px[std::size_t(y) * 200 + std::size_t(x)]; };
    // The middle of row 1: one full row below the top, plus half a row. The probes keep to the
    // middle so that grid lines do not interfere.
    EXPECT_EQ(at(30, top + row + row / 2), WinTest::Px(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(at(90, top + row + row / 2), WinTest::Px(GetSysColor(COLOR_HIGHLIGHT))); // the whole row
    EXPECT_EQ(at(30, top + row / 2), WinTest::Px(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(at(30, top + row - 1), WinTest::Px(GetSysColor(COLOR_BTNFACE)));           // a row's line
    // The first column's last pixel is 59. The probe is in row 2, which is not selected, so the
    // highlight cannot cover the line.
    EXPECT_EQ(at(59, top + 2 * row + row / 2), WinTest::Px(GetSysColor(COLOR_BTNFACE))); // a column's
    // Unfocused: nothing selected shows without LVS_SHOWSELALWAYS, the button face with it.
    SetFocus(top_);
    // No InvalidateRect here: losing the focus must itself make the list repaint its selection.
    UpdateWindow(list_);
    px = Pixels(list_);
    EXPECT_EQ(at(30, top + row + row / 2), WinTest::Px(GetSysColor(COLOR_WINDOW)));
    SetWindowLongPtrW(list_, GWL_STYLE, GetWindowLongPtrW(list_, GWL_STYLE) | LVS_SHOWSELALWAYS);
    // After a change of style through SetWindowLongPtrW the test asks for the repaint itself.
    InvalidateRect(list_, nullptr, 1);
    UpdateWindow(list_);
    px = Pixels(list_);
    EXPECT_EQ(at(30, top + row + row / 2), WinTest::Px(GetSysColor(COLOR_BTNFACE)));
    // Custom draw: each item, then each sub-item when asked, and the answers taken.
    draws.clear();
    // The answer to CDDS_PREPAINT decides whether items are reported at all, and an item's answer
    // decides the same for its sub-items. Just item 2 asks for more and changes its background.
    customDraw = [](NMLVCUSTOMDRAW& nm) -> LRESULT {
        if (nm.nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (nm.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            if (nm.nmcd.dwItemSpec == 2) {
                nm.clrTextBk = RGB(10, 20, 30);
                return CDRF_NEWFONT | CDRF_NOTIFYSUBITEMDRAW;
            }
            return CDRF_DODEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    SetWindowLongPtrW(list_, GWL_STYLE, GetWindowLongPtrW(list_, GWL_STYLE) & ~LVS_SHOWSELALWAYS);
    InvalidateRect(list_, nullptr, 1);
    UpdateWindow(list_);
    std::vector<std::pair<DWORD, int>> stages;
    for (const NMLVCUSTOMDRAW& d : draws)
        stages.emplace_back(d.nmcd.dwDrawStage,
                            d.nmcd.dwDrawStage == CDDS_PREPAINT ? -1 : int(d.nmcd.dwItemSpec));
    // Items 0 and 1 answer with the default and have no sub-item stage. For item 2 there is a
    // single one, for sub-item 1; column 0 is not reported separately.
    EXPECT_EQ(stages, (std::vector<std::pair<DWORD, int>>{{CDDS_PREPAINT, -1},
                                                          {CDDS_ITEMPREPAINT, 0},
                                                          {CDDS_ITEMPREPAINT, 1},
                                                          {CDDS_ITEMPREPAINT, 2},
                                                          {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2}}));
    EXPECT_EQ(draws.back().iSubItem, 1);
    px = Pixels(list_);
    // RGB(10, 20, 30) in the 0x00RRGGBB form of the pixels is 0x0A141E. The point lies in row 2,
    // whose callback set that background.
    EXPECT_EQ(at(30, top + 2 * row + row / 2), 0x0A141Eu);
}

// Sub-item images: kept whatever the extended style, shown (with the text after them)
// and given a rectangle only with LVS_EX_SUBITEMIMAGES.
TEST_F(ListTest, SubItemImagesShowInTheirColumnsWithTheExtendedStyle)
{
    const int fh = FontHeight(), row = std::max(fh + 4, 17), top = fh + 6;
    Column(u"", 60);
    Column(u"", 60);
    Insert(u"");
    // This list has no LVS_SHAREIMAGELISTS style, so the image list passes to the control, which
    // destroys it; the test must not do so.
    SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL,
                 reinterpret_cast<LPARAM>(Plain(16, {0xFF0000, 0x00FF00})));
    // iItem stays 0 from the initialisation, so the structure names sub-item 1 of the first item,
    // image 1, the green one.
    LVITEMW image{};
    image.mask = LVIF_IMAGE;
    image.iSubItem = 1;
    image.iImage = 1;
    ASSERT_TRUE(Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&image)));
    SetText(0, 1, u"x");
    LVITEMW read{};
    read.mask = LVIF_IMAGE;
    read.iSubItem = 1;
    ASSERT_TRUE(Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(read.iImage, 1);
    EXPECT_EQ(Text(0, 1), u"x"); // the image left the text as it was
    // With an empty mask the call on a sub-item has nothing to set and counts as an error, not as
    // a success without effect.
    image.mask = 0;
    SetLastError(0);
    EXPECT_FALSE(Direct(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&image))); // neither text nor image
    EXPECT_EQ(GetLastError(), 87u);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // The first value is the mask: just this bit changes, and the second value turns it on or
        // off.
        SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES,
                     shown ? LVS_EX_SUBITEMIMAGES : 0);
        InvalidateRect(list_, nullptr, 1);
        UpdateWindow(list_);
        const std::vector<std::uint32_t> px = Pixels(list_);
        // The image starts 2 pixels into the column at 60, and 8 more reach its middle: x = 70.
        EXPECT_EQ(px[std::size_t(top + row / 2) * 200 + 60 + 2 + 8],
                  shown ? 0x00FF00u : WinTest::Px(GetSysColor(COLOR_WINDOW)));
        RECT icon{LVIR_ICON, 1, 0, 0};
        ASSERT_TRUE(Send(LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)));
        // With the style the icon runs from 60 + 2 = 62 to 62 + 16 = 78. Without it the rectangle
        // has no width and stands at the column's left edge.
        EXPECT_EQ(icon, shown ? (RECT{62, top, 78, top + row}) : (RECT{60, top, 60, top + row}));
    }
}

// Adds a column and five items for the tests that use mouse and keys. Two names begin with B and
// the rest differ, which the search by typed letter uses.
class ListInputTest : public ListTest
{
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        Column(u"Name", 120);
        for (const char16_t* text : {u"Alpha", u"Beta", u"Gamma", u"Delta", u"Bravo"})
            Insert(text);
        // The messages left from creating and filling the list are handled before notes is
        // cleared, so a test sees just what its own input causes.
        Pump(0);
        notes.clear();
    }
    // A point of an item's label on the screen.
    POINT Label(int i, HWND list = nullptr)
    {
        RECT r{LVIR_LABEL, 0, 0, 0};
        EXPECT_TRUE(
            SendMessageW(list ? list : list_, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)));
        // Four pixels into the label at half its height. The point is converted to screen
        // coordinates, since that is what the mouse helpers take.
        POINT p{r.left + 4, (r.top + r.bottom) / 2};
        ClientToScreen(list ? list : list_, &p);
        return p;
    }
    // Times apart enough that no two clicks make a double click.
    DWORD Later()
    {
        // Static, so the time goes on rising from one test to the next in the same run and a click
        // cannot pair with one from an earlier test.
        static DWORD time = 9'000'000;
        return time += 2000;
    }
    // Clicks while the key vk is held down, or with no key for 0, then handles the messages, so
    // the control has reacted when it returns.
    void ClickWith(int vk, POINT p)
    {
        if (vk)
            Key(vk, true);
        Click(p, Later());
        if (vk)
            Key(vk, false);
        Pump();
    }
    std::vector<int> Selected()
    {
        std::vector<int> out;
        // The index found is the start of the next search, and -1 both begins the walk and ends
        // it.
        for (int i = -1; (i = int(Send(LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
};

TEST_F(ListInputTest, AClickSelectsAloneCtrlTogglesShiftExtendsAndEmptySpaceClears)
{
    ClickWith(0, Label(0));
    // Selection and focus arrive in one pair of notices, and the click is told after the state has
    // changed, so a parent that reads the selection in NM_CLICK gets the new one.
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
    EXPECT_EQ(GetFocus(), list_);
    notes.clear();
    ClickWith(0, Label(2));
    // The old selection's item first, then the new one, then the click.
    ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING,
                                          LVN_ITEMCHANGED, NM_CLICK}));
    EXPECT_EQ(notes[1].item, 0);
    // Item 0 loses the focus and the selection in one step, hence the plain 0.
    EXPECT_EQ(notes[1].newState, 0u);
    EXPECT_EQ(notes[3].item, 2);
    EXPECT_EQ(notes[3].newState, LVIS_SELECTED | LVIS_FOCUSED);
    ClickWith(VK_CONTROL, Label(4));
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));
    // Clicking item 2 with Ctrl removes it from the selection, but it still becomes the anchor for
    // the next Shift click.
    ClickWith(VK_CONTROL, Label(2));
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    ClickWith(VK_SHIFT, Label(1)); // from the last item clicked with Ctrl
    // The range runs from the anchor 2 to the clicked item 1 and replaces the old selection, so
    // item 4 drops out. The focus moves to the clicked end, not to the anchor.
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Send(LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 1);
    // A point below the last of the five rows.
    POINT empty{100, 150};
    ClientToScreen(list_, &empty);
    ClickWith(0, empty);
    EXPECT_TRUE(Selected().empty());
    // One selection at most with LVS_SINGLESEL, whatever the keys.
    SetWindowLongPtrW(list_, GWL_STYLE, GetWindowLongPtrW(list_, GWL_STYLE) | LVS_SINGLESEL);
    ClickWith(0, Label(0));
    ClickWith(VK_CONTROL, Label(3));
    ClickWith(VK_SHIFT, Label(4));
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
}

TEST_F(ListInputTest, CheckBoxesToggleByClickWithoutSelectingAndBySpace)
{
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // The check mark is kept as a state image number in the item's state: 1 is the empty box and 2
    // the checked one.
    EXPECT_EQ(State(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)); // unchecked
    RECT icon = ItemRect(1, LVIR_ICON);
    // No image list is set, so the box is found from the icon rectangle's left edge: it lies in
    // the space just before it.
    POINT box{icon.left - 8, (icon.top + icon.bottom) / 2};
    ClientToScreen(list_, &box);
    ClickWith(0, box);
    EXPECT_EQ(State(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    EXPECT_TRUE(Selected().empty());
    // The first completed change must be the check mark on item 1, reported as an ordinary state
    // change.
    const auto changed =
        std::find_if(notes.begin(), notes.end(), [](const Note& n) { return n.code == LVN_ITEMCHANGED; });
    ASSERT_NE(changed, notes.end());
    EXPECT_EQ(changed->item, 1);
    EXPECT_EQ(changed->changed, LVIF_STATE);
    // The click on the label gives item 3 the focus and the selection, and Space then acts on the
    // focused item.
    ClickWith(0, Label(3));
    notes.clear();
    Tap(VK_SPACE);
    Pump();
    EXPECT_EQ(State(3, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    // The key changes the box and leaves the selection as it was.
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
}

TEST_F(ListInputTest, KeysMoveByTheViewsGeometry)
{
    struct Case
    {
        DWORD view;
        int from, vk, expected;
    };
    // list_ is switched to a second list for some cases, so the main one is remembered and put
    // back at the end of each round.
    const HWND main = list_;
    for (const Case& c : std::vector<Case>{
             {LVS_REPORT, 1, VK_DOWN, 2},
             {LVS_REPORT, 1, VK_UP, 0},
             {LVS_REPORT, 0, VK_UP, 0},
             {LVS_REPORT, 1, VK_END, 4},
             {LVS_REPORT, 3, VK_HOME, 0},
             {LVS_REPORT, 0, VK_NEXT, 4},
             {LVS_LIST, 0, VK_RIGHT, 2},     // two rows a column in the list below
             {LVS_SMALLICON, 0, VK_DOWN, 2}, // two cells a row
             {LVS_SMALLICON, 0, VK_RIGHT, 1},
         }) {
        Owned other(Make(c.view, 200, 160));
        HWND list = c.view == LVS_REPORT ? list_ : other.hwnd;
        if (c.view != LVS_REPORT) {
            list_ = list;
            for (const char16_t* text : {u"Alpha", u"Beta", u"Gamma", u"Delta", u"Bravo"})
                Insert(text);
            // A client area of two rows, or of two cells across.
            RECT cell = ItemRect(0, LVIR_BOUNDS);
            // The size is taken from a real cell, so that exactly two fit whatever the font: two
            // cells across for small icons, two rows for the list view, with a pixel or two to
            // spare.
            const int w = c.view == LVS_LIST ? 200 : 2 * (cell.right - cell.left) + 2;
            const int h = c.view == LVS_LIST ? 2 * (cell.bottom - cell.top) + 1 : 160;
            SetWindowPos(list, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE);
        }
        // The report cases share one list, so the item of the case before may still be selected
        // here. The key press must reduce the selection to the one item it moves to.
        SetState(c.from, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetFocus(list);
        Tap(c.vk);
        Pump();
        // With two rows to a column, VK_RIGHT in the list view goes from 0 to 2, while among small
        // icons the same key goes to 1 and VK_DOWN to 2.
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), c.expected)
            << c.view << " " << c.from << " " << c.vk;
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1) << c.view << " " << c.vk;
        list_ = main;
    }
}

TEST_F(ListInputTest, CtrlASelectsAllLettersFindAndDragsBegin)
{
    ClickWith(0, Label(0));
    Key(VK_CONTROL, true);
    Tap('A');
    Key(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
    // Typing looks for the next item beginning with that letter after the focused one: from
    // "Alpha" it reaches "Beta" at 1 before "Bravo" at 4, and ignores case.
    SendMessageW(list_, WM_CHAR, 'b', 0);
    EXPECT_EQ(Send(LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    notes.clear();
    const POINT from = Label(2);
    Button(MOUSEEVENTF_LEFTDOWN, from, Later());
    // Ten pixels each way is beyond the usual drag distance, so the press becomes a drag rather
    // than a click.
    MoveTo(POINT{from.x + 10, from.y + 10}, Later());
    Button(MOUSEEVENTF_LEFTUP, POINT{from.x + 10, from.y + 10}, Later());
    Pump();
    ASSERT_FALSE(notes.empty());
    // The drag notice must be the last one: releasing the button afterwards may not add a click.
    EXPECT_EQ(notes.back().code, LVN_BEGINDRAG);
    EXPECT_EQ(notes.back().item, 2);
    notes.clear();
    const DWORD t = Later();
    Click(Label(3), t);
    // Same place and 10 milliseconds later, well within the double-click time.
    Click(Label(3), t + 10);
    Pump();
    EXPECT_EQ(Codes().back(), NM_DBLCLK);
}

TEST_F(ListInputTest, WithTrackSelectTheItemUnderThePointerIsHotInCustomDraw)
{
    customDraw = [](NMLVCUSTOMDRAW& nm) -> LRESULT {
        // Without asking for item notices the parent would get just the first stage, which says
        // nothing about single items.
        return nm.nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    };
    // Repaints the whole list and returns the items that custom draw reported as hot during that
    // paint, starting with an empty record each time.
    const auto hotItems = [&] {
        draws.clear();
        InvalidateRect(list_, nullptr, 1);
        UpdateWindow(list_);
        std::vector<ULONG_PTR> out;
        for (const NMLVCUSTOMDRAW& d : draws)
            if (d.nmcd.uItemState & CDIS_HOT)
                out.push_back(d.nmcd.dwItemSpec);
        return out;
    };
    POINT outside{0, 0};
    ClientToScreen(top_, &outside);
    // The list covers 200 x 160 at the parent's corner, so an offset of 290 by 190 is clear of it
    // on both sides.
    outside = POINT{outside.x + 290, outside.y + 190};
    // Without the style nothing is hot; with it the item under the pointer, until the
    // pointer leaves.
    for (const bool track : {false, true}) {
        SCOPED_TRACE(track);
        SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_TRACKSELECT, track ? LVS_EX_TRACKSELECT : 0);
        MoveTo(Label(2), Later());
        Pump();
        EXPECT_EQ(Send(LVM_GETHOTITEM), track ? 2 : -1);
        EXPECT_EQ(hotItems(), track ? std::vector<ULONG_PTR>{2} : std::vector<ULONG_PTR>{});
        MoveTo(outside, Later());
        Pump();
        EXPECT_EQ(Send(LVM_GETHOTITEM), -1);
        EXPECT_TRUE(hotItems().empty());
    }
}

TEST_F(ListInputTest, EditingALabelTakesTheTextWhenTheParentAgrees)
{
    struct Case
    {
        // The key that ends the edit, the parent's answer, the text the parent is told (none when
        // cancelled) and the item's text afterwards.
        int key;
        LRESULT answer;
        std::optional<std::u16string> told;
        std::u16string after;
    };
    for (const Case& c : std::vector<Case>{{VK_RETURN, 1, u"Betax", u"Betax"},
                                           {VK_RETURN, 0, u"Betax", u"Beta"},
                                           {VK_ESCAPE, 1, std::nullopt, u"Beta"}}) {
        // The first case really renames the item, so the text is put back at the start of each
        // round.
        SetText(1, 0, u"Beta");
        notes.clear();
        labels.clear();
        // Holds the case by reference, so this reply may run only during its own round; the next
        // round replaces it.
        replies[LVN_ENDLABELEDITW] = [&c](const Note&) { return c.answer; };
        const HWND edit = reinterpret_cast<HWND>(Send(LVM_EDITLABELW, 1));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(GetFocus(), edit);
        // Moves the caret to the end, so the x is added after "Beta" instead of replacing or
        // preceding it.
        SendMessageW(edit, WM_KEYDOWN, VK_END, 0);
        SendMessageW(edit, WM_CHAR, 'x', 0);
        SendMessageW(edit, WM_KEYDOWN, WPARAM(c.key), 0);
        EXPECT_FALSE(IsWindow(edit));
        EXPECT_EQ(GetFocus(), list_);
        // One text from the beginning of the edit and one from its end.
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0], std::optional<std::u16string>(u"Beta"));
        EXPECT_EQ(labels[1], c.told);
        // The new text is taken when the parent answers 1 and a text was entered. With 0 the name
        // stays, and after Escape it stays even though the answer is 1.
        EXPECT_EQ(Text(1), c.after);
    }
    // A refusal of the beginning makes no edit.
    replies[LVN_BEGINLABELEDITW] = [](const Note&) { return 1; };
    EXPECT_EQ(Send(LVM_EDITLABELW, 1), 0);
}

TEST_F(ListInputTest, AClickOnTheFocusedSelectedLabelEditsAfterTheDoubleClickTime)
{
    SetWindowLongPtrW(list_, GWL_STYLE, GetWindowLongPtrW(list_, GWL_STYLE) | LVS_EDITLABELS);
    // The first click just selects and focuses the item. Editing needs a second click on a label
    // that is already selected and focused.
    ClickWith(0, Label(2));
    labels.clear();
    ClickWith(0, Label(2));
    EXPECT_TRUE(labels.empty()); // not before the double-click time
    // The edit waits until the click can no longer become the first half of a double click; the
    // extra 100 milliseconds leave room for the timer.
    Pump(GetDoubleClickTime() + 100);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], std::optional<std::u16string>(u"Gamma"));
    // Editing item -1 cancels the edit under way, which sends the closing notice, the second entry
    // in labels.
    Send(LVM_EDITLABELW, WPARAM(-1)); // ends it
    EXPECT_EQ(labels.size(), 2u);
}

} // namespace
