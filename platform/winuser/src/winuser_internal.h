// The windows behind the handles and what the units of the window manager share.
// Everything here belongs to the user-interface thread.
#pragma once

#include "platform/winuser.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace platform::winuser {

struct Class
{
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::atomic<int> windows{0}; // windows of any thread (hidden top-level ones of other threads too)
};

struct ScrollBar
{
    bool enabled = true;
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int track = 0;
};

class Widget; // the Qt widget of a shown window (winuser_qtbridge)

struct Wnd
{
    HWND hwnd = nullptr;
    std::shared_ptr<Class> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;      // a child's parent
    HWND owner = nullptr;       // a top-level window's owner
    std::vector<HWND> children; // top of the z-order first
    std::u16string text;
    RECT rect{};   // in the parent's client coordinates; the screen's for a top-level window
    RECT client{}; // in the window's own coordinates (0, 0 its top-left corner)
    std::vector<unsigned char> extra;
    ScrollBar bars[2];
    // The own bars' thickness in the non-client area (the vertical bar's width, the
    // horizontal bar's height); 0: the system's metric.
    int barSize[2] = {0, 0};
    bool messageOnly = false;
    // A hidden top-level window made on a thread other than the user-interface
    // thread: listed among the top-level windows, but without a widget (as a
    // message-only window), so it is never shown on the screen.
    bool threadTop = false;
    bool created = false;    // WM_NCCREATE has answered
    bool destroying = false; // WM_DESTROY has been sent
    bool minimized = false;
    bool maximized = false;       // it keeps `normal` as the rectangle to restore
    bool captionInactive = false; // WM_NCACTIVATE FALSE: the caption in its inactive colours
    RECT normal{};
    // Painting.
    bool hasUpdate = false;
    RECT update{}; // client coordinates
    bool erase = false;
    bool frameDirty = true; // WM_NCPAINT is due
    bool noRedraw = false;  // WM_SETREDRAW FALSE: invalidating adds nothing to the update area
    HBITMAP surface = nullptr;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    Widget* widget = nullptr;
    // Input.
    bool trackLeave = false;
    // A top-level window's menu bar (SetMenu) and its selected item (-1: none).
    HMENU menu = nullptr;
    int barSelected = -1;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    // Shown on the screen by its own flags: a minimised MDI child stays as its icon.
    bool Shown() const { return (style & WS_VISIBLE) && (!minimized || (exStyle & WS_EX_MDICHILD)); }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
};

// A menu and its items (winuser_menu). `changes` counts every change of the menu's
// items, so that what was measured for a shown popup can tell it is stale.
struct MenuItem
{
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    ULONG_PTR data = 0;
    std::u16string text;
    HBITMAP bitmap = nullptr; // hbmpItem, or MFT_BITMAP's bitmap
};
struct Menu
{
    HMENU handle = nullptr;
    bool bar = false;
    std::vector<MenuItem> items;
    std::uint64_t changes = 0;
    // The owner's answers to WM_MEASUREITEM, per item, as of `measuredAt` changes.
    std::vector<SIZE> measured;
    std::uint64_t measuredAt = ~std::uint64_t(0);
    HBRUSH background = nullptr; // MIM_BACKGROUND's, not owned; null: the system colour
};
Menu* FindMenu(HMENU menu);      // null with error 1401
Menu* FindMenuQuiet(HMENU menu); // sets no error

// The window table (classes: winuser_classes; windows: winuser_windows).
Wnd* Find(HWND hwnd);           // null with error 1400
Wnd* FindQuiet(HWND hwnd);      // sets no error
std::vector<HWND>& TopLevels(); // top of the z-order first
// The hidden top-level windows of other threads, newest first (a copy).
std::vector<HWND> ThreadTopLevels();
std::shared_ptr<Class> FindClass(const char16_t* nameOrAtom, HINSTANCE instance);
std::u16string Widen(const char* text); // Windows-1252
std::string Narrow(std::u16string_view text);

