// THintWindow, THintAction, GetShortHint and GetLongHint.
#include "platform/vcl/vcl_hintwindow.h"

#include "platform/vcl/vcl_application.h"

#include <platform/codepage.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {

// The message ranges a showing hint gives way to.
constexpr unsigned kKeyFirst = 0x0100; // WM_KEYDOWN ... WM_UNICHAR
constexpr unsigned kKeyLast = 0x0109;
constexpr unsigned kMouseButtonFirst = 0x0201; // past WM_MOUSEMOVE ... WM_MOUSEHWHEEL
constexpr unsigned kMouseLast = 0x020E;
constexpr unsigned kNcMouseFirst = 0x00A0; // WM_NCMOUSEMOVE ... WM_NCXBUTTONDBLCLK
constexpr unsigned kNcMouseLast = 0x00AD;

constexpr unsigned kTextFormat = platform::DT_LEFT | platform::DT_NOPREFIX | platform::DT_WORDBREAK;

// Gives the index of the first bar, or -1 without one. Later bars stay part of the long hint.
int FindBar(const AnsiString& hint)
{
    for (int i = 0; i < hint.Length(); ++i)
        if (hint[i] == '|')
            return i;
    return -1;
}

} // namespace

// TApplication::ActivateHint reads this for each hint and makes a new window when the class
// differs from that of the window it has.
TClass HintWindowClass = THintWindow::ClassInfo();

const TTypeInfo kTShowHintEventTypeInfo = MethodType<TShowHintEvent>("TShowHintEvent");

AnsiString GetShortHint(const AnsiString& hint)
{
    const int bar = FindBar(hint);
    // "Open|Opens a file" has its bar at 4, so the short hint is "Open" and the long one the last
    // 17 - 4 - 1 = 12 characters, "Opens a file". Without a bar both are the whole text. A leading
    // bar leaves the short hint empty, so no hint window shows, but the long hint still reaches
    // SetHint.
    return bar < 0 ? hint : hint.Left(bar);
}

AnsiString GetLongHint(const AnsiString& hint)
{
    const int bar = FindBar(hint);
    return bar < 0 ? hint : hint.Right(hint.Length() - bar - 1);
}

void AssignStatusFont(TFont* font)
{
    platform::NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // If the metrics can't be read, the font stays as it was.
    if (!platform::SystemParametersInfoW(platform::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return;
    const platform::LOGFONTW& lf = metrics.lfStatusFont;
    font->SetName(AnsiString(lf.lfFaceName));
    font->SetHeight(lf.lfHeight);
    font->SetCharset(TFontCharset(lf.lfCharSet));
}

// ---- THintWindow -----------------------------------------------------------------------

TClass THintWindow::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&THintWindow::WMNCPaint>(platform::WM_NCPAINT),
    };
    static constexpr TClassInfo kClass = {
        "THintWindow", &TCustomControl::ClassInfo, &ComponentFactory<THintWindow>, nullptr, {}, {}, {}, {},
        kMessages};
    return &kClass;
}

TClass THintWindow::ClassType() const
{
    return ClassInfo();
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    SetVisible(false); // shown by ActivateHint only, never through the parent's showing
    // The application object must exist before a hint window is made. Its ActivateHint sets the
    // colour again for each hint.
    SetColor(Application->HintColor());
    SetParentFont(false);
    AssignStatusFont(Font());
    Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // The inherited style is replaced, not added to, because a hint is a popup without a parent
    // and not a child window. WS_BORDER gives it the non-client edge that WMNCPaint draws.
    params.Style = platform::WS_POPUP | platform::WS_BORDER;
    params.ExStyle |= platform::WS_EX_TOOLWINDOW | platform::WS_EX_TOPMOST;
    params.WndParent = nullptr;
}

