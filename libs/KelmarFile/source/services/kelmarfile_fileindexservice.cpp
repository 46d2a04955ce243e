#include <kelmarfile_fileindexservice.h>

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <Loomtrace_ThreadDebugger.h>

#include <vector>

namespace KelmarFile {

namespace {

constexpr const char* kFile = "source\\kelmarfile_fileindexservice";

} // namespace

// ---- the base -----------------------------------------------------------------------------

FileIndexServiceBase::FileIndexServiceBase(vosk::IServiceEnvironment* environment)
    : KelmarIdxStream::IndexServiceBase(environment)
{}

bool FileIndexServiceBase::FindLocalIndexInfo(const String&,
                                              Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>&) const
{
    Faulter::ThrowException("FileIndexServiceBase::FindLocalIndexInfo is not implemented");
}

bool FileIndexServiceBase::FindRemoteIndexInfo(const String&,
                                               Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>&) const
{
    Faulter::ThrowException("FileIndexServiceBase::FindRemoteIndexInfo is not implemented");
}

// ---- the service --------------------------------------------------------------------------

FileIndexService::FileIndexService(vosk::IServiceEnvironment* environment) : FileIndexServiceBase(environment)
{}

FileIndexService::~FileIndexService()
{
    // No close may reach the table while it goes: the receiver lets go of every index
    // first (waiting for a broadcast under way), then the table drops its references.
    m_Receiver.UnlinkAllBroadcasters();
    m_OpenIndexes.RemoveAll();
}

Holdwell::CoPtr<FileIndexService> FileIndexService::Create(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<FileIndexService>(new Holdwell::UnknownImplT<FileIndexService>(environment));
}

Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarDoc::IIndexService>(FileIndexService::Create(environment));
}

HRESULT FileIndexService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
        return S_OK;
    return FileIndexServiceBase::QueryInterface_(iid, object);
}

// ---- what needs a register ----------------------------------------------------------------

void FileIndexService::DiscoverLocalIndexes(LocalIndexProxies&)
{
    Faulter::ThrowException("FileIndexService::DiscoverLocalIndexes is not implemented");
}

void FileIndexService::DiscoverRemoteIndexes(IndexProxies& indexes)
{
    indexes.RemoveAll();
}

Holdwell::CoPtr<KelmarIdx::IIndex>
FileIndexService::OpenLocalIndex(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode) const
{
    Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy> proxy;
    FindLocalIndexInfo(name, proxy);
    return OpenLocalIndex(LocalIndexProxyPtrC(proxy), mode);
}

Holdwell::CoPtr<KelmarIdx::IIndex> FileIndexService::OpenRemoteIndex(const String&) const
{
    Faulter::ThrowException("Remote indexes are not supported in 2-tier mode");
}

void FileIndexService::IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document)
{
    const Loomtrace::DbgThreadMutexLock documentLock(KelmarDoc::GetSyncObject(document.Get()), kFile,
                                                     __LINE__);
    LocalIndexProxies indexes;
    DiscoverLocalIndexes(indexes);
}

void FileIndexService::UnindexDocument(const KelmarDef::DocKey&)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    LocalIndexProxies indexes;
    DiscoverLocalIndexes(indexes);
}

// ---- opening ------------------------------------------------------------------------------

Holdwell::CoPtr<KelmarIdx::IIndex>
FileIndexService::OpenLocalIndex(const LocalIndexProxyPtrC& proxy,
                                 KelmarDoc::LocalIndexOpenModeEnum mode) const
{
    // The table's lock is held only to look up and to add: a new index links itself to
    // the service through its broadcaster, inside which a closing index takes the lock.
    const Loomtrace::DbgThreadMutexLock opening(&m_OpenMutex, kFile, __LINE__);
    const String id = proxy->GetID();
    IndexPtr index;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        if (m_OpenIndexes.Lookup(id, index))
            return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
    }
    // A failed open leaves the table as it was; the new object goes with its link to
    // the service.
    const IndexPtr opened = CreateIndex();
    opened->OpenFile(proxy->GetFileName(), mode, GetDefinitionSet(), id, proxy->GetIndexDefID());
    bool kept = false;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        // An index of that ID opened from its file meanwhile stays in the table.
        kept = m_OpenIndexes.Add(opened);
        if (!kept)
            m_OpenIndexes.Lookup(id, index);
    }
    if (kept)
        return Holdwell::CoPtr<KelmarIdx::IIndex>(opened);
    UnregisterIndexReceiver(opened);
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

Holdwell::CoPtr<KelmarIdx::IIndex> FileIndexService::OpenExistingLocalIndex(const String& fileName) const
{
    const IndexPtr index = CreateIndex();
    index->OpenExistingFile(fileName, GetDefinitionSet());
    bool kept = false;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        // An index of that ID in the table stays there.
        kept = m_OpenIndexes.Add(index);
    }
    // An index the table does not keep is not the service's to watch.
    if (!kept)
        UnregisterIndexReceiver(index);
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

// ---- closing and logoff -------------------------------------------------------------------

void FileIndexService::DoAfterIndexClose(const IndexPtr& index)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    IndexPtr present;
    if (m_OpenIndexes.Lookup(index->GetID(), present) && present.Get() == index.Get())
        m_OpenIndexes.RemoveByKey(index->GetID());
}

void FileIndexService::AfterLogoff()
{
    std::vector<IndexPtr> dropped;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        for (auto it = m_OpenIndexes.GetFirst(); !it.AtEnd(); it.Next())
            dropped.push_back(it.cref_At());
        m_OpenIndexes.RemoveAll();
    }
    // Outside the lock: unlinking takes each index's broadcaster, inside which a
    // closing index takes the lock. A close that comes first finds no entry of its
    // own in the table and changes nothing.
    for (const IndexPtr& index : dropped)
        UnregisterIndexReceiver(index);
}

int FileIndexService::GetOpenIndexCount() const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_OpenIndexes.GetCount();
}

} // namespace KelmarFile
