// Focus, activation, capture, the keyboard's state, and the routing of mouse and
// key input to the windows.
#include "winuser_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>

namespace platform::winuser {

namespace {

HWND gFocus = nullptr;
HWND gActive = nullptr;
HWND gCapture = nullptr;
HWND gTracked = nullptr; // TME_LEAVE
HCURSOR gCursorShape = nullptr;
POINT gCursor{0, 0};
DWORD gLastTime = 0;
POINT gLastPos{0, 0};
// Bit 7 down, bit 0 toggled. The input's state changes at once (GetAsyncKeyState);
// the thread's state (GetKeyState, GetKeyboardState) when the key message that
// changed it is taken out of the queue (at the latest when it reaches its window),
// so that a loop's filter, TranslateMessage and a handler see the keys as they were
// for their message, also of keys whose messages a filter swallowed.
std::array<std::uint8_t, 256> gKeys{};
std::array<std::uint8_t, 256> gSyncKeys{};
// A key message posted and not yet taken out of the queue: `vk` the key whose state
// it changes (a sided modifier), the message's own key in the low word of wParam.
struct PendingKey
{
    HWND hwnd;
    UINT message;
    int messageVk;
    int vk;
    bool down;
};
std::deque<PendingKey> gPendingKeys;
// SetTranslateCharacters: characters come from TranslateMessage, not with the key.
std::atomic<bool> gTranslate{false};

struct LastClick
{
    HWND hwnd = nullptr;
    UINT kind = 0;
    DWORD time = 0;
    POINT at{0, 0};
} gLastClick;

std::int16_t StateOf(const std::array<std::uint8_t, 256>& keys, int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    const std::uint8_t k = keys[std::size_t(vk)];
    return std::int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

std::int16_t KeyState(int vk)
{
    return StateOf(gSyncKeys, vk);
}

bool Down(int vk)
{
    return (gKeys[std::size_t(vk)] & 0x80) != 0;
}

void SetKey(std::array<std::uint8_t, 256>& keys, int vk, bool down)
{
    auto& k = keys[std::size_t(vk & 0xFF)];
    if (down) {
        if (!(k & 0x80))
            k ^= 1;
        k |= 0x80;
    } else {
        k &= std::uint8_t(~0x80);
    }
}

// The generic and the sided codes of a modifier move together.
void TrackKey(std::array<std::uint8_t, 256>& keys, int vk, bool down)
{
    SetKey(keys, vk, down);
    const auto pair = [&](int generic, int left, int right) {
        if (vk == generic)
            SetKey(keys, left, down);
        else if (vk == left || vk == right)
            SetKey(keys, generic, down || (keys[std::size_t(vk == left ? right : left)] & 0x80));
    };
    pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    pair(VK_MENU, VK_LMENU, VK_RMENU);
}

bool Disabled(const Wnd& w)
{
    const Wnd* v = &w;
    while (v) {
        if (v->style & WS_DISABLED)
            return true;
        v = v->IsChild() && v->parent ? FindQuiet(v->parent) : nullptr;
    }
    return false;
}

bool InWindow(const Wnd& w, POINT screen)
{
    const POINT o = WindowOrigin(w);
    return screen.x >= o.x && screen.y >= o.y && screen.x < o.x + w.Width() && screen.y < o.y + w.Height();
}

bool InClient(const Wnd& w, POINT screen)
{
    const POINT o = ClientOrigin(w);
    return screen.x >= o.x && screen.y >= o.y && screen.x < o.x + (w.client.right - w.client.left) &&
           screen.y < o.y + (w.client.bottom - w.client.top);
}

// The deepest window under the point, asked with WM_NCHITTEST; HTTRANSPARENT passes
// on to the window beneath. Disabled children are passed over (their parent gets
// the input).
bool HitTest(HWND hwnd, POINT screen, HWND& target, LRESULT& hit)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w || !w->Shown() || !InWindow(*w, screen))
        return false;
    if (InClient(*w, screen)) {
        for (HWND c : std::vector<HWND>(w->children)) {
            Wnd* child = FindQuiet(c);
            if (!child || (child->style & WS_DISABLED))
                continue;
            if (HitTest(c, screen, target, hit))
                return true;
        }
    }
    const LRESULT answer = Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (answer == HTTRANSPARENT)
        return false;
    target = hwnd;
    hit = answer;
    return true;
}

// Over the top-level windows of the process, top of the z-order first. A disabled
// top-level window under the point swallows the input (target null).
bool HitTopLevels(POINT screen, HWND& target, LRESULT& hit)
{
    for (HWND top : std::vector<HWND>(TopLevels())) {
        Wnd* w = FindQuiet(top);
        if (!w || !(w->style & WS_VISIBLE) || w->minimized || !InWindow(*w, screen))
            continue;
        if (w->style & WS_DISABLED) {
            target = nullptr;
            return true;
        }
        if (HitTest(top, screen, target, hit))
            return true;
    }
    return false;
}

// Every message input makes is posted as input, so that what TranslateMessage
// posts comes before the input still queued.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    platform::PostInputMessage(hwnd, message, wParam, lParam);
}

