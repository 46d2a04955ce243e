// The caret: one for the user-interface thread, drawn by inverting its rectangle in
// the owner's surface, so that drawing it twice takes it off again. What is on the
// surface is tracked (`drawn`, at `drawnAt`), never guessed: a blink, a move, a hide
// and a paint of the owner first take off what is drawn, then draw anew where the
// caret now is.
#include "winuser_internal.h"

namespace platform::winuser {

namespace {

constexpr UINT kDefaultBlinkTime = 530;
constexpr UINT kNoBlink = 0xFFFFFFFF;

struct Caret
{
    HWND owner = nullptr;
    bool solid = true;
    int width = 1;
    int height = 1;
    POINT pos{0, 0};
    int hidden = 1;     // HideCaret calls (and the creation) not yet answered by ShowCaret
    bool lit = true;    // the blink's phase
    int painting = 0;   // the owner is between BeginPaint and EndPaint
    bool drawn = false; // the inverted rectangle is on the surface
    RECT drawnAt{};
    std::uintptr_t timer = 0;
};

Caret gCaret;
UINT gBlinkTime = kDefaultBlinkTime;

void Invert(const RECT& r)
{
    if (const HDC dc = GetDC(gCaret.owner)) {
        InvertRect(dc, &r);
        ReleaseDC(gCaret.owner, dc);
    }
}

void TakeOff()
{
    if (!gCaret.drawn)
        return;
    gCaret.drawn = false;
    Invert(gCaret.drawnAt);
}

void PutOn()
{
    if (gCaret.drawn || !gCaret.owner || gCaret.hidden > 0 || !gCaret.lit || gCaret.painting > 0 ||
        !gCaret.solid)
        return;
    const Wnd* w = FindQuiet(gCaret.owner);
    if (!w)
        return;
    // Only the client area: the window's device context would reach the frame.
    const RECT caret{gCaret.pos.x, gCaret.pos.y, gCaret.pos.x + gCaret.width, gCaret.pos.y + gCaret.height};
    const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!IntersectRect(&gCaret.drawnAt, &caret, &client))
        return;
    gCaret.drawn = true;
    Invert(gCaret.drawnAt);
}

void StopBlinking()
{
    if (gCaret.timer)
        KillTimer(nullptr, gCaret.timer);
    gCaret.timer = 0;
}

void Tick(HWND, std::uint32_t, std::uintptr_t, std::uint32_t)
{
    if (!gCaret.owner || gCaret.hidden > 0 || gCaret.painting > 0)
        return;
    gCaret.lit = !gCaret.lit;
    if (gCaret.lit)
        PutOn();
    else
        TakeOff();
}

// Lit at once, then blinking from now on.
void RestartBlinking()
{
    StopBlinking();
    gCaret.lit = true;
    if (gCaret.owner && gCaret.hidden == 0 && gBlinkTime != kNoBlink)
        gCaret.timer = SetTimer(nullptr, 0, gBlinkTime, Tick);
    PutOn();
}

bool Owns(HWND hwnd)
{
    return gCaret.owner && (!hwnd || hwnd == gCaret.owner);
}

} // namespace

void CaretPaintBegins(HWND hwnd)
{
    if (gCaret.owner != hwnd)
        return;
    TakeOff();
    ++gCaret.painting;
}

void CaretPaintEnds(HWND hwnd)
{
    if (gCaret.owner != hwnd || gCaret.painting == 0)
        return;
    --gCaret.painting;
    PutOn();
}

void ForgetCaretOf(HWND hwnd)
{
    if (gCaret.owner != hwnd)
        return;
    gCaret.drawn = false; // the window goes with its surface
    DestroyCaret();
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    if (!Find(hwnd))
        return 0;
    DestroyCaret();
    gCaret.owner = hwnd;
    gCaret.solid = !bitmap || bitmap == reinterpret_cast<HBITMAP>(1);
    gCaret.width = width > 0 ? width : 1;
    gCaret.height = height > 0 ? height : 1;
    gCaret.pos = POINT{0, 0};
    gCaret.hidden = 1;
    gCaret.lit = true;
    return 1;
}

BOOL DestroyCaret()
{
    if (!gCaret.owner)
        return 0;
    StopBlinking();
    TakeOff();
    gCaret = Caret{};
    return 1;
}

BOOL ShowCaret(HWND hwnd)
{
    if (!Owns(hwnd) || gCaret.hidden == 0)
        return 0;
    if (--gCaret.hidden == 0)
        RestartBlinking();
    return 1;
}

BOOL HideCaret(HWND hwnd)
{
    if (!Owns(hwnd))
        return 0;
    if (gCaret.hidden++ == 0) {
        StopBlinking();
        TakeOff();
    }
    return 1;
}

BOOL SetCaretPos(int x, int y)
{
    if (!gCaret.owner)
        return 0;
    if (gCaret.pos.x == x && gCaret.pos.y == y)
        return 1;
    TakeOff();
    gCaret.pos = POINT{x, y};
    if (gCaret.hidden == 0)
        RestartBlinking();
    return 1;
}

BOOL GetCaretPos(POINT* point)
{
    if (!point) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    *point = gCaret.pos;
    return 1;
}

UINT GetCaretBlinkTime()
{
    return gBlinkTime;
}

BOOL SetCaretBlinkTime(UINT milliseconds)
{
    gBlinkTime = milliseconds ? milliseconds : kDefaultBlinkTime;
    if (gCaret.owner && gCaret.hidden == 0)
        RestartBlinking();
    return 1;
}

} // namespace platform
