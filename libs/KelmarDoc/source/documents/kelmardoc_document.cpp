/*
 * Keeps a document as a tree of blocks and fields, with a list of its blocks and two look-up
 * tables, by block key and by key field value, beside the tree. Nodes enter through CreateBlock or
 * SetRootBlock, and RegisterBlock_ and UnregisterBlock_ keep the list and tables in step with
 * them. The document key is derived: a linked key field sends messages to two receivers, and their
 * handlers compute the key again through UpdateKey. Larger changes run inside an update bracket
 * and end by reporting the change. Dates, users, titles and ownership are held by the root block,
 * so those getters give defaults while there is no root.
 */
#include <kelmardoc_document.h>

#include "documents/kelmardoc_fieldstore.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_dynamicview.h>

#include <Faulter_Errors.h>
#include <KelmarDef_ListSources.h>
#include <Textura_Functions.h>
#include <vosk_SnapshotIterator.h>
#include <zunt_Match.h>

#include <platform/typename.h>

#include <optional>
#include <vector>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_document";
// The first room of the block list.
constexpr int kFirstBlocksRoom = 8;

using String = Textura::StringT<char16_t>;

// Keys of a document: type from the definition id, number from the value's first 8
// characters, suffix from the next 32; the value trimmed of blanks first.
KelmarDef::DocKey MakeDocKey(const String& type, String value)
{
    // The trimming has to come before the split, because a blank in front would push every later
    // character one place on and move the border between number and suffix.
    value.Trim(zunt::MatchValueT<char16_t>(u' '));
    const String number = value.Left(KelmarDef::KEY_NUMBER_LENGTH);
    // Substring takes the first and the last index, hence the minus one: with lengths 8 and 32 it
    // covers characters 8 to 39. "1234567890" gives the number "12345678" and the suffix "90". A
    // value of eight characters or fewer has an empty suffix, and what lies beyond the fortieth
    // character does not enter the key.
    const String suffix =
        value.Length() > KelmarDef::KEY_NUMBER_LENGTH
            ? value.Substring(KelmarDef::KEY_NUMBER_LENGTH,
                              KelmarDef::KEY_NUMBER_LENGTH + KelmarDef::KEY_SUFFIX_LENGTH - 1)
            : String();
    return KelmarDef::DocKey(KelmarDef::DocKey::Copy_(type, number, suffix));
}

} // namespace

// ---- scoped objects -----------------------------------------------------------------------

Document::ReadLock::ReadLock(const volatile Document* document, const char* file, int line)
    : m_Lock(KelmarDoc::GetSyncObject(document), file, line)
{}

// Built on the same mutex of the document as ReadLock. A null document is allowed as far as
// GetSyncObject goes, which then hands a null mutex to the lock.
Document::WriteLock::WriteLock(const volatile Document* document, const char* file, int line)
    : m_Lock(KelmarDoc::GetSyncObject(document), file, line)
{}

// The document must not be null. The counted pointer keeps it alive until the destructor has
// unlocked the broadcaster again.
Document::LockChangedBroadcast::LockChangedBroadcast(const DocumentPtr& document) : m_pDocument(document)
{
    m_pDocument->m_ChangedBroadcaster.Lock(kFile, __LINE__);
}

Document::LockChangedBroadcast::~LockChangedBroadcast()
{
    // Cancels before unlocking: a change message held back during the scope is dropped, not sent
    // late.
    m_pDocument->m_ChangedBroadcaster.CancelAndUnLock();
}

// Pairs one _LockDirtyState with one _UnlockDirtyState. While the scope lasts, SetDocumentStatus
// stores a new status without setting the flag that records a status change.
Document::LockDirtyState::LockDirtyState(const DocumentPtr& document) : m_pDocument(document)
{
    m_pDocument->_LockDirtyState();
}

Document::LockDirtyState::~LockDirtyState()
{
    m_pDocument->_UnlockDirtyState();
}

// Both arguments are checked even when active is false, so a wrong call shows up in either case.
// An inactive object leaves m_pDocument null, which the destructor takes as nothing to undo.
Document::LockCreatedBlockStatus::LockCreatedBlockStatus(const DocumentPtr& document, const BlockKey& key,
                                                         bool active)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!doc.IsEmpty()", kFile, __LINE__);
    if (key.IsEmpty())
        Faulter::ThrowAssertException("!key.IsEmpty()", kFile, __LINE__);
    if (!active)
        return;
    // Has to be set before Lock_, which writes into the set of this document.
    m_pDocument = document;
    Lock_(key);
}

// The keys of the descendants are collected once, here. A block that joins the subtree later is
// not covered by this object.
Document::LockCreatedBlockStatus::LockCreatedBlockStatus(const DocumentPtr& document, const BlockPtrC& block,
                                                         bool withDescendants, bool active)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!doc.IsEmpty()", kFile, __LINE__);
    if (block.IsNull())
        Faulter::ThrowAssertException("!block.IsEmpty()", kFile, __LINE__);
    if (!active)
        return;
    m_pDocument = document;
    Lock_(block->GetKey());
    if (withDescendants) {
        BlockKeyArray keys;
        block->CollectDescendantBlockKeys(keys);
        for (int i = 0; i < keys.Count(); ++i)
            Lock_(keys[i]);
    }
}

// The key goes into the object's own list as well as the document's set. The destructor can then
// take out the very texts that were added, even if a block has changed its key or left the subtree
// meanwhile.
void Document::LockCreatedBlockStatus::Lock_(const BlockKey& key)
{
    m_Keys.Add(key.GetText());
    m_pDocument->m_CreatedStatusLockedBlockKeys.Add(key.GetText());
}

Document::LockCreatedBlockStatus::~LockCreatedBlockStatus()
{
    if (m_pDocument.IsNull())
        return;
    for (int i = 0; i < m_Keys.Count(); ++i)
        m_pDocument->m_CreatedStatusLockedBlockKeys.Remove(m_Keys[i]);
}

// Does nothing in the base. Document::GetFields calls BeginInsert once before the first field and
// EndInsert once after the last, also when there are no fields, so an inserter can rely on the
// pair.
void FieldInserterBase::BeginInsert(const DocumentPtrC&) {}

void FieldInserterBase::EndInsert(const DocumentPtrC&) {}

// ---- construction and identity ------------------------------------------------------------

