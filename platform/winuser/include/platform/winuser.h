// The window manager: window classes, windows and their messages, geometry, focus,
// keyboard and mouse input, painting, and the loop that runs them, with the Windows
// names and semantics.
//
// A window the system shows is a Qt widget of this layer (a child window a child
// widget, a top-level window a frameless top-level widget placed exactly where the
// window lies); its handle, its messages and its timers are platform/msgloop's, so
// the queue's order and rules hold for every window. Every window has a 32-bit
// surface of platform/gdi the size of its window rectangle, which its widget shows;
// GetDC, BeginPaint and their kin give device contexts on it. The non-client area
// (borders, client edge, caption, scroll bars) is drawn into the surface by the
// default processing of WM_NCPAINT.
//
// Input reaches a window as on Windows: Qt delivers a person's input (or SendInput's)
// to the top-level widget, and this layer hit-tests its own windows (WM_NCHITTEST,
// HTTRANSPARENT, disabled windows, capture) and posts the messages. Keys go to the
// focus window as WM_KEYDOWN/WM_KEYUP (WM_SYS... while Alt is held without Ctrl;
// wParam the generic VK_SHIFT, VK_CONTROL, VK_MENU for either side's key, the
// extended bit 24 of lParam for the right Ctrl and Alt keys), followed by the
// WM_CHAR (WM_SYSCHAR) or WM_DEADCHAR of what the key typed on platform/keyboard's
// active layout; with winuser::SetTranslateCharacters(true) TranslateMessage posts
// those instead, as on Windows. A real keyboard's key (a Qt key event with a native
// scan code: the X key code, less 8) is the key of that scan code on the active
// layout, so the physical key decides as on Windows, and the desktop's own layout
// and input methods play no part; Qt's AltGr is VK_RMENU, inside a VK_LCONTROL of
// its own on a KLLF_ALTGR layout. Events without a scan code (the offscreen
// platform, SendInput) keep their key.
//
// WM_PAINT comes from the queue as on Windows: sent, posted and input messages
// first, then WM_PAINT for a visible window with an update region or a frame to
// draw (parents before children; only to a look whose filter takes WM_PAINT), then
// WM_TIMER. Qt's own painting shows the surfaces as they stand and sends nothing.
//
// The Qt application lives on the user-interface thread, the thread that made the
// first window. While Qt's event loop runs there, it delivers that thread's msgloop
// queue in the same order, painting the windows that wait for it; while GetMessageW
// or PeekMessageW wait there, Qt delivers its events. An
// exception a window procedure raises while Qt delivers an event is kept and raised
// from the pump call of this layer that was running (GetMessageW, PeekMessageW,
// winuser::ProcessEvents, winuser::RunEventLoop), never through Qt.
//
// Structures holding pointers or handles have the layout of the 64-bit Windows
// headers. Failures answer the Windows markers and set the last error
// (platform/syserror.h); an invalid window gives 1400.
#pragma once

#include "platform/gdi.h"
#include "platform/keyboard.h"
#include "platform/msgloop.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

using ATOM = WORD;
using LONG_PTR = std::intptr_t;
using HINSTANCE = HMODULE;
struct HMENU__;
using HMENU = HMENU__*;
using UINT_PTR = std::uintptr_t;
using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);

constexpr WORD LOWORD(std::uintptr_t v)
{
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v)
{
    return WORD((v >> 16) & 0xFFFF);
}
// Signed client coordinates of a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM l)
{
    return int(std::int16_t(LOWORD(std::uintptr_t(l))));
}
constexpr int GET_Y_LPARAM(LPARAM l)
{
    return int(std::int16_t(HIWORD(std::uintptr_t(l))));
}
constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return LPARAM(std::uint32_t(WORD(lo)) | (std::uint32_t(WORD(hi)) << 16));
}
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w)
{
    return short(HIWORD(w));
}

// --- Messages ---------------------------------------------------------------------

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
// FALSE: invalidating the window adds nothing to its update region until TRUE (the
// default processing's flag of the window; WS_VISIBLE stays as it is, so nothing
// hides meanwhile). "ListBox", "Edit" and "COMBOBOX" invalidate themselves whole on
// TRUE; other windows are invalidated by whoever switched the drawing back on.
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
// wParam non-zero: the session ends. Nothing synthesises it from the desktop; it
// reaches a window when someone sends it.
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
// To a dialog's window: LParam non-zero focuses the window in WParam; LParam 0 moves
// to the next (WParam 0) or previous tab stop.
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_SETFONT = 0x0030; // stored by controls; the stand-in's own windows ignore it
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
// A left press on the non-client area: the hit-test code; the point on the screen.
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103; // a dead key's accent, waiting for the next key
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;

inline constexpr UINT SC_CLOSE = 0xF060;
// The menu bar from the keyboard: lParam 0 selects its first item (Alt released
// alone, F10), a character opens the item of that "&" letter (WM_SYSCHAR).
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_MOUSEMENU = 0xF090; // a press on the bar: the point on the screen
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr LRESULT MA_ACTIVATE = 1;

inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTBORDER = 18;

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr int WHEEL_DELTA = 120;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_ENDSCROLL = 8;
inline constexpr WORD SB_LINELEFT = SB_LINEUP;
inline constexpr WORD SB_LINERIGHT = SB_LINEDOWN;
inline constexpr WORD SB_PAGELEFT = SB_PAGEUP;
inline constexpr WORD SB_PAGERIGHT = SB_PAGEDOWN;
inline constexpr WORD SB_LEFT = SB_TOP;
inline constexpr WORD SB_RIGHT = SB_BOTTOM;
inline constexpr UINT ESB_ENABLE_BOTH = 0;
inline constexpr UINT ESB_DISABLE_LTUP = 1;
inline constexpr UINT ESB_DISABLE_RTDN = 2;
inline constexpr UINT ESB_DISABLE_BOTH = 3;

// --- Classes --------------------------------------------------------------------------

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_PARENTDC = 0x0080;

struct WNDCLASSW
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or a system colour + 1
    const char16_t* lpszMenuName;
    const char16_t* lpszClassName;
};
struct WNDCLASSA
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName; // Windows-1252
};
struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char16_t* lpszMenuName;
    const char16_t* lpszClassName;
    HICON hIconSm;
};
static_assert(sizeof(WNDCLASSW) == 72 && sizeof(WNDCLASSEXW) == 80);

// Class names compare without regard to case; a second class of the same name
// fails with 1410. The atom stands for the name wherever a class name is asked
// (MAKEINTATOM). Unregistering a class with windows fails with 1412, an unknown one
// with 1411.
ATOM RegisterClassW(const WNDCLASSW* wc);
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, const char16_t* className, WNDCLASSEXW* wc);
inline const char16_t* MAKEINTATOM(ATOM atom)
{
    return reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(atom));
}

inline constexpr int GCW_ATOM = -32;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
int GetClassNameW(HWND hwnd, char16_t* buffer, int size);
int GetClassNameA(HWND hwnd, char* buffer, int size);

// Message ids from 0xC000 for names, ignoring case; the same name gives the same id.
UINT RegisterWindowMessageW(const char16_t* name);

// --- Windows ------------------------------------------------------------------------------

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001; // a top-level window's dialog frame
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100; // kept; draws nothing of its own
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

inline constexpr int CW_USEDEFAULT = int(0x80000000);
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(std::intptr_t(-3));
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t(-2));

