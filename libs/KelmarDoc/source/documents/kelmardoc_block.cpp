// The block: construction, its data, and the tree notifications that keep its
// arrays, locus table, numbering and key field in step with the tree.
#include <kelmardoc_block.h>

#include "documents/kelmardoc_blockresources.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_TagPaths.h>

#include <vector>

namespace KelmarDoc {

namespace {

// Assertions pass this text together with __LINE__. The block's other sources pass the same text,
// so the asserted condition is needed as well to find the place.
constexpr const char kFile[] = "source\\kelmardoc_block";

using String = Textura::StringT<char16_t>;

// An entry holds the resource ID, the German text and the English text. Both texts fill their %s
// from one argument list in the same order: child key, parent key and child definition ID for the
// first entry, tag and block key for the second. A translation must keep that order or the values
// change places.
constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_BLOCK_MAY_NOT_CONTAIN_BLOCK,
     u"Der Block mit dem Schl\u00FCssel %s kann nicht zum Block mit dem Schl\u00FCssel %s hinzugef\u00FCgt "
     u"werden, "
     u"weil dieser Block keine Bl\u00F6cke vom Typ %s enthalten darf.",
     u"Could not add block with key=%s to block with Key=%s, because this block may not contain blocks of "
     u"type "
     u"%s."},
    {Private::IDS_BLOCK_MAY_NOT_CONTAIN_FIELD,
     u"Das Feld mit TagID=%s kann nicht zum Block mit dem Schl\u00FCssel %s hinzugef\u00FCgt werden, weil "
     u"dieser "
     u"Block solche Felder nicht enthalten darf.",
     u"Could not add field TagID=%s to block with Key=%s, because this block may not contain such fields."},
};

// Nothing refers to this object by name. It exists for its constructor, which registers the table
// during static initialisation.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

// ---- construction -------------------------------------------------------------------------

Block::Block(bool threadSafe) : Block(BlockDefPtrC(), threadSafe) {}

Block::Block(const BlockDefPtrC& blockDef, bool threadSafe)
    : FinalCountedObject(threadSafe), m_pBlockDef(blockDef)
{
    // Set in the body, once the bases exist, and taken back at the end of the destructor, so a
    // node calls itself a block only while its Block part stands.
    m_NodeKind_ = NodeKindEnum_::Block;
}

Block::~Block()
{
    m_bIsDestroying = true;
    // The arrays hold counted pointers to the children. They are dropped first, so that
    // ReleaseChildrenQuietly_ is not working against references this block itself still has.
    m_pChildBlocks.Reset();
    m_pChildFields.Reset();
    m_ChildFieldsByLocus.RemoveAll();
    // The children leave while this is still a block, without its hooks: while it
    // dies they skip the bookkeeping, and a block in no tree has no document to tell.
    // Those held by nobody else then die one at a time, never inside one another's
    // destructor.
    ReleaseChildrenQuietly_();
    m_bIsDestroying = false;
    // Its members and bases go as parts of the classes still standing, which IsBlock
    // answers for.
    m_NodeKind_ = NodeKindEnum_::Other;
}

// The result is a counted reference, so a caller can hold the block beyond the current call. Code
// that only looks at the block uses the raw pointer and leaves the count alone.
BlockPtr Block::Self()
{
    BlockPtr self;
    self.Attach(this, true);
    return self;
}

BlockPtrC Block::Self() const
{
    // Counting changes the object, hence the cast; the constness comes back with the BlockPtrC
    // that is returned.
    return const_cast<Block*>(this)->Self();
}

// The key text is also the front part of the field paths that the checks before saving report: for
// key K, member M in the second occurrence of group G becomes K/G[1].M.
String Block::GetPath() const
{
    return m_Key.GetText();
}

// ---- data model ---------------------------------------------------------------------------

String Block::GetBlockDefID() const
{
    return m_pBlockDef->GetID();
}

