// The geometry of a tree's rows, its scrolling and its painting.
//
// Rows are ItemHeight high from the top row down. An item of level L (roots 0)
// starts its column at x0 = (L + r) * indent - scrollX, r = 1 with TVS_LINESATROOT;
// the indent column left of x0 holds its button and lines. From x0: the state image
// (when the state list is set and the item has one), the normal image (when the
// list is set), 3 pixels, then the label: the text's width + 4 by the row height.
#include "comctl_treeview.h"

#include <algorithm>

namespace platform::comctl::tv {

namespace {

// Turns the tree's rows into pixels and pixels back into rows. Rows gives the items in display
// order, TopIndex tells which of them is at the top, and Lay splits one row into columns;
// painting, hit testing, item rectangles and the drag image take their x positions from Lay, so
// they agree. The scroll state is t.top, an item id, and t.scrollX, in pixels; the scroll
// functions change it and UpdateBars copies it to the window's bars. Ask and Notify can run the
// parent's code, which may destroy the tree or delete items, so Alive and a fresh Find follow them
// before an item is used again.
constexpr int kLabelGap = 3;
constexpr int kLabelPadding = 2; // each side of the text
constexpr int kButton = 9;
constexpr int kWheelLines = 3; // a notch of the wheel

DWORD Style(const Tree& t)
{
    return DWORD(GetWindowLongPtrW(t.hwnd, GWL_STYLE));
}

RECT Client(const Tree& t)
{
    RECT r{};
    GetClientRect(t.hwnd, &r);
    return r;
}

// The top row is remembered as an id, so it stays the same item when rows above it come or go.
// When that item is no longer among the rows, for instance under a collapsed parent, the view
// counts as starting at row 0; t.top itself is left as it is.
int TopIndex(Tree& t, const std::vector<Id>& rows)
{
    const auto at = std::find(rows.begin(), rows.end(), t.top);
    return at == rows.end() ? 0 : int(at - rows.begin());
}

// Counts whole rows only: a client 100 high with rows of 16 gives 6. The floor of 1 keeps page
// sizes and scroll limits usable when the client is lower than one row.
int FullRows(const Tree& t)
{
    return std::max(1, int(Client(t).bottom / ItemHeight(t)));
}

// The state image's index sits in bits 12 to 15 and counts from 1, so 0 means no state image:
// 0x2000 gives 2.
int StateIndex(const Item& item)
{
    return int((item.state & TVIS_STATEIMAGEMASK) >> 12);
}

// The pieces of a row along x, in client coordinates.
struct Columns
{
    // Each value is the right edge of one piece and the left edge of the next, so a missing image
    // is a piece of zero width, with both its edges equal.
    int x0, stateRight, imageRight, labelLeft, labelRight;
};

// A device context on the tree with its font, taken at the first width measured and
// given back at the end; it outlives the tree when a notice destroyed it.
class Measurer
{
public:
    // The window handle is copied here so that the destructor can give the context back without
    // touching the tree, which may be gone by then.
    explicit Measurer(Tree& t) : m_tree(t), m_hwnd(t.hwnd) {}
    ~Measurer()
    {
        if (m_dc) {
            // The first font goes back before the release, so the context is not returned with the
            // tree's font still selected.
            SelectObject(m_dc, m_old);
            ReleaseDC(m_hwnd, m_dc);
        }
    }
    Measurer(const Measurer&) = delete;
    Measurer& operator=(const Measurer&) = delete;

