/*
 * Wraps the native Knobwork::CheckBox as a VCL component with published properties. The native
 * control holds alignment, grayed permission and state; the accessors here convert enumerations
 * and pass values through without keeping a copy. InitControlProperties writes the GetDefault...
 * values into the native control, and the _Is...Stored methods compare against the same values to
 * decide what goes into the form file. A click arrives as WM_COMMAND in Dispatch, which toggles
 * the state itself before the base class sees the message.
 */
#include "ovcheckbox.h"

#include "controls/ovvclx_publishedprops.h"

#include <Faulter_Errors.h>

#include <platform/codepage.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_messages.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <cstring>
#include <string>

namespace orvBasePkg {

namespace {

constexpr const char* kModule = "ovcheckbox";

using Native = Knobwork::CheckBox;

constexpr const char* kAlignmentIdentifiers[] = {"taLeftText", "taRightText"};
constexpr const char* kStateIdentifiers[] = {"stUnchecked", "stChecked", "stGrayed"};

// The caption as the class library's narrow text, for comparing it with a name.
std::string Narrow(const Textura::StringT<char16_t>& text)
{
    return platform::Encode(platform::kCp1252, std::u16string_view(text.c_str(), std::size_t(text.Length())));
}

// Compares bytes after encoding the caption, so upper and lower case differ. The empty check keeps
// memcmp away from name.c_str(), which may be null for an empty name.
bool SameName(const Textura::StringT<char16_t>& caption, const Vcl::AnsiString& name)
{
    const std::string narrow = Narrow(caption);
    return narrow.size() == std::size_t(name.Length()) &&
           (narrow.empty() || std::memcmp(narrow.data(), name.c_str(), narrow.size()) == 0);
}

} // namespace

const Vcl::TTypeInfo kTOvCheckBoxAlignmentEnumTypeInfo =
    Vcl::EnumType("AlignmentEnum", kAlignmentIdentifiers);
const Vcl::TTypeInfo kTOvCheckBoxStateEnumTypeInfo = Vcl::EnumType("StateEnum", kStateIdentifiers);

Vcl::TClass TOvCheckBox::ClassInfo()
{
    namespace P = Vcl::ControlProps;
    namespace B = ControlBaseProps;
    namespace W = PublishedProps;
    using Vcl::Default;
    using Vcl::NoDefault;
    using Vcl::Read;
    using Vcl::StoredBy;
    using Vcl::Write;
    using C = TOvCheckBox;
    // Alignment, AllowGrayed and State use NoDefault with a stored test, because their defaults
    // come from methods and not from constants in this table. Checked is never stored: State
    // already covers it and can also express grayed, which a Boolean cannot.
    static constexpr Vcl::TPropInfo kProperties[] = {
        P::Align,
        {"Alignment", &kTOvCheckBoxAlignmentEnumTypeInfo, Read<&C::_GetAlignment>, Write<&C::_SetAlignment>,
         NoDefault, StoredBy<&C::_IsAlignmentStored>},
        {"AllowGrayed", &Vcl::kBooleanTypeInfo, Read<&C::_GetAllowGrayed>, Write<&C::_SetAllowGrayed>,
         NoDefault, StoredBy<&C::_IsAllowGrayedStored>},
        P::Anchors,
        {"Caption", &Vcl::kWideStringTypeInfo, Read<&C::_GetCaption>, Write<&C::_SetCaption>, NoDefault,
         StoredBy<&C::_IsCaptionStored>},
        {"Checked", &Vcl::kBooleanTypeInfo, Read<&C::_GetChecked>, Write<&C::_SetChecked>, NoDefault,
         &Vcl::StoredFalse},
        W::Color,
        P::Constraints,
        P::Font,
        P::Enabled,
        W::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        {"ReadOnly", &Vcl::kBooleanTypeInfo, Read<&C::_GetReadOnly>, Write<&C::_SetReadOnly>, Default(false)},
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        {"State", &kTOvCheckBoxStateEnumTypeInfo, Read<&C::_GetState>, Write<&C::_SetState>, NoDefault,
         StoredBy<&C::_IsStateStored>},
        P::Visible,
        P::OnClick,
        P::OnDblClick,
        P::OnMouseDown,
        B::OnMouseLeave,
        P::OnMouseMove,
        P::OnMouseUp,
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TOvCheckBox", &TOvStandardControlBase::ClassInfo, &Vcl::ComponentFactory<TOvCheckBox>, nullptr, {},
        kProperties};
    return &kClass;
}

Vcl::TClass TOvCheckBox::ClassType() const
{
    return ClassInfo();
}

TOvCheckBox::TOvCheckBox(Vcl::TComponent* Owner) : TOvStandardControlBase(Owner)
{
    // SetName below decides when the caption follows the name.
    Vcl::TControlStyle style = ControlStyle();
    style.Exclude(Vcl::csSetCaption);
    SetControlStyle(style);
}

TOvCheckBox::~TOvCheckBox() = default;

void TOvCheckBox::CreateControl()
{
    // m_pControl is typed as the general control; GetCheckBox_ relies on the object made here
    // being a check box.
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Native());
}

