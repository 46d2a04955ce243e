// TButtonControl and TButton.
#include "platform/vcl/vcl_buttons_std.h"

#include "platform/vcl/vcl_accel.h"
#include "platform/vcl/vcl_forms.h"

namespace Vcl {

namespace {

const TTypeInfo kTModalResultTypeInfo = IntegerType("TModalResult", otSLong, INT32_MIN, INT32_MAX);

} // namespace

// ---- TButtonControl --------------------------------------------------------------------------

TClass TButtonControl::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TButtonControl", &TWinControl::ClassInfo};
    return &kClass;
}

TClass TButtonControl::ClassType() const
{
    return ClassInfo();
}

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

void TButtonControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONDBLCLK:
        if (HandleAllocated() && !Focused()) {
            m_clicksDisabled = true;
            try {
                platform::SetFocus(Handle());
            } catch (...) {
                m_clicksDisabled = false;
                throw;
            }
            m_clicksDisabled = false;
            if (!Focused())
                return;
        }
        break;
    case CN_COMMAND:
        if (m_clicksDisabled)
            return;
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

// ---- TButton ---------------------------------------------------------------------------------

TClass TButton::ClassInfo()
{
    namespace P = ControlProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BiDiMode,
        {"Cancel", &kBooleanTypeInfo, Read<&TButton::Cancel>, Write<&TButton::SetCancel>,
         Vcl::Default(false)},
        P::Caption,
        P::Constraints,
        {"Default", &kBooleanTypeInfo, Read<&TButton::Default>, Write<&TButton::SetDefault>,
         Vcl::Default(false)},
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        {"ModalResult", &kTModalResultTypeInfo, Read<&TButton::ModalResult>, Write<&TButton::SetModalResult>,
         Vcl::Default(0)},
        P::ParentBiDiMode,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Vcl::Default(true)},
        P::Visible,
        P::OnClick,
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TButton::CNCommand>(CN_COMMAND),
        MessageHandler<&TButton::CMDialogKey>(CM_DIALOGKEY),
        MessageHandler<&TButton::CMDialogChar>(CM_DIALOGCHAR),
        MessageHandler<&TButton::CMFocusChanged>(CM_FOCUSCHANGED),
    };
    static constexpr TClassInfo kClass = {
        "TButton", &TButtonControl::ClassInfo, &ComponentFactory<TButton>, nullptr, {}, kProperties, {}, {},
        kMessages};
    return &kClass;
}

TClass TButton::ClassType() const
{
    return ClassInfo();
}

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 75, 25);
    SetTabStop(true);
}

void TButton::SetDefault(bool value)
{
    if (m_default == value)
        return;
    m_default = value;
    if (!HandleAllocated())
        return;
    if (TCustomForm* form = GetParentForm(this))
        form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TButton::Click()
{
    if (TCustomForm* form = GetParentForm(this))
        form->SetModalResult(m_modalResult);
    TButtonControl::Click();
}

void TButton::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    CreateSubClass(params, u"Button");
    params.Style |= m_default ? platform::BS_DEFPUSHBUTTON : platform::BS_PUSHBUTTON;
    m_active = m_default;
}

void TButton::SetButtonStyle_(bool isDefault)
{
    if (!HandleAllocated())
        return;
    const ::DWORD style = isDefault ? platform::BS_DEFPUSHBUTTON : platform::BS_PUSHBUTTON;
    if ((::DWORD(platform::GetWindowLongPtrW(Handle(), platform::GWL_STYLE)) & platform::BS_TYPEMASK) !=
        style)
        platform::SendMessageW(Handle(), platform::BM_SETSTYLE, style, 1);
}

void TButton::CNCommand(TMessage& message)
{
    if (message.WParamHi() == platform::BN_CLICKED)
        Click();
}

void TButton::CMDialogKey(TMessage& message)
{
    const auto key = std::uint16_t(message.WParam);
    if (((key == platform::VK_RETURN && m_active) || (key == platform::VK_ESCAPE && m_cancel)) &&
        KeyDataToShiftState(std::int32_t(message.LParam)) == TShiftState{} && CanFocus()) {
        Click();
        message.Result = 1;
        return;
    }
    TButtonControl::CMDialogKey(message);
}

void TButton::CMDialogChar(TMessage& message)
{
    if (IsAccel(std::uint16_t(message.WParam), Caption()) && CanFocus()) {
        Click();
        message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(message);
}

void TButton::CMFocusChanged(TMessage& message)
{
    auto* sender = reinterpret_cast<TWinControl*>(message.LParam);
    if (dynamic_cast<TButton*>(sender))
        m_active = sender == this;
    else
        m_active = m_default;
    SetButtonStyle_(m_active);
    TButtonControl::CMFocusChanged(message);
}

} // namespace Vcl
