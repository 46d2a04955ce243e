// A delimiter rule: a named delimiter set with its mode, as definition sets, index
// sections and virtual index terms hold it, with the term search that field
// controls use under the caret.
#pragma once

#include <KelmarDef_Enums.h>
#include <KelmarDef_Split.h>

#include <Holdwell_AutoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class DelimiterRule;
using DelimiterRulePtr = Holdwell::AutoPtr<DelimiterRule>;
using DelimiterRulePtrC = Holdwell::AutoPtrC<DelimiterRule>;

// Made complete with Holdwell::AutoObjectBase (see Create). The delimiter set is
// fixed at construction; ID and mode are set by the definition reader.
class DelimiterRule : public Loomer::MTRefObject
{
public:
    DelimiterRule(bool threadSafe, const DelimiterSetW& delimiters);
    DelimiterRule(bool threadSafe, const DelimiterSetW& delimiters, DelimiterModeEnum mode);
    ~DelimiterRule() override;

    static DelimiterRulePtr Create(bool threadSafe, const DelimiterSetW& delimiters,
                                   DelimiterModeEnum mode = dmNoBlank);

    Textura::StringT<char16_t> GetID() const { return m_ID; }
    void SetID(const Textura::StringT<char16_t>& id) { m_ID = id; }
    DelimiterSetW GetDelimiters() const { return m_Delimiters; }
    // The same set in place, for a reader that holds the rule while it reads.
    const DelimiterSetW& GetDelimitersRef() const { return m_Delimiters; }
    int GetDelimitersCount() const { return m_Delimiters.GetCount(); }
    Textura::StringT<char16_t> GetDelimitersAsString() const;
    DelimiterModeEnum GetDelimiterMode() const { return m_Mode; }
    void SetDelimiterMode(DelimiterModeEnum mode) { m_Mode = mode; }

    // The non-empty terms of the text (Split_: empty ones too); an empty rule gives
    // the text untouched as the only element.
    static void Split(vosk::ArrayT<Textura::StringT<char16_t>>& out, const Textura::StringT<char16_t>& text,
                      DelimiterRulePtrC rule);
    static void Split_(vosk::ArrayT<Textura::StringT<char16_t>>& out, const Textura::StringT<char16_t>& text,
                       DelimiterRulePtrC rule);

    // The term whose extent (with its closing delimiter) covers `position`, skipping
    // comment lines: its start and length in the working text, which for rich text is
    // the plain text (one character per line end, as a rich-text caret counts). After
    // the last term (only blanks and delimiters follow) the length is 0 or below.
    void LocateTermInString(const Textura::StringT<char16_t>& text, int position, int& start,
                            int& length) const;
    // That term's characters, cut from the working text; empty for a length below 1.
    Textura::StringT<char16_t> ExtractTermFromString(const Textura::StringT<char16_t>& text,
                                                     int position) const;

    // "kx:DelimiterRule" with "ID", "DelimiterMode" only for Blank, and "Delimiters"
    // (blanks as character references) only for a non-empty set.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

private:
    Textura::StringT<char16_t> Locate(const Textura::StringT<char16_t>& text, int position, int& start,
                                      int& length) const;

    Textura::StringT<char16_t> m_ID;
    DelimiterSetW m_Delimiters;
    DelimiterModeEnum m_Mode;
};

} // namespace KelmarDef
