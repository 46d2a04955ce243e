// The geometry of a list's items in its four views, its scrolling and painting.
//
// Report view: the header at the top, the font's height + 6 high (none with
// LVS_NOCOLUMNHEADER); rows max(font height + 4, small image height + 1) high below
// it, from the top row; the columns follow the header's widths, scrolled by scrollX
// pixels. A row's first column: 2 pixels, the state image (a check box with
// LVS_EX_CHECKBOXES), the small image, then the label (its text 2 pixels in).
// List view: cells of the row height, as wide as the widest label + the small image
// (+ the state image) + 8 (or LVM_SETCOLUMNWIDTH's), filled top to bottom then in
// the next column; small-icon view: the same cells left to right then down. Icon
// view: cells SM_CXICONSPACING (75) wide and (large image height + 2 lines + 10) high, left to right
// then down, the image centred 2 pixels below the cell's top and the label 4 below
// it. The list and report views scroll by items down (top), the list view by
// columns across; the icon views by pixels down (scrollX holds them).
#include "comctl_listview.h"

#include <algorithm>

namespace platform::comctl::lv {

namespace {

// Counts rows in report view and row heights in pixels in the icon views; list view moves one
// whole column per notch instead.
constexpr int kWheelLines = 3; // a notch of the wheel
constexpr int kIconTop = 2;    // icon view: above the image, and between it and the label
constexpr int kIconGap = 4;
// Covers the 2 pixels above the image, the 4 between image and label, and the 4 that stay free
// under the label's two lines.
constexpr int kIconExtra = 10;

// A state image list wins over LVS_EX_CHECKBOXES. With neither the width is 0, so the state
// rectangle collapses and the image moves up against the padding.
int StateWidth(const List& l)
{
    if (l.stateImages)
        return IconSize(l.stateImages).cx;
    return (l.exStyle & LVS_EX_CHECKBOXES) ? kCheckBox : 0;
}

int TextHeight(const List& l)
{
    return int(Metrics(l.font).tmHeight);
}

// Without a large image list the layout still reserves 32 x 32, so icon cells keep a usable height
// and the label keeps its place.
SIZE LargeSize(const List& l)
{
    const SIZE s = IconSize(l.normal);
    return s.cx ? s : SIZE{32, 32};
}

// With a 32 pixel image and a 13 pixel font this gives 32 + 26 + 10 = 68. Cell and PixelExtent
// both take the row pitch from here, so the scroll range matches what is drawn.
int IconCellHeight(const List& l)
{
    return LargeSize(l).cy + 2 * TextHeight(l) + kIconExtra;
}

// The cells per column (list view) or per row (icon views).
int PerLine(List& l)
{
    const RECT c = Client(l);
    switch (View(l)) {
    case LVS_LIST:
        return std::max(1, int(c.bottom) / RowHeight(l));
    case LVS_SMALLICON:
        return std::max(1, int(c.right) / std::max(1, CellWidth(l)));
    case LVS_ICON:
        return std::max(1, int(c.right) / GetSystemMetrics(SM_CXICONSPACING));
    default:
        return 1;
    }
}

// Passing the number of columns is allowed and gives the right edge of the last one; the grid
// lines rely on that by asking for c + 1. The result is in client coordinates and turns negative
// for columns scrolled off to the left.
int ColumnLeft(const List& l, int column)
{
    int x = -l.scrollX;
    for (int k = 0; k < column; ++k)
        x += ColumnWidth(l, k);
    return x;
}

int TotalWidth(const List& l)
{
    int w = 0;
    for (int k = 0; k < int(l.columns.size()); ++k)
        w += ColumnWidth(l, k);
    return w;
}

// The item's cell, client coordinates.
RECT Cell(List& l, int i)
{
    switch (View(l)) {
    case LVS_REPORT: {
        const int h = RowHeight(l);
        // With a header of 19, rows of 17 and top at 10, item 12 starts at 19 + 2 * 17 = 53. Rows
        // before the top one get a y above the header's bottom edge.
        const int y = HeaderHeight(l) + (i - l.top) * h;
        return RECT{-l.scrollX, y, -l.scrollX + TotalWidth(l), y + h};
    }
    case LVS_LIST: {
        const int per = PerLine(l), w = CellWidth(l), h = RowHeight(l);
        // Both divisions are taken before subtracting, to get a difference of whole columns. With
        // 5 per column and top at 10, item 17 lies in column 3 - 2 = 1, at row 2.
        const int x = (i / per - l.top / per) * w;
        const int y = (i % per) * h;
        return RECT{x, y, x + w, y + h};
    }
    case LVS_SMALLICON: {
        const int per = PerLine(l), w = CellWidth(l), h = RowHeight(l);
        // Here scrollX is a distance down, so it is taken from y and not from x.
        const int x = (i % per) * w, y = (i / per) * h - l.scrollX;
        return RECT{x, y, x + w, y + h};
    }
    default: {
        const int per = PerLine(l), h = IconCellHeight(l);
        const int x = (i % per) * GetSystemMetrics(SM_CXICONSPACING), y = (i / per) * h - l.scrollX;
        return RECT{x, y, x + GetSystemMetrics(SM_CXICONSPACING), y + h};
    }
    }
}

// Hit testing, item rectangles and painting all take their pieces from here, so a click lands on
// what was drawn. In client coordinates, like the cell they come from.
struct Parts
{
    RECT state, icon, label;
};

// The pieces of an item's first column (or of its cell).
Parts Lay(List& l, int i)
{
    Parts p{};
    RECT cell = Cell(l, i);
    if (View(l) == LVS_ICON) {
        const SIZE large = LargeSize(l);
        const int x = cell.left + (GetSystemMetrics(SM_CXICONSPACING) - large.cx) / 2;
        p.icon = RECT{x, cell.top + kIconTop, x + large.cx, cell.top + kIconTop + large.cy};
        // The state image hangs to the left of the centred image and doesn't shift it.
        p.state = RECT{p.icon.left - StateWidth(l), p.icon.top, p.icon.left, p.icon.bottom};
        const int top = p.icon.bottom + kIconGap;
        p.label = RECT{cell.left + kPadding, top, cell.right - kPadding, top + 2 * TextHeight(l)};
        return p;
    }
    // The report cell spans all columns, but the item's own pieces must stay within the first.
    if (View(l) == LVS_REPORT)
        cell.right = cell.left + ColumnWidth(l, 0);
    const int x0 = cell.left + kPadding;
    p.state = RECT{x0, cell.top, x0 + StateWidth(l), cell.bottom};
    p.icon = RECT{p.state.right, cell.top, p.state.right + IconSize(l.small).cx, cell.bottom};
    // A first column narrower than its images would put the label's right edge left of its start;
    // the maximum makes it an empty rectangle instead.
    p.label = RECT{p.icon.right, cell.top, std::max(p.icon.right, int(cell.right)), cell.bottom};
    if (View(l) != LVS_REPORT) {
        // The label ends with its text.
        p.label.right = std::min<int>(
            p.label.right, p.label.left + TextWidth(l.hwnd, l.font, TextOf(l, i, 0)) + 2 * kPadding);
    }
    return p;
}

// Sets the first item shown, for the views that scroll by items. Callers may pass a value out of
// range, as it is clamped here, and nothing is repainted when the position doesn't change. In the
// icon views the limit stays 0.
void ScrollTopTo(List& l, int top)
{
    const int n = Count(l);
    int last = 0;
    if (View(l) == LVS_REPORT) {
        // The last top still fills the page: 100 rows with 20 to a page stop at 80.
        last = std::max(0, n - CountPerPage(l));
    } else if (View(l) == LVS_LIST) {
        // Whole columns: the last top is the first item of the last full screen.
        const int per = PerLine(l);
        // Rounded up, so a partly filled last column counts. For 23 items, 5 per column and 3
        // columns shown, there are 5 columns and the last top is (5 - 3) * 5 = 10.
        const int columns = (n + per - 1) / per;
        const int shown = std::max(1, int(Client(l).right) / std::max(1, CellWidth(l)));
        last = std::max(0, columns - shown) * per;
        // Keeps the rule that top is the first item of a column: 13 becomes 10 with 5 per column.
        top = top / per * per;
    }
    top = std::clamp(top, 0, last);
    if (top != l.top) {
        l.top = top;
        Repaint(l);
    }
}

// Report: across in pixels; icon views: down in pixels.
int PixelExtent(List& l)
{
    if (View(l) == LVS_REPORT)
        return std::max(0, TotalWidth(l) - int(Client(l).right));
    if (View(l) == LVS_LIST || Count(l) == 0)
        return 0;
    const int per = PerLine(l);
    // For 23 items at 5 per row this is 5 rows; at 68 pixels each in a client 200 high, the extent
    // is 340 - 200 = 140.
    const int rows = (Count(l) + per - 1) / per;
    const int h = View(l) == LVS_ICON ? IconCellHeight(l) : RowHeight(l);
    return std::max(0, rows * h - int(Client(l).bottom));
}

// The counterpart of ScrollTopTo for scrollX, with the same clamping. The header is a window of
// its own and has to be placed again, or its items would no longer stand over their columns.
void ScrollPixelsTo(List& l, int x)
{
    x = std::clamp(x, 0, PixelExtent(l));
    if (x != l.scrollX) {
        l.scrollX = x;
        LayoutHeader(l);
        Repaint(l);
    }
}

// Sends one stage of the custom drawing. The parent may write its colours into the structure, so
// the caller reads them back from the same one after the call.
LRESULT CustomDraw(List& l, NMLVCUSTOMDRAW& nm, DWORD stage)
{
    nm.nmcd.dwDrawStage = stage;
    return Notify(l, NM_CUSTOMDRAW, nm.nmcd.hdr);
}

void DrawCheckBox(HDC dc, const RECT& cell, bool checked)
{
    // A 13 x 13 box centred in the cell: a frame in the window text's colour, the
    // window's colour inside, and a check mark when checked.
    const int x = cell.left + (cell.right - cell.left - 13) / 2;
    // A cell 16 wide and 17 high leaves 1 pixel to the left of the box and 2 above it.
    const int y = cell.top + (cell.bottom - cell.top - 13) / 2;
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    Fill(dc, RECT{x, y, x + 13, y + 13}, ink);
    Fill(dc, RECT{x + 1, y + 1, x + 12, y + 12}, GetSysColor(COLOR_WINDOW));
    if (!checked)
        return;
    // The mark is seven strokes, each 1 wide and 3 high: their tops go down from y + 5 to y + 7
    // over the first three, then up to y + 3 over the last four.
    for (int k = 0; k < 7; ++k) {
        const int px = x + 3 + k;
        const int py = k < 3 ? y + 5 + k : y + 7 - (k - 2);
        Fill(dc, RECT{px, py, px + 1, py + 3}, ink);
    }
}

} // namespace

// A 13 pixel font and a 16 pixel image both come to 17. The result has to stay above 0, since page
// counts and ScrollBy divide by it.
int RowHeight(const List& l)
{
    return std::max(TextHeight(l) + 4, int(IconSize(l.small).cy) + 1);
}

// The 0 also tells LayoutHeader to hide the header, and lets the report's row positions start at
// the client's top without a special case.
int HeaderHeight(const List& l)
{
    if (View(l) != LVS_REPORT || (Style(l) & LVS_NOCOLUMNHEADER))
        return 0;
    return TextHeight(l) + 6;
}

void LayoutHeader(List& l)
{
    if (!l.header)
        return;
    // Noted before the header is hidden or shown, so the next Paint finds the same style bits and
    // doesn't start its change of view again.
    l.placedFor = Style(l) & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER);
    const bool shown = HeaderHeight(l) > 0;
    if (!shown) {
        ShowWindow(l.header, SW_HIDE);
        return;
    }
    const RECT c = Client(l);
    // The rectangle starts left of the client by the scrolled distance, which moves the header
    // with the columns, and it reaches at least the client's right edge so that no gap is left
    // after the last column.
    RECT r{-l.scrollX, 0, std::max<int>(c.right, TotalWidth(l)), c.bottom};
    WINDOWPOS pos{};
    HDLAYOUT layout{&r, &pos};
    // The header only computes its place here and writes it into pos; the next call does the
    // moving.
    SendMessageW(l.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    SetWindowPos(l.header, nullptr, pos.x, pos.y, pos.cx, pos.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// A width set by LVM_SETCOLUMNWIDTH holds for list view alone. Otherwise a widest label of 60 with
// a 16 pixel image and no state image gives 60 + 16 + 8 = 84. The first call after a change goes
// through all items, and callback texts are asked from the parent.
int CellWidth(List& l)
{
    if (l.listWidth > 0 && View(l) == LVS_LIST)
        return l.listWidth;
    if (l.widestLabel < 0) {
        // Measured once for all the items until a change (Repaint) forgets it.
        int widest = 0;
        // The count is read again on each turn, because asking for a callback text runs the
        // parent's code, which can change the items.
        for (int k = 0; k < Count(l); ++k)
            widest = std::max(widest, TextWidth(l.hwnd, l.font, TextOf(l, k, 0)));
        l.widestLabel = widest;
    }
    return l.widestLabel + StateWidth(l) + IconSize(l.small).cx + kListGap;
}

// The index isn't checked here, so callers have to pass a valid one, as EditLabel does. An unknown
// code fails with last error 87 and leaves the output untouched.
bool ItemRect(List& l, int i, int code, RECT& out)
{
    const Parts p = Lay(l, i);
    switch (code) {
    case LVIR_BOUNDS:
        out = Cell(l, i);
        if (View(l) == LVS_REPORT)
            out.right = out.left + TotalWidth(l);
        return true;
    case LVIR_ICON:
        out = p.icon;
        return true;
    case LVIR_LABEL:
        out = p.label;
        return true;
    case LVIR_SELECTBOUNDS:
        // Runs from the image to the label's end, so the state image stays outside the selection;
        // in icon view the two are stacked, hence the minimum and maximum of the vertical edges.
        out = RECT{p.icon.left, std::min(p.icon.top, p.label.top), p.label.right,
                   std::max(p.icon.bottom, p.label.bottom)};
        if (View(l) == LVS_REPORT && (l.exStyle & LVS_EX_FULLROWSELECT))
            out.right = Cell(l, i).left + TotalWidth(l);
        return true;
    default:
        SetLastError(87);
        return false;
    }
}

bool SubItemRect(List& l, int i, int column, int code, RECT& out)
{
    // Column 0 is accepted even when the list has no columns, because the item itself can still be
    // asked for.
    if (View(l) != LVS_REPORT || column < 0 || column >= std::max(1, int(l.columns.size()))) {
        SetLastError(87);
        return false;
    }
    // The first column holds the state image, the image and the label, so its pieces come from the
    // item's layout. For other columns each code but LVIR_ICON gives the whole cell.
    if (column == 0)
        return ItemRect(l, i, code, out);
    const RECT cell = Cell(l, i);
    const int x = ColumnLeft(l, column);
    out = RECT{x, cell.top, x + ColumnWidth(l, column), cell.bottom};
    if (code == LVIR_ICON) {
        // The column's image 2 pixels in with sub-item images, else none.
        const bool images = l.small && (l.exStyle & LVS_EX_SUBITEMIMAGES);
        out.left += images ? kPadding : 0;
        // Without sub-item images the rectangle is empty, at the column's left edge, and the call
        // still succeeds.
        out.right = out.left + (images ? int(IconSize(l.small).cx) : 0);
    }
    return true;
}

// Answers the item's index or -1 and fills in the caller's structure. The fields are set to
// "nothing hit" first, so each early return leaves them consistent.
LRESULT HitTest(List& l, LVHITTESTINFO* info, bool subItems)
{
    if (!info) {
        SetLastError(87);
        return -1;
    }
    info->flags = LVHT_NOWHERE;
    info->iItem = -1;
    info->iSubItem = 0;
    const POINT pt = info->pt;
    // Rows scrolled above the top have cells that reach under the header; a point on the header
    // must not find them.
    if (View(l) == LVS_REPORT && pt.y < HeaderHeight(l))
        return -1;
    for (int i = 0; i < Count(l); ++i) {
        const RECT cell = Cell(l, i);
        // Skips the layout for rows the point isn't in. The bottom edge belongs to the next row,
        // so two neighbours can't both match.
        if (View(l) == LVS_REPORT && (pt.y < cell.top || pt.y >= cell.bottom))
            continue;
        const Parts p = Lay(l, i);
        UINT flags = 0;
        if (PtInRect(&p.state, pt) && StateWidth(l))
            flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&p.icon, pt))
            flags = LVHT_ONITEMICON;
        else if (PtInRect(&p.label, pt))
            flags = LVHT_ONITEMLABEL;
        else if (View(l) == LVS_REPORT && PtInRect(&cell, pt) &&
                 (subItems || (l.exStyle & LVS_EX_FULLROWSELECT)) && pt.x >= cell.left + ColumnWidth(l, 0))
            flags = LVHT_ONITEMLABEL; // another column of the row
        // Being inside the cell isn't enough: the 2 pixels before the first image, or the space
        // after a short label in list view, count as no hit.
        if (!flags)
            continue;
        info->flags = flags;
        info->iItem = i;
        // The horizontal position alone decides the column, since the row is already known. A
        // point in no column leaves the 0 set at the start.
        if (subItems)
            for (int c = 0; c < int(l.columns.size()); ++c) {
                const int x = ColumnLeft(l, c);
                if (pt.x >= x && pt.x < x + ColumnWidth(l, c))
                    info->iSubItem = c;
            }
        return i;
    }
    return -1;
}

// Paint keeps this value across a change of view, so it has to be read before the positions are
// reset.
int TopIndex(List& l)
{
    if (View(l) == LVS_REPORT || View(l) == LVS_LIST)
        return Count(l) ? l.top : 0;
    return 0;
}

int CountPerPage(List& l)
{
    const RECT c = Client(l);
    switch (View(l)) {
    case LVS_REPORT:
        // Only whole rows count: (200 - 19) / 17 gives 10. A client too low for one row gives 0,
        // which is why callers that need a page to move by raise it to 1.
        return std::max(0, (int(c.bottom) - HeaderHeight(l)) / RowHeight(l));
    case LVS_LIST:
        return PerLine(l) * std::max(1, int(c.right) / std::max(1, CellWidth(l)));
    default:
        return Count(l); // the icon views answer every item
    }
}

// Scrolls no further than needed: an item before the view becomes the first shown, one after it
// the last. With `partial` a single visible pixel is enough to leave the position alone.
void EnsureVisible(List& l, int i, bool partial)
{
    const RECT c = Client(l);
    const RECT cell = Cell(l, i);
    switch (View(l)) {
    case LVS_REPORT: {
        const int per = std::max(1, CountPerPage(l));
        const bool shown =
            partial ? cell.bottom > HeaderHeight(l) && cell.top < c.bottom : i >= l.top && i < l.top + per;
        if (!shown)
            ScrollTopTo(l, i < l.top ? i : i - per + 1);
        break;
    }
    case LVS_LIST: {
        const bool shown =
            partial ? cell.right > 0 && cell.left < c.right : cell.left >= 0 && cell.right <= c.right;
        if (!shown) {
            const int per = PerLine(l);
            const int shownColumns = std::max(1, int(c.right) / std::max(1, CellWidth(l)));
            // For an item to the left ScrollTopTo rounds down to its column's start. To the right,
            // item 23 with 5 per column and 3 columns shown gives (4 - 3 + 1) * 5 = 10, which puts
            // its column last.
            ScrollTopTo(l, cell.left < 0 ? i : (i / per - shownColumns + 1) * per);
        }
        break;
    }
    default: {
        const bool shown =
            partial ? cell.bottom > 0 && cell.top < c.bottom : cell.top >= 0 && cell.bottom <= c.bottom;
        // The cell's position already includes the scrolling, so what sticks out is the distance
        // to move: a cell ending at 204 in a client 150 high moves the view by 54.
        if (!shown)
            ScrollPixelsTo(l, cell.top < 0 ? l.scrollX + cell.top : l.scrollX + cell.bottom - c.bottom);
        break;
    }
    }
}

// Moves by a distance in pixels, of which each view takes the directions it can scroll in: list
// view ignores dy, the icon views dx. The answer is 1 even when the clamping leaves the position
// as it was.
LRESULT ScrollBy(List& l, int dx, int dy)
{
    switch (View(l)) {
    case LVS_REPORT:
        // dy in pixels, rounded to whole rows away from zero.
        if (dy) {
            const int h = RowHeight(l);
            // With 17 pixel rows a dy of 1 moves one row and -18 moves two up. The negative case
            // is rounded on its positive value, because integer division would cut it towards
            // zero.
            ScrollTopTo(l, l.top + (dy > 0 ? (dy + h - 1) / h : -((-dy + h - 1) / h)));
        }
        if (dx)
            ScrollPixelsTo(l, l.scrollX + dx);
        break;
    case LVS_LIST:
        if (dx) {
            const int w = std::max(1, CellWidth(l));
            const int columns = dx > 0 ? (dx + w - 1) / w : -((-dx + w - 1) / w);
            ScrollTopTo(l, l.top + columns * PerLine(l));
        }
        break;
    default:
        if (dy)
            ScrollPixelsTo(l, l.scrollX + dy);
        break;
    }
    if (Alive(l))
        UpdateBars(l);
    return 1;
}

// Shows or hides the scroll bars as the content needs, then gives them range, page and position.
// The position is only reported here; the Scroll functions change it.
void UpdateBars(List& l)
{
    // Showing a bar changes the client area, and the resulting size messages can lead back here;
    // the flag stops that inner call from working on a half-finished layout.
    if (l.placing)
        return;
    l.placing = true;
    const bool noScroll = (Style(l) & LVS_NOSCROLL) != 0;
    const int n = Count(l);
    // One bar takes room that can make the other necessary. Ten rows of 17 under a header of 19
    // just fit in 189 pixels, but once the horizontal bar is shown only nine do, and the second
    // pass adds the vertical one.
    for (int pass = 0; pass < 2; ++pass) {
        bool needV = false, needH = false;
        if (!noScroll) {
            switch (View(l)) {
            case LVS_REPORT:
                needV = n > CountPerPage(l);
                needH = TotalWidth(l) > Client(l).right;
                break;
            case LVS_LIST:
                needH = n > CountPerPage(l);
                break;
            default:
                needV = PixelExtent(l) + l.scrollX > 0 && PixelExtent(l) > 0;
                break;
            }
        }
        // Read anew in each pass, as ShowScrollBar changes these bits. With LVS_NOSCROLL both
        // needs stay false, so bars already there are taken away.
        const DWORD now = Style(l);
        if (needV != ((now & WS_VSCROLL) != 0))
            ShowScrollBar(l.hwnd, SB_VERT, needV);
        if (needH != ((now & WS_HSCROLL) != 0))
            ShowScrollBar(l.hwnd, SB_HORZ, needH);
    }
    if (!Alive(l))
        return;
    // The client may have grown or the columns shrunk, so the old offset can lie past the new end.
    l.scrollX = std::clamp(l.scrollX, 0, PixelExtent(l));
    const DWORD style = Style(l);
    if (style & WS_VSCROLL) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        if (View(l) == LVS_REPORT) {
            // The maximum is inclusive, and the bar stops at maximum - page + 1. For 100 rows and
            // a page of 20 that is 80, the same limit as in ScrollTopTo.
            si.nMax = n - 1;
            si.nPage = UINT(std::max(1, CountPerPage(l)));
            si.nPos = l.top;
        } else {
            // Chosen so the thumb stops at the extent: with an extent of 140 and a client of 200
            // the maximum is 339, and 339 - 200 + 1 = 140.
            si.nMax = PixelExtent(l) + int(Client(l).bottom) - 1;
            si.nPage = UINT(Client(l).bottom);
            si.nPos = l.scrollX;
        }
        SetScrollInfo(l.hwnd, SB_VERT, &si, 1);
    }
    if (style & WS_HSCROLL) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        if (View(l) == LVS_LIST) {
            const int per = PerLine(l);
            // Counted in columns, not items: 23 items at 5 per column give 0 to 4. Scroll
            // multiplies the thumb's position by the items per column to get back to an item.
            si.nMax = (n + per - 1) / per - 1;
            si.nPage = UINT(std::max(1, int(Client(l).right) / std::max(1, CellWidth(l))));
            si.nPos = l.top / per;
        } else {
            si.nMax = std::max(0, TotalWidth(l) - 1);
            si.nPage = UINT(Client(l).right);
            si.nPos = l.scrollX;
        }
        SetScrollInfo(l.hwnd, SB_HORZ, &si, 1);
    }
    l.placing = false;
}

