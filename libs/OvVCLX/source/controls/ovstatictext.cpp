#include "ovstatictext.h"

#include "controls/ovvclx_publishedprops.h"

#include <Faulter_Errors.h>

#include <platform/codepage.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <algorithm>
#include <cstring>

namespace orvBasePkg {

namespace {

constexpr const char* kModule = "ovstatictext";

using Native = Knobwork::StaticText;

} // namespace

const Vcl::TTypeInfo kTGetDefaultCaptionEventTypeInfo =
    Vcl::MethodType<TGetDefaultCaptionEvent>("TGetDefaultCaptionEvent");

// ---- class records ----------------------------------------------------------------------

Vcl::TClass TOvCustomStaticText::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvCustomStaticText", &TOvStandardControlBase::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvCustomStaticText::ClassType() const
{
    return ClassInfo();
}

Vcl::TClass TOvStaticText::ClassInfo()
{
    namespace P = Vcl::ControlProps;
    namespace B = ControlBaseProps;
    namespace W = PublishedProps;
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    using S = TOvCustomStaticText;
    static constexpr Vcl::TPropInfo kProperties[] = {
        P::Align,
        {"Alignment", &Vcl::kTAlignmentTypeInfo, Read<&S::_GetAlignment>, Write<&S::_SetAlignment>,
         Default(Vcl::taLeftJustify)},
        P::Anchors,
        {"AutoSize", &Vcl::kBooleanTypeInfo, Read<&TOvWinControl::_GetAutoSize>,
         Write<&TOvWinControl::_SetAutoSize>, Default(false)},
        {"BottomMargin", &Vcl::kIntegerTypeInfo, Read<&S::_GetBottomMargin>, Write<&S::_SetBottomMargin>,
         Default(0)},
        {"Caption", &Vcl::kWideStringTypeInfo, Read<&S::_GetCaption>, Write<&S::_SetCaption>, Vcl::NoDefault,
         Vcl::StoredBy<&S::_IsCaptionStored>},
        W::Color,
        P::Constraints,
        P::Font,
        {"LeftMargin", &Vcl::kIntegerTypeInfo, Read<&S::_GetLeftMargin>, Write<&S::_SetLeftMargin>,
         Default(0)},
        {"Layout", &Vcl::kTTextLayoutTypeInfo, Read<&S::_GetLayout>, Write<&S::_SetLayout>,
         Default(Vcl::tlCenter)},
        W::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        {"RightMargin", &Vcl::kIntegerTypeInfo, Read<&S::_GetRightMargin>, Write<&S::_SetRightMargin>,
         Default(0)},
        {"ShowBorder", &Vcl::kBooleanTypeInfo, Read<&TOvControlBase::_GetShowBorder>,
         Write<&TOvControlBase::_SetShowBorder>, Default(false)},
        P::ShowHint,
        {"TopMargin", &Vcl::kIntegerTypeInfo, Read<&S::_GetTopMargin>, Write<&S::_SetTopMargin>, Default(0)},
        P::Visible,
        {"WordWrap", &Vcl::kBooleanTypeInfo, Read<&S::_GetWordWrap>, Write<&S::_SetWordWrap>, Default(false)},
        W::OnAdjustSize,
        B::OnCanResize2,
        P::OnClick,
        P::OnDblClick,
        W::OnGetAutoSize,
        {"OnGetDefaultCaption", &kTGetDefaultCaptionEventTypeInfo, Read<&S::OnGetDefaultCaption>,
         Write<&S::OnGetDefaultCaption>},
        P::OnMouseDown,
        B::OnMouseLeave,
        P::OnMouseMove,
        P::OnMouseUp,
        B::OnRightClick,
        B::OnRightDblClick,
        P::OnResize,
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TOvStaticText", &TOvCustomStaticText::ClassInfo, &Vcl::ComponentFactory<TOvStaticText>, nullptr, {},
        kProperties};
    return &kClass;
}

Vcl::TClass TOvStaticText::ClassType() const
{
    return ClassInfo();
}

// ---- life ------------------------------------------------------------------------------

TOvCustomStaticText::TOvCustomStaticText(Vcl::TComponent* Owner) : TOvStandardControlBase(Owner)
{
    // The caption shows the name until it is set otherwise.
    Vcl::TControlStyle style = ControlStyle();
    style.Include(Vcl::csSetCaption);
    SetControlStyle(style);
}

TOvCustomStaticText::~TOvCustomStaticText() = default;

TOvStaticText::TOvStaticText(Vcl::TComponent* Owner) : TOvCustomStaticText(Owner) {}

TOvStaticText::~TOvStaticText() = default;

void TOvCustomStaticText::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Native());
}

Holdwell::CoPtr<Knobwork::StaticText> TOvCustomStaticText::GetStaticText_() const
{
    return Holdwell::CoPtr<Knobwork::StaticText>(m_pControl);
}

