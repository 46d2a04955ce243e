/*
 * Extends the memo with formatted text, footnotes and clickable links. Four helper objects, made
 * in the constructor, answer the interfaces that QueryInterface_ gives out, while text and
 * alignment stay in the native rich edit behind GetRichEdit_. Input comes in through Dispatch and
 * KeyDown: Ctrl keys change the format, Ctrl+Alt keys edit footnotes, and a click on a link ends
 * in NavigateLink. That method tries the attached navigator, then the footnotes UI, then the
 * shell. The default font size is also kept in the component, so it can be set before a native
 * control exists.
 */
#include "ovrichedit.h"

#include "edits/ovedits_props.h"
#include "edits/ovrichedit_impl.h"
#include "ovvclx_controlhelpers.h"

#include <Pathwise_Files.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>
#include <vosk_RTF.h>

#include <platform/keyboard.h>
#include <platform/richedit.h>
#include <platform/shell.h>
#include <platform/vcl/vcl_registry.h>

#include <algorithm>
#include <cstdint>

namespace orvBasePkg {

namespace {

// The names carry no values with them, so their order has to follow that of the TextAlignmentEnum
// values.
constexpr const char* kAlignmentIdentifiers[] = {"talLeftJustify", "talCenter", "talRightJustify",
                                                 "talJustify"};
const Vcl::TTypeInfo kTextAlignmentEnumTypeInfo = Vcl::EnumType("TextAlignmentEnum", kAlignmentIdentifiers);

bool Found(const Vcl::WideString& text, const char16_t* marker)
{
    // A hit at index 0 counts, hence the comparison with >= 0. The one length is used for both
    // markers, so they must be equally long.
    return Textura::FindFirstEx(Textura::LOCALE_USER_DEFAULT,
                                Textura::NORM_IGNORECASE | Textura::SORT_STRINGSORT, text.c_str(),
                                text.Length(), marker, OvRichEdit_Impl::kMarkerLength) >= 0;
}

// The text after the marker's first occurrence (ignoring case).
Vcl::WideString AfterMarker(const Vcl::WideString& text, const char16_t* marker)
{
    // Call it only after Found has returned true for the same text and marker: the index is used
    // without a test for "not found". A marker at index 3 gives a result that starts at 3 +
    // kMarkerLength and may be empty.
    const int at = Textura::FindFirstEx(Textura::LOCALE_USER_DEFAULT,
                                        Textura::NORM_IGNORECASE | Textura::SORT_STRINGSORT, text.c_str(),
                                        text.Length(), marker, OvRichEdit_Impl::kMarkerLength);
    const int from = at + OvRichEdit_Impl::kMarkerLength;
    return Vcl::WideString(text.c_str() + from, text.Length() - from);
}

} // namespace

Vcl::TClass TOvRichEdit::ClassInfo()
{
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::StoredBy;
    using Vcl::Write;
    // Three of these have no fixed default and leave the decision to store them to a method, since
    // it depends on the state of the component at that moment.
    static const Vcl::TPropInfo kProperties[] = {
        {"Alignment", &kTextAlignmentEnumTypeInfo, Read<&TOvRichEdit::_GetAlignment>,
         Write<&TOvRichEdit::_SetAlignment>, Default(Knobwork::talLeftJustify)},
        {"DefaultFontSize", &Vcl::kIntegerTypeInfo, Read<&TOvRichEdit::_GetDefaultFontSize>,
         Write<&TOvRichEdit::_SetDefaultFontSize>, Vcl::NoDefault,
         StoredBy<&TOvRichEdit::_IsDefaultFontSizeStored>},
        {"PlainText", &Vcl::kWideStringTypeInfo, Read<&TOvRichEdit::_GetPlainText>,
         Write<&TOvRichEdit::_SetPlainText>, Vcl::NoDefault, StoredBy<&TOvRichEdit::_IsPlainTextStored>},
        {"Text", &Vcl::kWideStringTypeInfo, Read<&TOvControlBase::_GetText>, Write<&TOvControlBase::_SetText>,
         Vcl::NoDefault, StoredBy<&TOvRichEdit::_IsTextStored>},
        Vcl::ControlProps::OnKeyDown,
    };
    static const Vcl::TClassInfo kClass = {
        "TOvRichEdit", &TOvMemo::ClassInfo, &Vcl::ComponentFactory<TOvRichEdit>, nullptr, {}, kProperties};
    return &kClass;
}

Vcl::TClass TOvRichEdit::ClassType() const
{
    return ClassInfo();
}

TOvRichEdit::TOvRichEdit(Vcl::TComponent* Owner)
    : TOvMemo(Owner), m_pRichTextControl(OvRichEdit_Impl::Create_RichTextControl(this)),
      m_pFootnotes(OvRichEdit_Impl::Create_Footnotes(this)),
      m_pAcceptFootnotesUI(OvRichEdit_Impl::Create_AcceptFootnotesUI(this)),
      m_pAcceptLinkNavigator(OvRichEdit_Impl::Create_AcceptLinkNavigator(this))
{}

TOvRichEdit::~TOvRichEdit()
{
    // The explicit order matters: the helpers, which point back to this component and read its
    // members, go before the navigator and the footnotes UI that they use.
    m_pRichTextControl.Reset();
    m_pFootnotes.Reset();
    m_pAcceptFootnotesUI.Reset();
    m_pAcceptLinkNavigator.Reset();
    m_pLinkNavigator.Reset();
    m_pFootnotesUI.Reset();
}

int TOvRichEdit::GetDefaultValueForDefaultFontSize() const
{
    return 10;
}

HRESULT TOvRichEdit::QueryInterface_(REFIID iid, void** out)
{
    using namespace OvRichEdit_Impl;
    // The first helper whose interface matches ends the chain; any other id goes on to the base
    // class. The helper structs are defined in another source file, so the conversion to their
    // interfaces has to go through AsInterface.
    if (Holdwell::AnswerInterface<Knobwork::IRichTextControl>(iid, AsInterface(m_pRichTextControl.Get()),
                                                              out) ||
        Holdwell::AnswerInterface<Knobwork::IFootnotes>(iid, AsInterface(m_pFootnotes.Get()), out) ||
        Holdwell::AnswerInterface<Knobwork::IAcceptFootnotesUI>(iid, AsInterface(m_pAcceptFootnotesUI.Get()),
                                                                out) ||
        Holdwell::AnswerInterface<Knobwork::IAcceptLinkNavigator>(
            iid, AsInterface(m_pAcceptLinkNavigator.Get()), out))
        return S_OK;
    return TOvEditBase::QueryInterface_(iid, out);
}

bool TOvRichEdit::GetCurrentWord(Vcl::WideString& word) const
{
    // Cleared first, so that without a native control the caller gets an empty word and false, not
    // a leftover value.
    word = Vcl::WideString();
    if (const Holdwell::CoPtr<Knobwork::RichEdit> native = GetRichEdit_())
        native->GetCurrentWord(word);
    return !word.IsEmpty();
}

Vcl::WideString TOvRichEdit::GetPlainText() const
{
    return GetRichEdit_()->GetPlainText();
}

void TOvRichEdit::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::RichEdit());
}

