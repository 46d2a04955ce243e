// The members of a group field: the tree notifications that keep the child array,
// the locus table and the numbering in step with the tree, the creation of members,
// look-ups, value shortcuts, removal of empty members and moves among repetitions.
#include <kelmardoc_field.h>

#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_dynamicview.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

namespace KelmarDoc {

namespace {

// InsertByDefinitionOrder takes the file name as an argument instead of using this one, so its
// assertions carry the name its caller passes.
constexpr const char kFile[] = "source\\kelmardoc_field";

using String = Textura::StringT<char16_t>;

void CheckNode(const DocNode* node)
{
    if (node == nullptr)
        Faulter::ThrowAssertException("pNode != NULL", kFile, __LINE__);
}

bool SameTag(const Field* a, const Field* b)
{
    return a->CompareTagID(*b) == 0;
}

// The neighbours a node would have at a target, the node itself left out.
struct Neighbours
{
    const DocNode* prev = nullptr;
    const DocNode* next = nullptr;
};

// The location is taken by value, so the caller's own location stays where it is.
DocNodeLocation Step(DocNodeLocation at, bool forward)
{
    if (forward)
        at.Next();
    else
        at.Prev();
    return at;
}

const DocNode* NodeAt(const DocNodeLocation& at)
{
    return at.IsValid() ? at.cref_At().Get() : nullptr;
}

// Works out what would stand on either side of the node once it sat at the target. With children
// F1, F2, B1 and F2 aimed before B1, the place before B1 is F2 itself, so the result is F1 and B1.
Neighbours NeighboursAt(const DocNode* node, const DocNode* parent, const DocNodeInsertSpec& spec)
{
    const auto& children = parent->GetChildren();
    Neighbours result;
    DocNodeLocation before; // the place just before the node
    DocNodeLocation after;  // the place just after the node
    // A target without a usable location means the front or the end of the children, depending on
    // m_bBefore. The other side stays invalid and yields a null neighbour.
    if (!spec.m_Location.IsValid() || !spec.m_Location.BelongsTo(children)) {
        if (spec.m_bBefore)
            after = children.IsEmpty() ? DocNodeLocation() : children.GetFirst();
        else
            before = children.IsEmpty() ? DocNodeLocation() : children.GetLast();
    } else if (spec.m_bBefore) {
        after = spec.m_Location;
        before = Step(spec.m_Location, false);
    } else {
        before = spec.m_Location;
        after = Step(spec.m_Location, true);
    }
    // The node may already be a child here and be its own neighbour. One step past it is enough,
    // because a node occupies one place among the children.
    if (NodeAt(before) == node)
        before = Step(before, false);
    if (NodeAt(after) == node)
        after = Step(after, true);
    result.prev = NodeAt(before);
    result.next = NodeAt(after);
    return result;
}

} // namespace

namespace Private {

namespace {

// The number of fields of `tag`'s tag directly before `at` (not counting `at`).
int SameTagBefore(const Field* tag, DocNodeLocation at)
{
    int count = 0;
    for (at.Prev(); at.IsValid(); at.Prev()) {
        const Field* sibling = at.cref_At()->AsField_();
        if (!sibling || !SameTag(sibling, tag))
            break;
        ++count;
    }
    return count;
}

// Numbers the run of repetitions that starts at `at` from `index` on.
void NumberRun(DocNodeLocation at, int index)
{
    const Field* first = at.IsValid() ? at.cref_At()->AsField_() : nullptr;
    if (!first || !first->IsRepeated())
        return;
    for (; at.IsValid(); at.Next()) {
        Field* sibling = at.cref_At()->AsField_();
        if (!sibling || !SameTag(sibling, first))
            break;
        sibling->SetRepeatedIndex_(index++);
    }
}

} // namespace

// A new node that goes behind every child of its parent joins the tree by the node
// template's load road while the document takes no notice of announcements: of the
// announce hooks only the parent's checks can refuse it (run here in their place),
// the tree's has nothing to say about a field or a block without a key of its own,
// and what the parent's tells the document the report of the node tells it again
// (see AnnouncementsSuperseded_). A field behind a block would be put in front of the
// blocks, which only a move does. False, with nothing changed, when the node must take
// the road of a move.
bool AppendLoaded(DocNode* parent, const DocNodePtr& node)
{
    const Document* document = parent->GetDocument_();
    if (!document || !document->AnnouncementsSuperseded_())
        return false;
    // Only a fresh node qualifies. One that already has a tree, a parent or children must take the
    // move.
    if (node->GetTree() || node->GetParent_() || !node->GetChildren().IsEmpty())
        return false;
    const Field* field = node->AsField_();
    const Block* block = node->AsBlock_();
    // A block is refused if it has an indexed key, and a node that is neither block nor field is
    // refused as well.
    if (block ? block->HasIndexedKey_() : !field)
        return false;
    const auto& children = parent->GetChildren();
    if (field && !children.IsEmpty() && children.GetLast().cref_At()->IsBlock())
        return false;
    if (const Block* parentBlock = parent->AsBlock_()) {
        // In a block that sorts its child blocks, the end is not necessarily the right place, so
        // even a field takes the longer road there.
        if (parentBlock->IsSortingChildBlocks())
            return false;
        // The checks come last before the append and raise on refusal, so an exception leaves the
        // tree as it was.
        if (field)
            parentBlock->CheckChildField_(*field);
        else
            CheckChildBlock(*parentBlock, *node->AsBlock_());
    } else if (const Field* group = parent->AsField_(); group && field) {
        group->CheckChildField_(*field);
    } else {
        return false;
    }
    return parent->AppendLoaded_(node);
}

// Needs the field to be in its place among the children, because the index is derived from its
// neighbours. Hence ChildAdded calls it after the insertion and ChildRemoving before the removal.
// Adding a field between A0 and A1 gives it 1 and turns A1 into 2. Removing the middle one of A0,
// A1, A2 turns A2 into 1.
void RenumberRepetitions(Field* field, bool removing)
{
    const DocNodeLocation at = field->GetLocation();
    if (!field->IsRepeated()) {
        if (removing) {
            // The old index is saved before -1 overwrites it. The -1 also marks the field as
            // unnumbered, which makes ChildAdded number it again if it joins another parent.
            field->SetRepeatedIndexBeforeDeletion_(field->GetRepeatedIndex());
            field->SetRepeatedIndex_(-1);
        } else {
            field->SetRepeatedIndex_(0);
        }
    } else {
        const int index = SameTagBefore(field, at);
        DocNodeLocation it = at;
        if (removing) {
            field->SetRepeatedIndexBeforeDeletion_(field->GetRepeatedIndex());
            field->SetRepeatedIndex_(-1);
            it.Next();
        }
        // If the leaving field was the last of its run, this location is already on the next tag's
        // run, which may be numbered from the wrong index here. The steps below number that run
        // again, so they must stay after this call.
        NumberRun(it, index);
    }
    // A run of another tag directly behind the field starts afresh behind an arriving
    // field, and continues the run in front of a leaving one.
    DocNodeLocation behind = at;
    behind.Next();
    const Field* next = behind.IsValid() ? behind.cref_At()->AsField_() : nullptr;
    if (!next || SameTag(next, field))
        return;
    if (!removing) {
        NumberRun(behind, 0);
        return;
    }
    DocNodeLocation front = at;
    front.Prev();
    const Field* before = front.IsValid() ? front.cref_At()->AsField_() : nullptr;
    // With B0, B1, A0, B0 and A0 leaving, the field in front has the tag of the one behind. Two B
    // fields are counted before the gap, so the last B gets 2. If the field in front has another
    // tag, the run starts at 0.
    NumberRun(behind, before && SameTag(before, next) ? SameTagBefore(next, at) : 0);
}

// Goes from the cheapest test to the dearest: same tag object, different hashes, then the IDs
// themselves. A null tag matches only a field whose tag ID is empty.
bool HasTagID(const Field& field, const KelmarDef::ITag* tag)
{
    const KelmarDef::FieldDef* fieldDef = field.GetFieldDef_();
    // Without a definition or a tag the field's own comparison raises as it does.
    if (!fieldDef || !fieldDef->GetTag_())
        return field.CompareTagID(tag ? tag->GetID() : String()) == 0;
    if (fieldDef->GetTag_() == tag)
        return true;
    // Two of the definitions' own tags whose ID hashes differ have different IDs, as the
    // key tag and the tags of a block's other fields mostly are: no ID is compared.
    if (const KelmarDef::TagImpl* own = fieldDef->GetTagImpl_()) {
        // The hashes can only prove a difference. Equal hashes fall through to the comparison of
        // the IDs.
        const KelmarDef::TagImpl* other = KelmarDef::TagImpl::Of(tag);
        if (other && other->GetIDHash_() != own->GetIDHash_())
            return false;
    }
    // Declared outside the call so that a view referring to this string remains valid for the
    // comparison below.
    String keep;
    const Field::LightString tagID = fieldDef->GetTagIDView_(keep);
    return tag ? tag->CompareID(tagID) == 0 : tagID.IsEmpty();
}

// One flag drives all three registrations, so a call with false covers exactly what a call with
// true set up. The changes receiver hears the broadcaster and the messages, the values receiver
// the messages alone.
void LinkKeyFieldReceivers(Field& field, ZEPT::Notifications::Receiver& changes,
                           ZEPT::Notifications::Receiver& values, bool link)
{
    field.GetBroadcaster().RegisterReceiver(&changes, link);
    field.RegisterReceiver_Messages(&changes, link);
    field.RegisterReceiver_Messages(&values, link);
}

// Finds the place in the parent's field array, numbers the field, then puts it into the tree by
// the quick append or by a move. The array is passed by reference because it is created here if
// the parent has none yet. The field must already have its definition, since the order is taken
// from it.
void InsertByDefinitionOrder(DocNode* parent, FieldArrayPtr& childFields, const FieldPtr& field,
                             const char* file)
{
    if (childFields.IsNull())
        childFields = FieldArrayPtr(new FieldArray);
    FieldArray& fields = *childFields;
    // Fields mostly arrive in the order of their definitions: behind the last one, the
    // search would end at the end. A field sorts behind those of its own definition,
    // so a repetition of the last field goes last without ranking either.
    const Field::ComparerByFieldDefOrder comparer(field.Get(), true);
    const auto behindLast = [&] {
        const FieldPtr& last = fields[fields.Count() - 1];
        // The definition order is looked at only when the last entry is a different, existing
        // field, so the field is never ranked against itself.
        return !last.IsNull() && last.Get() != field.Get() && SortsBehind(*last, *field->GetFieldDef_());
    };
    const int index =
        !fields.IsEmpty() && behindLast() ? fields.Count() : fields.FindInsertPosition(comparer, field);
    if (!(0 <= index))
        Faulter::ThrowAssertException("0 <= index", file, __LINE__);
    if (!(index <= fields.Count()))
        Faulter::ThrowAssertException("index <= m_pChildFields->Count()", file, __LINE__);
    // Numbered before it joins: ChildAdded renumbers only a child whose index is below zero, so
    // this value stands. Behind A0 and A1 a repeated A gets 2. As it sorts behind the fields of
    // its own definition, no later repetition has to shift.
    field->SetRepeatedIndex_(RepetitionBehind(index > 0 ? fields[index - 1].Get() : nullptr, *field));
    // Only an insertion at the end of the field array can use the append. A false result has
    // changed nothing, so the move below starts from the same state.
    if (index == fields.Count() && AppendLoaded(parent, DocNodePtr(field)))
        return;
    const auto& children = parent->GetChildren();
    DocNodeLocation location;
    if (index < fields.Count())
        field->MoveTo_(DocNodeInsertSpec(parent->GetTree(), parent, fields[index]->GetLocation(), true),
                       location);
    else
        field->MoveTo_(DocNodeInsertSpec(parent->GetTree(), parent,
                                         children.IsEmpty() ? DocNodeLocation() : children.GetLast(), false),
                       location);
}

// The index is taken from the direct predecessor, so that one must already be numbered correctly.
// Without a predecessor, or if either field is not repeated or the tags differ, the result is 0.
int RepetitionBehind(const Field* before, const Field& field)
{
    if (!before || !field.IsRepeated() || !before->IsRepeated())
        return 0;
    // Fields of one definition that has a tag have its tag: a repetition mostly follows
    // one of its own definition, whose tag ID need not be compared with itself.
    const KelmarDef::FieldDef* definition = field.GetFieldDef_();
    // The definition must have a tag for this shortcut; otherwise the decision is left to the
    // comparison of tag IDs.
    const bool oneDefinition = definition && before->GetFieldDef_() == definition && definition->GetTag_();
    return oneDefinition || SameTag(before, &field) ? before->GetRepeatedIndex() + 1 : 0;
}

// Keeps the rule that within a block the fields stand in front of the child blocks. A target that
// obeys it comes back unchanged, as does one in a parent that is not a block. With F1, F2, B1, B2,
// a field aimed behind B2 and a block aimed in front of F1 both land directly before B1.
DocNodeInsertSpec KeepFieldsBeforeBlocks(const DocNode* node, const DocNodeInsertSpec& spec)
{
    const DocNode* parentNode = spec.m_pParent;
    const Block* parent = parentNode ? parentNode->AsBlock_() : nullptr;
    if (!parent)
        return spec;
    const Neighbours around = NeighboursAt(node, parentNode, spec);
    // One neighbour is enough to decide, provided the existing children already keep the order: a
    // block is wrong only with a field behind it, a field only with a block in front.
    const bool misplaced =
        node->IsBlock() ? (around.next && around.next->IsField()) : (around.prev && around.prev->IsBlock());
    if (!misplaced)
        return spec;
    for (int i = 0; i < parent->GetChildBlockCount(); ++i) {
        const BlockPtrC first = parent->GetChildBlock(i);
        // The node may itself be the first child block and cannot serve as its own target, so the
        // next block is taken.
        if (first.Get() != node)
            return DocNodeInsertSpec(spec.m_pTree, spec.m_pParent, first->GetLocation(), true);
    }
    // A block without sibling blocks goes behind the fields.
    for (DocNodeLocation it = parentNode->GetChildren().GetLast(); it.IsValid(); it.Prev()) {
        // Walks from the end to the first child that is not the node, so a sole block aimed among
        // the fields lands behind the last of them.
        if (it.cref_At().Get() != node)
            return DocNodeInsertSpec(spec.m_pTree, spec.m_pParent, it, false);
    }
    return spec;
}

} // namespace Private

// ---- tree notifications -------------------------------------------------------------------

void Field::AddedTo(Tree* tree)
{
    DocNode::AddedTo(tree);
    if (tree)
        static_cast<DocNodeTree*>(tree)->GetDocument_()->AddFieldCount_(1);
}

void Field::RemovedFrom(Tree* tree)
{
    DocNode::RemovedFrom(tree);
    if (tree)
        static_cast<DocNodeTree*>(tree)->GetDocument_()->AddFieldCount_(-1);
}

// Runs before the child joins and refuses it by raising, so neither the array nor the locus table
// needs undoing here.
void Field::ChildAdding(DocNode* node)
{
    CheckNode(node);
    DocNode::ChildAdding(node);
    const Field* child = node->AsField_();
    if (!child)
        Faulter::ThrowException(u"Field may not contain children of type 'KelmarDoc::DocNode *'. The only "
                                u"valid child type is 'Field'.");
    CheckChildField_(*child);
}

// Separate from ChildAdding because AppendLoaded makes the same check without the announcement.
// The child is judged by its tag ID, not by the identity of its definition.
void Field::CheckChildField_(const Field& child) const
{
    if (!m_pFieldDef->ContainsChildFieldDef(child.GetTagID()))
        Faulter::ThrowException(u"Could not add field { TagID=%s } to field { TagID=%s }, because this field "
                                u"may not contain such fields.",
                                child.GetTagID().SQuote(), GetTagID().SQuote());
}

// Brings the array, the numbering and the locus table into step, in that order, and tells the
// document last, so that it finds the new child complete. Unlike the removal hooks, this one
// insists on a document.
void Field::ChildAdded(DocNode* node)
{
    CheckNode(node);
    DocNode::ChildAdded(node);
    Document* document = GetDocument_();
    if (!document)
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    if (Field* child = node->AsField_()) {
        if (m_pChildFields.IsNull())
            m_pChildFields = FieldArrayPtr(new FieldArray);
        // Arrivals at either end are patched into the array directly. One in the middle has the
        // array rebuilt from the tree, which costs a pass over the children.
        if (Private::IsFirstChild(*this, node))
            m_pChildFields->InsertAt(0, child->Self());
        else if (Private::IsLastChild(*this, node))
            m_pChildFields->Add(child->Self());
        else
            RefreshChildFieldsArray();
        // An index of zero or more was assigned by InsertByDefinitionOrder and is kept. The locus
        // table is searched by tag and index, so the number must be settled before the child is
        // entered.
        if (child->GetRepeatedIndex() < 0)
            UpdateRepeatedIndexes(child->Self(), false);
        InsertChildByLocus_(child);
    }
    document->DoFieldChildAdded(Self(), node->Self());
}

// Runs while the child is still in the tree. The document hears of it first, when the child still
// has its index and its locus entry. The array entry stays until ChildRemoved.
void Field::ChildRemoving(DocNode* node)
{
    CheckNode(node);
    DocNode::ChildRemoving(node);
    Field* child = node->AsField_();
    if (!child)
        return;
    if (Document* document = GetDocument_())
        document->DoFieldChildRemoving(Self(), node->Self());
    // The entry must go before the renumbering, which sets the child's index to -1 and may give
    // its old index to the next repetition.
    RemoveChildByLocus_(child);
    UpdateRepeatedIndexes(child->Self(), true);
}

// Drops the child from the array once it has left the tree. The search is by identity, since
// several children may share a tag.
void Field::ChildRemoved(DocNode* node)
{
    CheckNode(node);
    DocNode::ChildRemoved(node);
    Field* child = node->AsField_();
    if (!child)
        return;
    if (!m_pChildFields.IsNull()) {
        for (int i = 0; i < m_pChildFields->Count(); ++i) {
            if ((*m_pChildFields)[i].Get() == child) {
                m_pChildFields->RemoveAt(i);
                break;
            }
        }
    }
    if (Document* document = GetDocument_())
        document->DoFieldChildRemoved(Self(), node->Self());
}

bool Field::MoveTo_(const DocNodeInsertSpec& spec, DocNodeLocation& location)
{
    const FieldPtr self = Self(); // survives leaving its place
    DocNode* oldParent = GetParent_();
    try {
        return DocNode::MoveTo_(Private::KeepFieldsBeforeBlocks(this, spec), location);
    } catch (...) {
        // The old parent ended its bookkeeping before a later hook refused the move:
        // the field stays where it was, and is numbered and found there again.
        if (oldParent && GetParent_() == oldParent) {
            if (Block* block = oldParent->AsBlock_())
                block->RestoreChildField_(this);
            else if (Field* field = oldParent->AsField_())
                field->RestoreChildField_(this);
        }
        throw;
    }
}

void Field::InsertChildByLocus_(Field* child)
{
    m_ChildFieldsByLocus.Add(child);
}

void Field::RemoveChildByLocus_(Field* child)
{
    m_ChildFieldsByLocus.Remove(child);
}

// Undoes what ChildRemoving did to the table and the numbers. If the table still holds the child,
// the move failed before that point and there is nothing to restore. The numbering comes first
// again, for the same reason as in ChildAdded.
void Field::RestoreChildField_(Field* child)
{
    if (m_ChildFieldsByLocus.Contains(child))
        return;
    UpdateRepeatedIndexes(child->Self(), false);
    InsertChildByLocus_(child);
}

// The child must still be a child node here, because the renumbering reads its location.
void Field::UpdateRepeatedIndexes(const FieldPtr& child, bool removing)
{
    if (child.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    if (!ContainsChildNode(child.Get()))
        Faulter::ThrowAssertException("ContainsChildNode(pField)", kFile, __LINE__);
    Private::RenumberRepetitions(child.Get(), removing);
}

// The tree decides the order. Children that are not fields are left out, so an array index is not
// a position among the child nodes.
void Field::RefreshChildFieldsArray()
{
    if (m_pChildFields.IsNull())
        m_pChildFields = FieldArrayPtr(new FieldArray);
    else
        m_pChildFields->RemoveAll();
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (Field* child = it.cref_At()->AsField_())
            m_pChildFields->Add(child->Self());
    }
}

// ---- creating members ---------------------------------------------------------------------

FieldPtr Field::CreateChildField(const FieldDefPtrC& fieldDef, const String& value)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    if (!GetDocument_())
        Faulter::ThrowException(
            u"Could not create child field in field, because field is not inside of document");
    FieldPtr field(new Field(IsThreadSafe()));
    field->SetFieldDef(fieldDef);
    // Set before the insertion, so whoever is told of the arrival already sees the value. An empty
    // value is not set at all.
    if (!value.IsEmpty())
        field->SetValue(value);
    Private::InsertByDefinitionOrder(this, m_pChildFields, field, kFile);
    return field;
}

