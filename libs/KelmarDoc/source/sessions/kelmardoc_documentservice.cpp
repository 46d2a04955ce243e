/*
 * Decides whether a lock bars a user from an operation, ages lock records, cuts blocks and fields
 * out of pooled documents and runs selections for a single result. A lock check goes from the
 * document key to its lock record, then to the state, then to ownership, and writes a readable
 * reason when it refuses. A cut changes the pooled document and saves it only on request and if it
 * had no earlier changes. Single selections wrap a local pointer in an inserter and hand that to
 * SelectDocuments.
 */
#include <kelmardoc_documentservice.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_lockownership.h>
#include <kelmardoc_session.h>

#include <Chronel_TimeSpan.h>
#include <Faulter_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>

#include <algorithm>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_documentservice";

// How long a cached lock record stays valid.
constexpr std::chrono::seconds kLockInfoLifetime(10);

// Whether the lock state leaves the operation open to everybody: reading is barred
// only by lsNoReadWrite, everything else by any lock.
bool StateAllows(LockCheckEnum check, EnumLockState state)
{
    return check == lcRead ? state != lsNoReadWrite : state == lsFree;
}

// The line comes from the caller, so the assertion points at the failed check and not at this
// helper.
void CheckNotEmpty(bool empty, const char* condition, int line)
{
    if (empty)
        Faulter::ThrowAssertException(condition, kFile, line);
}

} // namespace

// ---- lock records ---------------------------------------------------------------------

void DocumentLockInfo::Empty()
{
    *this = DocumentLockInfo();
}

void DocumentLockInfo::SetAssignDate(const Chronel::DateTime& date)
{
    m_AssignDate = date;
    // The record's age when it is assigned is read off the wall clock once; from then
    // on only the steady clock counts. An age below zero (a date ahead of the clock)
    // counts as none, and one beyond a day, long expired, as a day.
    std::chrono::steady_clock::duration age{};
    if (!date.IsEmpty()) {
        const std::int64_t ticks = (GetCurrentDateTime() - date).GetAsTicks();
        age = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<std::int64_t, std::ratio<1, Chronel::TimeSpan::kTicksPerSecond>>(
                std::clamp<std::int64_t>(ticks, 0, Chronel::TimeSpan::kTicksPerDay)));
    }
    // Moves the steady moment back by the age. A record dated 4 seconds ago starts with 4 of its
    // 10 seconds used, so it expires a little after 6 more; one dated ahead of the clock starts
    // with the full 10.
    m_AssignMoment = GetSteadyTime() - age;
}

bool DocumentLockInfo::IsExpired() const
{
    // A record without a date never expires, whatever moment is stored. Otherwise the age is cut
    // to whole milliseconds and must exceed 10 seconds: 10.0004 seconds counts as 10.000 and is
    // still valid, 10.001 is expired.
    if (m_AssignDate.IsEmpty())
        return false;
    // In whole milliseconds, the resolution of the stored dates.
    return std::chrono::floor<std::chrono::milliseconds>(GetSteadyTime() - m_AssignMoment) >
           kLockInfoLifetime;
}

// ---- the service ------------------------------------------------------------------------

DocumentService::LockDocumentPool::LockDocumentPool(DocumentService* service, const char* file, int line)
    : m_Lock(service->GetDocumentPoolMutex(), file, line)
{}

void DocumentService::RegisterDocumentClient(const DocKey&, DocumentClientType) const {}

void DocumentService::UnRegisterDocumentClient(const DocKey&) const {}

void DocumentService::ValidateDocument(PersistentDocumentPtr document)
{
    CheckNotEmpty(document.IsNull(), "!pDocument.IsEmpty()", __LINE__);
    document->Validate_();
}

// ---- the lock rule ----------------------------------------------------------------------

bool DocumentService::CheckDocumentLock(LockCheckEnum check, const DocKey& key, bool isNew,
                                        const UserID& userID, KelmarSecurity::AccessInfo* info) const
{
    // A document never stored has no lock, and none can be set on it.
    if (isNew)
        return check != lcChangeLock;
    const DocumentDefPtrC documentDef = GetDocumentDef(GetSession(), key.GetType());
    DocumentLockInfo lock;
    // No record means no lock, so every check passes here, including lcChangeLock, which a new
    // document is refused above.
    if (!FindDocumentLockInfo(documentDef, key, lock))
        return true;
    return CheckDocumentLock(check, lock, userID, info);
}

bool DocumentService::CheckDocumentLock(LockCheckEnum check, const DocumentLockInfo& lock,
                                        const UserID& userID, KelmarSecurity::AccessInfo* info) const
{
    // The state is tried before ownership, so the session's services are needed only for a lock
    // that bars the operation.
    if (StateAllows(check, lock.GetLockState()))
        return true;
    // The lock's owner passes whatever the state is, even lsNoReadWrite.
    if (OwnsLock(GetSession()->GetServices().Get(), lock, userID))
        return true;
    WriteLockErrorReason(lock, info);
    return false;
}

