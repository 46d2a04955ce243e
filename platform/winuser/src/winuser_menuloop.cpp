// The menu loop of TrackPopupMenu on the thread's one pump: it takes the messages
// of the queue itself, keeps the key and mouse input for the menu and dispatches
// everything else.
#include "winuser_internal.h"

#include <cwctype>

namespace platform::winuser {

namespace {

struct Loop
{
    HMENU menu = nullptr;
    HWND owner = nullptr;
    HWND popup = nullptr;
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

const MenuItem* ItemAt(const Loop& loop, int index)
{
    const Menu* m = FindMenuQuiet(loop.menu);
    if (!m || index < 0 || std::size_t(index) >= m->items.size())
        return nullptr;
    return &m->items[std::size_t(index)];
}

// The selected item's position (-1: none) of the innermost loop; the popup window
// draws it.
int gSelected = -1;

void SetSelected(Loop& loop, int index)
{
    const int before = gSelected;
    if (index == before)
        return;
    gSelected = index;
    SelectInMenuWindow(loop.popup, index);
    if (const MenuItem* item = ItemAt(loop, index)) {
        const WORD id = WORD(item->sub ? UINT(index) : item->id);
        const WORD flags = WORD((item->state | item->type | (item->sub ? MF_POPUP : 0) | MF_HILITE) & 0xFFFF);
        Send(loop.owner, WM_MENUSELECT, WPARAM(id) | (WPARAM(flags) << 16),
             reinterpret_cast<LPARAM>(loop.menu));
    }
}

void Choose(Loop& loop, int index)
{
    const MenuItem* item = ItemAt(loop, index);
    if (!item || !Selectable(*item) || (item->state & MFS_GRAYED) || item->sub)
        return;
    loop.chosen = item->id;
    loop.hasChoice = true;
    loop.ended = true;
}

void Move(Loop& loop, int step)
{
    const Menu* m = FindMenuQuiet(loop.menu);
    if (!m || m->items.empty())
        return;
    const int n = int(m->items.size());
    int at = gSelected < 0 ? (step > 0 ? -1 : n) : gSelected;
    for (int tries = 0; tries < n; ++tries) {
        at = ((at + step) % n + n) % n;
        if (Selectable(m->items[std::size_t(at)])) {
            SetSelected(loop, at);
            return;
        }
    }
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
    const Menu* m = FindMenuQuiet(loop.menu);
    if (!m)
        return;
    const char16_t lower = char16_t(std::towlower(wint_t(c)));
    std::vector<int> matches;
    for (std::size_t i = 0; i < m->items.size(); ++i)
        if (Selectable(m->items[i]) && Mnemonic(m->items[i].text) == lower)
            matches.push_back(int(i));
    if (matches.size() == 1) {
        SetSelected(loop, matches[0]);
        Choose(loop, matches[0]);
        return;
    }
    if (!matches.empty()) {
        int next = matches[0];
        for (int i : matches)
            if (i > gSelected) {
                next = i;
                break;
            }
        SetSelected(loop, next);
        return;
    }
    const LRESULT answer = Send(loop.owner, WM_MENUCHAR, WPARAM(c) | (WPARAM(MF_POPUP) << 16),
                                reinterpret_cast<LPARAM>(loop.menu));
    switch (HIWORD(std::uintptr_t(answer))) {
    case MNC_CLOSE:
        loop.ended = true;
        break;
    case MNC_EXECUTE:
        SetSelected(loop, LOWORD(std::uintptr_t(answer)));
        Choose(loop, LOWORD(std::uintptr_t(answer)));
        break;
    case MNC_SELECT:
        SetSelected(loop, LOWORD(std::uintptr_t(answer)));
        break;
    default:
        break;
    }
}

void Key(Loop& loop, WPARAM vk)
{
    switch (vk) {
    case VK_UP:
        Move(loop, -1);
        break;
    case VK_DOWN:
        Move(loop, 1);
        break;
    case VK_RETURN:
        Choose(loop, gSelected);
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
    const bool inside = InMenuWindow(loop.popup, at);
    const int item = inside ? MenuWindowItemAt(loop.popup, at) : -1;
    if (msg.message == WM_MOUSEMOVE) {
        if (item >= 0 && ItemAt(loop, item) && Selectable(*ItemAt(loop, item)))
            SetSelected(loop, item);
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
            Choose(loop, item);
    }
}

// Closes the popup and tells the owner the loop ended.
void Close(Loop& loop)
{
    if (loop.popup) {
        Send(loop.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(loop.menu), 0);
        DestroyWindow(loop.popup);
        loop.popup = nullptr;
    }
    Send(loop.owner, WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0);
    Send(loop.owner, WM_EXITMENULOOP, 1, 0);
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
    loop.menu = menu;
    loop.owner = owner;
    loop.opened = POINT{x, y};
    Loop* outer = gLoop;
    const int outerSelected = gSelected;
    gLoop = &loop;
    gSelected = -1;
    struct Restore
    {
        Loop* outer;
        int selected;
        ~Restore()
        {
            gLoop = outer;
            gSelected = selected;
        }
    } restore{outer, outerSelected};
    try {
        Send(owner, WM_ENTERMENULOOP, 1, 0);
        Send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        if (!FindMenuQuiet(menu)) {
            Close(loop);
            return 0;
        }
        loop.popup = OpenMenuWindow(menu, owner, x, y, flags);
        Run(loop, flags);
        Close(loop);
    } catch (...) {
        if (loop.popup && IsWindow(loop.popup))
            DestroyWindow(loop.popup);
        loop.popup = nullptr;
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
