// TCustomRichEdit, TRichEdit and the attributes of their selection.
#include "platform/vcl/vcl_richedit.h"

#include <platform/resources.h>

#include <algorithm>

namespace Vcl {

namespace {

// Answers ordinals 0 ... 3 as the fonts' styles do.
constexpr std::pair<TFontStyle, ::DWORD> kEffects[] = {
    {fsBold, platform::CFE_BOLD},
    {fsItalic, platform::CFE_ITALIC},
    {fsUnderline, platform::CFE_UNDERLINE},
    {fsStrikeOut, platform::CFE_STRIKEOUT},
};

// The alignments by TAlignment's ordinal.
constexpr WORD kAlignments[] = {platform::PFA_LEFT, platform::PFA_RIGHT, platform::PFA_CENTER};

// The rich edit's library, loaded once for the process: its class stays registered
// while windows of it may still be made.
void LoadRichEditLibrary()
{
    static const platform::HMODULE library = platform::LoadLibraryExW(u"Riched20.dll", nullptr, 0);
    (void)library;
}

LRESULT Send(TCustomRichEdit* richEdit, UINT msg, WPARAM wParam, const void* lParam)
{
    return platform::SendMessageW(richEdit->Handle(), msg, wParam, reinterpret_cast<LPARAM>(lParam));
}

platform::PARAFORMAT2 ParaFormat(TCustomRichEdit* richEdit)
{
    platform::PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    Send(richEdit, platform::EM_GETPARAFORMAT, 0, &format);
    return format;
}

} // namespace

// ---- TTextAttributes ---------------------------------------------------------------------------

TClass TTextAttributes::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTextAttributes", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TTextAttributes::ClassType() const
{
    return ClassInfo();
}

void TTextAttributes::Get_(platform::CHARFORMAT2W& format)
{
    format = {};
    format.cbSize = sizeof format;
    Send(m_richEdit, platform::EM_GETCHARFORMAT, platform::SCF_SELECTION, &format);
}

void TTextAttributes::Set_(platform::CHARFORMAT2W& format)
{
    format.cbSize = sizeof format;
    Send(m_richEdit, platform::EM_SETCHARFORMAT, platform::SCF_SELECTION, &format);
}

TFontStyles TTextAttributes::Style()
{
    platform::CHARFORMAT2W format;
    Get_(format);
    TFontStyles styles;
    for (const auto& [style, effect] : kEffects)
        if (format.dwEffects & effect)
            styles.Include(style);
    return styles;
}

void TTextAttributes::SetStyle(TFontStyles value)
{
    platform::CHARFORMAT2W format{};
    format.dwMask =
        platform::CFM_BOLD | platform::CFM_ITALIC | platform::CFM_UNDERLINE | platform::CFM_STRIKEOUT;
    for (const auto& [style, effect] : kEffects)
        if (value.Contains(style))
            format.dwEffects |= effect;
    Set_(format);
}

AnsiString TTextAttributes::Name()
{
    platform::CHARFORMAT2W format;
    Get_(format);
    const auto* end = std::find(std::begin(format.szFaceName), std::end(format.szFaceName), u'\0');
    return WindowTextToAnsi(std::u16string_view(format.szFaceName, std::size_t(end - format.szFaceName)));
}

void TTextAttributes::SetName(const AnsiString& value)
{
    platform::CHARFORMAT2W format{};
    format.dwMask = platform::CFM_FACE;
    const std::u16string wide = AnsiToWindowText(value);
    std::copy_n(wide.begin(), std::min<std::size_t>(wide.size(), std::size(format.szFaceName) - 1),
                format.szFaceName);
    Set_(format);
}

int TTextAttributes::Size()
{
    platform::CHARFORMAT2W format;
    Get_(format);
    return int(format.yHeight / 20);
}

void TTextAttributes::SetSize(int value)
{
    platform::CHARFORMAT2W format{};
    format.dwMask = platform::CFM_SIZE;
    format.yHeight = value * 20;
    Set_(format);
}

TColor TTextAttributes::Color()
{
    platform::CHARFORMAT2W format;
    Get_(format);
    if (format.dwEffects & platform::CFE_AUTOCOLOR)
        return clWindowText;
    return TColor(format.crTextColor);
}

void TTextAttributes::SetColor(TColor value)
{
    platform::CHARFORMAT2W format{};
    format.dwMask = platform::CFM_COLOR;
    if (value == clWindowText)
        format.dwEffects = platform::CFE_AUTOCOLOR;
    else
        format.crTextColor = platform::COLORREF(ColorToRGB(value));
    Set_(format);
}

// ---- TParaAttributes ---------------------------------------------------------------------------

TClass TParaAttributes::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TParaAttributes", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TParaAttributes::ClassType() const
{
    return ClassInfo();
}

TAlignment TParaAttributes::Alignment()
{
    switch (ParaFormat(m_richEdit).wAlignment) {
    case platform::PFA_RIGHT:
        return taRightJustify;
    case platform::PFA_CENTER:
        return taCenter;
    default:
        return taLeftJustify;
    }
}

void TParaAttributes::SetAlignment(TAlignment value)
{
    platform::PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    format.dwMask = platform::PFM_ALIGNMENT;
    format.wAlignment = kAlignments[int(value)];
    Send(m_richEdit, platform::EM_SETPARAFORMAT, 0, &format);
}

TNumberingStyle TParaAttributes::Numbering()
{
    return ParaFormat(m_richEdit).wNumbering == platform::PFN_BULLET ? nsBullet : nsNone;
}

void TParaAttributes::SetNumbering(TNumberingStyle value)
{
    platform::PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    format.dwMask = platform::PFM_NUMBERING;
    format.wNumbering = value == nsBullet ? platform::PFN_BULLET : 0;
    Send(m_richEdit, platform::EM_SETPARAFORMAT, 0, &format);
}

// ---- TCustomRichEdit ---------------------------------------------------------------------------

TClass TCustomRichEdit::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomRichEdit::CNNotify>(CN_NOTIFY),
    };
    static constexpr TClassInfo kClass = {
        "TCustomRichEdit", &TCustomMemo::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomRichEdit::ClassType() const
{
    return ClassInfo();
}

TClass TRichEdit::ClassInfo()
{
    namespace P = ControlProps;
    namespace E = EditProps;
    using R = TCustomRichEdit;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BiDiMode,
        E::BorderStyle,
        P::WindowColor,
        P::Constraints,
        P::Ctl3D,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        E::HideSelection,
        {"Lines", &ClassTypeInfo<TStrings>, Read<&TCustomMemo::GetLines_>, Write<&TCustomMemo::SetLines>},
        E::MaxLength,
        P::ParentBiDiMode,
        P::ParentWindowColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        {"PlainText", &kBooleanTypeInfo, Read<&R::PlainText>, Write<&R::SetPlainText>, Vcl::Default(false)},
        P::PopupMenu,
        E::ReadOnly,
        P::ShowHint,
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Vcl::Default(true)},
        P::Visible,
        E::OnChange,
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        {"OnSelectionChange", &kTNotifyEventTypeInfo, Read<&R::OnSelectionChange>,
         Write<&R::OnSelectionChange>},
    };
    static constexpr TClassInfo kClass = {
        "TRichEdit", &TCustomRichEdit::ClassInfo, &ComponentFactory<TRichEdit>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TRichEdit::ClassType() const
{
    return ClassInfo();
}

TCustomRichEdit::TCustomRichEdit(TComponent* owner) : TCustomMemo(owner) {}

TCustomRichEdit::~TCustomRichEdit() = default;

void TCustomRichEdit::SelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TCustomRichEdit::CreateParams(TCreateParams& params)
{
    LoadRichEditLibrary();
    TCustomMemo::CreateParams(params);
    CreateSubClass(params, platform::RICHEDIT_CLASSW);
}

void TCustomRichEdit::CreateWnd()
{
    TCustomMemo::CreateWnd();
    platform::SendMessageW(Handle(), platform::EM_SETEVENTMASK, 0,
                           LPARAM(platform::ENM_CHANGE | platform::ENM_SELCHANGE));
}

void TCustomRichEdit::CNNotify(TMessage& message)
{
    const auto* header = reinterpret_cast<const platform::NMHDR*>(message.LParam);
    if (header && header->code == platform::EN_SELCHANGE)
        SelectionChange();
}

} // namespace Vcl
