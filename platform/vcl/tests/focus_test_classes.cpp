#include "focus_test_classes.h"

namespace VclFocusTest {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::string NameOf(TComponent* component)
{
    if (!component)
        return "null";
    return std::string(component->Name().c_str() ? component->Name().c_str() : "");
}

namespace {

// The focus messages, named; null for the others.
const char* FocusMessageName(UINT msg)
{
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
    if (message.Msg == CM_FOCUSCHANGED)
        line += " " + NameOf(reinterpret_cast<TComponent*>(message.LParam));
    Log().push_back(line);
}

} // namespace

// ---- TFocusEdit -------------------------------------------------------------------------

TClass TFocusEdit::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        ControlProps::Enabled, ControlProps::TabOrder, ControlProps::TabStop,
        ControlProps::Visible, ControlProps::OnEnter,  ControlProps::OnExit,
    };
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
    RecordMessage(this, message);
    TCustomControl::WndProc(message);
}

void TFocusEdit::DoEnter()
{
    Log().push_back(NameOf(this) + " OnEnter");
    TCustomControl::DoEnter();
}

void TFocusEdit::DoExit()
{
    Log().push_back(NameOf(this) + " OnExit");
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

TFocusForm::TFocusForm(TComponent* owner) : TCustomForm(owner) {}

void TFocusForm::WndProc(TMessage& message)
{
    RecordMessage(this, message);
    TCustomForm::WndProc(message);
}

} // namespace VclFocusTest