bool SameName(std::u16string_view a, std::u16string_view b); // ignoring case
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// The desktop of the user's processes (winuser_desktop). The owner thread of a
// top-level window publishes it when it is made, its text when it changes, and
// takes it back when it goes.
inline constexpr UINT kDesktopCall = 0xFFFF0001; // a call on the owner thread; never a Windows message
void PublishWindow(HWND hwnd, std::uint32_t threadId, const std::u16string& className,
                   const std::u16string& text);
void PublishText(HWND hwnd, const std::u16string& text);
void UnpublishWindow(HWND hwnd);
bool PublishedText(HWND hwnd, std::u16string& text); // false for a window not published (yet)
LRESULT RunDesktopCall(LPARAM id);
bool IsForeign(HWND hwnd); // a window of another process
namespace remote {
// The other processes' top-level windows, in process-id order.
void Enumerate(std::vector<HWND>& out);
bool ClassName(HWND hwnd, std::u16string& name);
bool Text(HWND hwnd, std::u16string& text);
bool Visible(HWND hwnd);
BOOL SetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL Show(HWND hwnd, int command);
BOOL Foreground(HWND hwnd);
// Sets the last error.
bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, LRESULT* result);
} // namespace remote

// Geometry (winuser_geometry).
RECT NonClientInsets(const Wnd& w); // left, top, right, bottom widths
// The frame's width on each side for a style: thick 4, dialog 3, border 1, or none.
int FrameWidth(DWORD style, DWORD exStyle, bool child);
RECT MenuBarRect(const Wnd& w);            // window coordinates; empty without a bar
POINT ClientOrigin(const Wnd& w);          // the client area's top-left corner on the screen
POINT WindowOrigin(const Wnd& w);          // the window's top-left corner on the screen
bool Visible(const Wnd& w);                // it and its ancestors
void CalcClient(Wnd& w);                   // WM_NCCALCSIZE
void PlaceWidget(Wnd& w);                  // the widget where the window lies
RECT ScrollBarRect(const Wnd& w, int bar); // window coordinates; empty without the bar
int BarThickness(const Wnd& w, int bar);   // SB_VERT: the width, SB_HORZ: the height
// Where a window newly in a sibling list goes, first of its band: a top-level window
// that is not topmost below every topmost one.
void InsertOnTop(std::vector<HWND>& list, const Wnd& w);
// Puts a window into its sibling list after `insertAfter` (HWND_TOP: first of its band;
// HWND_TOPMOST, HWND_NOTOPMOST: into or out of the topmost band), the widgets after it.
void Reorder(Wnd& w, HWND insertAfter);
// The WM_SIZE kind of a window's state: SIZE_MINIMIZED, SIZE_MAXIMIZED or SIZE_RESTORED.
WPARAM SizeKind(const Wnd& w);
// Moves a window to `r` for the state just set on it (minimised, maximised, restored)
// and tells that state by WM_SIZE: WM_WINDOWPOSCHANGED's default does when the client
// area's size changed, this when it kept its size.
void PlaceInState(HWND hwnd, const RECT& r);
// WM_WINDOWPOSCHANGED's flag of a change that left the client area's size as it was
// (the window's own size may not have changed either, but its frame may have).
inline constexpr UINT kNoClientSize = 0x0800;

// Painting (winuser_paint).
void EnsureSurface(Wnd& w);
void InvalidateWhole(Wnd& w, bool erase);
void PaintNow(Wnd& w); // WM_NCPAINT and WM_PAINT when due
void DefNcPaint(Wnd& w);
void DefEraseBackground(Wnd& w, HDC hdc);

