// The recording form and the test push button.
#include "forms_test_classes.h"

namespace VclFormsTest {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

namespace {

std::string NameOf(TComponent* c)
{
    return c && c->Name().c_str() ? std::string(c->Name().c_str()) : "(none)";
}

} // namespace

TClass TTestForm::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestForm", &TForm::ClassInfo, &ComponentFactory<TTestForm>};
    return &kClass;
}

TClass TTestForm::ClassType() const
{
    return ClassInfo();
}

TTestForm::TTestForm(TComponent* owner) : TForm(owner)
{
    OnShow = TNotifyEvent(this, &TTestForm::Shown_);
    OnHide = TNotifyEvent(this, &TTestForm::Hidden_);
    OnActivate = TNotifyEvent(this, &TTestForm::Activated_);
    OnDeactivate = TNotifyEvent(this, &TTestForm::Deactivated_);
    OnCloseQuery = TCloseQueryEvent(this, &TTestForm::CloseQueried_);
    OnClose = TCloseEvent(this, &TTestForm::Closed_);
}

void TTestForm::WndProc(TMessage& message)
{
    if (message.Msg == CM_ACTIVATE)
        Log().push_back(NameOf(this) + " CM_ACTIVATE");
    else if (message.Msg == CM_DEACTIVATE)
        Log().push_back(NameOf(this) + " CM_DEACTIVATE");
    TForm::WndProc(message);
}

void TTestForm::Shown_(TObject*)
{
    Log().push_back(NameOf(this) + " OnShow");
}

void TTestForm::Hidden_(TObject*)
{
    Log().push_back(NameOf(this) + " OnHide");
}

void TTestForm::Activated_(TObject*)
{
    Log().push_back(NameOf(this) + " OnActivate");
}

void TTestForm::Deactivated_(TObject*)
{
    Log().push_back(NameOf(this) + " OnDeactivate");
}

void TTestForm::CloseQueried_(TObject*, bool& answer)
{
    Log().push_back(NameOf(this) + " OnCloseQuery");
    if (!canClose.empty()) {
        answer = canClose.front();
        canClose.pop_front();
    }
}

void TTestForm::Closed_(TObject*, TCloseAction& action)
{
    const char* names[] = {"caNone", "caHide", "caFree", "caMinimize"};
    Log().push_back(NameOf(this) + " OnClose " + names[int(action)]);
    action = closeAction;
}

TClass TTestButton::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestButton", &TWinControl::ClassInfo,
                                          &ComponentFactory<TTestButton>};
    return &kClass;
}

TClass TTestButton::ClassType() const
{
    return ClassInfo();
}

TTestButton::TTestButton(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TTestButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"Button");
}

platform::POINT At(TControl* control, int x, int y)
{
    const TPoint p = control->ClientToScreen(Point(x, y));
    return platform::POINT{p.x, p.y};
}

} // namespace VclFormsTest
