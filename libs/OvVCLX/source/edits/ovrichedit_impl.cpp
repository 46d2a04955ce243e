/*
 * Implements the interfaces that the rich edit component gives out, as small objects that forward
 * to their owner or its native control. The structs declare no fields, so their working state
 * lives in the owner. To insert a footnote, Footnotes takes the last name from the attached UI or
 * from a scan of the plain text, derives the next one, pastes it behind its marker and then opens
 * it in the UI. The two Accept structs store what a host passes in, and both Footnotes and the
 * owner's NavigateLink pick it up from there.
 */
#include "edits/ovrichedit_impl.h"

#include <Faulter_Errors.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>
#include <knobwork_clipboardutils.h>

#include <climits>
#include <string>
#include <string_view>
#include <utility>

namespace orvBasePkg::OvRichEdit_Impl {

using Knobwork::StringW;
using OvEditBase_Impl::AggregatedT;

namespace {

bool IsSpaceChar(char16_t c)
{
    return Textura::IsSpace(c);
}

bool IsAsciiLetter(char16_t c)
{
    // Accented and other non-ASCII letters are refused on purpose of the scan: a candidate that
    // holds one is no alpha footnote name.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Both markers begin with it: no other position can begin one.
bool IsMarkerStart(char16_t c)
{
    return c == u'f' || c == u'F';
}

// Calls `take` with each candidate that follows the marker in the text. The
// positions up to the next "f" are passed in one in-place scan.
template <class Take>
void ForEachCandidate(const StringW& text, const char16_t* marker, Take take)
{
    Streams::MemTextReadStreamT<char16_t> in(text);
    StringW candidate;
    StringW skipped;
    while (!in.AtEnd()) {
        // Stops in front of the next possible marker start, or at the end of the text when there
        // is none left.
        in.ReadUntil(skipped, &IsMarkerStart);
        if (in.AtEnd())
            break;
        if (in.MatchIC(marker)) {
            candidate = StringW();
            // The candidate runs up to the next space or the end of the text, punctuation
            // included. It is empty when a space follows the marker directly, so each callback has
            // to cope with that.
            in.ReadUntil(candidate, &IsSpaceChar);
            take(candidate);
        } else {
            // Steps over the one letter that did not begin a marker. Without it the reader would
            // stay in place and the loop would not end; a longer step could miss a marker that
            // starts right behind.
            in.GetChar();
        }
    }
}

StringW NumberText(int number)
{
    // Pads to two digits and cuts nothing off: 7 gives "07", 12 gives "12" and 123 gives "123".
    std::string digits = std::to_string(number);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return StringW(std::u16string(digits.begin(), digits.end()).c_str());
}

} // namespace

int CompareAlphaFootnotes(const StringW& a, const StringW& b)
{
    // Length decides before the letters do, so "z" comes before "za" and "b" before "aa". This
    // fits NextAlphaFootnote, which makes a name longer after "z".
    if (a.Length() != b.Length())
        return a.Length() - b.Length();
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

StringW LastAlphaFootnoteIn(const StringW& text)
{
    StringW best;
    ForEachCandidate(text, kAlphaMarker, [&](const StringW& candidate) {
        // One character that is no letter drops the whole candidate: "ab," is ignored, not read as
        // "ab". An empty candidate passes this loop but never beats the best so far.
        for (int i = 0; i < candidate.Length(); ++i)
            if (!IsAsciiLetter(candidate.c_str()[i]))
                return;
        if (CompareAlphaFootnotes(candidate, best) > 0)
            best = candidate;
    });
    // Empty when the text holds no usable name; NextAlphaFootnote turns that into "a".
    return best;
}

int LastNumericFootnoteIn(const StringW& text)
{
    int best = 0;
    ForEachCandidate(text, kNumericMarker, [&](const StringW& candidate) {
        // Only the start of the candidate has to be a number, as whatever follows it is not looked
        // at here. An unreadable one counts as 0 and cannot replace the best.
        Textura::StringIteratorT<char16_t> it(candidate.c_str(), candidate.Length());
        int number = 0;
        if (!it._GetInt<int>(number, 0))
            number = 0;
        if (number - best > 0 || (number > 0 && best < 0))
            best = number;
    });
    // Stays 0 for a text without footnotes, which makes the first inserted number 1.
    return best;
}

StringW NextAlphaFootnote(StringW name)
{
    name.Trim(zunt::MatchValueT<char16_t>(u' '));
    if (name.IsEmpty())
        return StringW(u"a");
    name = name.LowerCase();
    // Only the last letter moves and nothing carries to the left: "b" gives "c", "az" gives "aza",
    // and "z" gives "za". A name that ends in anything but a letter from a to z starts again at
    // "a".
    const char16_t last = name.c_str()[name.Length() - 1];
    if (last >= u'a' && last <= u'y') {
        name.str()[name.Length() - 1] = char16_t(last + 1);
        return name;
    }
    if (last == u'z') {
        name.Insert(name.Length(), u"a", 1);
        return name;
    }
    return StringW(u"a");
}

struct RichTextControl final : AggregatedT<Knobwork::IRichTextControl, TOvRichEdit>
{
    using AggregatedT::AggregatedT;
    // Raises the counted pointer's null-pointer error without a native rich edit.
    Holdwell::CoPtr<Knobwork::IRichTextControl> Native() const
    {
        // Built anew for each call, so the object keeps no reference to a native control that the
        // owner may replace.
        return Holdwell::CoPtr<Knobwork::IRichTextControl>(m_pOwner->GetRichEdit_());
    }
    Holdwell::CoPtrC<Knobwork::IRichTextControl> NativeC() const { return Native(); }

    int GetBottomMargin() override { return Native()->GetBottomMargin(); }
    Holdwell::CoPtr<Knobwork::IFontProperties> GetDefaultFontProperties() override
    {
        return Native()->GetDefaultFontProperties();
    }
    Holdwell::CoPtrC<Knobwork::IFontProperties> GetDefaultFontProperties() const override
    {
        return NativeC()->GetDefaultFontProperties();
    }
    int GetLeftMargin() override { return Native()->GetLeftMargin(); }
    Holdwell::CoPtr<Knobwork::IParagraphProperties> GetParagraphProperties() override
    {
        return Native()->GetParagraphProperties();
    }
    Holdwell::CoPtrC<Knobwork::IParagraphProperties> GetParagraphProperties() const override
    {
        return NativeC()->GetParagraphProperties();
    }
    int GetRightMargin() override { return Native()->GetRightMargin(); }
    // The control's own text, not the native edit's.
    StringW GetRichText() override { return m_pOwner->GetText(); }
    Holdwell::CoPtr<Knobwork::IFontProperties> GetSelectionFontProperties() override
    {
        return Native()->GetSelectionFontProperties();
    }
    Holdwell::CoPtrC<Knobwork::IFontProperties> GetSelectionFontProperties() const override
    {
        return NativeC()->GetSelectionFontProperties();
    }
    int GetTopMargin() override { return Native()->GetTopMargin(); }
    void SetDefaultFontProperties(Holdwell::CoPtr<Knobwork::IFontProperties> properties) override
    {
        Native()->SetDefaultFontProperties(std::move(properties));
    }
    void SetBottomMargin(int margin) override { Native()->SetBottomMargin(margin); }
    void SetLeftMargin(int margin) override { Native()->SetLeftMargin(margin); }
    void SetRightMargin(int margin) override { Native()->SetRightMargin(margin); }
    void SetTopMargin(int margin) override { Native()->SetTopMargin(margin); }
};

struct Footnotes final : AggregatedT<Knobwork::IFootnotes, TOvRichEdit>
{
    using AggregatedT::AggregatedT;
    // Refers to the owner's member itself, so a UI attached or removed later is seen at once. It
    // may be empty, and the methods below test for that.
    const Holdwell::CoPtr<Knobwork::IFootnotesUI>& UI() const { return m_pOwner->m_pFootnotesUI; }

    // With no UI attached footnotes are allowed, since inserting can fall back on the text scan.
    // An attached UI has the final say.
    bool CanEditAlphaFootnote() override { return !UI() || UI()->CanEditAlphaFootnote(); }
    bool CanEditNumericFootnote() override { return !UI() || UI()->CanEditNumericFootnote(); }
    // Inserting changes the text and so needs a writable control; editing an existing footnote
    // does not ask for that.
    bool CanInsertAlphaFootnote() override { return !m_pOwner->_GetReadOnly() && CanEditAlphaFootnote(); }
    bool CanInsertNumericFootnote() override { return !m_pOwner->_GetReadOnly() && CanEditNumericFootnote(); }
    int CompareAlphaFootnotes(const StringW& a, const StringW& b) override
    {
        return OvRichEdit_Impl::CompareAlphaFootnotes(a, b);
    }
    int CompareNumericFootnotes(int a, int b) override { return a - b; }
    void EditAlphaFootnote() override
    {
        if (CanEditAlphaFootnote())
            EditOrInsert(true);
    }
    void EditNumericFootnote() override
    {
        if (CanEditNumericFootnote())
            EditOrInsert(false);
    }
    void InsertAlphaFootnote() override
    {
        if (!CanInsertAlphaFootnote())
            return;
        const StringW last =
            UI() ? UI()->GetLastAlphaFootnote() : LastAlphaFootnoteIn(m_pOwner->GetPlainText());
        const StringW name = NextAlphaFootnote(last);
        // The spaces on both sides keep the marker and its name apart from the neighbouring words,
        // and the one behind is where a later scan ends the candidate. After "b" the name pasted
        // here is "c".
        Paste(StringW(u" ") + StringW(kAlphaMarker) + name + StringW(u" "));
        // Comes after the paste, so the text already holds the footnote when the UI opens it.
        if (UI())
            UI()->EditAlphaFootnote(name);
    }
    void InsertNumericFootnote() override
    {
        if (!CanInsertNumericFootnote())
            return;
        const int last =
            UI() ? UI()->GetLastNumericFootnote() : LastNumericFootnoteIn(m_pOwner->GetPlainText());
        // The next number would overflow: nothing is written over the clipboard.
        if (last == INT_MAX)
            Faulter::ThrowException("No footnote number after %d is free", last);
        const int number = last + 1;
        // With 6 as the last number the text gets "07", while the UI below receives the plain
        // integer 7.
        Paste(StringW(u" ") + StringW(kNumericMarker) + NumberText(number) + StringW(u" "));
        if (UI())
            UI()->EditNumericFootnote(number);
    }
    bool HasAlphaFootnotes() override { return !UI() || UI()->HasAlphaFootnotes(); }
    bool HasNumericFootnotes() override { return !UI() || UI()->HasNumericFootnotes(); }

    // The footnote under the caret when the selection's format is a link or the word
    // holds "@"; a new one otherwise.
    void EditOrInsert(bool alpha)
    {
        const Holdwell::CoPtrC<Knobwork::IFontProperties> format =
            std::as_const(*m_pOwner->GetInterfaceProperty_RichTextControl()).GetSelectionFontProperties();
        // Reading the attributes changes nothing; the interface declares no const read.
        Knobwork::FontAttributeSet attributes =
            const_cast<Knobwork::IFontProperties*>(format.Get())->GetAttributes();
        Vcl::WideString word;
        m_pOwner->GetCurrentWord(word);
        // Works on a local set: adding the link attribute steers the choice below and leaves the
        // format of the text alone.
        if (std::u16string_view(word.c_str(), std::size_t(word.Length())).find(u'@') !=
            std::u16string_view::npos)
            attributes.Add(Knobwork::fntLink);
        // The result of NavigateLink is not used, so a link that cannot be opened does not lead to
        // a new footnote.
        if (attributes.Contains(Knobwork::fntLink))
            m_pOwner->NavigateLink(word);
        else if (alpha)
            InsertAlphaFootnote();
        else
            InsertNumericFootnote();
    }
    void Paste(const StringW& text)
    {
        Knobwork::PasteStringWithHelpOfClipboard(m_pOwner->GetInterfaceProperty_ClipboardClient().Get(), text,
                                                 false);
    }
};

struct AcceptFootnotesUI final : AggregatedT<Knobwork::IAcceptFootnotesUI, TOvRichEdit>
{
    using AggregatedT::AggregatedT;
    void SetFootnotesUI(Holdwell::CoPtr<Knobwork::IFootnotesUI> ui) override
    {
        // Replaces any UI set before. An empty pointer detaches it: new names then come from the
        // text scan, and NavigateLink no longer looks for footnote markers.
        m_pOwner->m_pFootnotesUI = std::move(ui);
    }
};

struct AcceptLinkNavigator final : AggregatedT<Knobwork::IAcceptLinkNavigator, TOvRichEdit>
{
    using AggregatedT::AggregatedT;
    void SetLinkNavigator(Holdwell::CoPtr<Knobwork::ILinkNavigator> navigator) override
    {
        // An empty pointer removes the navigator, and links then go on to the footnotes UI or the
        // shell.
        m_pOwner->m_pLinkNavigator = std::move(navigator);
    }
};

RichTextControl* Create_RichTextControl(TOvRichEdit* pOwner)
{
    // The helper structs are complete types only in this file, so creating them, deleting them and
    // converting them to their interfaces all have to happen here.
    return new RichTextControl(pOwner);
}
Footnotes* Create_Footnotes(TOvRichEdit* pOwner)
{
    return new Footnotes(pOwner);
}
AcceptFootnotesUI* Create_AcceptFootnotesUI(TOvRichEdit* pOwner)
{
    return new AcceptFootnotesUI(pOwner);
}
AcceptLinkNavigator* Create_AcceptLinkNavigator(TOvRichEdit* pOwner)
{
    return new AcceptLinkNavigator(pOwner);
}

void Delete_RichTextControl(const RichTextControl* p)
{
    // Deleting through an incomplete type would not run the destructor properly, so the owner's
    // side needs these functions to release a helper.
    delete p;
}
void Delete_Footnotes(const Footnotes* p)
{
    delete p;
}
void Delete_AcceptFootnotesUI(const AcceptFootnotesUI* p)
{
    delete p;
}
void Delete_AcceptLinkNavigator(const AcceptLinkNavigator* p)
{
    delete p;
}

Knobwork::IRichTextControl* AsInterface(RichTextControl* p)
{
    // The implicit conversion to the base class needs the full definition to find the right
    // address. A null pointer stays null.
    return p;
}
Knobwork::IFootnotes* AsInterface(Footnotes* p)
{
    return p;
}
Knobwork::IAcceptFootnotesUI* AsInterface(AcceptFootnotesUI* p)
{
    return p;
}
Knobwork::IAcceptLinkNavigator* AsInterface(AcceptLinkNavigator* p)
{
    return p;
}

} // namespace orvBasePkg::OvRichEdit_Impl
