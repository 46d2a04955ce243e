// The application's hints: the control under the mouse at idle becomes the hint
// control; its hint shows after HintPause (HintShortPause while another hint was
// shown within HintPause) and goes after the hide timeout, when the mouse leaves the
// control's client area, on a key or a click, or when the application is deactivated.
// A ReshowTimeout left in the hint's information shows it again after that time,
// through CM_HINTSHOW and OnShowHint once more, so that the control can give new data.
//
// The pauses are thread timers of the loop, so a hint shows even while no other
// message arrives: the loop's WaitMessage wakes for the timer's tick.
#include "platform/vcl/vcl_appevents.h"
#include "platform/vcl/vcl_application.h"

#include <platform/msgloop.h>
#include <platform/winuser.h>

#include <chrono>

namespace Vcl {

namespace {

using Clock = std::chrono::steady_clock;

// Forgets the controls the hints point at when they go.
class THintWatcher : public TComponent
{
public:
    THintWatcher() : TComponent(nullptr) {}
    std::function<void(TComponent*)> gone;

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove && gone)
            gone(component);
    }
};

struct HintState
{
    TControl* control = nullptr; // under the mouse at the last idle step
    AnsiString hint;             // its hint then (a control may change it per part)
    bool cancelled = false;      // a key or click: no hint until another control
    std::uintptr_t showTimer = 0;
    std::uintptr_t hideTimer = 0;
    std::uintptr_t reshowTimer = 0;
    TOwnedPtr<THintWindow> window;
    TRect cursorRect{}; // screen: the shown hint's control area
    Clock::time_point hiddenAt{};
    bool everHidden = false;
    TOwnedPtr<THintWatcher> watcher;
};

HintState& State()
{
    static HintState state;
    return state;
}

bool Showing()
{
    HintState& s = State();
    return s.window && s.window->HandleAllocated() && platform::IsWindowVisible(s.window->Handle());
}

void StopTimer(std::uintptr_t& timer)
{
    if (timer)
        platform::KillTimer(nullptr, timer);
    timer = 0;
}

// The first non-empty Hint of the control and its parents.
AnsiString HintOf(TControl* control)
{
    for (TControl* c = control; c; c = c->Parent())
        if (!c->Hint().IsEmpty())
            return c->Hint();
    return {};
}

void Watch(TControl* control)
{
    HintState& s = State();
    if (!s.watcher) {
        s.watcher = CreateOwned<THintWatcher>();
        s.watcher->gone = [](TComponent* c) {
            HintState& st = State();
            if (st.control == c) {
                st.control = nullptr;
                StopTimer(st.showTimer);
                Application->HideHint();
            }
        };
    }
    if (s.control && s.control != control)
        s.control->RemoveFreeNotification(s.watcher.get());
    if (control)
        control->FreeNotification(s.watcher.get());
}

void StartTimer(std::uintptr_t& timer, int milliseconds, void (*fire)())
{
    StopTimer(timer);
    timer =
        platform::SetTimer(nullptr, 0, std::uint32_t(std::max(milliseconds, 1)),
                           [fire](platform::HWND, std::uint32_t, std::uintptr_t, std::uint32_t) { fire(); });
}

void ShowTimerFired()
{
    StopTimer(State().showTimer);
    platform::POINT cursor{};
    platform::GetCursorPos(&cursor);
    Application->ActivateHint(cursor);
}

void ReshowTimerFired()
{
    StopTimer(State().reshowTimer);
    platform::POINT cursor{};
    platform::GetCursorPos(&cursor);
    Application->ActivateHint(cursor);
}

void HideTimerFired()
{
    StopTimer(State().hideTimer);
    Application->HideHint();
}

void HintIdle()
{
    HintState& s = State();
    platform::POINT cursor{};
    platform::GetCursorPos(&cursor);
    TControl* target = FindDragTarget(cursor, true);
    if (dynamic_cast<THintWindow*>(target))
        return; // the hint itself under the mouse changes nothing
    // A control whose hint changes under the mouse (one hint per part of it, set as
    // the mouse moves) counts as a new one.
    const AnsiString hint = HintOf(target);
    if (target == s.control && hint == s.hint) {
        if (Showing() && !platform::PtInRect(&s.cursorRect, cursor))
            Application->HideHint();
        return;
    }
    if (target != s.control)
        Watch(target);
    s.control = target;
    s.hint = hint;
    s.cancelled = false;
    Application->SetHint(GetLongHint(hint));
    const bool recent =
        Showing() ||
        (s.everHidden && Clock::now() - s.hiddenAt < std::chrono::milliseconds(Application->HintPause()));
    Application->HideHint();
    StopTimer(s.showTimer);
    if (target && target->ShowHint() && Application->ShowHint() && !GetShortHint(hint).IsEmpty())
        StartTimer(s.showTimer, recent ? Application->HintShortPause() : Application->HintPause(),
                   &ShowTimerFired);
}

} // namespace

