/*
 * Keeps persistent documents findable by key and caches lock records beside them, both guarded by
 * one mutex. The pool distinguishes held documents from referenced ones; operations over whole
 * lists copy them under the mutex and work on the copies after releasing it. Lock records are
 * dated when they go in and thrown out when a lookup finds them expired. The free functions at the
 * end serve saving and locking: they fill in a document's dates and users, journal a lock state
 * and store reference links.
 */
#include <kelmardoc_clock.h>
#include <kelmardoc_datalogwriting.h>
#include <kelmardoc_documentpool.h>
#include <kelmardoc_documentreferences.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarUser_Functions.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDoc {

namespace {

class PoolLock
{
public:
    explicit PoolLock(Holdwell::ThreadMutex& mutex) : m_Lock(&mutex, "source\\kelmardoc_documentpool", 0) {}

private:
    Holdwell::ThreadMutexLock m_Lock;
};

} // namespace

DocumentPool::DocumentPool(int size, int lockCapacity, bool threadSafe)
    : m_bThreadSafe(threadSafe), m_Mutex(threadSafe), m_LockCache(lockCapacity), m_Pool(size)
{
    m_Pool.SetOnRemove(&OnRemove, this);
}

DocumentPool::~DocumentPool()
{
    m_Pool.Empty();
    m_LockCache.Empty();
}

void DocumentPool::OnRemove(PersistentDocument*, void*) {}

Holdwell::ThreadMutex* DocumentPool::GetMutex()
{
    // Null when the pool was built with threadSafe off, so a caller must be ready to have nothing
    // to lock.
    return m_bThreadSafe ? &m_Mutex : nullptr;
}

int DocumentPool::GetSize() const
{
    const PoolLock lock(m_Mutex);
    return m_Pool.GetSize();
}

void DocumentPool::SetSize(int size, const char* file)
{
    if (size < 0)
        Faulter::ThrowAssertException("newValue >= 0", file, __LINE__);
    const PoolLock lock(m_Mutex);
    m_Pool.SetSize(size);
}

int DocumentPool::NumHeld() const
{
    const PoolLock lock(m_Mutex);
    return m_Pool.GetCount();
}

int DocumentPool::GetPooledObjectCount() const
{
    const PoolLock lock(m_Mutex);
    return m_Pool.GetCount() + m_Pool.GetReferencedCount();
}

bool DocumentPool::Find(const DocKey& key, PersistentDocumentPtr& out) const
{
    const PoolLock lock(m_Mutex);
    return m_Pool.Find(key, out);
}

void DocumentPool::Add(const PersistentDocumentPtr& document, const char* file)
{
    // A document without a key could not be looked up again, so it is passed over silently,
    // whereas a second document under a key already present raises the assertion.
    if (document.IsNull() || document->GetKey().IsEmpty())
        return;
    const PoolLock lock(m_Mutex);
    if (!m_Pool.AddNew(document))
        Faulter::ThrowAssertException("!FindDocumentInPool(pDoc->GetKey(), pDocument)", file, __LINE__);
}

void DocumentPool::Remove(const DocKey& key)
{
    if (key.IsEmpty())
        return;
    const PoolLock lock(m_Mutex);
    m_Pool.Remove(key);
}

void DocumentPool::RemoveReferenced(const DocKey& key)
{
    if (key.IsEmpty())
        return;
    const PoolLock lock(m_Mutex);
    m_Pool.RemoveReferencedObject(key);
}

void DocumentPool::EmptyHeld()
{
    const PoolLock lock(m_Mutex);
    m_Pool.Empty();
}

void DocumentPool::GetHeld(DocumentArray& out) const
{
    Pool::PtrArray held;
    {
        const PoolLock lock(m_Mutex);
        m_Pool.GetHeldObjects(held);
    }
    out.RemoveAll();
    for (int i = 0; i < held.Count(); ++i)
        out.Add(held[i]);
}

void DocumentPool::Reload(bool onlyDirty)
{
    Pool::PtrArray documents;
    {
        const PoolLock lock(m_Mutex);
        // The held documents are let go first; the referenced ones, gathered afterwards, are what
        // gets reloaded. Reload then runs outside the mutex, so other threads can use the pool
        // meanwhile.
        m_Pool.Empty();
        m_Pool.GetReferencedObjects(documents);
    }
    for (int i = 0; i < documents.Count(); ++i)
        if (!onlyDirty || documents[i]->IsDirty())
            documents[i]->Reload();
}

