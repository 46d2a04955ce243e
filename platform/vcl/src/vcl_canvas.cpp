#include "platform/vcl/vcl_canvas.h"

#include "platform/vcl/vcl_picture.h"
#include "vcl_graphics.h"

#include <vector>

namespace Vcl {

namespace {

platform::HGDIOBJ Stock(int index)
{
    return platform::GetStockObject(index);
}

} // namespace

TCanvas::TCanvas()
{
    m_font.OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
    m_pen.OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
    m_brush.OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas()
{
    SetHandle(nullptr);
}

TClass TCanvas::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Brush", &ClassTypeInfo<TBrush>, Read<&TCanvas::Brush>, Write<&TCanvas::SetBrush>},
        {"CopyMode", &kIntegerTypeInfo, Read<&TCanvas::CopyMode>, Write<&TCanvas::SetCopyMode>,
         Default(cmSrcCopy)},
        {"Font", &ClassTypeInfo<TFont>, Read<&TCanvas::Font>, Write<&TCanvas::SetFont>},
        {"Pen", &ClassTypeInfo<TPen>, Read<&TCanvas::Pen>, Write<&TCanvas::SetPen>},
    };
    static constexpr TClassInfo kClass = {"TCanvas",  &TPersistent::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TCanvas::ClassType() const
{
    return ClassInfo();
}

// ---- the device context and its objects ----------------------------------------------

platform::HDC TCanvas::Handle()
{
    RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
    return m_handle;
}

void TCanvas::SetHandle(platform::HDC value)
{
    if (value == m_handle)
        return;
    if (m_handle) {
        DeselectHandles_();
        platform::POINT position{};
        if (platform::GetCurrentPositionEx(m_handle, &position))
            m_penPos = position;
        m_handle = nullptr;
        m_state.Exclude(csHandleValid);
    }
    if (value) {
        m_state.Include(csHandleValid);
        m_handle = value;
        platform::MoveToEx(m_handle, m_penPos.x, m_penPos.y, nullptr);
    }
}

void TCanvas::CreateHandle()
{
    Private::ErrRes<EInvalidOperation>(Private::IDS_NO_CANVAS_HANDLE);
}

void TCanvas::RequiredState(TCanvasState required)
{
    const TCanvasState needed = required - m_state;
    if (needed.Empty())
        return;
    if (needed.Contains(csHandleValid)) {
        CreateHandle();
        if (!m_handle)
            Private::ErrRes<EInvalidOperation>(Private::IDS_NO_CANVAS_HANDLE);
    }
    if (needed.Contains(csFontValid)) {
        platform::SelectObject(m_handle, m_font.Handle());
        platform::SetTextColor(m_handle, platform::COLORREF(ColorToRGB(m_font.Color())));
    }
    if (needed.Contains(csPenValid)) {
        platform::SelectObject(m_handle, m_pen.Handle());
        platform::SetROP2(m_handle, PenModeToROP2(m_pen.Mode()));
    }
    if (needed.Contains(csBrushValid)) {
        platform::SelectObject(m_handle, m_brush.Handle());
        platform::SetBkColor(m_handle, platform::COLORREF(ColorToRGB(m_brush.Color())));
        platform::SetBkMode(m_handle, m_brush.Style() == bsSolid ? platform::OPAQUE : platform::TRANSPARENT);
    }
    m_state = m_state + needed;
}

void TCanvas::DeselectHandles_()
{
    const TCanvasState objects{csFontValid, csPenValid, csBrushValid};
    if (!m_handle || (m_state * objects).Empty())
        return;
    platform::SelectObject(m_handle, Stock(platform::BLACK_PEN));
    platform::SelectObject(m_handle, Stock(platform::HOLLOW_BRUSH));
    platform::SelectObject(m_handle, Stock(platform::SYSTEM_FONT));
    m_state = m_state - objects;
}

void TCanvas::Refresh()
{
    DeselectHandles_();
}

void TCanvas::FontChanged(TObject*)
{
    if (m_state.Contains(csFontValid)) {
        m_state.Exclude(csFontValid);
        platform::SelectObject(m_handle, Stock(platform::SYSTEM_FONT));
    }
}

void TCanvas::PenChanged(TObject*)
{
    if (m_state.Contains(csPenValid)) {
        m_state.Exclude(csPenValid);
        platform::SelectObject(m_handle, Stock(platform::BLACK_PEN));
    }
}

void TCanvas::BrushChanged(TObject*)
{
    if (m_state.Contains(csBrushValid)) {
        m_state.Exclude(csBrushValid);
        platform::SelectObject(m_handle, Stock(platform::HOLLOW_BRUSH));
    }
}

void TCanvas::Changing()
{
    if (OnChanging)
        OnChanging(this);
}

void TCanvas::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- drawing ---------------------------------------------------------------------------

TPoint TCanvas::PenPos()
{
    RequiredState({csHandleValid});
    platform::POINT position{};
    platform::GetCurrentPositionEx(m_handle, &position);
    return position;
}

void TCanvas::MoveTo(int x, int y)
{
    RequiredState({csHandleValid});
    platform::MoveToEx(m_handle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    Changing();
    // The brush too: a styled pen's gaps take its colour in the opaque mode.
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    platform::LineTo(m_handle, x, y);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid, csPenValid});
    platform::Rectangle(m_handle, x1, y1, x2, y2);
    Changed();
}

// FillRect and FrameRect take the brush itself: a solid one needs nothing selected;
// a hatched or pattern one is selected for the background mode and colours of its
// gaps.
TCanvasState TCanvas::BrushRequired_()
{
    return m_brush.Style() == bsSolid && !m_brush.Bitmap() ? TCanvasState{csHandleValid}
                                                           : TCanvasState{csHandleValid, csBrushValid};
}

void TCanvas::FillRect(const TRect& rect)
{
    Changing();
    RequiredState(BrushRequired_());
    platform::FillRect(m_handle, &rect, m_brush.Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& rect)
{
    Changing();
    RequiredState(BrushRequired_());
    platform::FrameRect(m_handle, &rect, m_brush.Handle());
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    platform::Polygon(m_handle, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    if (points.size() >= 2) {
        platform::POINT saved{};
        platform::MoveToEx(m_handle, points[0].x, points[0].y, &saved);
        for (std::size_t i = 1; i < points.size(); ++i)
            platform::LineTo(m_handle, points[i].x, points[i].y);
        platform::MoveToEx(m_handle, saved.x, saved.y, nullptr);
    }
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    platform::DrawFocusRect(m_handle, &rect);
    Changed();
}

TColor TCanvas::Pixels(int x, int y)
{
    RequiredState({csHandleValid});
    return static_cast<TColor>(platform::GetPixel(m_handle, x, y));
}

void TCanvas::SetPixels(int x, int y, TColor value)
{
    Changing();
    RequiredState({csHandleValid, csPenValid});
    platform::SetPixel(m_handle, x, y, platform::COLORREF(ColorToRGB(value)));
    Changed();
}

// ---- text ------------------------------------------------------------------------------

void TCanvas::TextOut(int x, int y, const WideString& text)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    platform::TextOutW(m_handle, x, y, text.c_str(), text.Length());
    platform::SIZE extent{};
    platform::GetTextExtentPoint32W(m_handle, text.c_str(), text.Length(), &extent);
    platform::MoveToEx(m_handle, x + extent.cx, y, nullptr);
    Changed();
}

void TCanvas::TextOut(int x, int y, const AnsiString& text)
{
    TextOut(x, y, WideString(text));
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const WideString& text)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    UINT options = platform::ETO_CLIPPED;
    if (m_brush.Style() != bsClear)
        options |= platform::ETO_OPAQUE;
    platform::ExtTextOutW(m_handle, x, y, options, &rect, text.c_str(), UINT(text.Length()), nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text)
{
    TextRect(rect, x, y, WideString(text));
}

TSize TCanvas::TextExtent(const WideString& text)
{
    RequiredState({csHandleValid, csFontValid});
    TSize extent{0, 0};
    platform::GetTextExtentPoint32W(m_handle, text.c_str(), text.Length(), &extent);
    return extent;
}

TSize TCanvas::TextExtent(const AnsiString& text)
{
    return TextExtent(WideString(text));
}

// ---- graphics and copies ---------------------------------------------------------------

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    if (!graphic || graphic->Empty())
        return;
    RequiredState({csHandleValid});
    platform::SetBkColor(m_handle, platform::COLORREF(ColorToRGB(m_brush.Color())));
    platform::SetTextColor(m_handle, platform::COLORREF(ColorToRGB(m_font.Color())));
    graphic->Draw(this, Rect(x, y, x + graphic->Width(), y + graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic)
{
    if (!graphic)
        return;
    RequiredState({csHandleValid});
    graphic->Draw(this, rect);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    canvas->RequiredState({csHandleValid, csBrushValid});
    const int width = dest.right - dest.left, height = dest.bottom - dest.top;
    const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    if (width == sourceWidth && height == sourceHeight)
        platform::BitBlt(m_handle, dest.left, dest.top, width, height, canvas->m_handle, source.left,
                         source.top, DWORD(m_copyMode));
    else
        platform::StretchBlt(m_handle, dest.left, dest.top, width, height, canvas->m_handle, source.left,
                             source.top, sourceWidth, sourceHeight, DWORD(m_copyMode));
    Changed();
}

TRect TCanvas::ClipRect()
{
    RequiredState({csHandleValid});
    TRect box{0, 0, 0, 0};
    platform::GetClipBox(m_handle, &box);
    return box;
}

// ---- threads ---------------------------------------------------------------------------

void TCanvas::Lock()
{
    ++m_lockCount;
    m_lock.lock();
}

void TCanvas::Unlock()
{
    m_lock.unlock();
    --m_lockCount;
}

bool TCanvas::TryLock()
{
    if (!m_lock.try_lock())
        return false;
    ++m_lockCount;
    return true;
}

} // namespace Vcl
