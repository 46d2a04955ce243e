// A block's stamps (creation and change, creator, changer, owner) and its ownership
// history.
//
// A child block without a stamp of its own answers the stamp of its document's root
// block. A block without history is taken to have had one owner since its creation:
// the history, when first needed, starts with that implicit item.
#include <kelmardoc_block.h>

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_block";

using String = Textura::StringT<char16_t>;

// The root block whose stamp a child block without one of its own answers; null
// when the block answers its own.
const Block* StampSource(const Block& block, bool unset)
{
    if (!unset || !block.GetParent_())
        return nullptr;
    const Document* document = block.GetDocument_();
    return document && document->HasRootBlock() ? document->GetRootBlock().Get() : nullptr;
}

// The history of a block that has none: one open item, its owner since its creation.
OwnershipHistoryPtr ImplicitHistory(const Block& block)
{
    OwnershipHistoryPtr history(new OwnershipHistory);
    history->AddItem(block.GetOwnerID(), block.GetCreationDate(), Chronel::DateTime());
    return history;
}

} // namespace

const Chronel::DateTime& Block::GetCreationDateRef() const
{
    const Block* root = StampSource(*this, m_CreationDate.IsEmpty());
    return root && root != this ? root->GetCreationDateRef() : m_CreationDate;
}

const KelmarUser::UserID& Block::GetCreatorIDRef() const
{
    const Block* root = StampSource(*this, m_CreatorID.Get().IsEmpty());
    return root && root != this ? root->GetCreatorIDRef() : m_CreatorID;
}

const Chronel::DateTime& Block::GetChangeDateRef() const
{
    const Block* root = StampSource(*this, m_ChangeDate.IsEmpty());
    return root && root != this ? root->GetChangeDateRef() : m_ChangeDate;
}

const KelmarUser::UserID& Block::GetChangerIDRef() const
{
    const Block* root = StampSource(*this, m_ChangerID.Get().IsEmpty());
    return root && root != this ? root->GetChangerIDRef() : m_ChangerID;
}

const KelmarUser::UserID& Block::GetOwnerIDRef() const
{
    const Block* root = StampSource(*this, m_OwnerID.Get().IsEmpty());
    return root && root != this ? root->GetOwnerIDRef() : m_OwnerID;
}

void Block::SetOwnerID(const KelmarUser::UserID& id, bool record)
{
    // The recording would make the implicit history of the present owner and end it
    // with that owner again: an item as the implicit one, which stays so while the
    // owner and the creation date are the block's own and unchanged. (A read of a
    // stored document records its owner this way, every time.)
    if (record && m_pOwnershipHistory.IsNull() && !id.Get().IsEmpty() && id.Get() == m_OwnerID.Get() &&
        !m_CreationDate.IsEmpty()) {
        m_bImplicitHistoryKept = true;
        return;
    }
    KeepImplicitHistory_();
    OwnershipHistoryPtr history;
    if (record)
        history = _GetOwnershipHistory();
    m_OwnerID = id;
    if (!record || id.Get().IsEmpty())
        return;
    if (history.IsNull())
        Faulter::ThrowAssertException("!pHistory.IsEmpty()", kFile, __LINE__);
    history->RecordOwnershipChange(id);
}

OwnershipHistoryPtr Block::_GetOwnershipHistory()
{
    m_bImplicitHistoryKept = false;
    if (m_pOwnershipHistory.IsNull())
        m_pOwnershipHistory = ImplicitHistory(*this);
    return m_pOwnershipHistory;
}

void Block::MakeKeptHistory_()
{
    _GetOwnershipHistory();
}

// A read keeps nothing: a block without history answers a history of its implicit
// item and stays as it was (an empty block stays empty).
OwnershipHistoryPtrC Block::_GetOwnershipHistory() const
{
    return m_pOwnershipHistory.IsNull() ? OwnershipHistoryPtrC(ImplicitHistory(*this))
                                        : OwnershipHistoryPtrC(m_pOwnershipHistory);
}

OwnershipHistoryPtrC Block::GetOwnershipHistory() const
{
    return _GetOwnershipHistory();
}

void Block::AddOwnershipHistoryItem(const KelmarUser::UserID& owner, const Chronel::DateTime& start,
                                    const Chronel::DateTime& end)
{
    KeepImplicitHistory_();
    if (m_pOwnershipHistory.IsNull())
        m_pOwnershipHistory = OwnershipHistoryPtr(new OwnershipHistory);
    m_pOwnershipHistory->AddItem(owner, start, end);
}

bool Block::IsOwnershipHistoryEmpty() const
{
    if (m_pOwnershipHistory.IsNull() || m_pOwnershipHistory->IsEmpty())
        return true;
    if (m_pOwnershipHistory->GetCount() > 1)
        return false;
    const OwnershipHistoryItemPtrC item =
        static_cast<const OwnershipHistory&>(*m_pOwnershipHistory).GetItem(0);
    if (item.IsNull())
        Faulter::ThrowAssertException("!pItem.IsEmpty()", kFile, __LINE__);
    return KelmarUser::CompareIDs(item->GetOwnerID(), GetOwnerID()) == 0 &&
           item->GetStartDate().GetValue() == GetCreationDate().GetValue() && item->GetEndDate().IsEmpty();
}

void Block::CopyPersistentAttributesFrom(const BlockPtrC& source)
{
    if (source.IsNull())
        Faulter::ThrowAssertException("!pSourceBlock.IsEmpty()", kFile, __LINE__);
    KeepImplicitHistory_();
    m_CreationDate = source->GetCreationDate();
    m_ChangeDate = source->GetChangeDate();
    m_CreatorID = source->GetCreatorID();
    m_OwnerID = source->GetOwnerID();
}

void Block::CopyOwnershipHistoryFrom(const BlockPtrC& source)
{
    if (source.IsNull())
        Faulter::ThrowAssertException("!pSourceBlock.IsEmpty()", kFile, __LINE__);
    const OwnershipHistoryPtrC history = source->GetOwnershipHistory();
    m_bImplicitHistoryKept = false; // replaced whatever it was
    if (history.IsNull() || history->IsEmpty()) {
        m_pOwnershipHistory.Reset();
        return;
    }
    if (m_pOwnershipHistory.IsNull())
        m_pOwnershipHistory = OwnershipHistoryPtr(new OwnershipHistory(*history));
    else
        m_pOwnershipHistory->Copy(*history);
}

} // namespace KelmarDoc