Holdwell::CoPtrC<KelmarDef::ISegment> Block::GetSegment() const
{
    return m_pBlockDef.IsNull() ? Holdwell::CoPtrC<KelmarDef::ISegment>() : m_pBlockDef->GetSegment();
}

// Lends the segment without counting it. The pointer is good only while the block keeps its
// present definition; code that may change the definition needs the counted GetSegment.
const KelmarDef::ISegment* Block::GetSegment_() const
{
    return m_pBlockDef.IsNull() ? nullptr : m_pBlockDef->GetSegment_();
}

String Block::GetSegmentID() const
{
    return m_pBlockDef.IsNull() ? String() : m_pBlockDef->GetSegmentID();
}

Holdwell::AutoPtr<Actwell::ScriptProcessor> Block::GetScriptProcessor()
{
    // A block outside a document, or in a document without a session, gets a null pointer here and
    // no error.
    const Document* document = GetDocument_();
    const DocumentSessionPtr session = document ? document->GetDocumentSession_() : DocumentSessionPtr();
    return session.IsNull() ? Holdwell::AutoPtr<Actwell::ScriptProcessor>()
                            : session->GetDocumentScriptProcessor_();
}

bool Block::IsEmpty() const
{
    // The first child with content decides: most blocks have one among their first fields.
    const int fields = GetChildFieldCount();
    for (int i = 0; i < fields; ++i) {
        if (!(*m_pChildFields)[i]->IsEmpty())
            return false;
    }
    const int blocks = GetChildBlockCount();
    for (int i = 0; i < blocks; ++i) {
        if (!(*m_pChildBlocks)[i]->IsEmpty())
            return false;
    }
    // History counts as content. Without a history object the flag decides: a block with no filled
    // child is still not empty when m_bImplicitHistoryKept is set.
    return m_pOwnershipHistory.IsNull() ? !m_bImplicitHistoryKept : m_pOwnershipHistory->IsEmpty();
}

void Block::UnRegisterScriptAssoc()
{
    // The subtree goes first and the block's own association last, the same order the walk below
    // keeps for each descendant.
    UnRegisterChildScriptAssocs();
    ScriptAssocSource::UnRegisterScriptAssoc();
}

void Block::UnRegisterChildScriptAssocs()
{
    // The subtree's fields and blocks, each block's own association after its
    // children's; without recursion.
    struct Step
    {
        Block* block;
        bool childrenDone;
    };
    // Each block is on the stack for two visits. For a block A with children B and C, the first
    // visit to A releases its fields and pushes C, then B; B is finished first, then C, and only
    // then does A come up again with childrenDone set.
    std::vector<Step> pending{{this, false}};
    while (!pending.empty()) {
        Step& step = pending.back();
        // Copied out because the push_back calls below may move the vector's storage, which leaves
        // step dangling. For the same reason childrenDone is set before anything is pushed.
        Block* block = step.block;
        if (step.childrenDone) {
            pending.pop_back();
            // The top block's own association is left to the caller. The others are released
            // through the base class by name, since Block::UnRegisterScriptAssoc would walk their
            // subtree again.
            if (block != this)
                block->ScriptAssocSource::UnRegisterScriptAssoc();
            continue;
        }
        step.childrenDone = true;
        if (block->ChildFields_()) {
            for (int i = 0; i < block->ChildFields_()->Count(); ++i)
                (*block->ChildFields_())[i]->UnRegisterScriptAssoc();
        }
        if (block->ChildBlocks_()) {
            for (int i = block->ChildBlocks_()->Count() - 1; i >= 0; --i)
                pending.push_back({(*block->ChildBlocks_())[i].Get(), false});
        }
    }
}