void DocumentService::WriteLockErrorReason(const DocumentLockInfo& lock,
                                           KelmarSecurity::AccessInfo* info) const
{
    // The reason is optional: a caller that wants only the verdict passes null.
    if (!info)
        return;
    const String key = String(lock.GetDocKey().GetText()).SQuote();
    // Answered without the user service, as there is no user to describe.
    if (lock.GetUserID().Get().IsEmpty()) {
        info->SetReason(String::_Format(u"Document with key=%s is locked by unknown user.", key));
        return;
    }
    const KelmarUser::UserServicePtrC users(GetSession()->GetService<KelmarUser::IUserService>());
    const String user = KelmarUser::GetUserDescr(users, lock.GetUserID()).SQuote();
    info->SetReason(String::_Format(u"Document with key=%s is locked by user %s.", key, user));
}

// ---- cutting nodes out of pooled documents -----------------------------------------------

namespace {

// Removes the node that `find` gives from the pooled document of the key; a clean
// document is saved after it when asked.
template <class Find>
bool CutFromPooledDocument(DocumentService& service, const KelmarDef::DocKey& key, bool save,
                           const Find& find)
{
    PersistentDocumentPtr document;
    // A document that is not in the pool is not loaded for the cut; the result is then false, as
    // it is when the node is not found.
    if (!service.FindDocumentInPool(key, document))
        return false;
    DocNodePtr node;
    if (!find(*document, node))
        return false;
    // Read before the removal, which may itself mark the document as changed. A document that was
    // already dirty is not saved, because saving would also store the changes that were pending;
    // the cut then stays in memory and the result is still true.
    const bool wasDirty = document->IsDirty();
    node->GetParent()->RemoveChildNode(node);
    if (save && !wasDirty)
        document->Save(Markwell::XMLUTF8);
    return true;
}

} // namespace

bool DocumentService::CutBlockFromDocument(const DocKey& docKey, const BlockKey& blockKey, bool save)
{
    CheckNotEmpty(docKey.IsEmpty(), "!docKey.IsEmpty()", __LINE__);
    CheckNotEmpty(blockKey.IsEmpty(), "!blockKey.IsEmpty()", __LINE__);
    return CutFromPooledDocument(*this, docKey, save, [&](PersistentDocument& document, DocNodePtr& node) {
        BlockPtr block;
        if (!document.FindBlockByKey(blockKey, block))
            return false;
        // The root block stands for the whole document, so asking to cut it is an error of the
        // caller and asserts rather than returning false.
        CheckNotEmpty(block->IsRoot(), "!pBlock->IsRoot()", __LINE__);
        node = block;
        return true;
    });
}

bool DocumentService::CutFieldFromDocument(const DocKey& docKey, const String& fieldPath, bool save)
{
    CheckNotEmpty(docKey.IsEmpty(), "!docKey.IsEmpty()", __LINE__);
    CheckNotEmpty(fieldPath.IsEmpty(), "!strFieldPath.IsEmpty()", __LINE__);
    return CutFromPooledDocument(*this, docKey, save, [&](PersistentDocument& document, DocNodePtr& node) {
        FieldPtr field;
        if (!document.FindFieldByPath(fieldPath, field, false))
            return false;
        node = field;
        return true;
    });
}

// ---- selections and positions --------------------------------------------------------------

PersistentDocumentPtr DocumentService::SelectDocument(const DocumentQuery& query)
{
    PersistentDocumentPtr document;
    // The inserter writes straight into the local pointer. It stays empty if nothing is added, and
    // if several documents are, each replaces the one before, so the last is returned.
    SingleDocumentInserter inserter(document, IsThreadSafe());
    SelectDocuments(inserter, query, OnError());
    return document;
}

Holdwell::CoPtr<IDocumentProxy> DocumentService::SelectDocument(DocumentProxyFactory& factory,
                                                                const DocumentQuery& query)
{
    DocumentProxyPtr proxy;
    SingleDocumentProxyInserter inserter(proxy);
    SelectDocuments(inserter, factory, query, OnError());
    return proxy;
}

int DocumentService::GetDocumentIndexByPartialCompareIC(const DocumentDefPtrC& documentDef,
                                                        const String& column, const String& value,
                                                        const FilterPtrC& filter, const String& text1,
                                                        AccessRight right, const String& text2,
                                                        bool flag) const
{
    // Only the definition's ID is passed on, so documentDef must not be null.
    return GetDocumentIndexByPartialCompareIC(documentDef->GetID(), column, value, filter, text1, right,
                                              text2, flag);
}

} // namespace KelmarDoc
