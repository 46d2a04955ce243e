// The document's update bracket, messages, dirty state, block-key sets and the hooks
// through which blocks and fields report changes of the tree.
//
// Update bracket: the outermost BeginUpdate locks the changed broadcaster, then the
// notification broadcaster (each holds back its last broadcast while locked). The
// outermost EndUpdate carries out the last Changed request (true: the changed
// message, held; false: the notification broadcaster's held message dropped), then
// drops the notification broadcaster's held message, turning it into a change when
// it was a tree or index-term message, sends the pending dirty or clear message, and
// unlocks the changed broadcaster, which delivers the held changed message once.
#include <kelmardoc_document.h>

#include "documents/kelmardoc_nodehelpers.h"

#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_document";

} // namespace

// The ids are variables filled by calls at program initialisation, so they cannot be case labels
// and have to be compared at run time, as the handlers below do.
int MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDING = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_REMOVED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_CHANGED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_FIELD_CHILD_ADDED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_FIELD_CHILD_REMOVED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_FIELD_VALUE_CHANGED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_INDEXTERMS_COLLECTION_CHANGED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_INDEXTERM_ADDED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_INDEXTERM_REMOVED = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_CLEAR_STATE = ZEPT::Notifications::GenerateMessageID();
int MID_KELMARDOC_DOCUMENT_DIRTY_STATE = ZEPT::Notifications::GenerateMessageID();

// The message names the document first and carries the values in the order given: a call with
// parent and child yields the document, then a list of those two. Nothing is built when nobody
// listens.
template <class... V>
void Document::Notify_(int id, const V&... values)
{
    if (!m_Broadcaster.IsHeard())
        return;
    ZEPT::VariantValueArray more;
    (more.Add(ZEPT::VariantValue(values)), ...);
    m_Broadcaster._Broadcast(ZEPT::Notifications::Message(id, ZEPT::VariantValue(Self()), more));
}

// The messages of the index data, which have a unit of their own.
template void Document::Notify_<>(int id);
// The template's body is in this unit only, so another unit can use just the value types
// instantiated here; a message with a new type needs a line of its own.
template void Document::Notify_<IIndexTermPtr>(int id, const IIndexTermPtr& term);

// ---- receivers and the update bracket -----------------------------------------------------

void Document::RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool link)
{
    m_ChangedBroadcaster.RegisterReceiver(receiver, link);
}

void Document::RegisterReceiver_Messages(ZEPT::Notifications::Receiver* receiver, bool link)
{
    m_Broadcaster.RegisterReceiver(receiver, link);
}

// Calls nest and each needs its EndUpdate. After two calls GetUpdateCount gives 2, and the first
// EndUpdate only brings it to 1; the held messages wait for the second.
void Document::BeginUpdate()
{
    m_UpdateLock.Lock();
}

void Document::EndUpdate()
{
    m_UpdateLock.UnLock();
}

int Document::GetUpdateCount() const
{
    return m_UpdateLock.GetLockCount();
}

void Document::Changed(bool execute)
{
    m_UpdateLock.Execute(execute);
    // With the state at 1, DoFieldValueChanged no longer asks a field whether it is a reference
    // key. This happens for a cancelled change too.
    m_nReferenceState = 1;
}

void Document::DoChanged()
{
    // The broadcaster's handler of the broadcast only raises OnChanged: without it
    // bound and with nobody else to hear the broadcaster (a document being read), the
    // message would reach no one, now or when the update lets it go.
    if (OnChanged.IsEmpty() && !m_ChangedBroadcaster.IsHeardBesidesBroadcastHandler())
        return;
    // While InternalChange_UnLock runs, the changed broadcaster is still locked, so this message
    // is held and a second one takes its place. An executed request followed by a held index-term
    // message therefore makes two calls here but one delivery.
    m_ChangedBroadcaster._Broadcast(
        ZEPT::Notifications::Message(MID_KELMARDOC_DOCUMENT_CHANGED, ZEPT::VariantValue(Self())));
}

void Document::Changed_Broadcast(const ZEPT::Notifications::Broadcaster*,
                                 const ZEPT::Notifications::Message& message)
{
    // This broadcaster is meant for one message only; another id sent through it raises instead of
    // passing for a change.
    if (message.id != MID_KELMARDOC_DOCUMENT_CHANGED)
        Faulter::ThrowAssertException("msg.GetID() == MID_KELMARDOC_DOCUMENT_CHANGED", kFile, __LINE__);
    OnChanged(this);
}

