// The frames of a block's segment that the page control shows. A conditional group
// shows its children when its condition holds for the block; when it does not, its
// alternative group decides in its place (if / else if / else). A group without a
// condition stands for its first child alone. An alternative group also stands in
// the tree beside its head; there it adds nothing, so that it counts once, through
// the head.
#include <kelmardoc_block.h>
#include <kelmardoc_evalcontextforexpr.h>

#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_Segment.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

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
        if (!expression.IsNull()) {
            const EvalContextPtr context(new EvalContext(Self()));
            expression->Evaluate(*context, holds);
        }
        if (holds) {
            for (auto it = current->GetChildren().GetFirst(); it.IsValid(); it.Next())
                AddVisibleFrameDefToArray(frames, Held<KelmarDef::FrameDefNode>(it.cref_At().Get()));
            return;
        }
    }
}

} // namespace KelmarDoc
