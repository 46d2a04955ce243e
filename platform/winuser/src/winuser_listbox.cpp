// The system's "ListBox" class: the rows with their texts and data, the caret and
// the selection of the three selection styles, the keyboard, the mouse and the
// wheel, the scroll bars, and the drawing of the rows into the window's surface
// through platform/gdi (or by the parent, owner-drawn).
//
// A list's state lives here by handle, from WM_NCCREATE to WM_NCDESTROY. Rows lie
// from `top` downwards at their heights (in columns of `per` rows with
// LBS_MULTICOLUMN, `top` then a column's first row). A single-selection list keeps
// its selection in `sel`; the multi-selection styles keep a flag per row. Whatever
// the parent does in answer to a notification may destroy the list, so every
// handler looks again after one.
#include "winuser_internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace platform::winuser {

namespace {

constexpr int kDefaultColumnWidth = 150;
constexpr int kDefaultTabStop = 32;           // dialog units
// The test is strict: a character that comes exactly 1000 ms after the last one still joins the
// search.
constexpr std::uint32_t kTypeAheadGap = 1000; // ms: characters typed closer join one search
constexpr int kTextMargin = 1;                // pixels before a row's text

struct Row
{
    // Stays empty in an owner-drawn list without LBS_HASSTRINGS, where `data` alone stands for the
    // row.
    std::u16string text;
    ULONG_PTR data = 0;
    // MeasureRow fills this for each new row, but it is read only while Variable holds; other
    // lists go by the common `itemHeight`.
    int height = 0; // LBS_OWNERDRAWVARIABLE
    bool selected = false;
};

// Handlers hold a reference to this across calls that send messages. An unordered_map keeps its
// elements in place when others are added, so only the erasing of this very list ends the
// reference.
struct List
{
    std::vector<Row> rows;
    // With LBS_MULTICOLUMN this is a multiple of PerColumn. A change of the client height or the
    // row height changes PerColumn, so UpdateBars has to run after either to round it again.
    int top = 0;
    // Stays 0 when the list is empty, so it is an index into `rows` only once the count is known
    // to be above zero.
    int caret = 0;
    // The fixed end of a Shift range or a drag; the caret is the moving end.
    int anchor = 0;
    int sel = -1;
    // Divides the client height in several places and so must be at least 1. FontHeight, Create
    // and LB_SETITEMHEIGHT each keep to that.
    int itemHeight = 1;
    int columnWidth = 0; // 0: the default
    int extent = 0;      // LB_SETHORIZONTALEXTENT
    int scrollX = 0;
    std::vector<int> tabStops; // dialog units
    HFONT font = nullptr;
    bool focused = false;
    bool tracking = false; // the left button went down on the list and is held
    // Remembered apart from the window style, because the WS_VSCROLL bit there tells whether the
    // bar is shown at the moment and goes away while all rows fit.
    bool wantsV = false;   // WS_VSCROLL at creation: shown while the rows do not fit
    bool wantsH = false;
    // Showing a bar or resizing the window sends WM_SIZE back to this list. While this is set,
    // FitHeight and UpdateBars return at once, which stops them from calling themselves without
    // end.
    bool placing = false; // the scroll bars are being shown or hidden
    int wheel = 0;        // the wheel's turn not yet scrolled
    std::u16string typed;
    DWORD typedAt = 0;
};

std::unordered_map<HWND, List>& Lists()
{
    static std::unordered_map<HWND, List> lists;
    return lists;
}

List* StateOf(HWND hwnd)
{
    const auto it = Lists().find(hwnd);
    return it == Lists().end() ? nullptr : &it->second;
}

// Looks the handle up afresh and compares addresses only. The list behind `l` is not read, so the
// question may be asked after WM_NCDESTROY has erased it.
bool Alive(HWND hwnd, const List& l)
{
    return StateOf(hwnd) == &l;
}

// --- Styles -----------------------------------------------------------------------

bool MultiSel(const Wnd& w)
{
    return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

bool Extended(const Wnd& w)
{
    return (w.style & LBS_EXTENDEDSEL) != 0;
}

bool OwnerDrawn(const Wnd& w)
{
    return (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

bool HasStrings(const Wnd& w)
{
    return !OwnerDrawn(w) || (w.style & LBS_HASSTRINGS) != 0;
}

bool Columns(const Wnd& w)
{
    return (w.style & LBS_MULTICOLUMN) != 0;
}

// LBS_MULTICOLUMN wins over variable heights: the column arithmetic needs rows of one height, so
// such a list uses `itemHeight` throughout.
bool Variable(const Wnd& w)
{
    return (w.style & LBS_OWNERDRAWVARIABLE) != 0 && !Columns(w);
}

// A child list reports to its parent, any other to its owner window. The result may be null, and
// the callers then send nothing.
HWND Owner(const Wnd& w)
{
    return w.IsChild() ? w.parent : w.owner;
}

// --- Geometry ---------------------------------------------------------------------

int Count(const List& l)
{
    return int(l.rows.size());
}

int ClientWidth(const Wnd& w)
{
    return w.client.right - w.client.left;
}

int ClientHeight(const Wnd& w)
{
    return w.client.bottom - w.client.top;
}

int HeightOf(const Wnd& w, const List& l, int i)
{
    return Variable(w) ? l.rows[std::size_t(i)].height : l.itemHeight;
}

// Only whole rows count: a client height of 100 with rows of 16 gives 6. The minimum of 1 matters
// because the result is used as a divisor, even when the client area is lower than a row.
int PerColumn(const Wnd& w, const List& l)
{
    return std::max(1, ClientHeight(w) / l.itemHeight);
}

int ColumnWidth(const List& l)
{
    return l.columnWidth > 0 ? l.columnWidth : kDefaultColumnWidth;
}

int VisibleColumns(const Wnd& w, const List& l)
{
    return std::max(1, ClientWidth(w) / ColumnWidth(l));
}

int RowWidth(const Wnd& w, const List& l)
{
    return std::max(ClientWidth(w), l.extent);
}

// A row's rectangle in client coordinates, also for rows scrolled away.
RECT RowRect(const Wnd& w, const List& l, int i)
{
    if (Columns(w)) {
        const int per = PerColumn(w, l);
        const int cw = ColumnWidth(l);
        // With 6 rows a column, `top` 6 and columns of 150, row 14 lies in column 14 / 6 - 6 / 6 =
        // 1 and is third there (14 % 6 = 2), so its left edge is at 150 and its top at two row
        // heights.
        const int column = i / per - l.top / per;
        const int y = (i % per) * l.itemHeight;
        return RECT{column * cw, y, column * cw + cw, y + l.itemHeight};
    }
    int y = 0;
    if (!Variable(w)) {
        y = (i - l.top) * l.itemHeight;
    } else if (i >= l.top) {
        // Variable heights have to be added up row by row from `top`. For a row above it the same
        // sum is taken away from 0, which gives a negative position.
        for (int k = l.top; k < i; ++k)
            y += l.rows[std::size_t(k)].height;
    } else {
        for (int k = i; k < l.top; ++k)
            y -= l.rows[std::size_t(k)].height;
    }
    return RECT{-l.scrollX, y, RowWidth(w, l) - l.scrollX, y + HeightOf(w, l, i)};
}

// The rows shown whole from the top, at least one.
int FullyShown(const Wnd& w, const List& l)
{
    if (Columns(w))
        return PerColumn(w, l) * VisibleColumns(w, l);
    if (!Variable(w))
        return std::max(1, ClientHeight(w) / l.itemHeight);
    // The height is added inside the loop's condition, so a row counts only when its bottom edge
    // still fits. Heights of 20, 30 and 40 in a client height of 60 reach 20, 50 and 90, which
    // gives 2.
    int n = 0;
    for (int i = l.top, y = 0; i < Count(l) && (y += l.rows[std::size_t(i)].height) <= ClientHeight(w); ++i)
        ++n;
    return std::max(1, n);
}

// The farthest the rows scroll: the last row shown whole at the bottom (or the last
// column at the right).
int LastTop(const Wnd& w, const List& l)
{
    const int n = Count(l);
    if (Columns(w)) {
        const int per = PerColumn(w, l);
        // Rounds up, so that a last column that is partly filled counts as well. With 20 rows, 6 a
        // column and 2 columns shown, there are 4 columns and the result is (4 - 2) * 6 = 12.
        const int columns = (n + per - 1) / per;
        return std::max(0, columns - VisibleColumns(w, l)) * per;
    }
    if (!Variable(w))
        return std::max(0, n - std::max(1, ClientHeight(w) / l.itemHeight));
    // Walks back from the end while the rows still fit together. If the last row alone is higher
    // than the client area, `top` stays at n, and the return brings it down to that last row; an
    // empty list gives 0.
    int top = n;
    for (int y = 0; top > 0 && (y += l.rows[std::size_t(top - 1)].height) <= ClientHeight(w);)
        --top;
    return std::min(top, std::max(0, n - 1));
}

// The row at a client point, or the nearest one with `outside` set.
int RowAt(const Wnd& w, const List& l, POINT p, bool& outside)
{
    const int n = Count(l);
    outside = p.x < 0 || p.x >= ClientWidth(w) || p.y < 0 || p.y >= ClientHeight(w);
    if (n == 0) {
        outside = true;
        return 0;
    }
    if (Columns(w)) {
        const int per = PerColumn(w, l);
        // Integer division rounds towards zero, so a point just left of the client area would land
        // in column 0; it is given column -1 by hand.
        const int column = p.x < 0 ? -1 : p.x / ColumnWidth(l);
        const int row = std::clamp(p.y < 0 ? 0 : p.y / l.itemHeight, 0, per - 1);
        // The strip below the last whole row of a column belongs to no row, though it lies within
        // the client area.
        if (p.y >= per * l.itemHeight)
            outside = true;
        const int i = l.top + column * per + row;
        if (i < 0 || i >= n)
            outside = true;
        return std::clamp(i, 0, n - 1);
    }
    // Goes on upwards into the rows scrolled away. With rows of 16, `top` 5 and y = -20, row 4
    // reaches up to -16 and row 3 to -32, so the answer is 3. `outside` is already set, since the
    // point is above the client area.
    if (p.y < 0) {
        int y = 0;
        for (int i = l.top - 1; i >= 0; --i) {
            y -= HeightOf(w, l, i);
            if (p.y >= y)
                return i;
        }
        outside = true;
        return 0;
    }
    int y = 0;
    for (int i = l.top; i < n; ++i) {
        y += HeightOf(w, l, i);
        if (p.y < y)
            return i;
    }
    outside = true;
    return n - 1;
}

// --- Notices and repainting -----------------------------------------------------------

void Notify(const Wnd& w, WORD code)
{
    // Without LBS_NOTIFY the parent hears nothing of clicks, moves or focus. The parent may
    // destroy the list while it handles the message, so the handlers here make this call their
    // last use of the list.
    if (!(w.style & LBS_NOTIFY))
        return;
    if (const HWND parent = Owner(w))
        Send(parent, WM_COMMAND, MAKEWPARAM(int(w.id), code), reinterpret_cast<LPARAM>(w.hwnd));
}

void RepaintAll(const Wnd& w)
{
    InvalidateRect(w.hwnd, nullptr, 1);
}

// Takes an index that names no row, such as the -1 of an empty selection, and does nothing with it
// while the list has rows. Callers need not check first.
void RepaintRow(const Wnd& w, const List& l, int i)
{
    if (i < 0 || i >= Count(l)) {
        if (Count(l) == 0)
            RepaintAll(w); // the focus of an empty list
        return;
    }
    const RECT r = RowRect(w, l, i);
    InvalidateRect(w.hwnd, &r, 1);
}

// The scroll bars that the style asks for, shown while the rows do not fit, with
// the range, page and position of the rows; showing one changes the other's room.
void UpdateBars(Wnd& w, List& l)
{
    if (l.placing)
        return;
    l.placing = true;
    const HWND hwnd = w.hwnd;
    // Both needs are worked out before either bar changes, so the effect of one on the other shows
    // only in the second pass. With an extent of 295 and a client width of 300 no horizontal bar
    // is needed at first; once a vertical bar of 17 takes the width down to 283, it is.
    for (int pass = 0; pass < 2; ++pass) {
        const bool needV = l.wantsV && !Columns(w) && LastTop(w, l) > 0;
        const bool needH = l.wantsH && (Columns(w) ? LastTop(w, l) > 0 : l.extent > ClientWidth(w));
        if (needV != ((w.style & WS_VSCROLL) != 0))
            ShowScrollBar(hwnd, SB_VERT, needV);
        if (needH != ((w.style & WS_HSCROLL) != 0))
            ShowScrollBar(hwnd, SB_HORZ, needH);
    }
    // Must come after the bars are settled, because LastTop depends on the client size they leave.
    // It also brings `top` back into range after rows were removed or the window grew.
    l.top = std::clamp(l.top, 0, LastTop(w, l));
    if (Columns(w))
        l.top -= l.top % PerColumn(w, l);
    l.scrollX = Columns(w) ? 0 : std::clamp(l.scrollX, 0, std::max(0, l.extent - ClientWidth(w)));
    // The largest position a scroll bar reaches is its maximum less the page plus 1. For 20 fixed
    // rows with 6 shown that is 19 - 6 + 1 = 14, the same as LastTop.
    if (w.style & WS_VSCROLL) {
        const SCROLLINFO si{sizeof(SCROLLINFO),
                            SIF_RANGE | SIF_PAGE | SIF_POS,
                            0,
                            Count(l) - 1,
                            UINT(FullyShown(w, l)),
                            l.top,
                            0};
        SetScrollInfo(hwnd, SB_VERT, &si, 1);
    }
    if (w.style & WS_HSCROLL) {
        // With columns the bar counts columns, not rows: `top` 12 with 6 rows a column is position
        // 2. Scroll multiplies the thumb position by the same number to get back to a row.
        const int per = PerColumn(w, l);
        const SCROLLINFO si = Columns(w) ? SCROLLINFO{sizeof(SCROLLINFO),
                                                      SIF_RANGE | SIF_PAGE | SIF_POS,
                                                      0,
                                                      (Count(l) + per - 1) / per - 1,
                                                      UINT(VisibleColumns(w, l)),
                                                      l.top / per,
                                                      0}
                                         : SCROLLINFO{sizeof(SCROLLINFO),
                                                      SIF_RANGE | SIF_PAGE | SIF_POS,
                                                      0,
                                                      std::max(0, l.extent - 1),
                                                      UINT(ClientWidth(w)),
                                                      l.scrollX,
                                                      0};
        SetScrollInfo(hwnd, SB_HORZ, &si, 1);
    }
    l.placing = false;
}

// Takes any number, so callers can add or subtract a page without checking the ends. With columns
// the result is rounded down to the first row of a column.
void ScrollTo(Wnd& w, List& l, int top)
{
    top = std::clamp(top, 0, LastTop(w, l));
    if (Columns(w))
        top -= top % PerColumn(w, l);
    if (top == l.top)
        return;
    // Set before UpdateBars, which hands `top` to the scroll bar as its position.
    l.top = top;
    UpdateBars(w, l);
    RepaintAll(w);
}

void ScrollAcrossTo(Wnd& w, List& l, int x)
{
    // The limit is the part of the extent that does not fit the client width. It is 0 when
    // everything fits, and then any request brings the rows back to the left edge.
    x = std::clamp(x, 0, std::max(0, l.extent - ClientWidth(w)));
    if (x == l.scrollX)
        return;
    l.scrollX = x;
    UpdateBars(w, l);
    RepaintAll(w);
}

// Scrolls the least that shows the row whole.
void MakeVisible(Wnd& w, List& l, int i)
{
    if (i < 0 || i >= Count(l))
        return;
    if (Columns(w)) {
        const int per = PerColumn(w, l);
        // A column beyond the right edge becomes the last one shown: with 2 columns shown, going
        // to column 3 puts column 3 - 2 + 1 = 2 first.
        const int column = i / per, first = l.top / per, shown = VisibleColumns(w, l);
        if (column < first)
            ScrollTo(w, l, column * per);
        else if (column >= first + shown)
            ScrollTo(w, l, (column - shown + 1) * per);
        return;
    }
    if (i < l.top) {
        ScrollTo(w, l, i);
        return;
    }
    // A row that is already at the top is left alone even if its bottom is cut off, since it is
    // higher than the client area and no scrolling would show more of it.
    const RECT r = RowRect(w, l, i);
    if (r.bottom <= ClientHeight(w) || i == l.top)
        return;
    // Collects rows upwards from row i while they fit together, so that row i ends up last. With
    // rows of 16 in a height of 100, row 10 gives a top of 5: rows 5 to 10 take 96, and a seventh
    // row would need 112.
    int top = i;
    for (int y = HeightOf(w, l, i); top > 0 && (y += HeightOf(w, l, top - 1)) <= ClientHeight(w);)
        --top;
    ScrollTo(w, l, top);
}

// --- Rows -------------------------------------------------------------------------------

bool Valid(const List& l, WPARAM index)
{
    // The index is compared as a signed number, so a WPARAM made from -1 is refused as negative.
    return std::intptr_t(index) >= 0 && std::intptr_t(index) < std::intptr_t(l.rows.size());
}

// The multi-selection branch reads the row directly, so i has to be a valid index; callers check
// it before.
bool Selected(const Wnd& w, const List& l, int i)
{
    return MultiSel(w) ? l.rows[std::size_t(i)].selected : i == l.sel;
}

// An owner-drawn list of variable rows asks its parent for a new row's height.
void MeasureRow(Wnd& w, List& l, int i)
{
    Row& row = l.rows[std::size_t(i)];
    // Set before the parent is asked, so the row has a usable height when there is no parent or
    // the answer is 0.
    row.height = l.itemHeight;
    if (!Variable(w))
        return;
    const HWND parent = Owner(w);
    if (!parent)
        return;
    MEASUREITEMSTRUCT mis{ODT_LISTBOX,          UINT(w.id),         UINT(i),
                          UINT(ClientWidth(w)), UINT(l.itemHeight), row.data};
    Send(parent, WM_MEASUREITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&mis));
    // The row is looked up by index again and not through `row`: while it answered, the parent may
    // have added or removed rows, which moves the vector's elements. The upper limit keeps the
    // conversion to int positive.
    if (Alive(w.hwnd, l) && i < Count(l) && mis.itemHeight > 0)
        l.rows[std::size_t(i)].height = int(std::min<UINT>(mis.itemHeight, 0x7FFF));
}

LRESULT Insert(Wnd& w, List& l, int index, LPARAM lParam, bool sorted)
{
    const HWND hwnd = w.hwnd;
    Row row;
    // What lParam means depends on the style: a text, with null taken as an empty one, or the
    // row's data value itself.
    if (HasStrings(w)) {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        row.text = text ? text : u"";
    } else {
        row.data = ULONG_PTR(lParam);
    }
    const int n = Count(l);
    // A sorted place replaces the index given. Without texts there is nothing to sort by, so
    // LB_ADDSTRING, which passes -1, then adds at the end even with LBS_SORT. An index equal to n
    // also adds at the end, and a larger one fails before anything has changed.
    if (sorted && HasStrings(w))
        index = SortedPlace(n, row.text,
                            [&](int i) -> const std::u16string& { return l.rows[std::size_t(i)].text; });
    else if (index < 0)
        index = n;
    else if (index > n)
        return LB_ERR;
    l.rows.insert(l.rows.begin() + index, std::move(row));
    for (int* at : {&l.sel, &l.anchor})
        if (*at >= index)
            ++*at;
    // The caret stays on its row when another goes in at or before it. The test of n keeps it at 0
    // when the first row enters an empty list.
    if (l.caret >= index && n > 0)
        ++l.caret;
    if (l.top > index) // the rows shown stay where they are
        ++l.top;
    // The row has to be in the list already, as MeasureRow works by index. It may ask the parent,
    // so the list is looked up again before the bars are touched.
    MeasureRow(w, l, index);
    if (!Alive(hwnd, l))
        return index;
    UpdateBars(w, l);
    RepaintAll(w);
    return index;
}

LRESULT Delete(Wnd& w, List& l, WPARAM index)
{
    if (!Valid(l, index))
        return LB_ERR;
    const int i = int(index);
    l.rows.erase(l.rows.begin() + i);
    const int n = Count(l);
    // Deleting the selected row leaves the list without a selection; no neighbour takes over, and
    // the parent is not notified.
    if (l.sel == i)
        l.sel = -1;
    else if (l.sel > i)
        --l.sel;
    // An index behind the deleted row moves up with its row, and one that stood on the deleted
    // last row steps to the new last one. With 5 rows and the caret on 4, deleting row 4 or row 2
    // both give 3. An emptied list ends at 0.
    for (int* at : {&l.caret, &l.anchor, &l.top})
        if (*at > i || *at >= n)
            *at = std::max(0, *at - 1);
    UpdateBars(w, l);
    RepaintAll(w);
    return n;
}

// --- Selection --------------------------------------------------------------------------

void SetCaret(Wnd& w, List& l, int i)
{
    if (i == l.caret)
        return;
    RepaintRow(w, l, l.caret);
    l.caret = i;
    RepaintRow(w, l, i);
}

// A single-selection list's selection (-1: none); answers whether it changed.
bool SelectOne(Wnd& w, List& l, int i)
{
    // The answer decides whether UserMove and Click send LBN_SELCHANGE, so choosing the selected
    // row again stays silent.
    if (i == l.sel)
        return false;
    RepaintRow(w, l, l.sel);
    l.sel = i;
    RepaintRow(w, l, i);
    return true;
}

bool SetFlag(Wnd& w, List& l, int i, bool on)
{
    Row& row = l.rows[std::size_t(i)];
    if (row.selected == on)
        return false;
    row.selected = on;
    RepaintRow(w, l, i);
    return true;
}

// The rows from a to b (either order) selected or not; with `alone` every other row
// unselected. Answers whether a flag changed.
bool SetRange(Wnd& w, List& l, int a, int b, bool on, bool alone)
{
    const int low = std::min(a, b), high = std::max(a, b);
    bool changed = false;
    for (int i = 0; i < Count(l); ++i) {
        // SetFlag stands to the left of `||` on purpose: on the right it would be skipped as soon
        // as one row had changed. Rows are visited by their own index, so ends of the range that
        // name no row do no harm.
        if (i >= low && i <= high)
            changed = SetFlag(w, l, i, on) || changed;
        else if (alone)
            changed = SetFlag(w, l, i, false) || changed;
    }
    return changed;
}

// The user moves the caret to a row (the keys, the type-ahead, a drag), with Shift
// and Ctrl as the extended style reads them.
void UserMove(Wnd& w, List& l, int i, bool shift, bool ctrl)
{
    const HWND hwnd = w.hwnd;
    // Brings targets beyond the ends back, such as a page up from row 3. The list must have a row,
    // or the bounds of the clamp would be reversed; the callers see to that.
    i = std::clamp(i, 0, Count(l) - 1);
    bool changed = false;
    if (!MultiSel(w)) {
        SetCaret(w, l, i);
        changed = SelectOne(w, l, i);
    } else if (Extended(w) && shift) {
        SetCaret(w, l, i);
        // The anchor stays put, so the range can shrink as well as grow. With the anchor at 2 and
        // the caret going from 5 to 4, rows 2 to 4 are selected and row 5 is cleared. With Ctrl
        // held, rows outside the range keep their flags.
        changed = SetRange(w, l, l.anchor, i, true, !ctrl);
    } else if (Extended(w) && !ctrl) {
        SetCaret(w, l, i);
        l.anchor = i;
        changed = SetRange(w, l, i, i, true, true);
    } else {
        SetCaret(w, l, i); // the caret alone moves: LBS_MULTIPLESEL, or Ctrl in the extended style
        changed = true;    // a multi-selection list tells every move of the caret
    }
    // Scrolling comes before the notice, because the list may be gone once the parent has
    // answered.
    MakeVisible(w, l, i);
    if (changed && Alive(hwnd, l))
        Notify(w, LBN_SELCHANGE);
}

// A press on a row.
void Click(Wnd& w, List& l, int i, WPARAM keys)
{
    // Differs from UserMove where the caret would move alone: in LBS_MULTIPLESEL, and with Ctrl in
    // the extended style, a press also toggles the row. Ctrl with Shift goes to the range branch
    // and adds the range to what is selected.
    const bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
    bool changed = false;
    if (!MultiSel(w)) {
        SetCaret(w, l, i);
        changed = SelectOne(w, l, i);
    } else if (!Extended(w) || (ctrl && !shift)) {
        SetCaret(w, l, i);
        l.anchor = i;
        changed = SetFlag(w, l, i, !l.rows[std::size_t(i)].selected);
    } else if (shift) {
        SetCaret(w, l, i);
        changed = SetRange(w, l, l.anchor, i, true, !ctrl);
    } else {
        SetCaret(w, l, i);
        l.anchor = i;
        changed = SetRange(w, l, i, i, true, true);
    }
    MakeVisible(w, l, i);
    if (changed && Alive(w.hwnd, l))
        Notify(w, LBN_SELCHANGE);
}

// Space in the multi-selection styles: the caret row's flag toggles.
void Toggle(Wnd& w, List& l)
{
    // The caret is 0 in an empty list and would index a row that does not exist, hence the test of
    // the count. The anchor moves too, so a following Shift move extends from this row.
    if (!MultiSel(w) || Count(l) == 0)
        return;
    l.anchor = l.caret;
    SetFlag(w, l, l.caret, !l.rows[std::size_t(l.caret)].selected);
    Notify(w, LBN_SELCHANGE);
}

// The next row (after the caret, wrapping) that begins with what was typed; a text
// of one character typed again moves on among the rows that begin with it.
void TypeAhead(Wnd& w, List& l, char16_t ch)
{
    const DWORD now = DWORD(GetMessageTime());
    // The subtraction is unsigned and stays right when the tick count wraps: typed at 0xFFFFFFFB
    // and again at 5 gives a gap of 10.
    if (l.typed.empty() || now - l.typedAt > kTypeAheadGap)
        l.typed.clear();
    l.typedAt = now;
    l.typed.push_back(ch);
    // Typing "b" twice looks for "b" again from the row after the caret, and so steps through the
    // rows that begin with it. Typing "b" and then "a" looks for "ba", starting with the caret
    // row.
    const bool repeated =
        std::all_of(l.typed.begin(), l.typed.end(), [&](char16_t c) { return c == l.typed[0]; });
    const std::u16string wanted = repeated ? l.typed.substr(0, 1) : l.typed;
    const int n = Count(l);
    // A longer text may still fit the caret row; a new search starts after it.
    const int from = wanted.size() > 1 ? l.caret : l.caret + 1;
    // n steps with the remainder visit each row once. A search that starts after the caret reaches
    // the caret row last, so a sole match is found again. An empty list makes no step and does not
    // divide by zero.
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        if (BeginsWith(l.rows[std::size_t(i)].text, wanted)) {
            // Shift and Ctrl are passed as not held, so a capital letter typed with Shift does not
            // extend the selection.
            UserMove(w, l, i, false, false);
            return;
        }
    }
}

void KeyDown(Wnd& w, List& l, int vk)
{
    const int n = Count(l);
    if (n == 0)
        return;
    // GetKeyState sets the high bit of its short result for a key that is down, which makes it
    // negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    // A page is one row less than is shown, so one row of the old view stays in sight; with
    // columns it is all the columns shown.
    const int page = Columns(w) ? FullyShown(w, l) : std::max(1, FullyShown(w, l) - 1);
    // Left and Right move by a whole column with LBS_MULTICOLUMN, and otherwise act like Up and
    // Down.
    const int across = Columns(w) ? PerColumn(w, l) : 1;
    int to = -1;
    switch (vk) {
    case VK_UP:
        to = l.caret - 1;
        break;
    case VK_DOWN:
        to = l.caret + 1;
        break;
    case VK_LEFT:
        to = l.caret - across;
        break;
    case VK_RIGHT:
        to = l.caret + across;
        break;
    case VK_PRIOR:
        to = l.caret - page;
        break;
    case VK_NEXT:
        to = l.caret + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = n - 1;
        break;
    case VK_SPACE:
        Toggle(w, l);
        return;
    default:
        return;
    }
    // `to` may lie before the first row or after the last; UserMove brings it into range.
    UserMove(w, l, to, shift, ctrl);
}

// --- Painting -------------------------------------------------------------------------

HFONT FontOf(const List& l)
{
    return l.font ? l.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The tab stops in pixels from a row's text start: at each stop given, and beyond
// the last every last interval (every 32 dialog units when none is given).
int NextStop(const List& l, int x, int average)
{
    // A dialog unit across is a quarter of the average character width: 32 units at an average of
    // 6 are 48 pixels. No stop comes out below 1 pixel.
    const auto px = [&](int dlu) { return std::max(1, MulDiv(dlu, average, 4)); };
    int last = 0;
    for (const int stop : l.tabStops) {
        if (px(stop) > x)
            return px(stop);
        last = px(stop);
    }
    // With stops at 40 and 100 pixels the interval is 60, so from x = 170 the next stop is 100 +
    // (70 / 60 + 1) * 60 = 220. A text that ends exactly on a stop goes on to the one after it.
    const int interval = l.tabStops.size() >= 2
                             ? px(l.tabStops.back()) - px(l.tabStops[l.tabStops.size() - 2])
                         : l.tabStops.size() == 1 ? px(l.tabStops[0])
                                                  : px(kDefaultTabStop);
    // Stops that repeat or descend would give an interval of 0 or less; the minimum keeps the
    // division valid and the result beyond x.
    const int step = std::max(1, interval);
    return last + ((x - last) / step + 1) * step;
}

void DrawText(const Wnd& w, const List& l, HDC dc, const std::u16string& text, RECT r)
{
    constexpr UINT kFormat = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;
    r.left += kTextMargin;
    if (!(w.style & LBS_USETABSTOPS) || text.find(u'\t') == std::u16string::npos) {
        DrawTextExW(dc, text.data(), int(text.size()), &r, kFormat, nullptr);
        return;
    }
    // Each run between tabs from its stop.
    TEXTMETRICW tm{};
    // Measures the font selected in the device context, so Paint has to select the list's font
    // before rows are drawn.
    GetTextMetricsW(dc, &tm);
    const int start = r.left;
    std::size_t from = 0;
    while (from <= text.size()) {
        // When no tab is left, find gives npos, which the minimum turns into the end of the text;
        // that marks the last run.
        const std::size_t tab = std::min(text.find(u'\t', from), text.size());
        RECT run = r;
        DrawTextExW(dc, text.data() + from, int(tab - from), &run, kFormat, nullptr);
        if (tab == text.size())
            break;
        SIZE size{};
        GetTextExtentPoint32W(dc, text.data() + from, int(tab - from), &size);
        // Stops are counted from the start of the whole text, not from the current run, so columns
        // line up from row to row whatever the widths before them.
        r.left = start + NextStop(l, r.left - start + size.cx, tm.tmAveCharWidth);
        from = tab + 1;
    }
}

// A row the list draws: the selected one on COLOR_HIGHLIGHT in COLOR_HIGHLIGHTTEXT,
// the others (already on the parent's brush) in the colours left in the device
// context; the caret row of a focused list gets the dotted focus rectangle along the
// row's edge.
void DrawRow(const Wnd& w, const List& l, HDC dc, int i, const RECT& r, UINT state, COLORREF ink,
             COLORREF paper)
{
    if (state & ODS_SELECTED) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    } else {
        // Has to be set for each row: a selected row drawn before this one leaves the highlight
        // colours in the device context.
        SetTextColor(dc, ink);
        SetBkColor(dc, paper);
    }
    // The index is -1 when Paint draws the focus of an empty list, and then there is no text to
    // read.
    if (i >= 0 && !l.rows[std::size_t(i)].text.empty())
        DrawText(w, l, dc, l.rows[std::size_t(i)].text, r);
    if (state & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

void Paint(Wnd& w, List& l)
{
    const HWND hwnd = w.hwnd;
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    // This call settles the text and background colours of the device context, which are read
    // below as `ink` and `paper`. It can reach the parent, so the list is looked up again, and
    // EndPaint is called even if the list is gone.
    const HBRUSH background = ControlBrush(hwnd, dc, WM_CTLCOLORLISTBOX);
    if (!Alive(hwnd, l)) {
        EndPaint(hwnd, &ps);
        return;
    }
    const RECT client{0, 0, ClientWidth(w), ClientHeight(w)};
    // The whole client area is filled here because WM_ERASEBKGND draws nothing; the strips beside
    // and below the rows would otherwise keep old pixels.
    FillRect(dc, &client, background);
    const bool enabled = (w.style & WS_DISABLED) == 0;
    const COLORREF ink = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const COLORREF paper = GetBkColor(dc);
    const HGDIOBJ oldFont = SelectObject(dc, FontOf(l));
    const HWND parent = Owner(w);
    // Answers whether the list still exists. Only an owner-drawn row can make it false, as its
    // parent runs code of its own, and the loop then stops before it touches the list again.
    const auto draw = [&](int i, const RECT& r, UINT action, UINT state) {
        if (!OwnerDrawn(w)) {
            DrawRow(w, l, dc, i, r, state, ink, paper);
            return true;
        }
        if (!parent)
            return true;
        DRAWITEMSTRUCT dis{ODT_LISTBOX, UINT(w.id), UINT(i),
                           action,      state,      hwnd,
                           dc,          r,          i >= 0 ? l.rows[std::size_t(i)].data : 0};
        Send(parent, WM_DRAWITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&dis));
        return Alive(hwnd, l);
    };
    bool alive = true;
    for (int i = l.top; alive && i < Count(l); ++i) {
        const RECT r = RowRect(w, l, i);
        // Rows go downwards, or column by column to the right, so the first one beyond the edge
        // ends the drawing.
        if (Columns(w) ? r.left >= client.right : r.top >= client.bottom)
            break;
        RECT shown;
        // Rows outside the update region are skipped, which also spares the parent of an
        // owner-drawn list a message for them.
        if (!IntersectRect(&shown, &r, &ps.rcPaint))
            continue;
        const UINT state = (Selected(w, l, i) ? ODS_SELECTED : 0) |
                           (l.focused && i == l.caret ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        alive = draw(i, r, ODA_DRAWENTIRE, state);
    }
    if (alive && l.rows.empty() && l.focused)
        draw(-1, RECT{0, 0, client.right, l.itemHeight}, ODA_FOCUS, ODS_FOCUS);
    // The old font goes back before the device context is given up; from here on the list's state
    // is not used, as it may be gone.
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// --- Creation and size ------------------------------------------------------------------

// Without LBS_NOINTEGRALHEIGHT a list of fixed rows is as high as its whole rows.
void FitHeight(Wnd& w, List& l)
{
    if ((w.style & LBS_NOINTEGRALHEIGHT) || Variable(w) || l.placing)
        return;
    // A client height of 100 with rows of 16 leaves 4 over, and the window becomes 4 lower. The
    // borders do not change, so the same number serves for the window height. A list lower than
    // one row keeps its size.
    const int rest = ClientHeight(w) % l.itemHeight;
    if (rest == 0 || ClientHeight(w) < l.itemHeight)
        return;
    // SetWindowPos sends WM_SIZE while this is set, so the nested handler updates no bars. The
    // callers do that themselves afterwards.
    l.placing = true;
    SetWindowPos(w.hwnd, nullptr, 0, 0, w.Width(), w.Height() - rest,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    l.placing = false;
}

void Create(Wnd& w, List& l)
{
    // Read at WM_CREATE, before UpdateBars starts to hide and show the bars and so to change these
    // bits.
    l.wantsV = (w.style & WS_VSCROLL) != 0;
    l.wantsH = (w.style & WS_HSCROLL) != 0;
    // The system font's height holds until WM_SETFONT, or for fixed owner-drawn rows until the
    // parent answers below. It is also the height proposed to the parent.
    l.itemHeight = FontHeight(nullptr);
    if (!(w.style & LBS_OWNERDRAWFIXED) || Variable(w))
        return;
    // A list of fixed owner-drawn rows asks its parent once for their height.
    if (const HWND parent = Owner(w)) {
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, UINT(w.id), 0, UINT(ClientWidth(w)), UINT(l.itemHeight), 0};
        Send(parent, WM_MEASUREITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&mis));
        if (Alive(w.hwnd, l) && mis.itemHeight > 0)
            l.itemHeight = int(std::min<UINT>(mis.itemHeight, 0x7FFF));
    }
}

LRESULT Scroll(Wnd& w, List& l, UINT message, WPARAM wParam)
{
    const bool across = message == WM_HSCROLL;
    // Without columns a horizontal message moves by pixels within the extent. With columns it
    // falls through to the row code, which moves by whole columns.
    if (across && !Columns(w)) {
        TEXTMETRICW tm{};
        if (HDC dc = GetDC(w.hwnd)) {
            const HGDIOBJ old = SelectObject(dc, FontOf(l));
            GetTextMetricsW(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(w.hwnd, dc);
        }
        // The structure starts zeroed, so if no device context was to be had a line is still 1
        // pixel.
        const int line = std::max<int>(1, tm.tmAveCharWidth), page = ClientWidth(w);
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollAcrossTo(w, l, l.scrollX - line);
            break;
        case SB_LINEDOWN:
            ScrollAcrossTo(w, l, l.scrollX + line);
            break;
        case SB_PAGEUP:
            ScrollAcrossTo(w, l, l.scrollX - page);
            break;
        case SB_PAGEDOWN:
            ScrollAcrossTo(w, l, l.scrollX + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollAcrossTo(w, l, HIWORD(wParam));
            break;
        case SB_TOP:
            ScrollAcrossTo(w, l, 0);
            break;
        case SB_BOTTOM:
            ScrollAcrossTo(w, l, l.extent);
            break;
        default:
            break;
        }
        return 0;
    }
    // Rows (or columns of rows).
    const int unit = Columns(w) ? PerColumn(w, l) : 1;
    const int page = Columns(w) ? FullyShown(w, l) : std::max(1, FullyShown(w, l) - 1);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        ScrollTo(w, l, l.top - unit);
        break;
    case SB_LINEDOWN:
        ScrollTo(w, l, l.top + unit);
        break;
    case SB_PAGEUP:
        ScrollTo(w, l, l.top - page);
        break;
    case SB_PAGEDOWN:
        ScrollTo(w, l, l.top + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollTo(w, l, int(HIWORD(wParam)) * unit);
        break;
    case SB_TOP:
        ScrollTo(w, l, 0);
        break;
    case SB_BOTTOM:
        ScrollTo(w, l, LastTop(w, l));
        break;
    default:
        break;
    }
    return 0;
}

// The changes made by LB_ messages below are not notified to the parent; LBN_SELCHANGE comes only
// from the keyboard and the mouse.
LRESULT Message(Wnd& w, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = w.hwnd;
    // The count on entry; a handler that adds or removes rows must not rely on it afterwards.
    const int n = Count(l);
    switch (message) {
    case WM_CREATE:
        Create(w, l);
        return 0;
    case WM_SIZE:
        FitHeight(w, l);
        if (Alive(hwnd, l)) {
            UpdateBars(w, l);
            RepaintAll(w);
        }
        return 0;
    case WM_PAINT:
        Paint(w, l);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the painting covers the client area
    case WM_SETREDRAW:
        // The default procedure keeps the redraw flag. Once drawing is on again everything is
        // repainted, since changes made meanwhile were not shown.
        DefWindowProcW(hwnd, message, wParam, lParam);
        if (wParam)
            RepaintAll(w);
        return 0;
    case WM_ENABLE:
        RepaintAll(w);
        return 0;
    case WM_SETFONT:
        l.font = reinterpret_cast<HFONT>(wParam);
        // Owner-drawn rows keep the height their parent gave; only rows the list draws follow the
        // font.
        if (!OwnerDrawn(w)) {
            l.itemHeight = FontHeight(l.font);
            FitHeight(w, l);
            UpdateBars(w, l);
        }
        if (LOWORD(std::uintptr_t(lParam)))
            RepaintAll(w);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(l.font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        l.focused = true;
        RepaintRow(w, l, l.caret);
        Notify(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        l.focused = false;
        l.tracking = false;
        RepaintRow(w, l, l.caret);
        Notify(w, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        // Taking the focus sends LBN_SETFOCUS to the parent, which may destroy the list before the
        // press is handled.
        if (GetFocus() != hwnd) {
            SetFocus(hwnd);
            if (!Alive(hwnd, l))
                return 0;
        }
        bool outside = false;
        const int i = RowAt(w, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
        // Set even when the press misses the rows, so a drag that starts on empty ground selects
        // once it reaches a row. The capture keeps the moves coming outside the window.
        l.tracking = true;
        SetCapture(hwnd);
        if (!outside)
            Click(w, l, i, wParam);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        Notify(w, LBN_DBLCLK);
        return 0;
    case WM_MOUSEMOVE: {
        if (!l.tracking || !(wParam & MK_LBUTTON) || n == 0 || (MultiSel(w) && !Extended(w)))
            return 0;
        // A drag selects the row under the pointer (from the anchor in the extended
        // style), scrolling a row at a time when the pointer leaves the rows.
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool outside = false;
        int i = RowAt(w, l, p, outside);
        // Overrides RowAt, which would jump several rows for a pointer far away. Below the client
        // area, with `top` at 5 and 6 rows shown, the next row is 11.
        if (p.y < 0 && !Columns(w))
            i = std::max(0, l.top - 1);
        else if (p.y >= ClientHeight(w) && !Columns(w))
            i = std::min(n - 1, l.top + FullyShown(w, l));
        // The extended style is passed as if Shift were held, which makes the drag select from the
        // anchor that the press set.
        if (i != l.caret)
            UserMove(w, l, i, Extended(w), (wParam & MK_CONTROL) != 0);
        return 0;
    }
    case WM_LBUTTONUP:
        if (l.tracking) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED to this window.
            l.tracking = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        l.tracking = false;
        return 0;
    case WM_KEYDOWN:
        KeyDown(w, l, int(wParam));
        return 0;
    case WM_CHAR:
        // Leaves out control characters and the space, which WM_KEYDOWN has already used to toggle
        // a row.
        if (wParam > 0x20 && n > 0 && HasStrings(w))
            TypeAhead(w, l, char16_t(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // Three rows a notch (a column with LBS_MULTICOLUMN); what is left of a notch
        // waits for the next turn.
        l.wheel += GET_WHEEL_DELTA_WPARAM(wParam);
        // With a notch of 120, three turns of 50 add up to 150: one notch is scrolled and 30 is
        // kept. The remainder keeps its sign, so turning back first uses it up.
        const int notches = l.wheel / WHEEL_DELTA;
        l.wheel %= WHEEL_DELTA;
        if (notches)
            ScrollTo(w, l, l.top - notches * (Columns(w) ? PerColumn(w, l) : 3));
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        return Scroll(w, l, message, wParam);
    // The rows.
    case LB_ADDSTRING:
        return Insert(w, l, -1, lParam, (w.style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        // An index of -1 adds at the end. The place given is kept even with LBS_SORT.
        return Insert(w, l, int(std::intptr_t(wParam)), lParam, false);
    case LB_DELETESTRING:
        return Delete(w, l, wParam);
    case LB_RESETCONTENT:
        // Only the rows and what points at them are reset; heights, column width, extent and tab
        // stops stay for the next contents.
        l.rows.clear();
        l.sel = -1;
        l.top = l.caret = l.anchor = 0;
        UpdateBars(w, l);
        RepaintAll(w);
        return 0;
    case LB_GETCOUNT:
        return n;
    case LB_GETTEXTLEN:
        if (!Valid(l, wParam))
            return LB_ERR;
        // The length is without the closing zero, so a buffer for LB_GETTEXT needs one character
        // more. Without texts it is the size in bytes of the data value.
        return HasStrings(w) ? LRESULT(l.rows[wParam].text.size()) : LRESULT(sizeof(ULONG_PTR));
    case LB_GETTEXT: {
        if (!Valid(l, wParam) || !lParam)
            return LB_ERR;
        const Row& row = l.rows[wParam];
        if (!HasStrings(w)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &row.data, sizeof row.data);
            return sizeof(ULONG_PTR);
        }
        auto* out = reinterpret_cast<char16_t*>(lParam);
        std::copy(row.text.begin(), row.text.end(), out);
        out[row.text.size()] = 0;
        return LRESULT(row.text.size());
    }
    case LB_GETITEMDATA:
        return Valid(l, wParam) ? LRESULT(l.rows[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(l, wParam))
            return LB_ERR;
        l.rows[wParam].data = ULONG_PTR(lParam);
        return 1;
    // The selection and the caret.
    case LB_GETCURSEL:
        // A multi-selection list answers with its caret row, whether or not that row is selected.
        if (MultiSel(w))
            return n > 0 ? LRESULT(l.caret) : LB_ERR;
        return l.sel >= 0 ? LRESULT(l.sel) : LB_ERR;
    case LB_SETCURSEL:
        if (MultiSel(w))
            return LB_ERR;
        // An index that names no row, usually -1, clears the selection; LB_ERR is the answer then
        // too.
        if (!Valid(l, wParam)) {
            SelectOne(w, l, -1);
            return LB_ERR;
        }
        SetCaret(w, l, int(wParam));
        SelectOne(w, l, int(wParam));
        MakeVisible(w, l, int(wParam));
        return LRESULT(wParam);
    case LB_GETSEL:
        return Valid(l, wParam) ? LRESULT(Selected(w, l, int(wParam)) ? 1 : 0) : LB_ERR;
    case LB_SETSEL: {
        if (!MultiSel(w) || (lParam != -1 && !Valid(l, WPARAM(lParam))))
            return LB_ERR;
        if (lParam == -1) {
            if (n > 0)
                SetRange(w, l, 0, n - 1, wParam != 0, false);
            return 0;
        }
        SetFlag(w, l, int(lParam), wParam != 0);
        // Only selecting moves the anchor and the caret and scrolls; unselecting leaves the view
        // as it is.
        if (wParam) {
            l.anchor = int(lParam);
            SetCaret(w, l, int(lParam));
            MakeVisible(w, l, int(lParam));
        }
        return 0;
    }
    case LB_SELITEMRANGE: {
        if (!MultiSel(w) || n == 0)
            return LB_ERR;
        // The ends are brought into range, so 7 to 20 in a list of 10 rows means 7 to 9. Their
        // order does not matter to SetRange, and the rows outside keep their flags.
        const int first = std::clamp(int(LOWORD(std::uintptr_t(lParam))), 0, n - 1);
        const int last = std::clamp(int(HIWORD(std::uintptr_t(lParam))), 0, n - 1);
        SetRange(w, l, first, last, wParam != 0, false);
        return 0;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSel(w))
            return LB_ERR;
        return LRESULT(std::count_if(l.rows.begin(), l.rows.end(), [](const Row& r) { return r.selected; }));
    }
    case LB_GETCARETINDEX:
        return l.caret;
    case LB_SETCARETINDEX:
        if (!Valid(l, wParam))
            return LB_ERR;
        SetCaret(w, l, int(wParam));
        // In a single-selection list the caret carries the selection with it, just as the arrow
        // keys do.
        if (!MultiSel(w))
            SelectOne(w, l, int(wParam));
        MakeVisible(w, l, int(wParam));
        return 0;
    // Scrolling and geometry.
    case LB_GETTOPINDEX:
        return l.top;
    case LB_SETTOPINDEX:
        if (!Valid(l, wParam) && !(n == 0 && wParam == 0))
            return LB_ERR;
        ScrollTo(w, l, int(wParam));
        return 0;
    case LB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !Valid(l, wParam))
            return LB_ERR;
        *r = RowRect(w, l, int(wParam));
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        const int i = RowAt(w, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
        // The low word holds the row and the high word is 1 for a point outside. The mask clears
        // everything above 32 bits.
        return LRESULT(MAKELPARAM(i, outside ? 1 : 0) & 0xFFFFFFFF);
    }
    case LB_GETITEMHEIGHT:
        if (Variable(w))
            return Valid(l, wParam) ? LRESULT(l.rows[wParam].height) : LB_ERR;
        return l.itemHeight;
    case LB_SETITEMHEIGHT: {
        const int height = int(LOWORD(std::uintptr_t(lParam)));
        if (height <= 0 || height > 255)
            return LB_ERR;
        if (Variable(w)) {
            if (!Valid(l, wParam))
                return LB_ERR;
            l.rows[wParam].height = height;
        } else {
            l.itemHeight = height;
            FitHeight(w, l);
        }
        UpdateBars(w, l);
        RepaintAll(w);
        return 0;
    }
    case LB_SETCOLUMNWIDTH:
        // Zero or less brings back the default width, as ColumnWidth takes only positive values.
        l.columnWidth = int(wParam);
        UpdateBars(w, l);
        RepaintAll(w);
        return 0;
    case LB_SETHORIZONTALEXTENT:
        l.extent = int(wParam);
        UpdateBars(w, l);
        RepaintAll(w);
        return 0;
    case LB_SETTABSTOPS: {
        if (!(w.style & LBS_USETABSTOPS))
            return 0;
        const auto* stops = reinterpret_cast<const int*>(lParam);
        const int count = int(wParam);
        if (count < 0 || (count > 0 && !stops))
            return 0;
        // The stops are copied, so the sender may free its array. A count of 0 clears them and
        // brings back the default interval.
        l.tabStops.assign(stops, stops + count);
        RepaintAll(w);
        return 1;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

// WM_NCCREATE makes the state and WM_NCDESTROY erases it. A message that comes when there is no
// state, such as one sent ahead of WM_NCCREATE, goes to the default procedure.
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return 0;
    if (message == WM_NCCREATE) {
        Lists()[hwnd] = List{};
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        Lists().erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    List* l = StateOf(hwnd);
    if (!l)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return Message(*w, *l, message, wParam, lParam);
}

} // namespace platform::winuser