void TOvRichEdit::InitControlProperties()
{
    TOvMemo::InitControlProperties();
    // When the member already holds the default, this call returns early and leaves the native
    // control untouched. AfterConstruction covers that case.
    _SetDefaultFontSize(GetDefaultValueForDefaultFontSize());
}

void TOvRichEdit::AfterConstruction()
{
    TOvControlBase::AfterConstruction();
    // Written to the native control without comparing, because the setter skips it whenever the
    // member is unchanged, and a size set before the control existed has reached only the member.
    if (const Holdwell::CoPtr<Knobwork::RichEdit> native = GetRichEdit_())
        native->_SetDefaultFontSize(m_nDefaultFontSize);
}

bool TOvRichEdit::CanRedo() const
{
    // Without a window there is no undo history to ask about, so the answer is false and no
    // message is sent.
    return IsControlHandleAllocated() && SendMessage(platform::EM_CANREDO, 0, 0) != 0;
}

void TOvRichEdit::Redo()
{
    if (IsControlHandleAllocated() && CanRedo())
        SendMessage(platform::EM_REDO, 0, 0);
}

Holdwell::CoPtr<Knobwork::RichEdit> TOvRichEdit::GetRichEdit_() const
{
    if (!m_pControl)
        return {};
    return Holdwell::CoPtr<Knobwork::RichEdit>(m_pControl);
}

Holdwell::CoPtr<Knobwork::IRichTextControl> TOvRichEdit::GetInterfaceProperty_RichTextControl()
{
    // Asks the component's own unknown, not m_pControl, so the request is met by the helper that
    // QueryInterface_ offers.
    return Holdwell::CoPtr<Knobwork::IRichTextControl>(GetUnknown());
}

Holdwell::CoPtr<Knobwork::IFootnotes> TOvRichEdit::GetInterfaceProperty_Footnotes()
{
    return Holdwell::CoPtr<Knobwork::IFootnotes>(GetUnknown());
}

void TOvRichEdit::Draw(Paneler::Canvas& canvas, const Paneler::Rect& rect) const
{
    GetRichEdit_()->Draw(canvas, rect);
}

