// The combo box on the window stand-in's "COMBOBOX" class (offscreen): on a top-level
// window of a recording class that hands the box its drawing, measuring and
// notifications as the owner of a real form does; driven by SendInput.
#include "knobwork_combobox.h"

#include "winuser_test_util.h"

#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using Knobwork::ComboBox;
using Knobwork::StringW;

namespace {

constexpr const char16_t* kParentClass = u"KnobworkComboParent";

// A string datum that counts its deletions.
struct Probe : public Knobwork::ComboBoxStringItemData
{
    static inline int deleted = 0;
    explicit Probe(const char16_t* text = u"") : ComboBoxStringItemData(StringW(text)) {}
    ~Probe() override { ++deleted; }
};

struct Events
{
    std::vector<std::string> log;
    void CloseUp(Knobwork::Control*) { log.push_back("closeup"); }
    void DropDown(Knobwork::Control*) { log.push_back("dropdown"); }
    void SelChange(Knobwork::Control*) { log.push_back("selchange"); }
    void SelEndCancel(Knobwork::Control*) { log.push_back("selendcancel"); }
    void SelEndOK(Knobwork::Control*) { log.push_back("selendok"); }
    void SetFocus(Knobwork::Control*, HWND) { log.push_back("setfocus"); }
    void KillFocus(Knobwork::Control*, HWND) { log.push_back("killfocus"); }
    void MouseDown(Knobwork::Control*, Knobwork::SpecialKeys, int, int) { log.push_back("mousedown"); }
    void Bind(ComboBox& box)
    {
        box.OnCloseUp = Knobwork::Bind(this, &Events::CloseUp);
        box.OnDropDown = Knobwork::Bind(this, &Events::DropDown);
        box.OnSelChange = Knobwork::Bind(this, &Events::SelChange);
        box.OnSelEndCancel = Knobwork::Bind(this, &Events::SelEndCancel);
        box.OnSelEndOK = Knobwork::Bind(this, &Events::SelEndOK);
        box.OnSetFocus = Knobwork::Bind(this, &Events::SetFocus);
        box.OnKillFocus = Knobwork::Bind(this, &Events::KillFocus);
        box.OnMouseDown = Knobwork::Bind(this, &Events::MouseDown);
    }
    int Count(const std::string& what) const { return int(std::count(log.begin(), log.end(), what)); }
};

ComboBox* g_box = nullptr; // the box the parent serves

// The parent's side of the box, as the owner of a form does it.
std::optional<LRESULT> Forward(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_box)
        return std::nullopt;
    switch (message) {
    case WM_MEASUREITEM:
        g_box->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return 1;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (dis->hwndItem != g_box->GetHandle())
            return std::nullopt;
        g_box->DrawItem(dis);
        return 1;
    }
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) != g_box->GetHandle() || !g_box->HandleAllocated())
            return std::nullopt;
        switch (HIWORD(wParam)) {
        case CBN_CLOSEUP:
            g_box->DoCloseUp();
            break;
        case CBN_DROPDOWN:
            g_box->DoDropDown();
            break;
        case CBN_SELCHANGE:
            g_box->DoSelChange();
            break;
        case CBN_SELENDCANCEL:
            g_box->DoSelEndCancel();
            break;
        case CBN_SELENDOK:
            g_box->DoSelEndOK();
            break;
        case CBN_EDITCHANGE:
            g_box->DoChanged();
            break;
        default:
            break;
        }
        return 0;
    default:
        return std::nullopt;
    }
}

