// The context in which conditions of definitions (frame groups, required fields) are
// evaluated over a block: the plain values of the block's fields by tag path, and the
// block's segment; nothing else is known to it (no variables, data links, index terms
// or repeated groups), so a condition on those sees empty values. The document
// layer's full evaluation context takes its place when it comes.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <KelmarDef_EvalContextBaseForExpr.h>
#include <KelmarDef_Segment.h>

namespace KelmarDoc {
namespace Private {

class BlockConditionContext : public KelmarDef::EvalContextBase
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;

    // The block must outlive the context.
    explicit BlockConditionContext(const Block& block) : m_Block(block) {}

    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const override { return m_Block.GetSegment(); }
    bool GetFieldValue(const LightString& tagPath, String& value, bool) const override
    {
        FieldPtrC field;
        value = m_Block.FindDescendantField(tagPath, field, false) ? field->GetPlainValue() : String();
        return !value.IsEmpty();
    }
    bool GetFieldValue(const LightString& tagPath, StringArray& values) const override
    {
        values.RemoveAll();
        String value;
        if (!GetFieldValue(tagPath, value, false))
            return false;
        values.Add(value);
        return true;
    }
    bool GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression>, String& value) const override
    {
        value.Empty();
        return false;
    }
    void GetIndexTerms(const LightString&, StringArray& terms) const override { terms.RemoveAll(); }
    int GetRepeatedGroupFieldsCount(const LightString&) const override { return 0; }
    void GetRepeatedGroupDefinedFields(const LightString&, StringArray&) const override {}
    void GetRepeatedGroupValue(const LightString&, int, char16_t, String& value) const override
    {
        value.Empty();
    }
    bool GetVariableValue(const LightString&, String& value) const override
    {
        value.Empty();
        return false;
    }
    KelmarDef::DelimiterRulePtrC GetDelimiterRule() const override { return m_pDelimiterRule; }
    void SetDelimiterRule(KelmarDef::DelimiterRulePtrC rule) override { m_pDelimiterRule = rule; }

private:
    const Block& m_Block;
    KelmarDef::DelimiterRulePtrC m_pDelimiterRule;
};

} // namespace Private
} // namespace KelmarDoc
