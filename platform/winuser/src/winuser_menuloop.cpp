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
    HMENU menu = nullptr;
    HWND popup = nullptr;
    int selected = -1;
};

struct Loop
{
    HWND owner = nullptr;
    std::vector<Level> levels;
    POINT opened{};
    bool pressed = false; // a button went down inside the loop
    bool ended = false;
    UINT chosen = 0;
    bool hasChoice = false;
};

Loop* gLoop = nullptr; // the innermost running loop of the user-interface thread

bool Selectable(const MenuItem& item)
{
    return !(item.type & MFT_SEPARATOR);
}

const MenuItem* ItemAt(const Level& level, int index)
{
    const Menu* m = FindMenuQuiet(level.menu);
    if (!m || index < 0 || std::size_t(index) >= m->items.size())
        return nullptr;
    return &m->items[std::size_t(index)];
}

void SetSelected(Loop& loop, std::size_t at, int index)
{
    Level& level = loop.levels[at];
    if (index == level.selected)
        return;
    level.selected = index;
    SelectInMenuWindow(level.popup, index);
    if (const MenuItem* item = ItemAt(level, index)) {
        const WORD id = WORD(item->sub ? UINT(index) : item->id);
        const WORD flags = WORD((item->state | item->type | (item->sub ? MF_POPUP : 0) | MF_HILITE) & 0xFFFF);
        const HMENU menu = level.menu;
        Send(loop.owner, WM_MENUSELECT, WPARAM(id) | (WPARAM(flags) << 16), reinterpret_cast<LPARAM>(menu));
    }
}

// Closes the popups deeper than `keep` levels, innermost first.
void CloseFrom(Loop& loop, std::size_t keep)
{
    while (loop.levels.size() > keep) {
        const Level level = loop.levels.back();
        loop.levels.pop_back();
        Send(loop.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), 0);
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
    if (!item || !Selectable(*item) || (item->state & MFS_GRAYED))
        return;
    if (item->sub) {
        OpenSub(loop, at, true);
        return;
    }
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
    int i = level.selected < 0 ? (step > 0 ? -1 : n) : level.selected;
    for (int tries = 0; tries < n; ++tries) {
        i = ((i + step) % n + n) % n;
        if (Selectable(m->items[std::size_t(i)])) {
            SetSelected(loop, at, i);
            return;
        }
    }
}

void OpenSub(Loop& loop, std::size_t at, bool selectFirst)
{
    CloseFrom(loop, at + 1);
    const Level parent = loop.levels[at];
    const MenuItem* item = ItemAt(parent, parent.selected);
    if (!item || !item->sub || (item->state & MFS_GRAYED) || !FindMenuQuiet(item->sub))
        return;
    const HMENU sub = item->sub;
    Send(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(parent.selected, 0));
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

char16_t Mnemonic(const std::u16string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return char16_t(std::towlower(wint_t(text[i + 1])));
        ++i;
    }
    return 0;
}

void Letter(Loop& loop, char16_t c)
{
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
    if (matches.size() == 1) {
        SetSelected(loop, at, matches[0]);
        Choose(loop, at, matches[0]);
        return;
    }
    if (!matches.empty()) {
        int next = matches[0];
        for (int i : matches)
            if (i > level.selected) {
                next = i;
                break;
            }
        SetSelected(loop, at, next);
        return;
    }
    const LRESULT answer = Send(loop.owner, WM_MENUCHAR, WPARAM(c) | (WPARAM(MF_POPUP) << 16),
                                reinterpret_cast<LPARAM>(level.menu));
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

void Key(Loop& loop, WPARAM vk)
{
    const std::size_t at = loop.levels.size() - 1;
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
    return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL + 4;
}

bool IsRelease(UINT message, UINT flags)
{
    return message == WM_LBUTTONUP || ((flags & TPM_RIGHTBUTTON) && message == WM_RBUTTONUP);
}

bool IsPress(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

void Mouse(Loop& loop, const MSG& msg, UINT flags)
{
    POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ClientToScreen(msg.hwnd, &at);
    // The innermost popup under the point.
    std::size_t level = loop.levels.size();
    for (std::size_t i = loop.levels.size(); i-- > 0;)
        if (InMenuWindow(loop.levels[i].popup, at)) {
            level = i;
            break;
        }
    const bool inside = level < loop.levels.size();
    const int item = inside ? MenuWindowItemAt(loop.levels[level].popup, at) : -1;
    if (msg.message == WM_MOUSEMOVE) {
        if (!inside || item < 0)
            return;
        const MenuItem* it = ItemAt(loop.levels[level], item);
        if (!it || !Selectable(*it) || item == loop.levels[level].selected)
            return;
        CloseFrom(loop, level + 1);
        SetSelected(loop, level, item);
        if (it->sub) {
            DWORD delay = 400;
            SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
            SetTimer(loop.levels[level].popup, kOpenTimer, delay, nullptr);
        }
        return;
    }
    if (IsPress(msg.message)) {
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
    KillTimer(msg.hwnd, kOpenTimer);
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
            if (got == 0)
                PostQuitMessage(int(msg.wParam)); // for the loop outside
            return;
        }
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
        DispatchMessageW(&msg);
    }
}

} // namespace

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
    if (gLoop && !(flags & TPM_RECURSE)) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return 0;
    }
    Loop loop;
    loop.owner = owner;
    loop.opened = POINT{x, y};
    struct Restore
    {
        Loop* outer;
        ~Restore() { gLoop = outer; }
    } restore{gLoop};
    gLoop = &loop;
    auto leave = [&] {
        CloseFrom(loop, 0);
        Send(owner, WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0);
        Send(owner, WM_EXITMENULOOP, 1, 0);
    };
    try {
        Send(owner, WM_ENTERMENULOOP, 1, 0);
        Send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        if (!FindMenuQuiet(menu)) {
            leave();
            return 0;
        }
        loop.levels.push_back(Level{menu, OpenMenuWindow(menu, owner, x, y, flags), -1});
        Run(loop, flags);
        leave();
    } catch (...) {
        for (const Level& level : loop.levels)
            if (level.popup && IsWindow(level.popup))
                DestroyWindow(level.popup);
        loop.levels.clear();
        Send(owner, WM_EXITMENULOOP, 1, 0);
        throw;
    }
    if (flags & TPM_RETURNCMD)
        return loop.hasChoice ? BOOL(loop.chosen) : 0;
    if (loop.hasChoice && !(flags & TPM_NONOTIFY))
        PostMessageW(owner, WM_COMMAND, WPARAM(WORD(loop.chosen)), 0);
    return 1;
}

BOOL EndMenu()
{
    if (!gLoop)
        return 0;
    gLoop->ended = true;
    PostMessageW(gLoop->owner, WM_NULL, 0, 0); // wakes the loop's wait
    return 1;
}

} // namespace platform