void Block::RemovedFrom(Tree* tree)
{
    DocNode::RemovedFrom(tree);
    // The child blocks have been told already (children first) and released their
    // own associations: the block releases its fields' and its own.
    if (m_pChildFields.Get()) {
        for (int i = 0; i < m_pChildFields->Count(); ++i)
            (*m_pChildFields)[i]->UnRegisterScriptAssoc();
    }
    ScriptAssocSource::UnRegisterScriptAssoc();
}

// ---- tree notifications -------------------------------------------------------------------

void Block::ChildAdding(DocNode* node)
{
    DocNode::ChildAdding(node);
    // While child blocks are being sorted, the four hooks stop after the base call: no checks, no
    // array changes, no word to the document. Whoever sets the flag must leave m_pChildBlocks in
    // tree order afterwards.
    if (m_bIsSortingChildBlocks)
        return;
    Document* document = GetDocument_();
    if (!document)
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    if (Block* child = node->AsBlock_()) {
        // Both checks throw, and they run before the document hears of the child, so a refused
        // child has caused no announcement.
        Private::CheckChildBlock(*this, *child);
    } else if (const Field* field = node->AsField_()) {
        CheckChildField_(*field);
    }
    // Inside an update the document only notes that it changed, which needs neither
    // node: a tree being read takes no references for every arriving child.
    if (document->GetUpdateCount() > 0)
        document->Changed(true);
    else
        document->DoBlockChildAdding(Self(), node->Self());
}

void Private::CheckChildBlock(const Block& parent, Block& child)
{
    // This refuses the block itself, its ancestors, a child without a definition and a subtree
    // that is too deep. A child with GetLevel 1 and GetMaxBlockLevel 3 needs three levels, so
    // under a parent definition of level 2 the maximum level must be at least 5.
    if (!parent.CanContainChildBlock(child.Self()))
        Private::ThrowBlockResourceError(Private::IDS_BLOCK_MAY_NOT_CONTAIN_BLOCK,
                                         "IDS_BLOCK_MAY_NOT_CONTAIN_BLOCK", child.GetKey().GetText().SQuote(),
                                         parent.GetKey().GetText().SQuote(), child.GetBlockDefID());
    static_cast<DocNodeTree*>(parent.GetTree())->CheckArrivingBlocks_(&child);
}

void Block::CheckChildField_(const Field& field) const
{
    const KelmarDef::ISegment* segment = GetSegment_();
    if (!segment)
        Faulter::ThrowAssertException("!pSegment.IsEmpty()", kFile, __LINE__);
    // A definition at the top of the segment's own tree is one of its root fields: the
    // look-up by tag is left to the others.
    const KelmarDef::FieldDef* fieldDef = field.GetFieldDef_();
    // Comparing segment pointers is enough here. A field whose definition is missing, nested or
    // from another segment goes on to the look-up and is accepted if its tag names a root field.
    if (fieldDef && fieldDef->IsRoot() && fieldDef->GetSegment_() == segment)
        return;
    if (!segment->ContainsRootFieldDef(field.GetTagID()))
        Private::ThrowBlockResourceError(Private::IDS_BLOCK_MAY_NOT_CONTAIN_FIELD,
                                         "IDS_BLOCK_MAY_NOT_CONTAIN_FIELD", field.GetTagID().SQuote(),
                                         m_Key.GetText().SQuote());
}

