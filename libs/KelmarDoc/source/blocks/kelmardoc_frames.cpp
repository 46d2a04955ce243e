// The frames of a block's segment that the page control shows. A conditional group
// shows its children when its condition holds for the block; when it does not, its
// alternative group decides in its place (if / else if / else). A group without a
// condition stands for its first child alone. An alternative group also stands in
// the tree beside its head; there it adds nothing, so that it counts once, through
// the head.
#include <kelmardoc_block.h>

#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_EvalContextBaseForExpr.h>
#include <KelmarDef_Segment.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using StringArray = vosk::ArrayT<String>;

// The context in which frame conditions are evaluated: the plain values of the
// block's fields by tag path; nothing else is known to it (no variables, data links,
// index terms or repeated groups), so a condition on those sees empty values. The
// document layer's full evaluation context takes its place when it comes.
class FrameConditionContext : public KelmarDef::EvalContextBase
{
public:
    explicit FrameConditionContext(const Block& block) : m_Block(block) {}

    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const override { return m_Block.GetSegment(); }
    bool GetFieldValue(const LightString& tagPath, String& value, bool) const override
    {
        FieldPtrC field;
        value = m_Block.FindDescendantField(tagPath, field, false) ? field->GetPlainValue() : String();
        return !value.IsEmpty();
    }
    bool GetFieldValue(const LightString& tagPath, StringArray& values) const override
    {
        String value;
        if (!GetFieldValue(tagPath, value, false))
            return false;
        values.Add(value);
        return true;
    }
    bool GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression>, String& value) const override
    {
        value = String();
        return false;
    }
    void GetIndexTerms(const LightString&, StringArray& terms) const override { terms.Empty(); }
    int GetRepeatedGroupFieldsCount(const LightString&) const override { return 0; }
    void GetRepeatedGroupDefinedFields(const LightString&, StringArray&) const override {}
    void GetRepeatedGroupValue(const LightString&, int, char16_t, String& value) const override
    {
        value = String();
    }
    bool GetVariableValue(const LightString&, String&) const override { return false; }
    KelmarDef::DelimiterRulePtrC GetDelimiterRule() const override { return m_pRule; }
    void SetDelimiterRule(KelmarDef::DelimiterRulePtrC rule) override { m_pRule = rule; }

private:
    const Block& m_Block;
    KelmarDef::DelimiterRulePtrC m_pRule;
};

template <class T>
Holdwell::AutoPtrC<T> Held(const KelmarDef::FrameDefNode* node)
{
    Holdwell::AutoPtrC<T> held;
    held.Attach(dynamic_cast<const T*>(node), true);
    return held;
}

} // namespace

bool Block::GetVisibleFrames(FrameDefArray& frames)
{
    frames.Empty();
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull())
        return false;
    const Holdwell::AutoPtrC<KelmarDef::FrameDefTree> tree = segment->GetFrameDefTree();
    if (tree.IsNull())
        return false;
    for (auto it = tree->GetRoots().GetFirst(); it.IsValid(); it.Next())
        AddVisibleFrameDefToArray(frames, Held<KelmarDef::FrameDefNode>(it.cref_At().Get()));
    return frames.Count() > 0;
}

bool Block::HasVisibleFrames()
{
    FrameDefArray frames;
    return GetVisibleFrames(frames);
}

void Block::AddVisibleFrameDefToArray(FrameDefArray& frames,
                                      const Holdwell::AutoPtrC<KelmarDef::FrameDefNode>& node)
{
    if (const auto group = Held<KelmarDef::FrameDefConditionalGroup>(node.Get()); !group.IsNull()) {
        if (!group->IsAlternativeGroup())
            AddCompleteCondGroupToArray(frames, group);
        return;
    }
    if (const auto frame = Held<KelmarDef::FrameDef>(node.Get()); !frame.IsNull())
        frames.Add(frame);
}

void Block::AddCompleteCondGroupToArray(FrameDefArray& frames,
                                        const Holdwell::AutoPtrC<KelmarDef::FrameDefConditionalGroup>& group)
{
    // The chain of alternatives is followed in a loop: a long run of "else if" must
    // not deepen the stack.
    for (Holdwell::AutoPtrC<KelmarDef::FrameDefConditionalGroup> current = group; !current.IsNull();
         current = current->GetAlternativeGroup()) {
        const String condition = current->GetCondition();
        if (condition.IsEmpty()) {
            if (!current->GetChildren().IsEmpty())
                AddVisibleFrameDefToArray(frames,
                                          Held<KelmarDef::FrameDefNode>(current->GetFirstChild().Get()));
            return;
        }
        KelmarDef::ConditionExpressions::ExpressionPtr expression;
        KelmarDef::ConditionExpressions::Parser(GetSegment()).Run(condition, expression);
        bool holds = false;
        if (!expression.IsNull())
            expression->Evaluate(FrameConditionContext(*this), holds);
        if (holds) {
            for (auto it = current->GetChildren().GetFirst(); it.IsValid(); it.Next())
                AddVisibleFrameDefToArray(frames, Held<KelmarDef::FrameDefNode>(it.cref_At().Get()));
            return;
        }
    }
}

} // namespace KelmarDoc
