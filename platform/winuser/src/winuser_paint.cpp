// Painting: the update areas, WM_PAINT and WM_NCPAINT, the windows' surfaces that
// platform/gdi draws on, and the default drawing of the non-client area.
#include "winuser_internal.h"

#include <algorithm>

namespace platform::winuser {

namespace {

// Keeps what each window still has to paint and turns it into WM_NCPAINT and WM_PAINT.
// Invalidating calls gather in a window's `update`, `erase` and `frameDirty`; NextPaintWindow
// searches the window tree for such marks, and PaintNow sends the messages for one window. Hook
// lends the window's surface bitmap to the drawing code and, when a paint begins, takes over the
// update rectangle and has the background erased. Window procedures run in the middle of these
// steps and may destroy windows, so code that goes on after a Send looks the window up again by
// its handle.
RECT ClientBox(const Wnd& w)
{
    return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

// The update area is a single rectangle in client coordinates, cut at the client box, so separate
// pieces grow into their bounding box: {0,0,10,10} and then {50,50,60,60} give {0,0,60,60}. A
// rectangle wholly outside the client box changes nothing, not even `erase`.
void AddUpdate(Wnd& w, RECT r, bool erase)
{
    // The request is dropped here, not remembered for the time when drawing is on again.
    if (w.noRedraw)
        return;
    const RECT box = ClientBox(w);
    RECT clipped;
    if (!IntersectRect(&clipped, &r, &box))
        return;
    if (w.hasUpdate)
        UnionRect(&w.update, &w.update, &clipped);
    else
        w.update = clipped;
    w.hasUpdate = true;
    // A wish to erase stays until it is served or validated; a later request without it does not
    // cancel it.
    w.erase = w.erase || erase;
    UpdateWidget(w);
}

void Fill(HDC dc, RECT r, int colour)
{
    FillRect(dc, &r, GetSysColorBrush(colour));
}

// The sunken edge of WS_EX_CLIENTEDGE inside `r`: the outer ring's top and left in
// COLOR_BTNSHADOW, its bottom and right in COLOR_BTNHIGHLIGHT, the inner ring's in
// COLOR_3DDKSHADOW and COLOR_3DLIGHT; the bottom and right lines cover the corners.
void SunkenEdge(HDC dc, RECT r)
{
    const int rings[2][2] = {{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}, {COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    for (const auto& ring : rings) {
        Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, ring[0]);
        Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, ring[0]);
        Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, ring[1]);
        Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, ring[1]);
        // `r` is this function's own copy, so the second pass draws its ring one pixel further in.
        InflateRect(&r, -1, -1);
    }
}

void Button(HDC dc, RECT r)
{
    Fill(dc, r, COLOR_BTNFACE);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
}

void DrawScrollBar(HDC dc, const Wnd& w, int bar)
{
    const RECT r = ScrollBarRect(w, bar);
    if (!IsRectEmpty(&r))
        PaintScrollBar(dc, r, bar == SB_VERT, w.bars[bar], GetSysColorBrush(COLOR_SCROLLBAR));
}

struct Hook
{
    // Fills in the bitmap to draw on, the origin inside it (the window's corner for `whole`, else
    // the client area's) and, for a paint, the rectangle to be painted, which stays empty when
    // nothing was invalid. False means there is nothing to draw on.
    static bool Acquire(HWND hwnd, bool whole, bool painting, WindowSurface& surface)
    {
        Wnd* w = FindQuiet(hwnd);
        if (!w || w->messageOnly)
            return false;
        EnsureSurface(*w);
        surface.bitmap = w->surface;
        surface.origin = whole ? POINT{0, 0} : POINT{w->client.left, w->client.top};
        surface.paint = RECT{0, 0, 0, 0};
        if (!painting)
            return true;
        CaretPaintBegins(hwnd);
        if (w->hasUpdate)
            surface.paint = w->update;
        // The marks are taken and cleared before any message goes out, so what a handler
        // invalidates while painting counts for the next paint instead of being wiped at the end
        // of this one.
        const bool erase = w->erase;
        w->hasUpdate = false;
        w->erase = false;
        if (erase) {
            if (HDC dc = GetDC(hwnd)) {
                // An exception from the window procedure passes through, but the DC is given back
                // first.
                try {
                    Send(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
                } catch (...) {
                    ReleaseDC(hwnd, dc);
                    throw;
                }
                ReleaseDC(hwnd, dc);
            }
        }
        // The erase handler may have destroyed the window, so `w` is no longer used here.
        return FindQuiet(hwnd) != nullptr;
    }
    static void Release(HWND hwnd, bool painting)
    {
        if (painting)
            CaretPaintEnds(hwnd);
        if (Wnd* w = FindQuiet(hwnd))
            UpdateWidget(*w);
    }
};

// Depth first, a parent before its children; the first hit in `found` also stops the rest of the
// search. A hidden or locked window keeps its whole subtree out.
void CollectPaint(HWND hwnd, HWND& found)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w || found || !Visible(*w) || PaintLocked(*w))
        return;
    if (w->hasUpdate || w->frameDirty) {
        found = hwnd;
        return;
    }
    for (HWND c : w->children)
        CollectPaint(c, found);
}

