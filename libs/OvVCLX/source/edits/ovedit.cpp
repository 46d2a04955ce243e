#include "ovedit.h"

#include "edits/ovedits_props.h"

#include <platform/vcl/vcl_registry.h>

namespace orvBasePkg {

const Vcl::TTypeInfo kTGetAutoSizeEventTypeInfo = Vcl::MethodType<TGetAutoSizeEvent>("TGetAutoSizeEvent");

Vcl::TClass TOvEdit::ClassInfo()
{
    namespace P = Vcl::ControlProps;
    namespace B = ControlBaseProps;
    namespace E = EditProps;
    static const Vcl::TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        {"AutoSize", &Vcl::kBooleanTypeInfo, Vcl::Read<&TOvWinControl::_GetAutoSize>,
         Vcl::Write<&TOvWinControl::_SetAutoSize>, Vcl::Default(true)},
        E::Color,
        P::Constraints,
        P::Enabled,
        P::Font,
        E::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        E::ReadOnly,
        E::ShowBorder,
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        B::Text,
        P::Visible,
        B::OnCanResize2,
        E::OnChange,
        P::OnClick,
        P::OnDblClick,
        E::OnGetAutoSize,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnMouseDown,
        B::OnMouseLeave,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
    };
    static const Vcl::TClassInfo kClass = {
        "TOvEdit", &TOvEditBase::ClassInfo, &Vcl::ComponentFactory<TOvEdit>, nullptr, {}, kProperties};
    return &kClass;
}

Vcl::TClass TOvEdit::ClassType() const
{
    return ClassInfo();
}

TOvEdit::TOvEdit(Vcl::TComponent* Owner) : TOvEditBase(Owner) {}

TOvEdit::~TOvEdit() = default;

void TOvEdit::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::Edit());
}

Holdwell::CoPtr<Knobwork::Edit> TOvEdit::GetEdit_() const
{
    if (!m_pControl)
        return {};
    return Holdwell::CoPtr<Knobwork::Edit>(m_pControl);
}

bool TOvEdit::GetDefaultAutoSize() const
{
    return true;
}

int TOvEdit::GetDefaultHeight() const
{
    return 21;
}

int TOvEdit::GetDefaultWidth() const
{
    return 100;
}

namespace Ovedit {

void Register()
{
    Vcl::RegisterComponents("orv Std", {TOvEdit::ClassInfo()});
}

} // namespace Ovedit

} // namespace orvBasePkg
