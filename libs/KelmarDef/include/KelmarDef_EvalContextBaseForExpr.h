// The two abstract contexts against which conditions, data paths and masks are
// evaluated. The definition library knows no documents: the document layer derives
// its block context from EvalContextBase and its data-path context from
// DataPathEvalContextBase and answers the pure operations below.
//
// Each context owns one value stack (the top is the last element):
//   EvalContextBase          the mask nodes whose sub-expressions are being
//                            evaluated (repeated groups, index terms), pushed for
//                            the length of a Stack guard, innermost on top;
//   DataPathEvalContextBase  the documents, blocks and fields the concrete context
//                            has reached while one data path is evaluated; it only
//                            grows and is emptied as a whole.
// Peek(0) is the top. A context serves one evaluation on one thread at a time.
#pragma once

#include <KelmarDef_DelimiterRule.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>
#include <vosk_Arrays.h>
#include <vosk_Stacks.h>

namespace KelmarDef {

struct ISegment;

namespace DataPath {
class Expression;
}

using ObjectStack = vosk::StackT<ZEPT::VariantValue>;

class EvalContextBase : public virtual Holdwell::RefObject
{
public:
    // Pushes a value for the life of a scope; the pop at its end never throws.
    class Stack
    {
    public:
        Stack(EvalContextBase& context, const ZEPT::VariantValue& value);
        ~Stack();
        Stack(const Stack&) = delete;
        Stack& operator=(const Stack&) = delete;

    private:
        EvalContextBase& m_Context;
    };

    EvalContextBase();
    ~EvalContextBase() override;

    // The segment of the context's block; empty when there is no block.
    virtual Holdwell::CoPtrC<ISegment> GetSegment() const = 0;
    // The text of the field the tag path names, seen from the context's block (with
    // the flag only its first term under the context's delimiter rule); true when it
    // is not empty, false with an empty value for a missing or empty field.
    virtual bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath,
                               Textura::StringT<char16_t>& value, bool firstTermOnly) const = 0;
    // That text split by the context's delimiter rule (one element without a rule).
    virtual bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath,
                               vosk::ArrayT<Textura::StringT<char16_t>>& values) const = 0;
    virtual bool GetDataLinkValue(Holdwell::AutoPtr<DataPath::Expression> dataPath,
                                  Textura::StringT<char16_t>& value) const = 0;
    // Empties `terms`, then fills it with the field's index terms.
    virtual void GetIndexTerms(const Textura::LightStringT<char16_t>& tagPath,
                               vosk::ArrayT<Textura::StringT<char16_t>>& terms) const = 0;
    virtual int GetRepeatedGroupFieldsCount(const Textura::LightStringT<char16_t>& groupTagPath) const = 0;
    // Appends the tag IDs of the group's child fields.
    virtual void GetRepeatedGroupDefinedFields(const Textura::LightStringT<char16_t>& groupTagPath,
                                               vosk::ArrayT<Textura::StringT<char16_t>>& tagIDs) const = 0;
    // The non-blank texts of repetition `index`, joined by the separator and a blank.
    virtual void GetRepeatedGroupValue(const Textura::LightStringT<char16_t>& groupTagPath, int index,
                                       char16_t separator, Textura::StringT<char16_t>& value) const = 0;
    // False for a name the context does not know.
    virtual bool GetVariableValue(const Textura::LightStringT<char16_t>& name,
                                  Textura::StringT<char16_t>& value) const = 0;
    virtual DelimiterRulePtrC GetDelimiterRule() const = 0;
    virtual void SetDelimiterRule(DelimiterRulePtrC rule) = 0;

    int StackCount() const;
    void Push(ZEPT::VariantValue value);
    // Asserts "m_nCount > 0" on an empty stack.
    void Pop();
    // The value `depth` places below the top; asserts "0 <= index" and
    // "index < m_nCount" for a depth outside the stack.
    ZEPT::VariantValue Peek(int depth) const;
    void EmptyStack();
    bool IsEmptyStack() const;

private:
    ObjectStack m_Stack;
};

class DataPathEvalContextBase : public virtual Holdwell::RefObject
{
public:
    DataPathEvalContextBase();
    ~DataPathEvalContextBase() override;

    // Each finder pushes the object it finds and returns it in `object`; false when
    // there is none (an empty document key included).
    virtual bool GetDocument(Textura::StringT<char16_t> key, ZEPT::VariantValue& object) = 0;
    // In the document on top of the stack, or the context block's document.
    virtual bool GetBlock(Textura::StringT<char16_t> key, ZEPT::VariantValue& object) = 0;
    // Under the block or field on top of the stack, or under the context's block.
    virtual bool GetField(const Textura::LightStringT<char16_t>& tagPath, int index,
                          ZEPT::VariantValue& object) = 0;
    // The text of the field on top of the stack.
    virtual bool GetFieldValue(Textura::StringT<char16_t>& value) const = 0;
    // The text of a field repetition seen from the context's block.
    virtual bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath, int index,
                               Textura::StringT<char16_t>& value) const = 0;

    void Push(ZEPT::VariantValue value);
    ZEPT::VariantValue Peek(int depth) const;
    void EmptyStack();
    bool IsEmptyStack() const;

private:
    ObjectStack m_Stack;
};

// Rewrites the tag path of a field to the repetition of the repeated group being
// evaluated: Persons.Name inside the third repetition of Persons reads
// Persons[2].Name. It reads the scopes that mask nodes push on the context's stack;
// the document layer's context uses it to locate fields. Made for one call.
class EvalContextStackProcessor
{
public:
    // A null segment is replaced by the context's.
    EvalContextStackProcessor(const EvalContextBase& context, Holdwell::CoPtrC<ISegment> segment);
    ~EvalContextStackProcessor();
    EvalContextStackProcessor(const EvalContextStackProcessor&) = delete;
    EvalContextStackProcessor& operator=(const EvalContextStackProcessor&) = delete;

    // Against every repeated group on the stack, the innermost first; false and an
    // empty result on an empty stack. A path that names a repetition already ("["
    // and "]") comes back unchanged, and so does a top-level field of the segment.
    bool NormalizeTagPath(const Textura::StringT<char16_t>& path, Textura::StringT<char16_t>& normalized);
    // Against the group one stack value holds; false for another value or a path
    // outside the group. A bare child tag ID ("Name") belongs to the group that its
    // field definition's parent names. A field the segment lacks raises
    // "FieldDef %s is not found in segment %s.".
    bool NormalizeTagPathInGroup(const ZEPT::VariantValue& group, const Textura::StringT<char16_t>& path,
                                 Textura::StringT<char16_t>& normalized);

private:
    Holdwell::CoPtrC<ISegment> m_pSegment;
    const EvalContextBase* m_pContext;
};

} // namespace KelmarDef
