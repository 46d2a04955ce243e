// Geometry and state: the non-client area, positions and sizes, mapping of
// coordinates, showing, enabling and the windows' own scroll bars.
#include "winuser_internal.h"

#include <algorithm>

namespace platform::winuser {

namespace {

// Shared by two cases in FrameWidth: a WS_DLGFRAME style and a top-level WS_EX_DLGMODALFRAME.
constexpr int kDialogFrame = 3;

// The metrics call needs cbSize set beforehand. If it fails, 22 pixels stand in, so a caption
// still takes up space in the layout.
int CaptionHeight()
{
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    return SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0) ? m.iCaptionHeight : 22;
}

} // namespace

// The front of the list is the top of the z-order. A top-level window without WS_EX_TOPMOST goes
// behind the leading run of topmost ones: inserting B into [T1, T2, A] gives [T1, T2, B, A].
// Children and topmost windows go to the very front. The window must not be in the list already,
// because nothing here removes an older entry.
void InsertOnTop(std::vector<HWND>& list, const Wnd& w)
{
    auto at = list.begin();
    if (!w.parent && !(w.exStyle & WS_EX_TOPMOST))
        at = std::find_if(list.begin(), list.end(), [](HWND h) {
            // A handle that no longer resolves ends the topmost run, just as an ordinary window
            // does.
            const Wnd* s = FindQuiet(h);
            return !s || !(s->exStyle & WS_EX_TOPMOST);
        });
    list.insert(at, w.hwnd);
}

// Moves the window within its parent's child list, or within the top-level list, and then restacks
// the widgets to match. If the parent can't be found, neither the list nor the styles change.
void Reorder(Wnd& w, HWND insertAfter)
{
    std::vector<HWND>* list = &TopLevels();
    if (w.parent) {
        Wnd* p = FindQuiet(w.parent);
        if (!p)
            return;
        list = &p->children;
    }
    // Taken out first, so that the insertions below can't leave the handle in the list twice.
    std::erase(*list, w.hwnd);
    // The style must change before InsertOnTop runs, since that reads WS_EX_TOPMOST to choose the
    // slot. Children keep their style: for them both special values just mean the front.
    if (!w.parent && insertAfter == HWND_TOPMOST)
        w.exStyle |= WS_EX_TOPMOST;
    else if (!w.parent && insertAfter == HWND_NOTOPMOST)
        w.exStyle &= ~WS_EX_TOPMOST;
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        InsertOnTop(*list, w);
    } else if (insertAfter == HWND_BOTTOM) {
        list->push_back(w.hwnd);
    } else {
        // Directly behind the given sibling: moving C after A turns [A, B, C] into [A, C, B]. A
        // sibling that isn't in this list sends the window to the bottom.
        auto it = std::find(list->begin(), list->end(), insertAfter);
        list->insert(it == list->end() ? list->end() : it + 1, w.hwnd);
    }
    // The widgets follow the list, bottom first.
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        // Each raise puts a widget above those raised before it, so the front entry, raised last,
        // ends on top.
        if (Wnd* s = FindQuiet(*it))
            RaiseWidget(*s);
    }
}

