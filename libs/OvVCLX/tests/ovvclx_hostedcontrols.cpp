/*
 * Registers the hosted test controls with the class system and supplies their native halves. Each
 * CreateControl override puts its native control in m_pControl, and the Dispatch overrides act
 * only on messages that carry that control's window handle. Everything else goes on to the control
 * base.
 */
#include "ovvclx_hostedcontrols.h"

#include <platform/vcl/vcl_classinfo.h>
#include <platform/winuser.h>

namespace OvVclxTest {

namespace {
namespace P = orvBasePkg::ControlBaseProps;
// OnEnter and OnExit come from the control base's own record.
const Vcl::TPropInfo kProperties[] = {P::Text, P::ReadOnly, P::ReadOnlyControlColor};
} // namespace

Vcl::TClass THostedEdit::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {
        "THostedEdit", &TOvStandardControlBase::ClassInfo, &Vcl::ComponentFactory<THostedEdit>, nullptr, {},
        kProperties};
    return &kClass;
}

Vcl::TClass TEmptyHostedEdit::ClassInfo()
{
    // Lists no properties of its own; the parent link leads to THostedEdit's record, which does.
    static constexpr Vcl::TClassInfo kClass = {"TEmptyHostedEdit", &THostedEdit::ClassInfo,
                                               &Vcl::ComponentFactory<TEmptyHostedEdit>};
    return &kClass;
}

Vcl::TClass THostedLabel::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {
        "THostedLabel", &TOvStandardControlBase::ClassInfo, &Vcl::ComponentFactory<THostedLabel>, nullptr, {},
        kProperties};
    return &kClass;
}

void THostedEdit::CreateControl()
{
    // Logged before MakeNothing is tested, so the call shows in Log even when no control is made.
    Log.push_back("CreateControl");
    if (!MakeNothing)
        m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::Edit());
}

void THostedEdit::_SetReadOnly(bool value)
{
    // Set before the base call, so that _GetReadOnly already answers the new value if asked during
    // it.
    m_readOnly = value;
    TOvStandardControlBase::_SetReadOnly(value);
}

void THostedEdit::Dispatch(Vcl::TMessage& message)
{
    // WM_COMMAND carries the notice in WParam's high word and the sender's window in LParam; the
    // null test must precede GetHandle.
    if (message.Msg == platform::WM_COMMAND && message.WParamHi() == platform::EN_CHANGE && NativeControl() &&
        reinterpret_cast<platform::HWND>(message.LParam) == NativeControl()->GetHandle())
        NativeControl()->DoChanged();
    TOvStandardControlBase::Dispatch(message);
}

void THostedEdit::ApplyColorToControl()
{
    // Without a native control the entry is plain "ApplyColor".
    Log.push_back(NativeControl() && NativeControl()->GetDesigning() ? "ApplyColor designing" : "ApplyColor");
    TOvStandardControlBase::ApplyColorToControl();
}

void THostedLabel::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::StaticText());
}

void THostedLabel::Dispatch(Vcl::TMessage& message)
{
    if (message.Msg == platform::WM_DRAWITEM && NativeControl()) {
        const auto* item = reinterpret_cast<const platform::DRAWITEMSTRUCT*>(message.LParam);
        if (item && item->hwndItem == NativeControl()->GetHandle()) {
            static_cast<Knobwork::StaticText*>(NativeControl())->Draw(item);
            // Result 1 reports the item as drawn, and returning here keeps the base from handling
            // it again.
            message.Result = 1;
            return;
        }
    }
    TOvStandardControlBase::Dispatch(message);
}

} // namespace OvVclxTest
