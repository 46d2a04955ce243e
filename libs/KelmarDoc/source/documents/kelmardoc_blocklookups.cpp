// A block's look-ups, access and counts over its direct children, and the moves from
// block to block in document order, among siblings and peers.
#include <kelmardoc_block.h>

#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_document.h>

#include <Textura_String.h>

#include <vector>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

// Runs a look-up that fills a mutable FieldPtr and passes the result on as a pointer to a const
// field, so the const overloads can share the non-const code. `out` is assigned on failure too: it
// then holds whatever the call left in `found`, which starts null.
template <class P, class C>
bool ConstFind(const C& call, P& out)
{
    FieldPtr found;
    const bool result = call(found);
    out = found;
    return result;
}

} // namespace

// ---- presence -----------------------------------------------------------------------------

bool Block::ContainsChildBlocks() const
{
    return GetChildBlockCount() > 0;
}

bool Block::ContainsChildFields() const
{
    return GetChildFieldCount() > 0;
}

bool Block::ContainsChildField(const FieldLocus& locus) const
{
    return m_ChildFieldsByLocus.Contains(locus);
}

// The index in a locus counts the occurrences of a tag from 0, so a tag is present when its
// occurrence 0 is.
bool Block::ContainsChildField(const LightString& tag) const
{
    return ContainsChildField(FieldLocus(tag, 0));
}

// The block's own fields count as well as those of the blocks below it. An explicit stack replaces
// recursion, so the depth of the tree does not use up the call stack, and the walk stops at the
// first block that has a field.
bool Block::ContainsDescendantFields() const
{
    std::vector<const Block*> pending{this};
    while (!pending.empty()) {
        const Block* block = pending.back();
        pending.pop_back();
        if (block->ContainsChildFields())
            return true;
        // The children are pushed last to first, so the first child is popped next and the blocks
        // are visited in document order. A block without a child array reports a count of 0, so
        // its array is not touched.
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i)
            pending.push_back((*block->ChildBlocks_())[i].Get());
    }
    return false;
}

// ---- field look-ups -----------------------------------------------------------------------

bool Block::FindChildField(const FieldLocus& locus, FieldPtr& out)
{
    return m_ChildFieldsByLocus.Lookup(locus, out);
}

bool Block::FindChildField(const FieldLocus& locus, FieldPtrC& out) const
{
    return ConstFind([&](FieldPtr& found) { return m_ChildFieldsByLocus.Lookup(locus, found); }, out);
}

// Finds occurrence 0 of the tag. With `create` set, a missing field is added with an empty value
// and the result is true, but only when the block's segment defines the tag at its root; otherwise
// the block stays as it is and the result is false.
bool Block::FindChildField(const LightString& tag, FieldPtr& out, bool create)
{
    if (m_ChildFieldsByLocus.Lookup(tag, 0, out))
        return true;
    if (!create)
        return false;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull() || !segment->ContainsRootFieldDef(tag))
        return false;
    KelmarDef::FieldDefPtr fieldDef;
    // The result is not tested because ContainsRootFieldDef has just answered for this tag. The
    // cast is needed since the segment is held as const and the look-up is called on a mutable
    // one.
    const_cast<KelmarDef::ISegment*>(segment.Get())->FindRootFieldDef(tag, fieldDef);
    out = CreateChildField(FieldDefPtrC(fieldDef), String());
    return true;
}

// Although const, this overload adds the field to the block when `create` is set and the tag is
// missing but defined, since it runs the non-const one.
bool Block::FindChildField(const LightString& tag, FieldPtrC& out, bool create) const
{
    return ConstFind(
        [&](FieldPtr& found) { return const_cast<Block*>(this)->FindChildField(tag, found, create); }, out);
}