// Minimised is tested first because a window can carry both flags: minimising a maximised window
// leaves maximized set.
WPARAM SizeKind(const Wnd& w)
{
    return w.minimized ? SIZE_MINIMIZED : w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// Places a window whose state flags have just changed. If the client size comes out unchanged,
// SetWindowPos marks its notification with kNoClientSize, so WM_SIZE is sent from here to announce
// the new state. If the size did change, that report is left to the notification and isn't
// repeated.
void PlaceInState(HWND hwnd, const RECT& r)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return;
    const SIZE client{w->client.right - w->client.left, w->client.bottom - w->client.top};
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Looked up again because the messages sent by SetWindowPos can destroy the window.
    if ((w = FindQuiet(hwnd)) && client.cx == w->client.right - w->client.left &&
        client.cy == w->client.bottom - w->client.top)
        Send(hwnd, WM_SIZE, SizeKind(*w),
             MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
}

// A child's WS_DLGFRAME without WS_BORDER draws no frame; a top-level window's
// WS_EX_DLGMODALFRAME draws the dialog frame.
int FrameWidth(DWORD style, DWORD exStyle, bool child)
{
    // The order of the tests decides which frame wins: a sizing frame beats a dialog frame, which
    // beats a plain border. Among children, only those with WS_EX_MDICHILD get the sizing frame.
    if ((!child || (exStyle & WS_EX_MDICHILD)) && (style & WS_THICKFRAME))
        return GetSystemMetrics(SM_CXSIZEFRAME);
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the comparison needs both bits. A child
    // with the pair gets the dialog frame; one with WS_DLGFRAME alone falls through to 0.
    if ((style & WS_DLGFRAME) && !(child && (style & WS_CAPTION) != WS_CAPTION))
        return kDialogFrame;
    if (!child && (exStyle & WS_EX_DLGMODALFRAME))
        return kDialogFrame;
    if (style & WS_BORDER)
        return 1;
    return 0;
}

namespace {

int FrameOf(const Wnd& w)
{
    return FrameWidth(w.style, w.exStyle, w.IsChild());
}

} // namespace

// Below the caption (at the top without one), inside the frame, above the client edge.
RECT MenuBarRect(const Wnd& w)
{
    // An empty rectangle means no bar, and NonClientInsets then adds nothing for it. Otherwise the
    // result is relative to the window's own top left corner.
    if (w.IsChild() || !w.menu || !FindMenuQuiet(w.menu))
        return RECT{0, 0, 0, 0};
    const int frame = FrameOf(w);
    const int top = frame + ((w.style & WS_CAPTION) == WS_CAPTION ? CaptionHeight() : 0);
    // A window narrower than its two frame sides gives width 0 rather than a negative one.
    const int width = std::max(0, w.Width() - 2 * frame);
    // The height can't be known before the layout, since the number of rows comes from laying the
    // menu out in this width.
    const BarLayout bar = LayOutBar(w.menu, width, w.hwnd);
    return RECT{frame, top, frame + width, top + bar.rows * GetSystemMetrics(SM_CYMENU)};
}

// The RECT holds four thicknesses, not a rectangle. With a frame of 3, a caption of 22, a client
// edge of 2 and neither menu nor scroll bars, left is 5 and top is 27. MenuBarRect and
// ScrollBarRect assume the same stacking, so a change here has to be matched there.
RECT NonClientInsets(const Wnd& w)
{
    const int frame = FrameOf(w);
    RECT in{frame, frame, frame, frame};
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        in.top += CaptionHeight();
    if (const RECT bar = MenuBarRect(w); bar.bottom > bar.top)
        in.top += bar.bottom - bar.top;
    if (w.exStyle & WS_EX_CLIENTEDGE) {
        in.left += GetSystemMetrics(SM_CXEDGE);
        in.right += GetSystemMetrics(SM_CXEDGE);
        in.top += GetSystemMetrics(SM_CYEDGE);
        in.bottom += GetSystemMetrics(SM_CYEDGE);
    }
    // Added on the right and at the bottom only, which is where ScrollBarRect places the bars,
    // just past the client area.
    if (w.style & WS_VSCROLL)
        in.right += BarThickness(w, SB_VERT);
    if (w.style & WS_HSCROLL)
        in.bottom += BarThickness(w, SB_HORZ);
    return in;
}

// A stored size of 0 means the window has no thickness of its own and follows the system metric.
int BarThickness(const Wnd& w, int bar)
{
    const int own = w.barSize[bar == SB_VERT ? SB_VERT : SB_HORZ];
    return own > 0 ? own : GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
}

// Relative to the window, like w.client, and outside the client area. The vertical bar stops at
// client.bottom and the horizontal one at client.right, so the corner between them belongs to
// neither.
RECT ScrollBarRect(const Wnd& w, int bar)
{
    const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (!(w.style & flag))
        return RECT{0, 0, 0, 0};
    if (bar == SB_VERT)
        return RECT{w.client.right, w.client.top, w.client.right + BarThickness(w, SB_VERT), w.client.bottom};
    return RECT{w.client.left, w.client.bottom, w.client.right, w.client.bottom + BarThickness(w, SB_HORZ)};
}

// Screen position of the window's top left corner. A child's rect is relative to its parent's
// client area, so this and ClientOrigin call each other up the chain. For a top-level window at
// (100, 50) with its client area at (3, 25), a child at (10, 10) lies at (113, 85). A parent that
// can't be found counts as (0, 0).
POINT WindowOrigin(const Wnd& w)
{
    if (!w.parent)
        return POINT{w.rect.left, w.rect.top};
    Wnd* p = FindQuiet(w.parent);
    const POINT o = p ? ClientOrigin(*p) : POINT{0, 0};
    return POINT{o.x + w.rect.left, o.y + w.rect.top};
}

POINT ClientOrigin(const Wnd& w)
{
    const POINT o = WindowOrigin(w);
    return POINT{o.x + w.client.left, o.y + w.client.top};
}

// A window counts as visible only if it and each ancestor found on the way up are shown. A parent
// handle that doesn't resolve ends the walk without making the window hidden.
bool Visible(const Wnd& w)
{
    const Wnd* v = &w;
    while (v) {
        if (!v->Shown())
            return false;
        v = v->parent ? FindQuiet(v->parent) : nullptr;
    }
    return true;
}

// Lets the window procedure carve the client area out of the window rectangle, then stores it
// relative to the window's corner. If (100, 50, 300, 200) comes back as (103, 75, 297, 197),
// client becomes (3, 25, 197, 147). w.rect must hold the new geometry before the call.
void CalcClient(Wnd& w)
{
    // Copied because the handler may destroy the window, after which w must not be touched.
    // Callers have to look their own pointer up again too.
    const HWND hwnd = w.hwnd;
    RECT r = w.rect;
    Send(hwnd, WM_NCCALCSIZE, 0, LPARAM(&r));
    if (Wnd* again = FindQuiet(hwnd)) {
        again->client = RECT{r.left - again->rect.left, r.top - again->rect.top, r.right - again->rect.left,
                             r.bottom - again->rect.top};
        again->frameDirty = true;
    }
}

// Stores the masked fields and returns the position after clamping. Range comes before page and
// page before position, as each limit depends on the one before it. The clamp runs whatever the
// mask, so a new range or page alone can move the position.
int ApplyScrollInfo(ScrollBar& sb, const SCROLLINFO& info)
{
    if (info.fMask & SIF_RANGE) {
        sb.min = info.nMin;
        // A maximum below the minimum is raised to it, leaving a range of one value.
        sb.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE)
        sb.page = std::min<UINT>(info.nPage, UINT(sb.max - sb.min + 1));
    if (info.fMask & SIF_POS)
        sb.pos = info.nPos;
    // The last position still shows a full page: range 0 to 99 with page 10 stops at 90. Page 0
    // and page 1 both allow 99.
    const int top = sb.max - std::max<int>(int(sb.page) - 1, 0);
    // The inner max keeps the clamp's bounds in order. If the range shrinks to 0 to 9 while a page
    // of 50 stays stored, top is -40 and the position is held at 0.
    sb.pos = std::clamp(sb.pos, sb.min, std::max(sb.min, top));
    return sb.pos;
}

// Writes only the fields the mask asks for; the others keep what the caller put there.
void ReadScrollInfo(const ScrollBar& sb, SCROLLINFO& info)
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = sb.min;
        info.nMax = sb.max;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = sb.page;
    if (info.fMask & SIF_POS)
        info.nPos = sb.pos;
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = sb.track;
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

// The central path for geometry, z-order and visibility; MoveWindow, PlaceInState and the scroll
// bar calls here go through it. The window is asked first with WM_WINDOWPOSCHANGING, the result is
// applied, and WM_WINDOWPOSCHANGED then reports what really changed. Each message can destroy the
// window, so the pointer is fetched again before further use.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (IsForeign(hwnd))
        return remote::SetPos(hwnd, insertAfter, x, y, cx, cy, flags);
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // Ignored coordinates are replaced by the current ones, so the handler sees real geometry
    // rather than the caller's filler zeros.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->Width();
        wp.cy = w->Height();
    }
    Send(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    if (!(w = FindQuiet(hwnd)))
        return 0;
    // The handler may have edited any field of wp, so from here on its values count, the flags
    // included.
    flags = wp.flags;
    const RECT old = w->rect;
    RECT now = old;
    // The move keeps the old size, and the resize below starts from the moved corner, so either
    // works without the other. Negative sizes become 0.
    if (!(flags & SWP_NOMOVE))
        now = RECT{wp.x, wp.y, wp.x + old.right - old.left, wp.y + old.bottom - old.top};
    if (!(flags & SWP_NOSIZE))
        now = RECT{now.left, now.top, now.left + std::max(wp.cx, 0), now.top + std::max(wp.cy, 0)};
    const bool moved = now.left != old.left || now.top != old.top;
    const bool sized =
        (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
    // Must be stored before CalcClient, which starts from this rectangle.
    w->rect = now;
    // Taken before CalcClient overwrites it, for the comparison that decides on kNoClientSize.
    const SIZE oldClient{w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (sized || (flags & SWP_FRAMECHANGED)) {
        CalcClient(*w);
        if (!(w = FindQuiet(hwnd)))
            return 0;
        if (!(flags & SWP_NOREDRAW))
            InvalidateWhole(*w, true);
    }
    if (!(flags & SWP_NOZORDER))
        Reorder(*w, wp.hwndInsertAfter);
    PlaceWidget(*w);
    // Acts only on a real change of visibility, so asking to show a visible window does nothing
    // here. Children are shown without activation.
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        ShowWidget(*w, true, !(flags & SWP_NOACTIVATE) && !w->IsChild());
        InvalidateWhole(*w, true);
    } else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        ShowWidget(*w, false, false);
    }
    // A resize has already invalidated the whole window above, unless redrawing was turned off, so
    // only a pure move needs this update.
    if (moved && !sized && !(flags & SWP_NOREDRAW))
        UpdateWidget(*w);
    WINDOWPOS done{hwnd, wp.hwndInsertAfter, now.left, now.top, now.right - now.left, now.bottom - now.top,
                   flags};
    // A requested move or resize that changed nothing is reported as not done, so handlers can
    // rely on the flags.
    if (!moved)
        done.flags |= SWP_NOMOVE;
    if (!sized)
        done.flags |= SWP_NOSIZE;
    // A frame that changed (a scroll bar shown or hidden, a menu bar) may change the
    // client area's size alone: WM_SIZE must say so all the same.
    if (!sized && oldClient.cx == w->client.right - w->client.left &&
        oldClient.cy == w->client.bottom - w->client.top)
        done.flags |= kNoClientSize;
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&done));
    return 1;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    // The desktop is answered from the screen metrics, before any window lookup.
    if (hwnd == GetDesktopWindow() && rect) {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return 1;
    }
    Wnd* w = Find(hwnd);
    if (!w || !rect)
        return 0;
    // A child's rect is relative to its parent, so the corner is worked out in screen coordinates
    // and the size added to it.
    const POINT o = WindowOrigin(*w);
    *rect = RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
    return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    Wnd* w = Find(hwnd);
    if (!w || !rect)
        return 0;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return 1;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    Wnd* w = Find(hwnd);
    if (!w || !point)
        return 0;
    const POINT o = ClientOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    Wnd* w = Find(hwnd);
    if (!w || !point)
        return 0;
    const POINT o = ClientOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return 1;
}