void Block::ChildAdded(DocNode* node)
{
    // Fields appended by AppendReadField_ or as a cloned run are in the tree but not yet in the
    // array. FileReadFields_ must file them before another child arrives: appending the newcomer
    // would put it ahead of them, and a rebuild from the tree would take them in early, to be
    // added a second time later.
    if (m_nUnfiledFields > 0)
        Faulter::ThrowAssertException("m_nUnfiledFields == 0", kFile, __LINE__);
    DocNode::ChildAdded(node);
    if (m_bIsSortingChildBlocks)
        return;
    Document* document = GetDocument_();
    if (!document)
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    if (Block* child = node->AsBlock_()) {
        // The child's own definition is asked about, not a counted copy of it.
        if (!m_pBlockDef->ContainsChildBlockDef(child->m_pBlockDef)) {
            BlockDefPtrC bySegment;
            // ChildAdding has already established through CanContainChildBlock that a definition
            // for the child's segment exists and that the child's subtree can change to it, so the
            // result is not tested again.
            m_pBlockDef->FindChildBlockDefBySegmentID(child->GetSegmentID(), bySegment);
            child->TransformToBlockDef(bySegment);
        }
        if (m_pChildBlocks.IsNull())
            m_pChildBlocks = BlockArrayPtr(new BlockArray);
        // An arrival at either end is placed directly. One in the middle, such as a block put
        // between two others, has no known array position, so the array is rebuilt from the tree.
        if (Private::IsFirstChild(*this, node))
            m_pChildBlocks->InsertAt(0, child->Self());
        else if (Private::IsLastChild(*this, node))
            m_pChildBlocks->Add(child->Self());
        else
            RefreshChildBlocksArray();
    } else if (Field* field = node->AsField_()) {
        FileChildField_(field, false);
    }
    // Told last, so that listeners find the arrays, the locus table, the numbers and the key field
    // already up to date.
    document->DoBlockChildAdded(this, node);
}

void Block::FileChildField_(Field* field, bool last)
{
    // One counted pointer to the field serves the array, the repetition numbers and
    // the key.
    const FieldPtr self = field->Self();
    if (m_pChildFields.IsNull())
        m_pChildFields = FieldArrayPtr(new FieldArray);
    // FileReadFields_ passes true because its fields arrive in tree order while later ones already
    // stand behind them. Take an unfiled run A, B, C: judged by position, B is not the last child,
    // so a rebuild would bring in C as well, and filing C would then add it twice.
    if (last)
        m_pChildFields->Add(self);
    else if (Private::IsFirstChild(*this, field))
        m_pChildFields->InsertAt(0, self);
    else if (Private::IsLastChild(*this, field))
        m_pChildFields->Add(self);
    else
        RefreshChildFieldsArray();
    // A field numbered before it joined keeps its number. This must precede the locus table, which
    // is searched by tag and repetition number.
    if (field->GetRepeatedIndex() < 0)
        UpdateRepeatedIndexes(self, false);
    InsertChildByLocus_(field);
    // Numbered and found by locus first: a key that collides is regenerated into this
    // very field, which a look-up must find.
    if (!field->IsEmpty() &&
        Private::HasTagID(*field, m_pBlockDef.IsNull() ? nullptr : m_pBlockDef->GetKeyTag_()))
        SetKeyField(self);
}

void Block::ChildRemoving(DocNode* node)
{
    DocNode::ChildRemoving(node);
    if (m_bIsSortingChildBlocks)
        return;
    // The document may refuse: it is asked before anything changes.
    if (Document* document = GetDocument_())
        document->DoBlockChildRemoving(Self(), node->Self());
    if (m_bIsDestroying)
        return;
    if (Field* field = node->AsField_()) {
        // The key is given up, the referenced fields are detached and the locus entry is removed
        // before any number changes. Renumbering has to happen in this hook, because
        // UpdateRepeatedIndexes insists that the field is still a child. The array keeps the field
        // until ChildRemoved.
        if (m_pKeyField.Get() == field)
            SetKeyField(FieldPtr());
        if (field->IsReferenceKey() && !field->IsGroup())
            DetachReferencedFields_(field);
        RemoveChildByLocus_(field);
        UpdateRepeatedIndexes(field->Self(), true);
    }
}

