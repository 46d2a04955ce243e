// The multiple-document interface: the "MDICLIENT" window, its WM_MDI… messages, the
// frame's and the children's default procedures and LockWindowUpdate. The client
// keeps its children in number order (their ids) beside the z-order its window
// keeps; the active child is the client's own state, not the focus.
#include "winuser_internal.h"

#include "platform/keyboard.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace platform::winuser {

namespace {

// One of these is kept per client window, created in WM_CREATE and dropped in MdiWindowRemoved.
// Sending a message can run window procedures that destroy windows, so several functions below
// look the state up again with StateOf after a send before using it.
struct ClientState
{
    HWND frame = nullptr;
    HMENU windowMenu = nullptr;
    UINT firstId = 0;
    // The position in this vector fixes both the child's id and its number in the window menu, so
    // MdiChildGone renumbers the ids behind an erased entry. Activation doesn't reorder it.
    std::vector<HWND> children; // number order: children[k] has the id firstId + k
    HWND active = nullptr;
    int nextCascade = 0; // the cascade place of the next child made at CW_USEDEFAULT
    // While the active child is maximised the frame's caption reads
    // "title - [child]"; `title` is the frame's own then.
    bool composed = false;
    std::u16string title;
    // Remembered so that Decorate redraws the bar only when the maximised child changes;
    // BarButtons reads it to decide whether there are buttons to place or hit.
    HWND barChild = nullptr; // the maximised child whose buttons the frame's bar shows
    bool separator = false;  // the window menu has the separator before the list
};

// Map nodes stay in place when other clients are added, so a pointer from StateOf stays good until
// this very client is erased.
std::map<HWND, ClientState> gClients;
// The one window locked by LockWindowUpdate, or null. PaintLocked treats its descendants as locked
// too.
HWND gLocked = nullptr;
MdiMoreWindowsHandler gMoreWindows = nullptr;

constexpr int kListed = 9; // children listed in the window menu before "&More Windows..."

// Returns null for a window that is no MDI client, which is how the other functions tell a client
// from any other window.
ClientState* StateOf(HWND client)
{
    const auto it = gClients.find(client);
    return it == gClients.end() ? nullptr : &it->second;
}

// A child minimised from the maximised state keeps its maximized flag so that Restore can bring it
// back maximised; until then it doesn't count as zoomed.
bool Zoomed(HWND hwnd)
{
    const Wnd* w = FindQuiet(hwnd);
    return w && w->maximized && !w->minimized;
}

SIZE ClientSize(HWND client)
{
    RECT r{};
    GetClientRect(client, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool Listed(const ClientState& s, HWND hwnd)
{
    return std::find(s.children.begin(), s.children.end(), hwnd) != s.children.end();
}

// The client's children in z-order, top first: only the living MDI children.
std::vector<HWND> ZOrder(HWND client, const ClientState& s)
{
    std::vector<HWND> out;
    if (const Wnd* c = FindQuiet(client)) {
        for (HWND h : c->children) {
            const Wnd* w = FindQuiet(h);
            if (w && !w->destroying && Listed(s, h))
                out.push_back(h);
        }
    }
    return out;
}

// --- The window menu -----------------------------------------------------------

void RemoveListing(ClientState& s)
{
    // The menu may have been destroyed since the list was added, in which case there is nothing to
    // take out and only the separator flag is reset.
    Menu* m = s.windowMenu ? FindMenuQuiet(s.windowMenu) : nullptr;
    if (!m) {
        s.separator = false;
        return;
    }
    int first = -1;
    // Going from the end down keeps the positions still to be visited valid after each deletion,
    // and leaves `first` at the topmost entry that was removed.
    for (int i = int(m->items.size()) - 1; i >= 0; --i) {
        const MenuItem& item = m->items[std::size_t(i)];
        // Submenus and separators are skipped whatever their id. With firstId 100 the entries
        // taken out are those with ids 100 to 109, where 109 is the "&More Windows..." one.
        if (!item.sub && !(item.type & MFT_SEPARATOR) && item.id >= s.firstId &&
            item.id <= s.firstId + kListed) {
            DeleteMenu(s.windowMenu, UINT(i), MF_BYPOSITION);
            first = i;
        }
    }
    if (s.separator) {
        // The separator stands just above the list. If entries 4 to 6 were deleted, `first` is 4
        // and the separator is at 3; if no entry was found, the last item of the menu is tried.
        const int at = first >= 0 ? first - 1 : int(m->items.size()) - 1;
        if (at >= 0 && at < int(m->items.size()) && (m->items[std::size_t(at)].type & MFT_SEPARATOR))
            DeleteMenu(s.windowMenu, UINT(at), MF_BYPOSITION);
    }
    s.separator = false;
}

// Rebuilds the whole list from scratch, so it can be called after any change of title, order or
// active child without doubling entries.
void ListChildren(ClientState& s)
{
    RemoveListing(s);
    if (!s.windowMenu || !FindMenuQuiet(s.windowMenu) || s.children.empty())
        return;
    AppendMenuW(s.windowMenu, MF_SEPARATOR, 0, nullptr);
    s.separator = true;
    const std::size_t n = std::min<std::size_t>(s.children.size(), kListed);
    // Produces texts such as "&1 Title", the digit being the mnemonic. The id is firstId plus the
    // index, which DefFrameProcW turns back into the index when the entry is chosen.
    for (std::size_t k = 0; k < n; ++k) {
        const Wnd* w = FindQuiet(s.children[k]);
        std::u16string text = u"&";
        for (char c : std::to_string(k + 1))
            text += char16_t(c);
        text += u' ';
        if (w)
            text += w->text;
        AppendMenuW(s.windowMenu, MF_STRING | (s.children[k] == s.active ? MF_CHECKED : 0),
                    s.firstId + UINT(k), text.c_str());
    }
    if (s.children.size() > kListed)
        AppendMenuW(s.windowMenu, MF_STRING, s.firstId + kListed, u"&More Windows...");
}

// The frame's caption and bar follow the active child's maximised state.
void Decorate(HWND client)
{
    ClientState* s = StateOf(client);
    if (!s || !FindQuiet(s->frame))
        return;
    // Null when there is no active child or when it is in its normal or minimised state; the frame
    // then gets its own title back and loses the bar buttons.
    const HWND zoomed = s->active && Zoomed(s->active) ? s->active : nullptr;
    if (zoomed) {
        // The frame's own title is saved only on entering the composed state. Saving it again
        // later would take "title - [child]" as the title and nest the brackets.
        if (!s->composed) {
            if (const Wnd* f = FindQuiet(s->frame))
                s->title = f->text;
            s->composed = true;
        }
        const Wnd* c = FindQuiet(zoomed);
        const std::u16string text = s->title + u" - [" + (c ? c->text : std::u16string()) + u"]";
        // The default procedure is called directly instead of sending the message, because
        // DefFrameProcW takes a WM_SETTEXT in the composed state as a new title for the frame.
        DefWindowProcW(s->frame, WM_SETTEXT, 0, LPARAM(text.c_str()));
    } else if (s->composed) {
        s->composed = false;
        // A copy, so the text passed on doesn't depend on the client's state staying alive during
        // the call.
        const std::u16string title = s->title;
        DefWindowProcW(s->frame, WM_SETTEXT, 0, LPARAM(title.c_str()));
    }
    if ((s = StateOf(client)) && s->barChild != zoomed) {
        s->barChild = zoomed;
        if (GetMenu(s->frame))
            DrawMenuBar(s->frame);
    }
}

void Refresh(HWND client)
{
    if (ClientState* s = StateOf(client))
        ListChildren(*s);
    Decorate(client);
}

// --- States of a child -----------------------------------------------------------

void Maximize(HWND client, HWND child)
{
    Wnd* w = FindQuiet(child);
    if (!w || Zoomed(child))
        return;
    // A minimised child's rect is its icon cell, so the normal rect stored when it was minimised
    // is kept instead.
    if (!w->minimized)
        w->normal = w->rect;
    w->minimized = false;
    w->style &= ~WS_MINIMIZE;
    // The caption and the frame lie outside the client, so the child's client area
    // is the client's.
    const SIZE area = ClientSize(client);
    // The child is made larger than the client by its own insets and shifted up and left by them.
    // With a client of 600 by 400 and insets of 4, 23, 4 and 4 (left, top, right, bottom), the
    // child is 608 by 427 at (-4, -23), and its client area covers (0, 0) to (600, 400).
    const RECT in = NonClientInsets(*w);
    MINMAXINFO info{};
    info.ptMaxSize = POINT{area.cx + in.left + in.right, area.cy + in.top + in.bottom};
    info.ptMaxPosition = POINT{-in.left, -in.top};
    info.ptMaxTrackSize = info.ptMaxSize;
    // The child's procedure may change the size and position before they are used;
    // DefMDIChildProcW leaves them as filled in here. Only ptMaxSize and ptMaxPosition are read
    // back.
    Send(child, WM_GETMINMAXINFO, 0, LPARAM(&info));
    // The message may have destroyed the child, so the earlier pointer isn't used again.
    if (!(w = FindQuiet(child)))
        return;
    w->maximized = true;
    w->style |= WS_MAXIMIZE;
    PlaceInState(child,
                 RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                      info.ptMaxPosition.y + info.ptMaxSize.y});
}

// Undoes one state at a time: minimised goes back to what it was before, maximised goes to the
// normal rect, and a child in its normal state is left alone.
void Restore(HWND client, HWND child)
{
    Wnd* w = FindQuiet(child);
    if (!w)
        return;
    if (w->minimized) {
        w->minimized = false;
        w->style &= ~WS_MINIMIZE;
        if (w->maximized) {
            // A child minimised from maximised comes back maximised.
            w->maximized = false;
            w->style &= ~WS_MAXIMIZE;
            // Maximize now sees a child that isn't minimised and stores its current rect, still
            // the icon cell, as the normal one. The real normal rect is therefore saved here and
            // put back afterwards.
            const RECT normal = w->normal;
            Maximize(client, child);
            if ((w = FindQuiet(child)) && !w->minimized)
                w->normal = normal;
            return;
        }
    } else if (w->maximized) {
        w->maximized = false;
        w->style &= ~WS_MAXIMIZE;
    } else {
        return;
    }
    PlaceInState(child, w->normal);
}

// The icon cells from the bottom left, left to right and then upwards.
POINT IconCell(HWND client, int index)
{
    const SIZE area = ClientSize(client);
    const int cw = GetSystemMetrics(SM_CXMINSPACING);
    const int ch = GetSystemMetrics(SM_CYMINSPACING);
    // At least one column, even when the client is narrower than a cell. With an area of 600 by
    // 400 and cells of 160 by 28 there are 3 columns, so index 4 is the second cell of the second
    // row from the bottom: x = 160, y = 400 - 2 * 28 = 344.
    const int columns = std::max(1, area.cx / cw);
    return POINT{(index % columns) * cw, area.cy - (index / columns + 1) * ch};
}

void Minimize(HWND client, HWND child)
{
    ClientState* s = StateOf(client);
    Wnd* w = FindQuiet(child);
    if (!s || !w || w->minimized)
        return;
    // A maximised child already has its normal rect stored; its current rect is the maximised one
    // and must not replace it.
    if (!w->maximized)
        w->normal = w->rect;
    POINT at{};
    // Takes the first cell that no other minimised child occupies. Each index gives a different
    // cell and the children are finite, so the search ends, if need be above the client's top
    // edge.
    for (int index = 0;; ++index) {
        at = IconCell(client, index);
        const bool taken = std::any_of(s->children.begin(), s->children.end(), [&](HWND h) {
            const Wnd* o = FindQuiet(h);
            return h != child && o && o->minimized && o->rect.left == at.x && o->rect.top == at.y;
        });
        if (!taken)
            break;
    }
    // The maximized flag is left as it is, which is what lets Restore return to the maximised
    // state.
    w->minimized = true;
    w->style |= WS_MINIMIZE;
    PlaceInState(child, RECT{at.x, at.y, at.x + GetSystemMetrics(SM_CXMINSPACING),
                             at.y + GetSystemMetrics(SM_CYMINSPACING)});
    // The child stays the active one, but if it was maximised the frame must lose the composed
    // caption and the bar buttons.
    Decorate(client);
}

// --- Activation ------------------------------------------------------------------

void Activate(HWND client, HWND child, bool inheritZoom = true)
{
    ClientState* s = StateOf(client);
    if (!s)
        return;
    const HWND old = s->active;
    if (child == old) {
        // Activating the active child again only raises it; no messages are sent and the window
        // menu stays as it is.
        if (child)
            SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    // Read before the messages below, as their handlers may change the old child's state.
    const bool handOn = inheritZoom && old && Zoomed(old);
    if (old && FindQuiet(old)) {
        // The old child hears of the change while the client's state still names it as active, so
        // a WM_MDIGETACTIVE sent from its handler returns the old child.
        Send(old, WM_NCACTIVATE, 0, 0);
        Send(old, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
    }
    if (!(s = StateOf(client)))
        return;
    // Set before the new child is raised or focused, because DefMDIChildProcW calls Activate on
    // WM_SETFOCUS and WM_CHILDACTIVATE for a child that isn't the active one.
    s->active = child;
    if (child && FindQuiet(child)) {
        // The maximised state passes from the old child to the new one, so at most the active
        // child covers the client after a switch; the old one goes back to its normal rect.
        if (handOn && !Zoomed(child)) {
            Maximize(client, child);
            Restore(client, old);
        }
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Send(child, WM_NCACTIVATE, 1, 0);
        Send(child, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
        // The focus follows only if the frame's top-level window is the active window, so
        // activating a child in a background window doesn't take the focus away from another one.
        // A focus already on the child or inside it stays where it is.
        if ((s = StateOf(client)) && s->active == child && FindQuiet(child) &&
            GetActiveWindow() == GetAncestor(client, GA_ROOT)) {
            const HWND focus = GetFocus();
            if (focus != child && !IsChild(child, focus))
                SetFocus(child);
        }
    }
    Refresh(client);
}

// Steps through the z-order. Going forward activates the child below `from` and sends `from` to
// the bottom; going back raises the bottom child. The two are inverse: A B C becomes B C A, and
// going back from there raises A again to give A B C.
void Next(HWND client, HWND from, bool previous)
{
    ClientState* s = StateOf(client);
    if (!s)
        return;
    if (!from)
        from = s->active;
    // A snapshot, since Activate changes the z-order. With fewer than two children there is
    // nothing to switch to.
    const std::vector<HWND> order = ZOrder(client, *s);
    if (order.size() < 2 || !from)
        return;
    if (previous) {
        Activate(client, order.back());
        return;
    }
    const auto at = std::find(order.begin(), order.end(), from);
    // Falls back to the top child when `from` is the last one or isn't in the list.
    const HWND next = at == order.end() || at + 1 == order.end() ? order.front() : *(at + 1);
    Activate(client, next);
    if (FindQuiet(from))
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// --- Arrangement -------------------------------------------------------------------

std::vector<HWND> Arrangeable(HWND client, const ClientState& s, bool skipDisabled)
{
    std::vector<HWND> out;
    for (HWND h : ZOrder(client, s)) {
        const Wnd* w = FindQuiet(h);
        // No null check is needed here, as ZOrder returns only windows it has just found.
        if (!w->minimized && (w->style & WS_VISIBLE) && !(skipDisabled && (w->style & WS_DISABLED)))
            out.push_back(h);
    }
    return out;
}

void RestoreZoomed(HWND client, const ClientState& s)
{
    if (s.active && Zoomed(s.active)) {
        Restore(client, s.active);
        Decorate(client);
    }
}

BOOL Cascade(HWND client)
{
    ClientState* s = StateOf(client);
    if (!s)
        return 0;
    RestoreZoomed(client, *s);
    std::vector<HWND> order = Arrangeable(client, *s, false);
    std::reverse(order.begin(), order.end()); // bottom of the z-order first
    // Moves the active child to the end and keeps the others in order: C B A with B active becomes
    // C A B. As each window is placed at HWND_TOP in turn, the last one ends on top.
    if (const auto a = std::find(order.begin(), order.end(), s->active); a != order.end())
        std::rotate(a, a + 1, order.end()); // the active one last, on top
    const int n = int(order.size());
    if (n == 0)
        return 0;
    const SIZE area = ClientSize(client);
    // The offset between two windows is one caption and one sizing border, so each caption stays
    // visible below the next window.
    const int d = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    // All windows get the same size, chosen so that the last one ends at the client's corner. With
    // 3 windows, a step of 26 and an area of 600 by 400, each is 548 by 348 and the last starts at
    // (52, 52).
    const int cx = std::max(0, area.cx - (n - 1) * d);
    const int cy = std::max(0, area.cy - (n - 1) * d);
    for (int i = 0; i < n; ++i) {
        SetWindowPos(order[std::size_t(i)], HWND_TOP, i * d, i * d, cx, cy, SWP_NOACTIVATE);
    }
    return 1;
}

// `n` cells of a `length` along the tiling's first axis (columns for vertical
// tiling) and the rest along the other, remainders to the last.
std::vector<RECT> TileCells(int n, SIZE area, bool vertical)
{
    std::vector<RECT> cells;
    // Up to three children get a line each; beyond that the lines are the square root rounded up.
    // Seven children give 3 lines with per = 2, so they hold 2, 2 and 3; five give 3 lines with 1,
    // 1 and 3.
    const int lines = n <= 3 ? n : int(std::ceil(std::sqrt(double(n))));
    const int per = n / lines; // children per column (row); the last takes the rest
    const int across = vertical ? area.cx : area.cy;
    const int along = vertical ? area.cy : area.cx;
    for (int line = 0; line < lines; ++line) {
        const int count = line + 1 == lines ? n - per * (lines - 1) : per;
        const int thick = across / lines;
        const int start = line * thick;
        // The last line and the last cell in each line take what the division leaves, so the cells
        // cover the area without gaps: 100 across 3 lines is 33, 33 and 34.
        const int width = line + 1 == lines ? across - start : thick;
        for (int k = 0; k < count; ++k) {
            const int step = along / count;
            const int from = k * step;
            const int length = k + 1 == count ? along - from : step;
            cells.push_back(vertical ? RECT{start, from, start + width, from + length}
                                     : RECT{from, start, from + length, start + width});
        }
    }
    return cells;
}

BOOL Tile(HWND client, WPARAM how)
{
    ClientState* s = StateOf(client);
    if (!s)
        return 0;
    RestoreZoomed(client, *s);
    const std::vector<HWND> order = Arrangeable(client, *s, (how & MDITILE_SKIPDISABLED) != 0);
    if (order.empty())
        return 0;
    const std::vector<RECT> cells =
        TileCells(int(order.size()), ClientSize(client), (how & MDITILE_HORIZONTAL) == 0);
    // TileCells returns exactly one cell per child, so the index is valid for both vectors. The
    // top child of the z-order gets the first cell, and SWP_NOZORDER keeps the stacking.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const RECT& r = cells[i];
        SetWindowPos(order[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 1;
}

BOOL ArrangeIcons(HWND client)
{
    ClientState* s = StateOf(client);
    if (!s)
        return 0;
    int index = 0;
    // Works on a copy of the list, since moving a window can run its procedure. The cells are
    // filled in number order, and only minimised children use one up.
    for (HWND h : std::vector<HWND>(s->children)) {
        const Wnd* w = FindQuiet(h);
        if (!w || !w->minimized)
            continue;
        const POINT at = IconCell(client, index++);
        SetWindowPos(h, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 1;
}

// --- Making children -------------------------------------------------------------------

HWND MakeChild(HWND client, const MDICREATESTRUCTW& mc)
{
    ClientState* s = StateOf(client);
    if (!s) {
        SetLastError(err::InvalidWindowHandle);
        return nullptr;
    }
    const SIZE area = ClientSize(client);
    const int d = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    int x = mc.x, y = mc.y, cx = mc.cx, cy = mc.cy;
    // One default among the two sizes sets both, to three quarters of the client; the other size
    // given by the caller is then ignored. The same holds for x and y below.
    if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT) {
        cx = area.cx * 3 / 4;
        cy = area.cy * 3 / 4;
    }
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        // Each default position is one step further down and right, and starts over at the corner
        // when the child would no longer fit. With an area of 800 by 600, a child of 600 by 450
        // and a step of 26, place 5 still fits (130 + 450 = 580), place 6 doesn't (606) and
        // becomes place 0.
        int k = s->nextCascade;
        if (k * d + cx > area.cx || k * d + cy > area.cy)
            k = 0;
        x = y = k * d;
        s->nextCascade = k + 1;
    }
    // The visible, maximised and minimised bits are taken out for the creation and applied below
    // from mc.style, once the child is in the list and can be handled by Activate, Maximize and
    // Minimize.
    const DWORD style = (mc.style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE | WS_POPUP)) | WS_CHILD |
                        WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                        WS_MAXIMIZEBOX;
    const UINT id = s->firstId + UINT(s->children.size());
    MDICREATESTRUCTW params = mc;
    // The child gets a copy of the MDICREATESTRUCTW as its creation parameter. The copy is local,
    // so the pointer is good only during this call.
    const HWND child = CreateWindowExW(WS_EX_MDICHILD, mc.szClass, mc.szTitle, style, x, y, cx, cy, client,
                                       reinterpret_cast<HMENU>(std::uintptr_t(id)), mc.hOwner, &params);
    if (!child || !(s = StateOf(client)))
        return child;
    s->children.push_back(child);
    ShowWindow(child, SW_SHOWNOACTIVATE);
    if (!FindQuiet(child))
        return nullptr;
    // If the previously active child was maximised, this already maximises the new one, and the
    // Maximize below then returns at once.
    Activate(client, child);
    if (mc.style & WS_MAXIMIZE)
        Maximize(client, child);
    else if (mc.style & WS_MINIMIZE)
        Minimize(client, child);
    Refresh(client);
    // The activation may have run code that destroyed the child, and then the caller gets null
    // instead of a dead handle.
    return FindQuiet(child) ? child : nullptr;
}

} // namespace

// --- The client's procedure --------------------------------------------------------

LRESULT MdiClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The creation parameter may be null; the client then has no window menu and numbers its
        // children from 0.
        const auto* ccs = cs ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr;
        ClientState& s = gClients[hwnd];
        s.frame = GetAncestor(hwnd, GA_PARENT);
        if (ccs) {
            s.windowMenu = ccs->hWindowMenu;
            s.firstId = ccs->idFirstChild;
        }
        return 0;
    }
    case WM_MDICREATE:
        if (!lParam) {
            SetLastError(err::InvalidParameter);
            return 0;
        }
        return LRESULT(MakeChild(hwnd, *reinterpret_cast<const MDICREATESTRUCTW*>(lParam)));
    case WM_MDIDESTROY:
        // This and the next three messages act only on handles in the client's own list, so a
        // foreign or stale handle changes nothing.
        if (ClientState* s = StateOf(hwnd); s && Listed(*s, HWND(wParam)))
            DestroyWindow(HWND(wParam));
        return 0;
    case WM_MDIACTIVATE:
        if (ClientState* s = StateOf(hwnd); s && Listed(*s, HWND(wParam)))
            Activate(hwnd, HWND(wParam));
        return 0;
    case WM_MDIRESTORE:
        if (ClientState* s = StateOf(hwnd); s && Listed(*s, HWND(wParam))) {
            Restore(hwnd, HWND(wParam));
            Decorate(hwnd);
        }
        return 0;
    case WM_MDIMAXIMIZE:
        if (ClientState* s = StateOf(hwnd); s && Listed(*s, HWND(wParam))) {
            const HWND child = HWND(wParam);
            if (s->active != child) {
                // Maximising another child makes it the active one; the old one's
                // maximised state goes with the activation.
                Activate(hwnd, child);
            }
            Maximize(hwnd, child);
            Decorate(hwnd);
        }
        return 0;
    case WM_MDINEXT:
        Next(hwnd, HWND(wParam), lParam != 0);
        return 0;
    case WM_MDITILE:
        return Tile(hwnd, wParam);
    case WM_MDICASCADE:
        return Cascade(hwnd);
    case WM_MDIICONARRANGE:
        ArrangeIcons(hwnd);
        return 0;
    case WM_MDIGETACTIVE: {
        const ClientState* s = StateOf(hwnd);
        const HWND active = s ? s->active : nullptr;
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = active && Zoomed(active);
        return LRESULT(active);
    }
    case WM_MDISETMENU: {
        ClientState* s = StateOf(hwnd);
        if (!s)
            return 0;
        // Read before SetMenu, because the message returns the menu the frame had before.
        const HMENU old = GetMenu(s->frame);
        if (lParam && HMENU(lParam) != s->windowMenu) {
            // The list is taken out of the old window menu before the handle is replaced. This
            // also clears the separator flag, which would otherwise be applied to the new menu.
            RemoveListing(*s);
            s->windowMenu = HMENU(lParam);
        }
        if (wParam)
            SetMenu(s->frame, HMENU(wParam));
        Refresh(hwnd);
        return LRESULT(old);
    }
    case WM_MDIREFRESHMENU: {
        ClientState* s = StateOf(hwnd);
        if (!s)
            return 0;
        Refresh(hwnd);
        if ((s = StateOf(hwnd)) && GetMenu(s->frame))
            DrawMenuBar(s->frame);
        return s ? LRESULT(GetMenu(s->frame)) : 0;
    }
    case WM_SIZE: {
        // A maximised child keeps covering the client.
        ClientState* s = StateOf(hwnd);
        if (s && s->active && Zoomed(s->active)) {
            Wnd* w = FindQuiet(s->active);
            // Clearing the flag gets past Maximize's early return, but Maximize then stores the
            // current, maximised rect as the normal one. The saved rect is put back so that a
            // later restore returns to the right place.
            const RECT normal = w->normal;
            w->maximized = false;
            Maximize(hwnd, s->active);
            if ((w = FindQuiet(s->active)))
                w->normal = normal;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(HDC(wParam), &r, GetSysColorBrush(COLOR_APPWORKSPACE));
        return 1;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// --- The window manager's part ------------------------------------------------------

bool MdiShow(HWND child, int command, BOOL& was)
{
    Wnd* w = FindQuiet(child);
    if (!w || !(w->exStyle & WS_EX_MDICHILD) || !StateOf(w->parent))
        return false;
    const HWND client = w->parent;
    was = (w->style & WS_VISIBLE) != 0;
    switch (UINT(command)) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        Minimize(client, child);
        return true;
    case SW_MAXIMIZE:
        Send(client, WM_MDIMAXIMIZE, WPARAM(child), 0);
        return true;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // A child in its normal state has nothing to restore, so the command is left to the
        // ordinary way of showing a window.
        if (!w->minimized && !w->maximized)
            return false;
        Send(client, WM_MDIRESTORE, WPARAM(child), 0);
        return true;
    default:
        return false;
    }
}

// Takes a child out of the client's list and, if it was the active one, hands the activation to
// the top remaining child. `zoomed` makes that child maximised in turn.
void MdiChildGone(HWND client, HWND child, bool zoomed)
{
    ClientState* s = StateOf(client);
    const Wnd* c = FindQuiet(client);
    if (!s)
        return;
    const auto at = std::find(s->children.begin(), s->children.end(), child);
    if (at == s->children.end())
        return;
    const std::size_t index = std::size_t(at - s->children.begin());
    s->children.erase(at);
    // Keeps the rule that children[k] has the id firstId + k. With ids 100 to 103, losing 101
    // turns 102 into 101 and 103 into 102.
    for (std::size_t k = index; k < s->children.size(); ++k) {
        if (Wnd* w = FindQuiet(s->children[k]))
            w->id = LONG_PTR(s->firstId + k);
    }
    if (!c || c->destroying)
        return;
    // A hidden client (its frame is going) hands the activation on to nobody.
    if (s->active == child && !(c->style & WS_VISIBLE))
        s->active = nullptr;
    if (s->active == child) {
        // Cleared first so that Activate sees no old child and sends no deactivation messages to
        // the one that is gone. It also means no maximised state is inherited, hence the Maximize
        // below.
        s->active = nullptr;
        const std::vector<HWND> order = ZOrder(client, *s);
        if (!order.empty()) {
            Activate(client, order.front());
            if (zoomed)
                Maximize(client, order.front());
        }
    }
    Refresh(client);
}

// Drops what is kept under this handle, so neither the lock nor a client state outlives its
// window. It does nothing for other windows.
void MdiWindowRemoved(HWND hwnd)
{
    if (gLocked == hwnd)
        gLocked = nullptr;
    gClients.erase(hwnd);
}

// Walks up the parents starting with the window itself, so an MDI child is its own answer and a
// control inside it gives the nearest MDI child above.
HWND MdiChildOf(HWND hwnd)
{
    for (const Wnd* w = FindQuiet(hwnd); w; w = w->parent ? FindQuiet(w->parent) : nullptr) {
        if (w->exStyle & WS_EX_MDICHILD)
            return w->hwnd;
    }
    return nullptr;
}

namespace {

// The maximised child's buttons at the right end of the frame's bar (window
// coordinates): minimise, restore, close.
bool BarButtons(const Wnd& frame, RECT (&buttons)[3], HWND& child)
{
    for (const auto& [client, s] : gClients) {
        if (s.frame != frame.hwnd || !s.barChild || !Zoomed(s.barChild))
            continue;
        const RECT bar = MenuBarRect(frame);
        if (bar.bottom <= bar.top)
            return false;
        // Laid out from the right, with a gap of 2 only before the close button. With a menu
        // height of 20 and the bar ending at 600, close spans 582 to 598, restore 564 to 580 and
        // minimise 548 to 564.
        const int size = GetSystemMetrics(SM_CYMENU) - 4;
        int right = bar.right - 2;
        for (int i = 2; i >= 0; --i) {
            buttons[i] = RECT{right - size, bar.top + 2, right, bar.top + 2 + size};
            right -= size + (i == 2 ? 2 : 0);
        }
        child = s.barChild;
        return true;
    }
    return false;
}

// Both tables follow the order of the rectangles from BarButtons, and the painting and the hit
// test use the same index, so the three must be changed together.
constexpr UINT kBarCommands[3] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
constexpr UINT kBarGlyphs[3] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};

} // namespace

void MdiPaintBarButtons(HDC dc, const Wnd& frame, const RECT& bar)
{
    RECT buttons[3];
    HWND child = nullptr;
    if (!BarButtons(frame, buttons, child))
        return;
    for (int i = 0; i < 3; ++i) {
        RECT r = buttons[i];
        // BarButtons works from MenuBarRect, while `bar` gives the place to paint at; the
        // difference between the two corners moves the buttons there.
        OffsetRect(&r, bar.left - MenuBarRect(frame).left, bar.top - MenuBarRect(frame).top);
        DrawFrameButton(dc, r, DFC_CAPTION, kBarGlyphs[i]);
    }
}

// A window counts as locked if it or one of its ancestors is the locked window.
bool PaintLocked(const Wnd& w)
{
    if (!gLocked)
        return false;
    for (const Wnd* v = &w; v; v = v->parent ? FindQuiet(v->parent) : nullptr) {
        if (v->hwnd == gLocked)
            return true;
    }
    return false;
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

HWND CreateMDIWindowW(const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                      int width, int height, HWND client, HINSTANCE instance, LPARAM param)
{
    const MDICREATESTRUCTW mc{className, windowName, instance, x, y, width, height, style, param};
    // Checked before sending, so a window that isn't an MDI client gives an error rather than
    // whatever its procedure returns for the message.
    if (!StateOf(client)) {
        SetLastError(err::InvalidWindowHandle);
        return nullptr;
    }
    return reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, LPARAM(&mc)));
}

LRESULT DefFrameProcW(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam)
{
    ClientState* s = client ? StateOf(client) : nullptr;
    switch (message) {
    case WM_COMMAND:
        // Only menu choices have a zero lParam and a zero high word; notifications from controls
        // and accelerators go on to the default procedure.
        if (s && lParam == 0 && HIWORD(wParam) == 0) {
            const UINT id = LOWORD(wParam);
            if (id >= s->firstId && id <= s->firstId + kListed) {
                const std::size_t k = id - s->firstId;
                if (k == kListed && s->children.size() > kListed && gMoreWindows)
                    gMoreWindows(client);
                else if (k < s->children.size())
                    Activate(client, s->children[k]);
                return 0;
            }
        }
        break;
    case WM_SETFOCUS:
        if (s) {
            // The frame doesn't keep the focus: it goes to the active child, or to the client if
            // there is none or it is hidden.
            if (s->active && IsWindowVisible(s->active))
                SetFocus(s->active);
            else
                SetFocus(client);
            return 0;
        }
        break;
    case WM_SIZE:
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND wParam are used by the system and must be masked
        // off before comparing.
        if (s && ((wParam & 0xFFF0) == SC_NEXTWINDOW || (wParam & 0xFFF0) == SC_PREVWINDOW)) {
            Next(client, nullptr, (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        }
        break;
    case WM_SETTEXT:
        // While the caption is composed, the new text replaces only the frame's own part and
        // Decorate builds the caption again. Otherwise the default procedure sets the text
        // directly.
        if (s && s->composed) {
            s->title = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
            Decorate(client);
            return 1;
        }
        break;
    case WM_NCLBUTTONDOWN:
        if (const Wnd* f = FindQuiet(frame); f && wParam == WPARAM(HTMENU)) {
            RECT buttons[3];
            HWND child = nullptr;
            if (BarButtons(*f, buttons, child)) {
                const POINT origin = WindowOrigin(*f);
                // The message carries screen coordinates and the buttons are in window
                // coordinates, so the window's origin is subtracted. A click that hits no button
                // goes on to the default menu handling.
                const POINT p{GET_X_LPARAM(lParam) - origin.x, GET_Y_LPARAM(lParam) - origin.y};
                for (int i = 0; i < 3; ++i) {
                    if (PtInRect(&buttons[i], p)) {
                        // Goes through the child's own procedure, so the child can handle the
                        // command itself before DefMDIChildProcW does.
                        Send(child, WM_SYSCOMMAND, kBarCommands[i], 0);
                        return 0;
                    }
                }
            }
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(frame, message, wParam, lParam);
}

LRESULT DefMDIChildProcW(HWND child, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Wnd* w = FindQuiet(child);
    const HWND client = w ? w->parent : nullptr;
    ClientState* s = client ? StateOf(client) : nullptr;
    // A window whose parent isn't an MDI client is treated as an ordinary window.
    if (!s)
        return DefWindowProcW(child, message, wParam, lParam);
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize(client, child);
            return 0;
        case SC_MAXIMIZE:
            // Sent to the client rather than calling Maximize, as the client also makes the child
            // active and updates the frame.
            Send(client, WM_MDIMAXIMIZE, WPARAM(child), 0);
            return 0;
        case SC_RESTORE:
            Send(client, WM_MDIRESTORE, WPARAM(child), 0);
            return 0;
        case SC_CLOSE:
            Send(child, WM_CLOSE);
            return 0;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            Next(client, child, (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        default:
            break;
        }
        break;
    case WM_CHILDACTIVATE:
        if (s->active != child)
            Activate(client, child);
        return 0;
    case WM_SETFOCUS:
        // Giving the focus to a child, for example by a click in it, makes it active. The check
        // stops the SetFocus in Activate from starting a second activation.
        if (s->active != child)
            Activate(client, child);
        break;
    case WM_GETMINMAXINFO:
        return 0; // the client filled it with the client's bounds
    case WM_SIZE:
        DefWindowProcW(child, message, wParam, lParam);
        Decorate(client);
        return 0;
    case WM_SETTEXT: {
        // The default procedure runs first, so that the window menu and the frame's caption are
        // rebuilt from the text it leaves.
        const LRESULT r = DefWindowProcW(child, message, wParam, lParam);
        Refresh(client);
        return r;
    }
    default:
        break;
    }
    return DefWindowProcW(child, message, wParam, lParam);
}

BOOL TranslateMDISysAccel(HWND client, const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return 0;
    const ClientState* s = StateOf(client);
    if (!s || !s->active)
        return 0;
    // The high bit means the key is down. Ctrl must be held and Alt must not be.
    if (!(GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000))
        return 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const HWND active = s->active;
    switch (int(msg->wParam)) {
    case VK_F4:
        if (shift)
            return 0;
        Send(active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 1;
    case VK_F6:
    case VK_TAB:
        // Sent to the active child, so it passes through the child's procedure and reaches Next
        // with that child as the starting point.
        Send(active, WM_SYSCOMMAND, shift ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
        return 1;
    default:
        return 0;
    }
}

void SetMdiMoreWindowsHandler(MdiMoreWindowsHandler handler)
{
    gMoreWindows = handler;
}

// Locks one window at a time; null unlocks and succeeds even if nothing was locked.
BOOL LockWindowUpdate(HWND hwnd)
{
    if (!hwnd) {
        const HWND was = gLocked;
        gLocked = nullptr;
        // What gathered meanwhile is painted: the locked window with it, as the
        // area its descendants wanted to paint lies in it.
        if (was && FindQuiet(was) && NextPaintWindow(was))
            InvalidateRect(was, nullptr, 1);
        return 1;
    }
    // A second lock is refused while the first window lives. If that window no longer exists, its
    // lock doesn't stand in the way.
    if (gLocked && FindQuiet(gLocked)) {
        SetLastError(0);
        return 0;
    }
    if (!Find(hwnd))
        return 0;
    gLocked = hwnd;
    return 1;
}

} // namespace platform