void Document::InternalChange_Lock(const ZEPT::LockEvent*)
{
    m_ChangedBroadcaster.Lock(kFile, __LINE__);
    // Either both broadcasters end up locked or neither does: if the second lock raises, the first
    // is undone before the error goes on.
    try {
        m_Broadcaster.Lock(kFile, __LINE__);
    } catch (...) {
        m_ChangedBroadcaster.CancelAndUnLock();
        throw;
    }
}

void Document::InternalChange_Execute(const ZEPT::LockEvent*)
{
    DoChanged();
}

void Document::InternalChange_Cancel(const ZEPT::LockEvent*)
{
    // Only the notification broadcaster's message is dropped, so InternalChange_UnLock finds
    // nothing there to turn into a change. A pending dirty or clear message is kept apart in
    // m_PendingStateMessage and still goes out.
    m_Broadcaster.CancelBroadcast();
}

void Document::InternalChange_UnLock(const ZEPT::LockEvent*)
{
    // This has to be read before the next line, which discards the message; afterwards there would
    // be no way to tell that a tree or index-term message had been held.
    const ZEPT::Notifications::MessagePtrC held = m_Broadcaster.GetPendingMessage();
    m_Broadcaster.CancelAndUnLock();
    // Taken and reset before any receiver runs, so an error raised below does not leave an old
    // state message for the next update.
    const int pending = m_PendingStateMessage;
    m_PendingStateMessage = 0;
    try {
        // Dirty and clear messages report a state, not a change of the content, so holding one of
        // them does not by itself cause a changed message.
        if (!held.IsNull() && held->id != MID_KELMARDOC_DOCUMENT_DIRTY_STATE &&
            held->id != MID_KELMARDOC_DOCUMENT_CLEAR_STATE)
            DoChanged();
        if (pending == 1)
            Notify_(MID_KELMARDOC_DOCUMENT_DIRTY_STATE);
        else if (pending == 2)
            Notify_(MID_KELMARDOC_DOCUMENT_CLEAR_STATE);
    } catch (...) {
        m_ChangedBroadcaster.CancelAndUnLock(); // a receiver raised: no changed message
        throw;
    }
    // Comes last so that receivers hear of the dirty or clear state before they hear of the
    // change.
    m_ChangedBroadcaster.UnLock();
}

// ---- dirty state --------------------------------------------------------------------------

void Document::SetDirtyState()
{
    // While the dirty state is locked, the flag keeps its value and no message is sent or noted.
    if (IsDirtyStateLocked())
        return;
    m_bDirty = true;
    // Inside an update only the latest state is noted, 1 for dirty and 2 for clear. SetDirtyState
    // followed by SetClearState leaves 2, so the outermost EndUpdate sends the clear message
    // alone.
    if (GetUpdateCount() > 0)
        m_PendingStateMessage = 1;
    else
        Notify_(MID_KELMARDOC_DOCUMENT_DIRTY_STATE);
}

void Document::SetClearState()
{
    if (IsDirtyStateLocked())
        return;
    m_bDirty = false;
    m_bStatusChanged = false;
    // The block list can have empty slots, which are passed over. The blocks are cleared before
    // the message, so a receiver does not meet blocks still waiting for their turn.
    for (int i = 0; i < GetBlockCount(); ++i) {
        const BlockPtr& block = Blocks_()[i];
        if (!block.IsNull())
            block->SetClearState();
    }
    ClearBlockKeySets_();
    if (GetUpdateCount() > 0)
        m_PendingStateMessage = 2;
    else
        Notify_(MID_KELMARDOC_DOCUMENT_CLEAR_STATE);
}

// ---- block-key sets -----------------------------------------------------------------------

void Document::ClearBlockKeySets_()
{
    m_ChangedBlockKeys.RemoveAll();
    m_CreatedBlockKeys.RemoveAll();
    // The locked keys go as well, so a key that AddBlockToCreatedCollection had to pass over is
    // accepted again after a clear.
    m_CreatedStatusLockedBlockKeys.RemoveAll();
    m_DeletedBlockKeys.RemoveAll();
}

namespace {

// The block and every block below it, the block first; without recursion.
template <class Visit>
void ForEachBlock(const Block* top, Visit visit)
{
    std::vector<const Block*> pending{top};
    while (!pending.empty()) {
        const Block* block = pending.back();
        pending.pop_back();
        visit(block);
        // Children are pushed last to first because the stack hands back the newest entry. For
        // children A and B, B is pushed before A, so A and everything below it are visited before
        // B.
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i)
            pending.push_back(block->GetChildBlock(i).Get());
    }
}