void Block::DetachReferencedFields_(Field* field)
{
    // The reference the field is the key of, also for a key field whose tag is not
    // shown as a reference (the definition's GetReference answers none for those).
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = field->GetKeyReference();
    if (reference.IsNull())
        Faulter::ThrowAssertException("!pRef.IsEmpty()", kFile, __LINE__);
    // Each value's tag path is reduced to a tag ID. The key's own tag is skipped, since that field
    // is already on its way out, and the false argument keeps the look-up from creating a field
    // just to detach it.
    for (auto it = reference->GetValuesIterator(); !it.AtEnd(); it.Next()) {
        const String tagID = KelmarDef::TagPathToTagID(it.c_At().first);
        FieldPtr filled;
        if (field->CompareTagID(tagID) != 0 && FindChildField(tagID, filled, false))
            filled->Detach();
    }
}

void Block::ChildRemoved(DocNode* node)
{
    DocNode::ChildRemoved(node);
    if (m_bIsSortingChildBlocks)
        return;
    Document* document = GetDocument_();
    if (!m_bIsDestroying) {
        if (Field* field = node->AsField_()) {
            ChildFieldRemoved_(field);
        } else if (Block* child = node->AsBlock_()) {
            if (m_pChildBlocks.Get()) {
                for (int i = 0; i < m_pChildBlocks->Count(); ++i) {
                    if ((*m_pChildBlocks)[i].Get() == child) {
                        m_pChildBlocks->RemoveAt(i);
                        break;
                    }
                }
            }
            try {
                // Keys go back to the generator only for a block that leaves a new persistent
                // document with a session, and only if its key is not locked there. The handler
                // below may use document unchecked, because nothing in this try runs further
                // without one.
                if (document && document->IsNewPersistent_()) {
                    const DocumentSessionPtr session = document->GetDocumentSession_();
                    if (!session.IsNull()) {
                        const Holdwell::CoPtr<IKeyGenerator> generator = session->GetKeyGenerator_();
                        if (!document->IsCreatedBlockStatusLocked(child->GetKey()))
                            generator->ReturnBlockKeys(child->Self(), true);
                    }
                }
            } catch (...) {
                // The block has left: the document still learns of it, then the error passes.
                document->DoBlockChildRemoved(Self(), node->Self());
                throw;
            }
        }
    }
    if (document)
        document->DoBlockChildRemoved(Self(), node->Self());
}

void Block::ChildFieldRemoved_(Field* field)
{
    if (!m_pChildFields.Get())
        return;
    // Finding nothing is no error: a rebuild from the tree may already have dropped the field.
    for (int i = 0; i < m_pChildFields->Count(); ++i) {
        if ((*m_pChildFields)[i].Get() == field) {
            m_pChildFields->RemoveAt(i);
            return;
        }
    }
}

bool Block::MoveTo_(const DocNodeInsertSpec& spec, DocNodeLocation& location)
{
    return DocNode::MoveTo_(Private::KeepFieldsBeforeBlocks(this, spec), location);
}

void Block::InsertChildByLocus_(Field* field)
{
    m_ChildFieldsByLocus.Add(field);
}

void Block::RemoveChildByLocus_(Field* field)
{
    m_ChildFieldsByLocus.Remove(field);
}

void Block::RestoreChildField_(Field* field)
{
    // Puts back what ChildRemoving takes away for a field that stays: its number, its locus entry
    // and its role as key. A field still in the table has lost none of these, so repeated calls do
    // nothing. The array needs no repair, as it gives a field up only in ChildRemoved.
    if (m_ChildFieldsByLocus.Contains(field))
        return;
    UpdateRepeatedIndexes(field->Self(), false);
    InsertChildByLocus_(field);
    // An existing key field is not displaced; the role goes only to a filled field that carries
    // the key's tag.
    if (m_pKeyField.IsNull() && !field->IsEmpty() && field->CompareTagID(GetKeyFieldTagID()) == 0)
        SetKeyField(field->Self());
}

// ---- numbering and moves among repetitions ------------------------------------------------

void Block::UpdateRepeatedIndexes(const FieldPtr& field, bool removing)
{
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    if (!ContainsChildNode(field.Get()))
        Faulter::ThrowAssertException("ContainsChildNode(pField)", kFile, __LINE__);
    Private::RenumberRepetitions(field.Get(), removing);
}