void Redraw(Wnd& w, const RECT* rect, UINT flags)
{
    if (flags & RDW_INVALIDATE)
        AddUpdate(w, rect ? *rect : ClientBox(w), (flags & RDW_ERASE) != 0);
    if (flags & RDW_FRAME)
        w.frameDirty = true;
    if (flags & RDW_VALIDATE)
        w.hasUpdate = w.erase = false;
    // PaintNow runs window procedures that may destroy the window; from there on only the handle
    // is used, not `w`.
    const HWND hwnd = w.hwnd;
    if (flags & RDW_UPDATENOW)
        PaintNow(w);
    if (!(flags & RDW_ALLCHILDREN))
        return;
    Wnd* again = FindQuiet(hwnd);
    if (!again)
        return;
    // Handlers run by the recursion may add or remove children, so the loop walks a copy and looks
    // each one up again.
    for (HWND c : std::vector<HWND>(again->children)) {
        Wnd* child = FindQuiet(c);
        if (!child)
            continue;
        // The parent's rectangle in the child's client coordinates.
        RECT r{};
        if (rect) {
            r = *rect;
            // A child's `rect` is in the parent's client coordinates and its `client` is relative
            // to its own corner. With the child at (10,20) and its client area at (2,2),
            // {30,40,50,60} becomes {18,18,38,38}.
            OffsetRect(&r, -(child->rect.left + child->client.left), -(child->rect.top + child->client.top));
        }
        Redraw(*child, rect ? &r : nullptr, flags);
    }
}

} // namespace

// Offsets are pixels along the bar from its start. For a length of 100, arrows of 16, values 0 to
// 99 and a page of 10, the track is 68, the thumb max(8, 6) = 8 and the span 90; position 45 puts
// the thumb at 16 + 60 x 45 / 90 = 46, and position 90 at 76, where it ends exactly at the second
// arrow.
ScrollBarLayout LayOutScrollBar(const RECT& r, bool vertical, const ScrollBar& sb)
{
    ScrollBarLayout l;
    const int arrow = vertical ? GetSystemMetrics(SM_CYHSCROLL) : GetSystemMetrics(SM_CXVSCROLL);
    l.length = std::max(0, int(vertical ? r.bottom - r.top : r.right - r.left));
    // On a bar too short for both arrows they share the length: 20 pixels give two of 10 and no
    // track.
    l.arrow = std::min(arrow, l.length / 2);
    l.track = l.length - 2 * l.arrow;
    const int range = sb.max - sb.min + 1;
    if (!sb.enabled || l.track < 8 || range <= 0 || (sb.page && int(sb.page) >= range))
        return l;
    l.hasThumb = true;
    // The products here and below are made in 64 bits, since a large range times the track could
    // overflow an int.
    l.thumb = std::min(l.track, std::max(8, sb.page ? int(std::int64_t(l.track) * sb.page / range) : arrow));
    // The number of steps the position can take. Pages of 0 and 1 give the same span, and the
    // lower limit of 1 keeps the division below from dividing by zero when min equals max.
    l.span = std::max(1, range - std::max<int>(int(sb.page) - 1, 0) - 1);
    l.thumbAt = l.arrow + int(std::int64_t(l.track - l.thumb) * (sb.pos - sb.min) / l.span);
    return l;
}

