// The index records of definition files: index sections of the reader's
// "FieldIndex" with their child entries and stop words.
//
//   record  fields (end column)                                        context
//   the     ID(13) -(22, direct) option(31, direct) delimiters(rest)    clears; pushes section
//   thc     ID(13): a child entry, which makes the section's "thr"
//           records open virtual index terms                           section on top
//   ths     stop words (read, not kept)                                 section on top
//
// Options, ignoring case: "blank" (delimiters only between blanks), "icoein" (an
// icon-class section), "quest" (references on it use the default question-mark rule).
// In the delimiters "b" stands for a blank.
#include "KelmarDef_DefReaderRecords.h"
#include "KelmarDef_ScriptPathIDs.h"
#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_DelimiterRule.h>

namespace KelmarDef {
namespace Private {

namespace {

bool EqualsIC(const String& text, const char16_t* keyword)
{
    return FoldedKey(text) == FoldedKey(Textura::LightStringT<char16_t>(keyword));
}

} // namespace

void DefRecordReader::The()
{
    m_State.tokens.clear();
    const String id = m_Line.Field(13);
    const int idColumn = m_Line.FieldColumn();
    if (id.IsEmpty())
        Fail(u"Missing THE entry identifier");
    WarnOfScriptPathID(id, u"index section",
                       [&](const char16_t* format, const String& kind, const String& quoted) {
                           WarnAt(idColumn, format, kind, quoted);
                       });
    m_Line.Field(22, DefLine::ffDirect);
    const String option = m_Line.Field(31, DefLine::ffDirect);
    String delimiterText = m_Line.Rest();
    delimiterText.TrimRight(zunt::MatchValueT<char16_t>(u' '));

    const IndexSectionPtr section = IndexSection::Create(m_State.threadSafe);
    section->SetID(id);
    const DelimiterModeEnum mode = EqualsIC(option, u"blank") ? dmBlank : dmNoBlank;
    section->SetIconClass(EqualsIC(option, u"icoein"));
    if (EqualsIC(option, u"quest"))
        m_State.questSections.insert(Textura::ToStdString(id));
    DelimiterSetW delimiters;
    DefReader::TranslateDescriptorDelimiters(delimiterText, mode, delimiters);
    if (delimiters.GetCount() > 0)
        section->SetDelimiterRule(DelimiterRule::Create(m_State.threadSafe, delimiters, mode));

    // The labels of the tag of the same ID; the ID itself where that tag has none
    // that means anything.
    TagPtr tag;
    if (!FindTag(id, tag) || tag->GetDisplayLabelCount() == 0 ||
        (tag->GetDisplayLabelCount() == 1 && tag->GetDisplayLabel(Language()) == u"...")) {
        section->SetDisplayLabel(Language(), id);
    } else {
        for (auto labels = tag->GetDisplayLabelsIterator(); !labels.AtEnd(); labels.Next()) {
            const LanguageText label = labels.c_At();
            section->SetDisplayLabel(label.first, label.second);
        }
    }
    m_State.fieldIndex->Add(section);
    DefToken token{tokIndexSection};
    token.section = section;
    Push(token);
}

void DefRecordReader::Thc()
{
    if (!TopIs(tokIndexSection))
        Fail(u"THC must be inside of THE definition.");
    const String id = m_Line.Field(13);
    if (id.IsEmpty())
        Fail(u"Missing THC entry identifier");
    m_State.theChildren[Textura::ToStdString(Top()->section->GetID())].insert(Textura::ToStdString(id));
}

void DefRecordReader::Ths()
{
    if (!TopIs(tokIndexSection))
        Fail(u"THS must be inside of THE or THC definition.");
    if (m_Line.RestIsBlank())
        Fail(u"Missing stopword for THS entry");
    // The stop words are read over; the set keeps none of them.
    m_Line.Rest();
}

} // namespace Private
} // namespace KelmarDef