namespace {

void CheckChildField(const Block& block, const FieldPtrC& field)
{
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    if (!block.ContainsChildNode(field.Get()))
        Faulter::ThrowAssertException("ContainsChildNode(pField)", kFile, __LINE__);
}

} // namespace

bool Block::CanMoveChildFieldDown(const FieldPtrC& field) const
{
    CheckChildField(*this, field);
    if (!field->IsRepeated())
        return false;
    FieldLocus locus = field->GetLocus();
    // Asks whether the next repetition is filed. With repetitions 0, 1 and 2, the field numbered 1
    // finds 2 and may move, while the field numbered 2 looks for 3 and may not.
    ++locus.m_Index;
    return m_ChildFieldsByLocus.Contains(locus);
}

bool Block::CanMoveChildFieldUp(const FieldPtrC& field) const
{
    CheckChildField(*this, field);
    if (!field->IsRepeated())
        return false;
    FieldLocus locus = field->GetLocus();
    // The first repetition looks for -1, which finds nothing, so it cannot move up.
    --locus.m_Index;
    return m_ChildFieldsByLocus.Contains(locus);
}

void Block::MoveChildFieldDown(const FieldPtr& field)
{
    if (!CanMoveChildFieldDown(field))
        Faulter::ThrowAssertException("CanMoveChildFieldDown(pField)", kFile, __LINE__);
    FieldLocus locus = field->GetLocus();
    ++locus.m_Index;
    FieldPtr target;
    if (!FindChildField(locus, target))
        Faulter::ThrowAssertException("!pTargetField.IsEmpty()", kFile, __LINE__);
    DocNodeLocation location;
    // The false places the field behind the target: repetition 0 moves behind repetition 1. The
    // resulting location is not needed.
    field->MoveTo_(DocNodeInsertSpec(GetTree(), this, target->GetLocation(), false), location);
}

void Block::MoveChildFieldUp(const FieldPtr& field)
{
    if (!CanMoveChildFieldUp(field))
        Faulter::ThrowAssertException("CanMoveChildFieldUp(pField)", kFile, __LINE__);
    FieldLocus locus = field->GetLocus();
    --locus.m_Index;
    FieldPtr target;
    if (!FindChildField(locus, target))
        Faulter::ThrowAssertException("!pTargetField.IsEmpty()", kFile, __LINE__);
    DocNodeLocation location;
    // Here true places the field before the target, so repetition 2 moves in front of repetition
    // 1.
    field->MoveTo_(DocNodeInsertSpec(GetTree(), this, target->GetLocation(), true), location);
}

void Block::RefreshChildBlocksArray()
{
    // The array object is kept and refilled, so the result follows tree order whatever it held
    // before. The walk covers fields as well as blocks, which is why additions at the ends avoid
    // it.
    if (m_pChildBlocks.IsNull())
        m_pChildBlocks = BlockArrayPtr(new BlockArray);
    else
        m_pChildBlocks->RemoveAll();
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (Block* block = it.cref_At()->AsBlock_())
            m_pChildBlocks->Add(block->Self());
    }
}

void Block::RefreshChildFieldsArray()
{
    if (m_pChildFields.IsNull())
        m_pChildFields = FieldArrayPtr(new FieldArray);
    else
        m_pChildFields->RemoveAll();
    for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        if (Field* field = it.cref_At()->AsField_())
            m_pChildFields->Add(field->Self());
    }
}

bool HashTableTraits_KeyFieldValue::Equal(const Textura::StringT<char16_t>& a,
                                          const Textura::StringT<char16_t>& b)
{
    // Uses StrCompare, not the binary comparison used for tags. The hash that goes with this must
    // give one value for any two texts StrCompare calls equal, or look-ups by key value will miss.
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

} // namespace KelmarDoc