void Private::RegisterHintIdleHook_()
{
    static const int hook = RegisterIdleHook(&HintIdle);
    (void)hook;
}

void Private::HintMessage_(const platform::MSG& msg)
{
    HintState& s = State();
    if (!Showing() && !s.showTimer)
        return;
    const bool hides = s.window ? s.window->IsHintMsg(msg) : THintWindow(nullptr).IsHintMsg(msg);
    if (hides)
        Application->CancelHint();
}

void TApplication::SetHint(const AnsiString& value)
{
    if (value == m_hint)
        return;
    m_hint = value;
    bool heard = false;
    if (OnHint) {
        heard = true;
        OnHint(this);
    }
    EachEvents_([&](TCustomApplicationEvents* events) {
        if (events->OnHint) {
            heard = true;
            events->OnHint(this);
        }
    });
    // Nobody listening: a control that shows hints (the status bar with AutoHint)
    // takes it as an action.
    if (heard)
        return;
    TOwnedPtr<THintAction> action = CreateOwned<THintAction>(nullptr);
    action->SetHint(value);
    action->Execute();
}

void TApplication::SetShowHint(bool value)
{
    m_showHint = value;
    if (!value)
        CancelHint();
}

void TApplication::ActivateHint(TPoint cursorPos)
{
    HintState& s = State();
    TControl* control = s.control;
    if (!control || s.cancelled || !m_showHint)
        return;
    THintInfo info;
    info.HintControl = control;
    info.HintWindowClass = HintWindowClass;
    info.HintPos = TPoint{cursorPos.x, cursorPos.y + 20};
    info.HintMaxWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    info.HintColor = m_hintColor;
    info.CursorRect = control->ClientRect();
    info.CursorPos = control->ScreenToClient(cursorPos);
    info.HideTimeout = m_hintHidePause;
    info.HintStr = GetShortHint(HintOf(control));
    if (control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 1)
        return;
    if (m_hintShortCuts)
        if (auto* action = dynamic_cast<TCustomAction*>(control->Action()); action && action->ShortCut() != 0)
            info.HintStr = info.HintStr + " (" + ShortCutToText(action->ShortCut()) + ")";
    bool canShow = true;
    if (OnShowHint)
        OnShowHint(info.HintStr, canShow, info);
    EachEvents_([&](TCustomApplicationEvents* e) {
        if (e->OnShowHint)
            e->OnShowHint(info.HintStr, canShow, info);
    });
    if (!canShow || info.HintStr.IsEmpty())
        return;
    TClass cls = info.HintWindowClass ? info.HintWindowClass : THintWindow::ClassInfo();
    if (!s.window || s.window->ClassType() != cls) {
        TComponent* made = cls->CreateComponent ? cls->CreateComponent(nullptr) : nullptr;
        auto* window = dynamic_cast<THintWindow*>(made);
        if (!window) {
            delete made;
            return;
        }
        s.window.reset(window);
    }
    s.window->SetColor(info.HintColor);
    TRect r = s.window->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    platform::OffsetRect(&r, info.HintPos.x, info.HintPos.y);
    s.window->ActivateHintData(r, info.HintStr, info.HintData);
    const TPoint topLeft = control->ClientToScreen(TPoint{info.CursorRect.left, info.CursorRect.top});
    s.cursorRect = info.CursorRect;
    platform::OffsetRect(&s.cursorRect, topLeft.x - info.CursorRect.left, topLeft.y - info.CursorRect.top);
    StopTimer(s.hideTimer);
    if (info.HideTimeout > 0)
        StartTimer(s.hideTimer, info.HideTimeout, &HideTimerFired);
    StopTimer(s.reshowTimer);
    if (info.ReshowTimeout > 0)
        StartTimer(s.reshowTimer, info.ReshowTimeout, &ReshowTimerFired);
}

void TApplication::HideHint()
{
    HintState& s = State();
    StopTimer(s.hideTimer);
    StopTimer(s.reshowTimer);
    if (!Showing())
        return;
    s.window->ReleaseHandle();
    s.hiddenAt = Clock::now();
    s.everHidden = true;
}

void TApplication::CancelHint()
{
    HintState& s = State();
    StopTimer(s.showTimer);
    s.cancelled = true;
    HideHint();
}

} // namespace Vcl
