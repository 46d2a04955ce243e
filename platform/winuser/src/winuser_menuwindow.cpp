// The popup windows of menus (class "#32768"): their layout and their flat drawing.
#include "winuser_internal.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace platform::winuser {

namespace {

constexpr int kEdge = 3;      // the frame's pixel and two of COLOR_MENU inside it
constexpr int kArrow = 16;    // the submenu arrow's room at an item's right end
constexpr int kShortGap = 16; // between the text and the short-cut column
constexpr int kSeparator = 9; // a separator's height; its line on the fifth row
constexpr int kTextGap = 2;   // between the check column and the text
constexpr int kBarRoom = 6;   // left and right of a bar item's text

// The marks drawn in the text colour: the check mark, the radio item's bullet and
// the submenu arrow, one string per row ('#' a pixel).
constexpr const char* kTick[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
constexpr const char* kBullet[] = {".####.", "######", "######", "######", "######", ".####."};
constexpr const char* kArrowMark[] = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};
constexpr const char* kArrowMarkLeft[] = {"...#", "..##", ".###", "####", ".###", "..##", "...#"};

template <std::size_t Rows>
void DrawMark(HDC dc, const char* const (&mask)[Rows], const RECT& box)
{
    const COLORREF colour = GetTextColor(dc);
    const int h = int(Rows);
    const int w = int(std::char_traits<char>::length(mask[0]));
    const int x0 = box.left + (box.right - box.left - w) / 2;
    const int y0 = box.top + (box.bottom - box.top - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[y][x] == '#')
                SetPixel(dc, x0 + x, y0 + y, colour);
}

struct Popup
{
    HMENU menu = nullptr;
    HWND owner = nullptr;
    int selected = -1;
    std::vector<RECT> rects; // each item's, window coordinates
    std::vector<int> lines;  // the x of each line between columns
    SIZE size{};
};

std::unordered_map<HWND, Popup>& Popups()
{
    static std::unordered_map<HWND, Popup> popups;
    return popups;
}

HFONT MakeMenuFont(LONG weight)
{
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    if (weight)
        m.lfMenuFont.lfWeight = weight;
    return CreateFontIndirectW(&m.lfMenuFont);
}

HFONT MenuFont()
{
    static HFONT font = MakeMenuFont(0);
    return font;
}

// The MFS_DEFAULT item's text.
HFONT BoldMenuFont()
{
    static HFONT font = MakeMenuFont(FW_BOLD);
    return font;
}

int CheckColumn()
{
    return GetSystemMetrics(SM_CXMENUCHECK) + 4;
}

// The text before the tab (its "&" marks left out, "&&" one "&") and after it.
struct Parts
{
    std::u16string text;
    std::u16string shortCut;
};
Parts Split(const std::u16string& caption)
{
    Parts p;
    const std::size_t tab = caption.find(u'\t');
    const std::u16string head = caption.substr(0, tab);
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == u'&' && i + 1 < head.size())
            ++i;
        else if (head[i] == u'&')
            continue;
        p.text.push_back(head[i]);
    }
    if (tab != std::u16string::npos)
        p.shortCut = caption.substr(tab + 1);
    return p;
}

int Extent(HDC dc, const std::u16string& text)
{
    SIZE s{};
    if (!text.empty())
        GetTextExtentPoint32W(dc, text.data(), int(text.size()), &s);
    return s.cx;
}

// The owner's sizes of the owner-drawn items, asked once after each change of the menu.
void Measure(Menu& menu, HWND owner)
{
    if (menu.measuredAt == menu.changes && menu.measured.size() == menu.items.size())
        return;
    menu.measured.assign(menu.items.size(), SIZE{});
    menu.measuredAt = menu.changes;
    const HMENU handle = menu.handle;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        if (!(item.type & MFT_OWNERDRAW))
            continue;
        MEASUREITEMSTRUCT mi{ODT_MENU, 0, item.id, 0, 0, item.data};
        Send(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
        // The owner may have changed or destroyed the menu meanwhile.
        Menu* again = FindMenuQuiet(handle);
        if (again != &menu || i >= menu.measured.size())
            return;
        menu.measured[i] = SIZE{LONG(mi.itemWidth), LONG(mi.itemHeight)};
    }
}

// A bar's separators are never its owner's to draw; a popup's are when they say so.
bool OwnerDrawn(const MenuItem& item)
{
    return (item.type & MFT_OWNERDRAW) && !(item.type & MFT_SEPARATOR);
}

bool OwnerDrawnInPopup(const MenuItem& item)
{
    return (item.type & MFT_OWNERDRAW) != 0;
}