Document::Document(bool threadSafe)
    : FinalCountedObject(threadSafe), m_SyncObject(threadSafe), m_DocNodes(this)
{
    // The handlers are registered once for the life of the document. They hear nothing until
    // SetKeyField links the two receivers to a field, and all three of them end in UpdateKey.
    m_KeyFieldReceiver.RegisterMessageHandler(ZEPT::MID_ZEPT_UPDATABLEOBJECT_CHANGE,
                                              Private::Handler<Document, &Document::KeyField_Changed>(this),
                                              true);
    m_KeyFieldReceiver.RegisterMessageHandler(
        MID_KELMARDOC_FIELD_DEFINITION_CHANGED,
        Private::Handler<Document, &Document::KeyField_DefinitionChanged>(this), true);
    m_KeyFieldValueReceiver.RegisterMessageHandler(
        MID_KELMARDOC_FIELD_VALUE_CHANGED, Private::Handler<Document, &Document::KeyField_ValueChanged>(this),
        true);
    // The events are bound to the plain this pointer. That holds because the broadcaster and the
    // update lock are members and cannot outlive the document.
    m_ChangedBroadcaster.OnBroadcast.Bind<Document, &Document::Changed_Broadcast>(this);
    m_UpdateLock.OnCancel.Bind<Document, &Document::InternalChange_Cancel>(this);
    m_UpdateLock.OnExecute.Bind<Document, &Document::InternalChange_Execute>(this);
    m_UpdateLock.OnLock.Bind<Document, &Document::InternalChange_Lock>(this);
    m_UpdateLock.OnUnLock.Bind<Document, &Document::InternalChange_UnLock>(this);
}

// The node tree, declared last but for the events and the status, is destroyed
// first: every node leaves the document while the rest of it still stands.
Document::~Document()
{
    // Nodes that leave in one pass go before the key field is let go: they leave
    // without a word, and a key field that dies with them takes its links to the
    // document's receivers along.
    const bool quiet = !Private::AnyLeavesAudibly(m_DocNodes);
    // When some node announces its leaving, the receivers are unlinked before the first one goes,
    // so no message of the key field reaches UpdateKey while the tree comes down.
    if (!quiet)
        ReleaseKeyField_();
    DropPersistentIndexTerms_();
    // The tree holds every block. The list and the key tables let theirs go first, so
    // that the blocks die with the root when the tree lets it go, inside one release
    // (each outermost release of a tree's nodes makes room for the dying ones anew).
    m_BlocksByKeyFieldValue.RemoveAll();
    m_BlocksByKey.RemoveAll();
    m_pBlocks.Reset();
    // In the other case the roots are left to the destructor of m_DocNodes, which runs after this
    // body and lets the nodes tell of their leaving.
    if (quiet) {
        m_pRootBlock.Reset();
        m_DocNodes.ReleaseRootsQuietly_();
        // Held elsewhere, it outlives the document: unlinked as when it leaves.
        if (!m_pKeyField.IsNull() && m_pKeyField->GetRefCount_() > 1)
            ReleaseKeyField_();
        // With a count of one this pointer is the last owner, so the reset destroys the field
        // here. If the field was unlinked above, the pointer is already null and nothing happens.
        m_pKeyField.Reset();
    }
    // Its fields, which die with the tree or later, give the store's block back.
    Private::ReleaseFieldStore(m_pFieldStore);
}

// Adds the events of removal, and those that may forbid it, to the question of
// ContentChangesAreHeard_. The nodes themselves are asked last, and not at all once a listener has
// been found.
bool Document::EmptyingIsHeard_() const
{
    return ContentChangesAreHeard_() || !OnBlockChildRemoved.IsEmpty() || !OnFieldChildRemoved.IsEmpty() ||
           !OnCanRemoveFieldChild.IsEmpty() || !OnCanRemoveBlockChild.IsEmpty() ||
           Private::AnyLeavesAudibly(m_DocNodes);
}

bool Document::ContentChangesAreHeard_() const
{
    // The document's own Changed_Broadcast is bound in the constructor and must not count as a
    // listener, or the answer would be true for every document.
    return m_ChangedBroadcaster.IsHeardBesidesBroadcastHandler() || m_Broadcaster.IsHeard() ||
           m_Broadcaster.IsLockNoticed() || !OnChanged.IsEmpty() || !OnBlockChildAdded.IsEmpty() ||
           !OnFieldChildAdded.IsEmpty();
}

// Unlinks before it drops the pointer, since the call needs the field. It does nothing without a
// key field, so a second call does no harm. It leaves m_Key as it was: a caller that goes on using
// the document calls UpdateKey afterwards, as Empty and SetKeyField do.
void Document::ReleaseKeyField_()
{
    if (m_pKeyField.IsNull())
        return;
    Private::LinkKeyFieldReceivers(*m_pKeyField, m_KeyFieldReceiver, m_KeyFieldValueReceiver, false);
    m_pKeyField.Reset();
}

DocumentPtr Document::Self()
{
    DocumentPtr self;
    self.Attach(this, true);
    return self;
}

DocumentPtrC Document::Self() const
{
    return const_cast<Document*>(this)->Self();
}

// Callable on a const volatile document, because a caller must be able to reach the mutex before
// it holds the lock. Only the address is taken; nothing of the document's state is read.
Holdwell::ThreadMutex* Document::GetSyncObject() const volatile
{
    return const_cast<Holdwell::ThreadMutex*>(&m_SyncObject);
}

Holdwell::ThreadMutex* GetSyncObject(const volatile Document* document)
{
    return document ? document->GetSyncObject() : nullptr;
}

Chronel::TimeSpan Document::GetWaitTimeout()
{
    // Built on the first call and shared by all documents: a wait of 30 seconds. The language
    // makes the first call run once even when several threads arrive together.
    static const Chronel::TimeSpan timeout = [] {
        Chronel::TimeSpan span;
        span.SetAsSeconds(30.0);
        return span;
    }();
    return timeout;
}

Holdwell::AutoPtr<DocNodeTree> Document::GetDocNodes()
{
    return m_DocNodes.Self();
}

Holdwell::AutoPtrC<DocNodeTree> Document::GetDocNodes() const
{
    return const_cast<DocNodeTree&>(m_DocNodes).Self();
}