struct CREATESTRUCTW
{
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char16_t* lpszName;
    const char16_t* lpszClass;
    DWORD dwExStyle;
};
static_assert(sizeof(CREATESTRUCTW) == 80);

// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, then for WS_VISIBLE the
// showing (WM_SHOWWINDOW for a top-level window). 0 from WM_NCCREATE or -1 from
// WM_CREATE destroys the window again (WM_DESTROY, WM_NCDESTROY) and answers null.
// A child's `menu` is its id. HWND_MESSAGE as parent makes a message-only window
// (no widget; any thread). A hidden top-level window without parent made on another
// thread than the user-interface thread (once the Qt application exists) belongs to
// that thread and has no widget: it is listed among the top-level windows and
// answers its messages on its thread, but is never drawn. Other windows are made on
// the user-interface thread (error 1444 elsewhere).
HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// DestroyWindow, IsWindow and GetWindowThreadProcessId are platform/msgloop's and
// serve these windows too: WM_DESTROY goes to the window before its children,
// WM_NCDESTROY to the children before the window; focus and capture are given up.
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd); // a child's parent, a top-level window's owner
// The handle standing for the screen: a window made with it as parent is a top-level
// window without owner (GetParent never answers it), and its window rectangle is the
// screen's.
HWND GetDesktopWindow();
HWND SetParent(HWND hwnd, HWND parent);

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND hwnd, UINT relation);
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;
HWND GetAncestor(HWND hwnd, UINT flags);
// Children and their descendants, top of the z-order first; EnumWindows the
// top-level windows of the process, hidden ones included.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
// The top-level windows of one thread of this process, hidden ones included, top
// of the z-order first; false with error 87 without a procedure.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindowW(const char16_t* className, const char16_t* windowName);
HWND FindWindowA(const char* className, const char* windowName);

int GetWindowTextW(HWND hwnd, char16_t* buffer, int size);
int GetWindowTextA(HWND hwnd, char* buffer, int size); // Windows-1252
int GetWindowTextLengthW(HWND hwnd);
int GetWindowTextLengthA(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, const char16_t* text);
BOOL SetWindowTextA(HWND hwnd, const char* text);

inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_USERDATA = -21;
// Non-negative indexes address the window's extra bytes (cbWndExtra).
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// GWLP_WNDPROC subclasses: the new procedure gets every later message and the old
// one is answered.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// --- Messages and the loop ----------------------------------------------------------------

// platform/msgloop's functions for every window of this layer; the W and A forms
// are the same (text messages carry UTF-16).
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            ULONG_PTR* result); // nonzero on success
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            ULONG_PTR* result);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// On the user-interface thread these let Qt deliver its events while they wait, and
// what is pending once before they take a WM_PAINT or a tick (PeekMessageW before
// every look), so that input Qt read comes ahead of them however busy a timer is.
// A pending WM_PAINT comes when nothing else is queued.
int GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage);
// Waits until the calling thread's queue holds something to take out (a pending
// WM_PAINT included), taking nothing out; on the user-interface thread Qt delivers
// its events meanwhile. Returns at once when something is queued already.
BOOL WaitMessage();
// With winuser::SetTranslateCharacters(true): posts to the message's window what a
// WM_KEYDOWN (WM_SYSKEYDOWN) types on the active layout with the keys as of that
// message (GetKeyboardState): WM_DEADCHAR (WM_SYSDEADCHAR) with a dead key's
// accent, else one WM_CHAR (WM_SYSCHAR) per character, in order, with the key's
// lParam, ahead of the key and mouse messages still queued (a release queued with
// the press comes after them); VK_PACKET gives its character (the high word of
// wParam). Without the mode the input has posted the characters itself, right
// behind the key, and this posts nothing. Answers true for the four key messages,
// translated or not, false for every other.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// The time and screen position (x low, y high word) of the last message taken out
// or input seen.
LONG GetMessageTime();
DWORD GetMessagePos();

// --- Geometry and state -------------------------------------------------------------------

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
static_assert(sizeof(WINDOWPOS) == 40);

// WM_WINDOWPOSCHANGING (whose handler may change position, size and flags), then
// WM_NCCALCSIZE when the size or the frame changes, WM_WINDOWPOSCHANGED, WM_MOVE
// and WM_SIZE when they changed. SWP_ASYNCWINDOWPOS changes nothing here: the
// window belongs to the calling thread.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect); // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// From one window's client coordinates to another's (null: the screen). The low
// word of the result is the horizontal shift, the high word the vertical one.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The visible, enabled-or-not window deepest under the point whose WM_NCHITTEST
// does not answer HTTRANSPARENT.
HWND WindowFromPoint(POINT point);
// The child containing a point of the parent's client area, the parent itself
// when none does, null outside.
HWND ChildWindowFromPoint(HWND parent, POINT point);

inline constexpr UINT SW_HIDE = 0;
inline constexpr UINT SW_SHOWNORMAL = 1;
inline constexpr UINT SW_SHOWMINIMIZED = 2;
inline constexpr UINT SW_SHOWMAXIMIZED = 3;
inline constexpr UINT SW_MAXIMIZE = 3;
inline constexpr UINT SW_SHOWNOACTIVATE = 4;
inline constexpr UINT SW_SHOW = 5;
inline constexpr UINT SW_MINIMIZE = 6;
inline constexpr UINT SW_SHOWNA = 8;
inline constexpr UINT SW_RESTORE = 9;
inline constexpr UINT SW_SHOWDEFAULT = 10;
struct WINDOWPLACEMENT
{
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
// showCmd SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_SHOWNORMAL or SW_HIDE; the normal
// rectangle is the one a maximised window goes back to.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Makes the normal rectangle the placement's (the window moves there unless it is
// maximised), then shows it by showCmd.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
// Answers whether the window was visible before. SW_MAXIMIZE fills the work area
// (SPI_GETWORKAREA) and keeps the rectangle before as the normal one, which
// SW_RESTORE and SW_SHOWNORMAL give back; a maximised window minimised and restored
// is maximised again.
BOOL ShowWindow(HWND hwnd, int command);
// Visible when it and all its ancestors are.
BOOL IsWindowVisible(HWND hwnd);
// WM_ENABLE on a change; a disabled window gets no mouse or key input and cannot
// take the focus (disabling the focus window takes the focus away). Answers
// whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
// Widens a client rectangle to the window rectangle of that style: the frame (a
// thick frame 4, a dialog frame 3 for a caption without thick frame or for
// WS_EX_DLGMODALFRAME, a border 1), the caption (SM_CYCAPTION), one menu row
// (SM_CYMENU) with `menu`, the client edge; never the scroll bars.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
// A window's own scroll bars (SB_HORZ, SB_VERT), SM_CXVSCROLL wide and SM_CYHSCROLL
// high in its non-client area; showing or hiding one changes the client area. SB_CTL
// addresses a "ScrollBar" control itself: the five functions below send it the
// SBM_ message of the same work.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw); // the new position
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw); // the previous position
int GetScrollPos(HWND hwnd, int bar);
// The stand-in's own, for the flat scroll bars of platform/comctl: the thickness of a
// window's own bar in its non-client area (SB_VERT its width, SB_HORZ its height),
// 0 for the system's SM_CXVSCROLL or SM_CYHSCROLL; a change frames the window again.
// A bad window: 1400; another bar or a negative size: 87.
BOOL SetScrollBarThickness(HWND hwnd, int bar, int size);
int GetScrollBarThickness(HWND hwnd, int bar); // 0 on failure

