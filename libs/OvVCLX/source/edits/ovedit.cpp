/*
 * A ready-made edit control: it supplies the edit base with a Knobwork::Edit and a starting size,
 * publishes its properties and registers itself for the component palette.
 */
#include "ovedit.h"

#include "edits/ovedits_props.h"

#include <platform/vcl/vcl_registry.h>

namespace orvBasePkg {

Vcl::TClass TOvEdit::ClassInfo()
{
    // The record has 29 rows: 17 shared, none of its own and 12 events. The `true` is AutoSize's
    // default and must agree with GetDefaultAutoSize.
    static const auto kProperties = EditProps::Record(true, std::array<Vcl::TPropInfo, 0>{});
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