// A null handle stands for the screen. Both client origins are taken in screen coordinates, and
// their difference is added to each point: from (113, 85) to (103, 75), every point moves by (10,
// 10).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    Wnd* f = from ? Find(from) : nullptr;
    Wnd* t = to ? Find(to) : nullptr;
    if ((from && !f) || (to && !t))
        return 0;
    const POINT a = f ? ClientOrigin(*f) : POINT{0, 0};
    const POINT b = t ? ClientOrigin(*t) : POINT{0, 0};
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of nothing returns 0, the same as a failure, so the error is cleared to let the
    // caller tell them apart.
    SetLastError(err::Success);
    // The low word holds the horizontal shift and the high word the vertical one, so (10, 10)
    // gives 0x000A000A. The WORD casts stop a negative dx from spilling into the upper half.
    return int(std::uint32_t(WORD(dx)) | (std::uint32_t(WORD(dy)) << 16));
}

// The point is in the parent's client coordinates, as are the children's rectangles. The list runs
// from the top down, so the first hit is the uppermost. Hidden and disabled children count too,
// and only direct children are searched. Inside the client area but over no child, the parent
// itself is returned.
HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    Wnd* p = Find(parent);
    if (!p)
        return nullptr;
    const RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!PtInRect(&client, point))
        return nullptr;
    for (HWND c : p->children) {
        Wnd* w = FindQuiet(c);
        if (w && PtInRect(&w->rect, point))
            return c;
    }
    return parent;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    Wnd* w = Find(hwnd);
    if (!w || !placement)
        return 0;
    placement->flags = 0;
    // Minimised is tested before visibility, and hidden before maximised, so a hidden maximised
    // window reports SW_HIDE.
    placement->showCmd = w->minimized               ? SW_SHOWMINIMIZED
                         : !(w->style & WS_VISIBLE) ? SW_HIDE
                         : w->maximized             ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // While maximised, rect holds the enlarged area, so the saved normal rectangle is reported
    // instead.
    placement->rcNormalPosition = w->maximized ? w->normal : w->rect;
    return 1;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    if (!placement) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const RECT r = placement->rcNormalPosition;
    // A maximised window stays where it is; the new rectangle is only kept for Zoom to use when it
    // is restored.
    if (w->maximized) {
        w->normal = r;
    } else {
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (!FindQuiet(hwnd))
            return 0;
    }
    // Shown last, so that a maximise command saves the rectangle just applied as the normal one.
    ShowWindow(hwnd, int(placement->showCmd));
    return 1;
}

