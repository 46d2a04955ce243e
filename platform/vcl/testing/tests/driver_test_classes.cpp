/*
 * Small controls and two forms describe themselves in static class tables, through which form
 * files create controls by name, fill the forms' fields and bind their handlers. The edit and the
 * panel note selected messages in public vectors before passing them on, so a test can clear a
 * vector, act, and compare. The main form's button handler shows a login form modally and stores
 * its result, which the login form's own handlers decide. The control classes have to be
 * registered before a form that uses them is streamed.
 */
#include "driver_test_classes.h"

#include <platform/vcl/classes.h>
#include <platform/vcl/graphics.h>
#include <platform/winuser.h>

namespace VclDriverTest {

// Each class needs its own ClassType, so that an instance reached through a base pointer reports
// its real class and not its parent's.
#define KELMAR_CLASS_TYPE(NAME)                                                                              \
    TClass NAME::ClassType() const                                                                           \
    {                                                                                                        \
        return ClassInfo();                                                                                  \
    }

// The size is a starting value that a form file can replace. The tab stop is set by hand, as a
// windowed control is passed over by Tab without it.
TTestEdit::TTestEdit(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 120, 22);
    SetTabStop(true);
}

TClass TTestEdit::ClassInfo()
{
    // The tables are static because kClass keeps pointing to them. PasswordChar is written as the
    // form file's Boolean, and False is its default.
    static constexpr TPropInfo kProperties[] = {ControlProps::TabOrder,
                                                {"PasswordChar", &kBooleanTypeInfo,
                                                 Read<&TTestEdit::PasswordChar>,
                                                 Write<&TTestEdit::SetPasswordChar>, Default(false)}};
    static constexpr TClassInfo kClass = {
        "TTestEdit", &TWinControl::ClassInfo, &ComponentFactory<TTestEdit>, nullptr, {}, kProperties};
    return &kClass;
}
KELMAR_CLASS_TYPE(TTestEdit)

void TTestEdit::CreateParams(TCreateParams& params)
{
    // The inherited call fills in the parameters first; the window class and the password style
    // are then put on top.
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"Edit");
    // The flag is read when the window is created. The setter merely stores it, so it has to be
    // set before the handle exists.
    if (m_password)
        params.Style |= platform::ES_PASSWORD;
}

void TTestEdit::WndProc(TMessage& message)
{
    // Copied before the inherited handling, so the record shows the message as it arrived, with
    // Result not yet filled in.
    if (message.Msg == platform::WM_KEYDOWN || message.Msg == platform::WM_CHAR ||
        message.Msg == platform::WM_KEYUP || message.Msg == platform::WM_MOUSEWHEEL)
        keys.push_back(message);
    TWinControl::WndProc(message);
}

TTestButton::TTestButton(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

TClass TTestButton::ClassInfo()
{
    // Tests read properties by these published names; a name that is not in the table cannot be
    // found.
    static constexpr TPropInfo kProperties[] = {
        ControlProps::Anchors,  ControlProps::Caption, ControlProps::Color,  ControlProps::Enabled,
        ControlProps::TabOrder, ControlProps::Visible, ControlProps::OnClick};
    static constexpr TClassInfo kClass = {
        "TTestButton", &TWinControl::ClassInfo, &ComponentFactory<TTestButton>, nullptr, {}, kProperties};
    return &kClass;
}
KELMAR_CLASS_TYPE(TTestButton)

void TTestButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"Button");
}

TTestPanel::TTestPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 50, 50);
}

TClass TTestPanel::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {ControlProps::Color};
    static constexpr TClassInfo kClass = {
        "TTestPanel", &TCustomControl::ClassInfo, &ComponentFactory<TTestPanel>, nullptr, {}, kProperties};
    return &kClass;
}
KELMAR_CLASS_TYPE(TTestPanel)

void TTestPanel::WndProc(TMessage& message)
{
    using namespace platform;
    // Stores the message number alone. WM_MOUSEMOVE is left out, so moving the pointer to a
    // control adds nothing to the lists the tests compare.
    for (UINT m :
         {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL})
        if (message.Msg == m)
            mouse.push_back(message.Msg);
    TCustomControl::WndProc(message);
}