void CheckBlock(const BlockPtrC& block)
{
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
}

} // namespace

void Document::RemoveKeys_(StringSet& set, const Block* block, bool withDescendants)
{
    if (!withDescendants) {
        set.Remove(block->GetKey().GetText());
        return;
    }
    ForEachBlock(block, [&set](const Block* b) { set.Remove(b->GetKey().GetText()); });
}

void Document::AddBlockToChangedCollection(const BlockPtrC& block, bool withAncestors)
{
    CheckBlock(block);
    if (block->GetDocument_() != this)
        Faulter::ThrowAssertException("pBlock->GetDocument() == Self()", kFile, __LINE__);
    // A block reported as changed counts as present again, so its key and those of all blocks
    // below it leave the deleted set. The created set is left alone, and a key may be in both the
    // created and the changed set.
    RemoveKeys_(m_DeletedBlockKeys, block.Get(), true);
    if (!block->KeyIsEmpty())
        m_ChangedBlockKeys.Add(block->GetKey().GetText());
    if (!withAncestors)
        return;
    // An ancestor without a key is passed over but does not end the climb: for a block C in a
    // keyless block in A, the keys of C and A are added.
    for (const Block* parent = block->GetParentBlock_(); parent; parent = parent->GetParentBlock_()) {
        if (!parent->KeyIsEmpty())
            m_ChangedBlockKeys.Add(parent->GetKey().GetText());
    }
}

// Takes in the block and all blocks below it, except those without a key and those whose created
// status is locked. A key in the deleted set stays there; AddBlockToChangedCollection is what
// takes it out.
void Document::AddBlockToCreatedCollection(const BlockPtrC& block)
{
    CheckBlock(block);
    ForEachBlock(block.Get(), [this](const Block* b) {
        if (b->KeyIsEmpty())
            return;
        const String key = b->GetKey().GetText();
        if (!m_CreatedStatusLockedBlockKeys.Contains(key))
            m_CreatedBlockKeys.Add(key);
    });
}

// A deleted key leaves the changed and created sets, so a block created and then deleted since the
// last clear is listed as deleted only. The walk follows the child links, so blocks already
// detached from this one are not reached.
void Document::AddBlockToDeletedCollection(const BlockPtrC& block)
{
    CheckBlock(block);
    ForEachBlock(block.Get(), [this](const Block* b) {
        const String key = b->GetKey().GetText();
        m_ChangedBlockKeys.Remove(key);
        m_CreatedBlockKeys.Remove(key);
        m_DeletedBlockKeys.Add(key);
    });
}

void Document::RemoveBlockFromChangedCollection(const BlockPtrC& block, bool withDescendants)
{
    CheckBlock(block);
    RemoveKeys_(m_ChangedBlockKeys, block.Get(), withDescendants);
}

void Document::RemoveBlockFromCreatedCollection(const BlockPtrC& block, bool withDescendants)
{
    CheckBlock(block);
    RemoveKeys_(m_CreatedBlockKeys, block.Get(), withDescendants);
}

void Document::RemoveBlockFromDeletedCollection(const BlockPtrC& block, bool withDescendants)
{
    CheckBlock(block);
    RemoveKeys_(m_DeletedBlockKeys, block.Get(), withDescendants);
}

bool Document::BelongsToChangedCollection(const BlockPtrC& block) const
{
    // A null block simply does not belong, whereas the add and remove methods above raise on one.
    return !block.IsNull() && m_ChangedBlockKeys.Contains(block->GetKey().GetText());
}

bool Document::IsCreatedBlockStatusLocked(const BlockKey& key) const
{
    return m_CreatedStatusLockedBlockKeys.Contains(key.GetText());
}

namespace {

vosk::IteratorT_<Textura::StringT<char16_t>> Keys(const StringSet& set)
{
    return vosk::IteratorT_<Textura::StringT<char16_t>>(set.GetFirst());
}

} // namespace

vosk::IteratorT_<Textura::StringT<char16_t>> Document::GetChangedBlockKeys() const
{
    return Keys(m_ChangedBlockKeys);
}

vosk::IteratorT_<Textura::StringT<char16_t>> Document::GetCreatedBlockKeys() const
{
    return Keys(m_CreatedBlockKeys);
}

