// The system's "Button" window class: check boxes (two and three states, automatic
// or not, the box left or right of its caption) and push buttons. The box and the
// button's bevel are drawn by Qt's style into an image that goes onto the window's
// device context; the caption is drawn with DrawTextExW in the window's font.
#include "winuser_internal.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <unordered_map>

namespace platform::winuser {

namespace {

struct ButtonState
{
    WPARAM check = BST_UNCHECKED;
    bool pressed = false;   // the left button went down inside and is held
    bool spaceDown = false; // Space went down while focused
    bool focused = false;
    HFONT font = nullptr;
};

// The states of the thread's buttons (every window is the user-interface thread's).
std::unordered_map<HWND, ButtonState>& States()
{
    static std::unordered_map<HWND, ButtonState> states;
    return states;
}

ButtonState& StateOf(HWND hwnd)
{
    return States()[hwnd];
}

DWORD Type(HWND hwnd)
{
    return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheckBox(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// Copies a top-down 32-bit image onto the device context at (x, y).
void PutImage(HDC hdc, int x, int y, const QImage& image)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width();
    info.bmiHeader.biHeight = -image.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(hdc, x, y, image.width(), image.height(), 0, 0, image.width(), image.height(),
                  image.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
}

QColor Qt(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    const ButtonState& state = StateOf(hwnd);
    const DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    RECT client;
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));

    QStyle* qstyle = QApplication::style();
    QStyleOptionButton option;
    option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    if (state.pressed || state.spaceDown)
        option.state |= QStyle::State_Sunken;
    if (state.focused)
        option.state |= QStyle::State_HasFocus;
    option.palette.setColor(QPalette::Button, Qt(GetSysColor(COLOR_BTNFACE)));
    option.palette.setColor(QPalette::Window, Qt(GetSysColor(COLOR_BTNFACE)));

    RECT textRect = client;
    UINT format = DT_SINGLELINE | DT_VCENTER;
    if (IsCheckBox(type)) {
        const int box = std::min({qstyle->pixelMetric(QStyle::PM_IndicatorWidth), width, height});
        const int spacing = qstyle->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
        const int x = (style & BS_LEFTTEXT) ? width - box : 0;
        if (box > 0) {
            QImage image(box, box, QImage::Format_RGB32);
            image.fill(Qt(GetSysColor(COLOR_BTNFACE)));
            option.rect = QRect(0, 0, box, box);
            option.state |= state.check == BST_CHECKED         ? QStyle::State_On
                            : state.check == BST_INDETERMINATE ? QStyle::State_NoChange
                                                               : QStyle::State_Off;
            {
                QPainter painter(&image);
                qstyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
            }
            PutImage(hdc, x, (height - box) / 2, image);
        }
        if (style & BS_LEFTTEXT)
            textRect.right = std::max(textRect.left, textRect.right - box - spacing);
        else
            textRect.left = std::min(textRect.right, textRect.left + box + spacing);
    } else if (width > 0 && height > 0) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt(GetSysColor(COLOR_BTNFACE)));
        option.rect = QRect(0, 0, width, height);
        if (type == BS_DEFPUSHBUTTON)
            option.features |= QStyleOptionButton::DefaultButton;
        {
            QPainter painter(&image);
            qstyle->drawControl(QStyle::CE_PushButtonBevel, &option, &painter);
        }
        PutImage(hdc, 0, 0, image);
        format |= DT_CENTER;
    }

    char16_t buffer[1024];
    const int length = GetWindowTextW(hwnd, buffer, int(std::size(buffer)));
    if (length > 0) {
        const HGDIOBJ oldFont = state.font ? SelectObject(hdc, state.font) : nullptr;
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextExW(hdc, buffer, length, &textRect, format, nullptr);
        if (oldFont)
            SelectObject(hdc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

// A click: the automatic styles move on to their next state, then the parent hears it.
void Clicked(HWND hwnd)
{
    ButtonState& state = StateOf(hwnd);
    const DWORD type = Type(hwnd);
    if (type == BS_AUTOCHECKBOX)
        state.check = state.check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
    else if (type == BS_AUTO3STATE)
        state.check = state.check == BST_UNCHECKED ? BST_CHECKED
                      : state.check == BST_CHECKED ? BST_INDETERMINATE
                                                   : BST_UNCHECKED;
    InvalidateRect(hwnd, nullptr, 0);
    const HWND parent = GetParent(hwnd);
    if (parent && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(int(GetWindowLongPtrW(hwnd, GWLP_ID)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
}

bool Inside(HWND hwnd, LPARAM lParam)
{
    RECT client;
    GetClientRect(hwnd, &client);
    return PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0;
}

void SetPressed(HWND hwnd, bool pressed)
{
    ButtonState& state = StateOf(hwnd);
    if (state.pressed != pressed) {
        state.pressed = pressed;
        InvalidateRect(hwnd, nullptr, 0);
    }
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        StateOf(hwnd);
        return 0;
    case WM_NCDESTROY:
        States().erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers the client area
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, 1);
        return r;
    }
    case WM_SETFONT:
        StateOf(hwnd).font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(std::uintptr_t(lParam)))
            InvalidateRect(hwnd, nullptr, 1);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(StateOf(hwnd).font);
    case WM_GETDLGCODE:
        return DLGC_BUTTON;
    case BM_GETCHECK:
        return IsCheckBox(Type(hwnd)) ? LRESULT(StateOf(hwnd).check) : LRESULT(BST_UNCHECKED);
    case BM_SETCHECK: {
        const DWORD type = Type(hwnd);
        if (!IsCheckBox(type))
            return 0;
        WPARAM check = wParam;
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            check = BST_CHECKED;
        if (check > BST_INDETERMINATE)
            check = BST_CHECKED;
        ButtonState& state = StateOf(hwnd);
        if (state.check != check) {
            state.check = check;
            InvalidateRect(hwnd, nullptr, 0);
        }
        return 0;
    }
    case BM_GETSTATE: {
        const ButtonState& state = StateOf(hwnd);
        return LRESULT(state.check) | (state.pressed || state.spaceDown ? BST_PUSHED : 0) |
               (state.focused ? BST_FOCUS : 0);
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd))
            Clicked(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        SetCapture(hwnd);
        SetPressed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd && (wParam & MK_LBUTTON))
            SetPressed(hwnd, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        const bool click = StateOf(hwnd).pressed && Inside(hwnd, lParam);
        SetPressed(hwnd, false);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (click && IsWindow(hwnd))
            Clicked(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        SetPressed(hwnd, false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == WPARAM(VK_SPACE) && !StateOf(hwnd).spaceDown) {
            StateOf(hwnd).spaceDown = true;
            InvalidateRect(hwnd, nullptr, 0);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == WPARAM(VK_SPACE) && StateOf(hwnd).spaceDown) {
            StateOf(hwnd).spaceDown = false;
            Clicked(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        StateOf(hwnd).focused = true;
        InvalidateRect(hwnd, nullptr, 0);
        return 0;
    case WM_KILLFOCUS: {
        ButtonState& state = StateOf(hwnd);
        state.focused = false;
        state.spaceDown = false;
        InvalidateRect(hwnd, nullptr, 0);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, 1);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::winuser