bool TOvRichEdit::NavigateLink(const Vcl::WideString& text)
{
    Vcl::WideString link = text;
    link.Trim(zunt::MatchFuncT<char16_t>(&Textura::IsSpace));
    // An empty run is nothing to open: the shell would answer it with an error.
    if (link.IsEmpty())
        return false;
    // A navigator that returns false only declines: the link then goes on to the footnotes UI and
    // the shell.
    if (m_pLinkNavigator && m_pLinkNavigator->NavigateLink(link))
        return true;
    if (m_pFootnotesUI) {
        // Once a marker is found the link belongs to the footnotes UI and no longer reaches the
        // shell, even if the UI refuses to edit. The alpha marker followed by "ab" opens footnote
        // "ab".
        if (Found(link, OvRichEdit_Impl::kAlphaMarker)) {
            if (!m_pFootnotesUI->CanEditAlphaFootnote())
                return false;
            m_pFootnotesUI->EditAlphaFootnote(AfterMarker(link, OvRichEdit_Impl::kAlphaMarker));
            return true;
        }
        if (Found(link, OvRichEdit_Impl::kNumericMarker)) {
            if (!m_pFootnotesUI->CanEditNumericFootnote())
                return false;
            // The rest must be one number with nothing but spaces after it: "12 " opens footnote
            // 12, while "12a" and an empty rest return false.
            const Vcl::WideString rest = AfterMarker(link, OvRichEdit_Impl::kNumericMarker);
            Textura::StringIteratorT<char16_t> it(rest.c_str(), rest.Length());
            int number = 0;
            if (!it._GetInt<int>(number, 10))
                return false;
            it.SkipSpaces();
            if (!it.AtEnd())
                return false;
            m_pFootnotesUI->EditNumericFootnote(number);
            return true;
        }
    }
    const ScreenCursor cursor(Vcl::crHourGlass);
    const platform::HINSTANCE result =
        platform::ShellExecuteW(nullptr, u"open", link.c_str(), nullptr, nullptr, platform::SW_SHOW);
    Pathwise::CheckShellExecuteResult(result);
    // ShellExecute's result is not a real handle: values above 32 mean success, the others are
    // error codes.
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

Knobwork::TextAlignmentEnum TOvRichEdit::_GetAlignment() const
{
    return GetRichEdit_()->GetAlignment();
}

void TOvRichEdit::_SetAlignment(Knobwork::TextAlignmentEnum value)
{
    GetRichEdit_()->_SetAlignment(value);
}

void TOvRichEdit::_SetDefaultFontSize(int value)
{
    if (value == m_nDefaultFontSize)
        return;
    // Kept even without a native control; AfterConstruction passes it on later.
    m_nDefaultFontSize = value;
    if (const Holdwell::CoPtr<Knobwork::RichEdit> native = GetRichEdit_())
        native->_SetDefaultFontSize(value);
}

bool TOvRichEdit::_IsDefaultFontSizeStored() const
{
    return m_nDefaultFontSize != GetDefaultValueForDefaultFontSize();
}

bool TOvRichEdit::_IsTextStored() const
{
    // The RTF of an empty document still holds its header and is not an empty string, so a length
    // test would store every control. Each byte is widened by itself, which fits RTF because it
    // writes non-ASCII characters as escapes.
    const Textura::StringT<char> rtf = GetRichEdit_()->GetRichTextFromControl();
    const Vcl::WideString wide(std::u16string(rtf.c_str(), rtf.c_str() + rtf.Length()).c_str());
    return !vosk::RTFIsEmpty(wide);
}

int TOvRichEdit::_GetTextWidth() const
{
    return GetRichEdit_()->GetTextExtentWidth();
}

int TOvRichEdit::_GetTextHeight() const
{
    return GetRichEdit_()->GetTextExtentHeight();
}

// ---- messages and keys ----

void TOvRichEdit::Dispatch(Vcl::TMessage& Message)
{
    switch (Message.Msg) {
    // A formatting shortcut arrives as two messages: CMChildKey acts on the key and sets
    // m_bFormattingKeyTaken, then the CN_CHAR that follows is swallowed.
    case Vcl::CM_CHILDKEY:
        CMChildKey(Message);
        return;
    case Vcl::CN_CHAR:
        // The control character of a formatting key handled (Ctrl+I is a tab) never
        // reaches the text.
        if (m_bFormattingKeyTaken) {
            // Cleared at once, so one shortcut swallows one character and the next one typed gets
            // through.
            m_bFormattingKeyTaken = false;
            Message.Result = 1;
            return;
        }
        TOvMemo::Dispatch(Message);
        return;
    case platform::WM_NOTIFY:
        // The base class gets the notification as well, whether or not WMNotify acted on it.
        WMNotify(Message);
        TOvEditBase::Dispatch(Message);
        return;
    default:
        TOvMemo::Dispatch(Message);
    }
}

void TOvRichEdit::CMChildKey(Vcl::TMessage& Message)
{
    // Each new key starts with a clear flag. If a shortcut produced no character message, a flag
    // left set would otherwise swallow the next ordinary letter.
    m_bFormattingKeyTaken = false;
    // GetKeyState sets the high bit while a key is down, which makes the result negative.
    if (platform::GetKeyState(platform::VK_CONTROL) < 0) {
        const auto key = std::uint16_t(Message.WParam);
        const auto toggle = [this](Knobwork::FontAttributeEnum attribute) {
            GetInterfaceProperty_RichTextControl()->GetSelectionFontProperties()->ToggleAttribute(attribute);
        };
        const auto align = [this](Knobwork::TextAlignmentEnum alignment) {
            GetInterfaceProperty_RichTextControl()->GetParagraphProperties()->SetAlignment(alignment);
        };
        bool handled = true;
        switch (key) {
        case 0x49:
            toggle(Knobwork::fntItalic);
            break;
        case 0x42:
            toggle(Knobwork::fntBold);
            break;
        case 0x55:
            toggle(Knobwork::fntUnderline);
            break;
        case 0x4C:
            align(Knobwork::talLeftJustify);
            break;
        case 0x52:
            align(Knobwork::talRightJustify);
            break;
        case 0x45:
            align(Knobwork::talCenter);
            break;
        case 0x4A:
            align(Knobwork::talJustify);
            break;
        default:
            handled = false;
        }
        if (handled) {
            m_bFormattingKeyTaken = true;
            Message.Result = 1;
            return;
        }
    }
    TOvEditBase::Dispatch(Message);
}

void TOvRichEdit::WMNotify(Vcl::TMessage& Message)
{
    const auto* header = reinterpret_cast<const platform::NMHDR*>(Message.LParam);
    const Holdwell::CoPtr<Knobwork::RichEdit> native = GetRichEdit_();
    // Goes on only for notifications from this component's own native window. The handle is tested
    // first, so that asking for it does not come before the window exists.
    if (!header || !native || !native->HandleAllocated() || header->hwndFrom != native->GetHandle())
        return;
    if (header->code == platform::EN_REQUESTRESIZE) {
        // NMHDR is the first member of the larger structures, so this cast holds only for this
        // notification code. The height is kept to at least one line: with top 0, bottom 5 and a
        // line height of 16, the extent becomes 16 high.
        const platform::RECT rc = reinterpret_cast<const platform::REQRESIZE*>(header)->rc;
        const int width = rc.right - rc.left;
        const int bottom = std::max<int>(rc.bottom, rc.top + native->GetTextHeight(u"W"));
        native->SetTextExtent(width, bottom - rc.top);
        AdjustSize();
        native->UpdateScrollBars();
    } else if (header->code == platform::EN_LINK) {
        const auto* link = reinterpret_cast<const platform::ENLINK*>(header);
        // EN_LINK is also sent for other mouse messages over a link, such as moves; only the
        // button press opens it.
        if (link->msg != platform::WM_LBUTTONDOWN)
            return;
        // After a successful jump the real button release may go to another window, so one is
        // posted to end the press in the edit. Posting lets this notification finish first.
        if (NavigateLink(native->GetPlainTextRange(link->chrg.cpMin, link->chrg.cpMax)))
            platform::PostMessageW(native->GetHandle(), platform::WM_LBUTTONUP, 0, 0);
    }
}

void TOvRichEdit::KeyDown(std::uint16_t& key, Vcl::TShiftState shift)
{
    // Setting key to 0 marks it as used; the inherited handler still runs but sees no key.
    // CMChildKey has no case for these two letters, so it does not take them first.
    if (shift.Contains(Vcl::ssCtrl) && shift.Contains(Vcl::ssAlt)) {
        if (key == 0x41) {
            GetInterfaceProperty_Footnotes()->EditAlphaFootnote();
            key = 0;
        } else if (key == 0x46) {
            GetInterfaceProperty_Footnotes()->EditNumericFootnote();
            key = 0;
        }
    }
    TOvMemo::KeyDown(key, shift);
}

namespace Ovrichedit {

void Register()
{
    Vcl::RegisterComponents("orv RTF", {TOvRichEdit::ClassInfo()});
}

} // namespace Ovrichedit

} // namespace orvBasePkg