vosk::IteratorT_<Textura::StringT<char16_t>> Document::GetDeletedBlockKeys() const
{
    return Keys(m_DeletedBlockKeys);
}

// ---- the tree hooks -----------------------------------------------------------------------

namespace {

void CheckChild(const DocNodePtr& child)
{
    if (child.IsNull())
        Faulter::ThrowAssertException("!pDocNode.IsEmpty()", kFile, __LINE__);
}

// A child that makes its parent dirty: a block, or a field that is not empty.
bool Dirties(const DocNode& child)
{
    const Field* field = child.AsField_();
    return !field || !field->IsEmpty();
}

bool Dirties(const DocNodePtr& child)
{
    return Dirties(*child);
}

} // namespace

// True when a single announcement would be wasted: an update replaces it with one change, a locked
// broadcaster holds back just its last message, or nobody is listening.
bool Document::AnnouncementsSuperseded_() const
{
    return GetUpdateCount() > 0 || m_Broadcaster.IsLocked() || !m_Broadcaster.IsHeard();
}

void Document::DoBlockChildAdding(const BlockPtr& parent, const DocNodePtr& child)
{
    // Inside an update the separate message gives way to a change request, which ends in one
    // changed message however many children arrive.
    if (GetUpdateCount() > 0) {
        Changed(true);
        return;
    }
    CheckChild(child);
    Notify_(MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDING, parent, child);
}

// The event counts here because DoBlockChildAdded raises it at once, even during an update, so a
// locked broadcaster alone does not make an arrival go unnoticed. An update needs no test of its
// own, since it locks the broadcaster.
bool Document::ArrivalMessagesSuperseded_() const
{
    return OnBlockChildAdded.IsEmpty() && m_Broadcaster.IsLocked();
}

// Kept apart from DoBlockChildAdded so that a caller can pass false for announce there and send
// the message later. The listening test comes first to avoid making the pointers for nobody.
void Document::AnnounceBlockChildAdded_(Block* parent, DocNode* child)
{
    if (GetUpdateCount() == 0 && m_Broadcaster.IsHeard())
        Notify_(MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDED, parent->Self(), child->Self());
}

void Document::DoBlockChildAdded(Block* parent, DocNode* child, bool announce)
{
    if (!child)
        Faulter::ThrowAssertException("!pDocNode.IsEmpty()", kFile, __LINE__);
    // An empty field leaves the document and the block as clean as they were, but its arrival is
    // still reported below.
    if (Dirties(*child)) {
        SetDirtyState();
        parent->SetDirtyState();
    }
    if (!OnBlockChildAdded.IsEmpty())
        OnBlockChildAdded(this, parent->Self(), child->Self());
    // The announce flag matters only outside an update; inside one the change is requested
    // whatever its value.
    if (GetUpdateCount() > 0)
        Changed(true);
    else if (announce)
        AnnounceBlockChildAdded_(parent, child);
}

void Document::DoBlockChildRemoving(const BlockPtr& parent, const DocNodePtr& child)
{
    // Asked before the removal, so a refusal raises while the child is still in place and no dirty
    // state or message has been produced.
    if (!CanRemoveBlockChild(parent, child))
        Faulter::ThrowException(u"Could not remove child node in block.");
}

void Document::DoBlockChildRemoved(const BlockPtr& parent, const DocNodePtr& child)
{
    CheckChild(child);
    if (Dirties(child)) {
        SetDirtyState();
        parent->SetDirtyState();
    }
    OnBlockChildRemoved(this, parent, child);
    if (GetUpdateCount() > 0)
        Changed(true);
    else
        Notify_(MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_REMOVED, parent, child);
}

void Document::DoFieldChildAdded(const FieldPtr& parent, const DocNodePtr& child)
{
    CheckChild(child);
    if (Dirties(child)) {
        SetDirtyState();
        // A field passes the dirty state on to the block it belongs to, where the block hooks mark
        // the parent directly.
        parent->SetDirtyStateForBlock();
    }
    OnFieldChildAdded(this, parent, child);
    if (GetUpdateCount() > 0)
        Changed(true);
    else
        Notify_(MID_KELMARDOC_DOCUMENT_FIELD_CHILD_ADDED, parent, child);
}

void Document::DoFieldChildRemoving(const FieldPtr& parent, const DocNodePtr& child)
{
    if (!CanRemoveFieldChild(parent, child))
        Faulter::ThrowException(u"Could not remove child node in field.");
}