constexpr DWORD kExtendedScan = 0xE000; // a scan code behind the 0xE0 prefix

// Posts what a key-down typed, as TranslateMessage does: WM_DEADCHAR for a dead
// key's accent, otherwise a WM_CHAR per character (the SYS forms for a system key).
// VK_PACKET carries its character in the high word of wParam.
template <typename PostFn>
void PostCharacters(UINT keyMessage, WPARAM wParam, LPARAM lParam, const std::uint8_t* keys, PostFn post)
{
    const bool sys = keyMessage == WM_SYSKEYDOWN;
    const UINT vk = LOWORD(wParam);
    if (vk == UINT(VK_PACKET)) {
        if (const WORD ch = HIWORD(wParam))
            post(sys ? WM_SYSCHAR : WM_CHAR, WPARAM(ch));
        return;
    }
    char16_t typed[4];
    const int n = ToUnicodeEx(vk, UINT(HIWORD(std::uintptr_t(lParam))), keys, typed, 4, 0, nullptr);
    if (n < 0)
        post(sys ? WM_SYSDEADCHAR : WM_DEADCHAR, WPARAM(typed[0]));
    for (int i = 0; i < n; ++i)
        post(sys ? WM_SYSCHAR : WM_CHAR, WPARAM(typed[i]));
}

void CheckLeave(POINT screen, HWND target)
{
    if (!gTracked)
        return;
    Wnd* t = FindQuiet(gTracked);
    const bool left = !t || !InClient(*t, screen) || (!gCapture && target != gTracked);
    if (!left)
        return;
    const HWND tracked = gTracked;
    gTracked = nullptr;
    if (t) {
        t->trackLeave = false;
        Post(tracked, WM_MOUSELEAVE, 0, 0);
    }
}

WORD ScrollCode(const Wnd& w, int bar, POINT screen)
{
    const POINT o = WindowOrigin(w);
    const RECT r = ScrollBarRect(w, bar);
    const int at = bar == SB_VERT ? screen.y - o.y - r.top : screen.x - o.x - r.left;
    const int length = bar == SB_VERT ? r.bottom - r.top : r.right - r.left;
    const int arrow = std::min(
        bar == SB_VERT ? GetSystemMetrics(SM_CYHSCROLL) : GetSystemMetrics(SM_CXVSCROLL), length / 2);
    if (at < arrow)
        return SB_LINEUP;
    if (at >= length - arrow)
        return SB_LINEDOWN;
    const ScrollBar& sb = w.bars[bar];
    const int range = std::max(1, sb.max - sb.min);
    const int thumbAt = arrow + int(std::int64_t(length - 2 * arrow) * (sb.pos - sb.min) / range);
    return at < thumbAt ? SB_PAGEUP : SB_PAGEDOWN;
}

} // namespace

void InstallKeyState()
{
    static const bool installed = [] {
        SetKeyStateProvider(KeyState);
        return true;
    }();
    (void)installed;
}