// ---- root block and blocks ----------------------------------------------------------------

bool Document::CanContainRootBlock(const BlockPtrC& block) const
{
    // This test stands before the one for null on purpose of order: without a definition even a
    // null block is accepted, with one it is refused.
    if (m_pDocumentDef.IsNull())
        return true;
    if (block.IsNull())
        return false;
    // The present root is accepted without a look at its definition.
    if (block.Get() == m_pRootBlock.Get())
        return true;
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = m_pDocumentDef->GetRootBlockDef();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef = block->GetBlockDef();
    if (blockDef.Get() == rootDef.Get())
        return true;
    // Another definition is let through only when both have the same segment ID and the block
    // itself says it can be transformed to the root's definition. A missing definition on one side
    // refuses; missing on both sides has already passed as equal.
    if (blockDef.IsNull() || rootDef.IsNull() || blockDef->CompareSegmentID(rootDef) != 0)
        return false;
    return block->CanTransformToBlockDef(rootDef);
}

BlockPtr Document::CreateRootBlock(const BlockDefPtrC& blockDef)
{
    // Empty drops the document definition along with the nodes, so a definition set before this
    // call does not last through it.
    Empty();
    return CreateBlock(blockDef, DocNodeInsertSpec(&m_DocNodes, nullptr, DocNodeLocation(), false));
}

void Document::SetRootBlock(BlockPtr& block)
{
    // Also leaves when both are null. Without this test the Clear below would take out the very
    // block that is to be set.
    if (block.Get() == m_pRootBlock.Get())
        return;
    // Clears the nodes alone. The definition stays, unlike with Empty, and MoveDocumentContentFrom
    // relies on this when it sets the definition first.
    m_DocNodes.Clear();
    if (block.IsNull())
        return;
    DocNodeLocation location;
    block->MoveTo_(DocNodeInsertSpec(&m_DocNodes, nullptr, DocNodeLocation(), false), location);
    // Comes after the move, since SetKeyField throws while there is no root. It is called for a
    // block without a key field too, so that the link to an earlier one goes and the key is
    // computed again.
    SetKeyField(block->GetKeyField().IsNull() ? FieldPtr() : block->GetKeyField());
}

// The place must belong to this document's own tree. Two short ways of joining are tried first; if
// neither applies or the tree declines, the block goes in by the full MoveTo_.
BlockPtr Document::CreateBlock(const BlockDefPtrC& blockDef, const DocNodeInsertSpec& place)
{
    if (place.m_pTree == nullptr)
        Faulter::ThrowAssertException("pTree != NULL", kFile, __LINE__);
    if (place.m_pTree != &m_DocNodes)
        Faulter::ThrowAssertException("&m_DocNodes == pTree", kFile, __LINE__);
    BlockPtr block(new Block(blockDef, IsThreadSafe()));
    // A block made behind every child of its parent (as a reader makes them) joins the
    // way a read field does when nothing takes notice of the announcements of a move.
    if (DocNode* parent = place.m_pParent; parent && parent->GetTree() == &m_DocNodes && !place.m_bBefore) {
        const auto& children = parent->GetChildren();
        // True for a parent without children when no location is given, or for a location at the
        // last child. With children A and B, a place behind B takes the short way, and a place
        // behind A goes through MoveTo_.
        const bool behindAll =
            children.IsEmpty() ? !place.m_Location.IsValid()
                               : place.m_Location.IsValid() && place.m_Location.BelongsTo(children) &&
                                     place.m_Location.cref_At().Get() == children.GetLast().cref_At().Get();
        if (behindAll && Private::AppendLoaded(parent, DocNodePtr(block)))
            return block;
    } else if (!parent && m_DocNodes.GetRoots().IsEmpty() && !place.m_Location.IsValid()) {
        // The root of an empty tree (as a reader makes it) joins as a loaded root. Of
        // the move's announce hooks only the tree's can refuse it: run here in their
        // place and order; the completion hooks do nothing for a block, and no hook
        // tells the document's receivers of a root.
        m_DocNodes.Adding(block.Get());
        m_DocNodes.RootAdding(block.Get());
        if (m_DocNodes.AppendLoadedRoot_(DocNodePtr(block)))
            return block;
    }
    // Reached with the block still outside the tree, as both short ways return at once when they
    // succeed.
    DocNodeLocation location;
    block->MoveTo_(place, location);
    return block;
}

int Document::GetBlockCount() const
{
    // Counts through Blocks_, so the holes left by blocks that have gone are closed first and not
    // counted.
    return m_pBlocks.IsNull() ? 0 : Blocks_().Count();
}

BlockPtr Document::GetBlock(int index) const
{
    if (m_pBlocks.IsNull())
        Faulter::ThrowAssertException("!m_pBlocks.IsEmpty()", "source\\KelmarDoc_Document", 125);
    // The index counts the list without holes, in the order of registration. A newly registered
    // block goes to the end, while one that leaves moves those behind it down by one.
    return Blocks_()[index];
}

// Closes the holes that UnregisterBlock_ leaves, at the next reading and in one pass. The list
// must exist; callers test that first. Even const methods may rewrite the list by way of this one,
// so threads that read at the same time need the document's lock.
BlockArray& Document::Blocks_() const
{
    BlockArray& blocks = *m_pBlocks;
    if (m_nBlockHoles == 0)
        return blocks;
    int kept = 0;
    for (int i = 0; i < blocks.Count(); ++i) {
        if (blocks[i].IsNull())
            continue;
        // Swapping keeps the order and moves a hole back. From A, hole, B, hole, C, the block B
        // goes to index 1 and C to index 2; kept ends at 3 and SetCount cuts off the two holes
        // behind them.
        if (kept != i)
            blocks[kept].Swap(blocks[i]);
        ++kept;
    }
    blocks.SetCount(kept);
    m_nBlockHoles = 0;
    // The hint named a position in the list before it was closed up and means nothing in the new
    // one.
    const_cast<Document*>(this)->m_nUnregisterHint = 0;
    return blocks;
}

bool Document::ContainsBlock(const BlockKey& key) const
{
    // Asks the key table, not the block list. A block registered without an indexed key is counted
    // by GetBlockCount but not found here until AddToKeyTables_ has filed it.
    return m_BlocksByKey.Find(key) != nullptr;
}