inline constexpr LONG OBJID_CLIENT = LONG(0xFFFFFFFC);
inline constexpr LONG OBJID_VSCROLL = LONG(0xFFFFFFFB);
inline constexpr LONG OBJID_HSCROLL = LONG(0xFFFFFFFA);
inline constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x00000001;
inline constexpr DWORD STATE_SYSTEM_PRESSED = 0x00000008;
inline constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x00008000;
// rgstate[0]: the bar; [1] the first arrow, [2] the track before the thumb, [3] the
// thumb, [4] the track after it, [5] the second arrow (INVISIBLE without a thumb).
struct SCROLLBARINFO
{
    DWORD cbSize;      // sizeof(SCROLLBARINFO), else the call fails with ERROR_INVALID_PARAMETER
    RECT rcScrollBar;  // screen coordinates; empty for a bar not shown
    int dxyLineButton; // an arrow's length
    int xyThumbTop;    // the thumb's ends from the bar's start (0 and 0 without a thumb)
    int xyThumbBottom;
    int reserved;
    DWORD rgstate[6];
};
static_assert(sizeof(SCROLLBARINFO) == 60);
// A window's own bar (OBJID_HSCROLL, OBJID_VSCROLL) or a "ScrollBar" control's
// (OBJID_CLIENT): STATE_SYSTEM_INVISIBLE while not shown, STATE_SYSTEM_UNAVAILABLE
// while disabled. Another object, or a control of another class: error 87.
BOOL GetScrollBarInfo(HWND hwnd, LONG object, SCROLLBARINFO* info);

BOOL BringWindowToTop(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// WM_ACTIVATE (WA_INACTIVE) to the window losing activation, then WM_ACTIVATE
// (WA_ACTIVE) to the new one; answers the previous active window.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// True; with one user-interface thread it changes nothing.
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);

// --- Focus, keyboard and mouse ---------------------------------------------------------------

// WM_KILLFOCUS (wParam the new window) to the window losing the focus, then
// WM_SETFOCUS (wParam the old one) to the new one. Answers the previous focus
// window; null (and no change) for a disabled or hidden window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// GetKeyState is platform/keyboard's; this layer installs its provider with the
// keys as of the last key message taken out of the queue (the thread's state):
// high bit down, low bit toggled. GetAsyncKeyState answers the keys as the input
// has them now.
SHORT GetAsyncKeyState(int virtKey);
// The thread's state of all 256 keys, as GetKeyState answers them: the generic
// and the sided codes of Shift, Ctrl and Alt, toggles in the low bit. Setting it
// changes what GetKeyState and TranslateMessage see, not GetAsyncKeyState. False
// with error 87 for a null buffer.
BOOL GetKeyboardState(BYTE* keyState);
BOOL SetKeyboardState(const BYTE* keyState);

// While set, every mouse message goes to the capturing window. WM_CAPTURECHANGED
// (lParam the new one) goes to the window losing it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
static_assert(sizeof(TRACKMOUSEEVENT) == 24);
// TME_LEAVE: one WM_MOUSELEAVE when the pointer leaves the window's client area.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// The cursor shape is the stand-in's own; Qt's cursor is left as it is.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
UINT GetDoubleClickTime(); // 500

inline constexpr DWORD INPUT_MOUSE = 0;
inline constexpr DWORD INPUT_KEYBOARD = 1;
inline constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
inline constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
inline constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001; // wScan is sent behind the 0xE0 prefix
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
inline constexpr DWORD KEYEVENTF_UNICODE = 0x0004;
struct MOUSEINPUT
{
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
struct KEYBDINPUT
{
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
struct INPUT
{
    DWORD type;
    union
    {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
    };
};
static_assert(sizeof(INPUT) == 40);
// Hands the input to Qt's input path, which delivers it as a person's. Absolute
// coordinates are 0..65535 over the screen; relative ones move from the cursor.
// `time` 0 is the current tick count; the time decides double clicks. Answers the
// inputs handed on.
UINT SendInput(UINT count, const INPUT* inputs, int size);

// --- Painting ----------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends a pending WM_PAINT at once.
BOOL UpdateWindow(HWND hwnd);
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_FRAME = 0x0400;
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// GetDC, GetWindowDC, ReleaseDC, BeginPaint and EndPaint are platform/gdi's and
// work on these windows' surfaces. BeginPaint sends WM_ERASEBKGND when erasing was
// asked and validates the window.
inline constexpr DWORD DCX_WINDOW = 0x00000001;
inline constexpr DWORD DCX_CACHE = 0x00000002;
inline constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
inline constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);

// The caret: one for the thread, owned by the window that created it, hidden until
// ShowCaret has answered every HideCaret (a new caret starts hidden once). While
// shown it blinks every GetCaretBlinkTime milliseconds (530 unless set), drawn by
// inverting its rectangle in the owner's surface; BeginPaint takes it off the
// surface and EndPaint puts it back, so a window paints under it. A null bitmap
// (or 1, the grey one) gives a solid caret; other bitmaps are not drawn. It goes
// with its window. Calls naming another window than the owner fail.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y); // client coordinates of the owner
BOOL GetCaretPos(POINT* point);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);

// --- The system's button and static window classes ------------------------------------------

// "Button": check boxes, radio buttons and push buttons, drawn with the look of Qt's
// style. A click (press and release inside, Space while focused, or BM_CLICK) sends
// BN_CLICKED in a WM_COMMAND to the parent; only the automatic styles change their
// check state by themselves: an automatic radio button checks itself and unchecks the
// automatic radio buttons of its group (its siblings from the last one with WS_GROUP
// before it up to the next one with WS_GROUP, in the order they were made). A radio
// button that takes the focus unchecked, but not through a press on it, is clicked
// (BN_CLICKED; the automatic style checks itself), so that moving to it with the keys
// chooses it. Before painting, check boxes and radio buttons ask their parent with
// WM_CTLCOLORSTATIC, push buttons with WM_CTLCOLORBTN. WM_SETTEXT's "&" marks the
// mnemonic; WM_SETFONT sets the caption's font. BM_SETSTYLE (wParam the style, lParam
// TRUE to redraw) replaces the BS_TYPEMASK part of the window's style.
inline constexpr DWORD BS_PUSHBUTTON = 0x00000000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
inline constexpr DWORD BS_CHECKBOX = 0x00000002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
inline constexpr DWORD BS_RADIOBUTTON = 0x00000004;
inline constexpr DWORD BS_3STATE = 0x00000005;
inline constexpr DWORD BS_AUTO3STATE = 0x00000006;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x00000009;
inline constexpr DWORD BS_TYPEMASK = 0x0000000F;
inline constexpr DWORD BS_LEFTTEXT = 0x00000020;
inline constexpr DWORD BS_VCENTER = 0x00000C00;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WPARAM BST_INDETERMINATE = 2;
inline constexpr LRESULT BST_PUSHED = 0x0004;
inline constexpr LRESULT BST_FOCUS = 0x0008;
inline constexpr WORD BN_CLICKED = 0;