// Looks among the direct children first, then inside one group. For a tag whose definition has the
// parent G, it takes occurrence 0 of G in this block and searches that group for the tag. Later
// occurrences of G are not searched, and G itself must be a direct child of the block.
bool Block::FindField(const LightString& tag, FieldPtr& out)
{
    if (FindChildField(FieldLocus(tag, 0), out))
        return true;
    if (m_pBlockDef.IsNull())
        return false;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    KelmarDef::FieldDefPtr fieldDef;
    if (segment.IsNull() || !const_cast<KelmarDef::ISegment*>(segment.Get())->FindFieldDef(tag, fieldDef))
        return false;
    // A definition without a parent belongs directly in the block, where the first look-up has
    // already failed, so there is nothing further to search.
    const KelmarDef::FieldDef* parentDef = fieldDef->GetParent_();
    FieldPtr group;
    if (!parentDef || !FindChildField(FieldLocus(parentDef->GetTagID(), 0), group))
        return false;
    // `create` is false so that a search never adds a field to the group.
    return group->FindChildField(tag, out, false);
}

bool Block::FindField(const LightString& tag, FieldPtrC& out) const
{
    return ConstFind([&](FieldPtr& found) { return const_cast<Block*>(this)->FindField(tag, found); }, out);
}

// Scans the fields in child order and gives the first one whose tag and value both match. `out` is
// null when there is none.
bool Block::FindChildFieldByValue(const LightString& tag, const String& value, FieldPtr& out)
{
    out.Reset();
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        const FieldPtr& field = (*m_pChildFields)[i];
        if (field->CompareTagID(tag) == 0 && field->CompareValue(value) == 0) {
            out = field;
            return true;
        }
    }
    return false;
}

bool Block::FindChildFieldByValue(const LightString& tag, const String& value, FieldPtrC& out) const
{
    return ConstFind(
        [&](FieldPtr& found) { return const_cast<Block*>(this)->FindChildFieldByValue(tag, value, found); },
        out);
}

bool Block::FindLastChildField(const LightString& tag, FieldPtr& out)
{
    out.Reset();
    FieldPtr found;
    // Tries the indexes 0, 1, 2 and on until one is missing, which relies on the occurrences of a
    // tag being numbered without gaps. With three occurrences, index 3 fails and `out` keeps the
    // field of index 2. The look-up fills `found` rather than `out`, so the failing last call
    // cannot disturb the result.
    for (int index = 0; FindChildField(FieldLocus(tag, index), found); ++index)
        out = found;
    return !out.IsNull();
}

bool Block::FindLastChildField(const LightString& tag, FieldPtrC& out) const
{
    return ConstFind(
        [&](FieldPtr& found) { return const_cast<Block*>(this)->FindLastChildField(tag, found); }, out);
}

// Gives the direct children with this tag in child order. The receiver is emptied first, so after
// a false result it holds nothing from an earlier use.
bool Block::FindRepeatedGroups(const LightString& tag, vosk::InserterT_<const FieldPtr&> out)
{
    out.Empty();
    bool found = false;
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        const FieldPtr& field = (*m_pChildFields)[i];
        if (field->CompareTagID(tag) == 0) {
            out.Add(field);
            found = true;
        }
    }
    return found;
}

// ---- block look-ups -----------------------------------------------------------------------

bool Block::FindChildBlock(const BlockKey& key, BlockPtr& out)
{
    out.Reset();
    Document* document = GetDocument_();
    BlockPtr found;
    // The key is looked up in the whole document, then the parent is compared, so a block with
    // that key elsewhere in the tree counts as not found. `out` is set only after this test and
    // stays null on failure. A block outside a document finds nothing.
    if (!document || !document->FindBlockByKey(key, found) || found->GetParent_() != this)
        return false;
    out = found;
    return true;
}

// ConstFind works on a FieldPtr, so the const block look-ups carry out the same steps themselves.
bool Block::FindChildBlock(const BlockKey& key, BlockPtrC& out) const
{
    BlockPtr found;
    const bool result = const_cast<Block*>(this)->FindChildBlock(key, found);
    out = found;
    return result;
}

bool Block::FindDescendantBlock(const BlockKey& key, BlockPtr& out)
{
    out.Reset();
    Document* document = GetDocument_();
    BlockPtr found;
    // Same steps as for a direct child, but the block may lie at any depth below this one.
    if (!document || !document->FindBlockByKey(key, found) || !found->IsDescendantOf(this))
        return false;
    out = found;
    return true;
}