bool Document::FindBlockByKey(const BlockKey& key, BlockPtr& out)
{
    return m_BlocksByKey.Lookup(key, out);
}

bool Document::FindBlockByKey(const BlockKey& key, BlockPtrC& out) const
{
    // The table hands out non-const pointers, so the look-up needs one of its own. The result is
    // written to out on a miss as well.
    BlockPtr found;
    const bool result = m_BlocksByKey.Lookup(key, found);
    out = found;
    return result;
}

bool Document::FindBlockByKeyFieldValue(const String& value, BlockPtr& out)
{
    return m_BlocksByKeyFieldValue.Lookup(value, out);
}

bool Document::FindBlockByKeyFieldValue(const String& value, BlockPtrC& out) const
{
    BlockPtr found;
    const bool result = m_BlocksByKeyFieldValue.Lookup(value, found);
    out = found;
    return result;
}

void Document::GetBlockKeys(BlockKeyArray& out) const
{
    out.RemoveAll();
    if (m_pRootBlock.IsNull())
        return;
    // The root's key comes first, followed by those below it. Without a root the array stays
    // empty, whatever it held before.
    out.Add(m_pRootBlock->GetKey());
    m_pRootBlock->AppendDescendantBlockKeys(out);
}

void Document::CollectBlockKeys(BlockKeyArray& out) const
{
    out.RemoveAll();
    if (m_pRootBlock.IsNull())
        return;
    // Room for the blocks the document holds under their keys, which are mostly all of
    // them: the array does not grow key by key.
    out.Reserve(GetBlockCount());
    out.Add(m_pRootBlock->GetKey());
    m_pRootBlock->CollectDescendantBlockKeys(out);
}

void Document::CollectBlockTimeRanges(vosk::HashMapT<String, KelmarLtm::TimeRange>& out) const
{
    out.RemoveAll();
    for (int i = 0; i < GetBlockCount(); ++i) {
        // GetBlockCount in the loop's test has already closed the holes, so no entry met here is
        // null. The reference stays good as long as the loop body registers and removes no block.
        const BlockPtr& block = Blocks_()[i];
        out.Set(block->GetKey().GetText(), block->GetTimeRange());
    }
}

// Works out the smallest and largest key once and keeps them until InvalidateBlockKeyRange_ is
// called, as each change to the list or the key tables here does.
void Document::UpdateMinMaxBlockKeys()
{
    if (m_bBlockKeyRangeValid)
        return;
    // An empty key stands for none found yet, and it is what remains when the document has no
    // blocks.
    m_MinBlockKey = BlockKey();
    m_MaxBlockKey = BlockKey();
    for (int i = 0; i < GetBlockCount(); ++i) {
        const BlockKey key = Blocks_()[i]->GetKey();
        const String& text = key.GetText();
        // The result is below zero when the current key sorts before the other. The comparison is
        // binary, so the range follows character codes and not the sorting rules of a language.
        const auto compare = [&text](const BlockKey& other) {
            return Textura::StrCompareBinary(text.c_str(), text.Length(), other.GetText().c_str(),
                                             other.GetText().Length());
        };
        // Two separate tests, because the first key is both smallest and largest. For "b", "a",
        // "c" the minimum goes from b to a, and the maximum from b to c.
        if (m_MinBlockKey.IsEmpty() || compare(m_MinBlockKey) < 0)
            m_MinBlockKey = key;
        if (m_MaxBlockKey.IsEmpty() || compare(m_MaxBlockKey) > 0)
            m_MaxBlockKey = key;
    }
    m_bBlockKeyRangeValid = true;
}

// Each block goes into the list, but into the key tables only if it has an indexed key by now.
// Others are filed later through AddToKeyTables_.
void Document::RegisterBlock_(Block* block)
{
    if (m_pBlocks.IsNull()) {
        // Room for the few blocks of most documents at once, instead of a block for
        // each doubling.
        m_pBlocks = BlockArrayPtr(new BlockArray);
        m_pBlocks->Reserve(kFirstBlocksRoom);
    }
    m_pBlocks->Add(block->Self());
    if (block->HasIndexedKey_()) {
        m_BlocksByKey.Insert(block->Self());
        m_BlocksByKeyFieldValue.Insert(block->Self());
    }
    InvalidateBlockKeyRange_();
}

// Leaves a hole in place of the block, so that taking out a large subtree does not shift the list
// once per block. The caller must hold the block: its entry in the list is released before its
// keys are read for the tables.
void Document::UnregisterBlock_(Block* block)
{
    if (!m_pBlocks.IsNull()) {
        // A subtree leaves children first, its blocks near one another in the list:
        // the search starts where the last leaving block stood and widens to both sides.
        BlockArray& blocks = *m_pBlocks;
        const int count = blocks.Count();
        // The hint may lie behind the end of the list and is then set to the last entry. For an
        // empty list the start is -1, and neither side of the search reads an entry.
        const int start = m_nUnregisterHint < count ? m_nUnregisterHint : count - 1;
        // With 8 entries and the start at 5 the order is 5, 4, 6, 3, 7, 2, 1, 0. Reaching both
        // ends without a match is no error; the list simply stays as it is.
        for (int distance = 0; distance <= count; ++distance) {
            int found = -1;
            if (start - distance >= 0 && blocks[start - distance].Get() == block)
                found = start - distance;
            else if (distance > 0 && start + distance < count && blocks[start + distance].Get() == block)
                found = start + distance;
            if (found >= 0) {
                blocks[found].Reset();
                ++m_nBlockHoles;
                // The position stays valid for the next search, since a hole moves nothing.
                m_nUnregisterHint = found;
                break;
            }
            if (start - distance < 0 && start + distance >= count)
                break;
        }
    }
    RemoveFromKeyTables_(block);
    InvalidateBlockKeyRange_();
}

bool Document::AddToKeyTables_(Block* block)
{
    // One look-up by key both asks and files.
    const BlockPtr self = block->Self();
    // A key already taken ends the call with false before the second table is touched, so a
    // refused block leaves no entry by value behind.
    if (!m_BlocksByKey.Insert(self))
        return false;
    m_BlocksByKeyFieldValue.Insert(self);
    InvalidateBlockKeyRange_();
    return true;
}