void TTestPanel::DragOver(TObject*, int, int, TDragState state, bool& accept)
{
    // Indexed by TDragState, whose order is enter, leave, move: state 2 gives "move".
    const char* const names[] = {"enter", "leave", "move"};
    const std::string name = names[int(state)];
    // Keeps one entry for a run of moves: enter, move, move, leave becomes enter, move, leave.
    if (name != "move" || drags.empty() || drags.back() != "move")
        drags.push_back(name);
    // Without acceptance the drag would end with no DragDrop.
    accept = true;
}

void TTestPanel::DragDrop(TObject* source, int, int)
{
    // A source that is null or no component yields a null pointer here and is noted as "?".
    auto* component = dynamic_cast<TComponent*>(source);
    drags.push_back("drop from " + (component ? std::string(component->Name().c_str()) : std::string("?")));
}

void TTestPanel::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

TClass TTestBlock::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {ControlProps::Color};
    static constexpr TClassInfo kClass = {
        "TTestBlock", &TGraphicControl::ClassInfo, &ComponentFactory<TTestBlock>, nullptr, {}, kProperties};
    return &kClass;
}
KELMAR_CLASS_TYPE(TTestBlock)

void TTestBlock::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

TClass TfrmLogin::ClassInfo()
{
    using C = TfrmLogin;
    // The names must equal the component names in the form file, as streaming finds the pointers
    // to fill by them.
    static constexpr TFieldInfo kFields[] = {Field<&C::edtUser>("edtUser"),
                                             Field<&C::edtPassword>("edtPassword"), Field<&C::btnOk>("btnOk"),
                                             Field<&C::btnCancel>("btnCancel")};
    // The form file's event entries are matched to handlers by these names.
    static constexpr TMethodInfo kMethods[] = {Method<&C::btnOkClick>("btnOkClick"),
                                               Method<&C::btnCancelClick>("btnCancelClick")};
    static constexpr TClassInfo kClass = {
        "TfrmLogin", &TForm::ClassInfo, &ComponentFactory<TfrmLogin>, nullptr, {}, {}, kFields, kMethods};
    return &kClass;
}
KELMAR_CLASS_TYPE(TfrmLogin)

void TfrmLogin::btnOkClick(TObject*)
{
    // Setting the modal result ends ShowModal. After a wrong password it stays unset, so the form
    // remains open for another try.
    if (edtPassword->Text() == AnsiString("geheim"))
        SetModalResult(mrOk);
    else
        Application->MessageBox("Wrong password.", "Login", platform::MB_OK | platform::MB_ICONERROR);
}

void TfrmLogin::btnCancelClick(TObject*)
{
    SetModalResult(mrCancel);
}

TClass TfrmMain::ClassInfo()
{
    using C = TfrmMain;
    static constexpr TFieldInfo kFields[] = {Field<&C::btnLogin>("btnLogin"), Field<&C::pnlFace>("pnlFace"),
                                             Field<&C::blkRed>("blkRed"), Field<&C::edtCity>("edtCity"),
                                             Field<&C::pnlTarget>("pnlTarget")};
    static constexpr TMethodInfo kMethods[] = {Method<&C::btnLoginClick>("btnLoginClick")};
    static constexpr TClassInfo kClass = {
        "TfrmMain", &TForm::ClassInfo, &ComponentFactory<TfrmMain>, nullptr, {}, {}, kFields, kMethods};
    return &kClass;
}
KELMAR_CLASS_TYPE(TfrmMain)

void TfrmMain::btnLoginClick(TObject*)
{
    // The form lives until the handler returns, so onLogin can still look at it after it has
    // closed.
    TOwnedPtr<TfrmLogin> login = CreateOwned<TfrmLogin>(nullptr);
    loginResult = login->ShowModal();
    // Calling an empty std::function would throw.
    if (onLogin)
        onLogin();
}

void TfrmMain::WndProc(TMessage& message)
{
    // Posted, not sent: the handler returns before the next delivery, where sending would recurse
    // without end.
    if (message.Msg == kRepost && repost)
        platform::PostMessageW(Handle(), kRepost, 0, 0);
    TForm::WndProc(message);
}

void RegisterDriverTestClasses()
{
    // The forms are missing here because code creates them by type, not by name.
    RegisterClasses(
        {TTestEdit::ClassInfo(), TTestButton::ClassInfo(), TTestPanel::ClassInfo(), TTestBlock::ClassInfo()});
}

} // namespace VclDriverTest