bool Block::FindDescendantBlock(const BlockKey& key, BlockPtrC& out) const
{
    BlockPtr found;
    const bool result = const_cast<Block*>(this)->FindDescendantBlock(key, found);
    out = found;
    return result;
}

// ---- access by index and tag --------------------------------------------------------------

BlockPtr Block::GetChildBlock(int index)
{
    // The index must be from 0 to GetChildBlockCount() - 1. A block without child blocks may have
    // no array at all, so check the count first.
    return (*m_pChildBlocks)[index];
}

BlockPtrC Block::GetChildBlock(int index) const
{
    return (*m_pChildBlocks)[index];
}

// The count is 0 for a missing array as well as for an empty one, so this test covers both before
// the array is used.
BlockPtr Block::GetFirstChildBlock()
{
    return GetChildBlockCount() > 0 ? m_pChildBlocks->GetFirst() : BlockPtr();
}

BlockPtrC Block::GetFirstChildBlock() const
{
    return const_cast<Block*>(this)->GetFirstChildBlock();
}

BlockPtr Block::GetLastChildBlock()
{
    return GetChildBlockCount() > 0 ? m_pChildBlocks->GetLast() : BlockPtr();
}

BlockPtrC Block::GetLastChildBlock() const
{
    return const_cast<Block*>(this)->GetLastChildBlock();
}

// Replaces the contents of `out` instead of appending to them.
void Block::GetChildBlocks(BlockArray& out) const
{
    out.RemoveAll();
    for (int i = 0; i < GetChildBlockCount(); ++i)
        out.Add((*m_pChildBlocks)[i]);
}

void Block::GetChildBlocks(vosk::InserterT<const BlockPtr&>& out) const
{
    out.Empty();
    for (int i = 0; i < GetChildBlockCount(); ++i)
        out.Add((*m_pChildBlocks)[i]);
}

vosk::IteratorT_<BlockPtr> Block::GetChildBlocksIterator() const
{
    return Private::IterateShared(m_pChildBlocks);
}

FieldPtr Block::GetChildField(int index)
{
    // The same precondition as for child blocks: an index below GetChildFieldCount().
    return (*m_pChildFields)[index];
}

FieldPtrC Block::GetChildField(int index) const
{
    return (*m_pChildFields)[index];
}

// Unlike FindChildField, this does not report a missing field: it creates one with an empty value
// and returns it. Use the Find functions where the block must not change.
FieldPtr Block::GetChildField(const FieldLocus& locus)
{
    FieldPtr field;
    if (FindChildField(locus, field))
        return field;
    return CreateChildField(LightString(locus.m_Tag), String());
}

// This also creates a missing field, even though the block is const here.
FieldPtrC Block::GetChildField(const FieldLocus& locus) const
{
    return const_cast<Block*>(this)->GetChildField(locus);
}

FieldPtr Block::GetChildField(const LightString& tag)
{
    return GetChildField(FieldLocus(tag, 0));
}

FieldPtrC Block::GetChildField(const LightString& tag) const
{
    return const_cast<Block*>(this)->GetChildField(FieldLocus(tag, 0));
}

vosk::IteratorT_<FieldPtr> Block::GetChildFieldsIterator() const
{
    return Private::IterateShared(m_pChildFields);
}

String Block::GetChildFieldValue(int index) const
{
    return GetChildField(index)->GetValue();
}

String Block::GetChildFieldPlainValue(int index) const
{
    return GetChildField(index)->GetPlainValue();
}

// Uses the look-up rather than GetChildField(tag), so reading a value does not create the field. A
// missing field and a field with an empty value therefore give the same empty string.
String Block::GetChildFieldValue(const LightString& tag) const
{
    FieldPtrC field;
    return FindChildField(FieldLocus(tag, 0), field) ? field->GetValue() : String();
}

String Block::GetChildFieldPlainValue(const LightString& tag) const
{
    FieldPtrC field;
    return FindChildField(FieldLocus(tag, 0), field) ? field->GetPlainValue() : String();
}

void Block::SetChildFieldValue(int index, const String& value)
{
    GetChildField(index)->SetValue(value);
}

