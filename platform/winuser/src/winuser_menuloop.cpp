// The menu loop of TrackPopupMenu on the thread's one pump: it takes the messages
// of the queue itself, keeps the key and mouse input for the menu and dispatches
// everything else.
#include "winuser_internal.h"

#include <cwctype>

namespace platform::winuser {

namespace {

constexpr UINT_PTR kOpenTimer = 0x32768; // a popup's timer: the pointer rested on a submenu item

// One open popup: the loop's own menu first, then each open submenu.
struct Level
{
    // A handle and not a Menu*, because the owner may destroy the menu while it handles a message;
    // ItemAt looks it up afresh each time.
    HMENU menu = nullptr;
    HWND popup = nullptr;
    // -1 while nothing is selected.
    int selected = -1;
};

struct Loop
{
    HWND owner = nullptr;
    // Each level after the first is the submenu of the selected item in the level before it. Keys
    // go to the last one.
    std::vector<Level> levels;
    // In screen coordinates; Mouse compares a release with it.
    POINT opened{};
    bool pressed = false; // a button went down inside the loop
    // Run leaves once this is set; the popups are closed afterwards by Drive.
    bool ended = false;
    UINT chosen = 0;
    // Kept apart from `chosen` because 0 can be an item's id.
    bool hasChoice = false;
    // The bar's loop: the window's bar and its selected item; levels[0] is then the
    // popup of that item when one is open.
    HMENU bar = nullptr;
    int barSelected = -1;
};

// Null while no loop runs. Drive sets it and puts back the previous value, so nested loops unwind
// in order.
Loop* gLoop = nullptr; // the innermost running loop of the user-interface thread

// A greyed item counts as selectable: it can be highlighted, and Choose is what refuses it.
bool Selectable(const MenuItem& item)
{
    return !(item.type & MFT_SEPARATOR);
}

const MenuItem* ItemAt(const Level& level, int index)
{
    // The pointer returned points into the menu's item list, so it must not be used after a Send
    // that lets the owner alter the menu.
    const Menu* m = FindMenuQuiet(level.menu);
    if (!m || index < 0 || std::size_t(index) >= m->items.size())
        return nullptr;
    return &m->items[std::size_t(index)];
}

void SetSelected(Loop& loop, std::size_t at, int index)
{
    Level& level = loop.levels[at];
    // An unchanged selection sends nothing, so the owner gets no repeated WM_MENUSELECT for it.
    if (index == level.selected)
        return;
    level.selected = index;
    SelectInMenuWindow(level.popup, index);
    if (const MenuItem* item = ItemAt(level, index)) {
        // The message names an item with a submenu by its position and others by their id: a
        // submenu at index 2 sends 2.
        const WORD id = WORD(item->sub ? UINT(index) : item->id);
        const WORD flags = WORD((item->state | item->type | (item->sub ? MF_POPUP : 0) | MF_HILITE) & 0xFFFF);
        const HMENU menu = level.menu;
        // Comes last, since the owner's procedure runs inside it and `item` may not outlive that.
        Send(loop.owner, WM_MENUSELECT, WPARAM(id) | (WPARAM(flags) << 16), reinterpret_cast<LPARAM>(menu));
    }
}

// Closes the popups deeper than `keep` levels, innermost first.
void CloseFrom(Loop& loop, std::size_t keep)
{
    while (loop.levels.size() > keep) {
        // Copied and taken off the list before the owner hears of it, so `levels` no longer counts
        // this popup while the message is handled.
        const Level level = loop.levels.back();
        loop.levels.pop_back();
        Send(loop.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), 0);
        // The owner's procedure has just run and may have destroyed the window itself.
        if (level.popup && IsWindow(level.popup))
            DestroyWindow(level.popup);
    }
}

// Opens the submenu of the selected item of level `at`, with its first selectable
// item selected when `selectFirst`.
void OpenSub(Loop& loop, std::size_t at, bool selectFirst);

void Choose(Loop& loop, std::size_t at, int index)
{
    const MenuItem* item = ItemAt(loop.levels[at], index);
    // A separator, a greyed item or an index outside the menu leaves the loop running as it was.
    if (!item || !Selectable(*item) || (item->state & MFS_GRAYED))
        return;
    if (item->sub) {
        // OpenSub goes by the level's selection, not by `index`, which is why Letter selects an
        // item before choosing it.
        OpenSub(loop, at, true);
        return;
    }
    // Only noted here. The command goes out, or is returned, after Drive has closed the popups.
    loop.chosen = item->id;
    loop.hasChoice = true;
    loop.ended = true;
}

void Move(Loop& loop, std::size_t at, int step)
{
    const Level& level = loop.levels[at];
    const Menu* m = FindMenuQuiet(level.menu);
    if (!m || m->items.empty())
        return;
    const int n = int(m->items.size());
    // With nothing selected the walk starts just outside the list: stepping down from -1 reaches
    // 0, stepping up from n reaches n - 1.
    int i = level.selected < 0 ? (step > 0 ? -1 : n) : level.selected;
    // At most n steps, so a menu made of separators alone ends the search with the selection
    // unchanged.
    for (int tries = 0; tries < n; ++tries) {
        // Adding n keeps the remainder from being negative: with n = 4, i = 0 and step -1, -1 + 4
        // gives 3, the last item.
        i = ((i + step) % n + n) % n;
        if (Selectable(m->items[std::size_t(i)])) {
            SetSelected(loop, at, i);
            return;
        }
    }
}

void OpenSub(Loop& loop, std::size_t at, bool selectFirst)
{
    // Leaves exactly the levels up to `at`, so the new popup lands at index `at + 1`.
    CloseFrom(loop, at + 1);
    // A copy, because the push_back below may move the vector's elements.
    const Level parent = loop.levels[at];
    const MenuItem* item = ItemAt(parent, parent.selected);
    if (!item || !item->sub || (item->state & MFS_GRAYED) || !FindMenuQuiet(item->sub))
        return;
    const HMENU sub = item->sub;
    // Sent before the window is made, so the owner can still fill or change the submenu. The
    // handle was copied first because `item` may not survive this.
    Send(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(parent.selected, 0));
    // The owner may have called EndMenu or destroyed the submenu while handling the message, so
    // the state is tested again.
    if (loop.ended || loop.levels.size() != at + 1 || !FindMenuQuiet(sub))
        return;
    RECT beside{};
    GetWindowRect(parent.popup, &beside);
    const RECT itemRect = MenuWindowItemRect(parent.popup, parent.selected);
    Level level;
    level.menu = sub;
    level.popup = OpenMenuWindow(sub, loop.owner, 0, itemRect.top - 3, 0, &beside);
    loop.levels.push_back(level);
    if (selectFirst)
        Move(loop, at + 1, 1);
}

void ShowBarSelection(Loop& loop)
{
    if (Wnd* w = FindQuiet(loop.owner)) {
        w->barSelected = loop.barSelected;
        // Nothing is moved, resized, restacked or activated; SWP_FRAMECHANGED makes the window
        // work out its frame anew, with the new selection already stored.
        SetWindowPos(loop.owner, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

void SelectBar(Loop& loop, int index)
{
    const Menu* m = FindMenuQuiet(loop.bar);
    // Selecting the item already selected is a no-op, so it causes no second repaint or message.
    if (!m || index < 0 || std::size_t(index) >= m->items.size() || index == loop.barSelected)
        return;
    loop.barSelected = index;
    ShowBarSelection(loop);
    const MenuItem& item = m->items[std::size_t(index)];
    const WORD id = WORD(item.sub ? UINT(index) : item.id);
    const WORD flags = WORD((item.state | item.type | (item.sub ? MF_POPUP : 0) | MF_HILITE) & 0xFFFF);
    Send(loop.owner, WM_MENUSELECT, WPARAM(id) | (WPARAM(flags) << 16), reinterpret_cast<LPARAM>(loop.bar));
}

// Opens the popup of the selected bar item below it; an item without one is chosen.
void OpenBarPopup(Loop& loop, bool selectFirst)
{
    CloseFrom(loop, 0);
    const Menu* m = FindMenuQuiet(loop.bar);
    if (!m || loop.barSelected < 0 || std::size_t(loop.barSelected) >= m->items.size())
        return;
    const MenuItem& item = m->items[std::size_t(loop.barSelected)];
    // A greyed bar item stays selected with no popup open, and the loop goes on.
    if (item.state & MFS_GRAYED)
        return;
    if (!item.sub) {
        loop.chosen = item.id;
        loop.hasChoice = true;
        loop.ended = true;
        return;
    }
    const HMENU sub = item.sub;
    const int at = loop.barSelected;
    Send(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(at, 0));
    // The same test as in OpenSub after the owner has run, with no level expected to be open.
    if (loop.ended || !loop.levels.empty() || !FindMenuQuiet(sub))
        return;
    RECT r{};
    GetMenuItemRect(loop.owner, loop.bar, UINT(at), &r);
    // Placed at the item's left edge, directly under its rectangle.
    loop.levels.push_back(Level{sub, OpenMenuWindow(sub, loop.owner, r.left, r.bottom, 0), -1});
    if (selectFirst)
        Move(loop, 0, 1);
}

// Left or Right from the bar's popup (or the bar): the neighbouring bar item, with
// its popup open when one was.
void StepBar(Loop& loop, int step)
{
    const Menu* m = FindMenuQuiet(loop.bar);
    if (!m || m->items.empty())
        return;
    // Must be read before CloseFrom empties the levels.
    const bool open = !loop.levels.empty();
    const int n = int(m->items.size());
    CloseFrom(loop, 0);
    // Wraps at both ends: with three items, -1 from item 0 gives 2. In a bar of one item the
    // selection stays and its popup is opened again.
    SelectBar(loop, ((loop.barSelected + step) % n + n) % n);
    if (open)
        OpenBarPopup(loop, true);
}

char16_t Mnemonic(const std::u16string& text)
{
    // Stops one short of the end, so a trailing '&' marks nothing and `i + 1` can be read. Empty
    // text skips the loop.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return char16_t(std::towlower(wint_t(text[i + 1])));
        // Steps over the second half of "&&", a literal ampersand: "R&&D &Go" gives 'g', not '&'.
        ++i;
    }
    return 0;
}

void Letter(Loop& loop, char16_t c)
{
    // On the bar with no popup open, a letter that matches no item is ignored; the owner is asked
    // only when a popup is open.
    if (loop.levels.empty()) {
        const int index = BarLetter(loop.bar, c);
        if (index >= 0) {
            SelectBar(loop, index);
            OpenBarPopup(loop, true);
        }
        return;
    }
    const std::size_t at = loop.levels.size() - 1;
    const Level& level = loop.levels[at];
    const Menu* m = FindMenuQuiet(level.menu);
    if (!m)
        return;
    const char16_t lower = char16_t(std::towlower(wint_t(c)));
    std::vector<int> matches;
    for (std::size_t i = 0; i < m->items.size(); ++i)
        if (Selectable(m->items[i]) && Mnemonic(m->items[i].text) == lower)
            matches.push_back(int(i));
    // A single match is chosen at once. If it is greyed it is merely selected, since Choose turns
    // it down.
    if (matches.size() == 1) {
        SetSelected(loop, at, matches[0]);
        Choose(loop, at, matches[0]);
        return;
    }
    if (!matches.empty()) {
        // The preset covers the wrap. With matches 1, 4 and 6, a selection of 4 moves to 6, and a
        // selection of 6 finds nothing later and returns to 1.
        int next = matches[0];
        for (int i : matches)
            if (i > level.selected) {
                next = i;
                break;
            }
        SetSelected(loop, at, next);
        return;
    }
    // No item has this letter, so the owner decides: the high word of its answer is the action,
    // the low word an item position.
    const LRESULT answer = Send(loop.owner, WM_MENUCHAR, WPARAM(c) | (WPARAM(MF_POPUP) << 16),
                                reinterpret_cast<LPARAM>(level.menu));
    // The owner has just run; its answer concerns the level it was asked about, so it is dropped
    // if the levels no longer match.
    if (loop.levels.size() != at + 1)
        return;
    const int index = LOWORD(std::uintptr_t(answer));
    switch (HIWORD(std::uintptr_t(answer))) {
    case MNC_CLOSE:
        loop.ended = true;
        break;
    case MNC_EXECUTE:
        SetSelected(loop, at, index);
        Choose(loop, at, index);
        break;
    case MNC_SELECT:
        SetSelected(loop, at, index);
        break;
    default:
        break;
    }
}

void BarKey(Loop& loop, WPARAM vk)
{
    switch (vk) {
    case VK_LEFT:
        StepBar(loop, -1);
        break;
    case VK_RIGHT:
        StepBar(loop, 1);
        break;
    case VK_DOWN:
    case VK_RETURN:
        // An item without a submenu is chosen by this call, so Down and Enter both carry out such
        // an item.
        OpenBarPopup(loop, true);
        break;
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10:
        loop.ended = true;
        break;
    default:
        break;
    }
}

void Key(Loop& loop, WPARAM vk)
{
    // Must come first: with no popup open, `levels.size() - 1` below would wrap round.
    if (loop.bar && loop.levels.empty()) {
        BarKey(loop, vk);
        return;
    }
    const std::size_t at = loop.levels.size() - 1;
    // Applies to the bar's own popup only; in a deeper one Left closes that submenu, further down.
    if (loop.bar && at == 0 && vk == VK_LEFT) {
        StepBar(loop, -1);
        return;
    }
    if (loop.bar && vk == VK_RIGHT) {
        const MenuItem* item = ItemAt(loop.levels[at], loop.levels[at].selected);
        // Right opens a submenu where the selected item has one. Otherwise it moves to the next
        // bar item from whatever depth, closing all the popups on the way.
        if (!item || !item->sub) {
            StepBar(loop, 1);
            return;
        }
    }
    if (loop.bar && at == 0 && vk == VK_ESCAPE) {
        CloseFrom(loop, 0); // back to the bar's selection
        return;
    }
    switch (vk) {
    case VK_UP:
        Move(loop, at, -1);
        break;
    case VK_DOWN:
        Move(loop, at, 1);
        break;
    case VK_RIGHT:
        OpenSub(loop, at, true);
        break;
    case VK_LEFT:
        if (at > 0)
            CloseFrom(loop, at);
        break;
    case VK_RETURN:
        Choose(loop, at, loop.levels[at].selected);
        break;
    case VK_ESCAPE:
        // Escape backs out one level at a time and ends the loop at the first popup. The bar's
        // first popup was dealt with above.
        if (at > 0)
            CloseFrom(loop, at);
        else
            loop.ended = true;
        break;
    case VK_MENU:
    case VK_F10:
        loop.ended = true;
        break;
    default:
        break;
    }
}

bool IsMouse(UINT message)
{
    // A range test over the consecutive mouse message numbers. Run hands these to Mouse and does
    // not dispatch them.
    return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL + 4;
}

bool IsRelease(UINT message, UINT flags)
{
    // The right button chooses only with TPM_RIGHTBUTTON. RunBar passes no flags, so there the
    // left button alone does.
    return message == WM_LBUTTONUP || ((flags & TPM_RIGHTBUTTON) && message == WM_RBUTTONUP);
}

bool IsPress(UINT message)
{
    // Double clicks count because the second of two quick presses may arrive as one instead of as
    // a button-down.
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

void Mouse(Loop& loop, const MSG& msg, UINT flags)
{
    // The signed macros matter: a point left of or above the window has negative client
    // coordinates. Screen coordinates are then used because several windows are tested.
    POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ClientToScreen(msg.hwnd, &at);
    // The innermost popup under the point.
    std::size_t level = loop.levels.size();
    // Counts down without going below zero: for three levels i takes 2, 1, 0. If none matches,
    // `level` keeps the count, meaning "outside".
    for (std::size_t i = loop.levels.size(); i-- > 0;)
        if (InMenuWindow(loop.levels[i].popup, at)) {
            level = i;
            break;
        }
    const bool inside = level < loop.levels.size();
    if (!inside && loop.bar && IsPress(msg.message)) {
        // A press on a bar item opens its popup (or closes the open one).
        for (int i = 0;; ++i) {
            RECT r;
            // The walk has no count of its own; it ends when the rectangle of an item past the
            // last cannot be had.
            if (!GetMenuItemRect(loop.owner, loop.bar, UINT(i), &r))
                break;
            if (PtInRect(&r, at)) {
                loop.pressed = true;
                // Worked out before the next two calls change both things it reads. Pressing the
                // item whose popup is open only closes the popup and leaves the item selected.
                const bool reopen = loop.levels.empty() || i != loop.barSelected;
                CloseFrom(loop, 0);
                SelectBar(loop, i);
                if (reopen)
                    OpenBarPopup(loop, false);
                return;
            }
        }
    }
    const int item = inside ? MenuWindowItemAt(loop.levels[level].popup, at) : -1;
    if (msg.message == WM_MOUSEMOVE) {
        if (!inside || item < 0)
            return;
        const MenuItem* it = ItemAt(loop.levels[level], item);
        // Staying on the selected item leaves its open submenu and a running timer alone.
        if (!it || !Selectable(*it) || item == loop.levels[level].selected)
            return;
        // Popups below this level belong to the item being left.
        CloseFrom(loop, level + 1);
        SetSelected(loop, level, item);
        if (it->sub) {
            // The value used if the system setting is not filled in.
            DWORD delay = 400;
            SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
            // Setting the same id on the same window replaces a running timer, so moving to
            // another submenu item in this popup starts the wait again.
            SetTimer(loop.levels[level].popup, kOpenTimer, delay, nullptr);
        }
        return;
    }
    if (IsPress(msg.message)) {
        // A press only records itself; the choice is made on release, so the pointer can still
        // slide to another item.
        loop.pressed = true;
        if (!inside)
            loop.ended = true; // consumed: the window under the press hears nothing
        return;
    }
    if (IsRelease(msg.message, flags)) {
        // The release of the click that opened the popup where it opened chooses nothing.
        if (!loop.pressed && at.x == loop.opened.x && at.y == loop.opened.y)
            return;
        if (item >= 0)
            Choose(loop, level, item);
    }
}

// The pointer rested on a submenu item: its submenu opens when it is still selected.
bool OpenTimer(Loop& loop, const MSG& msg)
{
    if (msg.message != WM_TIMER || msg.wParam != kOpenTimer)
        return false;
    // A window timer repeats until it is killed, and one firing is enough.
    KillTimer(msg.hwnd, kOpenTimer);
    // Only the innermost popup qualifies: if a submenu was opened by key meanwhile, there is a
    // deeper level and the timer does nothing.
    for (std::size_t i = 0; i < loop.levels.size(); ++i)
        if (loop.levels[i].popup == msg.hwnd && loop.levels.size() == i + 1) {
            OpenSub(loop, i, false);
            break;
        }
    return true;
}

void Run(Loop& loop, UINT flags)
{
    MSG msg;
    while (!loop.ended) {
        const int got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // 0 means WM_QUIT was taken from the queue here; posting it again lets the outer loop
            // end too. A negative result is an error and just leaves.
            if (got == 0)
                PostQuitMessage(int(msg.wParam)); // for the loop outside
            return;
        }
        // The owner's procedure can run during the wait and call EndMenu, so the flag is tested
        // again before the message is acted on.
        if (loop.ended)
            break;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            Key(loop, msg.wParam);
            continue;
        case WM_CHAR:
        case WM_SYSCHAR:
            Letter(loop, char16_t(msg.wParam));
            continue;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
            // Releases and dead keys are swallowed, so the focus window does not get them while
            // the menu is open.
            continue;
        default:
            break;
        }
        if (IsMouse(msg.message)) {
            Mouse(loop, msg, flags);
            continue;
        }
        if (OpenTimer(loop, msg))
            continue;
        // Painting, other timers and the rest still reach their windows while the menu is open.
        DispatchMessageW(&msg);
    }
}

} // namespace

int BarLetter(HMENU bar, char16_t c)
{
    const Menu* m = FindMenuQuiet(bar);
    const char16_t lower = char16_t(std::towlower(wint_t(c)));
    // The first match wins, with no cycling as in a popup. A missing bar skips the loop and gives
    // -1.
    for (std::size_t i = 0; m && i < m->items.size(); ++i)
        if (Selectable(m->items[i]) && Mnemonic(m->items[i].text) == lower)
            return int(i);
    return -1;
}

namespace {

// Runs `loop` as the thread's innermost: WM_ENTERMENULOOP, then `start` opens what
// the loop begins with (false: it could not, and the loop is left at once), the
// loop, and its end. On a procedure's exception the popups close, WM_EXITMENULOOP
// is sent and the exception goes on.
template <class Start>
bool Drive(Loop& loop, UINT flags, Start start)
{
    struct Restore
    {
        Loop* outer;
        // Runs on a normal return and on an exception alike, so `gLoop` does not keep pointing at
        // a Loop that has left the stack.
        ~Restore() { gLoop = outer; }
    } restore{gLoop};
    gLoop = &loop;
    // The messages' wParam: 1 for a popup menu, 0 for the window's bar.
    const WPARAM popup = loop.bar ? 0 : 1;
    auto unselectBar = [&] {
        if (loop.bar) {
            loop.barSelected = -1;
            ShowBarSelection(loop);
        }
    };
    bool started = false;
    try {
        Send(loop.owner, WM_ENTERMENULOOP, popup, 0);
        // Called inside the try and with `gLoop` set, so EndMenu works while the first popup is
        // being opened.
        started = start();
        if (started)
            Run(loop, flags);
        CloseFrom(loop, 0);
        unselectBar();
        // Flags of 0xFFFF with a null menu are how WM_MENUSELECT says the menu has closed.
        Send(loop.owner, WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0);
        Send(loop.owner, WM_EXITMENULOOP, popup, 0);
    } catch (...) {
        // Here the windows go without WM_UNINITMENUPOPUP, unlike in CloseFrom, which would call
        // the owner for each one.
        for (const Level& level : loop.levels)
            if (level.popup && IsWindow(level.popup))
                DestroyWindow(level.popup);
        loop.levels.clear();
        unselectBar();
        Send(loop.owner, WM_EXITMENULOOP, popup, 0);
        throw;
    }
    return started;
}

// The bar's loop with the item `first` selected and, with `open`, its popup open
// (its first item selected with `selectFirst`).
void RunBar(HWND window, HMENU bar, int first, bool open, bool selectFirst)
{
    Loop loop;
    loop.owner = window;
    loop.bar = bar;
    // No click position is known for the bar, so this point stands in for it in Mouse's release
    // test.
    loop.opened = POINT{-1, -1};
    Drive(loop, 0, [&] {
        Send(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        // Must come before OpenBarPopup, which opens the popup of the item selected in the loop.
        SelectBar(loop, first);
        if (open)
            OpenBarPopup(loop, selectFirst);
        return true;
    });
    // Posted after Drive has returned, so the command is handled with the popups closed and
    // `gLoop` restored.
    if (loop.hasChoice)
        PostMessageW(window, WM_COMMAND, WPARAM(WORD(loop.chosen)), 0);
}

HMENU BarOf(HWND window)
{
    Wnd* w = FindQuiet(window);
    // No bar loop starts while another menu loop runs, nor on a bar without items.
    if (!w || !w->menu || !FindMenuQuiet(w->menu) || gLoop || GetMenuItemCount(w->menu) <= 0)
        return nullptr;
    return w->menu;
}

} // namespace

void RunBarLoop(HWND window, char16_t letter)
{
    const HMENU bar = BarOf(window);
    // Without a letter the first item is selected and no popup opens; with one, the matching
    // item's popup opens as well.
    const int first = bar && letter ? BarLetter(bar, letter) : 0;
    if (!bar || first < 0)
        return; // no item of that letter: nothing happens
    RunBar(window, bar, first, letter != 0, true);
}

void RunBarLoopAt(HWND window, POINT screen)
{
    const HMENU bar = BarOf(window);
    if (!bar)
        return;
    for (int i = 0;; ++i) {
        RECT r;
        // The items have run out: the point lies on none of them and no loop starts.
        if (!GetMenuItemRect(window, bar, UINT(i), &r))
            return;
        if (PtInRect(&r, screen)) {
            RunBar(window, bar, i, true, false);
            return;
        }
    }
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect)
{
    if (!FindMenu(menu))
        return 0;
    if (!IsWindow(owner)) {
        SetLastError(1400);
        return 0;
    }
    // A menu opened from within another's loop needs TPM_RECURSE; otherwise the running loop is
    // left as it is.
    if (gLoop && !(flags & TPM_RECURSE)) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return 0;
    }
    Loop loop;
    loop.owner = owner;
    loop.opened = POINT{x, y};
    const bool opened = Drive(loop, flags, [&] {
        Send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        if (!FindMenuQuiet(menu))
            return false; // destroyed by its owner meanwhile
        // The submenu levels are added later by OpenSub; this first one starts with nothing
        // selected.
        loop.levels.push_back(Level{menu, OpenMenuWindow(menu, owner, x, y, flags), -1});
        return true;
    });
    if (!opened)
        return 0;
    // The caller gets the id itself and no WM_COMMAND is posted. 0 comes back when nothing was
    // chosen.
    if (flags & TPM_RETURNCMD)
        return loop.hasChoice ? BOOL(loop.chosen) : 0;
    // The result below is 1 even when the menu was dismissed without a choice; it says that the
    // menu was shown.
    if (loop.hasChoice && !(flags & TPM_NONOTIFY))
        PostMessageW(owner, WM_COMMAND, WPARAM(WORD(loop.chosen)), 0);
    return 1;
}

HMENU GetSystemMenu(HWND, BOOL)
{
    return nullptr;
}

BOOL EndMenu()
{
    if (!gLoop)
        return 0;
    // Ends the innermost loop alone; with nested menus the outer ones go on.
    gLoop->ended = true;
    PostMessageW(gLoop->owner, WM_NULL, 0, 0); // wakes the loop's wait
    return 1;
}

} // namespace platform