void Document::DoFieldChildRemoved(const FieldPtr& parent, const DocNodePtr& child)
{
    CheckChild(child);
    if (Dirties(child)) {
        SetDirtyState();
        parent->SetDirtyStateForBlock();
    }
    OnFieldChildRemoved(this, parent, child);
    if (GetUpdateCount() > 0)
        Changed(true);
    else
        Notify_(MID_KELMARDOC_DOCUMENT_FIELD_CHILD_REMOVED, parent, child);
}

bool Document::CanRemoveBlockChild(const BlockPtrC& parent, const DocNodePtrC& child) const
{
    // The answer starts as true and is handed to the event, so removal is allowed unless a handler
    // says otherwise, and also when no handler is bound.
    bool answer = true;
    OnCanRemoveBlockChild(const_cast<Document*>(this), answer, parent, child);
    return answer;
}

bool Document::CanRemoveFieldChild(const FieldPtrC& parent, const DocNodePtrC& child) const
{
    bool answer = true;
    OnCanRemoveFieldChild(const_cast<Document*>(this), answer, parent, child);
    return answer;
}

void Document::DoFieldValueChanged(const FieldPtr& field, const String& oldValue)
{
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    // A value change of a key-tag field reaches its block's key, the block's current
    // key field included (its key follows the value).
    if (Block* block = field->GetParentBlock_()) {
        // An empty tag ID means the block names no key field, so it must not be compared with the
        // field's own. The key is settled here, before the messages below, so receivers already
        // see the new one.
        const String keyTagID = block->GetKeyFieldTagID();
        if (!keyTagID.IsEmpty() && field->CompareTagID(keyTagID) == 0)
            block->SetKeyField(field);
    }
    // Raised only once: the definition's reference-key test is no cheap question to
    // ask of every value.
    if (m_nReferenceState != 1 && field->IsReferenceKey())
        m_nReferenceState = 1;
    // There is no test for an empty field as in the child hooks: emptying a field is a change of
    // value like any other.
    SetDirtyState();
    field->SetDirtyStateForBlock();
    // The old value reaches receivers only outside an update; inside one they learn just that
    // something changed.
    if (GetUpdateCount() > 0)
        Changed(true);
    else
        Notify_(MID_KELMARDOC_DOCUMENT_FIELD_VALUE_CHANGED, field, oldValue);
}

// Reports a block before the blocks below it, each with its direct parent. For a child X holding
// Y, the calls are parent with X, then X with Y. Fields inside a block are not reported.
void Document::RecursiveBlockChildAdding(const BlockPtr& parent, const DocNodePtr& child)
{
    DoBlockChildAdding(parent, child);
    if (Block* block = child->AsBlock_()) {
        // Holds the block while its children are reported, since receivers run in the middle of
        // this loop.
        const BlockPtr self = block->Self();
        for (int i = 0; i < block->GetChildBlockCount(); ++i)
            RecursiveBlockChildAdding(self, DocNodePtr(block->GetChildBlock(i)));
    }
}

// Goes from a block to its child blocks and from a field to its child fields, but not from a block
// to its fields. Each node is reported before those below it, so receivers know a parent before
// its children.
void Document::RecursiveBlockChildAdded(const BlockPtr& parent, const DocNodePtr& child)
{
    DoBlockChildAdded(parent.Get(), child.Get());
    if (Block* block = child->AsBlock_()) {
        const BlockPtr self = block->Self();
        for (int i = 0; i < block->GetChildBlockCount(); ++i)
            RecursiveBlockChildAdded(self, DocNodePtr(block->GetChildBlock(i)));
    } else if (Field* field = child->AsField_()) {
        const FieldPtr self = field->Self();
        for (int i = 0; i < field->GetChildFieldCount(); ++i)
            RecursiveFieldChildAdded(self, DocNodePtr(field->GetChildField(i)));
    }
}

void Document::RecursiveFieldChildAdded(const FieldPtr& parent, const DocNodePtr& child)
{
    // The field itself comes first, then its child fields with it as their parent; a child that is
    // not a field ends the descent.
    DoFieldChildAdded(parent, child);
    if (Field* field = child->AsField_()) {
        const FieldPtr self = field->Self();
        for (int i = 0; i < field->GetChildFieldCount(); ++i)
            RecursiveFieldChildAdded(self, DocNodePtr(field->GetChildField(i)));
    }
}

} // namespace KelmarDoc