namespace {

// Maximising and its undoing: the normal rectangle kept, the work area filled.
void Zoom(HWND hwnd, bool maximize)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w || w->maximized == maximize)
        return;
    RECT target = w->normal;
    if (maximize) {
        // Saved before PlaceInState overwrites rect, or there would be nothing to go back to.
        w->normal = w->rect;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &target, 0);
        w->style |= WS_MAXIMIZE;
    } else {
        w->style &= ~WS_MAXIMIZE;
    }
    // Set before placing, because PlaceInState reads the flags through SizeKind when it sends
    // WM_SIZE. The style bit and the flag have to change together.
    w->maximized = maximize;
    PlaceInState(hwnd, target);
}

} // namespace

// Returns whether the window was visible before, not whether the command worked. WS_VISIBLE stays
// set while a window is minimised, so such a window counts as visible.
BOOL ShowWindow(HWND hwnd, int command)
{
    if (IsForeign(hwnd))
        return remote::Show(hwnd, command);
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    // A true result means MdiShow has dealt with the command, and mdi then holds the value to
    // return.
    if (BOOL mdi = 0; MdiShow(hwnd, command, mdi))
        return mdi;
    const bool was = (w->style & WS_VISIBLE) != 0;
    switch (command) {
    case SW_HIDE:
        if (!was)
            return 0;
        Send(hwnd, WM_SHOWWINDOW, 0, 0);
        if (!(w = FindQuiet(hwnd)))
            return 1;
        w->style &= ~WS_VISIBLE;
        ShowWidget(*w, false, false);
        ForgetInputOf(hwnd);
        return 1;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        if (w->minimized)
            return was;
        // Only the flags and the widget change. rect and client keep their values, which is why
        // restoring can report the client size without a new layout.
        w->minimized = true;
        w->style |= WS_VISIBLE | WS_MINIMIZE;
        ShowWidget(*w, false, false);
        ForgetInputOf(hwnd);
        Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        return was;
    default: {
        const bool restoring = w->minimized && (command == SW_RESTORE || command == SW_SHOWNORMAL);
        // A minimised window restores to the state it had; a visible maximised one
        // goes back to its normal rectangle.
        const bool unzoom =
            w->maximized && !w->minimized && (command == SW_RESTORE || command == SW_SHOWNORMAL);
        const bool zoom = command == SW_MAXIMIZE && !w->maximized;
        if (unzoom || zoom) {
            // When zoom is false, unzoom must be true, so this one argument gives the direction.
            Zoom(hwnd, zoom);
            if (!(w = FindQuiet(hwnd)))
                return was;
        }
        // Runs after Zoom, so a window minimised from its normal state already has its maximised
        // geometry when it reappears.
        if (command == SW_MAXIMIZE && w->minimized) {
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
            ShowWidget(*w, true, true);
            InvalidateWhole(*w, true);
            SetActiveWindow(hwnd);
            return was;
        }
        // Already visible and not being restored: any zooming is done, so no show message or
        // activation follows.
        if (was && !restoring)
            return 1;
        // Sent only when going from hidden to visible; restoring a minimised window doesn't
        // trigger it.
        if (!was)
            Send(hwnd, WM_SHOWWINDOW, 1, 0);
        if (!(w = FindQuiet(hwnd)))
            return was;
        w->style |= WS_VISIBLE;
        if (restoring) {
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
        }
        const bool activate = !w->IsChild() && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
        ShowWidget(*w, true, activate);
        InvalidateWhole(*w, true);
        if (restoring) {
            Send(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        }
        if (activate)
            SetActiveWindow(hwnd);
        return was;
    }
    }
}

BOOL IsWindowVisible(HWND hwnd)
{
    if (IsForeign(hwnd))
        return remote::Visible(hwnd);
    Wnd* w = FindQuiet(hwnd);
    return w && Visible(*w);
}

BOOL IsIconic(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    // The maximized flag outlives minimising, so it counts only while the window isn't minimised.
    return w && w->maximized && !w->minimized;
}

// Grows a client rectangle to a window rectangle from the styles alone. A menu counts as one row,
// and scroll bars add nothing. With a frame of 3 and no caption, menu or client edge, (0, 0, 200,
// 100) becomes (-3, -3, 203, 103).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const bool child = (style & WS_CHILD) != 0;
    const int frame = FrameWidth(style, exStyle, child);
    int top = frame;
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (menu && !child)
        top += GetSystemMetrics(SM_CYMENU);
    const int edge = (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    rect->left -= frame + edge;
    rect->right += frame + edge;
    rect->top -= top + edge;
    rect->bottom += frame + edge;
    return 1;
}

// Returns whether the window was disabled before. If the state is already the one asked for, it
// returns early and no WM_ENABLE is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        // Set before focus and capture are given up, so code that runs in response already finds
        // the window disabled.
        w->style |= WS_DISABLED;
        const HWND focus = GetFocus();
        // Focus is also taken from a descendant, while capture is released only if the window
        // itself holds it.
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(nullptr);
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    Send(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    DWORD flags = 0;
    if (bar == SB_HORZ || bar == SB_BOTH)
        flags |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH)
        flags |= WS_VSCROLL;
    if (!flags) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const DWORD style = show ? (w->style | flags) : (w->style & ~flags);
    // With nothing to change, the frame recalculation and its messages are skipped.
    if (style == w->style)
        return 1;
    w->style = style;
    // The new style takes effect on the layout only through SWP_FRAMECHANGED, which makes
    // SetWindowPos recompute the client area. The zeros are ignored because of the no-move and
    // no-size flags.
    return SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL SetScrollBarThickness(HWND hwnd, int bar, int size)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    // The bar is checked before it serves as an index into barSize. Size 0 is allowed and returns
    // the bar to the system thickness.
    if ((bar != SB_VERT && bar != SB_HORZ) || size < 0) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    if (w->barSize[bar] == size)
        return 1;
    w->barSize[bar] = size;
    return SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int GetScrollBarThickness(HWND hwnd, int bar)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    if (bar != SB_VERT && bar != SB_HORZ) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    return BarThickness(*w, bar);
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    // For SB_CTL the handle is the scroll bar control itself, so the request goes to it as a
    // message. The other scroll functions below do the same.
    if (int(bar) == SB_CTL)
        return Find(hwnd) ? BOOL(Send(hwnd, SBM_ENABLE_ARROWS, WPARAM(arrows), 0)) : 0;
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    for (int b : {SB_HORZ, SB_VERT}) {
        // One flag covers the whole bar: it turns off only when both arrows are disabled, and
        // disabling a single arrow leaves it on.
        if (int(bar) == b || int(bar) == SB_BOTH)
            w->bars[b].enabled = arrows != ESB_DISABLE_BOTH;
    }
    w->frameDirty = true;
    UpdateWidget(*w);
    return 1;
}