// "STATIC": a caption drawn with DrawTextExW (SS_LEFT, SS_CENTER, SS_RIGHT; words wrap)
// on the brush its parent answers to WM_CTLCOLORSTATIC, or, with SS_OWNERDRAW, nothing
// of its own: every paint sends WM_DRAWITEM (ODT_STATIC, the control's id, its client
// rectangle and the paint's device context) to the parent.
// A static window never takes the focus (SetFocus answers null); without SS_NOTIFY it answers WM_NCHITTEST
// with HTTRANSPARENT, so that the mouse reaches the window beneath; with it a press
// sends STN_CLICKED (STN_DBLCLK for a double click) to the parent.
inline constexpr DWORD SS_LEFT = 0x00000000;
inline constexpr DWORD SS_CENTER = 0x00000001;
inline constexpr DWORD SS_RIGHT = 0x00000002;
inline constexpr DWORD SS_OWNERDRAW = 0x0000000D;
inline constexpr DWORD SS_TYPEMASK = 0x0000001F;
inline constexpr DWORD SS_NOPREFIX = 0x00000080;
inline constexpr DWORD SS_NOTIFY = 0x00000100;
inline constexpr WORD STN_CLICKED = 0;
inline constexpr WORD STN_DBLCLK = 1;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;
inline constexpr LRESULT DLGC_STATIC = 0x0100;

inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_DISABLED = 0x0004;
struct DRAWITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
static_assert(sizeof(DRAWITEMSTRUCT) == 64);

// A control's notice to its parent: WM_NOTIFY with the control id in wParam and a
// structure beginning with this header in lParam.
inline constexpr UINT WM_NOTIFY = 0x004E;
struct NMHDR
{
    HWND hwndFrom;
    ULONG_PTR idFrom;
    UINT code;
};
static_assert(sizeof(NMHDR) == 24);

// --- The "Edit" class -------------------------------------------------------------------------
//
// Registered for every process. A single-line edit, or with ES_MULTILINE one of
// several lines (CR LF between them, in and out), drawn into the window's surface
// with the font of WM_SETFONT. Changes of the text by the user, WM_SETTEXT and
// EM_REPLACESEL reach the parent as WM_COMMAND (control id, EN_UPDATE, then EN_CHANGE);
// the clipboard messages exchange CF_UNICODETEXT. A multi-line edit without
// ES_AUTOVSCROLL takes from the user (and EM_REPLACESEL) no text that would add lines
// below its height (EN_MAXTEXT instead); with WS_VSCROLL or WS_HSCROLL its scroll bars
// follow the lines (SB_VERT: a unit a line) and the widest line (SB_HORZ: a unit a
// pixel), and WM_VSCROLL, WM_HSCROLL and the wheel (three lines a notch) scroll it
// (EN_VSCROLL, EN_HSCROLL). With the focus the edit shows the caret at the insertion
// point. ES_UPPERCASE and ES_LOWERCASE convert the letters the user types or pastes
// by Unicode's simple case mapping. Every change of the text through the user or
// EM_REPLACESEL sets the modified flag (EM_GETMODIFY); WM_SETTEXT clears it. Before
// painting the edit asks its parent for its colours: WM_CTLCOLOREDIT while enabled
// and writable, WM_CTLCOLORSTATIC while read-only or disabled; a disabled edit's text
// is COLOR_GRAYTEXT whatever the parent answers.

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
// Kept in the style for whoever answers WM_GETDLGCODE above the edit; the edit's
// own answer holds DLGC_WANTALLKEYS for every multi-line edit.
inline constexpr DWORD ES_WANTRETURN = 0x1000;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_SCROLL = 0x00B5;
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LINEINDEX = 0x00BB;
inline constexpr UINT EM_LINELENGTH = 0x00C1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
// wParam the line (as EM_GETLINECOUNT counts them), lParam the buffer, whose first
// WORD gives its size in characters; answers the characters copied, without a
// terminator (0 for a line that does not exist).
inline constexpr UINT EM_GETLINE = 0x00C4;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr UINT EM_GETMARGINS = 0x00D4;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

inline constexpr WPARAM EC_LEFTMARGIN = 0x0001;
inline constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
// As a margin of EM_SETMARGINS: half the average character width of the edit's font.
inline constexpr WORD EC_USEFONTINFO = 0xFFFF;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400; // the text changed and is about to be drawn
inline constexpr WORD EN_MAXTEXT = 0x0501;
inline constexpr WORD EN_HSCROLL = 0x0601; // the user scrolled through the scroll bar
inline constexpr WORD EN_VSCROLL = 0x0602;

inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;

inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = DLGC_WANTALLKEYS;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// --- The "COMBOBOX" class -----------------------------------------------------------------------
//
// Registered for every process, drawn into the window's surface with the look of Qt's
// combo box. CBS_DROPDOWN and CBS_SIMPLE carry a child "Edit" window for the text;
// the list is a popup of the class "ComboLBox", shown while the box is dropped down
// (for CBS_SIMPLE a child of the box below the field, shown at all times, whose click
// chooses at once: CBN_SELCHANGE, CBN_SELENDOK).
// Outside CBS_SIMPLE the window's height is fixed at the selection field's height
// (CB_GETITEMHEIGHT -1) + 2 x SM_CYEDGE + 2; the height asked for (at creation or by
// SetWindowPos) is the height of the dropped-down control, list included
// (CB_GETDROPPEDCONTROLRECT). CBS_SORT keeps the list in CompareStringW order of the
// user's locale, ignoring case. The choice and the text reach the parent as WM_COMMAND
// (control id, CBN_...): a click on an item of the open list sends CBN_SELCHANGE,
// CBN_CLOSEUP, CBN_SELENDOK; Escape (or WM_CANCELMODE) CBN_CLOSEUP, CBN_SELENDCANCEL.
// With CBS_OWNERDRAWFIXED the parent answers WM_MEASUREITEM once for the selection
// field (itemID -1) and once for the items at creation, and draws every item it shows
// and the selection field (ODS_COMBOBOXEDIT) on WM_DRAWITEM. The edit field asks for
// its colours as an "Edit" does and the list as a "ListBox" does, the box handing
// their WM_CTLCOLOR... requests on to its parent. CB_FINDSTRING finds the next item
// (after wParam, wrapping) that begins with the text, ignoring case; CB_SELECTSTRING
// selects it as CB_SETCURSEL does. CB_LIMITTEXT is the edit field's EM_LIMITTEXT.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;

inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_SETMINVISIBLE = 0x1701;
inline constexpr UINT CB_GETMINVISIBLE = 0x1702;
inline constexpr LRESULT CB_ERR = -1;

inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;

inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;
struct MEASUREITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
static_assert(sizeof(MEASUREITEMSTRUCT) == 32);

struct COMBOBOXINFO
{
    DWORD cbSize; // sizeof(COMBOBOXINFO), else the call fails with ERROR_INVALID_PARAMETER
    RECT rcItem;  // the selection field, client coordinates
    RECT rcButton;
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem; // the edit field; null for CBS_DROPDOWNLIST
    HWND hwndList;
};
static_assert(sizeof(COMBOBOXINFO) == 64);
BOOL GetComboBoxInfo(HWND hwnd, COMBOBOXINFO* info);

constexpr WPARAM MAKEWPARAM(int lo, int hi)
{
    return WPARAM(std::uint32_t(WORD(lo)) | (std::uint32_t(WORD(hi)) << 16));
}

