// The references of a segment.
//
//   | element           | parent          | attributes                                     | token         |
//   |-------------------|-----------------|------------------------------------------------|---------------|
//   | "kx:References"   | "kx:Segment"    | not read                                       |               |
//   | "kx:Reference"    | "kx:References" | "SourceDocumentDef" (required), "SourceType"   | the reference |
//   |                   |                 | ("Document", "Block"), "SourceSegment" (required |             |
//   |                   |                 | for "Block"), "Relevance" ("Index", "Data",    |               |
//   |                   |                 | "IndexData")                                   |               |
//   | "kx:FieldDefRef"  | "kx:Reference"  | "Tag" (required: a tag path of the segment),   |               |
//   |                   |                 | "Source", "ForeignKey", "QuestionMarks",       |               |
//   |                   |                 | "QuestionMarkRule"                             |               |
//
// All three start through the base's handlers: their token is pushed before their
// checks, so that a failing element still matches its closing tag. A reference joins
// its segment only when it ends, with its pairs and its foreign key; one without a
// foreign key is an error, and one whose key the segment has already is dropped with
// a warning. "SourceType" and "Relevance" have no default in the file: an absent one
// is an empty, invalid value.
//
// A reference has no segment while it is read, so the entries of its question-mark
// rule are copied into it here rather than taken from the set through the segment.
#include "KelmarDef_XMLDefReaderElements.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>

#include <string_view>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;

constexpr const char16_t* kReferences = u"kx:References";
constexpr const char16_t* kReference = u"kx:Reference";
constexpr const char16_t* kSegment = u"kx:Segment";
constexpr const char16_t* kDefaultQuestionMarkRule = u"QuestRule_Default";

bool Is(const String& text, std::u16string_view word)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())) == word;
}

bool ReadSourceType(const String& text, Reference::SourceType& out)
{
    for (const Reference::SourceType type : {Reference::stDocument, Reference::stBlock}) {
        if (Is(text, std::u16string_view(Reference::SourceTypeToString(type).c_str()))) {
            out = type;
            return true;
        }
    }
    return false;
}

bool ReadRelevance(const String& text, Reference::RelevanceType& out)
{
    for (const Reference::RelevanceType relevance :
         {Reference::rtIndex, Reference::rtData, Reference::rtIndexData}) {
        if (Is(text, std::u16string_view(Reference::RelevanceTypeToString(relevance).c_str()))) {
            out = relevance;
            return true;
        }
    }
    return false;
}

XMLDefStarted StartReference(XMLDefReaderImpl& reader, const XMLDefElement& element,
                             const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes,
                             {u"SourceDocumentDef", u"SourceSegment", u"SourceType", u"Relevance"});
    const String documentDefID = a.Required(u"SourceDocumentDef");
    Reference::SourceType type = Reference::stDocument;
    if (!ReadSourceType(a.Get(u"SourceType"), type))
        a.ErrInvalidValue(u"SourceType");
    const bool block = type == Reference::stBlock;
    const String segmentID = block ? a.Required(u"SourceSegment") : String();
    Reference::RelevanceType relevance = Reference::rtData;
    if (!ReadRelevance(a.Get(u"Relevance"), relevance))
        a.ErrInvalidValue(u"Relevance");

    const ReferencePtr reference = Reference::Create(reader.GetDefinitionSet()->IsThreadSafe());
    reference->SetSourceDocumentDefID(documentDefID);
    reference->SetSourceType(type);
    if (block)
        reference->SetSourceSegmentID(segmentID);
    reference->SetRelevanceType(relevance);
    return TokenValue(reader, reference);
}

void EndReference(XMLDefReaderImpl& reader, XMLDefToken& token)
{
    // A reference whose start failed (errors kept) has been reported already.
    if (token.IsEmpty())
        return;
    const ReferencePtr reference = TokenObject<Reference>(token);
    TokenAt(reader, 0, kReferences, "m_TokenStack.Peek(0).GetName() == XML_ELEM_W(REFERENCES)", __LINE__);
    const SegmentPtr segment = TokenInterface<ISegment>(
        TokenAt(reader, 1, kSegment, "m_TokenStack.Peek(1).GetName() == XML_ELEM_W(SEGMENT)", __LINE__));

    const String foreignKey = reference->GetForeignKey();
    if (foreignKey.IsEmpty())
        ThrowResourceError(IDS_ERR_REFERENCE_WITHOUT_FOREIGN_KEY, "IDS_ERR_REFERENCE_WITHOUT_FOREIGN_KEY",
                           segment->GetID().SQuote());
    if (reference->GetFieldsCount() > 1) {
        FieldDefPtr keyField;
        if ((segment->FindFieldDef(foreignKey, keyField) || segment->FindFieldDefIC(foreignKey, keyField)) &&
            keyField->IsRepeated() && !keyField->IsGroup()) {
            reader.Warning(
                LoadStringW(IDS_WARN_REPEATED_PRIMARY_FIELD, "IDS_WARN_REPEATED_PRIMARY_FIELD").c_str(),
                foreignKey.SQuote());
            return;
        }
    }
    ReferencePtr present;
    if (segment->FindReference(foreignKey, present)) {
        reader.Warning(LoadStringW(IDS_WARN_REFERENCE_EXISTS, "IDS_WARN_REFERENCE_EXISTS").c_str(),
                       reference->GetSourceKeyTagID().SQuote(), segment->GetID());
        return;
    }
    segment->AddReference(reference);
}

