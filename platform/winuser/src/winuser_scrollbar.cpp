// The system's "ScrollBar" class: a whole scroll bar in the control's client area,
// drawn by the painter of the windows' own bars, its presses, their repeat and the
// thumb's drag told to the parent as WM_HSCROLL or WM_VSCROLL, and the keys.
//
// A control's state lives here by handle, from WM_CREATE to WM_NCDESTROY. The
// position is the parent's to move (SetScrollPos, SBM_SETPOS); a press only tells.
// While the thumb is dragged the control draws it where the pointer holds it.
#include "winuser_internal.h"

#include <algorithm>
#include <unordered_map>

namespace platform::winuser {

namespace {

constexpr std::uintptr_t kRepeatTimer = 1;
constexpr std::uint32_t kFirstRepeat = 400; // ms from the press to the first repeat
constexpr std::uint32_t kRepeat = 50;       // ms between the repeats after it

enum class Part
{
    None,
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Thumb
};

struct Control
{
    ScrollBar bar;
    UINT arrows = ESB_ENABLE_BOTH;
    Part pressed = Part::None;
    POINT mouse{0, 0};      // the pointer while a press lasts, client coordinates
    int grab = 0;           // where along the thumb it was taken
    int dragAt = 0;         // where the dragged thumb starts
    bool repeating = false; // the first repeat has come
    bool keyDown = false;   // a key of the bar is held: its release ends the scrolling
};

std::unordered_map<HWND, Control>& Controls()
{
    static std::unordered_map<HWND, Control> controls;
    return controls;
}

Control* StateOf(HWND hwnd)
{
    const auto it = Controls().find(hwnd);
    return it == Controls().end() ? nullptr : &it->second;
}

bool Vertical(const Wnd& w)
{
    return (w.style & SBS_VERT) != 0;
}

RECT ClientOf(const Wnd& w)
{
    return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

Part PartAt(const Wnd& w, const Control& c, POINT p)
{
    const ScrollBarLayout l = LayOutScrollBar(ClientOf(w), Vertical(w), c.bar);
    const int at = Vertical(w) ? p.y : p.x;
    if (at < 0 || at >= l.length)
        return Part::None;
    if (at < l.arrow)
        return Part::LineUp;
    if (at >= l.length - l.arrow)
        return Part::LineDown;
    if (!l.hasThumb)
        return Part::None;
    if (at < l.thumbAt)
        return Part::PageUp;
    if (at >= l.thumbAt + l.thumb)
        return Part::PageDown;
    return Part::Thumb;
}

WORD CodeOf(Part part)
{
    switch (part) {
    case Part::LineUp:
        return SB_LINEUP;
    case Part::LineDown:
        return SB_LINEDOWN;
    case Part::PageUp:
        return SB_PAGEUP;
    default:
        return SB_PAGEDOWN;
    }
}

bool Blocked(const Control& c, Part part)
{
    if (!c.bar.enabled)
        return true;
    return (part == Part::LineUp && (c.arrows & ESB_DISABLE_LTUP)) ||
           (part == Part::LineDown && (c.arrows & ESB_DISABLE_RTDN));
}

void Tell(const Wnd& w, WORD code, int pos = 0)
{
    const HWND parent = w.IsChild() ? w.parent : w.owner;
    if (parent)
        Send(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(int(code), pos),
             reinterpret_cast<LPARAM>(w.hwnd));
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, 0);
}

// The start of a thumb dragged to `at` pixels along the bar, kept in the track.
int ThumbPlace(const ScrollBarLayout& l, int at)
{
    return std::clamp(at, l.arrow, l.arrow + std::max(0, l.track - l.thumb));
}

// The position of a thumb that starts at `at`, the inverse of the painter's rule,
// rounded to the nearest.
int PositionAt(const ScrollBarLayout& l, const ScrollBar& bar, int at)
{
    const int room = l.track - l.thumb;
    if (room <= 0)
        return bar.min;
    return bar.min + int((std::int64_t(at - l.arrow) * l.span + room / 2) / room);
}

// The end of a press: the thumb's final place, then SB_ENDSCROLL.
void EndPress(HWND hwnd)
{
    Control* c = StateOf(hwnd);
    Wnd* w = FindQuiet(hwnd);
    if (!c || !w || c->pressed == Part::None)
        return;
    const Part part = c->pressed;
    c->pressed = Part::None;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (part == Part::Thumb) {
        Redraw(hwnd);
        Tell(*w, SB_THUMBPOSITION, c->bar.track);
        if (!(w = FindQuiet(hwnd)))
            return;
    }
    Tell(*w, SB_ENDSCROLL);
}

void Press(Wnd& w, Control& c, POINT p)
{
    const HWND hwnd = w.hwnd;
    const Part part = PartAt(w, c, p);
    if (part == Part::None || (part != Part::Thumb && Blocked(c, part)))
        return;
    c.pressed = part;
    c.mouse = p;
    c.repeating = false;
    SetCapture(hwnd);
    if (part == Part::Thumb) {
        const ScrollBarLayout l = LayOutScrollBar(ClientOf(w), Vertical(w), c.bar);
        c.grab = (Vertical(w) ? p.y : p.x) - l.thumbAt;
        c.dragAt = l.thumbAt;
        c.bar.track = c.bar.pos;
        return;
    }
    SetTimer(hwnd, kRepeatTimer, kFirstRepeat);
    Tell(w, CodeOf(part));
}

// A repeat tick: the press goes on while the pointer stays on the part it pressed
// (for the track: on the same side of the thumb, which the parent may have moved).
void Repeat(Wnd& w, Control& c)
{
    const HWND hwnd = w.hwnd;
    if (c.pressed == Part::None || c.pressed == Part::Thumb) {
        KillTimer(hwnd, kRepeatTimer);
        return;
    }
    if (!c.repeating) {
        c.repeating = true;
        SetTimer(hwnd, kRepeatTimer, kRepeat);
    }
    if (PartAt(w, c, c.mouse) == c.pressed && !Blocked(c, c.pressed))
        Tell(w, CodeOf(c.pressed));
}

void Drag(Wnd& w, Control& c, POINT p)
{
    c.mouse = p;
    if (c.pressed != Part::Thumb)
        return;
    const ScrollBarLayout l = LayOutScrollBar(ClientOf(w), Vertical(w), c.bar);
    const int at = ThumbPlace(l, (Vertical(w) ? p.y : p.x) - c.grab);
    if (at != c.dragAt) {
        c.dragAt = at;
        Redraw(w.hwnd);
    }
    const int pos = PositionAt(l, c.bar, at);
    if (pos == c.bar.track)
        return;
    c.bar.track = pos;
    Tell(w, SB_THUMBTRACK, pos);
}

WORD KeyCode(WPARAM vk)
{
    switch (int(vk)) {
    case VK_LEFT:
    case VK_UP:
        return SB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN:
        return SB_LINEDOWN;
    case VK_PRIOR:
        return SB_PAGEUP;
    case VK_NEXT:
        return SB_PAGEDOWN;
    case VK_HOME:
        return SB_TOP;
    case VK_END:
        return SB_BOTTOM;
    default:
        return SB_ENDSCROLL; // not a key of the bar
    }
}

void Paint(Wnd& w, Control& c)
{
    const HWND hwnd = w.hwnd;
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    const HBRUSH track = ControlBrush(hwnd, dc, WM_CTLCOLORSCROLLBAR);
    if (StateOf(hwnd) == &c) {
        PaintScrollBar(dc, ClientOf(w), Vertical(w), c.bar, track, c.pressed == Part::Thumb ? c.dragAt : -1);
    }
    EndPaint(hwnd, &ps);
}

LRESULT Message(Wnd& w, Control& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = w.hwnd;
    switch (message) {
    case WM_PAINT:
        Paint(w, c);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the painting covers the client area
    case WM_SIZE:
    case WM_ENABLE:
        Redraw(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if ((w.style & WS_TABSTOP) && GetFocus() != hwnd) {
            SetFocus(hwnd);
            if (StateOf(hwnd) != &c)
                return 0; // gone while taking the focus
        }
        Press(w, c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        if (c.pressed != Part::None)
            Drag(w, c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        EndPress(hwnd);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            Repeat(w, c);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_KEYDOWN: {
        const WORD code = KeyCode(wParam);
        if (code == SB_ENDSCROLL)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        c.keyDown = true;
        Tell(w, code);
        return 0;
    }
    case WM_KEYUP:
        if (c.keyDown && KeyCode(wParam) != SB_ENDSCROLL) {
            c.keyDown = false;
            Tell(w, SB_ENDSCROLL);
        }
        return 0;
    case WM_KILLFOCUS:
        c.keyDown = false;
        return 0;
    case SBM_SETPOS: {
        const int old = c.bar.pos;
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, int(wParam), 0};
        ApplyScrollInfo(c.bar, info);
        if (lParam)
            Redraw(hwnd);
        return old;
    }
    case SBM_GETPOS:
        return c.bar.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = c.bar.pos;
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, int(wParam), int(lParam), 0, 0, 0};
        ApplyScrollInfo(c.bar, info);
        if (message == SBM_SETRANGEREDRAW)
            Redraw(hwnd);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = c.bar.min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = c.bar.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        c.arrows = UINT(wParam) & ESB_DISABLE_BOTH;
        c.bar.enabled = c.arrows != ESB_DISABLE_BOTH;
        Redraw(hwnd);
        return 1;
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!info) {
            SetLastError(err::InvalidParameter);
            return 0;
        }
        const int pos = ApplyScrollInfo(c.bar, *info);
        if (wParam)
            Redraw(hwnd);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!info) {
            SetLastError(err::InvalidParameter);
            return 0;
        }
        ScrollBar shown = c.bar;
        if (c.pressed != Part::Thumb)
            shown.track = c.bar.pos;
        ReadScrollInfo(shown, *info);
        return 1;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return 0;
    if (message == WM_CREATE) {
        Controls()[hwnd] = Control{};
        return 0;
    }
    if (message == WM_NCDESTROY) {
        Controls().erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    Control* c = StateOf(hwnd);
    if (!c)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return Message(*w, *c, message, wParam, lParam);
}

bool ScrollControlInfo(Wnd& w, SCROLLBARINFO& info)
{
    const Control* c = StateOf(w.hwnd);
    if (!c)
        return false;
    RECT r = ClientOf(w);
    const POINT o = ClientOrigin(w);
    OffsetRect(&r, o.x, o.y);
    ScrollBar bar = c->bar;
    bar.enabled = bar.enabled && !(w.style & WS_DISABLED);
    FillScrollBarInfo(r, Vertical(w), (w.style & WS_VISIBLE) != 0, bar, info);
    return true;
}

} // namespace platform::winuser