// Returns the position after clamping, which may differ from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (bar == SB_CTL)
        return Find(hwnd) ? int(Send(hwnd, SBM_SETSCROLLINFO, WPARAM(redraw), LPARAM(info))) : 0;
    Wnd* w = Find(hwnd);
    if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) {
        if (w)
            SetLastError(err::InvalidParameter);
        return 0;
    }
    const int pos = ApplyScrollInfo(w->bars[bar], *info);
    // Without redraw the values are stored all the same, but the frame isn't marked for
    // repainting.
    if (redraw) {
        w->frameDirty = true;
        UpdateWidget(*w);
    }
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (bar == SB_CTL)
        return Find(hwnd) ? BOOL(Send(hwnd, SBM_GETSCROLLINFO, 0, LPARAM(info))) : 0;
    Wnd* w = Find(hwnd);
    if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) {
        if (w)
            SetLastError(err::InvalidParameter);
        return 0;
    }
    ReadScrollInfo(w->bars[bar], *info);
    return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    if (bar == SB_CTL)
        return Find(hwnd) ? int(Send(hwnd, SBM_SETPOS, WPARAM(pos), LPARAM(redraw))) : 0;
    // Read before the update, since SetScrollInfo returns the new position and the caller expects
    // the old one.
    const int old = GetScrollPos(hwnd, bar);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old;
}

