/*
 * Backs a word-wrapping, multi-line edit component with a native memo object. CreateControl makes
 * that object, InitControlProperties then puts the defaults on it, and GetMemo_ gives typed access
 * to it. The word wrap flag is held by the native memo alone, so both of its accessors need the
 * control to exist.
 */
#include "ovmemo.h"

#include "edits/ovedits_props.h"

#include <platform/vcl/vcl_registry.h>

namespace orvBasePkg {

Vcl::TClass TOvMemo::ClassInfo()
{
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    // The defaults named here decide which values streaming may leave out, so they have to agree
    // with GetDefaultWordWrap and the two scroll bar defaults below. If they differed, an omitted
    // value would load as something else.
    static const auto kProperties = EditProps::Record(
        false,
        std::array<Vcl::TPropInfo, 4>{{
            ControlBaseProps::ReadOnlyControlColor,
            {"ShowHorzScrollBar", &kShowScrollBarEnumTypeInfo, Read<&TOvControlBase::_GetShowHorzScrollBar>,
             Write<&TOvControlBase::_SetShowHorzScrollBar>, Default(Knobwork::ssbAuto)},
            {"ShowVertScrollBar", &kShowScrollBarEnumTypeInfo, Read<&TOvControlBase::_GetShowVertScrollBar>,
             Write<&TOvControlBase::_SetShowVertScrollBar>, Default(Knobwork::ssbAuto)},
            {"WordWrap", &Vcl::kBooleanTypeInfo, Read<&TOvMemo::_GetWordWrap>, Write<&TOvMemo::_SetWordWrap>,
             Default(true)},
        }});
    static const Vcl::TClassInfo kClass = {
        "TOvMemo", &TOvEditBase::ClassInfo, &Vcl::ComponentFactory<TOvMemo>, nullptr, {}, kProperties};
    return &kClass;
}

Vcl::TClass TOvMemo::ClassType() const
{
    return ClassInfo();
}

TOvMemo::TOvMemo(Vcl::TComponent* Owner) : TOvEditBase(Owner) {}

TOvMemo::~TOvMemo() = default;

void TOvMemo::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::Memo());
}

Holdwell::CoPtr<Knobwork::Memo> TOvMemo::GetMemo_() const
{
    // Before CreateControl has run the result is an empty pointer, not an error.
    if (!m_pControl)
        return {};
    return Holdwell::CoPtr<Knobwork::Memo>(m_pControl);
}

bool TOvMemo::GetDefaultWordWrap() const
{
    return true;
}

int TOvMemo::GetDefaultHeight() const
{
    return 150;
}

int TOvMemo::GetDefaultWidth() const
{
    return 150;
}

ShowScrollBarEnum TOvMemo::GetDefaultShowHorzScrollBar() const
{
    return Knobwork::ssbAuto;
}

ShowScrollBarEnum TOvMemo::GetDefaultShowVertScrollBar() const
{
    return Knobwork::ssbAuto;
}

void TOvMemo::InitControlProperties()
{
    TOvEditBase::InitControlProperties();
    // _SetWordWrap goes straight to the native memo, so it may run only once there is one.
    if (!ControlIsEmpty())
        _SetWordWrap(GetDefaultWordWrap());
}

bool TOvMemo::_GetWordWrap() const
{
    return GetMemo_()->GetWordWrap();
}

void TOvMemo::_SetWordWrap(bool value)
{
    const Holdwell::CoPtr<Knobwork::Memo> memo = GetMemo_();
    // An unchanged value ends here and spares the scroll bar update.
    if (memo->GetWordWrap() == value)
        return;
    memo->_SetWordWrap(value);
    // Unwrapped lines may run past the right edge: the automatic scroll bar follows.
    if (memo->HandleAllocated())
        memo->UpdateScrollBars();
}

void TOvMemo::_SetInplaceEdit(bool value)
{
    if (value == m_bInplaceEdit)
        return;
    m_bInplaceEdit = value;
    Invalidate();
}

namespace Ovmemo {

void Register()
{
    Vcl::RegisterComponents("orv Std", {TOvMemo::ClassInfo()});
}

} // namespace Ovmemo

} // namespace orvBasePkg
