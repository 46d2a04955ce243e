// The recording form and the test push button.
#include "forms_test_classes.h"

namespace VclFormsTest {

// One log serves all the forms here. It is built on the first call and lives until the program
// ends, and nothing in this file empties it, so a test that compares the whole log has to clear it
// first. VclFrameTest::Log() is a separate list.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

namespace {

// Gives "(none)" for a null component and also when c_str() is null, because building a
// std::string from a null pointer is undefined.
std::string NameOf(TComponent* c)
{
    return c && c->Name().c_str() ? std::string(c->Name().c_str()) : "(none)";
}

} // namespace

TClass TRecForm::ClassInfo()
{
    // The parent is given as the address of its ClassInfo function, not as a record, which lets
    // the record be a compile-time constant whatever the order of initialization.
    static constexpr TClassInfo kClass = {"TRecForm", &TForm::ClassInfo, &ComponentFactory<TRecForm>};
    return &kClass;
}

TClass TRecForm::ClassType() const
{
    return ClassInfo();
}

TRecForm::TRecForm(TComponent* owner) : TForm(owner)
{
    // The form listens to its own events, so a test that assigns one of them afterwards replaces
    // the recorder and loses that event's lines.
    OnShow = TNotifyEvent(this, &TRecForm::Shown_);
    OnHide = TNotifyEvent(this, &TRecForm::Hidden_);
    OnActivate = TNotifyEvent(this, &TRecForm::Activated_);
    OnDeactivate = TNotifyEvent(this, &TRecForm::Deactivated_);
    OnCloseQuery = TCloseQueryEvent(this, &TRecForm::CloseQueried_);
    OnClose = TCloseEvent(this, &TRecForm::Closed_);
}

void TRecForm::WndProc(TMessage& message)
{
    // Written before the inherited call, so the message's line stands ahead of those from handlers
    // that run inside it.
    if (message.Msg == CM_ACTIVATE)
        Log().push_back(NameOf(this) + " CM_ACTIVATE");
    else if (message.Msg == CM_DEACTIVATE)
        Log().push_back(NameOf(this) + " CM_DEACTIVATE");
    TForm::WndProc(message);
}

void TRecForm::Shown_(TObject*)
{
    Log().push_back(NameOf(this) + " OnShow");
}

void TRecForm::Hidden_(TObject*)
{
    Log().push_back(NameOf(this) + " OnHide");
}

void TRecForm::Activated_(TObject*)
{
    Log().push_back(NameOf(this) + " OnActivate");
}

void TRecForm::Deactivated_(TObject*)
{
    Log().push_back(NameOf(this) + " OnDeactivate");
}

void TRecForm::CloseQueried_(TObject*, bool& answer)
{
    Log().push_back(NameOf(this) + " OnCloseQuery");
    // An empty queue leaves the caller's answer as it came. With canClose = {false, true}, the
    // first query answers false, the second true, and the third changes nothing.
    if (!canClose.empty()) {
        answer = canClose.front();
        canClose.pop_front();
    }
}

void TRecForm::Closed_(TObject*, TCloseAction& action)
{
    // Indexed by the enumerator's value, so the order must follow TCloseAction. The action logged
    // is the one proposed to the handler: with caHide coming in and closeAction = caFree, the line
    // ends in "OnClose caHide" and the form then gets caFree.
    const char* names[] = {"caNone", "caHide", "caFree", "caMinimize"};
    Log().push_back(NameOf(this) + " OnClose " + names[int(action)]);
    action = closeAction;
}

TClass TPushButton::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TPushButton", &TWinControl::ClassInfo,
                                          &ComponentFactory<TPushButton>};
    return &kClass;
}

TClass TPushButton::ClassType() const
{
    return ClassInfo();
}

TPushButton::TPushButton(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TPushButton::CreateParams(TCreateParams& params)
{
    // The inherited call fills in the parameters that CreateSubClass then adapts to the "Button"
    // window class, so it has to come first.
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"Button");
}

TClass TDialogBase::ClassInfo()
{
    using C = TDialogBase;
    // The strings are the component names a form file uses; a component read under such a name is
    // stored in the member beside it. A renamed member needs its string and the file changed too.
    static constexpr TFieldInfo kFields[] = {Field<&C::lblName>("lblName"), Field<&C::edtName>("edtName"),
                                             Field<&C::btnOk>("btnOk")};
    static constexpr TMethodInfo kMethods[] = {Method<&C::FormCreate>("FormCreate"),
                                               Method<&C::btnOkClick>("btnOkClick")};
    static constexpr TClassInfo kClass = {
        "TDialogBase", &TForm::ClassInfo, &ComponentFactory<TDialogBase>, nullptr, {}, {}, kFields, kMethods};
    return &kClass;
}

TClass TDialogBase::ClassType() const
{
    return ClassInfo();
}

// The line tells whether btnOk was already set when the handler ran, and so whether the components
// were read before it.
void TDialogBase::FormCreate(TObject*)
{
    Log().push_back(NameOf(this) + " FormCreate " + (btnOk ? "with btnOk" : "without btnOk"));
}

void TDialogBase::btnOkClick(TObject*)
{
    Log().push_back(NameOf(this) + " btnOkClick");
}

// Defines both class functions for a dialog. PARENT must be the C++ base class, since fields and
// handlers that a record does not list are found through that link: TTestDialog2 reaches btnOk by
// way of TTestDialog and TDialogBase.
#define KELMAR_DIALOG_RECORD(NAME, PARENT)                                                                   \
    TClass NAME::ClassInfo()                                                                                 \
    {                                                                                                        \
        static constexpr TClassInfo kClass = {#NAME, &PARENT::ClassInfo, &ComponentFactory<NAME>};           \
        return &kClass;                                                                                      \
    }                                                                                                        \
    TClass NAME::ClassType() const                                                                           \
    {                                                                                                        \
        return ClassInfo();                                                                                  \
    }
KELMAR_DIALOG_RECORD(TTestDialog, TDialogBase)
KELMAR_DIALOG_RECORD(TTestDialog2, TTestDialog)
KELMAR_DIALOG_RECORD(TBogusDialog, TDialogBase)
KELMAR_DIALOG_RECORD(TScaledDialog, TDialogBase)
KELMAR_DIALOG_RECORD(TNoResourceForm, TForm)
#undef KELMAR_DIALOG_RECORD

void RegisterDialogControls()
{
    // The dialogs' fields are of the frame tests' control types, so the same registration serves
    // both. It has to run before a dialog is read from its file.
    VclFrameTest::RegisterFrameControls();
}

platform::POINT At(TControl* control, int x, int y)
{
    const TPoint p = control->ClientToScreen(Point(x, y));
    return platform::POINT{p.x, p.y};
}

} // namespace VclFormsTest