template <class T>
struct Held
{
    T* p;
    ~Held()
    {
        if (g_box == p)
            g_box = nullptr;
        p->Release();
    }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

class ComboBoxControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kParentClass);
        WinTest::Rec().Clear();
        WinTest::Rec().answer = Forward;
        popup.hwnd = WinTest::Popup(kParentClass, 100, 100, 300, 250);
        WinTest::Pump();
        Probe::deleted = 0;
    }
    void TearDown() override
    {
        g_box = nullptr;
        WinTest::Pump(0);
        WinTest::Rec().Clear();
    }
    Held<ComboBox> Make(Knobwork::ComboBoxStyleEnum style = Knobwork::stDropDownList, bool create = true)
    {
        auto* box = new ComboBox;
        box->SetStyle(style);
        box->SetBounds(10, 10, 150, 30);
        g_box = box;
        if (create)
            box->CreateWnd(popup);
        return Held<ComboBox>{box};
    }
    static void AddThree(ComboBox& box)
    {
        box.AddItem(StringW(u"a"), new Probe(u"1"));
        box.AddItem(StringW(u"b"), new Probe(u"2"));
        box.AddItem(StringW(u"c"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
    }
    static StringW Window(HWND hwnd)
    {
        char16_t text[64] = {};
        GetWindowTextW(hwnd, text, 64);
        return StringW(text);
    }
    WinTest::Owned popup;
};

TEST_F(ComboBoxControlTest, DefaultsAndInterfaces)
{
    Held<ComboBox> box{new ComboBox};
    EXPECT_EQ(box->GetWindowStyle(), 0x40210250u | CBS_DROPDOWNLIST);
    EXPECT_EQ(box->GetStyle(), Knobwork::stDropDownList);
    EXPECT_EQ(box->GetDropDownCount(), 8);
    EXPECT_EQ(box->GetItemIndex(), -1);
    EXPECT_EQ(box->GetBounds().left, 0);
    EXPECT_EQ(box->GetWidth(), 145);
    EXPECT_EQ(box->GetHeight(), box->GetItemHeight(-1) + 2 * GetSystemMetrics(SM_CYEDGE) + 2);
    EXPECT_EQ(box->GetWindowClassName(), u"COMBOBOX");
    void* object = nullptr;
    ASSERT_EQ(box->QueryInterface(uuidT<ComboBox>::uuid(), &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(box.p));
    box->Release();
    Knobwork::IClipboardServer* server = nullptr;
    ASSERT_EQ(
        box->QueryInterface(uuidT<Knobwork::IClipboardServer>::uuid(), reinterpret_cast<void**>(&server)),
        S_OK);
    EXPECT_FALSE(server->CanCopyToClipboard()); // no window yet
    server->Release();
    Knobwork::IClipboardClient* client = nullptr;
    ASSERT_EQ(
        box->QueryInterface(uuidT<Knobwork::IClipboardClient>::uuid(), reinterpret_cast<void**>(&client)),
        S_OK);
    client->Release();
    // A style other than the three fails the style assertion.
    EXPECT_THROW(box->SetStyle(static_cast<Knobwork::ComboBoxStyleEnum>(7)), std::exception);
}

TEST_F(ComboBoxControlTest, PendingItemsReachTheWindowAndOutliveRecreation)
{
    Held<ComboBox> box = Make(Knobwork::stDropDownList, false);
    auto* one = new Probe(u"1");
    box->AddItem(StringW(u"x"), one);
    box->AddItem(StringW(u"y"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
    box->SetItemIndex(1);
    EXPECT_EQ(box->GetItemCount(), 2);
    box->CreateWnd(popup);
    ASSERT_TRUE(box->HandleAllocated());
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(SendMessageW(box->GetHandle(), CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(box->GetItemText(0), u"x");
        EXPECT_EQ(box->GetItemText(1), u"y");
        EXPECT_EQ(box->GetItemData(0), one);
        EXPECT_EQ(box->GetItemData(1), nullptr);
        EXPECT_EQ(box->GetStringItemData(0), u"1");
        EXPECT_EQ(box->GetItemIndex(), 1);
        EXPECT_EQ(box->GetText(), u"y");
    };
    check("created");
    HWND before = box->GetHandle();
    box->SetSorted(true);
    EXPECT_NE(box->GetHandle(), before);
    EXPECT_TRUE(GetWindowLongPtrW(box->GetHandle(), GWL_STYLE) & CBS_SORT);
    check("sorted");
    before = box->GetHandle();
    box->SetStyle(Knobwork::stDropDown);
    EXPECT_NE(box->GetHandle(), before);
    EXPECT_NE(box->GetEditWindowHandle(), nullptr);
    check("drop-down");
    EXPECT_EQ(Probe::deleted, 0);
}

TEST_F(ComboBoxControlTest, Finding)
{
    Held<ComboBox> list = Make(Knobwork::stDropDownList);
    list->AddItem(StringW(u"apple"), new Probe(u"red"));
    list->AddItem(StringW(u"banana"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
    list->AddItem(StringW(u"cherry"), new Probe(u"dark"));
    struct Case
    {
        const char16_t* text;
        bool partial;
        int expected;
    } cases[] = {
        {u"", true, 0},        {u"ban", true, 1},    {u"banana split", true, -1},
        {u"cherry", false, 2}, {u"cher", false, -1}, {u"zz", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        int index = 99;
        const Textura::LightStringT<char16_t> text(c.text);
        EXPECT_EQ(c.partial ? list->FindItemPartial(text, index) : list->FindItem(text, index),
                  c.expected >= 0);
        EXPECT_EQ(index, c.expected);
    }
    int index = 99;
    EXPECT_TRUE(list->FindItemData(StringW(), index)); // the first item without data
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(list->FindItemData(StringW(u"dark"), index));
    EXPECT_EQ(index, 2);
    Probe red(u"red");
    EXPECT_TRUE(list->FindItemData(&red, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(list->FindItemData(StringW(u"blue"), index));
    EXPECT_EQ(index, -1);

    // Selecting a text no item has: a list empties its text, a drop-down shows it.
    EXPECT_EQ(list->SelectItem(StringW(u"banana")), 1);
    EXPECT_EQ(list->SelectItem(StringW(u"zz")), -1);
    EXPECT_EQ(list->GetItemIndex(), -1);
    EXPECT_EQ(list->GetText(), u"");
    EXPECT_EQ(list->SelectItemByData(StringW(u"dark")), 2);
    EXPECT_EQ(list->GetText(), u"cherry");
    list->SetItems(vosk::ArrayT<StringW>());
    EXPECT_EQ(list->GetItemCount(), 0);

    Held<ComboBox> drop = Make(Knobwork::stDropDown);
    drop->AddItem(StringW(u"apple"), new Probe(u"red"));
    EXPECT_EQ(drop->SelectItem(StringW(u"zz")), -1);
    EXPECT_EQ(Window(drop->GetEditWindowHandle()), u"zz");
    EXPECT_EQ(drop->SelectItemByData(StringW(u"unknown")), -1);
    EXPECT_EQ(drop->GetText(), u"unknown");
}

TEST_F(ComboBoxControlTest, CancelledChoicePutsTheOldItemBackAndConfirmedOneStays)
{
    Events events; // outlives the box, which reports its last closing
    Held<ComboBox> box = Make();
    events.Bind(*box);
    AddThree(*box);
    box->SetItemIndex(0);
    box->SetFocus();
    WinTest::Pump();
    events.log.clear();

    box->DropDown();
    WinTest::Tap(VK_DOWN);
    WinTest::Pump();
    EXPECT_EQ(box->GetText(), u"b");
    WinTest::Tap(VK_ESCAPE);
    WinTest::Pump();
    EXPECT_EQ(box->GetItemIndex(), 0);
    EXPECT_EQ(box->GetText(), u"a");
    EXPECT_EQ(Window(box->GetHandle()), u"a");
    EXPECT_EQ(events.Count("selendok"), 0);
    EXPECT_EQ(events.Count("selendcancel"), 1);

    events.log.clear();
    box->DropDown();
    WinTest::Tap(VK_DOWN);
    WinTest::Tap(VK_RETURN);
    WinTest::Pump();
    EXPECT_EQ(box->GetItemIndex(), 1);
    EXPECT_EQ(box->GetText(), u"b");
    EXPECT_EQ(events.Count("selendok"), 1);
    EXPECT_FALSE(box->GetDroppedDown());

    // Read-only: a confirmed choice goes back, without OnSelEndOK.
    box->SetReadOnly(true);
    events.log.clear();
    box->DropDown();
    WinTest::Tap(VK_DOWN);
    WinTest::Tap(VK_RETURN);
    WinTest::Pump();
    EXPECT_EQ(box->GetItemIndex(), 1);
    EXPECT_EQ(events.Count("selendok"), 0);

    // From code: OnSelChange, and for a new choice OnSelEndOK.
    box->SetReadOnly(false);
    events.log.clear();
    box->SetItemIndex(2);
    EXPECT_EQ(events.log, (std::vector<std::string>{"selchange", "selendok"}));
    box->SetItemIndex(2);
    EXPECT_EQ(events.log.size(), 2u);
}

TEST_F(ComboBoxControlTest, ClickOnAnItemOfTheOpenListKeepsIt)
{
    Events events; // outlives the box, which reports its last closing
    Held<ComboBox> box = Make();
    events.Bind(*box);
    AddThree(*box);
    box->SetItemIndex(0);
    box->DropDown();
    WinTest::Pump();
    const HWND list = box->GetListWindowHandle();
    ASSERT_TRUE(IsWindowVisible(list));
    POINT second{10, box->GetItemHeight(0) + box->GetItemHeight(0) / 2};
    ClientToScreen(list, &second);
    events.log.clear();
    WinTest::Click(second);
    WinTest::Pump();
    EXPECT_EQ(box->GetItemIndex(), 1);
    EXPECT_EQ(box->GetText(), u"b");
    EXPECT_EQ(events.Count("selendok"), 1);
}

TEST_F(ComboBoxControlTest, OwnershipOfTheDataObjects)
{
    {
        Held<ComboBox> box = Make();
        AddThree(*box);
        box->Clear();
        EXPECT_EQ(Probe::deleted, 2);
        EXPECT_EQ(box->GetItemCount(), 0);
    }
    EXPECT_EQ(Probe::deleted, 2);

    Probe::deleted = 0;
    {
        Held<ComboBox> box = Make();
        AddThree(*box);
        auto* fresh = new Probe(u"9");
        box->SetItemData(0, fresh);
        EXPECT_EQ(Probe::deleted, 1);
        box->SetItemData(0, fresh);
        EXPECT_EQ(Probe::deleted, 1);
        EXPECT_EQ(box->GetStringItemData(0), u"9");
        box->DeleteItem(1);
        EXPECT_EQ(Probe::deleted, 2);
        box->DeleteItem(10); // no such item: nothing deleted
        EXPECT_EQ(box->GetItemCount(), 2);
    }
    EXPECT_EQ(Probe::deleted, 3);

    Probe::deleted = 0;
    {
        Held<ComboBox> box = Make(Knobwork::stDropDownList, false);
        AddThree(*box);
        box->DeleteItem(0);
        EXPECT_EQ(Probe::deleted, 1);
        EXPECT_EQ(box->GetItemText(0), u"b");
    }
    EXPECT_EQ(Probe::deleted, 2);
}

TEST_F(ComboBoxControlTest, SizesOfTheBoxAndItsList)
{
    Held<ComboBox> box = Make();
    const int fixed = box->GetItemHeight(-1) + 2 * GetSystemMetrics(SM_CYEDGE) + 2;
    box->SetBounds(10, 10, 150, 100);
    EXPECT_EQ(box->GetHeight(), fixed);
    RECT r;
    GetWindowRect(box->GetHandle(), &r);
    EXPECT_EQ(r.bottom - r.top, fixed);

    for (const auto& [items, rows] : {std::pair{3, 4}, std::pair{20, 9}, std::pair{0, 2}}) {
        SCOPED_TRACE(items);
        box->Clear();
        for (int i = 0; i < items; ++i)
            box->AddItem(StringW(u"i"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
        box->AdjustDropDown();
        RECT dropped{};
        SendMessageW(box->GetHandle(), CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
        EXPECT_EQ(dropped.bottom - dropped.top, box->GetItemHeight(-1) + rows * box->GetItemHeight(0) + 2);
        EXPECT_EQ(box->GetHeight(), fixed);
    }

    MEASUREITEMSTRUCT mis{};
    EXPECT_TRUE(box->MeasureItem(&mis));
    EXPECT_EQ(int(mis.itemHeight), box->GetItemHeight(-1) - 2 * GetSystemMetrics(SM_CYEDGE) - 2);
}

TEST_F(ComboBoxControlTest, FocusBetweenBoxAndEditFieldFiresNothing)
{
    Events events; // outlives the box, which reports its last closing
    Held<ComboBox> box = Make(Knobwork::stDropDown);
    events.Bind(*box);
    const HWND edit = box->GetEditWindowHandle();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(IsChild(box->GetHandle(), edit));
    box->SetFocus();
    WinTest::Pump();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(box->IsFocused());
    events.log.clear();
    SetFocus(box->GetHandle());
    SetFocus(edit);
    WinTest::Pump();
    EXPECT_EQ(events.Count("setfocus"), 0);
    EXPECT_EQ(events.Count("killfocus"), 0);
    SetFocus(popup);
    EXPECT_EQ(events.Count("killfocus"), 1);

    // A click in the edit field reaches the box's OnMouseDown.
    events.log.clear();
    RECT er;
    GetWindowRect(edit, &er);
    WinTest::Click(POINT{er.left + 5, er.top + 3});
    WinTest::Pump();
    EXPECT_EQ(events.Count("mousedown"), 1);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(ComboBoxControlTest, DrawItemPaintsOnlyTheItemRectangle)
{
    Held<ComboBox> box = Make();
    box->AddItem(StringW(u"ab"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
    box->_SetColor(Paneler::Color(RGB(200, 210, 220)));
    box->_SetTextColor(Paneler::Color(RGB(10, 20, 30)));
    ShowWindow(box->GetHandle(), SW_HIDE);
    constexpr COLORREF kSentinel = RGB(1, 2, 3);
    const std::uint32_t highlight = 0x0078D7;
    ASSERT_EQ(WinTest::Px(GetSysColor(COLOR_HIGHLIGHT)), highlight);
    struct Case
    {
        UINT itemID;
        UINT state;
        const char16_t* text; // of the box, shown for itemID -1
        std::uint32_t background;
        bool textDrawn;
    } cases[] = {
        {0, ODS_SELECTED | ODS_FOCUS, u"", highlight, true},
        {0, 0, u"", 0xC8D2DC, true},
        {UINT(-1), ODS_COMBOBOXEDIT, u"", 0xC8D2DC, false},
        {UINT(-1), ODS_COMBOBOXEDIT | ODS_SELECTED, u"shown", highlight, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.itemID) << " state " << c.state);
        box->SetText(StringW(c.text));
        const HDC dc = GetDC(popup);
        RECT client;
        GetClientRect(popup, &client);
        const HBRUSH sentinel = CreateSolidBrush(kSentinel);
        FillRect(dc, &client, sentinel);
        DeleteObject(sentinel);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.itemID = c.itemID;
        dis.itemState = c.state;
        dis.hwndItem = box->GetHandle();
        dis.hDC = dc;
        dis.rcItem = RECT{10, 5, 60, 25};
        EXPECT_TRUE(box->DrawItem(&dis));
        ReleaseDC(popup, dc);
        const std::vector<std::uint32_t> px = WinTest::Pixels(popup);
        const int width = client.right;
        const bool selected = (c.state & ODS_SELECTED) != 0;
        int textPixels = 0;
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = px[std::size_t(y * width + x)];
                const bool inside = x >= 10 && x < 60 && y >= 5 && y < 25;
                if (!inside) {
                    ASSERT_EQ(p, WinTest::Px(kSentinel)) << x << "," << y;
                    continue;
                }
                const int lx = x - 10, ly = y - 5;
                const bool frame = lx == 0 || ly == 0 || lx == 49 || ly == 19;
                if (frame && selected) {
                    // The focus rectangle's dots: every other pixel inverted.
                    EXPECT_EQ(p, ((lx + ly) & 1) == 0 ? (highlight ^ 0xFFFFFF) : highlight)
                        << lx << "," << ly;
                } else if (frame) {
                    EXPECT_EQ(p, c.background) << lx << "," << ly;
                } else if (p != c.background) {
                    ++textPixels;
                }
            }
        }
        EXPECT_EQ(textPixels > 0, c.textDrawn);
    }
}

TEST_F(ComboBoxControlTest, EditFieldSelectionClipboardAndState)
{
    Held<ComboBox> box = Make(Knobwork::stDropDown);
    const HWND edit = box->GetEditWindowHandle();
    ASSERT_NE(edit, nullptr);
    box->SetText(StringW(u"hello"));
    EXPECT_EQ(box->GetEditWindowHandle(), edit);
    EXPECT_TRUE(IsWindow(edit));
    EXPECT_EQ(Window(edit), u"hello");
    box->Select(1, 3);
    EXPECT_EQ(box->GetSelStart(), 1);
    EXPECT_EQ(box->GetSelLength(), 3);
    EXPECT_EQ(box->GetSelText(), u"ell");
    box->SelectAll();
    EXPECT_EQ(box->GetSelLength(), 5);
    box->SetSelStart(2);
    EXPECT_EQ(box->GetSelLength(), 0);
    box->SetSelLength(2);
    EXPECT_EQ(box->GetSelText(), u"ll");
    box->_SetSelText(StringW(u"XY"));
    EXPECT_EQ(Window(edit), u"heXYo");
    box->SelectAll();
    box->_SetSelText(StringW(u"{\\rtf1\\ansi plain}"));
    EXPECT_EQ(Window(edit), u"plain");

    // The clipboard objects follow the text and the read-only state.
    Knobwork::IClipboardServer* server = nullptr;
    Knobwork::IClipboardClient* client = nullptr;
    ASSERT_EQ(
        box->QueryInterface(uuidT<Knobwork::IClipboardServer>::uuid(), reinterpret_cast<void**>(&server)),
        S_OK);
    ASSERT_EQ(
        box->QueryInterface(uuidT<Knobwork::IClipboardClient>::uuid(), reinterpret_cast<void**>(&client)),
        S_OK);
    EXPECT_TRUE(server->CanCopyToClipboard());
    EXPECT_TRUE(server->CanCutToClipboard());
    EXPECT_TRUE(client->CanPasteFromClipboard());
    box->SetReadOnly(true);
    EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(server->CanCopyToClipboard());
    EXPECT_FALSE(server->CanCutToClipboard());
    EXPECT_FALSE(client->CanPasteFromClipboard());
    server->Release();
    client->Release();
    box->SetReadOnly(false);
    box->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_FALSE(IsWindowEnabled(box->GetHandle()));
    box->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(edit));

    // A drop-down list's selection is its whole text, and nothing replaces it.
    Held<ComboBox> list = Make(Knobwork::stDropDownList);
    list->AddItem(StringW(u"alpha"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
    list->SetItemIndex(0);
    EXPECT_EQ(list->GetSelStart(), 0);
    EXPECT_EQ(list->GetSelLength(), 5);
    EXPECT_EQ(list->GetSelText(), u"alpha");
    list->_SetSelText(StringW(u"zz"));
    EXPECT_EQ(list->GetText(), u"alpha");
    EXPECT_EQ(list->GetEditWindowHandle(), nullptr);
}

TEST_F(ComboBoxControlTest, CancelledDropDownGivesTheTypedTextBack)
{
    Events events; // outlives the box, which reports its last closing
    Held<ComboBox> box = Make(Knobwork::stDropDown);
    events.Bind(*box);
    AddThree(*box);
    box->SetFocus();
    WinTest::Pump();
    WinTest::Tap('Q');
    WinTest::Pump();
    EXPECT_EQ(box->GetText(), u"q");
    box->DropDown();
    WinTest::Tap(VK_DOWN);
    WinTest::Pump();
    EXPECT_EQ(box->GetText(), u"a");
    WinTest::Tap(VK_ESCAPE);
    WinTest::Pump();
    EXPECT_FALSE(box->GetDroppedDown());
    EXPECT_EQ(box->GetText(), u"q");
    EXPECT_EQ(Window(box->GetEditWindowHandle()), u"q");
    EXPECT_EQ(events.Count("closeup"), 1);
    EXPECT_EQ(events.Count("selendcancel"), 1);
    EXPECT_EQ(events.Count("selendok"), 0);

    // WM_CANCELMODE closes an open list.
    box->DropDown();
    SendMessageW(box->GetHandle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(box->GetDroppedDown());
}

// The adding family ends in its two cores alike with and without a window: the text
// forms, the pairs that make string data, AddItems with fewer strings than texts, and
// inserting at a place.
TEST_F(ComboBoxControlTest, AddingFamilyWithAndWithoutAWindow)
{
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create);
        Held<ComboBox> box = Make(Knobwork::stDropDownList, create);
        vosk::ArrayT<StringW> texts, strings;
        texts.Add(StringW(u"t0"));
        texts.Add(StringW(u"t1"));
        texts.Add(StringW(u"t2"));
        strings.Add(StringW(u"s0"));
        box->AddItems(texts, strings);
        EXPECT_EQ(box->AddItem("narrow", static_cast<Knobwork::ComboBoxItemData*>(nullptr)), 3);
        EXPECT_EQ(box->AddItem(u"wide!", 4, static_cast<Knobwork::ComboBoxItemData*>(nullptr)), 4);
        EXPECT_EQ(box->AddItem(Textura::StringT<char>("pair"), Textura::StringT<char>("second")), 5);
        EXPECT_EQ(box->InsertItem(1, StringW(u"in"), StringW(u"datum")), 1);
        EXPECT_EQ(box->InsertItem(0, "first", 3, static_cast<Knobwork::ComboBoxItemData*>(nullptr)), 0);
        const std::vector<std::pair<const char16_t*, const char16_t*>> expected = {
            {u"fir", u""}, {u"t0", u"s0"},   {u"in", u"datum"}, {u"t1", u""},
            {u"t2", u""},  {u"narrow", u""}, {u"wide", u""},    {u"pair", u"second"},
        };
        ASSERT_EQ(box->GetItemCount(), int(expected.size()));
        for (int i = 0; i < int(expected.size()); ++i) {
            EXPECT_EQ(box->GetItemText(i), expected[std::size_t(i)].first) << i;
            EXPECT_EQ(box->GetStringItemData(i), expected[std::size_t(i)].second) << i;
        }
        EXPECT_TRUE(box->ContainsItem(Textura::LightStringT<char16_t>(u"t2")));
        EXPECT_FALSE(box->ContainsItem(Textura::LightStringT<char16_t>(u"t")));
        box->SetItems(texts);
        EXPECT_EQ(box->GetItemCount(), 3);
        EXPECT_EQ(box->GetStringItemData(0), u"");
    }
}

// The comparisons of item data: string data against null, strings and other data; an
// item without data counts as an empty string.
TEST_F(ComboBoxControlTest, ItemDataComparisons)
{
    struct Other : Knobwork::ComboBoxItemData
    {
        int Compare(const Knobwork::ComboBoxItemData*) const override { return 7; }
        int Compare(const Textura::StringT<char16_t>&) const override { return 7; }
        Textura::StringT<char16_t> GetString() const override { return StringW(u"b"); }
        void SetString(const Textura::StringT<char16_t>&) override {}
    };
    const Knobwork::ComboBoxStringItemData empty(StringW(u"")), b(StringW(u"b")), c(StringW(u"c"));
    const Other other;
    EXPECT_EQ(empty.Compare(static_cast<const Knobwork::ComboBoxItemData*>(nullptr)), 0);
    EXPECT_EQ(b.Compare(static_cast<const Knobwork::ComboBoxItemData*>(nullptr)), 1);
    EXPECT_EQ(b.Compare(&b), 0);
    EXPECT_LT(b.Compare(&c), 0);
    EXPECT_GT(c.Compare(&b), 0);
    EXPECT_EQ(b.Compare(&other), 0); // through the other's GetString
    EXPECT_EQ(b.Compare(StringW(u"b")), 0);

    Held<ComboBox> box = Make();
    box->AddItem(StringW(u"with"), new Probe(u"b"));
    box->AddItem(StringW(u"without"), static_cast<Knobwork::ComboBoxItemData*>(nullptr));
    const struct
    {
        int index;
        const Knobwork::ComboBoxItemData* data;
        int expected;
    } cases[] = {
        {0, &b, 0}, {0, &c, -1}, {1, nullptr, 0}, {1, &empty, 0}, {1, &b, -1},
    };
    for (const auto& k : cases) {
        const int got = box->CompareItemData(k.index, k.data);
        EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, k.expected) << k.index;
    }
    EXPECT_EQ(box->CompareItemData(1, StringW()), 0);
    EXPECT_EQ(box->CompareItemData(1, StringW(u"x")), -1);
    EXPECT_EQ(box->CompareItemData(0, StringW(u"b")), 0);
}

// Clearing the choice empties the text, tells the parent of a changed choice and leaves
// the list closed.
TEST_F(ComboBoxControlTest, ClearItemSelectionTellsTheParent)
{
    Events events; // outlives the box, which reports its last closing
    Held<ComboBox> box = Make();
    events.Bind(*box);
    AddThree(*box);
    box->SetItemIndex(1);
    events.log.clear();
    WinTest::Rec().log.clear();
    box->ClearItemSelection();
    EXPECT_EQ(box->GetItemIndex(), -1);
    EXPECT_EQ(box->GetText(), u"");
    EXPECT_FALSE(box->GetDroppedDown());
    bool told = false;
    for (const WinTest::Msg& m : WinTest::Rec().log)
        told |= m.hwnd == popup.hwnd && m.message == WM_COMMAND && HIWORD(m.wParam) == CBN_SELCHANGE &&
                LOWORD(m.wParam) == 0 && m.lParam == LPARAM(box->GetHandle());
    EXPECT_TRUE(told);
    EXPECT_GE(events.Count("selchange"), 1);
    EXPECT_EQ(events.Count("dropdown"), 1);
    EXPECT_EQ(events.Count("closeup"), 1);
}

} // namespace
