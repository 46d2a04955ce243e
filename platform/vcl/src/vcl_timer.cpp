// The timer: a window timer of a hidden message-only window.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_extctrls.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_utilwindow.h"
#include "vcl_resources.h"

#include <platform/msgloop.h>
#include <platform/winuser.h>

namespace Vcl {

namespace {
// Runs one window timer on an allocated hidden window and turns each WM_TIMER into a call of the
// handler. Each setter stores its value and lets UpdateTimer_ stop the running timer and start
// another if all conditions hold. WndProc_ receives the ticks and passes other messages to the
// default procedure.
constexpr std::uintptr_t kTimerId = 1;
}

TClass TTimer::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Enabled", &kBooleanTypeInfo, Read<&TTimer::Enabled>, Write<&TTimer::SetEnabled>, Default(true)},
        {"Interval", &kCardinalTypeInfo, Read<&TTimer::Interval>, Write<&TTimer::SetInterval>, Default(1000)},
        {"OnTimer", &kTNotifyEventTypeInfo, Read<&TTimer::OnTimer>, Write<&TTimer::SetOnTimer>},
    };
    static constexpr TClassInfo kClass = {
        "TTimer", &TComponent::ClassInfo, &ComponentFactory<TTimer>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTimer::ClassType() const
{
    return ClassInfo();
}

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    m_window = AllocateHWnd(TWndMethod(this, &TTimer::WndProc_));
}

TTimer::~TTimer() = default;

void TTimer::Destroy()
{
    // With m_enabled false, UpdateTimer_ can only stop the timer. That has to come before the
    // window goes, because KillTimer needs its handle.
    m_enabled = false;
    UpdateTimer_();
    DeallocateHWnd(m_window);
    m_window = nullptr;
    TComponent::Destroy();
}

void TTimer::SetEnabled(bool value)
{
    if (value != m_enabled) {
        m_enabled = value;
        UpdateTimer_();
    }
}

void TTimer::SetInterval(unsigned value)
{
    if (value != m_interval) {
        m_interval = value;
        UpdateTimer_();
    }
}

void TTimer::SetOnTimer(TNotifyEvent value)
{
    m_onTimer = value;
    UpdateTimer_();
}

void TTimer::UpdateTimer_()
{
    // A running timer is stopped first, so a new interval takes effect from now and m_running
    // matches what the window has.
    if (m_running) {
        platform::KillTimer(m_window, kTimerId);
        m_running = false;
    }
    // Without a handler no timer runs at all, so assigning OnTimer can start one and clearing it
    // stops it.
    if (!m_window || !m_enabled || m_interval == 0 || !m_onTimer)
        return;
    if (!platform::SetTimer(m_window, kTimerId, m_interval))
        Private::ErrRes<EOutOfResources>(Private::IDS_NO_TIMERS);
    m_running = true;
}

void TTimer::Timer()
{
    if (m_onTimer)
        m_onTimer(this);
}

void TTimer::WndProc_(TMessage& message)
{
    if (message.Msg != platform::WM_TIMER) {
        message.Result = platform::DefWindowProcW(m_window, message.Msg, message.WParam, message.LParam);
        return;
    }
    // An exception from the handler must not unwind through the system's message dispatch, so it
    // ends here.
    try {
        Timer();
    } catch (...) {
        Application->HandleException(this);
    }
}

} // namespace Vcl