bool StartsColumn(const MenuItem& item)
{
    return (item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0;
}

// The items lie in columns, a new one from each MFT_MENUBREAK or MFT_MENUBARBREAK
// item on (a MFT_MENUBARBREAK column after a one-pixel COLOR_BTNSHADOW line); in a
// column every item is as wide as the column's widest, the text columns by the rule
// check column + 2 + widest text (+ 16 + widest short-cut) + 16; the popup is as high
// as its highest column.
void LayOut(Popup& p)
{
    Menu* menu = FindMenuQuiet(p.menu);
    p.rects.clear();
    p.lines.clear();
    if (!menu)
        return;
    Measure(*menu, p.owner);
    if (!(menu = FindMenuQuiet(p.menu)))
        return;
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, MenuFont());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int itemHeight = std::max(GetSystemMetrics(SM_CYMENU) - 1, int(tm.tmHeight) + 4);
    const std::size_t n = menu->items.size();
    // Each column's first item and its width.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || StartsColumn(menu->items[i]))
            starts.push_back(i);
    if (starts.empty())
        starts.push_back(0);
    int x = kEdge;
    int bottom = kEdge;
    for (std::size_t c = 0; c < starts.size(); ++c) {
        const std::size_t from = starts[c];
        const std::size_t to = c + 1 < starts.size() ? starts[c + 1] : n;
        int widest = 0;
        int widestShort = 0;
        int drawnWidest = 0;
        bool texts = false;
        for (std::size_t i = from; i < to; ++i) {
            const MenuItem& item = menu->items[i];
            if (OwnerDrawnInPopup(item) && i < menu->measured.size()) {
                drawnWidest = std::max(drawnWidest, int(menu->measured[i].cx));
                continue;
            }
            if (item.type & MFT_SEPARATOR)
                continue;
            texts = true;
            const Parts parts = Split(item.text);
            SelectObject(dc, (item.state & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
            widest = std::max(widest, Extent(dc, parts.text));
            widestShort = std::max(widestShort, Extent(dc, parts.shortCut));
        }
        const int textWidth =
            texts ? CheckColumn() + kTextGap + widest + (widestShort ? kShortGap + widestShort : 0) + kArrow
                  : 0;
        const int width = std::max(textWidth, drawnWidest);
        if (c > 0 && (menu->items[from].type & MFT_MENUBARBREAK)) {
            p.lines.push_back(x);
            x += 1;
        }
        int y = kEdge;
        for (std::size_t i = from; i < to; ++i) {
            const MenuItem& item = menu->items[i];
            int h = (item.type & MFT_SEPARATOR) ? kSeparator : itemHeight;
            if (OwnerDrawnInPopup(item) && i < menu->measured.size())
                h = int(menu->measured[i].cy);
            p.rects.push_back(RECT{x, y, x + width, y + h});
            y += h;
        }
        x += width;
        bottom = std::max(bottom, y);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    p.size = SIZE{x + kEdge, bottom + kEdge};
}

void Paint(HWND hwnd, Popup& p)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const RECT whole{0, 0, p.size.cx, p.size.cy};
    FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNSHADOW));
    const RECT inside{1, 1, p.size.cx - 1, p.size.cy - 1};
    const Menu* menu = FindMenuQuiet(p.menu);
    FillRect(dc, &inside, menu && menu->background ? menu->background : GetSysColorBrush(COLOR_MENU));
    for (int x : p.lines) {
        const RECT line{x, kEdge, x + 1, p.size.cy - kEdge};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    const HGDIOBJ old = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; menu && i < menu->items.size() && i < p.rects.size(); ++i) {
        const MenuItem& item = menu->items[i];
        const RECT& r = p.rects[i];
        const bool selected = int(i) == p.selected;
        const bool grey = (item.state & MFS_GRAYED) != 0;
        if (OwnerDrawnInPopup(item)) {
            const UINT state = (selected ? ODS_SELECTED : 0) | ((item.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                               ((item.state & MF_DISABLED) ? ODS_DISABLED : 0) |
                               ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0) |
                               ((item.state & MFS_DEFAULT) ? ODS_DEFAULT : 0);
            DRAWITEMSTRUCT di{ODT_MENU, 0, item.id,  ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(p.menu),
                              dc,       r, item.data};
            const HMENU handle = p.menu;
            Send(p.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
            if (FindMenuQuiet(handle) != menu)
                break; // the owner destroyed the menu while drawing
            continue;
        }
        if (item.type & MFT_SEPARATOR) {
            const RECT line{r.left + 2, r.top + 4, r.right - 2, r.top + 5};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        if (selected)
            FillRect(dc, &r, GetSysColorBrush(COLOR_MENUHILIGHT));
        const COLORREF colour = GetSysColor(grey       ? COLOR_GRAYTEXT
                                            : selected ? COLOR_HIGHLIGHTTEXT
                                                       : COLOR_MENUTEXT);
        SetTextColor(dc, colour);
        SelectObject(dc, (item.state & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
        const RECT check{r.left, r.top, r.left + CheckColumn(), r.bottom};
        if (item.state & MFS_CHECKED) {
            if (item.type & MFT_RADIOCHECK)
                DrawMark(dc, kBullet, check);
            else
                DrawMark(dc, kTick, check);
        }
        if (item.sub)
            DrawMark(dc, kArrowMark, RECT{r.right - kArrow, r.top, r.right, r.bottom});
        const std::size_t tab = item.text.find(u'\t');
        std::u16string head = item.text.substr(0, tab);
        RECT text{r.left + CheckColumn() + kTextGap, r.top, r.right - kArrow, r.bottom};
        DrawTextExW(dc, head.data(), int(head.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT, nullptr);
        if (tab != std::u16string::npos) {
            std::u16string tail = item.text.substr(tab + 1);
            DrawTextExW(dc, tail.data(), int(tail.size()), &text,
                        DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX, nullptr);
        }
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

Popup* PopupOf(HWND hwnd)
{
    auto it = Popups().find(hwnd);
    return it == Popups().end() ? nullptr : &it->second;
}

} // namespace

LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        if (Popup* p = PopupOf(hwnd)) {
            Paint(hwnd, *p);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1; // painted whole
    case WM_MOUSEACTIVATE:
        return 3; // MA_NOACTIVATE: the owner keeps the activation
    case WM_NCDESTROY:
        Popups().erase(hwnd);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND OpenMenuWindow(HMENU menu, HWND owner, int x, int y, UINT flags, const RECT* beside)
{
    Popup p;
    p.menu = menu;
    p.owner = owner;
    LayOut(p);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = p.size.cx;
    const int h = p.size.cy;
    if (beside) {
        // A submenu: right of its parent popup, else left of it.
        x = beside->right + w > work.right ? beside->left - w : beside->right;
        flags = 0;
    }
    int left = (flags & TPM_RIGHTALIGN) ? x - w : (flags & TPM_CENTERALIGN) ? x - w / 2 : x;
    int top = (flags & TPM_BOTTOMALIGN) ? y - h : (flags & TPM_VCENTERALIGN) ? y - h / 2 : y;
    if (!(flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN)) && left + w > work.right)
        left = x - w;
    if (!(flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN)) && top + h > work.bottom)
        top = y - h;
    left = std::max(work.left, std::min(left, int(work.right) - w));
    top = std::max(work.top, std::min(top, int(work.bottom) - h));
    const HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"#32768", u"", WS_POPUP, left, top,
                                      w, h, owner, nullptr, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    Popups()[hwnd] = std::move(p);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

int MenuWindowItemAt(HWND hwnd, POINT screen)
{
    Popup* p = PopupOf(hwnd);
    RECT wr;
    if (!p || !GetWindowRect(hwnd, &wr))
        return -1;
    const POINT at{screen.x - wr.left, screen.y - wr.top};
    for (std::size_t i = 0; i < p->rects.size(); ++i)
        if (PtInRect(&p->rects[i], at))
            return int(i);
    return -1;
}

bool InMenuWindow(HWND hwnd, POINT screen)
{
    RECT wr;
    return PopupOf(hwnd) && GetWindowRect(hwnd, &wr) && PtInRect(&wr, screen);
}

RECT MenuWindowItemRect(HWND hwnd, int index)
{
    Popup* p = PopupOf(hwnd);
    RECT wr{};
    if (!p || index < 0 || std::size_t(index) >= p->rects.size() || !GetWindowRect(hwnd, &wr))
        return RECT{};
    RECT r = p->rects[std::size_t(index)];
    OffsetRect(&r, wr.left, wr.top);
    return r;
}

void SelectInMenuWindow(HWND hwnd, int index)
{
    Popup* p = PopupOf(hwnd);
    if (!p || p->selected == index)
        return;
    auto redraw = [&](int i) {
        if (i >= 0 && std::size_t(i) < p->rects.size())
            InvalidateRect(hwnd, &p->rects[std::size_t(i)], 0);
    };
    redraw(p->selected);
    p->selected = index;
    redraw(index);
}

BarLayout LayOutBar(HMENU handle, int width, HWND owner)
{
    BarLayout bar;
    Menu* menu = FindMenuQuiet(handle);
    if (!menu)
        return bar;
    Measure(*menu, owner);
    if (!(menu = FindMenuQuiet(handle)))
        return bar;
    const int rowHeight = GetSystemMetrics(SM_CYMENU);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, MenuFont());
    int x = 0;
    int row = 0;
    std::size_t justifyFrom = menu->items.size(); // the first right-justified item of the last row
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        int w = OwnerDrawn(item) && i < menu->measured.size()
                    ? int(menu->measured[i].cx)
                    : Extent(dc, Split(item.text).text) + 2 * kBarRoom;
        if (item.type & MFT_SEPARATOR)
            w = 0;
        if (x > 0 && (x + w > width || (item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)))) {
            x = 0;
            ++row;
            justifyFrom = menu->items.size();
        }
        if ((item.type & MFT_RIGHTJUSTIFY) && justifyFrom == menu->items.size())
            justifyFrom = i;
        bar.items.push_back(RECT{x, row * rowHeight, x + w, (row + 1) * rowHeight});
        x += w;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (justifyFrom < bar.items.size()) {
        const int shift = std::max(0, width - int(bar.items.back().right));
        for (std::size_t i = justifyFrom; i < bar.items.size(); ++i)
            OffsetRect(&bar.items[i], shift, 0);
    }
    bar.rows = row + 1;
    return bar;
}

void PaintBar(HDC dc, HMENU handle, const RECT& area, int selected, HWND owner)
{
    const Menu* own = FindMenuQuiet(handle);
    FillRect(dc, &area, own && own->background ? own->background : GetSysColorBrush(COLOR_MENUBAR));
    const BarLayout bar = LayOutBar(handle, area.right - area.left, owner);
    const Menu* menu = FindMenuQuiet(handle);
    const HGDIOBJ old = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; menu && i < menu->items.size() && i < bar.items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        RECT r = bar.items[i];
        OffsetRect(&r, area.left, area.top);
        const bool isSelected = int(i) == selected;
        if (OwnerDrawn(item)) {
            const UINT state = (isSelected ? ODS_SELECTED : 0) | ((item.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                               ((item.state & MF_DISABLED) ? ODS_DISABLED : 0);
            DRAWITEMSTRUCT di{ODT_MENU, 0, item.id,  ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(handle),
                              dc,       r, item.data};
            Send(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
            if (!(menu = FindMenuQuiet(handle)))
                break;
            continue;
        }
        if (item.type & MFT_SEPARATOR)
            continue;
        if (isSelected)
            FillRect(dc, &r, GetSysColorBrush(COLOR_MENUHILIGHT));
        SetTextColor(dc, GetSysColor((item.state & MFS_GRAYED) ? COLOR_GRAYTEXT
                                     : isSelected              ? COLOR_HIGHLIGHTTEXT
                                                               : COLOR_MENUTEXT));
        std::u16string text = item.text.substr(0, item.text.find(u'\t'));
        DrawTextExW(dc, text.data(), int(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER, nullptr);
    }
    SelectObject(dc, old);
}

} // namespace platform::winuser

namespace platform {

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state)
{
    if (!rect) {
        SetLastError(87);
        return 0;
    }
    if (type == DFC_CAPTION || type == DFC_BUTTON)
        return winuser::DrawFrameButton(dc, *rect, type, state);
    if (type != DFC_MENU) {
        SetLastError(120);
        return 0;
    }
    switch (state & 0x00FF) {
    case DFCS_MENUCHECK:
        winuser::DrawMark(dc, winuser::kTick, *rect);
        return 1;
    case DFCS_MENUBULLET:
        winuser::DrawMark(dc, winuser::kBullet, *rect);
        return 1;
    case DFCS_MENUARROW:
        winuser::DrawMark(dc, winuser::kArrowMark, *rect);
        return 1;
    case DFCS_MENUARROWRIGHT:
        winuser::DrawMark(dc, winuser::kArrowMarkLeft, *rect);
        return 1;
    default:
        SetLastError(87);
        return 0;
    }
}

} // namespace platform

namespace platform {

using namespace winuser;

namespace {

// The window's frame follows its bar's rows.
void Reframe(HWND hwnd)
{
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    Wnd* w = winuser::Find(hwnd);
    if (!w)
        return 0;
    if (w->IsChild()) {
        SetLastError(87);
        return 0;
    }
    if (menu && !FindMenu(menu))
        return 0;
    w->menu = menu;
    w->barSelected = -1;
    Reframe(hwnd);
    return 1;
}

HMENU GetMenu(HWND hwnd)
{
    Wnd* w = winuser::Find(hwnd);
    return w && !w->IsChild() ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd)
{
    Wnd* w = winuser::Find(hwnd);
    if (!w)
        return 0;
    Reframe(hwnd);
    return 1;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rect)
{
    Wnd* w = hwnd ? winuser::Find(hwnd) : nullptr;
    if (!FindMenu(menu) || !w || !rect)
        return 0;
    if (w->menu != menu) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return 0;
    }
    const RECT bar = MenuBarRect(*w);
    const BarLayout layout = LayOutBar(menu, bar.right - bar.left, hwnd);
    if (item >= layout.items.size()) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return 0;
    }
    const POINT origin = WindowOrigin(*w);
    *rect = layout.items[item];
    OffsetRect(rect, origin.x + bar.left, origin.y + bar.top);
    return 1;
}

} // namespace platform