// The arrows are squares of the bar's system size (at most half the bar's length)
// at both ends; the thumb is max(8, track x page / range) pixels long (the arrow's
// size without a page) and starts (track - thumb) x (pos - min) / (range - page)
// pixels after the first arrow, page counting at least 1; there is none while the
// bar is disabled, its track is shorter than 8 pixels or the page covers the range.
// Arrows and thumb: COLOR_BTNFACE inside a one-pixel COLOR_BTNSHADOW frame; the rest
// of the track: the brush.
void PaintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollBar& sb, HBRUSH track, int thumbAt)
{
    FillRect(dc, &r, track);
    ScrollBarLayout l = LayOutScrollBar(r, vertical, sb);
    // A `thumbAt` of 0 or more overrides the place that follows from the position; like the
    // layout's own value it counts from the start of the bar, the arrow included. A negative one
    // keeps the layout's.
    if (thumbAt >= 0)
        l.thumbAt = thumbAt;
    const auto piece = [&](int from, int to) {
        Button(dc, vertical ? RECT{r.left, r.top + from, r.right, r.top + to}
                            : RECT{r.left + from, r.top, r.left + to, r.bottom});
    };
    piece(0, l.arrow);
    piece(l.length - l.arrow, l.length);
    if (l.hasThumb)
        piece(l.thumbAt, l.thumbAt + l.thumb);
}

// The default answer to the WM_CTLCOLOR messages: sets the DC's text and background colours and
// returns the matching system brush.
LRESULT DefControlColour(HDC hdc, UINT message)
{
    const int colour = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                       : message == WM_CTLCOLORSCROLLBAR                           ? COLOR_SCROLLBAR
                                                                                   : COLOR_BTNFACE;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(colour));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(colour));
}

// Without `asked`, the question goes to a child's parent or a top-level window's owner. The result
// is a usable brush even when there is nobody to ask.
HBRUSH ControlBrush(HWND control, HDC hdc, UINT message, HWND asked)
{
    if (!asked) {
        const Wnd* w = FindQuiet(control);
        asked = w ? (w->IsChild() ? w->parent : w->owner) : nullptr;
    }
    LRESULT answer = asked ? Send(asked, message, WPARAM(hdc), LPARAM(control)) : 0;
    // A window procedure may answer with something that is no brush; then the default brush is
    // taken and the DC's colours are set again to match it.
    if (!answer || GetObjectType(reinterpret_cast<HGDIOBJ>(answer)) != OBJ_BRUSH)
        answer = DefControlColour(hdc, message);
    return reinterpret_cast<HBRUSH>(answer);
}

// Makes the surface fit the window's present size, at least 1 x 1, and does nothing when it
// already fits. The old picture is kept at the top left: going from 100 x 50 to 80 x 70 copies 80
// x 50 and leaves the 20 new rows in the background colour.
void EnsureSurface(Wnd& w)
{
    const int width = std::max(w.Width(), 1), height = std::max(w.Height(), 1);
    if (w.surface && w.surfaceWidth == width && w.surfaceHeight == height)
        return;
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldTo = SelectObject(to, bitmap);
    RECT all{0, 0, width, height};
    // A class background of up to 64 is not a handle but a system colour's index plus one:
    // COLOR_WINDOW + 1 is 6 and gives colour 5. A class without a background gets COLOR_WINDOW.
    HBRUSH background =
        w.cls->background
            ? reinterpret_cast<std::uintptr_t>(w.cls->background) <= 64
                  ? GetSysColorBrush(int(reinterpret_cast<std::uintptr_t>(w.cls->background)) - 1)
                  : w.cls->background
            : GetSysColorBrush(COLOR_WINDOW);
    FillRect(to, &all, background);
    if (w.surface) {
        HDC from = CreateCompatibleDC(nullptr);
        HGDIOBJ oldFrom = SelectObject(from, w.surface);
        BitBlt(to, 0, 0, std::min(width, w.surfaceWidth), std::min(height, w.surfaceHeight), from, 0, 0,
               SRCCOPY);
        // GDI does not delete a bitmap that is still selected into a DC, so the old one is taken
        // out first.
        SelectObject(from, oldFrom);
        DeleteDC(from);
        DeleteObject(w.surface);
    }
    SelectObject(to, oldTo);
    DeleteDC(to);
    w.surface = bitmap;
    w.surfaceWidth = width;
    w.surfaceHeight = height;
}

