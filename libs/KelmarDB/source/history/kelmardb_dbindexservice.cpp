/*
 * Reads the registered local indexes from storage, opens them on demand and runs the indexing or
 * unindexing of a document over them one after another. The discovered list, its m_bDiscover flag
 * and the table of open indexes are guarded by m_Mutex. Close notices only join the m_Closed
 * queue, which has a mutex of its own, and the next opening call takes those indexes out of the
 * table. A logoff resets all of this, so the next use starts with a new discovery.
 */
#include <kelmardb_dbindexservice.h>

#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>
#include <kelmarstorage_singularstorage.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <Loomtrace_ThreadDebugger.h>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_dbindexservice";

// How often one index is looked up again when other threads keep closing it between
// the look-up and its lock; each round the table hands out the index opened anew.
// Past the last round the work meets the closed index and fails with its error.
constexpr int kOpenRounds = 64;

using Storage = KelmarStorage::SingularStorage;

// Never returns. The original failure travels inside the new exception, together with the document
// key, the index concerned and whether it was being indexed or unindexed.
[[noreturn]] void RaiseFailure(Faulter::ExceptionInfoPtr info, const KelmarDef::DocKey& key,
                               const DBIndexService::LocalIndexProxyPtrC& proxy,
                               IndexDocumentExceptionInfo::IndexingTypeEnum type)
{
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new IndexDocumentExceptionInfo(
        std::move(info), key, Holdwell::CoPtrC<KelmarIdx::IIndexProxy>(proxy), type)));
}

// A closed index forgets its files.
bool IsOpen(const KelmarIdxStream::Index& index)
{
    return !index.GetIndexBaseFileName().IsEmpty();
}

} // namespace

DBIndexService::DBIndexService(vosk::IServiceEnvironment* environment) : DBIndexServiceBase(environment) {}

DBIndexService::~DBIndexService()
{
    // The indexes go before the receiver that watches them.
    m_OpenIndexes.RemoveAll();
    // Cleared last, so an index reported closed while the table was being emptied is let go as
    // well.
    m_Closed.clear();
}

Holdwell::CoPtr<DBIndexService> DBIndexService::Create(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<DBIndexService>(new Holdwell::UnknownImplT<DBIndexService>(environment));
}

Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarDoc::IIndexService>(DBIndexService::Create(environment));
}

HRESULT DBIndexService::QueryInterface_(REFIID iid, void** object)
{
    // The interfaces this class adds are tried first and the rest is left to the base. Without the
    // second test, a request for ILogonEvents would go straight to the base class.
    if (Holdwell::AnswerInterface<DBIndexService>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
        return S_OK;
    return DBIndexServiceBase::QueryInterface_(iid, object);
}

// ---- discovery ----------------------------------------------------------------------------

void DBIndexService::DiscoverLocalIndexes(LocalIndexProxies& indexes)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The list is read once and then served from memory. It is emptied before reading because a
    // failed attempt may have added some entries already, which a second attempt would otherwise
    // list twice.
    if (m_bDiscover) {
        // A failure on the way leaves the flag set: the next call starts again.
        m_LocalIndexes.RemoveAll();
        // The storage is loaded for the current client user, so the list belongs to that user;
        // AfterLogoff sets the flag again for this reason.
        const KelmarStorage::SingularStoragePtr storage = Storage::Load(
            Storage::EnvironmentPtrC(m_pEnv, true), String(u"LocalIndexes"), GetClientUserID(), false);
        Storage::BlockArray blocks;
        storage->GetChildBlocks(String(u"IndexFiles"), blocks);
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
        for (int i = 0; i < blocks.Count(); ++i) {
            const Storage::BlockPtrC block(blocks[i]);
            const String indexDefID = storage->GetProperty(u"IndexDefID", block);
            String description = storage->GetProperty(u"Description", block);
            Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
            // A stored description wins. Only an empty one is replaced by the display label of the
            // index definition, and if that definition is not found the description stays empty.
            if (description.IsEmpty() && definitions->FindIndexDef(indexDefID, indexDef))
                description = indexDef->GetDisplayLabel();
            m_LocalIndexes.Add(Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>(
                KelmarIdx::LocalIndexProxy::Create(storage->GetProperty(u"Path", block),
                                                   Storage::GetBlockName(block), indexDefID, description)));
        }
        m_bDiscover = false;
    }
    indexes = m_LocalIndexes;
}

void DBIndexService::DiscoverRemoteIndexes(IndexProxies& indexes)
{
    // Asking for remote indexes is no error and yields an empty list; only opening one throws.
    indexes.RemoveAll();
}