// Creates the field when the tag is missing, even for an empty value; SetChildFieldValue_ avoids
// that.
void Block::SetChildFieldValue(const LightString& tag, const String& value)
{
    GetChildField(tag)->SetValue(value);
}

// Sets a value without creating fields that would only be empty. A non-empty value creates the
// field if needed; an empty one clears occurrence 0 if it exists and otherwise does nothing.
void Block::SetChildFieldValue_(const LightString& tag, const String& value)
{
    if (!value.IsEmpty()) {
        SetChildFieldValue(tag, value);
        return;
    }
    FieldPtr field;
    if (FindChildField(FieldLocus(tag, 0), field))
        field->SetValue(value);
}

// ---- counts -------------------------------------------------------------------------------

int Block::GetChildBlockCount() const
{
    // The child array may be null. Answering 0 for it is what lets the loops in these functions
    // index the array without a null test of their own.
    return m_pChildBlocks.IsNull() ? 0 : m_pChildBlocks->Count();
}

int Block::GetChildFieldCount() const
{
    return m_pChildFields.IsNull() ? 0 : m_pChildFields->Count();
}

int Block::GetChildFieldCount(const LightString& tag) const
{
    int count = 0;
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        if ((*m_pChildFields)[i]->CompareTagID(tag) == 0)
            ++count;
    }
    return count;
}

bool Block::HasSeveralChildFields(const LightString& tag) const
{
    int count = 0;
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        // `count` goes up only for a matching tag, and the scan ends at the second match instead
        // of counting them all.
        if ((*m_pChildFields)[i]->CompareTagID(tag) == 0 && ++count == 2)
            return true;
    }
    return false;
}

int Block::GetNotEmptyChildFieldCount(const LightString& tag) const
{
    int count = 0;
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        const FieldPtr& field = (*m_pChildFields)[i];
        if (field->CompareTagID(tag) == 0 && !field->IsEmpty())
            ++count;
    }
    return count;
}

int Block::GetNonEmptyChildFieldCount() const
{
    int count = 0;
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        if (!(*m_pChildFields)[i]->IsEmpty())
            ++count;
    }
    return count;
}

int Block::GetNonEmptyChildBlockCount() const
{
    int count = 0;
    for (int i = 0; i < GetChildBlockCount(); ++i) {
        if (!(*m_pChildBlocks)[i]->IsEmpty())
            ++count;
    }
    return count;
}

// Counts this block together with all blocks below it. A block with two child blocks, one of which
// has a child block of its own, gives 1 + 2 + 1 = 4. The order of the visits does not matter here,
// so the children are pushed as they come.
int Block::GetBlockCount() const
{
    int count = 0;
    std::vector<const Block*> pending{this};
    while (!pending.empty()) {
        const Block* block = pending.back();
        pending.pop_back();
        ++count;
        for (int i = 0; i < block->GetChildBlockCount(); ++i)
            pending.push_back((*block->ChildBlocks_())[i].Get());
    }
    return count;
}

// ---- navigation ---------------------------------------------------------------------------