void ReleaseSurface(Wnd& w)
{
    if (w.surface)
        DeleteObject(w.surface);
    // The null makes EnsureSurface build a new surface on the next use, whatever the stored width
    // and height say.
    w.surface = nullptr;
}

void InvalidateWhole(Wnd& w, bool erase)
{
    w.frameDirty = true;
    AddUpdate(w, ClientBox(w), erase);
    // AddUpdate returns early for an empty client area or while redrawing is off, yet the frame
    // still waits for painting, so the widget is told here as well.
    UpdateWidget(w);
}

// Paints at once, the frame before the client area, without going through the queue. Hidden and
// locked windows keep their marks for later.
void PaintNow(Wnd& w)
{
    const HWND hwnd = w.hwnd;
    if (!Visible(w) || PaintLocked(w))
        return;
    if (w.frameDirty) {
        // Cleared before sending, so that a frame marked dirty by the handler is painted again.
        w.frameDirty = false;
        Send(hwnd, WM_NCPAINT, 1, 0);
    }
    Wnd* again = FindQuiet(hwnd);
    if (again && again->hasUpdate)
        Send(hwnd, WM_PAINT, 0, 0);
}

// Draws from the outside inwards in window coordinates: frame, caption, menu bar, sunken edge,
// scroll bars. `r` shrinks with each of the first three, so that the edge lands around what is
// left.
void DefNcPaint(Wnd& w)
{
    const HWND hwnd = w.hwnd;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    RECT r{0, 0, w.Width(), w.Height()};
    RECT in = NonClientInsets(w);
    const int frame = FrameWidth(w.style, w.exStyle, w.IsChild());
    if (frame) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        for (int i = 1; i < frame; ++i) {
            RECT ring = r;
            InflateRect(&ring, -i, -i);
            FrameRect(dc, &ring, GetSysColorBrush(COLOR_BTNFACE));
        }
        InflateRect(&r, -frame, -frame);
    }
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so both are compared; a window with
    // only a border has no caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        const RECT menuBar = MenuBarRect(w);
        // The caption's height is what the other parts leave of the top inset: an inset of 43 with
        // a frame of 4, an edge of 2 and a menu bar of 19 leaves 18.
        const int caption = in.top - frame -
                            ((w.exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CYEDGE) : 0) -
                            (menuBar.bottom - menuBar.top);
        const RECT band{r.left, r.top, r.right, r.top + caption};
        Fill(dc, band, w.captionInactive ? COLOR_INACTIVECAPTION : COLOR_ACTIVECAPTION);
        if (!w.text.empty()) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(w.captionInactive ? COLOR_INACTIVECAPTIONTEXT : COLOR_CAPTIONTEXT));
            RECT text = band;
            text.left += 4;
            DrawTextExW(dc, w.text.c_str(), int(w.text.size()), &text,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, nullptr);
        }
        r.top += caption;
    }
    if (const RECT bar = MenuBarRect(w); bar.bottom > bar.top) {
        PaintBar(dc, w.menu, bar, w.barSelected, hwnd);
        MdiPaintBarButtons(dc, w, bar);
        r.top = bar.bottom;
    }
    if (w.exStyle & WS_EX_CLIENTEDGE)
        SunkenEdge(dc, r);
    DrawScrollBar(dc, w, SB_VERT);
    DrawScrollBar(dc, w, SB_HORZ);
    // Neither bar covers the square where the two meet, so it is filled separately.
    if ((w.style & WS_VSCROLL) && (w.style & WS_HSCROLL))
        Fill(dc,
             RECT{w.client.right, w.client.bottom, w.client.right + BarThickness(w, SB_VERT),
                  w.client.bottom + BarThickness(w, SB_HORZ)},
             COLOR_BTNFACE);
    ReleaseDC(hwnd, dc);
}

void DefEraseBackground(Wnd& w, HDC hdc)
{
    const auto value = reinterpret_cast<std::uintptr_t>(w.cls->background);
    HBRUSH brush = value <= 64 ? GetSysColorBrush(int(value) - 1) : w.cls->background;
    const RECT box = ClientBox(w);
    FillRect(hdc, &box, brush);
}

void InstallSurfaceHook()
{
    // A static's initialiser runs once, so further calls leave the hook as it is.
    static const bool installed = [] {
        SetWindowSurfaceHook(WindowSurfaceHook{Hook::Acquire, Hook::Release});
        return true;
    }();
    (void)installed;
}

