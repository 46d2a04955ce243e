#include "ovhintwindow.h"

#include <Faulter_Errors.h>
#include <Paneler_Canvas.h>
#include <Paneler_Font.h>

#include <platform/gdi.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/winuser.h>

#include <algorithm>

namespace orvBasePkg {

namespace {

constexpr UINT kMeasureFormat =
    platform::DT_SINGLELINE | platform::DT_EXPANDTABS | platform::DT_CALCRECT | platform::DT_NOPREFIX;

// The widest of the lines (split at LF, trailing CRs dropped) in the font, measured
// on the canvas; empty lines are not measured.
int WidestLine(Paneler::Canvas& canvas, platform::HFONT font, const char16_t* text, int length)
{
    int widest = 0;
    const platform::HDC dc = canvas.GetHandle();
    const platform::HGDIOBJ previous = platform::SelectObject(dc, font);
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && text[end] != u'\n')
            ++end;
        int lineEnd = end;
        while (lineEnd > start && text[lineEnd - 1] == u'\r')
            --lineEnd;
        if (lineEnd > start) {
            platform::RECT r{0, 0, 0, 0};
            if (platform::DrawTextExW(dc, text + start, lineEnd - start, &r, kMeasureFormat, nullptr) == 0) {
                const std::uint32_t error = platform::GetLastError();
                if (error != 0) {
                    platform::SelectObject(dc, previous);
                    Faulter::CheckSysError(error);
                }
            }
            widest = std::max(widest, int(r.right - r.left));
        }
        start = end + 1;
    }
    platform::SelectObject(dc, previous);
    return widest;
}

} // namespace

// ---- the native text -------------------------------------------------------------------

bool HintStaticText::CanResize(int& width, int& height)
{
    width = 0;
    const Textura::StringT<char16_t> caption = GetCaption();
    if (!caption.IsEmpty()) {
        Paneler::TempCanvas canvas;
        width = WidestLine(canvas, GetFont()->GetHandle(), caption.c_str(), caption.Length());
    }
    width += GetLeftMargin() + GetRightMargin();
    return Knobwork::StaticText::CanResize(width, height);
}

void HintStaticText::WMNCHitTest(Knobwork::WinMessage& message)
{
    message.Result = platform::HTTRANSPARENT;
    message.CallDefault = false;
}

// ---- the window ------------------------------------------------------------------------

Vcl::TClass TOvHintWindow::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvHintWindow", &TOvCustomStaticText::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvHintWindow::ClassType() const
{
    return ClassInfo();
}

TOvHintWindow::TOvHintWindow(Vcl::TComponent* Owner) : TOvCustomStaticText(Owner) {}

TOvHintWindow::~TOvHintWindow() = default;

void TOvHintWindow::CreateParams(Vcl::TCreateParams& params)
{
    TOvCustomStaticText::CreateParams(params);
    params.Style = platform::WS_POPUP | platform::WS_BORDER;
    if (Vcl::NewStyleControls)
        params.ExStyle = platform::WS_EX_TOOLWINDOW | platform::WS_EX_TOPMOST;
}

bool TOvHintWindow::CanResize(int& newWidth, int& newHeight)
{
    // The frame of WS_BORDER, one pixel on each side (the window need not exist yet).
    const int frame = 2 * platform::GetSystemMetrics(platform::SM_CXBORDER);
    newWidth -= frame;
    newHeight -= frame;
    const bool allowed = TOvCustomStaticText::CanResize(newWidth, newHeight);
    newWidth += frame;
    newHeight += frame;
    return allowed;
}

void TOvHintWindow::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new HintStaticText());
}

bool TOvHintWindow::GetDefaultAutoSize() const
{
    return true;
}

Vcl::TColor TOvHintWindow::GetDefaultColor() const
{
    return Vcl::clInfoBk;
}

bool TOvHintWindow::GetDefaultParentColor() const
{
    return false;
}

int TOvHintWindow::GetDefaultBottomMargin() const
{
    return 4;
}

int TOvHintWindow::GetDefaultLeftMargin() const
{
    return 2;
}

int TOvHintWindow::GetDefaultRightMargin() const
{
    return 4;
}

int TOvHintWindow::GetDefaultTopMargin() const
{
    return 2;
}

void TOvHintWindow::Dispatch(Vcl::TMessage& Message)
{
    switch (Message.Msg) {
    case platform::WM_NCHITTEST:
        Message.Result = platform::HTTRANSPARENT;
        return;
    case platform::WM_NCPAINT:
        WMNCPaint(Message);
        return;
    default:
        TOvCustomStaticText::Dispatch(Message);
    }
}

void TOvHintWindow::WMNCPaint(Vcl::TMessage& Message)
{
    const platform::HWND wnd = Handle();
    const platform::HDC dc = platform::GetWindowDC(wnd);
    platform::RECT r;
    platform::GetWindowRect(wnd, &r);
    platform::OffsetRect(&r, -r.left, -r.top);
    platform::DrawEdge(dc, &r, platform::BDR_RAISEDOUTER, platform::BF_RECT);
    platform::ReleaseDC(wnd, dc);
    Message.Result = 0;
}

} // namespace orvBasePkg