// Compares the pointer and not just the key: when another block is filed under the same key, the
// answer is false.
bool Document::HoldsBlock_(const Block* block) const
{
    const BlockPtr* found = m_BlocksByKey.Find(block->GetKeyRef_());
    return found && found->Get() == block;
}

// Looks under the block's present key and value, so it must run before either changes. Afterwards
// the old entry would no longer be found.
void Document::RemoveFromKeyTables_(Block* block)
{
    // Only the block itself: an entry of equal key or value may be another's.
    m_BlocksByKey.RemoveBlock(block->GetKeyRef_(), block);
    m_BlocksByKeyFieldValue.RemoveBlock(block->GetKeyFieldValueRef_(), block);
    InvalidateBlockKeyRange_();
}

// ---- fields -------------------------------------------------------------------------------

vosk::IteratorT_<FieldPtr> Document::GetFieldsIterator() const
{
    // Document order without recursion: a node, its children first to last, then its
    // next sibling.
    std::vector<FieldPtr> fields;
    if (!m_pRootBlock.IsNull()) {
        std::vector<const DocNode*> pending;
        const auto pushChildren = [&pending](const DocNode* node) {
            // Goes from last to first, because the stack gives back what was pushed last. For a
            // root with field F1, block B holding F2, and field F3, the fields come out as F1, F2,
            // F3.
            for (auto it = node->GetChildren().GetLast(); it.IsValid(); it.Prev())
                pending.push_back(it.cref_At().Get());
        };
        pushChildren(m_pRootBlock.Get());
        while (!pending.empty()) {
            const DocNode* node = pending.back();
            pending.pop_back();
            // A block gives null here and is passed over, but its children are still pushed. The
            // children of a field are visited as well.
            if (const Field* field = node->AsField_())
                fields.push_back(const_cast<Field*>(field)->Self());
            pushChildren(node);
        }
    }
    // The iterator owns a list of counted pointers taken at this moment. Fields may be added or
    // removed during the walk without upsetting it; a removed one is still returned, a new one is
    // not.
    return vosk::MakeSnapshotIterator(std::move(fields));
}

void Document::GetFields(const vosk::InserterT_<const FieldPtr&>& out)
{
    // The parameter is const, and filling needs a copy that can be changed. Empty clears what the
    // target held before, even if the document has no fields.
    vosk::InserterT_<const FieldPtr&> target(out);
    target.Empty();
    for (auto it = GetFieldsIterator(); !it.AtEnd(); it.Next())
        target.Add(it.c_At());
}

void Document::GetFields(const vosk::InserterT_<const FieldPtrC&>& out) const
{
    vosk::InserterT_<const FieldPtrC&> target(out);
    target.Empty();
    for (auto it = GetFieldsIterator(); !it.AtEnd(); it.Next())
        target.Add(FieldPtrC(it.c_At()));
}

void Document::GetFields(FieldInserterBase& out) const
{
    const DocumentPtrC self = Self();
    out.BeginInsert(self);
    for (auto it = GetFieldsIterator(); !it.AtEnd(); it.Next())
        out.InsertField(FieldPtrC(it.c_At()));
    out.EndInsert(self);
}

// The first part of the path may name a block by its key, and the rest is then searched below that
// block. Otherwise the whole path is searched from the root. The result is reset first, so an
// early return leaves it null.
bool Document::FindFieldByPath(const String& path, FieldPtr& out, bool create)
{
    out.Reset();
    const char16_t* p = path.c_str();
    const int n = path.Length();
    int i = 0;
    while (i < n && Textura::IsSpace(p[i]))
        ++i;
    if (i < n && p[i] == u'/')
        ++i;
    if (i >= n)
        return false;
    const int tokenStart = i;
    while (i < n && p[i] != u'/')
        ++i;
    // For "/ABC/1" the token is "ABC". If a block has that key, it is asked for "/1"; if not, the
    // root gets "/ABC/1" unchanged, with its leading blanks and slash.
    const Textura::LightStringT<char16_t> token(p + tokenStart, i - tokenStart);
    if (Textura::ContainsOnlySpaces(token.c_str(), token.Length()))
        return false;
    BlockPtr block;
    if (FindBlockByKey(BlockKey(token), block))
        return block->FindDescendantField(Textura::LightStringT<char16_t>(p + i, n - i), out, create);
    return m_pRootBlock->FindDescendantField(path, out, create);
}

bool Document::FindFieldByPath(const String& path, FieldPtrC& out, bool create) const
{
    FieldPtr found;
    // The constness is cast away, so with create set to true even this const call may add a field
    // to the document.
    const bool result = const_cast<Document*>(this)->FindFieldByPath(path, found, create);
    out = found;
    return result;
}

void Document::CreateAllDefinedFields(const String& viewID)
{
    if (m_pRootBlock.IsNull())
        return;
    // The bracket lives until the method returns, so the report of the change below still falls
    // inside the update. The other methods that build or remove fields across the document follow
    // the same pattern.
    const Private::UpdateBracket update(this);
    m_pRootBlock->CreateAllDefinedFields(viewID, true);
    Changed(true);
}

void Document::CreateAllDefinedFields(const Holdwell::AutoPtrC<DynamicView>& view)
{
    if (m_pRootBlock.IsNull())
        return;
    const Private::UpdateBracket update(this);
    m_pRootBlock->CreateAllDefinedFields(view, true);
    Changed(true);
}

void Document::CreateAllDefinedFields_(const Holdwell::AutoPtrC<DynamicView>& view,
                                       std::vector<const Block*>& settled)
{
    if (m_pRootBlock.IsNull())
        return;
    const Private::UpdateBracket update(this);
    m_pRootBlock->CreateAllDefinedFields_(view, true, &settled);
    Changed(true);
}

void Document::RemoveEmptyFields()
{
    if (m_pRootBlock.IsNull())
        return;
    const Private::UpdateBracket update(this);
    m_pRootBlock->RemoveEmptyFields(true);
    Changed(true);
}

void Document::RemoveHierarchicalFields()
{
    if (m_pRootBlock.IsNull())
        return;
    const Private::UpdateBracket update(this);
    m_pRootBlock->RemoveHierarchicalFields(true);
    Changed(true);
}