// ---- opening ------------------------------------------------------------------------------

Holdwell::CoPtr<KelmarIdx::IIndex>
DBIndexService::OpenLocalIndex(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode) const
{
    Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy> proxy;
    if (!FindLocalIndexInfo(name, proxy))
        Faulter::ThrowException(
            u"Could not open local index %s because it is not registered in Kelmar database", name.SQuote());
    return OpenLocalIndex(LocalIndexProxyPtrC(proxy), mode);
}

Holdwell::CoPtr<KelmarIdx::IIndex>
DBIndexService::OpenLocalIndex(const LocalIndexProxyPtrC& proxy, KelmarDoc::LocalIndexOpenModeEnum mode) const
{
    // Held from the look-up to the Add, so two threads asking for the same ID cannot both miss and
    // open the index twice.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // Has to come before the look-up, which could otherwise hand out an index already reported
    // closed.
    DropClosedIndexes_();
    const String id = proxy->GetID();
    IndexPtr index;
    if (!m_OpenIndexes.Lookup(id, index)) {
        index = CreateIndex();
        // The mode matters only here: if the ID is already open, the caller gets that index
        // whatever mode was asked for. Adding follows opening, so a failed OpenFile leaves no
        // entry behind.
        index->OpenFile(proxy->GetFileName(), mode, GetDefinitionSet(), id, proxy->GetIndexDefID());
        m_OpenIndexes.Add(index);
    }
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

Holdwell::CoPtr<KelmarIdx::IIndex> DBIndexService::OpenExistingLocalIndex(const String& fileName) const
{
    // There is no look-up first, so two calls with the same file name produce two index objects.
    // The file is opened before m_Mutex is taken, and other threads need not wait for it.
    const IndexPtr index = CreateIndex();
    index->OpenExistingFile(fileName, GetDefinitionSet());
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    DropClosedIndexes_();
    m_OpenIndexes.Add(index);
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

Holdwell::CoPtr<KelmarIdx::IIndex> DBIndexService::OpenRemoteIndex(const String&) const
{
    Faulter::ThrowException("Remote indexes are not supported in 2-tier mode");
}

DBIndexService::IndexPtr DBIndexService::OpenForDocument(const LocalIndexProxyPtrC& proxy) const
{
    // A document can be indexed before its index file exists, since this mode creates a missing
    // one.
    return IndexPtr(OpenLocalIndex(proxy, KelmarDoc::liomOpenOrCreate));
}

// ---- closing ------------------------------------------------------------------------------

void DBIndexService::DoAfterIndexClose(const IndexPtr& index)
{
    // Takes only the queue's mutex. With m_Mutex instead, a close would have to wait for whichever
    // thread is opening an index under it.
    const std::lock_guard<std::mutex> lock(m_ClosedMutex);
    // The queued pointer keeps the object alive, so no new index can appear at its address before
    // DropClosedIndexes_ compares addresses.
    m_Closed.push_back(index);
}

void DBIndexService::DropClosedIndexes_() const
{
    // The caller must hold m_Mutex, which guards m_OpenIndexes. The queue is swapped into a local
    // vector so that m_ClosedMutex is free again before any index is released; a close notice
    // arriving then would need that mutex, and std::mutex does not allow re-entry.
    std::vector<IndexPtr> closed;
    {
        const std::lock_guard<std::mutex> lock(m_ClosedMutex);
        closed.swap(m_Closed);
    }
    // Only the very object that closed: another index of its ID (one that
    // OpenExistingLocalIndex handed out beside it) leaves the open one in place.
    for (const IndexPtr& index : closed) {
        IndexPtr present;
        if (m_OpenIndexes.Lookup(index->GetID(), present) && present.Get() == index.Get())
            m_OpenIndexes.RemoveByKey(index->GetID());
    }
}

// ---- indexing -----------------------------------------------------------------------------

void DBIndexService::IndexDocument(DocumentPtrC document)
{
    // Held over the whole walk, so the indexes work from the same state of the document. The index
    // locks are taken inside it, which makes the order document first, then index.
    const Loomtrace::DbgThreadMutexLock documentLock(KelmarDoc::GetSyncObject(document.Get()), kFile,
                                                     __LINE__);
    ForEachLocalIndex_(document->GetKey(), IndexDocumentExceptionInfo::itIndex,
                       [&](const LocalIndexProxyPtrC& proxy) { IndexDocument_(proxy, document); });
}

void DBIndexService::UnindexDocument(const KelmarDef::DocKey& key)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    ForEachLocalIndex_(key, IndexDocumentExceptionInfo::itUnindex,
                       [&](const LocalIndexProxyPtrC& proxy) { UnindexDocument_(proxy, key); });
}

void DBIndexService::ForEachLocalIndex_(const KelmarDef::DocKey& key,
                                        IndexDocumentExceptionInfo::IndexingTypeEnum type,
                                        const std::function<void(const LocalIndexProxyPtrC&)>& work)
{
    LocalIndexProxies indexes;
    DiscoverLocalIndexes(indexes);
    for (int i = 0; i < indexes.Count(); ++i) {
        const LocalIndexProxyPtrC proxy(indexes[i]);
        Faulter::ExceptionInfoPtr info;
        // The first failure ends the walk and nothing is rolled back. With three indexes and an
        // error in the second, the first keeps its change and the third is not visited.
        Faulter::SafeExecuteCall([&] { work(proxy); }, info);
        if (!info.IsNull())
            RaiseFailure(std::move(info), key, proxy, type);
    }
}

void DBIndexService::IndexDocument_(const LocalIndexProxyPtrC& proxy, const DocumentPtrC& document)
{
    // Compares the objects, not their contents: a document from another definition set is refused
    // even if both sets hold equal definitions.
    if (GetDefinitionSet().Get() != document->GetDefinitionSet().Get())
        Faulter::ThrowAssertException("m_pEnv->GetService<IDefinitionSet>() == pDocument->GetDefinitionSet()",
                                      kFile, __LINE__);
    RunIndexer_(proxy, [&](KelmarIdxStream::Indexer& indexer) {
        // Bound before IndexDocument runs, or the check for other users' locks would come too
        // late. Unindexing binds no such check and goes ahead for a locked document.
        indexer.OnBeforeIndexDocument.Bind<DBIndexService, &DBIndexService::Indexer_OnAllowIndexing>(this);
        indexer.IndexDocument(document);
    });
}

void DBIndexService::UnindexDocument_(const LocalIndexProxyPtrC& proxy, const KelmarDef::DocKey& key)
{
    RunIndexer_(proxy, [&](KelmarIdxStream::Indexer& indexer) { indexer.UnindexDocument(key); });
}

void DBIndexService::RunIndexer_(const LocalIndexProxyPtrC& proxy,
                                 const std::function<void(KelmarIdxStream::Indexer&)>& work)
{
    for (int round = 1;; ++round) {
        const IndexPtr index = OpenForDocument(proxy);
        // OpenForDocument has released m_Mutex by now, so another thread may close the index
        // before this lock is won. That is why IsOpen is asked only once the lock is held.
        const Loomtrace::DbgThreadMutexLock indexLock(static_cast<IUnknown*>(index.Get()), kFile, __LINE__);
        // Rounds 1 to 63 go back for a new look-up, and leaving the scope frees the index lock
        // each time. In round 64 the second condition is false, so the work runs even on a closed
        // index.
        if (!IsOpen(*index) && round < kOpenRounds)
            continue;
        const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
            new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                KelmarIdxStream::IndexTermInserter::Create(index)));
        // The index is set before the work starts. Each run has an indexer of its own, so a
        // handler bound by one call does not carry over to the next.
        indexer->SetIndex(index);
        work(*indexer);
        return;
    }
}

void DBIndexService::Indexer_OnAllowIndexing(KelmarIdxStream::IndexerBase*, DocumentPtrC document,
                                             bool& allow)
{
    const KelmarDoc::SessionPtr session = m_pEnv->GetService<KelmarDoc::ISession>()->GetSession();
    // Only ever turns permission off, so a refusal already in the flag stands. A document locked
    // by someone else is refused without an exception from here; one locked by the current user is
    // not held back by this test.
    if (session->IsDocumentLockedByAnotherUser(document->GetKey()))
        allow = false;
}

// ---- logon events -------------------------------------------------------------------------

void DBIndexService::AfterLogoff()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_LocalIndexes.RemoveAll();
    // Makes the next DiscoverLocalIndexes read the storage again, for whichever user is logged on
    // by then.
    m_bDiscover = true;
    m_OpenIndexes.RemoveAll();
    // Same order as in DropClosedIndexes_: m_Mutex first, then m_ClosedMutex. Taking them the
    // other way round elsewhere could deadlock. The queue is cleared after the table so that
    // closes reported during the emptying go too.
    const std::lock_guard<std::mutex> closedLock(m_ClosedMutex);
    m_Closed.clear();
}

} // namespace KelmarDB
