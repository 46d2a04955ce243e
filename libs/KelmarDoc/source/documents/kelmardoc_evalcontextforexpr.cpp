// The evaluation context over one block.
#include <kelmardoc_evalcontextforexpr.h>

#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Segment.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Functions.h>
#include <vosk_Strings.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_evalcontextforexpr";

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

bool SameName(const LightString& name, const char16_t* known)
{
    return vosk::HashTableTraits_String<String, true>::Equal(name, LightString(known));
}

String Decimal(int n)
{
    return String().FromInt(n);
}

String Trimmed(const String& text)
{
    using Space = bool (*)(char16_t);
    String copy = text;
    copy.Trim(zunt::MatchFuncT<char16_t>(static_cast<Space>(&Textura::IsSpace)));
    return copy;
}

} // namespace

EvalContext::EvalContext(const BlockPtrC& block) : EvalContext(block, KelmarDef::DelimiterRulePtrC()) {}

EvalContext::EvalContext(const BlockPtrC& block, const KelmarDef::DelimiterRulePtrC& rule)
    : m_pBlock(block), m_pDelimiterRule(rule)
{
    if (m_pBlock.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
}

EvalContext::~EvalContext() = default;

Holdwell::CoPtrC<KelmarDef::ISegment> EvalContext::GetSegment() const
{
    return m_pBlock.IsNull() ? Holdwell::CoPtrC<KelmarDef::ISegment>() : m_pBlock->GetSegment();
}

bool EvalContext::LocateField_(const LightString& tagPath, FieldPtrC& field) const
{
    field.Reset();
    String path(tagPath);
    if (path.IsEmpty())
        return false;
    KelmarDef::EvalContextStackProcessor processor(*this, GetSegment());
    String normalized;
    if (processor.NormalizeTagPath(path, normalized))
        path = normalized;
    return m_pBlock->FindDescendantField(path, field, false);
}

bool EvalContext::GetFieldValue(const LightString& tagPath, String& value, bool firstTermOnly) const
{
    value = String();
    FieldPtrC field;
    if (!LocateField_(tagPath, field))
        return false;
    value = firstTermOnly ? field->GetFirstTermFromValue(GetDelimiterRule()) : field->GetPlainValue();
    return !value.IsEmpty();
}

bool EvalContext::GetFieldValue(const LightString& tagPath, StringArray& values) const
{
    String value;
    if (!GetFieldValue(tagPath, value, false))
        return false;
    if (m_pDelimiterRule.IsNull()) {
        values.Add(value);
        return true;
    }
    StringArray parts;
    KelmarDef::DelimiterRule::Split(parts, value, m_pDelimiterRule);
    for (int i = 0; i < parts.Count(); ++i)
        values.Add(parts[i]);
    return true;
}

bool EvalContext::GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression>, String& value) const
{
    value = String();
    return false;
}

void EvalContext::GetIndexTerms(const LightString& tagPath, StringArray& terms) const
{
    terms.RemoveAll();
    FieldPtrC field;
    if (!LocateField_(tagPath, field))
        return;
    KelmarDef::DelimiterRulePtrC rule;
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
    if (!fieldDef.IsNull()) {
        for (auto it = fieldDef->GetIndexEntriesIterator(); !it.AtEnd() && rule.IsNull(); it.Next()) {
            const KelmarDef::IndexSectionPtrC section = it.c_At()->GetIndexSection();
            if (!section.IsNull())
                rule = section->GetDelimiterRule();
        }
    }
    const String value = field->GetPlainValue();
    if (rule.IsNull()) {
        terms.Add(value);
        return;
    }
    const KelmarDef::DelimiterSetW delimiters = rule->GetDelimiters();
    Streams::MemTextReadStreamT<char16_t> stream(value);
    String term;
    int counter = -1;
    while (field->ReadIndexTerm(term, counter, stream, delimiters, rule->GetDelimiterMode())) {
        if (term.IsEmpty())
            Faulter::ThrowAssertException("!term.IsEmpty()", kFile, __LINE__);
        terms.Add(term);
    }
}

int EvalContext::GetRepeatedGroupFieldsCount(const LightString& groupTagPath) const
{
    return m_pBlock->GetChildFieldCount(Trimmed(String(groupTagPath)));
}

void EvalContext::GetRepeatedGroupDefinedFields(const LightString& groupTagPath, StringArray& tagIDs) const
{
    const String tag = Trimmed(String(groupTagPath));
    FieldPtrC group;
    if (m_pBlock->FindChildField(FieldLocus(tag, 0), group)) {
        for (int i = 0; i < group->GetChildFieldCount(); ++i)
            tagIDs.Add(group->GetChildField(i)->GetTagID());
        return;
    }
    Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (!segment.IsNull())
        segment->FindFieldDefByPath(tag, fieldDef, false);
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    for (auto it = fieldDef->GetChildFieldDefsIterator(); !it.AtEnd(); it.Next())
        tagIDs.Add(it.c_At()->GetTagID());
}

void EvalContext::GetRepeatedGroupValue(const LightString& groupTagPath, int index, char16_t separator,
                                        String& value) const
{
    value = String();
    FieldPtrC group;
    if (!m_pBlock->FindChildField(FieldLocus(Trimmed(String(groupTagPath)), index), group))
        return;
    const auto append = [&](const String& part) {
        const String text = Trimmed(part);
        if (text.IsEmpty())
            return;
        if (!value.IsEmpty()) {
            value += separator;
            value += u' ';
        }
        value += text;
    };
    append(group->GetPlainValue());
    for (int i = 0; i < group->GetChildFieldCount(); ++i)
        append(group->GetChildField(i)->GetPlainValue());
}

bool EvalContext::GetVariableValue(const LightString& name, String& value) const
{
    const DocNode* block = m_pBlock.Get();
    if (SameName(name, u"ChildBlockCount")) {
        value = Decimal(m_pBlock->GetChildBlockCount());
        return true;
    }
    if (SameName(name, u"ChildFieldCount")) {
        if (!m_pField.IsNull())
            value = Decimal(m_pField->GetNonEmptyChildFieldCount());
        else if (m_pParentNode.IsNull() || m_pParentNode.Get() == block || !m_pParentNode->AsField_())
            value = Decimal(m_pBlock->GetNonEmptyChildFieldCount());
        else
            value = Decimal(m_pParentNode->AsField_()->GetChildFieldCount());
        return true;
    }
    if (SameName(name, u"NonEmptyNeighbourFieldCount")) {
        const DocNode* parent = m_pParentNode.Get();
        if (!parent && !m_pField.IsNull())
            parent = m_pField->GetParent_();
        const int own = !m_pField.IsNull() && !m_pField->ValueIsEmpty() ? 1 : 0;
        const Field* parentField = parent && parent != block ? parent->AsField_() : nullptr;
        value = Decimal((parentField ? parentField->GetNonEmptyChildFieldCount()
                                     : m_pBlock->GetNonEmptyChildFieldCount()) -
                        own);
        return true;
    }
    return false;
}

} // namespace KelmarDoc