// --- Control colours ---------------------------------------------------------------------------
//
// Before a control paints it asks its parent (a top-level control: its owner) for
// its colours with one of these messages: wParam the paint's device context, lParam
// the control. The parent may set the text and background colours of the device
// context and answers a brush; the control fills its background with the brush and
// draws its text with the colours left in the device context. An answer that is no
// brush counts as none: the control then takes DefWindowProcW's, which is, with the
// device context's text colour COLOR_WINDOWTEXT and its background colour the
// brush's colour: for edits and list boxes the COLOR_WINDOW brush, for scroll bars
// the COLOR_SCROLLBAR brush (so that a "ScrollBar" control looks like a window's own
// bar), for the others the COLOR_BTNFACE brush.
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// --- The "ListBox" class -----------------------------------------------------------------------
//
// Registered for every process ("LISTBOX" too: class names ignore case). Rows of text
// with item data, drawn into the window's surface (or by the parent, owner-drawn),
// from LB_GETTOPINDEX downwards at the summed row heights; with LBS_MULTICOLUMN in
// columns of LB_SETCOLUMNWIDTH pixels, filled top to bottom. LBS_SORT keeps the rows
// in CompareStringW order of the user's locale, ignoring case. One row is the current
// one (the caret, LB_GETCARETINDEX); a single-selection list selects it, while
// LBS_MULTIPLESEL (a click or Space toggles a row) and LBS_EXTENDEDSEL (a click
// selects a row alone, Shift+click the rows from the anchor, Ctrl+click toggles; the
// arrow keys with Shift and Ctrl the same) keep a selected flag per row. Keys: Up,
// Down, Left, Right, PgUp, PgDn, Home, End, Space, and a typed text (characters less
// than a second apart by GetMessageTime) moving to the next row that begins with it;
// the wheel scrolls three rows a notch. With WS_VSCROLL the vertical scroll bar
// follows the rows (SB_VERT, a unit a row), shown only while they do not all fit;
// with WS_HSCROLL the horizontal one follows LB_SETHORIZONTALEXTENT (a unit a pixel)
// or the columns. Without LBS_NOINTEGRALHEIGHT the height of a list of fixed rows
// shrinks to whole rows. The list's changes reach the parent (with LBS_NOTIFY) as
// WM_COMMAND (control id, LBN_...): LBN_SELCHANGE only for a change by the user, never
// for LB_SETCURSEL, LB_SETSEL or LB_SELITEMRANGE. Owner draw: with LBS_OWNERDRAWFIXED
// the parent answers one WM_MEASUREITEM (itemID 0) at creation, with
// LBS_OWNERDRAWVARIABLE one for each row as it is added or inserted (itemID its
// index, itemHeight preset to the list's row height); every row shown is drawn by the
// parent on WM_DRAWITEM (ODT_LISTBOX, ODA_DRAWENTIRE; ODS_SELECTED, ODS_DISABLED, and
// ODS_FOCUS for the caret row while the list has the focus), an empty list with the
// focus once with itemID -1 to draw its focus. Without owner draw the list paints its
// rows with DrawTextExW (DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, tabs with
// LBS_USETABSTOPS), selected rows in COLOR_HIGHLIGHT and COLOR_HIGHLIGHTTEXT, and the
// dotted DrawFocusRect on the caret row while it has the focus. Bad indexes answer
// LB_ERR and change nothing. Owner-drawn rows without LBS_HASSTRINGS hold their item
// data in place of a text (LB_ADDSTRING's lParam), and are not sorted.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;

inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181; // wParam the index, -1 the end
inline constexpr UINT LB_DELETESTRING = 0x0182; // answers the rows left
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;    // multi-selection: wParam on or off, lParam the row (-1: all)
inline constexpr UINT LB_SETCURSEL = 0x0186; // single selection: the row, -1 none
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188; // multi-selection: the caret
inline constexpr UINT LB_GETTEXT = 0x0189;   // copies the text and its terminator
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
// wParam the count, lParam the stops in dialog units (a quarter of the font's average
// character width); none: every 32, one: every stops[0], several: at each.
inline constexpr UINT LB_SETTABSTOPS = 0x0192;
inline constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
inline constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198; // client coordinates, also of rows scrolled away
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SELITEMRANGE = 0x019B; // wParam on or off, lParam MAKELPARAM(first, last)
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0; // a row's with LBS_OWNERDRAWVARIABLE, else all rows'
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
// lParam the client point; the low word of the answer is the nearest row, the high
// word 1 when the point lies outside every row.
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

// --- The "ScrollBar" class ---------------------------------------------------------------------
//
// Registered for every process: a whole scroll bar in the control's client area
// (SBS_HORZ, SBS_VERT), drawn by the painter of the windows' own bars with the brush
// its parent answers to WM_CTLCOLORSCROLLBAR in its track. A press on an arrow or on
// the track beside the thumb sends the parent WM_HSCROLL or WM_VSCROLL (the code in
// the low word of wParam, the control in lParam) at once, again after 400 ms while
// held and then every 50 ms (the control's timers), and SB_ENDSCROLL at the release;
// dragging the thumb sends SB_THUMBTRACK with the position in the high word, then
// SB_THUMBPOSITION and SB_ENDSCROLL at the release. The position moves only when the
// parent sets it. With WS_TABSTOP a press focuses the control, which then answers the
// arrow keys (SB_LINEUP, SB_LINEDOWN), PgUp, PgDn, Home (SB_TOP) and End (SB_BOTTOM),
// and SB_ENDSCROLL when the key goes up.
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;

inline constexpr UINT SBM_SETPOS = 0x00E0; // wParam the position, lParam redraw; answers the previous
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;      // wParam min, lParam max; answers the previous position
inline constexpr UINT SBM_GETRANGE = 0x00E3;      // wParam and lParam: int* for min and max
inline constexpr UINT SBM_ENABLE_ARROWS = 0x00E4; // ESB_...
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
inline constexpr UINT SBM_SETSCROLLINFO =
    0x00E9; // wParam redraw, lParam the SCROLLINFO; answers the position
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// --- Menus -------------------------------------------------------------------------------------
// A menu is a bar (CreateMenu) or a popup (CreatePopupMenu): a list of items, each a
// text, a bitmap, a separator or owner-drawn, with a state and an id, and a submenu
// for an item that opens one. Menus belong to the user-interface thread. A bad
// handle fails with ERROR_INVALID_MENU_HANDLE, an item not found with
// ERROR_MENU_ITEM_NOT_FOUND. Looked up MF_BYCOMMAND, an item is searched for depth
// first: an item's submenu before the item's own id, so the innermost match wins.
// A submenu cannot be placed inside itself or inside one of its own submenus (87).

inline constexpr std::uint32_t ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr std::uint32_t ERROR_MENU_ITEM_NOT_FOUND = 1456;

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;

inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010; // fType, and dwTypeData as the text or bitmap
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;

inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_BITMAP = 0x0004;
inline constexpr UINT MFT_MENUBARBREAK = 0x0020;
inline constexpr UINT MFT_MENUBREAK = 0x0040;
inline constexpr UINT MFT_OWNERDRAW = 0x0100;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MFT_SEPARATOR = 0x0800;
inline constexpr UINT MFT_RIGHTJUSTIFY = 0x4000;

inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_UNCHECKED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = 0x0008;
inline constexpr UINT MFS_HILITE = 0x0080;
inline constexpr UINT MFS_DEFAULT = 0x1000;