void DocumentPool::GetChanged(DocumentArray& changed, DocumentArray& created, const char* file) const
{
    changed.RemoveAll();
    created.RemoveAll();
    Pool::PtrArray held, referenced;
    {
        const PoolLock lock(m_Mutex);
        m_Pool.GetHeldObjects(held);
        m_Pool.GetReferencedObjects(referenced);
    }
    for (int i = 0; i < held.Count(); ++i)
        changed.Add(held[i]);
    for (int i = 0; i < referenced.Count(); ++i)
        changed.Add(referenced[i]);
    // Walks backwards so that RemoveAt shifts only entries already seen. With A clean, B new and C
    // dirty, C stays, B moves to created and A drops out, which leaves changed with C and created
    // with B. Several new documents end up in created in reverse order, and a new one goes there
    // whether or not it is dirty.
    for (int i = changed.Count() - 1; i >= 0; --i) {
        const PersistentDocumentPtr document = changed[i];
        if (document.IsNull())
            Faulter::ThrowAssertException("!pDoc.IsEmpty()", file, __LINE__);
        if (document->IsNew()) {
            created.Add(document);
            changed.RemoveAt(i);
        } else if (!document->IsDirty()) {
            changed.RemoveAt(i);
        }
    }
}

bool DocumentPool::FindLock(const DocKey& key, DocumentLockInfo& out) const
{
    const PoolLock lock(m_Mutex);
    if (!m_LockCache.Find(key, out))
        return false;
    if (!out.IsExpired())
        return true;
    // An expired record is removed here, at lookup, so the next lookup misses. The caller must go
    // by the result, because out has already been filled.
    m_LockCache.Remove(key);
    return false;
}

void DocumentPool::AddLock(DocumentLockInfo info) const
{
    // Overwrites any date the record came with: its lifetime counts from the moment it enters the
    // cache.
    info.SetAssignDate(GetCurrentDateTime());
    const PoolLock lock(m_Mutex);
    m_LockCache.Add(info);
}

void DocumentPool::InvalidateLock(const DocKey& key) const
{
    const PoolLock lock(m_Mutex);
    m_LockCache.Remove(key);
}

void DocumentPool::DiscardLocks() const
{
    const PoolLock lock(m_Mutex);
    m_LockCache.Empty();
}

void StampDocumentBeforeSave(Session& session, PersistentDocument& document)
{
    const Chronel::DateTime now = GetCurrentDateTime();
    if (document.IsNew()) {
        if (document.GetCreationDate().IsEmpty())
            document.SetCreationDate(now);
        const KelmarUser::UserServicePtrC users(session.GetService<KelmarUser::IUserService>());
        KelmarUser::UserID creator = document.GetCreatorID();
        if (creator.Get().IsEmpty() || !KelmarUser::UserExists(users, creator)) {
            creator = session.GetClientUserID();
            document.SetCreatorID(creator);
        }
        // Comes after the creator is settled, because the owner is derived from that user; an
        // owner already set is kept.
        if (document.GetOwnerID().Get().IsEmpty())
            document.SetOwnerID(KelmarUser::GetRepresentedUser(users, creator), false);
    }
    // A clean document keeps its change date and changer; only an empty one of them is filled in.
    if (document.IsDirty() || document.GetChangeDate().IsEmpty())
        document.SetChangeDate(now);
    if (document.IsDirty() || document.GetChangerID().Get().IsEmpty())
        document.SetChangerID(session.GetClientUserID());
}

void JournalDocumentLock(Session& session, const KelmarDef::DocKey& key, EnumLockState state)
{
    const Holdwell::CoPtr<IDataLogWriteFile> file =
        session.GetService<IDataLogService>()->GetDataLogWriteFile();
    // The write file's lock from asking for the writer until the entry is written.
    const Loomtrace::DbgThreadMutexLock lock(file.Get(), "source\\kelmardoc_documentpool", __LINE__);
    const Holdwell::CoPtr<IDataLogWriter> writer =
        file.IsNull() ? Holdwell::CoPtr<IDataLogWriter>() : file->GetWriter();
    // With no write file there is no writer either, and the lock state goes unrecorded without an
    // error.
    if (!writer.IsNull())
        writer->SetDocumentLock(key, state, session.GetClientUserID().Get());
}

void StoreReferenceLinks(Session& session, const KelmarDef::DocKey& key, bool discardCache)
{
    const auto references = session.GetServices()->FindService<IDocumentReferenceService>();
    if (references.IsNull())
        return;
    // Stored before the cache is dropped, so that a cache entry built afterwards starts from the
    // new links.
    references->StoreReferenceLinks(key);
    Holdwell::CoPtr<IDocumentReferenceCache> cache;
    if (discardCache && SUCCEEDED(Holdwell::TryQueryInterface(cache, references)))
        cache->DiscardCacheForSource(key);
}

} // namespace KelmarDoc
