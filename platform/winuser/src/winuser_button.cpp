// The system's "Button" window class: check boxes (two and three states, automatic
// or not, the box left or right of its caption), radio buttons and push buttons. The
// box and the button's bevel are drawn by Qt's style into an image that goes onto
// the window's device context; the caption is drawn with DrawTextExW in the window's
// font.
#include "winuser_internal.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <cstring>
#include <unordered_map>
#include <vector>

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

bool IsRadio(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The styles with a check state: check boxes and radio buttons.
bool IsCheckBox(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
           IsRadio(type);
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

// The pixels of a rectangle of the device context, as a top-down 32-bit image.
QImage Grab(HDC hdc, int x, int y, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC memory = CreateCompatibleDC(hdc);
    const HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, hdc, x, y, SRCCOPY);
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(row), static_cast<const std::uint32_t*>(bits) + std::size_t(row) * width,
                    std::size_t(width) * 4);
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    return image;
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
    const DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    const HBRUSH background = ControlBrush(hwnd, hdc, IsCheckBox(type) ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
    if (!IsWindow(hwnd)) {
        EndPaint(hwnd, &ps);
        return; // the parent destroyed the button while answering
    }
    const ButtonState& state = StateOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    const COLORREF ink = GetTextColor(hdc);
    RECT client;
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    FillRect(hdc, &client, background);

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
        // The box (round for a radio button) over the background the parent chose.
        const bool radio = IsRadio(type);
        const int box = std::min(
            {qstyle->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth),
             width, height});
        const int spacing =
            qstyle->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing);
        const int x = (style & BS_LEFTTEXT) ? width - box : 0;
        if (box > 0) {
            QImage image = Grab(hdc, x, (height - box) / 2, box, box);
            option.rect = QRect(0, 0, box, box);
            option.state |= state.check == BST_CHECKED         ? QStyle::State_On
                            : state.check == BST_INDETERMINATE ? QStyle::State_NoChange
                                                               : QStyle::State_Off;
            {
                QPainter painter(&image);
                qstyle->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                      &option, &painter);
            }
            PutImage(hdc, x, (height - box) / 2, image);
        }
        if (style & BS_LEFTTEXT)
            textRect.right = std::max(textRect.left, textRect.right - box - spacing);
        else
            textRect.left = std::min(textRect.right, textRect.left + box + spacing);
    } else if (width > 0 && height > 0) {
        // The bevel keeps the button face; the parent's brush shows around it.
        QImage image = Grab(hdc, 0, 0, width, height);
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
        // A push button's caption keeps the button text colour, as its face keeps its own.
        SetTextColor(hdc, !enabled           ? GetSysColor(COLOR_GRAYTEXT)
                          : IsCheckBox(type) ? ink
                                             : GetSysColor(COLOR_BTNTEXT));
        DrawTextExW(hdc, buffer, length, &textRect, format, nullptr);
        if (oldFont)
            SelectObject(hdc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

// The siblings of a radio button's group in the order they were made (the bottom
// of the z-order first, as new children go on top): from the last one with WS_GROUP
// up to the button, then on up to the next one with WS_GROUP.
std::vector<HWND> Group(HWND hwnd)
{
    const auto grouped = [](HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP) != 0; };
    HWND first = hwnd;
    while (!grouped(first)) {
        const HWND before = GetWindow(first, GW_HWNDNEXT); // made before it
        if (!before)
            break;
        first = before;
    }
    std::vector<HWND> group{first};
    for (HWND h = GetWindow(first, GW_HWNDPREV); h && !grouped(h); h = GetWindow(h, GW_HWNDPREV))
        group.push_back(h);
    return group;
}

void SetCheck(HWND hwnd, WPARAM check)
{
    ButtonState& state = StateOf(hwnd);
    if (state.check != check) {
        state.check = check;
        InvalidateRect(hwnd, nullptr, 0);
    }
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
    else if (type == BS_AUTORADIOBUTTON) {
        for (HWND sibling : Group(hwnd)) {
            if (sibling != hwnd &&
                GetClassLongPtrW(sibling, GCLP_WNDPROC) == reinterpret_cast<ULONG_PTR>(ButtonProc) &&
                Type(sibling) == BS_AUTORADIOBUTTON)
                SetCheck(sibling, BST_UNCHECKED);
        }
        StateOf(hwnd).check = BST_CHECKED;
    }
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
        SetCheck(hwnd, check);
        return 0;
    }
    case BM_SETSTYLE: {
        const DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
        SetWindowLongPtrW(hwnd, GWL_STYLE,
                          LONG_PTR(LONG((style & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK))));
        if (LOWORD(std::uintptr_t(lParam)))
            InvalidateRect(hwnd, nullptr, 1);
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
        SetPressed(hwnd, true); // before the focus: a radio button focused by the press is not clicked by it
        SetFocus(hwnd);
        if (IsWindow(hwnd)) {
            SetCapture(hwnd);
            SetPressed(hwnd, true);
        }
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
    case WM_SETFOCUS: {
        ButtonState& state = StateOf(hwnd);
        state.focused = true;
        InvalidateRect(hwnd, nullptr, 0);
        // Reaching an unchecked radio button with the keys (any focus but a press on it) chooses it.
        if (IsRadio(Type(hwnd)) && state.check == BST_UNCHECKED && !state.pressed && GetCapture() != hwnd)
            Clicked(hwnd);
        return 0;
    }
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