void winuser::FillScrollBarInfo(const RECT& screen, bool vertical, bool shown, const ScrollBar& sb,
                                SCROLLBARINFO& info)
{
    // The whole structure is rewritten, so states left from an earlier call can't linger.
    info = SCROLLBARINFO{sizeof(SCROLLBARINFO), shown ? screen : RECT{0, 0, 0, 0}, 0, 0, 0, 0, {}};
    if (!shown) {
        info.rgstate[0] = STATE_SYSTEM_INVISIBLE;
        return;
    }
    const ScrollBarLayout l = LayOutScrollBar(screen, vertical, sb);
    info.dxyLineButton = l.arrow;
    // Index 3 of rgstate describes the thumb and index 0 the bar as a whole. A bar without room
    // for a thumb keeps both thumb positions at 0.
    if (l.hasThumb) {
        info.xyThumbTop = l.thumbAt;
        info.xyThumbBottom = l.thumbAt + l.thumb;
    } else {
        info.rgstate[3] = STATE_SYSTEM_INVISIBLE;
    }
    if (!sb.enabled)
        info.rgstate[0] = STATE_SYSTEM_UNAVAILABLE;
}

BOOL GetScrollBarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    // The size is checked before anything is written, since filling the structure overwrites all
    // of it.
    if (!info || info->cbSize != sizeof(SCROLLBARINFO)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    if (object == OBJID_CLIENT) {
        if (ScrollControlInfo(*w, *info))
            return 1;
        SetLastError(err::InvalidParameter);
        return 0;
    }
    if (object != OBJID_HSCROLL && object != OBJID_VSCROLL) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const int bar = object == OBJID_VSCROLL ? SB_VERT : SB_HORZ;
    const bool shown = (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
    RECT r = ScrollBarRect(*w, bar);
    const POINT o = WindowOrigin(*w);
    // Moves the bar from window to screen coordinates. For a hidden bar this shifts an empty
    // rectangle off zero, but FillScrollBarInfo then reports zeros because shown is false.
    OffsetRect(&r, o.x, o.y);
    FillScrollBarInfo(r, bar == SB_VERT, shown, w->bars[bar], *info);
    return 1;
}

// Returns 0 on failure too, so position 0 and an error look the same here; GetScrollInfo tells
// them apart.
int GetScrollPos(HWND hwnd, int bar)
{
    if (bar == SB_CTL)
        return Find(hwnd) ? int(Send(hwnd, SBM_GETPOS, 0, 0)) : 0;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

// HWND_TOP leads through Reorder to InsertOnTop, so an ordinary top-level window still stays below
// the topmost ones.
BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL)
{
    return 1;
}

} // namespace platform
