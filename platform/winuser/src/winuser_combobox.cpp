// The system's "COMBOBOX" window class and its drop-down list ("ComboLBox"): the
// items with their data, the choice, the edit field of the styles that have one, the
// list popup, the notifications to the parent, and the drawing of the box with the
// look of Qt's combo box into the window's surface (or by the parent, owner-drawn).
//
// A box's state lives here by handle, from WM_CREATE to WM_NCDESTROY. Outside
// CBS_SIMPLE the box keeps the height of its selection field; the height asked for is
// the dropped-down control's, and the list takes what lies below the field.
#include "winuser_internal.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <unordered_map>

namespace platform::winuser {

namespace {

// Runs the combo box as a state record per handle plus two helper windows, an edit field and a
// list, which ComboBoxProc creates and drives. Keys, clicks and wheel turns from the box, the edit
// field or the list end in UserSelect, Open and CloseList, which change the record first and then
// notify the parent. A notification is a synchronous send during which the parent may destroy the
// box, so code that goes on afterwards looks the state up again. The list window holds no items
// itself: it finds its box through GWLP_USERDATA and paints and scrolls from the box's record.
constexpr int kEditId = 1001;

struct Item
{
    std::u16string text;
    ULONG_PTR data = 0;
};

struct Combo
{
    std::vector<Item> items;
    // -1 means no choice; otherwise an index into items, which Insert and CB_DELETESTRING shift
    // along with the items.
    int sel = -1;
    bool dropped = false;
    int fieldHeight = 0; // CB_GETITEMHEIGHT -1
    int itemHeight = 0;  // CB_GETITEMHEIGHT of the items
    int dropHeight = 0;  // the height asked for: field and list
    // Used by Open as the upper limit of rows when the height asked for leaves no room for a list.
    int minVisible = 30;
    int top = 0; // the first item the open list shows
    HWND edit = nullptr;
    HWND list = nullptr;
    WNDPROC editProc = nullptr; // the edit field's own procedure
    HFONT font = nullptr;
    bool focused = false;
    // While set, the EN_CHANGE caused by SetFieldText is not passed on as CBN_EDITCHANGE, so the
    // parent hears only of edits the box did not make.
    bool settingEdit = false; // the box itself changes the edit field's text
    bool ending = false;      // CBN_SELENDOK or CBN_SELENDCANCEL of a closing is being sent
};

// References to elements of an unordered_map survive the insertion of others, so a Combo& stays
// good while further boxes are created; erasing its own entry in WM_NCDESTROY ends it.
std::unordered_map<HWND, Combo>& Combos()
{
    static std::unordered_map<HWND, Combo> combos;
    return combos;
}

// Null before WM_CREATE, after WM_NCDESTROY and for handles that are not combo boxes; callers use
// it as the test for a living box.
Combo* StateOf(HWND hwnd)
{
    auto it = Combos().find(hwnd);
    return it == Combos().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd)
{
    return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

// The low two bits hold one of three values, not flags, so they are compared as a whole with
// CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST.
DWORD Kind(HWND hwnd)
{
    return StyleOf(hwnd) & 3;
}

bool OwnerDrawn(HWND hwnd)
{
    return (StyleOf(hwnd) & CBS_OWNERDRAWFIXED) != 0;
}

// Items of an owner-drawn box without CBS_HASSTRINGS carry their data in place of a text.
bool HasStrings(HWND hwnd)
{
    return !OwnerDrawn(hwnd) || (StyleOf(hwnd) & CBS_HASSTRINGS) != 0;
}

// Window height of a closed box: the field, an edge above and below, and two pixels more. With a
// field of 18 and edges of 2 that is 24.
int FixedHeight(const Combo& c)
{
    return c.fieldHeight + 2 * GetSystemMetrics(SM_CYEDGE) + 2;
}

int ButtonWidth()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

RECT ClientOf(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// The selection field and the button, in client coordinates.
RECT FieldRect(HWND hwnd)
{
    // For a box 120 wide and 24 high with edges of 2 and a button of 17, the field is (2, 2, 101,
    // 22), and ButtonRect begins at 101 where it ends. A simple box has no button and takes its
    // bottom from fieldHeight, because its window also contains the list. The max calls keep a
    // tiny window from giving a negative size.
    const RECT c = ClientOf(hwnd);
    const int ex = GetSystemMetrics(SM_CXEDGE);
    const int ey = GetSystemMetrics(SM_CYEDGE);
    const Combo* s = StateOf(hwnd);
    const int bottom =
        Kind(hwnd) == CBS_SIMPLE && s ? std::min<int>(c.bottom, ey + s->fieldHeight + 2) : c.bottom - ey;
    const int button = Kind(hwnd) == CBS_SIMPLE ? 0 : ButtonWidth();
    return RECT{ex, ey, std::max<int>(ex, int(c.right) - ex - button), std::max<int>(ey, bottom)};
}

// Empty for a simple box, so a hit test against it fails at every point.
RECT ButtonRect(HWND hwnd)
{
    if (Kind(hwnd) == CBS_SIMPLE)
        return RECT{};
    const RECT c = ClientOf(hwnd);
    const int ex = GetSystemMetrics(SM_CXEDGE);
    const int ey = GetSystemMetrics(SM_CYEDGE);
    return RECT{std::max<int>(0, int(c.right) - ex - ButtonWidth()), ey, c.right - ex, c.bottom - ey};
}

// The list of a simple box, in client coordinates: below the selection field.
RECT SimpleListRect(HWND hwnd)
{
    const RECT c = ClientOf(hwnd);
    const int top = std::min<int>(c.bottom, FieldRect(hwnd).bottom + GetSystemMetrics(SM_CYEDGE));
    return RECT{0, top, c.right, std::max<int>(top, c.bottom)};
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word. The send
// returns after the parent has handled it, and by then the box may be gone or changed. A box that
// is not a child window stays silent.
void Notify(HWND hwnd, WORD code)
{
    const HWND parent = GetParent(hwnd);
    if (parent && (StyleOf(hwnd) & WS_CHILD))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(int(GetWindowLongPtrW(hwnd, GWLP_ID)), code),
                     reinterpret_cast<LPARAM>(hwnd));
}

// The text of the selection field: the edit field's, or the box's own.
void SetFieldText(HWND hwnd, Combo& c, const std::u16string& text)
{
    if (c.edit) {
        c.settingEdit = true;
        SetWindowTextW(c.edit, text.c_str());
        c.settingEdit = false;
    } else {
        // Without an edit field the text is stored as the window's own text through the default
        // procedure; sending WM_SETTEXT to the box would only take the longer way round.
        DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    InvalidateRect(hwnd, nullptr, 0);
}

// Counts the rows that fit whole, at least one: a client height of 100 with items of 18 gives 5.
// Both limits protect the division and the paging arithmetic.
int ListRows(const Combo& c)
{
    const int height = ClientOf(c.list).bottom;
    return std::max(1, height / std::max(1, c.itemHeight));
}

// The list's scroll bar, shown when the items do not fit (WS_VSCROLL of the box).
void UpdateListBar(Combo& c)
{
    const int count = int(c.items.size());
    const bool need = count > ListRows(c);
    // Set before the early return, so a bar left from a longer list is hidden once the items fit.
    ShowScrollBar(c.list, SB_VERT, need ? 1 : 0);
    if (!need)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // With 20 items and 5 rows the range is 0 to 19 and the page 5, so the thumb stops at 15, the
    // same last top that ScrollListTo allows.
    si.nMax = count - 1;
    si.nPage = UINT(ListRows(c));
    si.nPos = c.top;
    SetScrollInfo(c.list, SB_VERT, &si, 1);
}

// Any value may be passed, since it is clamped here; the wheel and scroll bar handlers count on
// that. With 20 items and 5 rows, -3 becomes 0 and 18 becomes 15.
void ScrollListTo(Combo& c, int top)
{
    c.top = std::clamp(top, 0, std::max(0, int(c.items.size()) - ListRows(c)));
    UpdateListBar(c);
    InvalidateRect(c.list, nullptr, 1);
}

// Scrolls as little as needed: with top 0 and 5 rows, choice 7 moves top to 3, so rows 3 to 7
// show. Without a choice top is kept, apart from the clamping, which matters after items were
// removed.
void ShowSelected(Combo& c)
{
    if (!c.list)
        return;
    UpdateListBar(c);
    const int rows = ListRows(c);
    int top = c.top;
    if (c.sel >= 0 && c.sel < top)
        top = c.sel;
    else if (c.sel >= top + rows)
        top = c.sel - rows + 1;
    ScrollListTo(c, top);
}

// Sets the choice for programs and users alike and sends no CBN_ code; callers that act for the
// user notify afterwards. An index out of range clears the choice and the field text.
void Select(HWND hwnd, Combo& c, int index)
{
    c.sel = index >= 0 && index < int(c.items.size()) ? index : -1;
    SetFieldText(hwnd, c, c.sel >= 0 ? c.items[std::size_t(c.sel)].text : std::u16string());
    ShowSelected(c);
}

void Open(HWND hwnd, const Combo& c)
{
    if (c.dropped || Kind(hwnd) == CBS_SIMPLE || !c.list)
        return;
    // Sent before the list is measured, so that a parent which fills the box on CBN_DROPDOWN gets
    // a list sized for the new items.
    Notify(hwnd, CBN_DROPDOWN);
    if (!StateOf(hwnd))
        return;
    // Taken afresh, because the state may have been changed or removed during the notification.
    Combo& s = *StateOf(hwnd);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const int fixed = FixedHeight(s);
    // An empty box still opens with one row.
    const int count = std::max(1, std::min(int(s.items.size()), s.minVisible));
    // The list gets what the asked height leaves below the field: 200 asked with a fixed height of
    // 24 gives 176. If nothing is left, 5 items of 18 give 5 * 18 + 2 = 92.
    const int height = s.dropHeight > fixed ? s.dropHeight - fixed : count * s.itemHeight + 2;
    SetWindowPos(s.list, nullptr, wr.left, wr.bottom, wr.right - wr.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s.dropped = true;
    // The list starts from the first item, and ShowSelected then scrolls just far enough to show
    // the choice.
    s.top = 0;
    ShowSelected(s);
    InvalidateRect(hwnd, nullptr, 0);
}

// Closes the open list: CBN_CLOSEUP, then for the user's closing CBN_SELENDOK or
// CBN_SELENDCANCEL.
enum class Close
{
    // For CB_SHOWDROPDOWN: CBN_CLOSEUP is sent, but no word on whether the choice was accepted.
    Quiet,
    Ok,
    Cancel
};

void CloseList(HWND hwnd, Close how)
{
    Combo* c = StateOf(hwnd);
    if (!c || !c->dropped || c->ending)
        return;
    // Cleared before the window is hidden and the parent told, so a nested call, such as one from
    // a focus change, finds the list closed and does nothing.
    c->dropped = false;
    if (c->list)
        ShowWindow(c->list, SW_HIDE);
    InvalidateRect(hwnd, nullptr, 0);
    Notify(hwnd, CBN_CLOSEUP);
    // The end of the choice still belongs to the open list: CB_GETDROPPEDSTATE answers
    // 1 while the parent hears it.
    if (how != Close::Quiet && (c = StateOf(hwnd)) != nullptr) {
        // Blocks a further close while the parent handles this one. The state is looked up again
        // on both sides of the send, since either notification can end the box.
        c->ending = true;
        Notify(hwnd, how == Close::Ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
        if ((c = StateOf(hwnd)) != nullptr)
            c->ending = false;
    }
}

// The user moves the choice (keys, the list): CBN_SELCHANGE, and outside an open list
// the choice is final at once.
void UserSelect(HWND hwnd, int index)
{
    Combo* c = StateOf(hwnd);
    // Choosing the current item again is no change and sends nothing. The range test also covers
    // callers that compute an index from an empty list, such as VK_END with -1.
    if (!c || index < 0 || index >= int(c->items.size()) || index == c->sel)
        return;
    Select(hwnd, *c, index);
    // Read before the notification, after which c may no longer be valid.
    const bool dropped = c->dropped;
    Notify(hwnd, CBN_SELCHANGE);
    if (!dropped && IsWindow(hwnd))
        Notify(hwnd, CBN_SELENDOK);
}

// Keys of the box and of its edit field; true when the box took the key.
bool Key(HWND hwnd, WPARAM vk, bool alt)
{
    Combo* c = StateOf(hwnd);
    if (!c)
        return false;
    const int count = int(c->items.size());
    switch (int(vk)) {
    case VK_F4:
        c->dropped ? CloseList(hwnd, Close::Ok) : Open(hwnd, *c);
        return true;
    case VK_ESCAPE:
        if (!c->dropped)
            return false;
        CloseList(hwnd, Close::Cancel);
        return true;
    case VK_RETURN:
        if (!c->dropped)
            return false;
        CloseList(hwnd, Close::Ok);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (alt) {
            c->dropped ? CloseList(hwnd, Close::Ok) : Open(hwnd, *c);
            return true;
        }
        // Without a choice either arrow picks the first item. At the ends the clamp gives the
        // current index back, which UserSelect ignores, so no notification is sent.
        if (count > 0)
            UserSelect(hwnd,
                       c->sel < 0 ? 0 : std::clamp(c->sel + (int(vk) == VK_DOWN ? 1 : -1), 0, count - 1));
        return true;
    case VK_HOME:
        if (c->edit)
            return false;
        UserSelect(hwnd, 0);
        return true;
    case VK_END:
        if (c->edit)
            return false;
        UserSelect(hwnd, count - 1);
        return true;
    default:
        return false;
    }
}

// Can be reached again while focus stays within the control; the flag keeps CBN_SETFOCUS to one
// per stay.
void FocusIn(HWND hwnd)
{
    Combo* c = StateOf(hwnd);
    if (!c || c->focused)
        return;
    c->focused = true;
    InvalidateRect(hwnd, nullptr, 0);
    Notify(hwnd, CBN_SETFOCUS);
}

// Focus that moves between the box, its edit field and its list has not left the control. On a
// real loss an open list is cancelled first, so CBN_CLOSEUP and CBN_SELENDCANCEL arrive before
// CBN_KILLFOCUS.
void FocusOut(HWND hwnd, HWND to)
{
    Combo* c = StateOf(hwnd);
    if (!c || !c->focused || (to && (to == hwnd || to == c->edit || to == c->list)))
        return;
    c->focused = false;
    InvalidateRect(hwnd, nullptr, 0);
    CloseList(hwnd, Close::Cancel);
    if (IsWindow(hwnd))
        Notify(hwnd, CBN_KILLFOCUS);
}

// The edit field's procedure inside a box: the keys of the list reach the box; the
// rest is the edit's.
LRESULT ComboEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND box = GetParent(hwnd);
    Combo* c = StateOf(box);
    // Falls back to the plain edit procedure when the box has no state or the old procedure has
    // not been stored yet.
    const WNDPROC own = c && c->editProc ? c->editProc : EditProc;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (c && Key(box, wParam, message == WM_SYSKEYDOWN))
            return 0;
        break;
    case WM_CHAR:
        if (c && c->dropped && (wParam == u'\r' || wParam == 0x1B))
            return 0;
        break;
    case WM_SETFOCUS: {
        // The edit field handles the focus first, then the box is told; the result is kept because
        // FocusIn and FocusOut notify the parent in between.
        const LRESULT r = CallWindowProcW(own, hwnd, message, wParam, lParam);
        FocusIn(box);
        return r;
    }
    case WM_KILLFOCUS: {
        const LRESULT r = CallWindowProcW(own, hwnd, message, wParam, lParam);
        FocusOut(box, reinterpret_cast<HWND>(wParam));
        return r;
    }
    default:
        break;
    }
    return CallWindowProcW(own, hwnd, message, wParam, lParam);
}

void MeasureItems(HWND hwnd, Combo& c)
{
    const HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // Asks twice: -1 for the selection field, 0 for the items, whose one answer holds for all of
    // them. The current heights go in as defaults and stay if the parent leaves them or answers 0.
    for (const int id : {-1, 0}) {
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX,
                              UINT(GetWindowLongPtrW(hwnd, GWLP_ID)),
                              UINT(id),
                              0,
                              UINT(id < 0 ? c.fieldHeight : c.itemHeight),
                              0};
        SendMessageW(parent, WM_MEASUREITEM, WPARAM(mis.CtlID), reinterpret_cast<LPARAM>(&mis));
        if (mis.itemHeight > 0)
            (id < 0 ? c.fieldHeight : c.itemHeight) = int(mis.itemHeight);
    }
}

// Keeps the window at the height of its selection field.
void Resize(HWND hwnd, const Combo& c)
{
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // Outside CBS_SIMPLE the height passed is not the one the window gets: WM_WINDOWPOSCHANGING
    // stores it as dropHeight and replaces it with FixedHeight. With 200 asked and 24 fixed, 200
    // is remembered and the window becomes 24 high. Passing 24 directly would lose the room for
    // the list.
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, std::max(c.dropHeight, FixedHeight(c)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Create(HWND hwnd, const CREATESTRUCTW& cs)
{
    // The entry is made first, because FieldRect and the messages of the child windows look the
    // state up during creation.
    Combo& c = Combos()[hwnd];
    c.fieldHeight = FontHeight(nullptr) + 2;
    c.itemHeight = c.fieldHeight;
    c.dropHeight = cs.cy;
    // Must come before the rectangles are computed, since the field of a simple box is placed by
    // fieldHeight.
    if (OwnerDrawn(hwnd))
        MeasureItems(hwnd, c);
    const DWORD style = StyleOf(hwnd);
    if ((style & 3) != CBS_DROPDOWNLIST) {
        const RECT f = FieldRect(hwnd);
        c.edit = CreateWindowExW(0, u"Edit", u"",
                                 WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0),
                                 f.left, f.top, f.right - f.left, f.bottom - f.top, hwnd,
                                 reinterpret_cast<HMENU>(std::intptr_t(kEditId)), cs.hInstance, nullptr);
        if (c.edit) {
            if (cs.lpszName && *cs.lpszName)
                SetFieldText(hwnd, c, cs.lpszName);
            // Replaced after the initial text is set; the old procedure is kept so ComboEditProc
            // can pass on what it does not handle.
            c.editProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc)));
        }
    }
    if ((style & 3) != CBS_SIMPLE) {
        // A popup owned by the box, not a child, so it can reach beyond the box and its parent. It
        // is created hidden with a dummy size; Open places it.
        c.list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", u"", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                                 hwnd, nullptr, cs.hInstance, nullptr);
    } else {
        // A simple box shows its list at all times, below the field.
        const RECT r = SimpleListRect(hwnd);
        c.list = CreateWindowExW(0, u"ComboLBox", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, hwnd, nullptr, cs.hInstance, nullptr);
    }
    if (c.list)
        SetWindowLongPtrW(c.list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hwnd));
}

QColor Qt(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void PutImage(HDC hdc, int x, int y, const QImage& image)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width();
    // A negative height declares the rows top-down, the order in which QImage stores them; a
    // positive one would turn the picture upside down. Rows of 32-bit pixels need no padding, so
    // the bits can be passed as they are.
    info.bmiHeader.biHeight = -image.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(hdc, x, y, image.width(), image.height(), 0, 0, image.width(), image.height(),
                  image.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// One item (or the selection field), the parent's for an owner-drawn box; `paper`
// fills an item that is not selected (null: COLOR_WINDOW).
void DrawOne(HWND hwnd, const Combo& c, HDC hdc, int index, const RECT& r, UINT state, HBRUSH paper = nullptr)
{
    // The parent draws everything, including background, text and focus. With no choice itemID is
    // -1 as unsigned and itemData 0.
    if (OwnerDrawn(hwnd)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = UINT(GetWindowLongPtrW(hwnd, GWLP_ID));
        dis.itemID = UINT(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = r;
        dis.itemData = index >= 0 && index < int(c.items.size()) ? c.items[std::size_t(index)].data : 0;
        if (const HWND parent = GetParent(hwnd))
            SendMessageW(parent, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    const bool selected = (state & ODS_SELECTED) != 0;
    // Read before SetTextColor below changes it: with a paper brush given, the text colour is the
    // one left in the device context when the brush was asked for.
    const COLORREF ink = paper ? GetTextColor(hdc) : GetSysColor(COLOR_WINDOWTEXT);
    FillRect(hdc, &r,
             selected ? GetSysColorBrush(COLOR_HIGHLIGHT)
             : paper  ? paper
                      : GetSysColorBrush(COLOR_WINDOW));
    std::u16string text;
    if (index >= 0 && index < int(c.items.size()))
        text = c.items[std::size_t(index)].text;
    else if (state & ODS_COMBOBOXEDIT) {
        // A selection field without a chosen item shows the window's own text. The buffer has one
        // more character for the terminator, cut off again afterwards.
        const int n = int(DefWindowProcW(hwnd, WM_GETTEXTLENGTH, 0, 0));
        text.resize(std::size_t(n) + 1);
        DefWindowProcW(hwnd, WM_GETTEXT, WPARAM(n + 1), reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::size_t(n));
    }
    if (!text.empty()) {
        // The previous font is selected back at the end, as the caller goes on using the device
        // context.
        const HGDIOBJ old = c.font ? SelectObject(hdc, c.font) : nullptr;
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
        RECT tr{r.left + 2, r.top, r.right, r.bottom};
        DrawTextExW(hdc, text.data(), int(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                    nullptr);
        if (old)
            SelectObject(hdc, old);
    }
    if (state & ODS_FOCUS)
        DrawFocusRect(hdc, &r);
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    const Combo* c = StateOf(hwnd);
    const RECT client = ClientOf(hwnd);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (c && width > 0 && height > 0) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt(GetSysColor(COLOR_BTNFACE)));
        QStyleOptionComboBox option;
        // In a simple box the frame surrounds just the field; the rest of the window belongs to
        // the list.
        option.rect = QRect(0, 0, width, Kind(hwnd) == CBS_SIMPLE ? FieldRect(hwnd).bottom + 2 : height);
        option.state = IsWindowEnabled(hwnd) ? QStyle::State_Enabled : QStyle::State_None;
        if (c->focused)
            option.state |= QStyle::State_HasFocus;
        if (c->dropped)
            option.state |= QStyle::State_On;
        option.editable = c->edit != nullptr;
        option.frame = true;
        // Leaves out the arrow part, as a simple box has no button.
        if (Kind(hwnd) == CBS_SIMPLE)
            option.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField;
        option.palette.setColor(QPalette::Button, Qt(GetSysColor(COLOR_BTNFACE)));
        option.palette.setColor(QPalette::Base, Qt(GetSysColor(COLOR_WINDOW)));
        {
            // The inner scope ends the painter before the image's bits are read.
            QPainter painter(&image);
            QApplication::style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter);
        }
        PutImage(hdc, 0, 0, image);
        // Drawn over the styled frame. An edit field paints its own text, so this is for boxes
        // without one, highlighted while they have the focus and the list is closed.
        if (!c->edit) {
            const UINT state = ODS_COMBOBOXEDIT | (c->focused && !c->dropped ? ODS_SELECTED | ODS_FOCUS : 0);
            DrawOne(hwnd, *c, hdc, c->sel, FieldRect(hwnd), state);
        }
    }
    EndPaint(hwnd, &ps);
}

void PaintList(HWND list)
{
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(list, &ps);
    if (!hdc)
        return;
    const HWND box = reinterpret_cast<HWND>(GetWindowLongPtrW(list, GWLP_USERDATA));
    // The list asks as a list box does; the box hands the request on to its parent.
    const HBRUSH paper = ControlBrush(list, hdc, WM_CTLCOLORLISTBOX, box);
    // Looked up after the brush, since that request runs the parent's code, which may destroy the
    // box or the list.
    const Combo* c = StateOf(box);
    const RECT client = ClientOf(list);
    FillRect(hdc, &client, paper);
    if (c && IsWindow(list)) {
        // A row that fits in part is drawn too and clipped: with a height of 100 and items of 18,
        // rows start at 0, 18 and so on up to 90, six in all.
        for (int i = c->top, y = 0; i < int(c->items.size()) && y < client.bottom; ++i, y += c->itemHeight) {
            const RECT r{0, y, client.right, y + c->itemHeight};
            DrawOne(box, *c, hdc, i, r, i == c->sel ? ODS_SELECTED | ODS_FOCUS : 0, paper);
        }
    }
    EndPaint(list, &ps);
}

// The first item after `after` (wrapping; -1 or out of range: from the first) whose
// text equals `text`, or with `prefix` begins with it, ignoring case.
int Find(const Combo& c, int after, const char16_t* text, bool prefix)
{
    if (!text)
        return int(CB_ERR);
    const std::u16string wanted(text);
    const int n = int(c.items.size());
    const int start = after < 0 || after >= n ? 0 : after + 1;
    // With 5 items and after = 2 the order is 3, 4, 0, 1, 2: the starting item comes last, so it
    // is found again if nothing else matches. When after is the last item, the remainder brings
    // the search back to 0.
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const std::u16string& t = c.items[std::size_t(i)].text;
        if (prefix ? BeginsWith(t, wanted) : CompareItemTexts(t, wanted) == 0)
            return i;
    }
    return int(CB_ERR);
}

LRESULT Insert(HWND hwnd, Combo& c, int index, LPARAM lParam, bool sorted)
{
    Item item;
    if (HasStrings(hwnd)) {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        item.text = text ? text : u"";
    } else {
        item.data = ULONG_PTR(lParam);
    }
    const int n = int(c.items.size());
    // A sorted insert works out its own place and ignores the index; otherwise a negative index
    // appends, and one beyond the count fails without changing anything.
    if (sorted) {
        index = SortedPlace(n, item.text,
                            [&](int i) -> const std::u16string& { return c.items[std::size_t(i)].text; });
    } else if (index < 0) {
        index = n;
    } else if (index > n) {
        return CB_ERR;
    }
    c.items.insert(c.items.begin() + index, std::move(item));
    // Keeps the choice on the same item: with choice 2, inserting at 1 makes it 3. A choice of -1
    // is below every index and stays.
    if (c.sel >= index)
        ++c.sel;
    if (c.list)
        InvalidateRect(c.list, nullptr, 1);
    return index;
}

// Compared as signed values, so a WPARAM of -1 is out of range and not a huge index.
bool Valid(const Combo& c, WPARAM index)
{
    return std::intptr_t(index) >= 0 && std::intptr_t(index) < std::intptr_t(c.items.size());
}

} // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Combo* c = StateOf(hwnd);
    // WM_CREATE makes the state. Messages before it and after WM_NCDESTROY get the default
    // handling, so every later case may use c without a test.
    if (!c && message != WM_CREATE)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: {
        Create(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
        Resize(hwnd, *StateOf(hwnd));
        return 0;
    }
    case WM_DESTROY:
        // The popup is not a child and has to be destroyed here; the list of a simple box goes
        // with its parent. The handle is cleared first, so nothing called during the destruction
        // uses a dying window.
        if (c->list && Kind(hwnd) != CBS_SIMPLE) {
            const HWND list = c->list;
            c->list = nullptr;
            DestroyWindow(list);
        }
        return 0;
    case WM_NCDESTROY:
        Combos().erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCCALCSIZE:
        return 0; // the box draws its own frame: all of the window is client area
    case WM_NCPAINT:
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // Paint covers the whole client area, so erasing first would only cause flicker.
        return 1;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        // Every change of size outside CBS_SIMPLE passes here: the height asked for becomes the
        // dropped-down height, and the window keeps that of its field. A move without a size
        // change must leave dropHeight alone, hence the flag test.
        if (wp && !(wp->flags & SWP_NOSIZE) && Kind(hwnd) != CBS_SIMPLE) {
            c->dropHeight = wp->cy;
            wp->cy = FixedHeight(*c);
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_SIZE:
        if (c->edit) {
            const RECT f = FieldRect(hwnd);
            MoveWindow(c->edit, f.left, f.top, f.right - f.left, f.bottom - f.top, 1);
        }
        if (c->list && Kind(hwnd) == CBS_SIMPLE) {
            const RECT r = SimpleListRect(hwnd);
            MoveWindow(c->list, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
        }
        InvalidateRect(hwnd, nullptr, 0);
        return 0;
    case WM_SETTEXT:
        if (c->edit) {
            SetFieldText(hwnd, *c, lParam ? reinterpret_cast<const char16_t*>(lParam) : u"");
            return 1;
        } else {
            const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, 0);
            return r;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_SETREADONLY:
    case EM_REPLACESEL:
        // Text and clipboard messages act on the edit field. Without one the box answers for its
        // own text, and the editing messages do nothing.
        if (c->edit)
            return SendMessageW(c->edit, message, wParam, lParam);
        return message == WM_GETTEXT || message == WM_GETTEXTLENGTH
                   ? DefWindowProcW(hwnd, message, wParam, lParam)
                   : 0;
    case WM_SETFONT:
        c->font = reinterpret_cast<HFONT>(wParam);
        if (c->edit)
            SendMessageW(c->edit, WM_SETFONT, wParam, lParam);
        if (LOWORD(std::uintptr_t(lParam)))
            InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(c->font);
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrows and typed characters for its own navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        if (c->edit) {
            // The focus goes on to the edit field, and ComboEditProc then calls FocusIn; calling
            // it here as well is not needed. The selection 0 to -1 marks the whole text.
            SetFocus(c->edit);
            SendMessageW(c->edit, EM_SETSEL, 0, -1);
        } else {
            FocusIn(hwnd);
        }
        return 0;
    case WM_KILLFOCUS:
        // With an edit field ComboEditProc watches for the loss; the box losing focus to its own
        // edit field is no loss.
        if (!c->edit)
            FocusOut(hwnd, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_ENABLE:
        if (c->edit)
            EnableWindow(c->edit, BOOL(wParam));
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_CANCELMODE:
        CloseList(hwnd, Close::Cancel);
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The edit field's and the list's requests go on to the box's parent.
        if (const HWND parent = GetParent(hwnd); parent && (StyleOf(hwnd) & WS_CHILD))
            return SendMessageW(parent, message, wParam, lParam);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETREDRAW:
        DefWindowProcW(hwnd, message, wParam, lParam);
        // The edit field and the list draw themselves, so each must be told to stop or resume
        // along with the box.
        for (const HWND part : {c->edit, c->list}) {
            if (part)
                SendMessageW(part, message, wParam, lParam);
        }
        if (wParam)
            InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_COMMAND:
        if (c->edit && reinterpret_cast<HWND>(lParam) == c->edit && HIWORD(wParam) == EN_CHANGE &&
            !c->settingEdit)
            Notify(hwnd, CBN_EDITCHANGE);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Key(hwnd, wParam, message == WM_SYSKEYDOWN))
            return 0;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (GetFocus() != hwnd && GetFocus() != c->edit)
            SetFocus(hwnd);
        // SetFocus runs focus notifications in the parent, so the state is looked up again before
        // it is used.
        c = StateOf(hwnd);
        if (!c)
            return 0;
        const RECT button = ButtonRect(hwnd);
        // A click on an open box closes it. A closed box without an edit field opens from a click
        // anywhere, one with an edit field only from its button.
        if (c->dropped)
            CloseList(hwnd, Close::Cancel);
        else if (!c->edit || PtInRect(&button, p))
            Open(hwnd, *c);
        return 0;
    }
    case WM_CHAR:
        // A drop-down list moves to the next item that begins with the typed character.
        if (!c->edit && wParam >= 0x20) {
            const char16_t typed[2] = {char16_t(wParam), 0};
            // The search starts after the current choice, so typing the same letter again steps
            // through the items that begin with it and wraps round.
            const int i = Find(*c, c->sel, typed, true);
            if (i != int(CB_ERR))
                UserSelect(hwnd, i);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // Turning down picks the next item, turning up the one before, one step per message. While
        // the list is open the box does not change the choice this way.
        if (!c->dropped && !c->items.empty())
            UserSelect(hwnd, std::clamp(c->sel + (GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 1 : -1), 0,
                                        int(c->items.size()) - 1));
        return 0;
    // The items.
    case CB_ADDSTRING:
        return Insert(hwnd, *c, -1, lParam, (StyleOf(hwnd) & CBS_SORT) != 0);
    case CB_INSERTSTRING:
        return Insert(hwnd, *c, int(std::intptr_t(wParam)), lParam, false);
    case CB_DELETESTRING: {
        if (!Valid(*c, wParam))
            return CB_ERR;
        const int i = int(wParam);
        c->items.erase(c->items.begin() + i);
        // Deleting the chosen item leaves no choice; deleting one before it moves the index down,
        // so choice 3 becomes 2 after item 1 is removed.
        if (c->sel == i)
            c->sel = -1;
        else if (c->sel > i)
            --c->sel;
        InvalidateRect(hwnd, nullptr, 0);
        // Clamps top to the shorter list and updates the bar while the list is visible.
        if (c->dropped)
            ShowSelected(*c);
        return LRESULT(c->items.size());
    }
    case CB_RESETCONTENT:
        c->items.clear();
        c->sel = -1;
        c->top = 0;
        if (!c->edit)
            SetFieldText(hwnd, *c, u"");
        if (c->list)
            InvalidateRect(c->list, nullptr, 1);
        return 1;
    case CB_GETCOUNT:
        return LRESULT(c->items.size());
    case CB_GETCURSEL:
        return c->sel;
    case CB_SETCURSEL:
        // An invalid index, -1 included, clears the choice and then answers CB_ERR. No
        // CBN_SELCHANGE is sent, as the change comes from the program.
        Select(hwnd, *c, Valid(*c, wParam) ? int(wParam) : -1);
        return c->sel >= 0 ? LRESULT(c->sel) : CB_ERR;
    case CB_GETLBTEXTLEN:
        return Valid(*c, wParam)
                   ? LRESULT(HasStrings(hwnd) ? c->items[wParam].text.size() : sizeof(ULONG_PTR))
                   : CB_ERR;
    case CB_GETLBTEXT: {
        if (!Valid(*c, wParam) || !lParam)
            return CB_ERR;
        if (!HasStrings(hwnd)) {
            *reinterpret_cast<ULONG_PTR*>(lParam) = c->items[wParam].data;
            return sizeof(ULONG_PTR);
        }
        const std::u16string& t = c->items[wParam].text;
        auto* out = reinterpret_cast<char16_t*>(lParam);
        // The message carries no buffer size: the caller must provide the length from
        // CB_GETLBTEXTLEN plus one for the terminator, which that length leaves out.
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
        return LRESULT(t.size());
    }
    case CB_GETITEMDATA:
        return Valid(*c, wParam) ? LRESULT(c->items[wParam].data) : CB_ERR;
    case CB_SETITEMDATA:
        if (!Valid(*c, wParam))
            return CB_ERR;
        c->items[wParam].data = ULONG_PTR(lParam);
        return 1;
    case CB_FINDSTRINGEXACT:
        return Find(*c, int(std::intptr_t(wParam)), reinterpret_cast<const char16_t*>(lParam), false);
    case CB_FINDSTRING:
        return Find(*c, int(std::intptr_t(wParam)), reinterpret_cast<const char16_t*>(lParam), true);
    case CB_SELECTSTRING: {
        const int i = Find(*c, int(std::intptr_t(wParam)), reinterpret_cast<const char16_t*>(lParam), true);
        // Like CB_SETCURSEL this sends no notification, and when nothing matches the old choice
        // stays.
        if (i != int(CB_ERR))
            Select(hwnd, *c, i);
        return i;
    }
    case CB_LIMITTEXT:
        if (c->edit)
            SendMessageW(c->edit, EM_LIMITTEXT, wParam, 0);
        return 1;
    // The edit field's selection.
    case CB_GETEDITSEL: {
        if (!c->edit)
            return CB_ERR;
        DWORD start = 0, end = 0;
        SendMessageW(c->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = end;
        // Start is in the low word and end in the high word: 2 and 5 give 0x00050002. The mask
        // keeps sign bits out of the upper half of a 64-bit result; positions above 0xFFFF are
        // complete only through the two pointers.
        return LRESULT(MAKELPARAM(int(start), int(end)) & 0xFFFFFFFF);
    }
    case CB_SETEDITSEL: {
        if (!c->edit)
            return CB_ERR;
        // The words are read as signed, so 0xFFFF becomes -1: an lParam of 0xFFFF0000 gives start
        // 0 and end -1, which selects all the text.
        const int start = short(LOWORD(std::uintptr_t(lParam)));
        const int end = short(HIWORD(std::uintptr_t(lParam)));
        SendMessageW(c->edit, EM_SETSEL, WPARAM(std::intptr_t(start)), LPARAM(end));
        return 1;
    }
    // The list.
    case CB_SHOWDROPDOWN:
        if (wParam)
            Open(hwnd, *c);
        else
            CloseList(hwnd, Close::Quiet);
        return 1;
    case CB_GETDROPPEDSTATE:
        return c->dropped || c->ending ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return CB_ERR;
        GetWindowRect(hwnd, r);
        // The window itself has just the field's height, so the bottom is computed from the stored
        // one, whether the list is open or not.
        r->bottom = r->top + std::max(c->dropHeight, FixedHeight(*c));
        return 1;
    }
    case CB_GETITEMHEIGHT:
        return std::intptr_t(wParam) == -1 ? c->fieldHeight : c->itemHeight;
    case CB_SETITEMHEIGHT: {
        const int height = int(lParam);
        if (height <= 0 || height > 255)
            return CB_ERR;
        if (std::intptr_t(wParam) == -1) {
            c->fieldHeight = height;
            // The field's height decides the window's height outside CBS_SIMPLE, so the window is
            // sized again; Resize carries dropHeight through.
            if (Kind(hwnd) != CBS_SIMPLE)
                Resize(hwnd, *c);
        } else {
            c->itemHeight = height;
        }
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    }
    case CB_SETMINVISIBLE:
        if (std::intptr_t(wParam) <= 0)
            return 0;
        c->minVisible = int(wParam);
        return 1;
    case CB_GETMINVISIBLE:
        return c->minVisible;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until Create has stored the handle; StateOf then finds nothing, and the cases below
    // test for that.
    const HWND box = reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        PaintList(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return 3; // MA_NOACTIVATE: the list never takes the activation
    case WM_LBUTTONDOWN:
        // The always-shown list of a simple box takes the box's focus (the popup never does).
        if (Combo* c = StateOf(box); c && !c->dropped && GetFocus() != box && GetFocus() != c->edit)
            SetFocus(box);
        return 0;
    case WM_LBUTTONUP: {
        Combo* c = StateOf(box);
        if (!c)
            return 0;
        const int y = GET_Y_LPARAM(lParam);
        // The row under the pointer plus the first one shown: with top 3 and items of 18, y = 40
        // gives 3 + 2 = 5. A release above the list, or below the last item, chooses nothing and
        // leaves the list open.
        const int index = c->top + (y < 0 ? -1 : y / std::max(1, c->itemHeight));
        if (y < 0 || index >= int(c->items.size()))
            return 0;
        if (!c->dropped) { // the list of a simple box: the choice is final at once
            UserSelect(box, index);
            return 0;
        }
        // A click on the current item sends no CBN_SELCHANGE but still closes the list with
        // CBN_SELENDOK. After the notification c is not used again; CloseList looks the state up
        // itself.
        if (index != c->sel) {
            Select(box, *c, index);
            Notify(box, CBN_SELCHANGE);
        }
        CloseList(box, Close::Ok);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (Combo* c = StateOf(box))
            ScrollListTo(*c, c->top + (GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 3 : -3));
        return 0;
    case WM_VSCROLL: {
        Combo* c = StateOf(box);
        if (!c)
            return 0;
        const int rows = ListRows(*c);
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollListTo(*c, c->top - 1);
            break;
        case SB_LINEDOWN:
            ScrollListTo(*c, c->top + 1);
            break;
        case SB_PAGEUP:
            ScrollListTo(*c, c->top - rows);
            break;
        case SB_PAGEDOWN:
            ScrollListTo(*c, c->top + rows);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollListTo(*c, int(HIWORD(wParam)));
            break;
        default:
            break;
        }
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::winuser

namespace platform {

BOOL GetComboBoxInfo(HWND hwnd, COMBOBOXINFO* info)
{
    if (!info || info->cbSize != sizeof(COMBOBOXINFO)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // With one argument this is the search for a window, not the item search above. A handle that
    // is a window but has no combo state is refused below as an invalid parameter.
    if (!winuser::Find(hwnd))
        return 0;
    const winuser::Combo* c = winuser::StateOf(hwnd);
    if (!c) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    info->rcItem = winuser::FieldRect(hwnd);
    info->rcButton = winuser::ButtonRect(hwnd);
    info->stateButton = winuser::Kind(hwnd) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE
                        : c->dropped                      ? STATE_SYSTEM_PRESSED
                                                          : 0;
    info->hwndCombo = hwnd;
    // Null for a drop-down list, which has no edit field.
    info->hwndItem = c->edit;
    info->hwndList = c->list;
    return 1;
}

} // namespace platform