FieldPtr Field::CreateChildField(const LightString& tagID, const String& value)
{
    if (m_pFieldDef.IsNull())
        Faulter::ThrowException(
            u"Could not create child field in field, because field is not linked to field definition");
    FieldDefPtrC childDef;
    // An undefined tag raises here, whereas FindChildField with its create flag just returns
    // false.
    if (!m_pFieldDef->FindChildFieldDef(tagID, childDef))
        Faulter::ThrowException(
            u"Could not create child field in field, because field definition %s does not contain "
            u"child field definition with TagID=%s",
            GetTagID().SQuote(), String(tagID).SQuote());
    return CreateChildField(childDef, value);
}

FieldPtr Field::CreateChildField(const char16_t* tagID, const String& value)
{
    return CreateChildField(LightString(tagID), value);
}

// Adds one empty field for each definition that has no first repetition, without descending into
// the new members. With A, B, C defined and only B present, A and C are created and sorted around
// it.
void Field::CreateMissingChildren()
{
    if (!IsGroup())
        return;
    for (auto it = m_pFieldDef->GetChildFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        const FieldDefPtrC childDef(it.c_At());
        if (!ContainsChildField(childDef->GetTagID()))
            CreateChildField(childDef, String());
    }
}

void Field::CreateAllDefinedFields(const String& viewID, bool recursive)
{
    if (m_pFieldDef.IsNull())
        Faulter::ThrowAssertException("!m_pFieldDef.IsEmpty()", kFile, __LINE__);
    if (viewID.IsEmpty())
        Faulter::ThrowAssertException("!strViewID.IsEmpty()", kFile, __LINE__);
    // The view is built once, and the overload below hands the same one to the nested groups.
    CreateAllDefinedFields(DynamicViewPtrC(DynamicView::CreateView(GetBlock(), viewID)), recursive);
}