void SetLastInput(DWORD time, POINT screen)
{
    gLastTime = time;
    gLastPos = screen;
    gCursor = screen;
}

void ForgetInputOf(HWND hwnd)
{
    const auto within = [&](HWND h) { return h && (h == hwnd || IsChild(hwnd, h)); };
    if (within(gTracked))
        gTracked = nullptr;
    if (within(gCapture))
        ReleaseCapture();
    if (within(gFocus)) {
        Wnd* w = FindQuiet(hwnd);
        HWND parent = w && w->IsChild() ? w->parent : nullptr;
        Wnd* p = parent ? FindQuiet(parent) : nullptr;
        if (p && !p->destroying && !Disabled(*p))
            SetFocus(parent);
        else
            SetFocus(nullptr);
    }
    if (gActive == hwnd) {
        gActive = nullptr;
        Send(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    }
}

void RouteMouse(const MouseEvent& e)
{
    SetLastInput(e.time, e.screen);
    HWND target = nullptr;
    LRESULT hit = HTCLIENT;
    if (gCapture && FindQuiet(gCapture)) {
        target = gCapture;
    } else if (!HitTopLevels(e.screen, target, hit)) {
        target = nullptr;
    }
    CheckLeave(e.screen, target);
    Wnd* w = target ? FindQuiet(target) : nullptr;
    if (!w || Disabled(*w))
        return;
    const bool press = e.kind == WM_LBUTTONDOWN || e.kind == WM_RBUTTONDOWN || e.kind == WM_MBUTTONDOWN;
    if (!gCapture) {
        Send(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int(hit), int(e.kind)));
        if (!(w = FindQuiet(target)))
            return;
    }
    if (press) {
        const HWND root = GetAncestor(target, GA_ROOT);
        if (root != gActive) {
            const LRESULT r = Send(target, WM_MOUSEACTIVATE, WPARAM(root), MAKELPARAM(int(hit), int(e.kind)));
            if (r == MA_ACTIVATE || r == 2) // MA_ACTIVATEANDEAT
                SetActiveWindow(root);
            if (!(w = FindQuiet(target)))
                return;
        }
        // A press into an MDI child, or onto its frame, activates it within its client.
        if (const HWND mdi = MdiChildOf(target)) {
            Send(mdi, WM_CHILDACTIVATE);
            if (!(w = FindQuiet(target)))
                return;
        }
    }
    if (e.kind == WM_MOUSEWHEEL) {
        const HWND to = gFocus ? gFocus : target;
        Post(to, WM_MOUSEWHEEL, WPARAM((std::uint32_t(WORD(e.wheel)) << 16) | WORD(e.keys)),
             MAKELPARAM(e.screen.x, e.screen.y));
        return;
    }
    if (hit != HTCLIENT) {
        if (e.kind == WM_LBUTTONDOWN && hit == HTMENU)
            Post(target, WM_NCLBUTTONDOWN, WPARAM(HTMENU), MAKELPARAM(e.screen.x, e.screen.y));
        if (e.kind == WM_LBUTTONDOWN && (hit == HTVSCROLL || hit == HTHSCROLL)) {
            const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
            const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
            if (w->bars[bar].enabled) {
                Post(target, message, ScrollCode(*w, bar, e.screen), 0);
                Post(target, message, SB_ENDSCROLL, 0);
            }
        }
        return;
    }
    UINT message = e.kind;
    if (press) {
        const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        const bool second = gLastClick.hwnd == target && gLastClick.kind == e.kind &&
                            e.time - gLastClick.time <= GetDoubleClickTime() &&
                            std::abs(e.screen.x - gLastClick.at.x) <= cx &&
                            std::abs(e.screen.y - gLastClick.at.y) <= cy;
        if (second && (w->cls->style & CS_DBLCLKS)) {
            message = e.kind + 2; // the DBLCLK form
            gLastClick = LastClick{};
        } else {
            gLastClick = LastClick{target, e.kind, e.time, e.screen};
        }
    }
    const POINT o = ClientOrigin(*w);
    Post(target, message, e.keys, MAKELPARAM(e.screen.x - o.x, e.screen.y - o.y));
}