TRect THintWindow::CalcHintRect(int maxWidth, const AnsiString& hint, void*)
{
    // The right side is the limit for wrapping. DT_CALCRECT then sets the bottom to the height of
    // the lines and narrows the right side when the text needs less.
    TRect r{0, 0, maxWidth, 0};
    const std::u16string wide = AnsiToWindowText(hint);
    // The screen's DC is used so that measuring doesn't need the hint's own window.
    platform::HDC dc = platform::GetDC(nullptr);
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.SetFont(Font());
        platform::DrawTextExW(canvas.Handle(), wide.c_str(), int(wide.size()), &r,
                              platform::DT_CALCRECT | kTextFormat, nullptr);
        canvas.SetHandle(nullptr);
    }
    platform::ReleaseDC(nullptr, dc);
    // Room for the border and for the offset at which Paint draws. A text of 60 by 13 gives 66 by
    // 15 here, and ActivateHint adds 4 more to the height.
    r.right += 6;
    r.bottom += 2;
    return r;
}

void THintWindow::ActivateHint(TRect rect, const AnsiString& hint)
{
    SetText(hint);
    rect.bottom += 4;
    TRect work{};
    if (platform::SystemParametersInfoW(platform::SPI_GETWORKAREA, 0, &work, 0)) {
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        // Keeps the hint inside the work area: 200 wide at x = 1800 on a work area ending at 1920
        // moves to 1720. The left and top limits are applied last, so a hint larger than the area
        // keeps its beginning visible.
        const int x = std::max(int(work.left), std::min(int(rect.left), int(work.right) - w));
        const int y = std::max(int(work.top), std::min(int(rect.top), int(work.bottom) - h));
        rect = TRect{x, y, x + w, y + h};
    }
    SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // Visible stays false, so this call is what shows the window. SWP_NOACTIVATE leaves the
    // activation with the window the user works in.
    platform::SetWindowPos(Handle(), platform::HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, platform::SWP_SHOWWINDOW | platform::SWP_NOACTIVATE);
    // A hint that is already on the screen can get a new text at the same place and size, which by
    // itself would not repaint it.
    platform::RedrawWindow(Handle(), nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_FRAME | platform::RDW_ERASE);
}

// TApplication::ActivateHint comes in through here with the hint's data. This class makes no use
// of it.
void THintWindow::ActivateHintData(const TRect& rect, const AnsiString& hint, void*)
{
    ActivateHint(rect, hint);
}

bool THintWindow::IsHintMsg(const platform::MSG& msg)
{
    const unsigned m = msg.message;
    // Plain mouse movement over a client area is not in the ranges, as it must not end a hint.
    // Movement over a non-client area is.
    return (m >= kKeyFirst && m <= kKeyLast) || (m >= kMouseButtonFirst && m <= kMouseLast) ||
           (m >= kNcMouseFirst && m <= kNcMouseLast) || m == CM_ACTIVATE || m == CM_DEACTIVATE;
}

void THintWindow::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    const std::u16string wide = AnsiToWindowText(Text());
    TRect r = ClientRect();
    // The rectangle is shifted, not shrunk, so the lines wrap at the full client width and break
    // as they were measured.
    platform::OffsetRect(&r, 2, 2);
    canvas.SetFont(Font());
    platform::HDC dc = canvas.Handle();
    platform::SetBkMode(dc, platform::TRANSPARENT);
    platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &r, kTextFormat, nullptr);
}

void THintWindow::WMNCPaint(TMessage& message)
{
    // The window DC starts at the window's own corner, while GetWindowRect answers in screen
    // coordinates, hence the shift to zero. The inherited painting is not called, so this edge
    // replaces the plain border.
    platform::HDC dc = platform::GetWindowDC(Handle());
    TRect r{};
    platform::GetWindowRect(Handle(), &r);
    platform::OffsetRect(&r, -r.left, -r.top);
    platform::DrawEdge(dc, &r, platform::BDR_RAISEDOUTER, platform::BF_RECT);
    platform::ReleaseDC(Handle(), dc);
    message.Result = 0;
}

// ---- THintAction -----------------------------------------------------------------------

TClass THintAction::ClassInfo()
{
    static constexpr TClassInfo kClass = {"THintAction", &TCustomAction::ClassInfo,
                                          &ComponentFactory<THintAction>};
    return &kClass;
}

TClass THintAction::ClassType() const
{
    return ClassInfo();
}

THintAction::THintAction(TComponent* owner) : TCustomAction(owner)
{
    SetDisableIfNoHandler(false); // a carrier, never shown or disabled
}

} // namespace Vcl