// cbSize must be sizeof(MENUITEMINFOW) (80), else the call fails with 87. Read with
// MIIM_STRING (or MIIM_TYPE of a text item), dwTypeData null or cch 0 answers the
// text's length in cch; otherwise at most cch - 1 characters and a terminating
// zero are copied and cch is the number copied.
struct MENUITEMINFOW
{
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    char16_t* dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
static_assert(sizeof(MENUITEMINFOW) == 80);

HMENU CreateMenu();      // a menu bar
HMENU CreatePopupMenu(); // a popup or a submenu
// Destroys the menu and, depth first, every submenu it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu); // sets no error
// `id` is the submenu's handle with MF_POPUP; with MF_OWNERDRAW `text` is kept as the
// item's data, with MF_BITMAP as its bitmap, else it is the item's text.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text);
// Before the item `position` (MF_BYPOSITION; -1 or past the end appends) or before
// the item of that id (MF_BYCOMMAND, in the menu that holds it).
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags); // keeps the item's submenu
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags); // destroys the item's submenu
int GetMenuItemCount(HMENU menu);                       // -1 for a bad handle
// The item's id; -1 for an item with a submenu, a position out of range or a bad
// handle.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position); // null when the item has none
// The item's MF_ state and type flags (with MF_POPUP and, in the high byte, the
// submenu's item count for an item that opens one); -1 when not found.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Both answer the item's previous MF_CHECKED (MF_GRAYED | MF_DISABLED) bits, or -1
// when it is not found.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Makes the item the menu's only MFS_DEFAULT one; item -1 leaves the menu without.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);

// A menu's own settings: of them only its background (MIM_BACKGROUND), the brush a
// bar or popup is filled with before its items (null: the system colour). The brush
// is not copied; it must live as long as the menu uses it.
inline constexpr DWORD MIM_BACKGROUND = 0x00000002;
struct MENUINFO
{
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    HBRUSH hbrBack;
    DWORD dwContextHelpID;
    ULONG_PTR dwMenuData;
};
BOOL SetMenuInfo(HMENU menu, const MENUINFO* info);
BOOL GetMenuInfo(HMENU menu, MENUINFO* info);

// The messages of the menu loop to the window that owns the menu.
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;   // the popup; its position in the low word of lParam
inline constexpr UINT WM_MENUSELECT = 0x011F;      // id (position for a submenu item), MF_ flags; the menu
inline constexpr UINT WM_MENUCHAR = 0x0120;        // a letter no item has: the character, MF_POPUP; the menu
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;   // TRUE for TrackPopupMenu
inline constexpr UINT WM_EXITMENULOOP = 0x0212;    // TRUE for TrackPopupMenu
inline constexpr UINT WM_UNINITMENUPOPUP = 0x0125; // the popup as it closes
// WM_MENUCHAR's answer, in its high word.
inline constexpr WORD MNC_IGNORE = 0;
inline constexpr WORD MNC_CLOSE = 1;
inline constexpr WORD MNC_EXECUTE = 2; // chooses the item of the low word's position
inline constexpr WORD MNC_SELECT = 3;  // selects it

inline constexpr std::uint32_t ERROR_POPUP_ALREADY_ACTIVE = 1446;

// Owner-drawn items (MFT_OWNERDRAW): the owner answers WM_MEASUREITEM (ODT_MENU, the
// item's id and data) once per item when its popup is first shown after a change of
// the menu, and the answered size is the item's as it is (no check-mark width is
// added); WM_DRAWITEM (ODT_MENU, hwndItem the menu handle) draws it with ODS_SELECTED,
// ODS_GRAYED, ODS_DISABLED, ODS_CHECKED and ODS_DEFAULT. Keyboard cues always show,
// so ODS_NOACCEL is never given.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_NOACCEL = 0x0100;

// --- Drawing helpers (the colours are the system colours at the time of the call) ---

// The edges of a rectangle. The outer edge takes the rectangle's outermost pixels and
// the inner one the ring inside it on the sides drawn; an inner edge alone takes the
// outermost pixels in its own colours. Each edge draws its top and left lines first
// and its bottom and right lines after them, so the bottom-left and top-right corners
// have the bottom-right colour. Raised outer COLOR_3DLIGHT / COLOR_3DDKSHADOW, raised
// inner COLOR_BTNHIGHLIGHT / COLOR_BTNSHADOW, sunken outer COLOR_BTNSHADOW /
// COLOR_BTNHIGHLIGHT, sunken inner COLOR_3DDKSHADOW / COLOR_3DLIGHT; BF_SOFT swaps the
// two top-left colours of a raised or a sunken pair; BF_FLAT draws the outer edge in
// COLOR_BTNSHADOW and the inner in COLOR_BTNFACE, BF_MONO in COLOR_WINDOWFRAME and
// COLOR_WINDOW. BF_DIAGONAL is not drawn (FALSE, error 120); a null rectangle is
// error 87.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT BDR_OUTER = 0x0003;
inline constexpr UINT BDR_INNER = 0x000C;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
inline constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
inline constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_RECT = 0x000F;
inline constexpr UINT BF_DIAGONAL = 0x0010;
inline constexpr UINT BF_MIDDLE = 0x0800; // the inside filled with COLOR_BTNFACE (COLOR_WINDOW with BF_MONO)
inline constexpr UINT BF_SOFT = 0x1000;
inline constexpr UINT BF_ADJUST = 0x2000; // the rectangle shrunk by the widths drawn
inline constexpr UINT BF_FLAT = 0x4000;
inline constexpr UINT BF_MONO = 0x8000;
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

// Caption buttons and push buttons (DFC_CAPTION, DFC_BUTTON with DFCS_BUTTONPUSH): a
// soft raised frame with the face inside, sunken when pushed or checked, and the
// caption buttons' glyphs drawn in a square box of side min(width, height) - 8 (at
// least 4, even) in the middle, moved by (1, 1) when pushed. The menus' marks
// (DFC_MENU) are each centred in the rectangle and drawn in the DC's text colour (the
// other pixels are left as they are): DFCS_MENUCHECK the check mark, DFCS_MENUBULLET
// the radio item's bullet, DFCS_MENUARROW the submenu arrow, DFCS_MENUARROWRIGHT the
// arrow mirrored. Scroll-bar parts, popup-menu parts and check and radio boxes are not
// drawn (FALSE, error 120): the scroll bars and those buttons are the window classes'.
inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_MENU = 2;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFC_POPUPMENU = 5;
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr UINT DFCS_CAPTIONMIN = 0x0001;
inline constexpr UINT DFCS_CAPTIONMAX = 0x0002;
inline constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr UINT DFCS_CAPTIONHELP = 0x0004;
inline constexpr UINT DFCS_MENUARROW = 0x0000;
inline constexpr UINT DFCS_MENUCHECK = 0x0001;
inline constexpr UINT DFCS_MENUBULLET = 0x0002;
inline constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100; // the glyph embossed: highlight under shadow
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_TRANSPARENT = 0x0800; // the inside is left as it is
inline constexpr UINT DFCS_HOT = 0x1000;
inline constexpr UINT DFCS_ADJUSTRECT = 0x2000; // the rectangle shrunk to the inside
inline constexpr UINT DFCS_FLAT = 0x4000;       // a one-pixel COLOR_BTNSHADOW frame
inline constexpr UINT DFCS_MONO = 0x8000;
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