Holdwell::CoPtr<Knobwork::CheckBox> TOvCheckBox::GetCheckBox_() const
{
    // Toggle and the alignment, grayed and state accessors use this result without testing it, so
    // they need CreateControl to have run. Methods that can be called earlier test m_pControl
    // first.
    return Holdwell::CoPtr<Knobwork::CheckBox>(m_pControl);
}

TOvCheckBox::AlignmentEnum TOvCheckBox::GetDefaultAlignment() const
{
    return taRightText;
}

bool TOvCheckBox::GetDefaultAllowGrayed() const
{
    return false;
}

TOvCheckBox::StateEnum TOvCheckBox::GetDefaultState() const
{
    return stUnchecked;
}

void TOvCheckBox::InitControlProperties()
{
    // The base class goes first, then the defaults go through the ordinary setters. A new box
    // therefore equals its defaults, and the stored tests answer false until something is changed.
    TOvStandardControlBase::InitControlProperties();
    _SetAlignment(GetDefaultAlignment());
    _SetAllowGrayed(GetDefaultAllowGrayed());
    _SetState(GetDefaultState());
    GetCheckBox_()->SetDrawFocusRect(true);
}

// ---- messages --------------------------------------------------------------------------

void TOvCheckBox::Dispatch(Vcl::TMessage& Message)
{
    // The native window is BS_3STATE, not automatic: this toggle is the only one. A
    // command of code 0 from elsewhere (a menu, an accelerator) is no click of the box.
    if (Message.Msg == platform::WM_COMMAND && Message.WParamHi() == 0 && m_pControl &&
        reinterpret_cast<platform::HWND>(Message.LParam) == m_pControl->GetHandle())
        Toggle();
    // A click that was toggled above still goes on to the default branch, so whatever the base
    // class does with the command finds the new state already in place.
    switch (Message.Msg) {
    // Windows sends this message, not WM_CTLCOLORBTN, to the parent of a check box that is about
    // to be painted.
    case platform::WM_CTLCOLORSTATIC:
        CNCtlColorBtn(Message);
        return;
    case Vcl::CM_ENABLEDCHANGED:
        CMEnabledChanged(Message);
        return;
    default:
        TOvStandardControlBase::Dispatch(Message);
    }
}

void TOvCheckBox::CNCtlColorBtn(Vcl::TMessage& Message)
{
    // The system fills the box's background with the returned brush and does not take ownership;
    // it still belongs to Brush().
    Message.Result = reinterpret_cast<platform::LRESULT>(Brush()->Handle());
}

void TOvCheckBox::CMEnabledChanged(Vcl::TMessage& Message)
{
    // Calls the base class version by name. Going through this class's own Dispatch would end up
    // in this handler again without end.
    TOvStandardControlBase::Dispatch(Message);
    if (m_pControl)
        m_pControl->SetEnabled(Enabled());
    Invalidate();
}

void TOvCheckBox::SetName(const Vcl::AnsiString& name)
{
    // Decided before the base call replaces the name. A box named CheckBox1 with the caption
    // CheckBox1 follows a rename, while a caption the user has set is kept. Without a native
    // control there is no caption to compare.
    const bool follows = m_pControl && SameName(GetCaption(), Name());
    TOvStandardControlBase::SetName(name);
    if (follows)
        SetCaption(Textura::StringT<char16_t>(
            platform::Decode(platform::kCp1252,
                             std::string_view(name.c_str() ? name.c_str() : "", name.Length()))
                .c_str()));
}