void Field::CreateAllDefinedFields(const Holdwell::AutoPtrC<DynamicView>& view, bool recursive)
{
    if (view.IsNull())
        Faulter::ThrowAssertException("!pDynamicView.IsEmpty()", kFile, __LINE__);
    if (m_pFieldDef.IsNull())
        Faulter::ThrowAssertException("!m_pFieldDef.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtrC<Block> block = GetBlock();
    for (auto it = m_pFieldDef->GetChildFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        const FieldDefPtrC childDef(it.c_At());
        if (!view->Contains(block, childDef))
            continue;
        FieldPtr child;
        // The create flag makes this call find the first repetition or create it. Existing members
        // are thus kept, and the recursion also fills groups that were there before.
        if (FindChildField(childDef->GetTagID(), child, true) && recursive && child->IsGroup())
            child->CreateAllDefinedFields(view, true);
    }
}

// ---- look-ups -----------------------------------------------------------------------------

bool Field::FindChildField(const FieldLocus& locus, FieldPtr& out)
{
    return m_ChildFieldsByLocus.Lookup(locus, out);
}

// The table hands out a mutable pointer, hence the detour through a local. The output is
// overwritten even when nothing is found.
bool Field::FindChildField(const FieldLocus& locus, FieldPtrC& out) const
{
    FieldPtr found;
    const bool result = m_ChildFieldsByLocus.Lookup(locus, found);
    out = found;
    return result;
}

// Looks for the first repetition only. Creation is tried just when asked for, and a missing
// definition or an undefined tag gives false instead of raising.
bool Field::FindChildField(const LightString& tag, FieldPtr& out, bool create)
{
    if (m_ChildFieldsByLocus.Lookup(tag, 0, out))
        return true;
    FieldDefPtrC childDef;
    if (!create || m_pFieldDef.IsNull() || !m_pFieldDef->FindChildFieldDef(tag, childDef))
        return false;
    out = CreateChildField(childDef, String());
    return true;
}

// The unnamed flag is ignored, as a const field cannot create members.
bool Field::FindChildField(const LightString& tag, FieldPtrC& out, bool) const
{
    FieldPtr found;
    const bool result = m_ChildFieldsByLocus.Lookup(tag, 0, found);
    out = found;
    return result;
}

// Searches the array in child order and returns the first match, whichever repetition it is. The
// output is cleared first, so it is null on failure.
bool Field::FindChildFieldByValue(const LightString& tag, const String& value, FieldPtr& out)
{
    out.Reset();
    if (m_pChildFields.IsNull())
        return false;
    for (int i = 0; i < m_pChildFields->Count(); ++i) {
        const FieldPtr& child = (*m_pChildFields)[i];
        if (child->CompareTagID(tag) == 0 && child->CompareValue(value) == 0) {
            out = child;
            return true;
        }
    }
    return false;
}

bool Field::FindChildFieldByValue(const LightString& tag, const String& value, FieldPtrC& out) const
{
    FieldPtr found;
    const bool result = const_cast<Field*>(this)->FindChildFieldByValue(tag, value, found);
    out = found;
    return result;
}

// Probes the indices from 0 until one is missing and so relies on numbering without gaps. Three
// repetitions take four look-ups, the last of which fails.
bool Field::FindLastChildField(const LightString& tag, FieldPtr& out)
{
    out.Reset();
    FieldPtr found;
    // The result is copied after each hit, because the failing look-up that ends the loop may
    // alter the probe variable.
    for (int index = 0; FindChildField(FieldLocus(tag, index), found); ++index)
        out = found;
    return !out.IsNull();
}

bool Field::FindLastChildField(const LightString& tag, FieldPtrC& out) const
{
    FieldPtr found;
    const bool result = const_cast<Field*>(this)->FindLastChildField(tag, found);
    out = found;
    return result;
}

bool Field::ContainsChildField(const FieldLocus& locus) const
{
    return m_ChildFieldsByLocus.Contains(locus);
}

// Asks for the first repetition, which exists whenever a tag's run is numbered from 0.
bool Field::ContainsChildField(const LightString& tag) const
{
    return ContainsChildField(FieldLocus(tag, 0));
}

// Raises while no child array exists. The index counts fields only and should be kept below
// GetChildFieldCount.
FieldPtr Field::GetChildField(int index)
{
    if (m_pChildFields.IsNull())
        Faulter::ThrowAssertException("!m_pChildFields.IsEmpty()", kFile, __LINE__);
    return (*m_pChildFields)[index];
}

FieldPtrC Field::GetChildField(int index) const
{
    return const_cast<Field*>(this)->GetChildField(index);
}

FieldPtr Field::GetChildField(const FieldLocus& locus)
{
    return GetChildField_(locus);
}

FieldPtr Field::GetChildField(const LightString& tag)
{
    return GetChildField_(FieldLocus(tag, 0));
}

// Never comes back empty-handed: it finds, creates or raises. Only the tag goes into the creation,
// and the new field is numbered by its place. With repetitions 0 and 1 present, asking for 5 gives
// a new field with index 2.
FieldPtr Field::GetChildField_(const FieldLocus& locus)
{
    FieldPtr found;
    if (FindChildField(locus, found))
        return found;
    return CreateChildField(LightString(locus.m_Tag), String());
}

int Field::GetChildFieldCount() const
{
    return m_pChildFields.IsNull() ? 0 : m_pChildFields->Count();
}

// Needs an existing child array, which a GetChildFieldCount above zero guarantees.
int Field::CountNonEmptyChildFields_() const
{
    int count = 0;
    const int childCount = m_pChildFields->Count();
    for (int i = 0; i < childCount; ++i) {
        if (!(*m_pChildFields)[i]->IsEmpty())
            ++count;
    }
    return count;
}

vosk::IteratorT_<FieldPtr> Field::GetChildFieldsIterator() const
{
    return Private::IterateShared(m_pChildFields);
}

// Gives the position in the parent's field array, as GetChildField takes it, and -1 for a field
// without a parent or not found there. The search is linear, so avoid it inside loops over many
// siblings.
int Field::GetChildFieldIndex() const
{
    const DocNode* parent = GetParent_();
    const FieldArray* siblings = nullptr;
    if (!parent)
        return -1;
    if (const Block* block = parent->AsBlock_())
        siblings = block->ChildFields_();
    else if (const Field* field = parent->AsField_())
        siblings = field->ChildArray_();
    else
        return -1;
    for (int i = 0; siblings && i < siblings->Count(); ++i) {
        if ((*siblings)[i].Get() == this)
            return i;
    }
    return -1;
}

// ---- value shortcuts ----------------------------------------------------------------------

String Field::GetChildFieldValue(int index) const
{
    return GetChildField(index)->GetValue();
}

String Field::GetChildFieldPlainValue(int index) const
{
    return GetChildField(index)->GetPlainValue();
}

// Reading by tag never creates a member: a missing one yields an empty string, the same as a
// member with an empty value.
String Field::GetChildFieldValue(const LightString& tag) const
{
    FieldPtrC child;
    return FindChildField(FieldLocus(tag, 0), child) ? child->GetValue() : String();
}

String Field::GetChildFieldPlainValue(const LightString& tag) const
{
    FieldPtrC child;
    return FindChildField(FieldLocus(tag, 0), child) ? child->GetPlainValue() : String();
}

void Field::SetChildFieldValue(int index, const String& value)
{
    GetChildField(index)->SetValue(value);
}

// Unlike the getter, this creates the member if it is missing, and raises if the definition does
// not allow the tag.
void Field::SetChildFieldValue(const LightString& tag, const String& value)
{
    GetChildField(tag)->SetValue(value);
}

// An empty value clears an existing member but does not create one just to hold nothing.
void Field::SetChildFieldValue_(const LightString& tag, const String& value)
{
    if (!value.IsEmpty()) {
        SetChildFieldValue(tag, value);
        return;
    }
    FieldPtr child;
    if (FindChildField(FieldLocus(tag, 0), child))
        child->SetValue(value);
}

// ---- removal and moves --------------------------------------------------------------------

bool Field::RemoveEmptyChildFields()
{
    if (GetChildFieldCount() == 0)
        return false;
    bool removed = false;
    for (int i = GetChildFieldCount() - 1; i >= 0; --i) {
        // A removal may take further members with it through the notifications. If five members
        // shrink to two after the step at 4, the indices 3 and 2 are skipped and the loop goes on
        // at 1.
        if (i >= GetChildFieldCount())
            continue;
        // A counted copy, not a reference into the array, since the entry disappears during
        // Detach.
        const FieldPtr child = (*m_pChildFields)[i];
        if (child->IsEmpty()) {
            child->Detach();
            removed = true;
        }
    }
    return removed;
}

// The decision and the move itself belong to the enclosing block, also for a member of a group. A
// field outside any block cannot move.
bool Field::CanMoveUp() const
{
    const Block* block = GetBlock_();
    return block && block->CanMoveChildFieldUp(Self());
}

bool Field::CanMoveDown() const
{
    const Block* block = GetBlock_();
    return block && block->CanMoveChildFieldDown(Self());
}

void Field::MoveUp()
{
    // This check also covers the block pointer used below, as CanMoveUp is false without a block.
    if (!CanMoveUp())
        Faulter::ThrowAssertException("CanMoveUp()", kFile, __LINE__);
    GetBlock_()->MoveChildFieldUp(Self());
}

void Field::MoveDown()
{
    if (!CanMoveDown())
        Faulter::ThrowAssertException("CanMoveDown()", kFile, __LINE__);
    GetBlock_()->MoveChildFieldDown(Self());
}

} // namespace KelmarDoc