// A caption bar: the rectangle filled with the caption colour (a gradient to the
// gradient colour with DC_GRADIENT) and, with DC_TEXT, the window's text in the bold
// caption font, vertically centred from 2 pixels right of the left edge, cut with an
// ellipsis. DC_ICON and DC_BUTTONS draw nothing (the windows here have no icons);
// DC_INBUTTON changes nothing.
inline constexpr UINT DC_ACTIVE = 0x0001;
inline constexpr UINT DC_SMALLCAP = 0x0002;
inline constexpr UINT DC_ICON = 0x0004;
inline constexpr UINT DC_TEXT = 0x0008;
inline constexpr UINT DC_INBUTTON = 0x0010;
inline constexpr UINT DC_GRADIENT = 0x0020;
inline constexpr UINT DC_BUTTONS = 0x1000;
BOOL DrawCaption(HWND hwnd, HDC dc, const RECT* rect, UINT flags);

// An image drawn in a state. The image is made first in a white work bitmap; its
// shape is every pixel that is not white there. DSS_DISABLED paints the shape at
// (x + 1, y + 1) in COLOR_BTNHIGHLIGHT, then at (x, y) in COLOR_BTNSHADOW; DSS_MONO
// paints it with the brush (the DC's text colour without one); DSS_UNION draws the
// image and then every second pixel of the shape (x + y even) in COLOR_HIGHLIGHT;
// DSS_NORMAL draws the image. A zero cx or cy takes the image's own size. DST_TEXT
// and DST_PREFIXTEXT: lParam the text, wParam its length (0: up to the terminator),
// drawn in the DC's font; DST_ICON: lParam the icon; DST_BITMAP: lParam the bitmap;
// DST_COMPLEX: the callback draws at (0, 0) of the DC it is given.
using DRAWSTATEPROC = BOOL (*)(HDC dc, LPARAM lParam, WPARAM wParam, int cx, int cy);
inline constexpr UINT DST_COMPLEX = 0x0000;
inline constexpr UINT DST_TEXT = 0x0001;
inline constexpr UINT DST_PREFIXTEXT = 0x0002;
inline constexpr UINT DST_ICON = 0x0003;
inline constexpr UINT DST_BITMAP = 0x0004;
inline constexpr UINT DSS_NORMAL = 0x0000;
inline constexpr UINT DSS_UNION = 0x0010;
inline constexpr UINT DSS_DISABLED = 0x0020;
inline constexpr UINT DSS_MONO = 0x0080;
inline constexpr UINT DSS_HIDEPREFIX = 0x0200;
inline constexpr UINT DSS_RIGHT = 0x8000; // the text right-aligned in cx
BOOL DrawStateW(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM lParam, WPARAM wParam, int x, int y, int cx,
                int cy, UINT flags);
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM lParam, WPARAM wParam, int x, int y, int cx,
                int cy, UINT flags); // text in Windows-1252

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RECURSE = 0x0001;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002; // the right button chooses too
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// Shows the popup at (x, y) on the screen, placed by the alignment and kept inside
// the work area (where it does not fit below or right of the point it opens above or
// left of it, then it is moved in), and runs the menu loop until an item is chosen
// or the loop is left. The popup is a window of the class "#32768", never activated:
// the owner keeps the activation and the focus, and its key messages and the mouse
// messages of the thread are the loop's; every other message is dispatched as
// usual, so timers, paints, posted and sent messages run on while the popup is
// open. A window procedure's exception closes the popup, ends the loop (with
// WM_EXITMENULOOP) and leaves from here. The owner hears WM_ENTERMENULOOP,
// WM_INITMENUPOPUP, WM_MENUSELECT as the selection moves, WM_MENUCHAR,
// WM_UNINITMENUPOPUP, WM_MENUSELECT (0xFFFF, null menu) and WM_EXITMENULOOP, in that
// order. With TPM_RETURNCMD the call answers the chosen item's id (0: none);
// otherwise it answers nonzero and posts WM_COMMAND (the id, 0) to the owner for a
// chosen item unless TPM_NONOTIFY. While a menu loop of the thread runs, a call
// without TPM_RECURSE fails with ERROR_POPUP_ALREADY_ACTIVE.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Ends the running menu loop as Escape out of every popup would.
BOOL EndMenu();

// The menu bar of a top-level window: it lies in the non-client area below the
// caption (at the top without one), SM_CYMENU high per row, its items wrapping into
// further rows when the window is too narrow; WM_NCHITTEST answers HTMENU over it and
// WM_NCPAINT draws it (COLOR_MENUBAR, each item's text in the menu font with 6
// pixels of room either side, MFT_RIGHTJUSTIFY items at the right end; owner-drawn
// items measured and drawn by the window). SetMenu and DrawMenuBar re-frame the
// window, so its client area follows the bar's rows. A child window has no bar (87).
BOOL SetMenu(HWND hwnd, HMENU menu); // null takes the bar away
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The item's rectangle on the screen; the bar's items only.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rect);
// The bar's keys, in DefWindowProcW: WM_SYSKEYUP of Alt without another key between
// its press and release, or of F10, sends WM_SYSCOMMAND SC_KEYMENU 0 to the
// top-level window; WM_SYSCHAR sends SC_KEYMENU with the character; SC_KEYMENU's
// default runs the bar's loop (WM_ENTERMENULOOP FALSE, WM_INITMENU, then as
// TrackPopupMenu's: Left and Right move along the bar and its popups, Escape closes
// the popup and then leaves the bar). Shift+F10 (WM_SYSKEYDOWN) and VK_APPS
// (WM_KEYUP) send WM_CONTEXTMENU with lParam -1. A left press on the bar posts
// WM_NCLBUTTONDOWN HTMENU, whose default sends WM_SYSCOMMAND SC_MOUSEMENU with the
// point, whose default runs the loop with the item under the point selected and its
// popup open (no item in it selected); a press beside every item does nothing.
// The system menu is not built: GetSystemMenu answers null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// --- Multiple-document interface ----------------------------------------------------