// ---- properties ------------------------------------------------------------------------

bool TOvCheckBox::_GetReadOnly() const
{
    return m_pControl && GetCheckBox_()->_GetReadOnly();
}

void TOvCheckBox::_SetReadOnly(bool value)
{
    // Without a native control the value is dropped, and _GetReadOnly answers false in that
    // situation.
    if (!m_pControl)
        return;
    TOvStandardControlBase::_SetReadOnly(value);
    GetCheckBox_()->_SetReadOnly(value);
}

Textura::StringT<char16_t> TOvCheckBox::GetCaption() const
{
    return GetText();
}

void TOvCheckBox::SetCaption(const Textura::StringT<char16_t>& caption)
{
    SetText(caption);
}

Vcl::WideString TOvCheckBox::_GetCaption() const
{
    return GetCaption();
}

void TOvCheckBox::_SetCaption(const Vcl::WideString value)
{
    SetCaption(value);
}

bool TOvCheckBox::_IsCaptionStored() const
{
    // The cast is there because Name() cannot be called on a const object. A caption equal to the
    // name is left out, as SetName recreates it.
    return !SameName(GetCaption(), const_cast<TOvCheckBox*>(this)->Name());
}

void TOvCheckBox::Toggle()
{
    GetCheckBox_()->Toggle();
}

TOvCheckBox::AlignmentEnum TOvCheckBox::_GetAlignment() const
{
    const Native::AlignmentEnum alignment = GetCheckBox_()->_GetAlignment();
    if (alignment != Native::taLeftText && alignment != Native::taRightText)
        Faulter::ThrowAssertException("alignment == Knobwork::CheckBox::taRightText", kModule, __LINE__);
    // The conversion goes by number, so both enumerations must give the same values to the same
    // names. The check above lets through only the two known values.
    return AlignmentEnum(alignment);
}

void TOvCheckBox::_SetAlignment(AlignmentEnum value)
{
    if (value != taLeftText && value != taRightText)
        Faulter::ThrowAssertException("value == taRightText", kModule, __LINE__);
    GetCheckBox_()->_SetAlignment(Native::AlignmentEnum(value));
}

bool TOvCheckBox::_GetAllowGrayed() const
{
    return GetCheckBox_()->_GetAllowGrayed();
}

void TOvCheckBox::_SetAllowGrayed(bool value)
{
    GetCheckBox_()->_SetAllowGrayed(value);
}

TOvCheckBox::StateEnum TOvCheckBox::_GetState() const
{
    const Native::StateEnum state = GetCheckBox_()->_GetState();
    if (state != Native::stUnchecked && state != Native::stChecked && state != Native::stGrayed)
        Faulter::ThrowAssertException("state == Knobwork::CheckBox::stGrayed", kModule, __LINE__);
    // Also converted by number; a new native state would need a matching enumerator here and an
    // entry in the check above.
    return StateEnum(state);
}

void TOvCheckBox::_SetState(StateEnum value)
{
    if (value != stUnchecked && value != stChecked && value != stGrayed)
        Faulter::ThrowAssertException("value == stGrayed", kModule, __LINE__);
    GetCheckBox_()->_SetState(Native::StateEnum(value));
}

bool TOvCheckBox::_GetChecked() const
{
    // Grayed reads as false. Writing that false back through _SetChecked gives stUnchecked, so
    // copying Checked from one box to another loses the grayed state, while copying State keeps
    // it.
    return _GetState() == stChecked;
}

void TOvCheckBox::_SetChecked(bool value)
{
    _SetState(value ? stChecked : stUnchecked);
}

bool TOvCheckBox::_IsAlignmentStored() const
{
    return _GetAlignment() != GetDefaultAlignment();
}

bool TOvCheckBox::_IsAllowGrayedStored() const
{
    return _GetAllowGrayed() != GetDefaultAllowGrayed();
}

bool TOvCheckBox::_IsStateStored() const
{
    return _GetState() != GetDefaultState();
}

namespace {

struct PaletteRegistration
{
    // The constructor of the g_Palette object below does the registering, at static
    // initialization.
    PaletteRegistration() { Vcl::RegisterComponents("orv Std", {TOvCheckBox::ClassInfo()}); }
};
const PaletteRegistration g_Palette;

} // namespace

} // namespace orvBasePkg
