/*
 * Turns the messages and events that test controls and a test form receive into lines of text in
 * one shared log, in order of arrival. Each WndProc override records a message before anything
 * handles it, so its line precedes the lines of the virtual methods it leads to. The event
 * overrides add their own line and also call the base class, so normal behaviour goes on. Optional
 * hooks let a test act in the middle of an event, and what they trigger lands in the log at that
 * point. Nothing here empties the log, so that is left to the tests.
 */
#include "focus_test_classes.h"

#include "controls_test_classes.h"

namespace VclFocusTest {

std::vector<std::string>& Log()
{
    // Built on the first call and shared by all controls and forms; callers get a reference, so
    // they can clear it as well as read it.
    static std::vector<std::string> log;
    return log;
}

std::string NameOf(TComponent* component)
{
    // A null component reads "null", while one without a name gives an empty string, so its log
    // line starts with a space. A null c_str() is caught because std::string can't be built from a
    // null pointer.
    if (!component)
        return "null";
    return std::string(component->Name().c_str() ? component->Name().c_str() : "");
}

namespace {

// The focus messages, named; null for the others.
const char* FocusMessageName(UINT msg)
{
    // This switch is the filter for the log: RecordMessage drops whatever gets null here, so a new
    // case is enough to have a message recorded by the controls and the form alike.
    switch (msg) {
    case CM_ENTER:
        return "CM_ENTER";
    case CM_EXIT:
        return "CM_EXIT";
    case CM_ACTIVATE:
        return "CM_ACTIVATE";
    case CM_DEACTIVATE:
        return "CM_DEACTIVATE";
    case CM_FOCUSCHANGED:
        return "CM_FOCUSCHANGED";
    case CN_KEYDOWN:
        return "CN_KEYDOWN";
    case CN_SYSKEYDOWN:
        return "CN_SYSKEYDOWN";
    case CM_CHILDKEY:
        return "CM_CHILDKEY";
    case CM_WANTSPECIALKEY:
        return "CM_WANTSPECIALKEY";
    case platform::WM_GETDLGCODE:
        return "WM_GETDLGCODE";
    case CM_DIALOGKEY:
        return "CM_DIALOGKEY";
    case platform::WM_SYSKEYDOWN:
        return "WM_SYSKEYDOWN";
    case CM_MOUSEENTER:
        return "CM_MOUSEENTER";
    case CM_MOUSELEAVE:
        return "CM_MOUSELEAVE";
    case CM_CANCELMODE:
        return "CM_CANCELMODE";
    case CM_MOUSEWHEEL:
        return "CM_MOUSEWHEEL";
    default:
        return nullptr;
    }
}

void RecordMessage(TControl* control, const TMessage& message)
{
    const char* name = FocusMessageName(message.Msg);
    if (!name)
        return;
    std::string line = NameOf(control) + " " + name;
    // The casts of LParam here and below are unchecked, so a message may join these branches only
    // if its LParam holds a component pointer or zero.
    if (message.Msg == CM_FOCUSCHANGED)
        line += " " + NameOf(reinterpret_cast<TComponent*>(message.LParam));
    // Zero is written as "0" here, not as the "null" that CM_FOCUSCHANGED gets from NameOf.
    if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE || message.Msg == CM_CANCELMODE)
        line +=
            " " + (message.LParam ? NameOf(reinterpret_cast<TComponent*>(message.LParam)) : std::string("0"));
    // The key is written in decimal before the component's name: WParam 13 with LParam pointing to
    // Edit2, received by Edit1, gives "Edit1 CM_CHILDKEY 13 Edit2".
    if (message.Msg == CM_CHILDKEY)
        line += " " + std::to_string(message.WParam) + " " +
                NameOf(reinterpret_cast<TComponent*>(message.LParam));
    Log().push_back(line);
}

} // namespace

// ---- TFocusEdit -------------------------------------------------------------------------

TClass TFocusEdit::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        ControlProps::DragCursor, ControlProps::DragKind, ControlProps::DragMode,
        ControlProps::Enabled,    ControlProps::TabOrder, ControlProps::TabStop,
        ControlProps::Visible,    ControlProps::OnEnter,  ControlProps::OnExit,
    };
    // Static because callers keep the address returned below after the call has ended.
    static constexpr TClassInfo kClass = {
        "TFocusEdit", &TCustomControl::ClassInfo, &ComponentFactory<TFocusEdit>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TFocusEdit::ClassType() const
{
    return ClassInfo();
}

TFocusEdit::TFocusEdit(TComponent* owner) : TCustomControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 60, 20);
}

void TFocusEdit::WndProc(TMessage& message)
{
    // Comes before the early returns, so a message answered by dlgCode or childKey still leaves
    // its line.
    RecordMessage(this, message);
    // With dlgCode at 0 the base class answers; any other value replaces its answer entirely.
    if (message.Msg == platform::WM_GETDLGCODE && dlgCode) {
        message.Result = dlgCode;
        return;
    }
    // The test for a nonzero childKey keeps the default of 0 from matching a message whose WParam
    // is 0.
    if (message.Msg == CM_CHILDKEY && childKey && message.WParam == childKey) {
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
}

void TFocusEdit::KeyDown(std::uint16_t& key, TShiftState shift)
{
    // Logged before the base call, because key is a reference and could be changed on the way.
    Log().push_back(NameOf(this) + " KeyDown " + std::to_string(key) + " " + VclControlsTest::Shift(shift));
    TCustomControl::KeyDown(key, shift);
}

void TFocusEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    Log().push_back(NameOf(this) + " MouseDown");
    TCustomControl::MouseDown(button, shift, x, y);
    // The hook runs after the base class's handling, so it sees the state that this left behind.
    if (onMouseDown)
        onMouseDown();
}

void TFocusEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    Log().push_back(NameOf(this) + " MouseUp");
    TCustomControl::MouseUp(button, shift, x, y);
}

void TFocusEdit::MouseMove(TShiftState shift, int x, int y)
{
    // Moves leave no line in the log; only the hook reports them.
    TCustomControl::MouseMove(shift, x, y);
    if (onMouseMove)
        onMouseMove();
}

void TFocusEdit::Click()
{
    Log().push_back(NameOf(this) + " Click");
    TCustomControl::Click();
}

namespace {
const char* StateName(TDragState state)
{
    // Any state other than enter and leave is reported as dsDragMove.
    return state == dsDragEnter ? "dsDragEnter" : state == dsDragLeave ? "dsDragLeave" : "dsDragMove";
}
std::string SourceName(TObject* source)
{
    // The cast yields null both for a null source and for an object that is no component; the
    // return below tells them apart as "null" and "object".
    if (auto* component = dynamic_cast<TComponent*>(source))
        return NameOf(component);
    return source ? "object" : "null";
}
} // namespace

void TFocusEdit::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    // The base class goes first so that answerAtLeave can override its answer, and the line shows
    // the final one. With answerAtLeave at 1, leaving with Edit2 at 5, 6 logs "Edit1 dsDragLeave
    // Edit2 5 6 accept"; at -1 the answer stays as it was.
    TCustomControl::DragOver(source, x, y, state, accept);
    if (state == dsDragLeave && answerAtLeave >= 0)
        accept = answerAtLeave != 0;
    Log().push_back(NameOf(this) + " " + StateName(state) + " " + SourceName(source) + " " +
                    std::to_string(x) + " " + std::to_string(y) + (accept ? " accept" : ""));
    if (onDragOver)
        onDragOver();
}

void TFocusEdit::DragDrop(TObject* source, int x, int y)
{
    Log().push_back(NameOf(this) + " DragDrop " + SourceName(source) + " " + std::to_string(x) + " " +
                    std::to_string(y));
    TCustomControl::DragDrop(source, x, y);
}

void TFocusEdit::DragCanceled()
{
    Log().push_back(NameOf(this) + " DragCanceled");
    TCustomControl::DragCanceled();
}

void TFocusEdit::DoEndDrag(TObject* target, int x, int y)
{
    Log().push_back(NameOf(this) + " EndDrag " + SourceName(target) + " " + std::to_string(x) + " " +
                    std::to_string(y));
    TCustomControl::DoEndDrag(target, x, y);
    if (onEndDrag)
        onEndDrag();
}

bool TFocusEdit::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    Log().push_back(NameOf(this) + " WheelDown " + std::to_string(mousePos.x) + " " +
                    std::to_string(mousePos.y));
    // With wheelDown set, the base class isn't called at all; the line is logged either way.
    return wheelDown || TCustomControl::DoMouseWheelDown(shift, mousePos);
}

void TFocusGraphic::WndProc(TMessage& message)
{
    RecordMessage(this, message);
    TGraphicControl::WndProc(message);
}

void TFocusEdit::KeyPress(char& key)
{
    // Written as a number so that control characters stay readable: Enter gives "KeyPress 13".
    Log().push_back(NameOf(this) + " KeyPress " + std::to_string(int(key)));
    TCustomControl::KeyPress(key);
}

void TFocusEdit::DoEnter()
{
    Log().push_back(NameOf(this) + " OnEnter");
    TCustomControl::DoEnter();
}

void TFocusEdit::DoExit()
{
    Log().push_back(NameOf(this) + " OnExit");
    // Runs between the log line and the base call, so whatever the hook causes is logged after
    // "OnExit" but before the base class's part.
    if (onExit)
        onExit();
    TCustomControl::DoExit();
}

// ---- TFocusForm -------------------------------------------------------------------------

TClass TFocusForm::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TFocusForm", &TCustomForm::ClassInfo,
                                          &ComponentFactory<TFocusForm>};
    return &kClass;
}

TClass TFocusForm::ClassType() const
{
    return ClassInfo();
}

TFocusForm::TFocusForm(TComponent* owner) : TCustomForm(owner)
{
    // The tests place its controls by its window's own coordinates.
    SetBorderStyle(bsNone);
}

void TFocusForm::WndProc(TMessage& message)
{
    RecordMessage(this, message);
    TCustomForm::WndProc(message);
}

void TFocusForm::KeyDown(std::uint16_t& key, TShiftState shift)
{
    Log().push_back(NameOf(this) + " KeyDown " + std::to_string(key) + " " + VclControlsTest::Shift(shift));
    // The hook gets key by reference: if it sets 27 to 0, the log still says 27 while the base
    // class receives 0.
    if (onKeyDown)
        onKeyDown(key, shift);
    TCustomForm::KeyDown(key, shift);
}

void Run()
{
    platform::MSG msg{};
    // The empty body is enough, as ProcessMessage does the work; a handler that keeps posting
    // messages would keep this loop running.
    while (ProcessMessage(msg)) {
    }
}

} // namespace VclFocusTest