    int Width(const std::u16string& text)
    {
        // The context is taken on the first real measurement, so a pass whose widths are all
        // cached takes none.
        if (!m_dc) {
            m_dc = GetDC(m_hwnd);
            m_old = SelectObject(m_dc, FontOr(m_tree.font));
        }
        SIZE size{};
        GetTextExtentPoint32W(m_dc, text.data(), int(text.size()), &size);
        return size.cx;
    }

private:
    Tree& m_tree;
    HWND m_hwnd;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

// The width of a label's text: an item's own text is measured once for the tree's
// font and kept, a callback's text each time it is asked for.
int TextWidth(Tree& t, const Item& item, const std::u16string& text, Measurer* measurer)
{
    // The cache belongs to the item's stored text; a shown text that differs from it must neither
    // use nor overwrite the kept width.
    const bool own = !item.textCallback && text == item.text;
    // A negative width means not measured, which is what EndEdit sets after changing the text.
    // Comparing labelFonts with t.fonts makes a width kept under another value of t.fonts stale
    // without a visit to each item.
    if (own && item.labelWidth >= 0 && item.labelFonts == t.fonts)
        return item.labelWidth;
    const int width = measurer ? measurer->Width(text) : comctl::TextWidth(t.hwnd, t.font, text);
    if (own) {
        item.labelWidth = width;
        item.labelFonts = t.fonts;
    }
    return width;
}

// For a level 1 item with TVS_LINESATROOT, an indent of 19, no scrolling, no state image, 16-pixel
// images and a text 40 wide: x0 is 38, stateRight 38, imageRight 54, labelLeft 57 and labelRight
// 57 + 40 + 4 = 101. A caller laying out many rows passes a Measurer to share one device context.
Columns Lay(Tree& t, const Item& item, const std::u16string& text, Measurer* measurer = nullptr)
{
    Columns c{};
    const int r = (Style(t) & TVS_LINESATROOT) ? 1 : 0;
    c.x0 = (Level(t, item) + r) * t.indent - t.scrollX;
    c.stateRight = c.x0 + (t.stateImages && StateIndex(item) > 0 ? IconSize(t.stateImages).cx : 0);
    c.imageRight = c.stateRight + IconSize(t.normal).cx;
    c.labelLeft = c.imageRight + kLabelGap;
    c.labelRight = c.labelLeft + TextWidth(t, item, text, measurer) + 2 * kLabelPadding;
    return c;
}

// The widest row's right edge, unscrolled.
int Extent(Tree& t)
{
    int widest = 0;
    Measurer measurer(t);
    for (const Id id : Rows(t)) {
        const Shown shown = Ask(t, id, TVIF_TEXT);
        if (!Alive(t))
            return 0;
        // Adding scrollX undoes the subtraction in Lay, so the extent does not depend on the
        // present scrolling: a right edge of 101 scrolled by 30 is laid out at 71 and counted as
        // 101 again.
        if (const Item* item = Find(t, id))
            widest = std::max(widest, Lay(t, *item, shown.text, &measurer).labelRight + t.scrollX);
    }
    return widest;
}

// Callers may pass any index, since it is clamped so that the last page stays full: 20 rows with 6
// in view allow 0 to 14. The bars are not updated here; Scroll and Wheel call UpdateBars
// afterwards.
void ScrollRowsTo(Tree& t, int index)
{
    const std::vector<Id> rows = Rows(t);
    if (rows.empty())
        return;
    index = std::clamp(index, 0, std::max(0, int(rows.size()) - FullRows(t)));
    if (rows[std::size_t(index)] == t.top)
        return;
    t.top = rows[std::size_t(index)];
    Repaint(t);
}

// The limit is the widest row less the client's width, found anew by Extent on each call, so every
// row's text may be asked for.
void ScrollAcrossTo(Tree& t, int x)
{
    x = std::clamp(x, 0, std::max(0, Extent(t) - int(Client(t).right)));
    if (x == t.scrollX)
        return;
    t.scrollX = x;
    Repaint(t);
}

// Dotted: the pixels whose x + y is even.
void DotLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    // Both ends are included and may come in either order. Because the parity is taken from client
    // coordinates and not from the line's start, pieces drawn row by row join into one even dotted
    // line.
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            if (((x + y) & 1) == 0)
                SetPixel(dc, x, y, colour);
}

bool HasButton(Tree& t, const Item& item)
{
    return (Style(t) & TVS_HASBUTTONS) && ChildrenFlag(item) != 0;
}

} // namespace

// Walks up the parents until the 0 that marks a root. Each parent id must name a living item,
// because the result of Find is used unchecked.
int Level(Tree& t, const Item& item)
{
    int level = 0;
    for (Id p = item.parent; p; p = Find(t, p)->parent)
        ++level;
    return level;
}

// Fails for an item that is not among the rows. The rectangle may lie outside the client: with
// 16-pixel rows, row 2 while row 5 is at the top starts at -48. When the label's text cannot be
// had, the function returns false although out already holds the whole row.
bool ItemRect(Tree& t, Id id, bool label, RECT& out)
{
    const std::vector<Id> rows = Rows(t);
    const auto at = std::find(rows.begin(), rows.end(), id);
    if (at == rows.end())
        return false;
    const int h = ItemHeight(t);
    const int top = (int(at - rows.begin()) - TopIndex(t, rows)) * h;
    out = RECT{0, top, Client(t).right, top + h};
    if (label) {
        const Shown shown = Ask(t, id, TVIF_TEXT);
        // Asking for the text may have run the parent's code, so the item is looked up only now,
        // and not at all if the tree is gone.
        const Item* item = Alive(t) ? Find(t, id) : nullptr;
        if (!item)
            return false;
        const Columns c = Lay(t, *item, shown.text);
        out.left = c.labelLeft;
        out.right = c.labelRight;
    }
    return true;
}

LRESULT HitTest(Tree& t, TVHITTESTINFO* info)
{
    if (!info)
        return 0;
    const RECT client = Client(t);
    const POINT p = info->pt;
    info->hItem = nullptr;
    info->flags = 0;
    // The horizontal and vertical flags combine, so a point beyond a corner gets two of them. Such
    // a point never names an item.
    if (p.x < 0)
        info->flags |= TVHT_TOLEFT;
    else if (p.x >= client.right)
        info->flags |= TVHT_TORIGHT;
    if (p.y < 0)
        info->flags |= TVHT_ABOVE;
    else if (p.y >= client.bottom)
        info->flags |= TVHT_BELOW;
    if (info->flags)
        return 0;
    const std::vector<Id> rows = Rows(t);
    // With 16-pixel rows and row 5 at the top, y = 40 gives 5 + 40 / 16 = row 7.
    const int index = TopIndex(t, rows) + p.y / ItemHeight(t);
    if (index >= int(rows.size())) {
        info->flags = TVHT_NOWHERE;
        return 0;
    }
    const Id id = rows[std::size_t(index)];
    const Shown shown = Ask(t, id, TVIF_TEXT);
    const Item* item = Alive(t) ? Find(t, id) : nullptr;
    if (!item) {
        info->flags = TVHT_NOWHERE;
        return 0;
    }
    const Columns c = Lay(t, *item, shown.text);
    // The edges are tested from left to right, so each branch relies on the earlier ones having
    // failed, and a piece of zero width can never match. A root without TVS_LINESATROOT has x0 at
    // or below 0 while x is at least 0 here, so it can have no button hit. The gap before the
    // label counts as the icon when there is one, otherwise as the indent.
    if (p.x < c.x0)
        info->flags = p.x >= c.x0 - t.indent && HasButton(t, *item) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (p.x < c.stateRight)
        info->flags = TVHT_ONITEMSTATEICON;
    else if (p.x < c.imageRight)
        info->flags = TVHT_ONITEMICON;
    else if (p.x < c.labelLeft)
        info->flags = c.imageRight > c.stateRight ? TVHT_ONITEMICON : TVHT_ONITEMINDENT;
    else if (p.x < c.labelRight)
        info->flags = TVHT_ONITEMLABEL;
    else
        info->flags = TVHT_ONITEMRIGHT;
    info->hItem = reinterpret_cast<HTREEITEM>(id);
    return reinterpret_cast<LRESULT>(info->hItem);
}

void EnsureVisible(Tree& t, Id id)
{
    Item* item = Find(t, id);
    if (!item)
        return;
    // The ancestors must be expanded before Rows is called, or the item would not be among the
    // rows. The state bit is set directly, with no notice sent from here.
    for (Id p = item->parent; p; p = Find(t, p)->parent)
        Find(t, p)->state |= TVIS_EXPANDED;
    const std::vector<Id> rows = Rows(t);
    const int index = int(std::find(rows.begin(), rows.end(), id) - rows.begin());
    // The view moves by the least that shows the whole row. An item above becomes the top row; one
    // below becomes the last full row, so index 12 with 6 rows in view puts row 7 at the top.
    const int top = TopIndex(t, rows), shown = FullRows(t);
    if (index < top)
        ScrollRowsTo(t, index);
    else if (index >= top + shown)
        ScrollRowsTo(t, index - shown + 1);
    // Repaints even when no scrolling was needed, because expanding the ancestors may have added
    // rows.
    Repaint(t);
}

// The window's own bars: vertical in rows, horizontal in pixels to the widest row,
// each hidden while everything fits; showing one changes the other's room.
void UpdateBars(Tree& t)
{
    // Showing or hiding a bar resizes the client, and the messages this sends can lead back here;
    // the flag turns such a nested call into nothing.
    if (t.placing)
        return;
    t.placing = true;
    const DWORD style = Style(t);
    const bool noScroll = (style & TVS_NOSCROLL) != 0;
    // The second pass sees the client as the first one left it. In a client 96 high, six rows of
    // 16 fit, but a horizontal bar of 17 leaves 79, room for four whole rows, so the vertical bar
    // is needed after all.
    for (int pass = 0; pass < 2; ++pass) {
        const int rows = int(Rows(t).size());
        const bool needV = !noScroll && rows > int(Client(t).bottom / ItemHeight(t));
        const bool needH = !noScroll && !(style & TVS_NOHSCROLL) && Extent(t) > Client(t).right;
        if (!Alive(t))
            return;
        const DWORD now = Style(t);
        // The bar is touched only when its presence has to change, which avoids needless frame
        // changes.
        if (needV != ((now & WS_VSCROLL) != 0))
            ShowScrollBar(t.hwnd, SB_VERT, needV);
        if (needH != ((now & WS_HSCROLL) != 0))
            ShowScrollBar(t.hwnd, SB_HORZ, needH);
    }
    const std::vector<Id> rows = Rows(t);
    const int extent = Extent(t);
    // The widest row may have shrunk or the client grown since the last scroll, so the old offset
    // can now be too large.
    t.scrollX = std::clamp(t.scrollX, 0, std::max(0, extent - int(Client(t).right)));
    if (Style(t) & WS_VSCROLL) {
        // The range includes its last value, and the bar itself stops at maximum - page + 1. For
        // 20 rows with 6 in view that is 19 - 6 + 1 = 14, the same limit ScrollRowsTo uses.
        const SCROLLINFO si{sizeof(SCROLLINFO),
                            SIF_RANGE | SIF_PAGE | SIF_POS,
                            0,
                            int(rows.size()) - 1,
                            UINT(FullRows(t)),
                            TopIndex(t, rows),
                            0};
        SetScrollInfo(t.hwnd, SB_VERT, &si, 1);
    }
    if (Style(t) & WS_HSCROLL) {
        // The same rule in pixels: an extent of 300 in a client 200 wide gives the range 0 to 299
        // and a page of 200, so the last position is 100, as in ScrollAcrossTo.
        const SCROLLINFO si{sizeof(SCROLLINFO),
                            SIF_RANGE | SIF_PAGE | SIF_POS,
                            0,
                            std::max(0, extent - 1),
                            UINT(Client(t).right),
                            t.scrollX,
                            0};
        SetScrollInfo(t.hwnd, SB_HORZ, &si, 1);
    }
    t.placing = false;
}

LRESULT Scroll(Tree& t, UINT message, WPARAM wParam)
{
    if (message == WM_HSCROLL) {
        const int line = 8, page = std::max(1, int(Client(t).right));
        switch (LOWORD(wParam)) {
        case SB_LINELEFT:
            ScrollAcrossTo(t, t.scrollX - line);
            break;
        case SB_LINERIGHT:
            ScrollAcrossTo(t, t.scrollX + line);
            break;
        case SB_PAGELEFT:
            ScrollAcrossTo(t, t.scrollX - page);
            break;
        case SB_PAGERIGHT:
            ScrollAcrossTo(t, t.scrollX + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollAcrossTo(t, HIWORD(wParam));
            break;
        case SB_LEFT:
            ScrollAcrossTo(t, 0);
            break;
        case SB_RIGHT:
            // Any value past the end will do, since ScrollAcrossTo clamps it to the real limit.
            ScrollAcrossTo(t, 0x7FFFFFFF);
            break;
        default:
            break;
        }
    } else {
        const std::vector<Id> rows = Rows(t);
        // A page is one row less than fits, so one row of the old view stays in sight: 6 full rows
        // move by 5.
        const int top = TopIndex(t, rows), page = std::max(1, FullRows(t) - 1);
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollRowsTo(t, top - 1);
            break;
        case SB_LINEDOWN:
            ScrollRowsTo(t, top + 1);
            break;
        case SB_PAGEUP:
            ScrollRowsTo(t, top - page);
            break;
        case SB_PAGEDOWN:
            ScrollRowsTo(t, top + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollRowsTo(t, HIWORD(wParam));
            break;
        case SB_TOP:
            ScrollRowsTo(t, 0);
            break;
        case SB_BOTTOM:
            ScrollRowsTo(t, int(rows.size()));
            break;
        default:
            break;
        }
    }
    // Scrolling across asks for row texts, which may have ended the tree.
    if (Alive(t))
        UpdateBars(t);
    return 0;
}

LRESULT Wheel(Tree& t, WPARAM wParam)
{
    // What is left of a notch waits for the next turn.
    t.wheel += GET_WHEEL_DELTA_WPARAM(wParam);
    // Division and remainder both keep the sign. A total of -300 gives -2 notches, which moves 6
    // rows down, and leaves -60; turning the wheel forward is positive and moves up.
    const int notches = t.wheel / WHEEL_DELTA;
    t.wheel %= WHEEL_DELTA;
    if (notches) {
        const std::vector<Id> rows = Rows(t);
        ScrollRowsTo(t, TopIndex(t, rows) - notches * kWheelLines);
        UpdateBars(t);
    }
    return 0;
}

namespace {

LRESULT CustomDraw(Tree& t, NMTVCUSTOMDRAW& nm, DWORD stage)
{
    // The structure is passed by reference, so colours the parent writes into it are there for the
    // caller when the notice returns.
    nm.nmcd.dwDrawStage = stage;
    return Notify(t, NM_CUSTOMDRAW, nm.nmcd.hdr);
}

} // namespace

// Each paint: the background, CDDS_PREPAINT, then per row (CDDS_ITEMPREPAINT when
// asked) its lines, button, images and label (CDDS_ITEMPOSTPAINT when asked), and
// CDDS_POSTPAINT when asked. The label's colours: the highlight for the selection
// while focused (and a drop target), the button face for the selection unfocused
// with TVS_SHOWSELALWAYS, the window's otherwise.
void Paint(Tree& t)
{
    const HWND hwnd = t.hwnd;
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    const RECT client = Client(t);
    const COLORREF window = t.bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t.bk;
    const COLORREF line = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    Fill(dc, client, window);
    const DWORD style = Style(t);
    const HFONT font = t.font ? t.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    const HGDIOBJ oldFont = SelectObject(dc, font);
    NMTVCUSTOMDRAW nm{};
    nm.nmcd.hdc = dc;
    nm.nmcd.rc = client;
    const LRESULT whole = CustomDraw(t, nm, CDDS_PREPAINT);
    if (!Alive(t))
        return;
    const int h = ItemHeight(t);
    const std::vector<Id> rows = Rows(t);
    const SIZE imageSize = IconSize(t.normal), stateSize = IconSize(t.stateImages);
    const int r = (style & TVS_LINESATROOT) ? 1 : 0;
    const bool disabled = (style & WS_DISABLED) != 0;
    // The test is on the row's top edge, so a last row that is partly cut off is still drawn.
    // CDRF_SKIPDEFAULT from the first notice skips all rows but not the final post-paint notice.
    for (int i = TopIndex(t, rows), y = 0;
         !(whole & CDRF_SKIPDEFAULT) && i < int(rows.size()) && y < client.bottom; ++i, y += h) {
        const Id id = rows[std::size_t(i)];
        const Shown shown = Ask(t, id, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN);
        if (!Alive(t))
            return;
        const Item* item = Find(t, id);
        // The list of rows was taken before the loop, so an item deleted by a notice still has its
        // place there; its row stays blank and the next one keeps its position.
        if (!item)
            continue;
        const UINT state = FullState(t, *item);
        COLORREF text = ink;
        COLORREF back = window;
        // The drop target is tested first and takes the highlight even when the tree lacks the
        // focus.
        if ((state & TVIS_DROPHILITED) || ((state & TVIS_SELECTED) && t.focused)) {
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
            back = GetSysColor(COLOR_HIGHLIGHT);
        } else if ((state & TVIS_SELECTED) && (style & TVS_SHOWSELALWAYS)) {
            text = GetSysColor(COLOR_BTNTEXT);
            back = GetSysColor(COLOR_BTNFACE);
        }
        LRESULT answer = 0;
        if (whole & CDRF_NOTIFYITEMDRAW) {
            // The colours go into the device context as well as the structure, so the parent finds
            // them in either place.
            SetTextColor(dc, text);
            SetBkColor(dc, back);
            nm.nmcd.rc = RECT{0, y, client.right, y + h};
            nm.nmcd.dwItemSpec = id;
            nm.nmcd.uItemState = ((state & TVIS_SELECTED) ? CDIS_SELECTED : 0) |
                                 (t.focused && id == t.caret ? CDIS_FOCUS : 0) |
                                 (id == t.hot ? CDIS_HOT : 0) | (disabled ? CDIS_DISABLED : 0);
            nm.nmcd.lItemlParam = item->lParam;
            nm.clrText = text;
            nm.clrTextBk = back;
            nm.iLevel = Level(t, *item);
            answer = CustomDraw(t, nm, CDDS_ITEMPREPAINT);
            if (!Alive(t))
                return;
            // The earlier pointer may be stale after the notice, so the item is found again by its
            // id.
            item = Find(t, id);
            if (!item)
                continue;
            // Leaving here also skips this row's post-paint notice.
            if (answer & CDRF_SKIPDEFAULT)
                continue;
            // With CDRF_NEWFONT the parent's colours are taken and the font it selected stays.
            // Otherwise the tree's font is selected again, so that a font chosen for an earlier
            // row does not carry over.
            if (answer & CDRF_NEWFONT) {
                text = nm.clrText;
                back = nm.clrTextBk;
            } else {
                SelectObject(dc, font);
            }
        }
        const Columns c = Lay(t, *item, shown.text);
        const int mid = y + h / 2;
        // Lines: the item's own from its column's middle, its ancestors' continuing
        // down past the row while they have a next sibling.
        if (style & TVS_HASLINES) {
            int level = Level(t, *item);
            const auto hasNext = [&](const Item& of) {
                const IdList& siblings = of.parent ? Find(t, of.parent)->children : t.roots;
                return siblings.back() != of.id;
            };
            // A root without TVS_LINESATROOT has no indent column, hence neither lines nor a
            // button.
            if (level + r > 0) {
                const int cx = c.x0 - t.indent / 2;
                // The first root has nothing above it, so its vertical line starts at the middle;
                // a last sibling's line likewise ends there.
                const bool first = !item->parent && t.roots.front() == id;
                DotLine(dc, cx, first ? mid : y, cx, hasNext(*item) ? y + h - 1 : mid, line);
                DotLine(dc, cx, mid, c.x0 - 1, mid, line);
            }
            for (const Item* up = item->parent ? Find(t, item->parent) : nullptr; up;
                 up = up->parent ? Find(t, up->parent) : nullptr) {
                // The level falls in step with the walk upwards, so the column computed below is
                // that of the ancestor and not of the row's item.
                --level;
                if (level + r > 0 && hasNext(*up)) {
                    const int cx = (level + r) * t.indent - t.scrollX - t.indent / 2;
                    DotLine(dc, cx, y, cx, y + h - 1, line);
                }
            }
        }
        // The button: a 9 x 9 frame in the line colour, a 5-pixel minus, and the
        // vertical bar while collapsed.
        if ((style & TVS_HASBUTTONS) && shown.cChildren != 0 && Level(t, *item) + r > 0) {
            const int cx = c.x0 - t.indent / 2;
            // The right and bottom edges are exclusive: cx - 4 to cx + 5 makes 9 pixels. The box
            // is filled first to cover the lines already drawn beneath it, so the button must come
            // after them.
            const RECT box{cx - kButton / 2, mid - kButton / 2, cx + kButton / 2 + 1, mid + kButton / 2 + 1};
            Fill(dc, box, window);
            const HBRUSH frame = CreateSolidBrush(line);
            FrameRect(dc, &box, frame);
            DeleteObject(frame);
            Fill(dc, RECT{cx - 2, mid, cx + 3, mid + 1}, ink);
            if (!Expanded(*item))
                Fill(dc, RECT{cx, mid - 2, cx + 1, mid + 3}, ink);
        }
        // Leaving out the images does not move the label, since Lay has already kept their room.
        if (!(answer & TVCDRF_NOIMAGES)) {
            if (t.stateImages && StateIndex(*item) > 0)
                ImageList_Draw(t.stateImages, StateIndex(*item), dc, c.x0, y + (h - stateSize.cy) / 2,
                               ILD_TRANSPARENT);
            if (t.normal) {
                const int image = (state & TVIS_SELECTED) ? shown.selectedImage : shown.image;
                // The overlay index takes the same bits in an item's state as in the drawing
                // flags, so it is passed on without shifting.
                ImageList_Draw(t.normal, image, dc, c.stateRight, y + (h - imageSize.cy) / 2,
                               ILD_TRANSPARENT | (state & TVIS_OVERLAYMASK));
            }
        }
        const RECT label{c.labelLeft, y, c.labelRight, y + h};
        if (back != window)
            Fill(dc, label, back);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, text);
        // The metrics are those of the font now selected, so a font chosen by the parent is
        // centred by its own height.
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        TextOutW(dc, c.labelLeft + kLabelPadding, y + (h - int(tm.tmHeight)) / 2, shown.text.data(),
                 int(shown.text.size()));
        if (t.focused && id == t.caret)
            DrawFocusRect(dc, &label);
        // The insert mark: two black pixel rows at the label's top or bottom.
        if (id == t.insertMark) {
            const int at = t.insertAfter ? y + h - 2 : y;
            Fill(dc, RECT{c.labelLeft, at, c.labelRight, at + 2}, RGB(0, 0, 0));
        }
        if (answer & CDRF_NOTIFYPOSTPAINT) {
            // The rest of the structure still describes this row, because it was filled for the
            // pre-paint notice that asked for this one.
            nm.nmcd.rc = RECT{0, y, client.right, y + h};
            CustomDraw(t, nm, CDDS_ITEMPOSTPAINT);
            if (!Alive(t))
                return;
        }
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) {
        // The structure still holds the last row's values, which must not reach the parent in a
        // notice about the whole control.
        nm.nmcd.rc = client;
        nm.nmcd.dwItemSpec = 0;
        nm.nmcd.uItemState = 0;
        nm.nmcd.lItemlParam = 0;
        CustomDraw(t, nm, CDDS_POSTPAINT);
        if (!Alive(t))
            return;
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// The caller owns the returned list. The result is null when the tree or the item is gone, or when
// the list cannot be created.
HIMAGELIST DragImage(Tree& t, Id id)
{
    const Shown shown = Ask(t, id, TVIF_TEXT | TVIF_IMAGE);
    const Item* item = Alive(t) ? Find(t, id) : nullptr;
    if (!item)
        return nullptr;
    // The item's image and label as drawn unselected, from the image's left edge.
    const Columns c = Lay(t, *item, shown.text);
    // Measuring from stateRight leaves the state image out; in the example at Lay the width is 101
    // - 38 = 63.
    const int width = c.labelRight - c.stateRight, height = ItemHeight(t);
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32, 1, 1);
    if (!list)
        return nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context, because a new memory context holds a
    // monochrome bitmap and would yield another one.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    Fill(dc, RECT{0, 0, width, height}, t.bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t.bk);
    if (t.normal)
        ImageList_Draw(t.normal, shown.image, dc, 0, (height - IconSize(t.normal).cy) / 2, ILD_TRANSPARENT);
    const HGDIOBJ oldFont =
        SelectObject(dc, t.font ? t.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    TextOutW(dc, c.labelLeft - c.stateRight + kLabelPadding, (height - int(tm.tmHeight)) / 2,
             shown.text.data(), int(shown.text.size()));
    SelectObject(dc, oldFont);
    // The bitmap has to leave the context before the list reads it and before it is deleted.
    SelectObject(dc, oldBitmap);
    // The list keeps its own copy of the pixels, so the bitmap can go at once.
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return list;
}

} // namespace platform::comctl::tv
