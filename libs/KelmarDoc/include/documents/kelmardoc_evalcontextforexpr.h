// The evaluation contexts of the definitions' expressions over a document: conditions
// and path-panel masks ask an EvalContext over one block (or an EvalContext_EmptyField,
// as if the field in question did not exist yet), data paths a DataPathEvalContext.
// Each is made for one evaluation; it holds shared pointers only and changes nothing
// in the document.
//
// Tag paths and repeated-group statements may start with block references that move
// the evaluation away from the context block:
//
//   | reference        | reaches                                   |
//   |------------------|-------------------------------------------|
//   | ":ROOTBLOCK:"    | the root block of the context's document  |
//   | ":PARENTBLOCK:"  | the parent of the block reached so far    |
//   | ":other:"        | nothing: skipped                          |
//
// In tag paths the names ignore case and a "." may follow each reference; in
// statements they are exact, and a reference after the group's tag is an error. The
// rest of a tag path is read from the block reached, after the repeated groups that
// the mask engine has on the context's stack have been applied (Persons.Name inside
// the third repetition of Persons reads Persons[2].Name). A first step
// GROUP[FindFirst 'text'].CHILD reads CHILD of the first instance of GROUP whose value
// is exactly "text".
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_docnode.h>
#include <kelmardoc_field.h>

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_EvalContextBaseForExpr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>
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

    // The block the rest of `tagIDPath` is read from after its block references;
    // false when a reference reaches nothing or the rest is empty. An unclosed
    // reference raises "Unclosed block reference in TagIDPath: %s".
    bool LocateExecutionBlock(const LightString& tagIDPath, BlockPtrC& block, String& rest) const;
    // The field `tagPath` names below `block`, nothing created; a path the block's
    // segment does not define raises "FieldDef %s is not found in segment %s.".
    bool LocateExecutionField(const BlockPtrC& block, const String& tagPath, bool firstTermOnly,
                              FieldPtrC& field) const;
    // Whether the first step of `tagPath` (after a block-key prefix and "/") is
    // GROUP[... FindFirst ... 'value' ...]; `groupPrefix` is the path up to the text
    // after "[", `childPath` what follows "].".
    bool HasFirstGroupMark(const String& tagPath, String& groupTag, String& groupPrefix, String& childPath,
                           String& value) const;
    // The block a repeated-group statement's group is counted in and the group's tag;
    // true also with an empty rest. Raises "Unclosed field value in statement: %s" and
    // "Unexpected statement in statement: %s".
    bool GetRepeatedGroupParentBlock(const LightString& statement, BlockPtrC& block, String& rest) const;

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
    // The field of a tag path, from its block references on; nothing is created.
    bool LocateField_(const LightString& tagIDPath, bool firstTermOnly, FieldPtrC& field) const;

    BlockPtrC m_pBlock;
    KelmarDef::DelimiterRulePtrC m_pDelimiterRule;
    FieldPtrC m_pField;
    DocNodePtrC m_pParentNode;
};

using EvalContextPtr = Holdwell::AutoPtr<EvalContext>;

// Answers as if the field asked about did not exist yet: no values, no groups, no
// segment, and variables that count nothing below it.
class EvalContext_EmptyField : public KelmarDef::EvalContextBase
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;

    explicit EvalContext_EmptyField(const BlockPtrC& block);
    ~EvalContext_EmptyField() override;

    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const override;
    bool GetFieldValue(const LightString& tagPath, String& value, bool firstTermOnly) const override;
    bool GetFieldValue(const LightString& tagPath, StringArray& values) const override;
    bool GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression> dataPath,
                          String& value) const override;
    // An empty list, like its other answers about the field.
    void GetIndexTerms(const LightString& tagPath, StringArray& terms) const override;
    int GetRepeatedGroupFieldsCount(const LightString& groupTagPath) const override;
    void GetRepeatedGroupDefinedFields(const LightString& groupTagPath, StringArray& tagIDs) const override;
    void GetRepeatedGroupValue(const LightString& groupTagPath, int index, char16_t separator,
                               String& value) const override;
    // "ChildBlockCount" and "ChildFieldCount" are "0", "NonEmptyNeighbourFieldCount"
    // the block's non-empty child fields.
    bool GetVariableValue(const LightString& name, String& value) const override;
    KelmarDef::DelimiterRulePtrC GetDelimiterRule() const override { return m_pDelimiterRule; }
    void SetDelimiterRule(KelmarDef::DelimiterRulePtrC rule) override { m_pDelimiterRule = rule; }

private:
    BlockPtrC m_pBlock;
    KelmarDef::DelimiterRulePtrC m_pDelimiterRule;
};

// The steps of a data path from one block: Document(key), Block(ref), Field(tag)[n].
// Each step starts from the object on top of the stack (the context block when the
// stack is empty) and pushes what it reaches. A block reference is ".." (the parent
// block, or the block itself at the root), "\" (the root block) or a block key; a
// document key reaches another document of the context block's session.
class DataPathEvalContext : public KelmarDef::DataPathEvalContextBase
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    // Asserts "!m_block.IsEmpty()".
    explicit DataPathEvalContext(const BlockPtrC& block);
    ~DataPathEvalContext() override;

    bool GetDocument(String key, ZEPT::VariantValue& object) override;
    bool GetBlock(String blockRef, ZEPT::VariantValue& object) override;
    bool GetField(const LightString& tagID, int index, ZEPT::VariantValue& object) override;
    // The plain value of the field on top of the stack; false when it is empty or the
    // top is no field.
    bool GetFieldValue(String& value) const override;
    bool GetFieldValue(const LightString& tagID, int index, String& value) const override;

private:
    BlockPtrC m_block;
};

} // namespace KelmarDoc