// ---- defaults --------------------------------------------------------------------------

Vcl::TAlignment TOvCustomStaticText::GetDefaultAlignment() const
{
    return Vcl::taLeftJustify;
}

int TOvCustomStaticText::GetDefaultBottomMargin() const
{
    return 0;
}

Textura::StringT<char16_t> TOvCustomStaticText::GetDefaultCaption() const
{
    Textura::StringT<char16_t> caption;
    if (OnGetDefaultCaption)
        OnGetDefaultCaption(const_cast<TOvCustomStaticText*>(this), caption);
    return caption;
}

Vcl::TTextLayout TOvCustomStaticText::GetDefaultLayout() const
{
    return Vcl::tlCenter;
}

int TOvCustomStaticText::GetDefaultLeftMargin() const
{
    return 0;
}

int TOvCustomStaticText::GetDefaultRightMargin() const
{
    return 0;
}

bool TOvCustomStaticText::GetDefaultTabStop() const
{
    return false;
}

int TOvCustomStaticText::GetDefaultTopMargin() const
{
    return 0;
}

bool TOvCustomStaticText::GetDefaultWordWrap() const
{
    return false;
}

Vcl::TColor TOvCustomStaticText::GetDefaultColor() const
{
    return Vcl::clBtnFace;
}

int TOvCustomStaticText::GetDefaultHeight() const
{
    return 21;
}

bool TOvCustomStaticText::GetDefaultParentColor() const
{
    return true;
}

bool TOvCustomStaticText::GetDefaultShowBorder() const
{
    return false;
}

void TOvCustomStaticText::BindControlEventHandlers()
{
    TOvStandardControlBase::BindControlEventHandlers();
    if (!m_pControl)
        return;
    Holdwell::CoPtr<Native> text = GetStaticText_();
    text->OnGetAutoSizeOrientation =
        Knobwork::Bind(this, &TOvCustomStaticText::StaticText_GetAutoSizeOrientation);
    text->OnGetDefaultCaption = Knobwork::Bind(this, &TOvCustomStaticText::StaticText_GetDefaultCaption);
}

void TOvCustomStaticText::InitControlProperties()
{
    TOvStandardControlBase::InitControlProperties();
    _SetAlignment(GetDefaultAlignment());
    _SetBottomMargin(GetDefaultBottomMargin());
    _SetLayout(GetDefaultLayout());
    _SetLeftMargin(GetDefaultLeftMargin());
    _SetRightMargin(GetDefaultRightMargin());
    _SetTopMargin(GetDefaultTopMargin());
    _SetWordWrap(GetDefaultWordWrap());
}

void TOvCustomStaticText::StaticText_GetAutoSizeOrientation(
    Knobwork::Control*, Knobwork::StaticText::OrientationEnum& orientation)
{
    const Vcl::TAlign align = Align();
    orientation =
        align == Vcl::alLeft || align == Vcl::alRight ? Native::orHorizontal : Native::OrientationEnum(0);
}

void TOvCustomStaticText::StaticText_GetDefaultCaption(Knobwork::Control*,
                                                       Textura::StringT<char16_t>& caption)
{
    caption = GetDefaultCaption();
}

// ---- messages --------------------------------------------------------------------------

