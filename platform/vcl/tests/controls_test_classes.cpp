/*
 * Supplies a windowed panel and a graphic control that report what happens to them, through a
 * shared text log, counters and lists of messages. Most overrides note the call and then pass it
 * to the base class, so normal behaviour goes on underneath. Public fields let a test steer
 * answers such as the window style or CanResize, and HookEvents adds event handlers that log as
 * well. The log and the static counters outlive a control, so a test has to reset them itself.
 */
#include "controls_test_classes.h"

namespace VclControlsTest {

// Returns the one list itself, so callers can clear it; it is made on the first call and lasts
// until the program ends.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

void Record(const std::string& line)
{
    Log().push_back(line);
}

// Gives the flags in a fixed order whatever order they were set in: Shift with the left button
// gives "[ssShift,ssLeft]", an empty set "[]". The names must stand in the order of the flags'
// numbers, 0 to 6.
std::string Shift(TShiftState shift)
{
    static const char* const kNames[] = {"ssShift", "ssAlt",    "ssCtrl",  "ssLeft",
                                         "ssRight", "ssMiddle", "ssDouble"};
    std::string out = "[";
    for (int i = 0; i < 7; ++i)
        if (shift.Contains(TShiftStateFlag(i))) {
            // More than the opening bracket means that a name is already there and needs a comma
            // after it.
            if (out.size() > 1)
                out += ",";
            out += kNames[i];
        }
    return out + "]";
}

namespace {
// Anything other than left and right comes out as "mbMiddle".
const char* ButtonName(TMouseButton b)
{
    return b == mbLeft ? "mbLeft" : b == mbRight ? "mbRight" : "mbMiddle";
}
// An unset name may give a null pointer, from which a std::string must not be made; it becomes an
// empty string.
std::string NameOf(TComponent* c)
{
    return std::string(c->Name().c_str() ? c->Name().c_str() : "");
}
} // namespace

// ---- TTestPanel ----------------------------------------------------------------------------

int TTestPanel::destroyed = 0;
// Static beside the per-object destroyWnd, so the count can still be read after the panel is gone.
int TTestPanel::destroyWndTotal = 0;

TClass TTestPanel::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        ControlProps::Align,      ControlProps::Anchors, ControlProps::BorderWidth,
        ControlProps::Caption,    ControlProps::Color,   ControlProps::Constraints,
        ControlProps::Enabled,    ControlProps::Font,    ControlProps::ParentColor,
        ControlProps::ParentFont, ControlProps::Visible,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TTestPanel::WMCommand>(platform::WM_COMMAND),
        MessageHandler<&TTestPanel::CNCommand>(CN_COMMAND),
    };
    // The factory lets a form reader create the panel by its class name, and the link to
    // TCustomControl continues the message search there.
    static constexpr TClassInfo kClass = {"TTestPanel",
                                          &TCustomControl::ClassInfo,
                                          &ComponentFactory<TTestPanel>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TTestPanel::ClassType() const
{
    return ClassInfo();
}

TTestPanel::TTestPanel(TComponent* owner) : TCustomControl(owner)
{
    // Marks the panel as able to hold other controls.
    m_controlStyle.Include(csAcceptsControls);
}

void TTestPanel::HookEvents()
{
    OnMouseDown = TMouseEvent(this, &TTestPanel::Event_);
    OnClick = TNotifyEvent(this, &TTestPanel::Click_);
}

void TTestPanel::Event_(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    Record(NameOf(this) + " OnMouseDown " + std::to_string(x) + " " + std::to_string(y));
}

void TTestPanel::Click_(TObject*)
{
    Record(NameOf(this) + " OnClick");
}

void TTestPanel::CreateParams(TCreateParams& params)
{
    // The base fills in the parameters first; the changes after it would otherwise be overwritten.
    // A popup trades WS_CHILD for WS_POPUP and so can have a window without a parent.
    TCustomControl::CreateParams(params);
    params.ExStyle |= exStyle;
    if (popup)
        params.Style = (params.Style & ~platform::WS_CHILD) | platform::WS_POPUP;
}

void TTestPanel::CreateWnd()
{
    ++createWnd;
    TCustomControl::CreateWnd();
}

void TTestPanel::DestroyWnd()
{
    ++destroyWnd;
    ++destroyWndTotal;
    TCustomControl::DestroyWnd();
}

void TTestPanel::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

void TTestPanel::SetBounds(int left, int top, int width, int height)
{
    // Counts calls, including those that leave the bounds as they were.
    ++setBounds;
    TCustomControl::SetBounds(left, top, width, height);
}

bool TTestPanel::CanResize(int& newWidth, int& newHeight)
{
    // Logged before the replacement below, so the line shows the width that was asked for.
    Record(NameOf(this) + " CanResize " + std::to_string(newWidth));
    if (canResizeWidth >= 0)
        newWidth = canResizeWidth;
    // With canResize false the base class is not asked at all.
    return canResize && TCustomControl::CanResize(newWidth, newHeight);
}

void TTestPanel::Resize()
{
    ++resized;
    TCustomControl::Resize();
}

void TTestPanel::ReadState(TReader* reader)
{
    TCustomControl::ReadState(reader);
    // What follows is the alignment's, not the form file's.
    setBounds = 0;
}

void TTestPanel::Destroy()
{
    ++destroyed;
    TCustomControl::Destroy();
}

void TTestPanel::WndProc(TMessage& message)
{
    // Noted before handling, so a message sent from within another one follows it in the list.
    if (recording)
        messages.push_back(message.Msg);
    TCustomControl::WndProc(message);
}

void TTestPanel::WMCommand(TMessage& message)
{
    Record(NameOf(this) + " WM_COMMAND " + std::to_string(message.WParam));
    // Differs from the 42 of CNCommand, so a sender can tell from the result which of the two
    // handlers answered.
    message.Result = 11;
}

void TTestPanel::CNCommand(TMessage& message)
{
    // Ends in 1 if LParam is the panel's own window and in 0 if not. HandleAllocated is asked
    // first because Handle() would create a missing window; without one, LParam is compared with
    // null.
    Record(
        NameOf(this) + " CN_COMMAND " + std::to_string(message.WParam) + " " +
        std::to_string(message.LParam == reinterpret_cast<LPARAM>(HandleAllocated() ? Handle() : nullptr)));
    message.Result = 42;
}

// ---- TTestGraphic --------------------------------------------------------------------------

int TTestGraphic::destroyed = 0;

TClass TTestGraphic::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        ControlProps::Align, ControlProps::Caption,     ControlProps::Color,      ControlProps::Enabled,
        ControlProps::Font,  ControlProps::ParentColor, ControlProps::ParentFont, ControlProps::Visible,
    };
    // Has no message table of its own, so messages are looked up from TGraphicControl upwards.
    static constexpr TClassInfo kClass = {
        "TTestGraphic", &TGraphicControl::ClassInfo, &ComponentFactory<TTestGraphic>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TTestGraphic::ClassType() const
{
    return ClassInfo();
}

TTestGraphic::TTestGraphic(TComponent* owner) : TGraphicControl(owner) {}

void TTestGraphic::HookEvents()
{
    OnMouseDown = TMouseEvent(this, &TTestGraphic::Down_);
    OnMouseUp = TMouseEvent(this, &TTestGraphic::Up_);
    OnClick = TNotifyEvent(this, &TTestGraphic::Click_);
}

void TTestGraphic::Paint()
{
    // The frame leaves the inside untouched and the parent's colour shows through; otherwise the
    // whole area is filled.
    if (frame) {
        Canvas()->Brush()->SetColor(clBlack);
        Canvas()->FrameRect(ClientRect());
    } else {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
}

void TTestGraphic::Click()
{
    // Logged before the base class fires OnClick, so with the events hooked "Click" comes ahead of
    // "OnClick".
    Record(NameOf(this) + " Click");
    TGraphicControl::Click();
}

void TTestGraphic::DblClick()
{
    Record(NameOf(this) + " DblClick");
    TGraphicControl::DblClick();
}

void TTestGraphic::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // A left press at 3, 4 gives, after the name, "MouseDown mbLeft [ssLeft] 3 4".
    Record(NameOf(this) + " MouseDown " + ButtonName(button) + " " + Shift(shift) + " " + std::to_string(x) +
           " " + std::to_string(y));
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TTestGraphic::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    Record(NameOf(this) + " MouseUp " + ButtonName(button) + " " + Shift(shift) + " " + std::to_string(x) +
           " " + std::to_string(y));
    TGraphicControl::MouseUp(button, shift, x, y);
}

// Logs just the position; button and shift state are already in the line from MouseDown.
void TTestGraphic::Down_(TObject*, TMouseButton, TShiftState, int x, int y)
{
    Record(NameOf(this) + " OnMouseDown " + std::to_string(x) + " " + std::to_string(y));
}

void TTestGraphic::Up_(TObject*, TMouseButton, TShiftState, int x, int y)
{
    Record(NameOf(this) + " OnMouseUp " + std::to_string(x) + " " + std::to_string(y));
}

void TTestGraphic::Click_(TObject*)
{
    Record(NameOf(this) + " OnClick");
}

void TTestGraphic::Destroy()
{
    // Counted for the class, since the object itself cannot be asked afterwards.
    ++destroyed;
    TGraphicControl::Destroy();
}

} // namespace VclControlsTest