// Handles WM_VSCROLL and WM_HSCROLL. Report rows and list columns move through top, the rest
// through scrollX; a vertical message in list view changes no position. Each target may overshoot,
// since the two setters clamp it.
LRESULT Scroll(List& l, UINT message, WPARAM wParam)
{
    const int code = LOWORD(wParam);
    const int thumb = HIWORD(wParam);
    const bool items =
        (message == WM_VSCROLL && View(l) == LVS_REPORT) || (message == WM_HSCROLL && View(l) == LVS_LIST);
    if (items) {
        // In rows (report) or columns (list).
        const int step = View(l) == LVS_LIST ? PerLine(l) : 1;
        // A page in report view keeps one row of the old page in sight: with 10 rows shown it
        // moves 9. List view moves by all the columns that fit.
        const int page =
            View(l) == LVS_LIST ? std::max(1, CountPerPage(l)) : std::max(1, CountPerPage(l) - 1);
        switch (code) {
        case SB_LINEUP:
            ScrollTopTo(l, l.top - step);
            break;
        case SB_LINEDOWN:
            ScrollTopTo(l, l.top + step);
            break;
        case SB_PAGEUP:
            ScrollTopTo(l, l.top - page);
            break;
        case SB_PAGEDOWN:
            ScrollTopTo(l, l.top + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollTopTo(l, thumb * step);
            break;
        case SB_TOP:
            ScrollTopTo(l, 0);
            break;
        case SB_BOTTOM:
            ScrollTopTo(l, Count(l));
            break;
        default:
            break;
        }
    } else if (View(l) != LVS_LIST) {
        const int line = message == WM_HSCROLL ? 8 : RowHeight(l);
        const int page = std::max(1, int(message == WM_HSCROLL ? Client(l).right : Client(l).bottom));
        switch (code) {
        case SB_LINEUP:
            ScrollPixelsTo(l, l.scrollX - line);
            break;
        case SB_LINEDOWN:
            ScrollPixelsTo(l, l.scrollX + line);
            break;
        case SB_PAGEUP:
            ScrollPixelsTo(l, l.scrollX - page);
            break;
        case SB_PAGEDOWN:
            ScrollPixelsTo(l, l.scrollX + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollPixelsTo(l, thumb);
            break;
        case SB_TOP:
            ScrollPixelsTo(l, 0);
            break;
        case SB_BOTTOM:
            // Larger than any extent, so the clamping turns it into the end.
            ScrollPixelsTo(l, 0x7FFFFFFF);
            break;
        default:
            break;
        }
    }
    if (Alive(l))
        UpdateBars(l);
    return 0;
}

// Turning the wheel away from the user gives a positive delta and scrolls up, hence the
// subtractions below.
LRESULT Wheel(List& l, WPARAM wParam)
{
    // What is left of a notch waits for the next turn.
    l.wheel += GET_WHEEL_DELTA_WPARAM(wParam);
    const int notches = l.wheel / WHEEL_DELTA;
    // Three turns of 50 add up to 150: one notch is scrolled and 30 stay. Division and remainder
    // both keep the sign, so -150 gives one notch down and leaves -30.
    l.wheel %= WHEEL_DELTA;
    if (!notches)
        return 0;
    switch (View(l)) {
    case LVS_REPORT:
        ScrollTopTo(l, l.top - notches * kWheelLines);
        break;
    case LVS_LIST:
        ScrollTopTo(l, l.top - notches * PerLine(l));
        break;
    default:
        ScrollPixelsTo(l, l.scrollX - notches * kWheelLines * RowHeight(l));
        break;
    }
    if (Alive(l))
        UpdateBars(l);
    return 0;
}

// Each paint: the background, CDDS_PREPAINT, then per item in view (CDDS_ITEMPREPAINT
// when asked, and per column CDDS_ITEMPREPAINT | CDDS_SUBITEM after
// CDRF_NOTIFYSUBITEMDRAW) its state image, image and label, and its sub-items in
// report view; the grid lines; CDDS_POSTPAINT when asked. The label's colours: the
// highlight for a selected item while focused, the button face for one unfocused
// with LVS_SHOWSELALWAYS, the window's otherwise; the whole row with
// LVS_EX_FULLROWSELECT in report view.
void Paint(List& l)
{
    const HWND hwnd = l.hwnd;
    if ((Style(l) & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER)) != l.placedFor) {
        // The view changed under it: the top item stays the first shown.
        const int first = TopIndex(l);
        // The offset runs across in report view and down in the icon views, so a value from one
        // view means nothing in the next.
        l.scrollX = 0;
        LayoutHeader(l);
        l.top = View(l) == LVS_REPORT || View(l) == LVS_LIST ? first : 0;
        if (View(l) == LVS_LIST)
            l.top = l.top / PerLine(l) * PerLine(l);
        // The new view may need other bars, and showing them changes the client area, so this
        // comes before the client is measured for painting.
        UpdateBars(l);
        if (!Alive(l))
            return;
    }
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    const RECT client = Client(l);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    Fill(dc, client, window);
    const HGDIOBJ oldFont = SelectObject(dc, FontOr(l.font));
    const DWORD style = Style(l), view = style & LVS_TYPEMASK;
    NMLVCUSTOMDRAW nm{};
    nm.nmcd.hdc = dc;
    nm.nmcd.rc = client;
    // This answer steers the whole paint: whether items are drawn at all, whether each one is
    // announced, and whether a notice follows at the end. The parent can destroy the window in any
    // notice, so the list is checked after each.
    const LRESULT whole = CustomDraw(l, nm, CDDS_PREPAINT);
    if (!Alive(l))
        return;
    const bool report = view == LVS_REPORT;
    const bool fullRow = report && (l.exStyle & LVS_EX_FULLROWSELECT);
    const int headerBottom = HeaderHeight(l);
    SetBkMode(dc, TRANSPARENT);
    // The items that can show: from the top row (report) or column (list) on.
    int first = 0, end = Count(l);
    if (report || view == LVS_LIST) {
        first = std::min(l.top, end);
        // The two extra rows or columns cover the one cut by the client's edge; the test on the
        // cell below drops those that don't show. The icon views go through all items and rely on
        // that test alone.
        const int shown = report ? CountPerPage(l) + 2 : CountPerPage(l) + 2 * PerLine(l);
        end = std::min(end, first + shown);
    }
    for (int i = first; i < std::min(end, Count(l)) && !(whole & CDRF_SKIPDEFAULT); ++i) {
        const RECT cell = Cell(l, i);
        if (cell.bottom <= headerBottom || cell.top >= client.bottom || cell.right <= 0 ||
            cell.left >= client.right)
            continue;
        // A copy, because the notices and text callbacks below run the parent's code, which can
        // change the vector and leave a reference dangling.
        const Item item = l.items[std::size_t(i)];
        const bool selected = (item.state & LVIS_SELECTED) != 0;
        const bool showSelected = selected && (l.focused || (style & LVS_SHOWSELALWAYS));
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        COLORREF back = window;
        if (showSelected) {
            back = GetSysColor(l.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            text = l.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text;
        }
        LRESULT answer = CDRF_DODEFAULT;
        // One structure serves all items, so what the last item's columns or the parent wrote into
        // it has to be set again each time.
        nm.nmcd.rc = cell;
        nm.nmcd.dwItemSpec = ULONG_PTR(i);
        nm.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) |
                             ((item.state & LVIS_FOCUSED) && l.focused ? CDIS_FOCUS : 0) |
                             ((l.exStyle & LVS_EX_TRACKSELECT) && i == l.hot ? CDIS_HOT : 0);
        nm.nmcd.lItemlParam = item.lParam;
        nm.clrText = text;
        nm.clrTextBk = back;
        nm.iSubItem = 0;
        if (whole & CDRF_NOTIFYITEMDRAW) {
            answer = CustomDraw(l, nm, CDDS_ITEMPREPAINT);
            if (!Alive(l))
                return;
            // The parent may have deleted items in the notice, which makes the index invalid.
            if (i >= Count(l))
                break;
            if (answer & CDRF_SKIPDEFAULT)
                continue;
            // The parent's colours are taken over only with this bit in its answer; otherwise the
            // ones chosen above stand.
            if (answer & CDRF_NEWFONT) {
                text = nm.clrText;
                back = nm.clrTextBk;
            }
        }
        const Parts p = Lay(l, i);
        const std::u16string label = TextOf(l, i, 0);
        const int image = ImageOf(l, i);
        if (!Alive(l) || i >= Count(l))
            break;
        // State images count from 1, with 0 for none, while the image list counts from 0: state 2
        // draws image 1. For the drawn check box state 2 means checked.
        if (l.stateImages && StateImage(item) > 0)
            ImageList_Draw(l.stateImages, int(StateImage(item)) - 1, dc, p.state.left,
                           p.state.top + (p.state.bottom - p.state.top - IconSize(l.stateImages).cy) / 2,
                           ILD_TRANSPARENT);
        else if (!l.stateImages && (l.exStyle & LVS_EX_CHECKBOXES))
            DrawCheckBox(dc, p.state, StateImage(item) == 2);
        const HIMAGELIST images = view == LVS_ICON ? l.normal : l.small;
        if (images && image >= 0)
            ImageList_Draw(images, image, dc, p.icon.left,
                           p.icon.top + (p.icon.bottom - p.icon.top - IconSize(images).cy) / 2,
                           ILD_TRANSPARENT | (showSelected && l.focused ? ILD_BLEND50 : 0));
        // The label's background: the row with full-row selection.
        RECT labelBack = p.label;
        // The wrapped text is measured first, so the background hugs it instead of filling the
        // cell. With a label area of 71 and a text 40 wide, the background is 44 wide and starts
        // 13 pixels in.
        if (view == LVS_ICON) {
            RECT measure = p.label;
            DrawTextExW(dc, label.data(), int(label.size()), &measure,
                        DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL, nullptr);
            const int w = std::min<int>(measure.right - measure.left, p.label.right - p.label.left);
            labelBack.left = p.label.left + (p.label.right - p.label.left - w) / 2 - kPadding;
            labelBack.right = labelBack.left + w + 2 * kPadding;
            // An unselected label is held to the two lines of its area; a selected one may grow
            // below it to show its whole text.
            if (!selected)
                labelBack.bottom =
                    std::min<int>(labelBack.bottom, labelBack.top + measure.bottom - measure.top);
            else
                labelBack.bottom = labelBack.top + (measure.bottom - measure.top);
        }
        // Starts at the label, so the state image and the small image keep the window's
        // background.
        if (fullRow && showSelected)
            labelBack = RECT{p.label.left, cell.top, cell.left + TotalWidth(l), cell.bottom};
        // The whole client was filled with the window's colour at the start, so only another
        // colour needs painting.
        if (back != window)
            Fill(dc, labelBack, back);
        SetTextColor(dc, text);
        RECT t{p.label.left + kPadding, p.label.top, p.label.right - kPadding, p.label.bottom};
        if (view == LVS_ICON) {
            // Two lines with an ellipsis after, the whole label when selected.
            t.bottom = selected ? labelBack.bottom : p.label.bottom;
            DrawTextExW(dc, label.data(), int(label.size()), &t,
                        DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL |
                            (selected ? 0 : DT_END_ELLIPSIS),
                        nullptr);
        } else {
            DrawTextExW(dc, label.data(), int(label.size()), &t,
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, nullptr);
        }
        if (report) {
            // Column 0 was drawn as the item itself above.
            for (int c = 1; c < int(l.columns.size()); ++c) {
                // The other columns share the item's colours only with full-row selection; without
                // it the highlight ends with the label.
                COLORREF subText = fullRow && showSelected ? text : GetSysColor(COLOR_WINDOWTEXT);
                const int x = ColumnLeft(l, c);
                const RECT sub{x, cell.top, x + ColumnWidth(l, c), cell.bottom};
                if (answer & CDRF_NOTIFYSUBITEMDRAW) {
                    nm.nmcd.rc = sub;
                    nm.iSubItem = c;
                    nm.clrText = subText;
                    nm.clrTextBk = fullRow && showSelected ? back : window;
                    const LRESULT subAnswer = CustomDraw(l, nm, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                    if (!Alive(l))
                        return;
                    if (i >= Count(l))
                        break;
                    if (subAnswer & CDRF_SKIPDEFAULT)
                        continue;
                    if (subAnswer & CDRF_NEWFONT) {
                        subText = nm.clrText;
                        // Compared with the colour handed out in the notice, so the cell is filled
                        // only when the parent really changed it.
                        if (nm.clrTextBk != (fullRow && showSelected ? back : window))
                            Fill(dc, sub, nm.clrTextBk);
                    }
                }
                // Position and width go by the column's index, text and image by the sub-item
                // number it stores; the two can differ.
                const int subItem = l.columns[std::size_t(c)].subItem;
                const std::u16string s = TextOf(l, i, subItem);
                const int fmt = l.columns[std::size_t(c)].fmt;
                const UINT align = fmt == LVCFMT_RIGHT    ? DT_RIGHT
                                   : fmt == LVCFMT_CENTER ? DT_CENTER
                                                          : DT_LEFT;
                RECT st{sub.left + kPadding, sub.top, sub.right - kPadding, sub.bottom};
                if (const int subImage = SubImageOf(l, i, subItem);
                    l.small && subImage >= 0 && (l.exStyle & LVS_EX_SUBITEMIMAGES)) {
                    // The column's image 2 pixels in, the text after it.
                    const SIZE size = IconSize(l.small);
                    ImageList_Draw(l.small, subImage, dc, st.left,
                                   sub.top + (sub.bottom - sub.top - size.cy) / 2, ILD_TRANSPARENT);
                    st.left += size.cx + kPadding;
                }
                SetTextColor(dc, subText);
                DrawTextExW(dc, s.data(), int(s.size()), &st,
                            align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, nullptr);
            }
        }
        // Reads the live item and not the copy, since the notices since then may have moved the
        // focus or removed the item.
        if (i < Count(l) && (l.items[std::size_t(i)].state & LVIS_FOCUSED) && l.focused) {
            RECT focus = labelBack;
            DrawFocusRect(dc, &focus);
        }
        // Asked for per item, through the answer to its own CDDS_ITEMPREPAINT. The rectangle and
        // sub-item are set back first, because the column loop may have left its last values
        // there.
        if (answer & CDRF_NOTIFYPOSTPAINT) {
            nm.nmcd.rc = cell;
            nm.iSubItem = 0;
            CustomDraw(l, nm, CDDS_ITEMPOSTPAINT);
            if (!Alive(l))
                return;
        }
    }
    if (report && (l.exStyle & LVS_EX_GRIDLINES)) {
        // A line at each row's bottom down the whole client area and at each column's
        // right edge.
        const COLORREF grid = GetSysColor(COLOR_BTNFACE);
        const int h = RowHeight(l);
        // Marks the last pixel line of each row: under a header of 19 with rows of 17, the first
        // line is at 35. The top row starts right below the header, so the lines fit at any scroll
        // position, and they go on below the last item.
        for (int y = headerBottom + h - 1; y < client.bottom; y += h)
            Fill(dc, RECT{0, y, client.right, y + 1}, grid);
        for (int c = 0; c < int(l.columns.size()); ++c) {
            // The next column's left edge less 1 is the last pixel of this one; for the last
            // column it is the end of them all.
            const int x = ColumnLeft(l, c + 1) - 1;
            Fill(dc, RECT{x, headerBottom, x + 1, client.bottom}, grid);
        }
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) {
        nm.nmcd.rc = client;
        nm.nmcd.dwItemSpec = 0;
        CustomDraw(l, nm, CDDS_POSTPAINT);
        if (!Alive(l))
            return;
    }
    // The device context must get its old font back before EndPaint releases it.
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

} // namespace platform::comctl::lv