namespace {

// The neighbour in the parent's child list, be it a field or a block. Null when the node has no
// valid location or is at the end of the list in that direction.
const DocNode* Sibling(const DocNode* node, bool forward)
{
    DocNodeLocation at = node->GetLocation();
    if (!at.IsValid())
        return nullptr;
    if (forward)
        at.Next();
    else
        at.Prev();
    return at.IsValid() ? at.cref_At().Get() : nullptr;
}

// The first or last direct child, or null for a node without children.
const DocNode* EdgeChild(const DocNode* node, bool first)
{
    const auto& children = node->GetChildren();
    if (children.IsEmpty())
        return nullptr;
    return (first ? children.GetFirst() : children.GetLast()).cref_At().Get();
}

// One node on in document order (over the whole tree), or back.
const DocNode* StepInDocumentOrder(const DocNode* node, bool forward)
{
    if (forward) {
        if (const DocNode* child = EdgeChild(node, true))
            return child;
        // With no child to enter, the next node is the next sibling of the nearest node on the way
        // up that has one, starting with the node itself. If the root has the children A and B,
        // and A ends with a2, the step from a2 climbs to A and gives B.
        for (const DocNode* at = node; at; at = at->GetParent_()) {
            if (const DocNode* next = Sibling(at, true))
                return next;
        }
        return nullptr;
    }
    // The mirror of the forward step: the last node of the previous sibling's subtree, reached by
    // following last children. In the same tree, the step back from B goes to A and down to a2. A
    // first child has its parent as the previous node.
    if (const DocNode* prev = Sibling(node, false)) {
        while (const DocNode* last = EdgeChild(prev, false))
            prev = last;
        return prev;
    }
    return node->GetParent_();
}

// The steps pass through fields as well, so nodes that are not blocks are skipped.
const DocNode* NextBlockInOrder(const DocNode* node, bool forward)
{
    for (const DocNode* at = StepInDocumentOrder(node, forward); at; at = StepInDocumentOrder(at, forward)) {
        if (at->IsBlock())
            return at;
    }
    return nullptr;
}

// Blocks and fields share one child list, so fields between two sibling blocks are passed over.
const DocNode* SiblingBlock(const DocNode* node, bool forward)
{
    for (const DocNode* at = Sibling(node, forward); at; at = Sibling(at, forward)) {
        if (at->IsBlock())
            return at;
    }
    return nullptr;
}

// The first (forward) or last node of `node`'s subtree at `level`, searched depth
// first; nothing when the subtree does not reach the level.
const DocNode* EdgeAtLevel(const DocNode* node, int level, bool forward)
{
    if (node->GetLevel() == level)
        return node;
    // Levels grow downwards, so nothing below this node can be at the wanted level.
    if (node->GetLevel() > level)
        return nullptr;
    // The direction selects both the child to start from and the way to move: first child and
    // onwards, or last child and backwards. The first hit is thus the one nearest to the side the
    // search comes from.
    for (const DocNode* child = EdgeChild(node, forward); child; child = Sibling(child, forward)) {
        if (const DocNode* found = EdgeAtLevel(child, level, forward))
            return found;
    }
    return nullptr;
}

// The next (previous) node in document order at the start node's level.
const DocNode* NextAtLevel(const DocNode* start, bool forward)
{
    if (const DocNode* sibling = Sibling(start, forward))
        return sibling;
    const int level = start->GetLevel();
    // Climbs one ancestor at a time and searches the subtrees beside it, nearest first, which
    // keeps document order. If x is the last child of A, and A is followed by B without children
    // and then C, B yields nothing and the answer is C's first child. The loop ends below the
    // root, which has no siblings to search.
    for (const DocNode* above = start->GetParent_(); above && above->GetParent_();
         above = above->GetParent_()) {
        for (const DocNode* s = Sibling(above, forward); s; s = Sibling(s, forward)) {
            if (const DocNode* found = EdgeAtLevel(s, level, forward))
                return found;
        }
    }
    return nullptr;
}

// Goes from node to node at the start's level, across parents, until one is a block.
const DocNode* PeerBlock(const DocNode* start, bool forward)
{
    for (const DocNode* at = NextAtLevel(start, forward); at; at = NextAtLevel(at, forward)) {
        if (at->IsBlock())
            return at;
    }
    return nullptr;
}

// Turns the result of a walk into a shared pointer, null for null. The node must be a block, which
// the walking functions above make sure of by testing IsBlock before they return one.
BlockPtr AsBlockPtr(const DocNode* node)
{
    return node ? const_cast<DocNode*>(node)->AsBlock_()->Self() : BlockPtr();
}

} // namespace

// Document order goes down first, so the next block can be a child of this one. Once the subtree
// is done, it is a block further on in the document.
BlockPtr Block::GetNextBlock()
{
    return AsBlockPtr(NextBlockInOrder(this, true));
}

BlockPtrC Block::GetNextBlock() const
{
    return AsBlockPtr(NextBlockInOrder(this, true));
}

// Can be the parent block, when no block comes before this one under the same parent.
BlockPtr Block::GetPrevBlock()
{
    return AsBlockPtr(NextBlockInOrder(this, false));
}