void KeyMessageArrives(HWND hwnd, UINT message, WPARAM wParam)
{
    if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_SYSKEYDOWN && message != WM_SYSKEYUP)
        return;
    const auto it = std::find_if(gPendingKeys.begin(), gPendingKeys.end(), [&](const PendingKey& k) {
        return k.hwnd == hwnd && k.message == message && UINT(k.messageVk) == LOWORD(wParam);
    });
    if (it == gPendingKeys.end())
        return;
    // Those before it were dropped with their windows; their keys changed all the same.
    for (auto k = gPendingKeys.begin(); k != it + 1; ++k)
        TrackKey(gSyncKeys, k->vk, k->down);
    gPendingKeys.erase(gPendingKeys.begin(), it + 1);
}

void RouteKey(const KeyEvent& e)
{
    SetLastInput(e.time, gCursor); // a key's message time is its own, at the cursor's place
    const bool wasDown = Down(e.vk & 0xFF);
    TrackKey(gKeys, e.vk, e.down);
    HWND target = gFocus ? gFocus : gActive;
    Wnd* w = target ? FindQuiet(target) : nullptr;
    if (!w || Disabled(*w)) {
        TrackKey(gSyncKeys, e.vk, e.down);
        return;
    }
    // Key messages carry the generic modifier keys; the extended bit tells the
    // right Ctrl and Alt keys.
    const int messageVk = keyboard::GenericKey(e.vk);
    const bool alt = Down(VK_MENU);
    const bool sys =
        (alt && !Down(VK_CONTROL)) || e.vk == VK_F10 || (messageVk == VK_MENU && !Down(VK_CONTROL));
    LPARAM lParam = LPARAM(1 | ((e.scan & 0xFF) << 16));
    if ((e.scan & 0xFF00) == kExtendedScan || e.vk == VK_RCONTROL || e.vk == VK_RMENU)
        lParam |= LPARAM(1) << 24;
    if (alt)
        lParam |= LPARAM(1) << 29;
    if (wasDown || !e.down)
        lParam |= LPARAM(1) << 30;
    if (!e.down)
        lParam |= LPARAM(std::uint32_t(1) << 31);
    const UINT message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    const WPARAM wParam = WPARAM(messageVk) | (messageVk == VK_PACKET ? WPARAM(e.unicode) << 16 : 0);
    gPendingKeys.push_back(PendingKey{target, message, messageVk, e.vk, e.down});
    Post(target, message, wParam, lParam);
    // Without the translating loop the characters come with the key, typed on the
    // active layout with the keys as they are now.
    if (e.down && !gTranslate.load(std::memory_order_relaxed))
        PostCharacters(message, wParam, lParam, gKeys.data(),
                       [&](UINT charMessage, WPARAM ch) { Post(target, charMessage, ch, lParam); });
}

