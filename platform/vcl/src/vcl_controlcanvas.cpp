// TControlCanvas: a canvas on a control's window.
#include "platform/vcl/vcl_controls.h"

#include <algorithm>
#include <vector>

namespace Vcl {

namespace {

// The canvases holding a device context they got for themselves.
std::vector<TControlCanvas*>& HoldingCanvases()
{
    static std::vector<TControlCanvas*> list;
    return list;
}

} // namespace

namespace Private {

void FreeDeviceContexts()
{
    auto& list = HoldingCanvases();
    // FreeHandle erases the canvas from this list, which would invalidate an iterator; taking the
    // last entry until none is left avoids that.
    while (!list.empty())
        list.back()->FreeHandle();
}

} // namespace Private

TClass TControlCanvas::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TControlCanvas", &TCanvas::ClassInfo};
    return &kClass;
}

TClass TControlCanvas::ClassType() const
{
    return ClassInfo();
}

TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* value)
{
    if (m_control == value)
        return;
    // The held context belongs to the old control's window, so it goes back before the control
    // changes.
    FreeHandle();
    m_control = value;
}

void TControlCanvas::CreateHandle()
{
    if (!m_control) {
        TCanvas::CreateHandle();
        return;
    }
    platform::HWND window = nullptr;
    const platform::HDC dc = m_control->GetDeviceContext(window);
    m_deviceContext = dc;
    // ReleaseDC needs the window as well as the context, so both are kept.
    m_window = window;
    HoldingCanvases().push_back(this);
    SetHandle(dc);
}

void TControlCanvas::BeginPaint_(platform::HDC dc)
{
    // The caller's context is not recorded in m_deviceContext, so FreeHandle won't release it. The
    // lock lasts until EndPaint_, which must follow.
    FreeHandle();
    Lock();
    SetHandle(dc);
}

void TControlCanvas::EndPaint_()
{
    SetHandle(nullptr);
    Unlock();
}

void TControlCanvas::FreeHandle()
{
    if (!m_deviceContext)
        return;
    // Another handle may have been set since; only the canvas's own one is detached, before it is
    // released.
    if (RawHandle_() == m_deviceContext)
        SetHandle(nullptr);
    platform::ReleaseDC(m_window, m_deviceContext);
    m_deviceContext = nullptr;
    m_window = nullptr;
    auto& list = HoldingCanvases();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace Vcl