void TOvCustomStaticText::Dispatch(Vcl::TMessage& Message)
{
    switch (Message.Msg) {
    case platform::WM_DRAWITEM: {
        // The native text's own item; any other owner-drawn item is the base's.
        const auto* item = reinterpret_cast<const platform::DRAWITEMSTRUCT*>(Message.LParam);
        if (m_pControl && item && item->hwndItem == m_pControl->GetHandle()) {
            GetStaticText_()->Draw(item);
            Message.Result = 1;
            return;
        }
        break;
    }
    case platform::WM_CTLCOLORSTATIC:
        Message.Result = reinterpret_cast<platform::LRESULT>(Brush()->Handle());
        return;
    // The class library's text of the control is the native caption.
    case platform::WM_GETTEXTLENGTH:
        if (m_pControl) {
            Message.Result = GetCaption().Length();
            return;
        }
        break;
    case platform::WM_GETTEXT:
        if (m_pControl) {
            const Textura::StringT<char16_t> caption = GetCaption();
            auto* buffer = reinterpret_cast<char16_t*>(Message.LParam);
            const std::size_t room = std::size_t(Message.WParam);
            if (!buffer || room == 0) {
                Message.Result = 0;
                return;
            }
            const std::size_t count = std::min<std::size_t>(std::size_t(caption.Length()), room - 1);
            std::memcpy(buffer, caption.c_str(), count * sizeof(char16_t));
            buffer[count] = u'\0';
            Message.Result = platform::LRESULT(count);
            return;
        }
        break;
    case platform::WM_SETTEXT:
        if (m_pControl) {
            const auto* text = reinterpret_cast<const char16_t*>(Message.LParam);
            SetCaption(text ? Textura::StringT<char16_t>(text) : Textura::StringT<char16_t>());
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TOvStandardControlBase::Dispatch(Message);
}

void TOvCustomStaticText::SetName(const Vcl::AnsiString& name)
{
    TOvStandardControlBase::SetName(name);
    AdjustSize();
    Invalidate();
}

// ---- caption and layout ----------------------------------------------------------------

Textura::StringT<char16_t> TOvCustomStaticText::GetCaption() const
{
    return GetStaticText_()->GetCaption();
}

void TOvCustomStaticText::SetCaption(const Textura::StringT<char16_t>& caption)
{
    GetStaticText_()->SetCaption(caption);
}

Vcl::WideString TOvCustomStaticText::_GetCaption() const
{
    return Vcl::WideString(GetCaption());
}

void TOvCustomStaticText::_SetCaption(const Vcl::WideString value)
{
    SetCaption(Textura::StringT<char16_t>(value));
}

bool TOvCustomStaticText::_IsCaptionStored() const
{
    return GetCaption() != GetDefaultCaption();
}

void TOvCustomStaticText::SetAllMargins(int margin)
{
    GetStaticText_()->SetAllMargins(margin);
}

Vcl::TAlignment TOvCustomStaticText::_GetAlignment() const
{
    switch (GetStaticText_()->GetHorzAlignment()) {
    case Native::haLeft:
        return Vcl::taLeftJustify;
    case Native::haCenter:
        return Vcl::taCenter;
    case Native::haRight:
        return Vcl::taRightJustify;
    }
    Faulter::ThrowAssertException("alignment == Knobwork::StaticText::haRight", kModule, __LINE__);
}

void TOvCustomStaticText::_SetAlignment(Vcl::TAlignment value)
{
    Holdwell::CoPtr<Native> text = GetStaticText_();
    switch (value) {
    case Vcl::taLeftJustify:
        text->SetHorzAlignment(Native::haLeft);
        return;
    case Vcl::taCenter:
        text->SetHorzAlignment(Native::haCenter);
        return;
    case Vcl::taRightJustify:
        text->SetHorzAlignment(Native::haRight);
        return;
    }
    Faulter::ThrowAssertException("value == taRightJustify", kModule, __LINE__);
}

Vcl::TTextLayout TOvCustomStaticText::_GetLayout() const
{
    switch (GetStaticText_()->GetVertAlignment()) {
    case Native::vaTop:
        return Vcl::tlTop;
    case Native::vaCenter:
        return Vcl::tlCenter;
    case Native::vaBottom:
        return Vcl::tlBottom;
    }
    Faulter::ThrowAssertException("alignment == Knobwork::StaticText::vaBottom", kModule, __LINE__);
}

void TOvCustomStaticText::_SetLayout(Vcl::TTextLayout value)
{
    Holdwell::CoPtr<Native> text = GetStaticText_();
    switch (value) {
    case Vcl::tlTop:
        text->SetVertAlignment(Native::vaTop);
        return;
    case Vcl::tlCenter:
        text->SetVertAlignment(Native::vaCenter);
        return;
    case Vcl::tlBottom:
        text->SetVertAlignment(Native::vaBottom);
        return;
    }
    Faulter::ThrowAssertException("value == tlBottom", kModule, __LINE__);
}

int TOvCustomStaticText::_GetLeftMargin() const
{
    return GetStaticText_()->GetLeftMargin();
}

int TOvCustomStaticText::_GetTopMargin() const
{
    return GetStaticText_()->GetTopMargin();
}

int TOvCustomStaticText::_GetRightMargin() const
{
    return GetStaticText_()->GetRightMargin();
}

int TOvCustomStaticText::_GetBottomMargin() const
{
    return GetStaticText_()->GetBottomMargin();
}

void TOvCustomStaticText::_SetLeftMargin(int value)
{
    GetStaticText_()->SetLeftMargin(value);
}

void TOvCustomStaticText::_SetTopMargin(int value)
{
    GetStaticText_()->SetTopMargin(value);
}

void TOvCustomStaticText::_SetRightMargin(int value)
{
    GetStaticText_()->SetRightMargin(value);
}

void TOvCustomStaticText::_SetBottomMargin(int value)
{
    GetStaticText_()->SetBottomMargin(value);
}

bool TOvCustomStaticText::_GetWordWrap() const
{
    return GetStaticText_()->GetWordWrap();
}

void TOvCustomStaticText::_SetWordWrap(bool value)
{
    GetStaticText_()->SetWordWrap(value);
}

namespace {

struct PaletteRegistration
{
    PaletteRegistration() { Vcl::RegisterComponents("orv Std", {TOvStaticText::ClassInfo()}); }
};
const PaletteRegistration g_Palette;

} // namespace

} // namespace orvBasePkg
