// TRadioButton.
#include "platform/vcl/vcl_radiobutton.h"

#include "platform/vcl/vcl_accel.h"

namespace Vcl {

namespace {

// Wraps the Windows radio button and unchecks its siblings when it becomes checked. A click
// notification arrives in CNCommand, which calls SetChecked; that updates m_checked, the tab stop,
// the window and the other radio buttons of the same parent before it raises Click. m_checked is
// the lasting state, since the window may not exist yet or may be recreated, and CreateWnd copies
// it into the new window.
constexpr WORD kDoubleClicked = 5; // BN_DOUBLECLICKED

} // namespace

TClass TRadioButton::ClassInfo()
{
    namespace P = ControlProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        {"Alignment", &kTLeftRightTypeInfo, Read<&TRadioButton::Alignment>,
         Write<&TRadioButton::SetAlignment>, Default(taRightJustify)},
        P::Anchors,
        P::BiDiMode,
        P::Caption,
        {"Checked", &kBooleanTypeInfo, Read<&TRadioButton::Checked>, Write<&TRadioButton::SetChecked>,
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
        P::TabOrder,
        P::TabStop,
        P::Visible,
        P::OnClick,
        P::OnContextPopup,
        P::OnDblClick,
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
        MessageHandler<&TRadioButton::CNCommand>(CN_COMMAND),
        MessageHandler<&TRadioButton::CMDialogChar>(CM_DIALOGCHAR),
    };
    static constexpr TClassInfo kClass = {"TRadioButton",
                                          &TButtonControl::ClassInfo,
                                          &ComponentFactory<TRadioButton>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TRadioButton::ClassType() const
{
    return ClassInfo();
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 113, 17);
}

void TRadioButton::SetAlignment(TLeftRight value)
{
    if (m_alignment == value)
        return;
    m_alignment = value;
    // The text's side is a window style chosen in CreateParams, so a change needs a new window.
    RecreateWnd();
}

void TRadioButton::SetChecked(bool value)
{
    if (m_checked == value)
        return;
    // Stored before siblings and handlers run, so a nested call with the same value returns at the
    // test above.
    m_checked = value;
    SetTabStop(value);
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::BM_SETCHECK, WPARAM(value), 0);
    // Unchecking stops here, which also bounds the recursion: checking B calls SetChecked(false)
    // on A, and A touches no sibling and raises no Click.
    if (!value)
        return;
    // Only direct children of the same parent exclude one another. They are cleared before Click,
    // so a handler already sees the final state.
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
                sibling->SetChecked(false);
    if (!ClicksDisabled() && !ComponentState().Contains(csLoading))
        Click();
}

void TRadioButton::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    CreateSubClass(params, u"Button");
    // This style, unlike BS_AUTORADIOBUTTON, leaves the check mark to the program; without the
    // SetChecked call in CNCommand a click would not show.
    params.Style |= platform::BS_RADIOBUTTON;
    if (m_alignment == taLeftJustify)
        params.Style |= platform::BS_LEFTTEXT;
}

void TRadioButton::CreateWnd()
{
    TButtonControl::CreateWnd();
    platform::SendMessageW(Handle(), platform::BM_SETCHECK, WPARAM(m_checked), 0);
}

void TRadioButton::CNCommand(TMessage& message)
{
    switch (message.WParamHi()) {
    case platform::BN_CLICKED:
        SetChecked(true);
        break;
    case kDoubleClicked:
        DblClick();
        break;
    default:
        break;
    }
}

void TRadioButton::CMDialogChar(TMessage& message)
{
    if (IsAccel(std::uint16_t(message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        // Marks the character as handled; otherwise the base class gets it.
        message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(message);
}

} // namespace Vcl