BlockPtrC Block::GetPrevBlock() const
{
    return AsBlockPtr(NextBlockInOrder(this, false));
}

// Stays under the same parent, and gives null after the last block there.
BlockPtr Block::GetNextSiblingBlock()
{
    return AsBlockPtr(SiblingBlock(this, true));
}

BlockPtrC Block::GetNextSiblingBlock() const
{
    return AsBlockPtr(SiblingBlock(this, true));
}

BlockPtr Block::GetPrevSiblingBlock()
{
    return AsBlockPtr(SiblingBlock(this, false));
}

BlockPtrC Block::GetPrevSiblingBlock() const
{
    return AsBlockPtr(SiblingBlock(this, false));
}

// Unlike the sibling moves, this crosses into the subtrees of other parents, but keeps to this
// block's level.
BlockPtr Block::GetNextPeerBlock()
{
    return AsBlockPtr(PeerBlock(this, true));
}

BlockPtrC Block::GetNextPeerBlock() const
{
    return AsBlockPtr(PeerBlock(this, true));
}

BlockPtr Block::GetPrevPeerBlock()
{
    return AsBlockPtr(PeerBlock(this, false));
}

BlockPtrC Block::GetPrevPeerBlock() const
{
    return AsBlockPtr(PeerBlock(this, false));
}

// The position among the parent's child blocks from 0, with fields not counted. The block is found
// by identity in a linear search, so the cost grows with the number of siblings. The answer is -1
// without a parent block.
int Block::GetChildBlockIndex() const
{
    const Block* parent = GetParentBlock_();
    if (!parent)
        return -1;
    for (int i = 0; i < parent->GetChildBlockCount(); ++i) {
        if ((*parent->ChildBlocks_())[i].Get() == this)
            return i;
    }
    return -1;
}

int Block::GetBlockIndex() const
{
    // The root has no siblings and answers 0 instead of the -1 of GetChildBlockIndex.
    return GetParent_() ? GetChildBlockIndex() : 0;
}

String Block::GetFullBlockIndex() const
{
    String text;
    // Works from this block upwards and puts each level in front of the text so far. For the third
    // child block of the root's second one, the text is "3", then "2.3". The indexes are shown
    // from 1. The root adds no part, so its own full index is an empty string.
    for (const Block* block = this; block && block->GetParent_(); block = block->GetParentBlock_()) {
        String level = String::_Format(u"%d", block->GetBlockIndex() + 1);
        if (!text.IsEmpty()) {
            level += u'.';
            level += text;
        }
        text = level;
    }
    return text;
}

int Block::GetSiblingBlockCount() const
{
    const Block* parent = GetParentBlock_();
    // The block itself is included, so a root, or a block without a parent block, gives 1.
    return GetParent_() && parent ? parent->GetChildBlockCount() : 1;
}

int Block::GetMaxBlockLevel() const
{
    const DocNode* deepest = EdgeChild(this, true);
    // Without any children, fields included, the block itself is the deepest node.
    if (!deepest)
        return GetLevel();
    // Document order over the subtree without recursion; a tie goes to the node met first.
    std::vector<const DocNode*> pending;
    // Pushed last to first so that the first child is popped first; the tie rule depends on this
    // order.
    for (auto it = GetChildren().GetLast(); it.IsValid(); it.Prev())
        pending.push_back(it.cref_At().Get());
    while (!pending.empty()) {
        const DocNode* node = pending.back();
        pending.pop_back();
        // The comparison is strict, so a later node at the same level does not replace the one
        // already held.
        if (node->GetLevel() > deepest->GetLevel())
            deepest = node;
        for (auto it = node->GetChildren().GetLast(); it.IsValid(); it.Prev())
            pending.push_back(it.cref_At().Get());
    }
    // The deepest node is often a field, so the climb goes to the nearest block that holds it. A
    // field at level 4 directly in a block at level 3 gives 3. The nodes all lie below this block,
    // so the climb ends here at the latest.
    const DocNode* holder = deepest;
    while (holder && !holder->IsBlock())
        holder = holder->GetParent_();
    return holder ? holder->GetLevel() : GetLevel();
}

} // namespace KelmarDoc