void Document::GetFieldValues(const FieldPtrC& field, unsigned long language, StringArray& displayTexts,
                              StringArray& defaultValues, StringArray& values) const
{
    displayTexts.RemoveAll();
    defaultValues.RemoveAll();
    values.RemoveAll();
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
    if (fieldDef.IsNull())
        return;
    const Holdwell::CoPtrC<KelmarDef::IListSource> source = fieldDef->GetListSource(language);
    if (source.IsNull())
        return;
    void* object = nullptr;
    // A list source need not be able to list its values. A negative result means it does not offer
    // this interface, and the method returns with the arrays empty.
    if (const_cast<KelmarDef::IListSource*>(source.Get())
                ->QueryInterface(uuidT<KelmarDef::IEnumListSource>::uuid(), &object) < 0 ||
        !object)
        return;
    const Holdwell::CoPtrC<KelmarDef::IEnumListSource> list(static_cast<KelmarDef::IEnumListSource*>(object));
    if (list->GetValueCount() < 1)
        return;
    vosk::ArrayInserterT<String> inserter(&displayTexts);
    list->GetValues(inserter);
}

// ---- definitions and key ------------------------------------------------------------------

String Document::GetDocumentDefID() const
{
    return m_pDocumentDef->GetID();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Document::GetDefinitionSet() const
{
    return m_pDocumentDef.IsNull() ? Holdwell::CoPtrC<KelmarDef::IDefinitionSet>()
                                   : m_pDocumentDef->GetDefinitionSet();
}

Holdwell::CoPtr<KelmarDef::ITag> Document::GetKeyFieldTag() const
{
    if (m_pDocumentDef.IsNull())
        return Holdwell::CoPtr<KelmarDef::ITag>();
    const Holdwell::CoPtrC<KelmarDef::ITag> tag = m_pDocumentDef->GetKeyTag();
    return Holdwell::CoPtr<KelmarDef::ITag>(const_cast<KelmarDef::ITag*>(tag.Get()), true);
}

String Document::GetKeyFieldTagID() const
{
    const Holdwell::CoPtr<KelmarDef::ITag> tag = GetKeyFieldTag();
    // Empty when there is no definition or no key tag. MoveDocumentContentFrom takes that as a
    // document without a key field.
    return tag.IsNull() ? String() : tag->GetID();
}

void Document::SetKey(const DocKey& key)
{
    // Sets the key of the root block. It does not write m_Key, which UpdateKey derives from the
    // value of the key field.
    m_pRootBlock->SetKey(KelmarDef::DocKeyToRootBlockKey(key, GetDefinitionSet()));
}

// A null field is allowed and takes the link away. Any other must carry the key tag of the
// definition, so the definition has to be set first; without one, only a field without a tag
// passes.
void Document::SetKeyField(const FieldPtr& field)
{
    if (m_pRootBlock.IsNull())
        Faulter::ThrowAssertException("!m_pRootBlock.IsEmpty()", kFile, __LINE__);
    // The tags are compared in place: the definitions hold them meanwhile.
    if (!field.IsNull() &&
        Private::TagInPlace(*field) != (m_pDocumentDef.IsNull() ? nullptr : m_pDocumentDef->GetKeyTag_()))
        Faulter::ThrowAssertException("pField->GetTag() == GetKeyFieldTag()", kFile, __LINE__);
    // The old field is unlinked before the new one takes its place. Otherwise its messages would
    // go on reaching this document.
    ReleaseKeyField_();
    m_pKeyField = field;
    if (!m_pKeyField.IsNull()) {
        Private::LinkKeyFieldReceivers(*m_pKeyField, m_KeyFieldReceiver, m_KeyFieldValueReceiver, true);
    }
    UpdateKey();
}

KelmarDef::DocKey Document::GetKeyFromDocument() const
{
    // The key is empty if the field, its value or the definition is missing, since it needs both a
    // type and a number.
    if (m_pKeyField.IsNull() || m_pKeyField->ValueIsEmpty() || m_pDocumentDef.IsNull())
        return DocKey();
    return MakeDocKey(m_pDocumentDef->GetID(), m_pKeyField->GetValue());
}

KelmarDef::DocKey Document::GetLegacyKeyFromDocument() const
{
    if (m_pKeyField.IsNull() || m_pKeyField->ValueIsEmpty() || m_pDocumentDef.IsNull())
        return DocKey();
    // Through the ANSI code page and back: a character Windows-1252 cannot hold is "?".
    const Textura::StringT<char> narrowValue(m_pKeyField->GetValue());
    const Textura::StringT<char> narrowType(m_pDocumentDef->GetID());
    return MakeDocKey(String(narrowType), String(narrowValue));
}

String Document::GetKeyFieldValueFromDocument() const
{
    // The value as the field has it, with any blanks around it, unlike the trimmed one that goes
    // into the key.
    return m_pKeyField.IsNull() ? String() : m_pKeyField->GetValue();
}

// m_Key is a stored copy, so it has to be computed anew whenever the key field, its value or its
// definition changes. SetKeyField, Empty and the three handlers below do that.
void Document::UpdateKey()
{
    m_Key = GetKeyFromDocument();
}

void Document::KeyField_Changed(const ZEPT::Notifications::Message&)
{
    UpdateKey();
}

void Document::KeyField_DefinitionChanged(const ZEPT::Notifications::Message&)
{
    UpdateKey();
}

void Document::KeyField_ValueChanged(const ZEPT::Notifications::Message&)
{
    UpdateKey();
}

KelmarDef::BlockKey Document::GenerateKey(const BlockDefPtrC&) const
{
    return BlockKey();
}

// ---- dates, users and status --------------------------------------------------------------

Chronel::DateTime Document::GetCreationDate() const
{
    // This getter and those after it read from the root block. Without one they return a default
    // value and do not throw, unlike the setters.
    return m_pRootBlock.IsNull() ? Chronel::DateTime() : m_pRootBlock->GetCreationDate();
}

Chronel::DateTime Document::GetChangeDate() const
{
    return m_pRootBlock.IsNull() ? Chronel::DateTime() : m_pRootBlock->GetChangeDate();
}

KelmarUser::UserID Document::GetCreatorID() const
{
    return m_pRootBlock.IsNull() ? KelmarUser::UserID() : m_pRootBlock->GetCreatorID();
}

KelmarUser::UserID Document::GetChangerID() const
{
    return m_pRootBlock.IsNull() ? KelmarUser::UserID() : m_pRootBlock->GetChangerID();
}

KelmarUser::UserID Document::GetOwnerID() const
{
    return m_pRootBlock.IsNull() ? KelmarUser::UserID() : m_pRootBlock->GetOwnerID();
}

OwnershipHistoryPtrC Document::GetOwnershipHistory() const
{
    return m_pRootBlock.IsNull() ? OwnershipHistoryPtrC() : m_pRootBlock->GetOwnershipHistory();
}

namespace {

// The setters need a root to store their value in, so its absence raises an exception instead of
// losing the value unnoticed.
void CheckRootBlock(const BlockPtr& root)
{
    if (root.IsNull())
        Faulter::ThrowException(u"Document does not have root block");
}

} // namespace

void Document::SetCreationDate(const Chronel::DateTime& date)
{
    CheckRootBlock(m_pRootBlock);
    m_pRootBlock->SetCreationDate(date);
}

void Document::SetChangeDate(const Chronel::DateTime& date)
{
    CheckRootBlock(m_pRootBlock);
    m_pRootBlock->SetChangeDate(date);
}

void Document::SetCreatorID(const KelmarUser::UserID& id)
{
    CheckRootBlock(m_pRootBlock);
    m_pRootBlock->SetCreatorID(id);
}

void Document::SetChangerID(const KelmarUser::UserID& id)
{
    CheckRootBlock(m_pRootBlock);
    m_pRootBlock->SetChangerID(id);
}

void Document::SetOwnerID(const KelmarUser::UserID& id, bool record)
{
    CheckRootBlock(m_pRootBlock);
    m_pRootBlock->SetOwnerID(id, record);
}

void Document::SetDocumentStatus(DocumentStatusEnum status)
{
    // Setting the status it already has must not make the document dirty.
    if (status == m_DocumentStatus)
        return;
    m_DocumentStatus = status;
    SetDirtyState();
    // Under a dirty state lock the new status is kept but not marked as a change. Code that sets a
    // status without wanting it recorded holds a LockDirtyState around the call.
    if (!IsDirtyStateLocked())
        m_bStatusChanged = true;
}

// ---- titles and labels --------------------------------------------------------------------

String Document::GetTitle(int maxLength) const
{
    return m_pRootBlock.IsNull() ? String() : m_pRootBlock->GetTitle(maxLength);
}

FieldPtrC Document::GetTitleField1() const
{
    return m_pRootBlock.IsNull() ? FieldPtrC() : m_pRootBlock->GetTitleField1();
}

FieldPtrC Document::GetTitleField2() const
{
    return m_pRootBlock.IsNull() ? FieldPtrC() : m_pRootBlock->GetTitleField2();
}

FieldPtrC Document::GetTitleField3() const
{
    return m_pRootBlock.IsNull() ? FieldPtrC() : m_pRootBlock->GetTitleField3();
}

String Document::GetDisplayLabel(unsigned long language, int maxLength, DocumentProxyCache* cache) const
{
    return GetDisplayLabel_(m_pRootBlock, language, maxLength, cache);
}

String Document::GetDisplayLabel_(const BlockPtrC& block, unsigned long language, int,
                                  DocumentProxyCache*) const
{
    // A null block means the root, so a caller can ask for the label of the document itself.
    const BlockPtrC labelled = block.IsNull() ? BlockPtrC(m_pRootBlock) : block;
    if (labelled.IsNull())
        return String();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef = labelled->GetBlockDef();
    if (blockDef.IsNull())
        return String();
    // Language 0 stands for none chosen and is replaced by the language of the definition set. If
    // there is no such set, 0 goes on to the definition as it is.
    if (language == 0) {
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = blockDef->GetDefinitionSet();
        if (!set.IsNull())
            language = set->GetLanguage();
    }
    return blockDef->GetDisplayLabel(language);
}

// ---- storage ------------------------------------------------------------------------------

DocumentPtr Document::CreateClone() const
{
    // Gives a null pointer, as do the two copying methods after it, so a caller has to test the
    // result before using it.
    return DocumentPtr();
}

DocumentPtr Document::CreateCopy() const
{
    return DocumentPtr();
}

DocumentPtr Document::CreateGenerationCopy(const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>&, bool,
                                           bool) const
{
    return DocumentPtr();
}

bool Document::GetLookupArray(const FieldPtrC&, unsigned long, StringArray& displayTexts,
                              StringArray& keys) const
{
    // The results are cleared although the answer is false, so that a caller who reuses its arrays
    // does not see values of an earlier look-up. The other look-ups and selections below do the
    // same.
    displayTexts.RemoveAll();
    keys.RemoveAll();
    return false;
}

bool Document::GetLookupArray(const String&, const Holdwell::AutoPtrC<KelmarDef::FieldDef>&, unsigned long,
                              StringArray& displayTexts, StringArray& keys,
                              const Holdwell::CoPtrC<Askwell::IQuery>&) const
{
    displayTexts.RemoveAll();
    keys.RemoveAll();
    return false;
}

bool Document::GetLookupValue(const FieldPtrC&, unsigned long, String& value) const
{
    value.Empty();
    return false;
}

bool Document::GetLookupValue(const String&, const Holdwell::AutoPtrC<KelmarDef::FieldDef>&, unsigned long,
                              String& value) const
{
    value.Empty();
    return false;
}

void Document::SelectColumnValues(const BlockPtrC&, const String&, StringArray& values) const
{
    values.RemoveAll();
}

void Document::SelectSQL(const BlockPtrC&, const String&, vosk::Array2T<String>& rows,
                         StringArray& columns) const
{
    rows.Clear();
    columns.RemoveAll();
}

// ---- copying and emptying -----------------------------------------------------------------

void Document::DoUnsafeCopy(Document* source)
{
    // Neither locks nor tests the source. MoveDocumentContentFrom has locked this document and
    // checked the pointer by the time it calls this.
    m_DocumentStatus = source->m_DocumentStatus;
    m_bStatusChanged = source->m_bStatusChanged;
}

namespace {

void CopyStrings(const StringSet& from, StringSet& to)
{
    // The two sets must be different ones, as clearing the target would otherwise empty the source
    // before it is read.
    to.RemoveAll();
    for (auto it = from.GetFirst(); !it.AtEnd(); it.Next())
        to.Add(it.cref_At());
}

} // namespace

// Moves the tree rather than copying it: afterwards the root belongs to this document and the
// source has lost it. The source must be another document with a root block and a key field that
// can be found.
void Document::MoveDocumentContentFrom(Document* source)
{
    const WriteLock lock(this, kFile, __LINE__);
    if (source == nullptr)
        Faulter::ThrowAssertException("pSource != NULL", kFile, __LINE__);
    if (source == this)
        Faulter::ThrowAssertException("this != pSource", kFile, __LINE__);
    if (source->GetRootBlock().IsNull())
        Faulter::ThrowAssertException("!pSource->GetRootBlock().IsEmpty()", kFile, __LINE__);
    // The key field is looked for before anything moves, so that a source without one
    // leaves both documents as they were.
    FieldPtr sourceKeyField;
    const String keyTagID = source->GetKeyFieldTagID();
    if (keyTagID.IsEmpty() || !source->FindFieldByPath(keyTagID, sourceKeyField, false))
        Faulter::ThrowException(u"Cannot find document key field.");

    Empty();
    // Comes after Empty, which resets the definition, and before SetRootBlock, which checks the
    // tag of the key field against it.
    m_pDocumentDef = source->m_pDocumentDef;
    BlockPtr root = source->GetRootBlock();
    SetRootBlock(root);
    FieldPtr keyField;
    // Looked for again, now in this document, so that the field linked below is the one found by
    // its tag under the new root.
    if (!FindFieldByPath(GetKeyFieldTagID(), keyField, false))
        Faulter::ThrowException(u"Cannot find document key field.");
    SetKeyField(keyField);

    // State and key sets are taken over after the move, because Empty has cleared them on this
    // side and would wipe out anything copied earlier.
    m_bDirty = source->m_bDirty;
    m_DocumentStatus = source->m_DocumentStatus;
    m_bStatusChanged = source->m_bStatusChanged;
    CopyStrings(source->m_ChangedBlockKeys, m_ChangedBlockKeys);
    CopyStrings(source->m_CreatedBlockKeys, m_CreatedBlockKeys);
    CopyStrings(source->m_CreatedStatusLockedBlockKeys, m_CreatedStatusLockedBlockKeys);
    CopyStrings(source->m_DeletedBlockKeys, m_DeletedBlockKeys);
    CopyDynamicIndexData(*source);
    DoUnsafeCopy(source);
    Changed(true);
}

namespace {

// Whether an update bracket around the emptying of a document that holds no nodes,
// outside any other update, would do no more than drop the message held back and
// tell of the clear state at its end, as SetClearState tells of it without one:
// neither broadcaster would notice a lock, and nothing but a state message is held.
bool BracketOnlyDropsHeld(const ZEPT::Notifications::Broadcaster& changed,
                          const ZEPT::Notifications::Broadcaster& messages)
{
    if (changed.IsLockNoticed() || messages.IsLockNoticed())
        return false;
    // A held message about the clear or dirty state may be dropped, since Empty ends by setting
    // the clear state anyway. Any other held message calls for the full bracket.
    const ZEPT::Notifications::MessagePtrC held = messages.GetPendingMessage();
    return held.IsNull() || held->id == MID_KELMARDOC_DOCUMENT_CLEAR_STATE ||
           held->id == MID_KELMARDOC_DOCUMENT_DIRTY_STATE;
}

} // namespace

void Document::Empty()
{
    // MoveDocumentContentFrom already holds this lock when it calls Empty, so the lock must let
    // the same thread take it again.
    const WriteLock lock(this, kFile, __LINE__);
    // Without nodes nothing tells of its leaving, and a document being read is
    // emptied on its way in more than once: inside another update the bracket would
    // do nothing at all, and outside one mostly only drop what is held back.
    std::optional<Private::UpdateBracket> update;
    // Three cases: with nodes there is a bracket; without nodes but inside another update nothing
    // is needed; without either, the held message is cancelled directly if that has the same
    // effect, and otherwise a bracket is opened.
    if (!m_DocNodes.GetRoots().IsEmpty())
        update.emplace(this);
    else if (GetUpdateCount() == 0) {
        if (BracketOnlyDropsHeld(m_ChangedBroadcaster, m_Broadcaster))
            m_Broadcaster.CancelBroadcast();
        else
            update.emplace(this);
    }
    // Unlinked before the nodes go, so that their leaving sends nothing to the key handlers.
    // UpdateKey then finds no key field and makes the key empty.
    ReleaseKeyField_();
    UpdateKey();
    m_DocNodes.Clear();
    m_pDynamicPositiveWords.Reset();
    m_pDynamicStopWords.Reset();
    m_pDynamicSynonymSet.Reset();
    DropPersistentIndexTerms_();
    ClearBlockKeySets_();
    // Goes after the nodes, so code that runs while they leave still finds the definition in
    // place.
    m_pDocumentDef.Reset();
    InvalidateBlockKeyRange_();
    // Set after the content has gone, so that a dirty mark made by the removal does not remain on
    // the emptied document.
    SetClearState();
    m_nReferenceState = 1;
}

// ---- the error of empty required fields ---------------------------------------------------

EmptyRequiredFieldsErrorInfo::EmptyRequiredFieldsErrorInfo(const Textura::StringT<char>& message,
                                                           const Textura::StringT<char16_t>& path)
    : m_Message(message), m_Path(path)
{}

int EmptyRequiredFieldsErrorInfo::GetMessage(char* buffer, int bufferSize) const
{
    return Faulter::Private::CopyMessage(m_Message.c_str(), m_Message.Length(), buffer, bufferSize);
}

void EmptyRequiredFieldsErrorInfo::Write(Faulter::WriteStreamPtr stream) const
{
    // The name is taken from the type at run time and opens the text, which then reads as name, ":
    // Msg=", the quoted message, " Path=" and the quoted path.
    const std::string name = platform::TypeName(typeid(*this));
    Textura::StringT<char> text(name.c_str(), static_cast<int>(name.size()));
    text += ": Msg=";
    text += m_Message.SQuote();
    text += " Path=";
    // The stream gets narrow text, so the path is converted first. As with the legacy key, a
    // character the code page lacks does not survive this.
    text += Textura::StringT<char>(m_Path).SQuote();
    stream->Write(text.c_str(), text.Length());
}

} // namespace KelmarDoc
