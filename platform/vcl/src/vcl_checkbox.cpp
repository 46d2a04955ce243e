// TCustomCheckBox and TCheckBox.
#include "platform/vcl/vcl_checkbox.h"

#include "platform/vcl/vcl_accel.h"

namespace Vcl {

namespace {

constexpr const char* kCheckBoxStateIdentifiers[] = {"cbUnchecked", "cbChecked", "cbGrayed"};
constexpr const char* kLeftRightIdentifiers[] = {"taLeftJustify", "taRightJustify"};

} // namespace

const TTypeInfo kTCheckBoxStateTypeInfo = EnumType("TCheckBoxState", kCheckBoxStateIdentifiers);
const TTypeInfo kTLeftRightTypeInfo = EnumType("TLeftRight", kLeftRightIdentifiers);

TClass TCustomCheckBox::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomCheckBox::CNCommand>(CN_COMMAND),
        MessageHandler<&TCustomCheckBox::CMDialogChar>(CM_DIALOGCHAR),
    };
    static constexpr TClassInfo kClass = {
        "TCustomCheckBox", &TButtonControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomCheckBox::ClassType() const
{
    return ClassInfo();
}

TClass TCheckBox::ClassInfo()
{
    namespace P = ControlProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        {"Alignment", &kTLeftRightTypeInfo, Read<&TCustomCheckBox::Alignment>,
         Write<&TCustomCheckBox::SetAlignment>, Default(taRightJustify)},
        {"AllowGrayed", &kBooleanTypeInfo, Read<&TCustomCheckBox::AllowGrayed>,
         Write<&TCustomCheckBox::SetAllowGrayed>, Default(false)},
        P::Anchors,
        P::BiDiMode,
        P::Caption,
        {"Checked", &kBooleanTypeInfo, Read<&TCustomCheckBox::Checked>, Write<&TCustomCheckBox::SetChecked>,
         Default(false)},
        P::Color,
        P::Constraints,
        P::Ctl3D,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        P::ParentBiDiMode,
        P::ParentColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"State", &kTCheckBoxStateTypeInfo, Read<&TCustomCheckBox::State>, Write<&TCustomCheckBox::SetState>,
         Default(cbUnchecked)},
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Default(true)},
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
    static constexpr TClassInfo kClass = {
        "TCheckBox", &TCustomCheckBox::ClassInfo, &ComponentFactory<TCheckBox>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TCheckBox::ClassType() const
{
    return ClassInfo();
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 97, 17);
    SetTabStop(true);
}

void TCustomCheckBox::SetAlignment(TLeftRight value)
{
    if (m_alignment == value)
        return;
    m_alignment = value;
    RecreateWnd();
}

void TCustomCheckBox::SetState(TCheckBoxState value)
{
    if (m_state == value)
        return;
    m_state = value;
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::BM_SETCHECK, WPARAM(m_state), 0);
    if (!ClicksDisabled() && !ComponentState().Contains(csLoading))
        Click();
}

void TCustomCheckBox::Toggle()
{
    switch (m_state) {
    case cbUnchecked:
        SetState(m_allowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCustomCheckBox::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    CreateSubClass(params, u"Button");
    params.Style |= platform::BS_3STATE;
    if (m_alignment == taLeftJustify)
        params.Style |= platform::BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd()
{
    TButtonControl::CreateWnd();
    platform::SendMessageW(Handle(), platform::BM_SETCHECK, WPARAM(m_state), 0);
}

void TCustomCheckBox::CNCommand(TMessage& message)
{
    if (message.WParamHi() == platform::BN_CLICKED)
        Toggle();
}

void TCustomCheckBox::CMDialogChar(TMessage& message)
{
    if (IsAccel(std::uint16_t(message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        if (Focused())
            Toggle();
        message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(message);
}

} // namespace Vcl
