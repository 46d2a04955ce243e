// The evaluation context of conditions and path-panel masks over one block of a
// document: blocks make one for their required-field checks, titles and virtual
// index terms. Made for one evaluation; it holds shared pointers only and changes
// nothing in the document.
//
// Tag paths are read from the context block, after the repeated groups that the mask
// engine has on the context's stack have been applied (Persons.Name inside the third
// repetition of Persons reads Persons[2].Name). Block references in paths (":ROOTBLOCK:",
// ":PARENTBLOCK:"), the first-group mark "FindFirst" and data links belong to the
// complete context over blocks; here a path is always read from the context block and
// a data link answers false.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_docnode.h>
#include <kelmardoc_field.h>

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_EvalContextBaseForExpr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace KelmarDoc {

class EvalContext : public KelmarDef::EvalContextBase
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;

    // Both assert "!pBlock.IsEmpty()".
    explicit EvalContext(const BlockPtrC& block);
    EvalContext(const BlockPtrC& block, const KelmarDef::DelimiterRulePtrC& rule);
    ~EvalContext() override;

    BlockPtrC GetBlock() const { return m_pBlock; }
    // The field whose own condition or required flag is evaluated: the variables
    // count around it.
    void SetField(const FieldPtrC& field) { m_pField = field; }
    // The group field against which the members of a group that does not exist yet
    // are asked for: the variables count below it.
    void SetParentDocNode(const DocNodePtrC& node) { m_pParentNode = node; }

    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const override;
    // With `firstTermOnly` the field's first term under the context's rule, else its
    // plain value; true when that is not empty.
    bool GetFieldValue(const LightString& tagPath, String& value, bool firstTermOnly) const override;
    // Appends the value split by the context's rule (the whole value without one).
    bool GetFieldValue(const LightString& tagPath, StringArray& values) const override;
    bool GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression> dataPath,
                          String& value) const override;
    // The field's terms under the rule of its first indexed section that has one; the
    // plain value as the one term without such a rule.
    void GetIndexTerms(const LightString& tagPath, StringArray& terms) const override;
    int GetRepeatedGroupFieldsCount(const LightString& groupTagPath) const override;
    void GetRepeatedGroupDefinedFields(const LightString& groupTagPath, StringArray& tagIDs) const override;
    void GetRepeatedGroupValue(const LightString& groupTagPath, int index, char16_t separator,
                               String& value) const override;
    // "ChildBlockCount", "ChildFieldCount" and "NonEmptyNeighbourFieldCount", names
    // compared ignoring case; false for any other name.
    bool GetVariableValue(const LightString& name, String& value) const override;
    KelmarDef::DelimiterRulePtrC GetDelimiterRule() const override { return m_pDelimiterRule; }
    void SetDelimiterRule(KelmarDef::DelimiterRulePtrC rule) override { m_pDelimiterRule = rule; }

private:
    // The field the path names, the stack's repetitions applied; nothing is created.
    bool LocateField_(const LightString& tagPath, FieldPtrC& field) const;

    BlockPtrC m_pBlock;
    KelmarDef::DelimiterRulePtrC m_pDelimiterRule;
    FieldPtrC m_pField;
    DocNodePtrC m_pParentNode;
};

using EvalContextPtr = Holdwell::AutoPtr<EvalContext>;

} // namespace KelmarDoc