// The rule of the name, made with its four standard entries when it is the default
// rule and the set has none of that name.
QuestionMarkTermsPtr QuestionMarkRule(XMLDefReaderImpl& reader, const String& name, bool makeDefault)
{
    DefinitionSetImpl& set = *DefinitionSetImpl::From(reader.GetDefinitionSet().Get());
    QuestionMarkTermsPtr terms;
    if (set.FindQuestionMarkTerms(name, terms))
        return terms;
    if (!makeDefault)
        ThrowResourceError(IDS_ERR_QUESTION_MARK_RULE_MISSING, "IDS_ERR_QUESTION_MARK_RULE_MISSING",
                           name.SQuote());
    terms = QuestionMarkTermsPtr(new QuestionMarkTermsHashMap);
    terms->Set(String(u")?"), String(u")"));
    terms->Set(String(u"?)"), String(u")"));
    terms->Set(String(u"?,"), String(u","));
    terms->Set(String(u"? "), String(u" "));
    set.SetQuestionMarkTerms(name, terms);
    return terms;
}

void BindQuestionMarkRule(Reference& reference, const String& name, const QuestionMarkTermsPtr& terms)
{
    reference.SetQuestionMarkRule(name, false);
    using Terms = vosk::HashMapIteratorT<String, String, vosk::HashTableTraits_Default<char16_t>>;
    for (Terms it(terms.Get()); !it.AtEnd(); it.Next())
        reference.AddQuestionMark(it.cref_At().first, it.cref_At().second);
}

XMLDefStarted StartFieldDefRef(XMLDefReaderImpl& reader, const XMLDefElement& element,
                               const XMLDefAttributeList& attributes)
{
    const XMLDefReaderImpl::TokenStack& stack = reader.GetTokenStack();
    // Under a reference whose start failed (errors kept) there is nothing to fill.
    if (stack.Peek(1).IsEmpty())
        return {};
    const ReferencePtr reference = TokenObject<Reference>(stack.Peek(1));

    const XMLDefAttributes a(element.name, attributes,
                             {u"Tag", u"Source", u"ForeignKey", u"QuestionMarks", u"QuestionMarkRule"});
    const String tagValue = a.Required(u"Tag");
    if (!a.Has(u"Source") && !a.Has(u"ForeignKey"))
        Markwell::ErrAttributeMissing(element.name, u"Source");
    TokenAt(reader, 2, kReferences, "m_TokenStack.Peek(2).GetName() == XML_ELEM_W(REFERENCES)", __LINE__);
    const SegmentPtr segment = TokenInterface<ISegment>(
        TokenAt(reader, 3, kSegment, "m_TokenStack.Peek(3).GetName() == XML_ELEM_W(SEGMENT)", __LINE__));

    FieldDefPtr field;
    if (!segment->FindFieldDefByPath(tagValue, field, false))
        reader.ErrInvalidTag(tagValue);
    const String path = field->GetTagPath();
    field->SetDisplayType(dtReference);

    const String source = a.Get(u"Source");
    bool foreignKey = false;
    if (!a.Bool(u"ForeignKey", foreignKey)) {
        reference->SetFieldSource(path, source);
        return {};
    }
    // "ForeignKey" false adds nothing, as stored files have always been read.
    if (!foreignKey)
        return {};
    const String previous = reference->GetForeignKey();
    if (!previous.IsEmpty())
        reader.Warning(LoadStringW(IDS_WARN_FOREIGN_KEY_REPLACED, "IDS_WARN_FOREIGN_KEY_REPLACED").c_str(),
                       previous, path);
    reference->SetFieldSource(path, source);
    reference->SetForeignKey(path);

    // "QuestionMarks" counts by its presence alone, whatever its value.
    if (a.Has(u"QuestionMarkRule")) {
        const String name = a.Get(u"QuestionMarkRule");
        BindQuestionMarkRule(*reference, name, QuestionMarkRule(reader, name, false));
    } else if (FindAttribute(attributes, u"QuestionMarks") >= 0) {
        const String name(kDefaultQuestionMarkRule);
        BindQuestionMarkRule(*reference, name, QuestionMarkRule(reader, name, true));
    }
    return {};
}

const XMLDefElement kElements[] = {
    {.name = kReferences, .parents = {kSegment}, .registeredStart = true},
    {.name = kReference,
     .parents = {kReferences},
     .start = StartReference,
     .end = EndReference,
     .registeredStart = true,
     .registeredEnd = true},
    {.name = u"kx:FieldDefRef", .parents = {kReference}, .start = StartFieldDefRef, .registeredStart = true},
};
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