// A scroll bar's pieces along its length, in pixels from its start: an arrow at
// each end, the track between them, and the thumb in the track when it has one.
struct ScrollBarLayout
{
    int length = 0;
    int arrow = 0;
    int track = 0; // between the arrows
    bool hasThumb = false;
    int thumbAt = 0;
    int thumb = 0;
    int span = 1; // the positions the thumb can take, less one
};
ScrollBarLayout LayOutScrollBar(const RECT& r, bool vertical, const ScrollBar& sb);
// The painter of the windows' own bars and of the "ScrollBar" control; the track is
// filled with `track`. `thumbAt` (not negative) places a dragged thumb there.
void PaintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollBar& sb, HBRUSH track,
                    int thumbAt = -1);
// SetScrollInfo's and GetScrollInfo's work on one bar; answers the new position.
int ApplyScrollInfo(ScrollBar& sb, const SCROLLINFO& info);
void ReadScrollInfo(const ScrollBar& sb, SCROLLINFO& info);
// GetScrollBarInfo's answer for a bar at `screen` (empty when not shown).
void FillScrollBarInfo(const RECT& screen, bool vertical, bool shown, const ScrollBar& sb,
                       SCROLLBARINFO& info);
// The "ScrollBar" control's part (winuser_scrollbar): false for a window of another class.
bool ScrollControlInfo(Wnd& w, SCROLLBARINFO& info);

// Control colours: the brush the control's parent (or `asked`) answers to the
// WM_CTLCOLOR... request, DefWindowProcW's when it answers no brush.
HBRUSH ControlBrush(HWND control, HDC hdc, UINT message, HWND asked = nullptr);
LRESULT DefControlColour(HDC hdc, UINT message);
void InstallSurfaceHook();
// A window of the thread waiting for WM_PAINT (within: it or one of its descendants).
HWND NextPaintWindow(HWND within = nullptr);
void ReleaseSurface(Wnd& w);

// Input (winuser_input).
void ForgetInputOf(HWND hwnd); // a window goes: its focus, capture, activation

// The caret (winuser_caret): off the owner's surface while it paints.
void CaretPaintBegins(HWND hwnd);
void CaretPaintEnds(HWND hwnd);
void ForgetCaretOf(HWND hwnd);
struct MouseEvent
{
    UINT kind; // WM_MOUSEMOVE, WM_LBUTTONDOWN, ... (the down forms for presses)
    POINT screen;
    WPARAM keys; // MK_ flags after the event
    int wheel;
    DWORD time;
};
void RouteMouse(const MouseEvent& event);
struct KeyEvent
{
    bool down;
    int vk;
    char16_t unicode; // KEYEVENTF_UNICODE's character, else 0
    bool autoRepeat;
    DWORD scan;
    DWORD time;
};
void RouteKey(const KeyEvent& event);
// A key message reaches its window: the thread's key state takes its change.
void KeyMessageArrives(HWND hwnd, UINT message, WPARAM wParam);
// A message is taken out of the queue: the thread's key state takes a key
// message's change then already, as on Windows, so that a loop's filter and
// TranslateMessage see the keys as of that message even when it is never
// dispatched.
void MessageRetrieved(const MSG& msg);
void SetLastInput(DWORD time, POINT screen);
void InstallKeyState();

// The system's window classes, registered with the first class look-up: each a
// name, a procedure and class styles (kSystemClasses in winuser_classes).
struct SystemClass
{
    const char16_t* name;
    WNDPROC proc;
    UINT style;
};
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);     // winuser_button
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);     // winuser_static
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);       // winuser_edit
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);   // winuser_combobox
LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // winuser_combobox
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);    // winuser_listbox
LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // winuser_scrollbar
LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam); // winuser_menuwindow
LRESULT MdiClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // winuser_mdi