// A frame window holds the "MDICLIENT" window (registered by the layer), made as its
// child with a CLIENTCREATESTRUCT as creation parameter; the documents are child
// windows of that client with WS_EX_MDICHILD, made by WM_MDICREATE or
// CreateMDIWindowW (their CREATESTRUCTW's lpCreateParams is the MDICREATESTRUCTW).
// Each child's id is idFirstChild + its number: 0, 1, 2 … in creation order, closed
// up when a child goes. Arrangement rules, with d = SM_CYCAPTION + SM_CYSIZEFRAME:
// WM_MDICASCADE places the n non-minimised children from the bottom of the z-order
// to the top at (i × d, i × d), each (width − (n − 1) × d) × (height − (n − 1) × d),
// the active one last and on top; WM_MDITILE with MDITILE_VERTICAL gives them n
// equal columns when n ≤ 3, else ⌈√n⌉ columns filled top to bottom with the last
// column taking the rest (MDITILE_HORIZONTAL: the same in rows), the top of the
// z-order first and the remainders of the divisions to the last column or row;
// WM_MDIICONARRANGE lines the minimised children up from the bottom left in cells
// of SM_CXMINSPACING × SM_CYMINSPACING, left to right, then upwards. A minimised
// child is its caption band in such a cell; a maximised one covers the client with
// its caption and frame outside it, the frame's caption reads "frame - [child]" and
// the frame's menu bar carries the child's minimise, restore and close buttons at
// its right. Activation: WM_NCACTIVATE FALSE and WM_MDIACTIVATE (the child losing,
// the child gaining) to the child losing it, then WM_NCACTIVATE TRUE and
// WM_MDIACTIVATE to the child gaining it, which goes to the top of the z-order and
// takes the focus while the frame is active; a maximised active child hands its
// state on to the next one. Destroying the active child activates the next in
// z-order, unless the client is hidden. The window menu ends, while children exist, with a separator and "&1
// title" … "&9 title" (the active one checked) and "&More Windows..." for a tenth
// and more.
inline constexpr DWORD WS_EX_MDICHILD = 0x00000040;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024; // to a child the client maximises
inline constexpr UINT WM_CHILDACTIVATE = 0x0022; // a press into an MDI child
inline constexpr UINT WM_NCACTIVATE = 0x0086;    // to MDI children: the caption's active look
inline constexpr UINT WM_MDICREATE = 0x0220;     // lParam MDICREATESTRUCTW*; answers the child
inline constexpr UINT WM_MDIDESTROY = 0x0221;
inline constexpr UINT WM_MDIACTIVATE = 0x0222; // to the client: wParam the child
inline constexpr UINT WM_MDIRESTORE = 0x0223;
inline constexpr UINT WM_MDINEXT = 0x0224; // wParam the child (0: the active), lParam non-zero: previous
inline constexpr UINT WM_MDIMAXIMIZE = 0x0225;
inline constexpr UINT WM_MDITILE = 0x0226;
inline constexpr UINT WM_MDICASCADE = 0x0227;
inline constexpr UINT WM_MDIICONARRANGE = 0x0228;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229; // lParam BOOL* (may be null): maximised
inline constexpr UINT WM_MDISETMENU = 0x0230;   // wParam the frame's bar, lParam the window menu
inline constexpr UINT WM_MDIREFRESHMENU = 0x0234;
inline constexpr WPARAM MDITILE_VERTICAL = 0;
inline constexpr WPARAM MDITILE_HORIZONTAL = 1;
inline constexpr WPARAM MDITILE_SKIPDISABLED = 2;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_NEXTWINDOW = 0xF040;
inline constexpr UINT SC_PREVWINDOW = 0xF050;
inline constexpr UINT SC_RESTORE = 0xF120;

struct CLIENTCREATESTRUCT
{
    HMENU hWindowMenu;
    UINT idFirstChild;
};
struct MDICREATESTRUCTW
{
    const char16_t* szClass;
    const char16_t* szTitle;
    HINSTANCE hOwner;
    int x; // CW_USEDEFAULT: the next cascade place
    int y;
    int cx; // CW_USEDEFAULT: three quarters of the client
    int cy;
    DWORD style; // WS_MAXIMIZE, WS_MINIMIZE, WS_DISABLED … beside the child's own
    LPARAM lParam;
};
struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

HWND CreateMDIWindowW(const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                      int width, int height, HWND client, HINSTANCE instance, LPARAM param);
// The frame's default: WM_COMMAND of a window-menu item activates its child (the
// "&More Windows..." item opens the list of every child), WM_SETFOCUS passes the
// focus to the active child, WM_SYSCOMMAND SC_NEXTWINDOW/SC_PREVWINDOW cycles, a press
// on a maximised child's bar button sends that child its WM_SYSCOMMAND, WM_SETTEXT
// keeps the frame's own title; WM_SIZE sizes nothing. The rest is DefWindowProcW's.
LRESULT DefFrameProcW(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
// A child's default: WM_SYSCOMMAND SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE
// (WM_CLOSE), SC_NEXTWINDOW, SC_PREVWINDOW; WM_CHILDACTIVATE activates it; WM_SETTEXT
// renames its window-menu item (and the frame's caption while it is maximised).
LRESULT DefMDIChildProcW(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab activate the next,
// Ctrl+Shift+F6 and Ctrl+Shift+Tab the previous; true when it took the key message,
// which is then not to be dispatched.
BOOL TranslateMDISysAccel(HWND client, const MSG* msg);
// The list the "&More Windows..." item opens: called with the client; without one
// the item activates the tenth child. The class library sets its modal list here.
using MdiMoreWindowsHandler = void (*)(HWND client);
void SetMdiMoreWindowsHandler(MdiMoreWindowsHandler handler);

// Suppresses every painting of the window and its descendants (their update areas
// gather; no WM_PAINT or WM_NCPAINT is sent) until LockWindowUpdate(nullptr), after
// which what gathered is painted. One window at a time in the process: a second
// lock fails with last error 0; unlocking with nothing locked succeeds; a locked
// window that is destroyed frees the lock.
BOOL LockWindowUpdate(HWND hwnd);

// --- Sounds ----------------------------------------------------------------------------------

// Rings the desktop's bell through the bell hook (winuser::SetBellHook) with the
// MB_ICON... sound asked for (0xFFFFFFFF: the simple beep); every type rings the
// same bell here. True.
BOOL MessageBeep(UINT type);

// --- What the system needs beyond Windows' functions -------------------------------------------

class IClipboardBackend;

namespace winuser {

// Where MessageBeep rings: null restores the default, the Qt application's beep
// (nothing without one). Answers the hook before (null for the default).
// Process-wide.
using BellHook = void (*)(UINT type);
BellHook SetBellHook(BellHook hook);

// The desktop's clipboard (QClipboard's Clipboard mode) as a backend of
// platform/clipboard (see platform/clipboard.h for the MIME types): what is
// published is offered to the desktop, UTF-8 text also as "text/plain" so that other
// programs take it as text; every change of the desktop's clipboard advances the
// change count. Made on the user-interface thread, where the Qt application lives.
// QClipboard lives on that thread only: there the backend reads and writes the
// desktop directly; called from another thread, it reads the content last seen on
// the user-interface thread and hands what it publishes to that thread's queue.
// Null without a Qt application or off its thread.
std::shared_ptr<IClipboardBackend> CreateDesktopClipboardBackend();

// Lets Qt deliver its events (and with them the thread's queue) for `milliseconds`
// and then what is pending (0: only what is pending); raises an exception a window
// procedure raised meanwhile, which ends the wait. Makes the Qt application when
// there is none.
void ProcessEvents(std::uint32_t milliseconds = 0);
// Runs Qt's event loop until WM_QUIT (whose exit code it answers) or until a window
// procedure raises an exception, which it then raises.
int RunEventLoop();
// The process's mode of typing (off at the start): on, key input posts only the key
// messages and the loop's TranslateMessage posts the characters, with the active
// layout's dead keys, as on Windows; a key-down the loop does not translate types
// nothing and leaves the layout's waiting accent alone. The class library's
// application turns it on when it starts, since its loop translates. Answers the
// mode before.
bool SetTranslateCharacters(bool on);
// The window's X11 window id on Qt's xcb platform; 0 elsewhere or for a hidden or
// child window.
std::uint64_t GetNativeWindowId(HWND hwnd);
// The folder in which the processes of the user publish their top-level windows:
// `kelmar-desktop` in $XDG_RUNTIME_DIR, else `kelmar-desktop-<uid>` in the temporary
// folder. Empty when it is refused (not the user's, or writable by others): then this
// process publishes nothing and sees no other process's windows.
std::string DesktopFolder();

} // namespace winuser

} // namespace platform
