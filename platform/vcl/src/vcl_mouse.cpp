// The mouse of the controls: enter and leave at idle, cancel mode, the wheel, and the
// process-wide Mouse.
#include "platform/vcl/vcl_forms.h"

#include <cstdlib>

namespace Vcl {

const TTypeInfo kTMouseWheelEventTypeInfo = MethodType<TMouseWheelEvent>("TMouseWheelEvent");
const TTypeInfo kTMouseWheelUpDownEventTypeInfo =
    MethodType<TMouseWheelUpDownEvent>("TMouseWheelUpDownEvent");

namespace {

TControl* g_mouseControl = nullptr; // the control under the cursor at the last idle step
TMouse g_mouse;

} // namespace

// Points at a static object, so it is never null and nobody has to free it.
TMouse* const Mouse = &g_mouse;

// For a control on its way out: UpdateMouseControl would otherwise send its leave message to a
// freed object.
void Private::ForgetMouseControl_(TControl* control)
{
    if (g_mouseControl == control)
        g_mouseControl = nullptr;
}

// ---- enter and leave -------------------------------------------------------------------------

TControl* FindDragTarget(TPoint pos, bool allowDisabled)
{
    platform::HWND window = platform::WindowFromPoint(pos);
    TWinControl* control = nullptr;
    // A window that belongs to no control, such as one inside a system control, counts for the
    // nearest parent window that does.
    for (; window && !control; window = platform::GetParent(window))
        control = FindControl(window);
    if (!control)
        return nullptr;
    // A child without a window of its own cannot be found through the system, so the control is
    // asked what lies at that point.
    if (TControl* graphic = control->ControlAtPos(control->ScreenToClient(pos), allowDisabled))
        return graphic;
    return control;
}

// Compares the control under the cursor with the one remembered and, on a change, sends the leave
// before the enter.
void UpdateMouseControl()
{
    platform::POINT cursor{};
    platform::GetCursorPos(&cursor);
    TControl* target = FindDragTarget(cursor, true);
    if (target == g_mouseControl)
        return;
    TControl* capture = TControl::CaptureControl();
    // While a control keeps the mouse only that control hears of it coming and going.
    const auto told = [capture](TControl* c) { return c && (!capture || c == capture); };
    if (told(g_mouseControl))
        g_mouseControl->Perform(CM_MOUSELEAVE, 0, 0);
    // Remembered even when nobody is told. With the capture at B and the cursor going from A to B,
    // A hears no leave, but B still gets its enter.
    g_mouseControl = target;
    if (told(g_mouseControl))
        g_mouseControl->Perform(CM_MOUSEENTER, 0, 0);
}

void TControl::CMMouseEnter(TMessage& message)
{
    // LParam names the control where it started. It is 0 there, and each parent hands it on
    // unchanged: for a label in a panel in a form, both panel and form receive the label.
    if (m_parent)
        m_parent->Perform(CM_MOUSEENTER, 0, message.LParam ? message.LParam : reinterpret_cast<LPARAM>(this));
}

void TControl::CMMouseLeave(TMessage& message)
{
    // Climbs in the same way as the enter, with the control that was left in LParam.
    if (m_parent)
        m_parent->Perform(CM_MOUSELEAVE, 0, message.LParam ? message.LParam : reinterpret_cast<LPARAM>(this));
}

// ---- cancel mode -----------------------------------------------------------------------------

void TControl::SendCancelMode(TControl* sender)
{
    // Starts with the control itself and goes on past the first form, so with forms nested in one
    // another each of them is asked.
    for (TControl* c = this; c; c = c->m_parent)
        if (auto* form = dynamic_cast<TCustomForm*>(c))
            form->SendCancelMode(sender);
}

void TCustomForm::SendCancelMode(TControl* sender)
{
    // Nothing is sent unless the form is active and has an active control. `sender` goes along so
    // that the receiver can tell where the cancel came from.
    if (Active() && m_activeControl)
        m_activeControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

// ---- the wheel -------------------------------------------------------------------------------

void TControl::WMMouseWheel(TMessage& message)
{
    // The shift state's bits in the low word, the delta in the high word.
    const TShiftState shift = KeysToShiftState(platform::LOWORD(message.WParam));
    TMessage wheel{CM_MOUSEWHEEL, platform::MAKEWPARAM(int(shift.Bits()), platform::HIWORD(message.WParam)),
                   message.LParam, 0};
    MouseWheelHandler(wheel);
    // Only a wheel that nobody used reaches the default handling, and it does so as the original
    // message, not the repacked one.
    if (wheel.Result == 0)
        DefaultHandler(message);
    else
        message.Result = wheel.Result;
}

void TControl::MouseWheelHandler(TMessage& message)
{
    // The wheel goes to the focus, not to the control that got the message: the parent form takes
    // over and passes it to its focused control. Without such a form the control handles it
    // itself.
    TCustomForm* form = GetParentForm(this);
    if (form && form != this)
        form->MouseWheelHandler(message);
    else
        message.Result = Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
}

void TCustomForm::MouseWheelHandler(TMessage& message)
{
    if (m_focusedControl && m_focusedControl != this)
        message.Result = m_focusedControl->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
    else
        message.Result = Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
}

void TControl::CMMouseWheel(TMessage& message)
{
    const TCMMouseWheel wheel(message);
    const TShiftState shift = TShiftState::FromBits(wheel.ShiftState());
    message.Result = 0;
    if (DoMouseWheel(shift, wheel.WheelDelta(), Point(wheel.XPos(), wheel.YPos())))
        message.Result = 1;
    else if (m_parent)
        message.Result = m_parent->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
}

// OnMouseWheel sees the raw delta first; if it handles that, nothing is accumulated. Otherwise the
// delta is gathered into whole notches, each of which calls the up or down handler.
bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (handled)
        return true;
    // Fine wheels send parts of a notch, which add up here. With a WHEEL_DELTA of 120, three
    // deltas of 50 give 50, 100 and 150: the third fires one up step and leaves 30 for the next
    // time.
    m_wheelAccumulator += wheelDelta;
    while (std::abs(m_wheelAccumulator) >= platform::WHEEL_DELTA) {
        const bool down = m_wheelAccumulator < 0;
        // Moves towards zero by one notch, so the loop ends and the rest keeps its sign. A delta
        // of -240 from rest makes two down steps.
        m_wheelAccumulator += down ? platform::WHEEL_DELTA : -platform::WHEEL_DELTA;
        // With several notches in one message, the answer of the last one counts.
        handled = down ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

// ---- TMouse ----------------------------------------------------------------------------------

TPoint TMouse::CursorPos() const
{
    platform::POINT p{};
    platform::GetCursorPos(&p);
    return p;
}

void TMouse::SetCursorPos(TPoint value)
{
    platform::SetCursorPos(value.x, value.y);
}

platform::HWND TMouse::Capture() const
{
    return platform::GetCapture();
}

void TMouse::SetCapture(platform::HWND value)
{
    // Null gives the mouse free, as there is no window to set.
    if (value)
        platform::SetCapture(value);
    else
        platform::ReleaseCapture();
}

int TMouse::WheelScrollLines() const
{
    ::UINT lines = 3;
    // Should the query fail, the 3 set above remains. The system's setting for a page at a time is
    // the largest UINT and comes out as -1, which callers must expect.
    platform::SystemParametersInfoW(platform::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    return int(lines);
}

} // namespace Vcl