// The multiple-document layer's part in the window manager (winuser_mdi).
// ShowWindow of an MDI child: true when the layer did it (minimise, maximise,
// restore), with ShowWindow's answer in `was`.
bool MdiShow(HWND child, int command, BOOL& was);
// After an MDI child of `client` was destroyed: the list, the numbers, the menu and
// the activation follow.
void MdiChildGone(HWND client, HWND child, bool zoomed);
// A window leaves the table: the lock and the layer's state of a client go with it.
void MdiWindowRemoved(HWND hwnd);
// The nearest MDI child that is `hwnd` or holds it; null when there is none.
HWND MdiChildOf(HWND hwnd);
// A frame's bar while its active child is maximised: the child's minimise, restore
// and close buttons at the bar's right (`bar` in the DC's coordinates).
void MdiPaintBarButtons(HDC dc, const Wnd& frame, const RECT& bar);
// True when painting of the window is held by LockWindowUpdate.
bool PaintLocked(const Wnd& w);

// The popup windows of menus (winuser_menuwindow): one is opened for a menu, placed
// at (x, y) by TrackPopupMenu's alignment flags inside the work area, shown without
// being activated; a submenu's `beside` is its parent popup's rectangle on the
// screen, and it opens right of it (left when there is no room) with its top at y.
HWND OpenMenuWindow(HMENU menu, HWND owner, int x, int y, UINT flags, const RECT* beside = nullptr);
RECT MenuWindowItemRect(HWND popup, int index); // on the screen
// A menu bar `width` wide: its items' rectangles from the bar's top-left corner, in
// rows of SM_CYMENU; the owner measures its owner-drawn items.
struct BarLayout
{
    std::vector<RECT> items;
    int rows = 1;
};
BarLayout LayOutBar(HMENU menu, int width, HWND owner);
// The bar's menu loop of a window with a bar (winuser_menuloop), from SC_KEYMENU:
// letter 0 selects the first item, else the item of that "&" letter opens.
void RunBarLoop(HWND window, char16_t letter);
// The same from a press on the bar at `screen`: its item selected, its popup open.
void RunBarLoopAt(HWND window, POINT screen);
int BarLetter(HMENU bar, char16_t c); // the item's position, -1 for none
void PaintBar(HDC dc, HMENU menu, const RECT& bar, int selected, HWND owner); // `bar` in the DC's coordinates
int MenuWindowItemAt(HWND popup, POINT screen); // the item's position, -1 for none
bool InMenuWindow(HWND popup, POINT screen);
void SelectInMenuWindow(HWND popup, int index); // -1: none

// The texts of list items (winuser_items), compared as CompareStringW does for the
// user's locale, ignoring case.
int CompareItemTexts(const std::u16string& a, const std::u16string& b); // <0, 0, >0
bool BeginsWith(const std::u16string& text, std::u16string_view prefix);
// The place of a new text among `count` texts kept in that order: after those that
// compare less or equal, found by halving.
template <typename TextAt>
int SortedPlace(int count, const std::u16string& text, TextAt textAt)
{
    int low = 0, high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (CompareItemTexts(text, textAt(mid)) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}
// The cell height of a font (null: the system font).
int FontHeight(HFONT font);

// The Qt side (winuser_qtbridge).
void EnsureApplication();
bool IsUiThread(); // the thread of the Qt application
bool HasApplication();
void CreateWidget(Wnd& w);
void DestroyWidget(Wnd& w);
void ReparentWidget(Wnd& w); // after the window's parent changed
void ShowWidget(Wnd& w, bool show, bool activate);
void UpdateWidget(Wnd& w); // shows the surface again at the next frame
void RaiseWidget(Wnd& w);
void GrabMouse(Wnd* w); // null: release
// An exception raised while Qt delivered an event: kept, then raised by the pump.
void Keep(std::exception_ptr error);
void RaiseKept();
// Delivers a mouse or key event through Qt (SendInput).
void DeliverMouse(HWND topLevel, const MouseEvent& event, UINT qtType, int qtButton);
void DeliverKey(HWND topLevel, const KeyEvent& event);

// DrawFrameControl's caption buttons and push buttons (the menus' marks are drawn
// with the menus).
BOOL DrawFrameButton(HDC dc, RECT& rect, UINT type, UINT state);

} // namespace platform::winuser