// Without `within` the top-level windows are searched in the order of TopLevels. The marks stay
// set: the same window is found again until it has been painted or validated.
HWND NextPaintWindow(HWND within)
{
    HWND found = nullptr;
    if (within) {
        CollectPaint(within, found);
        return found;
    }
    for (HWND top : TopLevels())
        CollectPaint(top, found);
    return found;
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // No window means the whole client area of every top-level window; `rect` is not used then.
    if (!hwnd) {
        for (HWND top : std::vector<HWND>(TopLevels()))
            InvalidateRect(top, nullptr, erase);
        return 1;
    }
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    AddUpdate(*w, rect ? *rect : ClientBox(*w), erase != 0);
    return 1;
}

// The region counts only by its bounding box, so an L-shaped one invalidates the whole box around
// it. An empty region changes nothing, while a null one means the whole client area.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    RECT box;
    if (region && GetRgnBox(region, &box) == NULLREGION)
        return FindQuiet(hwnd) ? 1 : 0;
    return InvalidateRect(hwnd, region ? &box : nullptr, erase);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    RECT inter;
    // With an intersection equal to the update rectangle, `rect` covers all of it and nothing is
    // left to paint. The comparison reads the four sides of a RECT as a run of consecutive
    // numbers.
    if (!rect || !w->hasUpdate) {
        w->hasUpdate = w->erase = false;
    } else if (IntersectRect(&inter, rect, &w->update) &&
               std::equal(&inter.left, &inter.left + 4, &w->update.left)) {
        w->hasUpdate = w->erase = false;
    } else if (IntersectRect(&inter, rect, &w->update)) {
        // What is left of the update rectangle when one of its sides is cut off.
        RECT& u = w->update;
        // The rest must be a rectangle again, so only a strip along a full side is cut off. From
        // {0,0,100,100}, validating {0,0,100,30} leaves {0,30,100,100}; a corner such as
        // {0,0,50,50} or a band through the middle leaves the update area as it was.
        if (inter.top == u.top && inter.bottom == u.bottom) {
            if (inter.left == u.left)
                u.left = inter.right;
            else if (inter.right == u.right)
                u.right = inter.left;
        } else if (inter.left == u.left && inter.right == u.right) {
            if (inter.top == u.top)
                u.top = inter.bottom;
            else if (inter.bottom == u.bottom)
                u.bottom = inter.top;
        }
    }
    return 1;
}

BOOL ValidateRgn(HWND hwnd, HRGN region)
{
    RECT box;
    if (region && GetRgnBox(region, &box) == NULLREGION)
        return FindQuiet(hwnd) ? 1 : 0;
    return ValidateRect(hwnd, region ? &box : nullptr);
}

// Reports the update rectangle without validating it. `rect` is filled before the erase message
// goes out, while the result tells whether anything is invalid after it.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    if (rect)
        *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    if (w->hasUpdate && erase && w->erase) {
        // Cleared first, so the paint that follows does not erase a second time unless the handler
        // asks for it.
        w->erase = false;
        if (HDC dc = GetDC(hwnd)) {
            Send(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
            ReleaseDC(hwnd, dc);
        }
    }
    w = FindQuiet(hwnd);
    return w && w->hasUpdate;
}

BOOL UpdateWindow(HWND hwnd)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    PaintNow(*w);
    return 1;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    if (!hwnd) {
        // Painting may create or destroy top-level windows, hence the copy. Each window takes
        // `rect` in its own client coordinates.
        for (HWND top : std::vector<HWND>(TopLevels()))
            RedrawWindow(top, rect, region, flags);
        return 1;
    }
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    RECT box;
    if (region && GetRgnBox(region, &box) != NULLREGION)
        rect = &box;
    Redraw(*w, rect, flags);
    return 1;
}

// Of the flags only DCX_WINDOW is looked at. The clip region is intersected with the DC's own, and
// GDI works with a copy of it, so the caller keeps `clip`.
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    HDC dc = (flags & DCX_WINDOW) ? GetWindowDC(hwnd) : GetDC(hwnd);
    if (dc && clip)
        ExtSelectClipRgn(dc, clip, RGN_AND);
    return dc;
}

} // namespace platform
