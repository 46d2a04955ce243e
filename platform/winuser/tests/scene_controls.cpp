/*
 * Builds a window of system controls and, separately, works out the pixels that window should
 * show, so that a test can compare the two. MakeControls creates the parent and its children,
 * which ask the parent's procedure for the row height, the row painting and the edit's brush as
 * they are created and painted. ExpectedControls starts from a plain window background, and
 * PaintExpectedControls lays the controls over it from the same rectangles and colours. The radio
 * and check boxes come from Qt's style, so a QApplication must exist before the expected picture
 * is asked for.
 */
#include "scene_controls.h"

#include "scene.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <utility>

namespace Scene {

namespace {

LRESULT ControlsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MEASUREITEM:
        // A list with fixed-height rows asks for this once, while it is being created, so the
        // height cannot be supplied later by this route.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kRowHeight;
        return 1;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // itemID is unsigned, so this bound keeps the index into the four kRowColours valid and
        // also drops the -1 that an empty list sends.
        if (item->CtlType != ODT_LISTBOX || item->itemID >= 4)
            return 1;
        const HBRUSH brush =
            CreateSolidBrush((item->itemState & ODS_SELECTED) ? kSelectedRow : kRowColours[item->itemID]);
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_CTLCOLOREDIT: {
        // The edit paints with this brush after the procedure has returned, so it must not be
        // deleted here; being static, one brush serves all requests.
        static const HBRUSH yellow = CreateSolidBrush(kEditBrush);
        return reinterpret_cast<LRESULT>(yellow);
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND Child(HWND parent, const char16_t* cls, DWORD style, const RECT& r)
{
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, nullptr, nullptr);
}

std::uint32_t Px(COLORREF c)
{
    // COLORREF keeps red in its lowest byte, the images keep it in bits 16 to 23: kSelectedRow,
    // RGB(250, 140, 0), is 0x008CFA as a COLORREF and becomes 0xFA8C00.
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

QColor Qt(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

HWND MakeControls()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    // The class stays registered for the whole process, so a second call must find it instead of
    // registering it again.
    if (!GetClassInfoExW(nullptr, u"ControlsScene", &info)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ControlsProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = u"ControlsScene";
        RegisterClassExW(&wc);
    }
    const HWND hwnd = CreateWindowExW(0, u"ControlsScene", u"", WS_POPUP | WS_VISIBLE, kX, kY, kWidth,
                                      kHeight, nullptr, nullptr, nullptr, nullptr);
    const HWND list = Child(hwnd, u"ListBox", LBS_OWNERDRAWFIXED, kList);
    // An owner-drawn list without LBS_HASSTRINGS stores lParam as the item's data, so i is a plain
    // number here and not a pointer to text.
    for (int i = 0; i < 4; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(i));
    SendMessageW(list, LB_SETCURSEL, kSelected, 0);
    const HWND bar = Child(hwnd, u"ScrollBar", SBS_HORZ, kBar);
    const SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    SetScrollInfo(bar, SB_CTL, &si, 1);
    Child(hwnd, u"Edit", 0, kEdit);
    SendMessageW(Child(hwnd, u"Button", BS_AUTORADIOBUTTON, kRadio), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(Child(hwnd, u"Button", BS_AUTOCHECKBOX, kCheck), BM_SETCHECK, BST_CHECKED, 0);
    // RDW_UPDATENOW paints the parent and its children before the call returns, after all their
    // states have been set above.
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return hwnd;
}

std::vector<std::uint32_t> ExpectedControls()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(GetSysColor(COLOR_WINDOW)));
    PaintExpectedControls(image, kWidth, Px(GetSysColor(COLOR_SCROLLBAR)));
    return image;
}

void PaintExpectedControls(std::vector<std::uint32_t>& image, int width, std::uint32_t track)
{
    // Right and bottom are exclusive, and nothing is clipped: the rectangle must lie inside the
    // image.
    const auto box = [&](RECT r, std::uint32_t colour) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                image[std::size_t(y * width + x)] = colour;
    };
    // The rows from the list's top at their height, the selected one in its colour.
    for (int i = 0; i < 4; ++i)
        box(RECT{kList.left, kList.top + i * kRowHeight, kList.right, kList.top + (i + 1) * kRowHeight},
            Px(i == kSelected ? kSelectedRow : kRowColours[i]));
    // The scroll bar: its track in `track`; a button face inside a
    // COLOR_BTNSHADOW frame for each arrow (a square of SM_CXVSCROLL at each end) and
    // for the thumb, max(8, track x page / range) long, at (track - thumb) x (pos -
    // min) / (range - page) after the first arrow.
    const auto piece = [&](int from, int to) {
        const RECT r{kBar.left + from, kBar.top, kBar.left + to, kBar.bottom};
        // The whole piece is filled with the shadow first; the face, one pixel smaller on each
        // side, leaves a ring of it as the frame.
        box(r, Px(GetSysColor(COLOR_BTNSHADOW)));
        box(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, Px(GetSysColor(COLOR_BTNFACE)));
    };
    // The track goes first because the arrows and the thumb are painted over it.
    box(kBar, track);
    const int length = kBar.right - kBar.left, arrow = GetSystemMetrics(SM_CXVSCROLL);
    // Positions 0 to 100 inclusive make a range of 101. With arrows of 17 the 120-pixel bar has a
    // track of 86, the thumb is max(8, 860 / 101) = 8 long and starts at 17 + 78 * 50 / 91 = 59.
    const int trackLength = length - 2 * arrow, range = 101, page = 10, pos = 50;
    const int thumb = std::max(8, trackLength * page / range);
    const int at = arrow + (trackLength - thumb) * pos / (range - page);
    piece(0, arrow);
    piece(length - arrow, length);
    piece(at, at + thumb);
    box(kEdit, Px(kEditBrush));
    // The boxes as Qt's style draws them, at the left of the buttons' button face,
    // centred in their height.
    for (const auto& [r, radio] : {std::pair{kRadio, true}, std::pair{kCheck, false}}) {
        box(r, Px(GetSysColor(COLOR_BTNFACE)));
        PaintExpectedIndicator(image, width, r, radio, true);
    }
}

namespace {

// What Qt's style draws for a button of `w` x `h` over COLOR_BTNFACE, with the state
// and features given (enabled, in the button face's palette), put into the image at
// (left, top).
template <class Draw>
void PutStyled(std::vector<std::uint32_t>& image, int width, int left, int top, int w, int h,
               QStyle::State state, QStyleOptionButton::ButtonFeatures features, Draw draw)
{
    QImage drawn(w, h, QImage::Format_RGB32);
    drawn.fill(Qt(GetSysColor(COLOR_BTNFACE)));
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled | state;
    option.features = features;
    option.rect = QRect(0, 0, w, h);
    option.palette.setColor(QPalette::Button, Qt(GetSysColor(COLOR_BTNFACE)));
    option.palette.setColor(QPalette::Window, Qt(GetSysColor(COLOR_BTNFACE)));
    {
        // The painter must be finished before the pixels are read, so it lives only in this block.
        QPainter painter(&drawn);
        draw(option, painter);
    }
    // The mask removes the opaque alpha byte that pixel() returns, since the images hold
    // 0x00RRGGBB.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image[std::size_t((top + y) * width + left + x)] = drawn.pixel(x, y) & 0xFFFFFFu;
}

} // namespace

void PaintExpectedIndicator(std::vector<std::uint32_t>& image, int width, const RECT& r, bool radio,
                            bool checked)
{
    const int side = QApplication::style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth
                                                              : QStyle::PM_IndicatorWidth);
    const QStyle::PrimitiveElement element =
        radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox;
    const auto draw = [element](const QStyleOptionButton& option, QPainter& painter) {
        QApplication::style()->drawPrimitive(element, &option, &painter);
    };
    // The box is a square of the style's width metric. A side of 13 in kRadio, 20 high from row
    // 40, would start at row 40 + 7 / 2 = 43.
    PutStyled(image, width, r.left, r.top + (r.bottom - r.top - side) / 2, side, side,
              checked ? QStyle::State_On : QStyle::State_Off, QStyleOptionButton::None, draw);
}

void PaintExpectedPushButton(std::vector<std::uint32_t>& image, int width, const RECT& r, bool isDefault,
                             bool focused)
{
    PutStyled(image, width, r.left, r.top, r.right - r.left, r.bottom - r.top,
              focused ? QStyle::State_HasFocus : QStyle::State_None,
              isDefault ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None,
              [](const QStyleOptionButton& option, QPainter& painter) {
                  QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter);
              });
}

} // namespace Scene