void MessageRetrieved(const MSG& msg)
{
    KeyMessageArrives(msg.hwnd, msg.message, msg.wParam);
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

HWND SetFocus(HWND hwnd)
{
    if (hwnd) {
        Wnd* w = Find(hwnd);
        if (!w || Disabled(*w) || w->messageOnly)
            return nullptr;
        if (w->cls->proc == StaticProc) // a static window never takes the focus
            return nullptr;
        if (hwnd == gFocus)
            return gFocus;
        const HWND root = GetAncestor(hwnd, GA_ROOT);
        if (root != gActive) {
            SetActiveWindow(root);
            if (gFocus == hwnd)
                return nullptr;
            if (!FindQuiet(hwnd))
                return nullptr;
        }
    }
    const HWND old = gFocus;
    gFocus = hwnd;
    if (old && FindQuiet(old))
        Send(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd && gFocus == hwnd)
        Send(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

HWND GetFocus()
{
    return gFocus;
}

SHORT GetAsyncKeyState(int virtKey)
{
    return StateOf(gKeys, virtKey);
}

HWND SetActiveWindow(HWND hwnd)
{
    const HWND old = gActive;
    HWND root = nullptr;
    if (hwnd) {
        if (!Find(hwnd))
            return nullptr;
        root = GetAncestor(hwnd, GA_ROOT);
    }
    if (root == gActive)
        return old;
    gActive = root;
    if (old && FindQuiet(old))
        Send(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(root));
    if (root && gActive == root) {
        // Activation brings the window to the top of its band.
        if (Wnd* w = FindQuiet(root)) {
            if (std::ranges::find(TopLevels(), root) != TopLevels().end())
                Reorder(*w, HWND_TOP);
            else
                RaiseWidget(*w);
        }
        Send(root, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
    }
    return old;
}

HWND GetActiveWindow()
{
    return gActive;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (IsForeign(hwnd))
        return remote::Foreground(hwnd);
    if (!Find(hwnd))
        return 0;
    SetActiveWindow(hwnd);
    return 1;
}

HWND GetForegroundWindow()
{
    return gActive;
}

HWND SetCapture(HWND hwnd)
{
    const HWND old = gCapture;
    if (hwnd && !Find(hwnd))
        return nullptr;
    if (old == hwnd)
        return old;
    gCapture = hwnd;
    if (old && FindQuiet(old))
        Send(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
    Wnd* w = hwnd ? FindQuiet(GetAncestor(hwnd, GA_ROOT)) : nullptr;
    GrabMouse(w);
    return old;
}

BOOL ReleaseCapture()
{
    const HWND old = gCapture;
    gCapture = nullptr;
    GrabMouse(nullptr);
    if (old && FindQuiet(old))
        Send(old, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

HWND GetCapture()
{
    return gCapture;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    Wnd* w = Find(track->hwndTrack);
    if (!w)
        return 0;
    if (track->dwFlags & TME_CANCEL) {
        if ((track->dwFlags & TME_LEAVE) && gTracked == track->hwndTrack) {
            gTracked = nullptr;
            w->trackLeave = false;
        }
        return 1;
    }
    if (!(track->dwFlags & TME_LEAVE))
        return 1;
    if (!InClient(*w, gCursor)) {
        PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return 1;
    }
    if (gTracked && gTracked != track->hwndTrack) {
        if (Wnd* t = FindQuiet(gTracked))
            t->trackLeave = false;
    }
    gTracked = track->hwndTrack;
    w->trackLeave = true;
    return 1;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    *point = gCursor;
    return 1;
}

BOOL SetCursorPos(int x, int y)
{
    gCursor = POINT{x, y};
    return 1;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR old = gCursorShape;
    gCursorShape = cursor;
    return old;
}

HCURSOR GetCursor()
{
    return gCursorShape;
}

UINT GetDoubleClickTime()
{
    return 500;
}

HWND WindowFromPoint(POINT point)
{
    HWND target = nullptr;
    LRESULT hit = 0;
    return HitTopLevels(point, target, hit) ? target : nullptr;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return 1;
    default:
        return 0;
    }
    // The keys' state and the key input belong to the user-interface thread.
    if (gTranslate.load(std::memory_order_relaxed) && IsUiThread()) {
        const HWND hwnd = msg->hwnd;
        const LPARAM lParam = msg->lParam;
        PostCharacters(msg->message, msg->wParam, lParam, gSyncKeys.data(), [&](UINT charMessage, WPARAM ch) {
            platform::PostMessageAheadOfInput(hwnd, charMessage, ch, lParam);
        });
    }
    return 1;
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (!keyState) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::copy(gSyncKeys.begin(), gSyncKeys.end(), keyState);
    return 1;
}

BOOL SetKeyboardState(const BYTE* keyState)
{
    if (!keyState) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::copy(keyState, keyState + gSyncKeys.size(), gSyncKeys.begin());
    return 1;
}

namespace winuser {

bool SetTranslateCharacters(bool on)
{
    return gTranslate.exchange(on);
}

} // namespace winuser

LONG GetMessageTime()
{
    return LONG(gLastTime);
}

DWORD GetMessagePos()
{
    return DWORD(WORD(gLastPos.x)) | (DWORD(WORD(gLastPos.y)) << 16);
}

UINT SendInput(UINT count, const INPUT* inputs, int size)
{
    if (!inputs || size != int(sizeof(INPUT))) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    EnsureApplication();
    InstallKeyState();
    const auto now = [] {
        return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count());
    };
    // Which top-level window Qt is given the input of (the capture's, or the one
    // under the point); Qt's own routing then brings it to this layer.
    const auto topAt = [](POINT p) -> HWND {
        if (gCapture && FindQuiet(gCapture))
            return GetAncestor(gCapture, GA_ROOT);
        for (HWND top : TopLevels()) {
            Wnd* w = FindQuiet(top);
            if (w && (w->style & WS_VISIBLE) && !w->minimized && InWindow(*w, p))
                return top;
        }
        return nullptr;
    };
    static WPARAM buttons = 0;
    UINT done = 0;
    for (UINT i = 0; i < count; ++i, ++done) {
        const INPUT& in = inputs[i];
        if (in.type == INPUT_MOUSE) {
            const MOUSEINPUT& mi = in.mi;
            const DWORD time = mi.time ? mi.time : now();
            if (mi.dwFlags & MOUSEEVENTF_MOVE) {
                if (mi.dwFlags & MOUSEEVENTF_ABSOLUTE) {
                    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
                    gCursor = POINT{LONG((std::int64_t(mi.dx) * w + 32767) / 65536),
                                    LONG((std::int64_t(mi.dy) * h + 32767) / 65536)};
                } else {
                    gCursor = POINT{gCursor.x + mi.dx, gCursor.y + mi.dy};
                }
            }
            struct Step
            {
                DWORD flag;
                UINT kind;
                WPARAM button;
                bool down;
            };
            static const Step steps[] = {
                {MOUSEEVENTF_MOVE, WM_MOUSEMOVE, 0, false},
                {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN, MK_LBUTTON, true},
                {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP, MK_LBUTTON, false},
                {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN, MK_RBUTTON, true},
                {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP, MK_RBUTTON, false},
                {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN, MK_MBUTTON, true},
                {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP, MK_MBUTTON, false},
                {MOUSEEVENTF_WHEEL, WM_MOUSEWHEEL, 0, false},
            };
            for (const Step& step : steps) {
                if (!(mi.dwFlags & step.flag))
                    continue;
                if (step.button)
                    buttons = step.down ? (buttons | step.button) : (buttons & ~step.button);
                // The mouse message tells the modifier keys held, as the keyboard's input has them.
                const WPARAM keys =
                    buttons | (Down(VK_SHIFT) ? MK_SHIFT : 0) | (Down(VK_CONTROL) ? MK_CONTROL : 0);
                MouseEvent e{step.kind, gCursor, keys,
                             step.kind == WM_MOUSEWHEEL ? int(std::int32_t(mi.mouseData)) : 0, time};
                const HWND top = topAt(gCursor);
                if (top)
                    DeliverMouse(top, e, 0, int(step.button));
                else
                    SetLastInput(time, gCursor);
            }
        } else if (in.type == INPUT_KEYBOARD) {
            const KEYBDINPUT& ki = in.ki;
            const bool unicode = (ki.dwFlags & KEYEVENTF_UNICODE) != 0;
            DWORD scan = unicode ? 0u : DWORD(ki.wScan & 0xFF);
            if (!unicode && (ki.dwFlags & KEYEVENTF_EXTENDEDKEY))
                scan |= kExtendedScan;
            KeyEvent e{!(ki.dwFlags & KEYEVENTF_KEYUP),
                       unicode ? VK_PACKET : int(ki.wVk & 0xFF),
                       unicode ? char16_t(ki.wScan) : u'\0',
                       false,
                       scan,
                       ki.time ? ki.time : now()};
            HWND focus = gFocus ? gFocus : gActive;
            const HWND top = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
            if (top)
                DeliverKey(top, e);
            else
                RouteKey(e);
        } else {
            SetLastError(err::InvalidParameter);
            break;
        }
    }
    return done;
}

} // namespace platform
