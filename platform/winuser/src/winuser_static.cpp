// The system's "STATIC" window class: a caption drawn left, centred or right with
// DrawTextExW on the brush and in the colours the parent answers to
// WM_CTLCOLORSTATIC, or an owner-drawn area whose every paint the parent does through
// WM_DRAWITEM.
#include "winuser_internal.h"

#include <unordered_map>

namespace platform::winuser {

namespace {

// The fonts the thread's static windows were given (WM_SETFONT).
std::unordered_map<HWND, HFONT>& Fonts()
{
    static std::unordered_map<HWND, HFONT> fonts;
    return fonts;
}

DWORD StyleOf(HWND hwnd)
{
    return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

void Notify(HWND hwnd, WORD code)
{
    if (!(StyleOf(hwnd) & SS_NOTIFY))
        return;
    const HWND parent = GetParent(hwnd);
    if (parent && (StyleOf(hwnd) & WS_CHILD))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(int(GetWindowLongPtrW(hwnd, GWLP_ID)), code),
                     reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    const DWORD style = StyleOf(hwnd);
    const DWORD type = style & SS_TYPEMASK;
    RECT client;
    GetClientRect(hwnd, &client);
    if (type == SS_OWNERDRAW) {
        const HWND parent = GetParent(hwnd);
        if (parent) {
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_STATIC;
            item.CtlID = UINT(GetWindowLongPtrW(hwnd, GWLP_ID));
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
            item.hwndItem = hwnd;
            item.hDC = hdc;
            item.rcItem = client;
            SendMessageW(parent, WM_DRAWITEM, WPARAM(item.CtlID), reinterpret_cast<LPARAM>(&item));
        }
        EndPaint(hwnd, &ps);
        return;
    }
    const HBRUSH background = ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
    if (!IsWindow(hwnd)) {
        EndPaint(hwnd, &ps);
        return; // the parent destroyed the window while answering
    }
    FillRect(hdc, &client, background);
    char16_t buffer[4096];
    const int length = GetWindowTextW(hwnd, buffer, int(std::size(buffer)));
    if (length > 0) {
        UINT format = DT_WORDBREAK | DT_EXPANDTABS;
        if (type == SS_CENTER)
            format |= DT_CENTER;
        else if (type == SS_RIGHT)
            format |= DT_RIGHT;
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        const auto found = Fonts().find(hwnd);
        const HGDIOBJ oldFont =
            found != Fonts().end() && found->second ? SelectObject(hdc, found->second) : nullptr;
        // The colours the parent left in the device context; a disabled caption is grey.
        if (!IsWindowEnabled(hwnd))
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextExW(hdc, buffer, length, &client, format, nullptr);
        if (oldFont)
            SelectObject(hdc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCDESTROY:
        Fonts().erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
        if (!(StyleOf(hwnd) & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint (or the owner) covers the client area
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, 1);
        return r;
    }
    case WM_SETFONT:
        Fonts()[hwnd] = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(std::uintptr_t(lParam)))
            InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_GETFONT: {
        const auto found = Fonts().find(hwnd);
        return found != Fonts().end() ? reinterpret_cast<LRESULT>(found->second) : 0;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        Notify(hwnd, STN_CLICKED); // a static window takes no focus
        return 0;
    case WM_LBUTTONDBLCLK:
        Notify(hwnd, STN_DBLCLK);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::winuser
