/*
 * Keeps the registry of remote indexes in the "Indexes" storage, opens their files on demand,
 * shares the open ones through a table keyed by ID, and passes document saves and deletes as jobs
 * to an indexer thread. IndexDocument loads a document, and RunIndexer_ then works on each live
 * index under that index's lock. Failures are wrapped with their key and proxy; those queued here
 * are handled by HandleIndexerThreadExceptions, which records the job and may repair the index
 * from a backup. m_Mutex covers opening, repair and deletion; smaller locks guard the registry,
 * the table, the thread pointer and the job lists.
 */
#include <kelmarnetsrv_serverindexservice.h>

#include <KelmarNetSrv_ServerSessionInterfaces.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include "requests/kelmarnetsrv_resources.h"

#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>
#include <kelmarstorage_singularstorage.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarIdxStream_IndexErrors.h>
#include <KelmarIdxStream_IndexFiles.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_NumberText.h>
#include <markwell_xmlwriter2.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_serverindexservice";
using String = ServerIndexService::String;
using Storage = KelmarStorage::SingularStorage;
namespace Jobs = IndexerThreadJobs::XMLPersistency;

const String kIndexes(u"Indexes");
const String kIndexFiles(u"IndexFiles");
// How often an index closed by another thread between its look-up and its lock is
// looked up again.
constexpr int kOpenRounds = 64;
// The stop of a restart, and of a failed repair.
constexpr unsigned long kStopTimeout = 10000;

String Text(unsigned id, const char* name)
{
    return Private::LoadStringW(id, name);
}
// One identifier gives both the number and its name as text: KELMAR_TEXT(IDS_INDEX_DELETED)
// becomes Text(Private::IDS_INDEX_DELETED, "IDS_INDEX_DELETED"), so the two cannot drift apart.
#define KELMAR_TEXT(id) Text(Private::id, #id)

// Text that GetBool refuses counts as false, so a block whose Live value cannot be parsed is
// treated as not live.
bool ReadsTrue(const String& text)
{
    bool value = false;
    if (!Textura::StringIteratorT<char16_t>(text.c_str(), text.Length()).GetBool(value))
        return false;
    return value;
}

// The spelling has to stay one that ReadsTrue understands, because Live is written with this
// function and read back with that one.
String BoolText(bool value)
{
    return String(value ? u"True" : u"False");
}

// Two texts give equal keys only when they match unit for unit: "Ab" and "ab" are different keys.
std::u16string Key(const String& id)
{
    return std::u16string(id.c_str(), id.Length());
}

// Among the callers here only SyncRemoteIndexDefinition asks for a reload, as it compares the
// stored blocks with a proxy and may rewrite them.
KelmarStorage::SingularStoragePtr LoadIndexes(vosk::IServiceEnvironment* env, bool reload)
{
    return Storage::Load(Storage::EnvironmentPtrC(env, true), kIndexes, KelmarUser::UserID(), reload);
}

// A closed index forgets its files.
bool IsOpen(const KelmarIdxStream::Index& index)
{
    return !index.GetIndexBaseFileName().IsEmpty();
}

// Built from UTF-16 text, so that the standard library converts the name to the platform's own
// path encoding.
std::filesystem::path FsPath(const String& name)
{
    return std::filesystem::path(std::u16string(name.c_str(), name.Length()));
}

// rename, or copy and delete when the two lie on different file systems.
bool MoveFile(const String& from, const String& to)
{
    // The overloads with an error code report a file system failure instead of throwing it, which
    // lets RepairIndex go on with the next file.
    std::error_code error;
    std::filesystem::rename(FsPath(from), FsPath(to), error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link)
        return false;
    if (!std::filesystem::copy_file(FsPath(from), FsPath(to),
                                    std::filesystem::copy_options::overwrite_existing, error))
        return false;
    // The result of the removal is not looked at, since the copy is complete by now. A return of
    // true therefore promises that the target exists, not that the source is gone.
    std::filesystem::remove(FsPath(from), error);
    return true;
}

// Adds the document key, the index and the kind of work to the original failure.
// HandleIndexerThreadExceptions unpacks them again to record the job and to know which index to
// repair.
[[noreturn]] void RaiseFailure(Faulter::ExceptionInfoPtr info, const KelmarDef::DocKey& key,
                               const ServerIndexService::RemoteIndexProxyPtrC& proxy,
                               KelmarDB::IndexDocumentExceptionInfo::IndexingTypeEnum type)
{
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new KelmarDB::IndexDocumentExceptionInfo(
        std::move(info), key, Holdwell::CoPtrC<KelmarIdx::IIndexProxy>(proxy), type)));
}

// The name of an index in the repair messages, in single quotes.
String RepairName(const ServerIndexService::IndexProxyPtrC& proxy)
{
    // The first text that is not empty wins, in the order description, ID, definition ID: a proxy
    // without a description and with the ID A1 is named 'A1'. The proxy must not be null.
    String name = proxy->GetDescription();
    if (name.IsEmpty())
        name = proxy->GetID();
    if (name.IsEmpty())
        name = proxy->GetIndexDefID();
    return name.SQuote();
}

String Message(const Faulter::ExceptionInfoPtr& info)
{
    return String(Textura::StringT<char>(info->GetMessage()));
}

} // namespace

// ---- creation -----------------------------------------------------------------------------

ServerIndexService::ServerIndexService(vosk::IServiceEnvironment* environment)
    : DBIndexServiceBase(environment), m_pRecoveryProcessor(CreateIndexRecoveryProcessor(environment))
{}

// The thread is brought to its end before the table and the registry are emptied, because a job
// under way still opens indexes through them.
ServerIndexService::~ServerIndexService()
{
    // A thread still running works on the environment that goes with the service.
    Holdwell::CoPtr<IndexerThread> thread;
    {
        // Only the pointer is taken under the lock; the wait is done without it. IndexDocument_
        // takes this lock at the end of its pass, so waiting with the lock held would block the
        // thread that is being waited for.
        const Loomtrace::DbgThreadMutexLock lock(&m_IndexerThreadLock, kFile, __LINE__);
        thread.Swap(m_pIndexerThread);
    }
    // After the first timed wait fails, the loop keeps asking without a limit, so destruction can
    // take as long as the job under way.
    if (thread && !thread->TerminateAndWait(kStopTimeout))
        while (!thread->WaitFor(1000)) {
        }
    {
        const std::lock_guard<std::mutex> lock(m_OpenIndexesLock);
        // This drops the table's references; Close is not called, and an index that somebody else
        // still holds lives on.
        m_OpenIndexes.clear();
    }
    m_RemoteIndexes.RemoveAll();
}

Holdwell::CoPtr<ServerIndexService> ServerIndexService::Create(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<ServerIndexService>(new Holdwell::UnknownImplT<ServerIndexService>(environment));
}

Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarDoc::IIndexService>(ServerIndexService::Create(environment));
}

// The interfaces this class adds are tried first and the base class answers for the rest, so a
// newly implemented interface has to be listed here unless the base already knows it.
HRESULT ServerIndexService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ServerIndexService>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDB::IAsyncIndexingService>(iid, this, object) ||
        Holdwell::AnswerInterface<IServerIndexService>(iid, this, object) ||
        Holdwell::AnswerInterface<IIndexerThreadService>(iid, this, object) ||
        Holdwell::AnswerInterface<IServerIndexServiceEvents>(iid, this, object))
        return S_OK;
    return DBIndexServiceBase::QueryInterface_(iid, object);
}

Holdwell::CoPtr<Server> ServerIndexService::GetServer() const
{
    return m_pEnv->GetService<IServerSession>()->GetServer();
}

void ServerIndexService::WriteLog_(const String& text) const
{
    m_pEnv->GetService<IServerLog>()->WriteToServerLog(text);
}

// ---- registry -----------------------------------------------------------------------------

void ServerIndexService::QueryRemoteIndexProxies_()
{
    // DiscoverRemoteIndexes calls this with m_RemoteIndexLock held and clears the flag only after
    // the return. A throw in the middle therefore leaves the flag set, and the next call rebuilds
    // the list instead of handing out part of it.
    if (!m_bUpdateRemoteIndexProxies)
        Faulter::ThrowAssertException("m_bUpdateRemoteIndexProxies", kFile, __LINE__);
    m_RemoteIndexes.RemoveAll();
    const KelmarStorage::SingularStoragePtr storage = LoadIndexes(m_pEnv, false);
    Storage::BlockArray blocks;
    storage->GetChildBlocks(kIndexFiles, blocks);
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    for (int i = 0; i < blocks.Count(); ++i) {
        const Storage::BlockPtrC block(blocks[i]);
        const String indexDefID = storage->GetProperty(u"IndexDefID", block);
        String description = storage->GetProperty(u"Description", block);
        Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
        // A block without a description borrows the display label of its index definition, if that
        // definition is known. The label goes into the proxy only and is not written back to the
        // storage.
        if (description.IsEmpty() && definitions->FindIndexDef(indexDefID, indexDef))
            description = indexDef->GetDisplayLabel();
        // The block's name is the index ID, as SyncRemoteIndexDefinition creates each block under
        // the ID of its proxy.
        m_RemoteIndexes.Add(Holdwell::CoPtr<KelmarIdx::IIndexProxy>(
            KelmarIdx::RemoteIndexProxy::Create(Storage::GetBlockName(block), indexDefID, description,
                                                ReadsTrue(storage->GetProperty(u"Live", block)))));
    }
}

void ServerIndexService::DiscoverRemoteIndexes(IndexProxies& indexes)
{
    IndexProxies copy;
    {
        // The registry is rebuilt at most once after each invalidation, and callers get their own
        // array, so they can walk it while another thread empties or rebuilds the shared one. The
        // caller's array is assigned last and stays as it was if the rebuild throws.
        const Loomtrace::DbgThreadMutexLock lock(&m_RemoteIndexLock, kFile, __LINE__);
        if (m_bUpdateRemoteIndexProxies) {
            QueryRemoteIndexProxies_();
            m_bUpdateRemoteIndexProxies = false;
        }
        copy = m_RemoteIndexes;
    }
    indexes = copy;
}

void ServerIndexService::DiscoverLiveRemoteIndexes(IndexProxies& indexes)
{
    IndexProxies all;
    DiscoverRemoteIndexes(all);
    indexes.RemoveAll();
    for (int i = 0; i < all.Count(); ++i) {
        // An entry that does not yield an IRemoteIndexProxy is left out, just like one that is not
        // live.
        const Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy> remote(all[i]);
        if (remote && remote->IsLive())
            indexes.Add(all[i]);
    }
}

void ServerIndexService::DiscoverLocalIndexes(LocalIndexProxies& indexes)
{
    // No local indexes are listed on the server, so the result is empty whatever the array held
    // before.
    indexes.RemoveAll();
}

// Brings the stored block of one index in line with its proxy and path. A matching block is left
// alone, a differing one is rewritten, and a missing one is created, so repeating a call with the
// same values leads to no further save.
void ServerIndexService::SyncRemoteIndexDefinition(const Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>& proxy,
                                                   const String& path)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_RemoteIndexLock, kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(m_pEnv->GetService<Tablora::IConnectionProvider>());
    // Marks the registry as stale on every way out: the early return, the new block and an
    // exception. As it is declared after the lock, its destructor runs before the lock is
    // released, so no other thread can take the emptied list for a current one.
    struct Invalidate
    {
        ServerIndexService* service;
        ~Invalidate() { service->m_bUpdateRemoteIndexProxies = true; }
    } invalidate{this};
    m_RemoteIndexes.RemoveAll();
    if (proxy.IsNull())
        Faulter::ThrowAssertException("!pProxy.IsEmpty()", kFile, __LINE__);
    const KelmarStorage::SingularStoragePtr storage = LoadIndexes(m_pEnv, true);
    const String id = proxy->GetID();
    const auto write = [&](const Storage::BlockPtr& block) {
        storage->SetProperty(u"Live", BoolText(proxy->IsLive()), block);
        storage->SetProperty(u"IndexDefID", proxy->GetIndexDefID(), block);
        storage->SetProperty(u"Description", proxy->GetDescription(), block);
        storage->SetProperty(u"Path", path, block);
        // One save follows the four properties, so they reach the storage together.
        storage->Save(Markwell::XMLUTF8);
    };
    Storage::BlockArray blocks;
    storage->GetChildBlocks(kIndexFiles, blocks);
    for (int i = 0; i < blocks.Count(); ++i) {
        const Storage::BlockPtr block(blocks[i]);
        if (!(Storage::GetBlockName(Storage::BlockPtrC(block)) == id))
            continue;
        const Storage::BlockPtrC read(block);
        // Live is compared by its parsed value, not by its text, so another spelling with the same
        // meaning causes no save. The other three have to match as text.
        if (ReadsTrue(storage->GetProperty(u"Live", read)) != proxy->IsLive() ||
            !(storage->GetProperty(u"IndexDefID", read) == proxy->GetIndexDefID()) ||
            !(storage->GetProperty(u"Path", read) == path) ||
            !(storage->GetProperty(u"Description", read) == proxy->GetDescription()))
            write(block);
        // The first block with the ID settles the matter, whether or not it had to be written.
        return;
    }
    Storage::BlockPtr files;
    // The parent block may be absent, for instance after EmptyRemoteIndexDefinitions has deleted
    // the storage, and is then made first.
    if (!storage->FindBlockByPath(kIndexFiles, files, Storage::BlockPtr()))
        files = storage->CreateBlock(kIndexFiles);
    write(storage->CreateBlock(id, files));
}

void ServerIndexService::EmptyRemoteIndexDefinitions()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_RemoteIndexLock, kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(m_pEnv->GetService<Tablora::IConnectionProvider>());
    m_RemoteIndexes.RemoveAll();
    // Set before the storage is deleted, so that a delete that throws still makes the next
    // discovery read the storage again.
    m_bUpdateRemoteIndexProxies = true;
    Storage::DeleteStorage(LoadIndexes(m_pEnv, false));
}

// Goes to the storage and not to m_RemoteIndexes, because the proxies there are created without a
// path. Live is not tested, so an index that is not live can be found too. On a return of false
// the three outputs are untouched.
bool ServerIndexService::FindInStorage(const String& indexID, String& indexDefID, String& path,
                                       String& description) const
{
    const KelmarStorage::SingularStoragePtr storage = LoadIndexes(m_pEnv, false);
    Storage::BlockPtrC files;
    Storage::BlockPtrC block;
    if (!storage->FindBlockByPath(kIndexFiles, files, Storage::BlockPtrC()) ||
        !storage->FindChildBlockByName(indexID, block, files))
        return false;
    indexDefID = storage->GetProperty(u"IndexDefID", block);
    path = storage->GetProperty(u"Path", block);
    description = storage->GetProperty(u"Description", block);
    return true;
}

// Gives the path without its extension: d/main.idx becomes d/main, the form from which the names
// of all the index's files are derived. An empty result stands for an unknown ID or an empty path,
// and RepairIndex and DeleteIndex go no further on it.
String ServerIndexService::GetIndexFilePathBase(const String& indexID) const
{
    String indexDefID, path, description;
    if (!FindInStorage(indexID, indexDefID, path, description) || path.IsEmpty())
        return String();
    return Pathwise::CombineDirFileName(Pathwise::GetFileDir(path), Pathwise::GetFileNameNoExt(path));
}

String ServerIndexService::GetIndexFolder(const String& indexID) const
{
    String indexDefID, path, description;
    if (!FindInStorage(indexID, indexDefID, path, description))
        return String();
    return Pathwise::GetFileDir(path);
}

void ServerIndexService::GetIndexesFolders(vosk::ArrayT<String>& folders, bool includeNotLive) const
{
    folders.RemoveAll();
    const KelmarStorage::SingularStoragePtr storage = LoadIndexes(m_pEnv, false);
    Storage::BlockArray blocks;
    storage->GetChildBlocks(kIndexFiles, blocks);
    // A folder that holds several indexes is returned once, at the place of its first block. Two
    // spellings of one folder that differ in case count as two folders.
    std::set<std::u16string> seen;
    for (int i = 0; i < blocks.Count(); ++i) {
        const Storage::BlockPtrC block(blocks[i]);
        if (!includeNotLive && !ReadsTrue(storage->GetProperty(u"Live", block)))
            continue;
        const String folder = Pathwise::GetFileDir(storage->GetProperty(u"Path", block));
        if (seen.insert(Key(folder)).second)
            folders.Add(folder);
    }
}

bool ServerIndexService::GetIndexHierarchicalFields()
{
    // The value 0 stands for not read yet, 1 for on and 2 for off. The setting is read from the
    // server on the first call and kept, so a later change of it is not noticed. Threads that
    // arrive together may each read it, which does no harm as each stores a complete answer.
    int state = m_nHierarchicalFields.load();
    if (state == 0) {
        String value;
        GetServer()->GetRegItem(String(u"Index"), String(u"IndexHierarchicalFields"), value, String());
        state = ReadsTrue(value) ? 1 : 2;
        m_nHierarchicalFields = state;
    }
    return state == 1;
}

void ServerIndexService::SetBackupIndexFolder(const String& folder)
{
    // The folder has a lock of its own, so it can be set while a long repair holds m_Mutex; that
    // repair goes on with the copy it took at its start.
    const std::lock_guard<std::mutex> lock(m_BackupLock);
    m_BackupIndexFolder = folder;
}

// ---- index locks of threads ---------------------------------------------------------------

void ServerIndexService::RegisterIndexLockForThread()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_IndexLockLock, kFile, __LINE__);
    m_IndexLockThreads.insert(Loomer::_GetCurrentThreadId());
}

void ServerIndexService::UnregisterIndexLockForThread()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_IndexLockLock, kFile, __LINE__);
    // A thread that is not registered is accepted silently, which matters because AfterLogoff
    // clears all registrations at once.
    const auto found = m_IndexLockThreads.find(Loomer::_GetCurrentThreadId());
    if (found != m_IndexLockThreads.end())
        m_IndexLockThreads.erase(found);
}

// While this is true for the calling thread, AsyncIndexDocument and AsyncUnindexDocument queue
// nothing for it. Those requests are dropped, not postponed, and other threads are not affected.
bool ServerIndexService::IsIndexLockForThreadSet() const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_IndexLockLock, kFile, __LINE__);
    return m_IndexLockThreads.count(Loomer::_GetCurrentThreadId()) != 0;
}

// ---- opening and closing ------------------------------------------------------------------

Holdwell::CoPtr<KelmarIdx::IIndex> ServerIndexService::OpenExistingLocalIndex(const String&) const
{
    Faulter::ThrowException(u"%s", KELMAR_TEXT(IDS_LOCAL_INDEXES_NOT_SUPPORTED));
}

Holdwell::CoPtr<KelmarIdx::IIndex> ServerIndexService::OpenLocalIndex(const String&,
                                                                      KelmarDoc::LocalIndexOpenModeEnum) const
{
    Faulter::ThrowException(u"%s", KELMAR_TEXT(IDS_LOCAL_INDEXES_NOT_SUPPORTED));
}

Holdwell::CoPtr<KelmarIdx::IIndex>
ServerIndexService::OpenLocalIndex(const Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>& proxy,
                                   KelmarDoc::LocalIndexOpenModeEnum mode) const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The index is handed to the caller and not entered in m_OpenIndexes, so each call makes a new
    // object, and CloseAllRemoteIndexes does not reach it.
    const IndexPtr index = CreateIndex();
    SetIndexReadCacheSize(index);
    index->OpenFile(proxy->GetFileName(), mode, GetDefinitionSet(), proxy->GetID(), proxy->GetIndexDefID());
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

// The returned reference keeps the object alive once the lock is gone, but not open: another
// thread may close it at once, which is why RunIndexer_ tests IsOpen under the index's own lock.
ServerIndexService::IndexPtr ServerIndexService::FindOpenIndex_(const String& indexID) const
{
    const std::lock_guard<std::mutex> lock(m_OpenIndexesLock);
    const auto found = m_OpenIndexes.find(Key(indexID));
    return found == m_OpenIndexes.end() ? IndexPtr() : found->second;
}

// The entry leaves the table before the caller closes the index, so no later look-up returns one
// that is about to close. RepairIndex and DeleteIndex call this under m_Mutex, which makes a new
// open of the same ID wait until they are done.
ServerIndexService::IndexPtr ServerIndexService::TakeOpenIndex_(const String& indexID)
{
    const std::lock_guard<std::mutex> lock(m_OpenIndexesLock);
    const auto found = m_OpenIndexes.find(Key(indexID));
    if (found == m_OpenIndexes.end())
        return IndexPtr();
    IndexPtr index = found->second;
    m_OpenIndexes.erase(found);
    return index;
}

// Under the index's lock: the indexer switches the state for each document it writes
// and merges the stamps it collected, so a switch from here in the midst of one would
// merge half a document's stamps and race with the indexer's own.
void ServerIndexService::SetTimeStampState_(const IndexPtr& index) const
{
    const Loomtrace::DbgThreadMutexLock indexLock(static_cast<IUnknown*>(index.Get()), kFile, __LINE__);
    index->SetTimeStampsUpdateState(m_bLockAllIndexTimeStamps
                                        ? KelmarIdxStream::TimeStampsUpdateStateEnum(1)
                                        : KelmarIdxStream::TimeStampsUpdateStateEnum(0));
}

Holdwell::CoPtr<KelmarIdx::IIndex> ServerIndexService::OpenRemoteIndex(const String& indexID) const
{
    IndexPtr open;
    {
        // The look-up and the opening share one hold of this lock. If two threads ask for the same
        // unopened ID, the second waits and then finds the entry of the first, so the file is not
        // opened twice.
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        open = FindOpenIndex_(indexID);
        if (open.IsNull())
            return OpenRemoteIndex_(indexID);
    }
    // Outside the service's lock: the index's may be held for the whole of a document
    // the indexer writes, and other indexes open meanwhile.
    SetTimeStampState_(open);
    return Holdwell::CoPtr<KelmarIdx::IIndex>(open);
}

// Called with m_Mutex held and only after the table had no entry for the ID. An ID that is not in
// the storage gives null, not an exception.
Holdwell::CoPtr<KelmarIdx::IIndex> ServerIndexService::OpenRemoteIndex_(const String& indexID) const
{
    String indexDefID, path, description;
    if (!FindInStorage(indexID, indexDefID, path, description))
        return nullptr;
    const IndexPtr index = CreateIndex();
    SetIndexReadCacheSize(index);
    // If this throws, nothing has been entered in the table yet. SafeOpenRemoteIndex relies on the
    // open-or-create mode after DeleteIndex has removed the files.
    index->OpenFile(path, KelmarDoc::liomOpenOrCreate, GetDefinitionSet(), indexID, indexDefID);
    // Done before the index is entered in the table: no other thread can have got it from there
    // yet, so taking its lock under m_Mutex does not wait for a document being written.
    SetTimeStampState_(index);
    {
        const std::lock_guard<std::mutex> tableLock(m_OpenIndexesLock);
        // The key is the ID the index itself reports, the same one CloseAllRemoteIndexes looks up
        // later. The cast is needed because opening is const to its callers while the table is a
        // plain member.
        const_cast<ServerIndexService*>(this)->m_OpenIndexes[Key(index->GetID())] = index;
    }
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

void ServerIndexService::SetIndexReadCacheSize(const IndexPtr& index) const
{
    if (index.IsNull())
        Faulter::ThrowAssertException("!pIndex.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtr<Server> server = GetServer();
    // Ties one setter of the index to its configured size and to the two messages for its outcome,
    // so that a single loop can serve all the caches.
    struct Cache
    {
        bool (KelmarIdxStream::Index::*setter)(int);
        int value;
        unsigned accepted;
        const char* acceptedName;
        unsigned refused;
        const char* refusedName;
    };
    // Nothing checks that a row's parts belong together: a new cache needs its own setter, server
    // value and message pair in one row. The numbers and names of the messages are spelled out
    // because KELMAR_TEXT takes only a literal identifier.
    const Cache caches[] = {
        {&KelmarIdxStream::Index::SetSectionsReadCacheSize, server->m_SectionsReadCacheSize,
         Private::IDS_CACHE_SECTIONS_SIZE, "IDS_CACHE_SECTIONS_SIZE", Private::IDS_CACHE_SECTIONS_INVALID,
         "IDS_CACHE_SECTIONS_INVALID"},
        {&KelmarIdxStream::Index::SetDescriptorsReadCacheSize, server->m_DescriptorsReadCacheSize,
         Private::IDS_CACHE_DESCRIPTORS_SIZE, "IDS_CACHE_DESCRIPTORS_SIZE",
         Private::IDS_CACHE_DESCRIPTORS_INVALID, "IDS_CACHE_DESCRIPTORS_INVALID"},
        {&KelmarIdxStream::Index::SetDescriptorsByIDReadCacheSize, server->m_DescriptorsByIDReadCacheSize,
         Private::IDS_CACHE_DESCRIPTORS_BY_ID_SIZE, "IDS_CACHE_DESCRIPTORS_BY_ID_SIZE",
         Private::IDS_CACHE_DESCRIPTORS_BY_ID_INVALID, "IDS_CACHE_DESCRIPTORS_BY_ID_INVALID"},
        {&KelmarIdxStream::Index::SetBlockinfosReadCacheSize, server->m_BlockinfosReadCacheSize,
         Private::IDS_CACHE_BLOCKINFOS_SIZE, "IDS_CACHE_BLOCKINFOS_SIZE",
         Private::IDS_CACHE_BLOCKINFOS_INVALID, "IDS_CACHE_BLOCKINFOS_INVALID"},
        {&KelmarIdxStream::Index::SetBlockinfosByIDReadCacheSize, server->m_BlockinfosByIDReadCacheSize,
         Private::IDS_CACHE_BLOCKINFOS_BY_ID_SIZE, "IDS_CACHE_BLOCKINFOS_BY_ID_SIZE",
         Private::IDS_CACHE_BLOCKINFOS_BY_ID_INVALID, "IDS_CACHE_BLOCKINFOS_BY_ID_INVALID"},
        {&KelmarIdxStream::Index::SetZonesReadCacheSize, server->m_ZonesReadCacheSize,
         Private::IDS_CACHE_ZONES_SIZE, "IDS_CACHE_ZONES_SIZE", Private::IDS_CACHE_ZONES_INVALID,
         "IDS_CACHE_ZONES_INVALID"},
        {&KelmarIdxStream::Index::SetZonesByIDReadCacheSize, server->m_ZonesByIDReadCacheSize,
         Private::IDS_CACHE_ZONES_BY_ID_SIZE, "IDS_CACHE_ZONES_BY_ID_SIZE",
         Private::IDS_CACHE_ZONES_BY_ID_INVALID, "IDS_CACHE_ZONES_BY_ID_INVALID"},
    };
    for (const Cache& cache : caches) {
        // A setter that returns false has refused the size. That is logged and the loop goes on,
        // so one bad setting does not keep the index from being opened.
        if (((*index).*cache.setter)(cache.value))
            WriteLog_(String::_Format(Text(cache.accepted, cache.acceptedName).c_str(),
                                      String::_Format(u"%d", cache.value)));
        else
            WriteLog_(Text(cache.refused, cache.refusedName));
    }
}

void ServerIndexService::CloseAllRemoteIndexes()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The closing works on a copy of the table. If a close leads to DoAfterIndexClose, that method
    // takes m_OpenIndexesLock, which is not recursive, and erases an entry, which would upset a
    // loop over the table itself.
    std::vector<IndexPtr> open;
    {
        const std::lock_guard<std::mutex> tableLock(m_OpenIndexesLock);
        for (const auto& entry : m_OpenIndexes)
            open.push_back(entry.second);
    }
    for (const IndexPtr& index : open) {
        index->Close();
        const std::lock_guard<std::mutex> tableLock(m_OpenIndexesLock);
        const auto found = m_OpenIndexes.find(Key(index->GetID()));
        // The entry may already have been removed by the close, and it is erased only if it still
        // holds this very object.
        if (found != m_OpenIndexes.end() && found->second.Get() == index.Get())
            m_OpenIndexes.erase(found);
    }
}

void ServerIndexService::DoAfterIndexClose(const IndexPtr& index)
{
    const std::lock_guard<std::mutex> lock(m_OpenIndexesLock);
    // The search goes by object and not by ID, so a newer index opened under the same ID keeps its
    // entry, and an index that was never in the table changes nothing.
    for (auto it = m_OpenIndexes.begin(); it != m_OpenIndexes.end(); ++it)
        if (it->second.Get() == index.Get()) {
            m_OpenIndexes.erase(it);
            return;
        }
}

int ServerIndexService::GetOpenIndexCount_() const
{
    const std::lock_guard<std::mutex> lock(m_OpenIndexesLock);
    return static_cast<int>(m_OpenIndexes.size());
}

void ServerIndexService::SetLockAllIndexTimeStamps(bool lock)
{
    // The flag is set first because SetTimeStampState_ reads it for each index. The indexes are
    // then visited without the table's lock: an index's own lock may be held for a whole document,
    // and all look-ups would otherwise wait as long.
    m_bLockAllIndexTimeStamps = lock;
    std::vector<IndexPtr> open;
    {
        const std::lock_guard<std::mutex> tableLock(m_OpenIndexesLock);
        for (const auto& entry : m_OpenIndexes)
            open.push_back(entry.second);
    }
    for (const IndexPtr& index : open)
        SetTimeStampState_(index);
}

// ---- word lists ---------------------------------------------------------------------------

String ServerIndexService::GetDefaultStopWordsFileName() const
{
    // A name set on the server wins, and an empty one falls back to the base class; the positive
    // words and the synonyms follow the same rule.
    const String name = GetServer()->GetStopWordsFileName();
    return name.IsEmpty() ? DBIndexServiceBase::GetDefaultStopWordsFileName() : name;
}

String ServerIndexService::GetDefaultPositiveWordsFileName() const
{
    const String name = GetServer()->GetPositiveWordsFileName();
    return name.IsEmpty() ? DBIndexServiceBase::GetDefaultPositiveWordsFileName() : name;
}

String ServerIndexService::GetDefaultSynonymSetFileName() const
{
    const String name = GetServer()->GetSynonymSetFileName();
    return name.IsEmpty() ? DBIndexServiceBase::GetDefaultSynonymSetFileName() : name;
}

// The lists are loaded once and shared by the indexers that follow, one per index and document.
// The lock keeps two threads from loading the same list at once.
void ServerIndexService::ApplyWordLists_(KelmarIdxStream::Indexer& indexer)
{
    const std::lock_guard<std::mutex> lock(m_WordListsLock);
    if (!GetServer()->m_bUseWordLists) {
        // Switching the lists off also forgets the loaded ones, so switching them on again reads
        // the files afresh. The indexer gets no lists in this case.
        m_pPositiveWords = nullptr;
        m_pStopWords = nullptr;
        m_pSynonymSet = nullptr;
        return;
    }
    if (m_pPositiveWords.IsNull()) {
        // The words are filled into a local object first, so a load that throws leaves the member
        // null and the next pass tries again instead of using half a list. The other two lists are
        // built the same way.
        Holdwell::RefDataPtr<KelmarDoc::WordSet> words(new KelmarDoc::WordSet);
        LoadDefaultPositiveWords(*words);
        m_pPositiveWords = words;
    }
    if (m_pStopWords.IsNull()) {
        Holdwell::RefDataPtr<KelmarDoc::WordSet> words(new KelmarDoc::WordSet);
        LoadDefaultStopWords(*words);
        m_pStopWords = words;
    }
    if (m_pSynonymSet.IsNull()) {
        SynonymSetPtr synonyms(new KelmarIdx::SynonymSet(true));
        LoadDefaultSynonymSet(synonyms);
        m_pSynonymSet = synonyms;
    }
    indexer.SetPositiveWords(m_pPositiveWords);
    indexer.SetStopWords(m_pStopWords);
    indexer.SetSynonyms(KelmarIdx::SynonymSetPtrC(m_pSynonymSet));
}

// ---- indexing -----------------------------------------------------------------------------

void ServerIndexService::AfterSaveDocument(const KelmarDoc::PersistentDocumentPtr& document)
{
    // Sets are compared by identity, not by content. A document of another set must not be queued
    // from here, as IndexDocument_ asserts that the document and the service share one set.
    if (document->GetDefinitionSet().Get() != GetDefinitionSet().Get())
        return;
    KelmarDoc::DocumentLockInfo info;
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents =
        m_pEnv->GetService<KelmarDoc::ISession>()->GetSession()->GetDocumentService();
    // A document without any lock information is queued; only the state lsNoReadWrite holds it
    // back.
    if (documents->FindDocumentLockInfo(document->GetDocumentDef(), document->GetKey(), info) &&
        info.GetLockState() == KelmarDoc::lsNoReadWrite)
        return;
    AsyncIndexDocument(document->GetKey());
}

void ServerIndexService::AfterDeleteDocument(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                             const DocKey& key)
{
    if (documentDef->GetDefinitionSet().Get() == GetDefinitionSet().Get())
        AsyncUnindexDocument(key);
}

// The thread is taken under its lock and given the jobs without it: finding the
// documents that refer to the key asks the store on the client's connection, which is
// found under the server's client-token lock, and a logon holds that lock while it
// tells this service the new client count (ClientTokensChanged takes the thread's lock).
void ServerIndexService::AsyncIndexDocument(const DocKey& key)
{
    const Holdwell::CoPtr<IndexerThread> thread = GetIndexerThread_();
    // With no indexer thread, or with an index lock set for the calling thread, the request is
    // dropped and not kept for later.
    if (thread.IsNull() || IsIndexLockForThreadSet())
        return;
    // The document itself is queued before its references are looked for, so it is indexed even
    // when there is no reference service.
    thread->AddIndexingJob(key);
    const auto references = m_pEnv->FindService<KelmarDoc::IDocumentReferenceService>();
    if (references.IsNull())
        return;
    // Documents that refer to the saved one are indexed again as well. This goes one step only: if
    // A refers to B and B to C, saving C queues C and B, but not A.
    vosk::ArrayT<DocKey> sources;
    if (references->FindReferenceSourceDocuments(
            key, vosk::InserterT_<const DocKey&>(vosk::ArrayInserterT<DocKey>(&sources))))
        for (int i = 0; i < sources.Count(); ++i)
            thread->AddIndexingJob(sources[i]);
}

void ServerIndexService::AsyncUnindexDocument(const DocKey& key)
{
    const Holdwell::CoPtr<IndexerThread> thread = GetIndexerThread_();
    if (thread.IsNull() || IsIndexLockForThreadSet())
        return;
    // Unlike in AsyncIndexDocument, the documents that refer to the key are not queued.
    thread->AddUnindexingJob(key);
}

void ServerIndexService::IndexDocument(const DocKey& key)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    // A type the definitions do not know, and below a document that cannot be loaded, are logged
    // and end the call normally. They are not treated as failures, so no problematic job comes of
    // them.
    if (!GetDefinitionSet()->FindDocumentDef(key.GetType_(), documentDef)) {
        WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEX_DOC_UNKNOWN_TYPE).c_str(), key.GetText().SQuote()));
        return;
    }
    // Held to the end of the method, so it covers both the loading of the document and the work on
    // all the indexes.
    const Tablora::ReserveConnectionForThread reservation(m_pEnv->GetService<Tablora::IConnectionProvider>());
    const KelmarDoc::PersistentDocumentPtr document =
        m_pEnv->GetService<KelmarDoc::ISession>()->GetSession()->GetDocumentService()->CreateDocument();
    // Set before the load, so that a document read only for indexing is kept out of the document
    // pool from the start.
    document->SetMayAddToDocumentPool(false);
    if (!document->LoadByKey(documentDef, key, Holdwell::RefDataPtr<vosk::ArrayT<String>>())) {
        WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEX_DOC_NOT_FOUND).c_str(), key.GetText().SQuote()));
        return;
    }
    IndexDocument(DocumentPtrC(document));
    // Reached only when each live index took the document, since the overload above throws at the
    // first failure.
    WriteLog_(String::_Format(KELMAR_TEXT(IDS_DOC_INDEXED).c_str(), key.GetText().SQuote()));
}

void ServerIndexService::IndexDocument(DocumentPtrC document)
{
    IndexProxies indexes;
    DiscoverLiveRemoteIndexes(indexes);
    // The document stays locked while all the indexes are written, and RunIndexer_ takes each
    // index's lock inside it. Code that needs both has to take them in this order, document first,
    // or two threads can block each other.
    const Loomtrace::DbgThreadMutexLock documentLock(KelmarDoc::GetSyncObject(document.Get()), kFile,
                                                     __LINE__);
    for (int i = 0; i < indexes.Count(); ++i) {
        const RemoteIndexProxyPtrC proxy{Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(indexes[i])};
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecuteCall([&] { IndexDocument_(proxy, document); }, info);
        // The first failure ends the loop, because RaiseFailure throws: with three live indexes
        // and a failure in the second, the first is updated and the third is not tried.
        if (!info.IsNull())
            RaiseFailure(std::move(info), document->GetKey(), proxy,
                         KelmarDB::IndexDocumentExceptionInfo::itIndex);
    }
}

// Needs only the key and loads no document, so it also works for one that has already left the
// store. As in IndexDocument, the first failing index ends the loop.
void ServerIndexService::UnindexDocument(const DocKey& key)
{
    IndexProxies indexes;
    DiscoverLiveRemoteIndexes(indexes);
    for (int i = 0; i < indexes.Count(); ++i) {
        const RemoteIndexProxyPtrC proxy{Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(indexes[i])};
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecuteCall([&] { UnindexDocument_(proxy, key); }, info);
        if (!info.IsNull())
            RaiseFailure(std::move(info), key, proxy, KelmarDB::IndexDocumentExceptionInfo::itUnindex);
    }
    WriteLog_(String::_Format(KELMAR_TEXT(IDS_DOC_UNINDEXED).c_str(), key.GetText().SQuote()));
}

// Finds the index, locks it and runs the given work with an indexer made for this one use. The
// index's lock is held for the whole of the work, so other threads that need it wait until the
// document is written.
void ServerIndexService::RunIndexer_(
    const RemoteIndexProxyPtrC& proxy,
    const std::function<void(const IndexPtr&, KelmarIdxStream::Indexer&)>& work)
{
    for (int round = 1;; ++round) {
        const IndexPtr index(OpenRemoteIndex(proxy->GetID()));
        if (index.IsNull())
            Faulter::ThrowException(u"Index with ID=%s is not found on middle-tier server", proxy->GetID());
        const Loomtrace::DbgThreadMutexLock indexLock(static_cast<IUnknown*>(index.Get()), kFile, __LINE__);
        // Another thread can close the index between the look-up and the lock. Rounds 1 to 63 then
        // release the lock and look it up again, which opens it anew; round 64 goes on with
        // whatever it has, so the loop cannot run forever.
        if (!IsOpen(*index) && round < kOpenRounds)
            continue;
        const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
            new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                KelmarIdxStream::IndexTermInserter::Create(index)));
        indexer->SetIndex(index);
        work(index, *indexer);
        return;
    }
}

void ServerIndexService::IndexDocument_(const RemoteIndexProxyPtrC& proxy, const DocumentPtrC& document)
{
    // Checked again here because IndexDocument can be given a document directly, without passing
    // AfterSaveDocument.
    if (GetDefinitionSet().Get() != document->GetDefinitionSet().Get())
        Faulter::ThrowAssertException("m_pEnv->GetService<IDefinitionSet>() == pDocument->GetDefinitionSet()",
                                      kFile, __LINE__);
    const bool hierarchical = GetIndexHierarchicalFields();
    RunIndexer_(proxy, [&](const IndexPtr&, KelmarIdxStream::Indexer& indexer) {
        // The indexer is new for each index, so the setting, both handlers and the word lists have
        // to be given to it each time, and before IndexDocument starts to use them.
        indexer.GetIndexTermInserter()->SetIndexHierarchicalFields(hierarchical);
        indexer.OnBeforeIndexDocument.Bind<ServerIndexService, &ServerIndexService::Indexer_OnAllowIndexing>(
            this);
        indexer.OnQueryIndexClone.Bind<ServerIndexService, &ServerIndexService::Indexer_IndexClonedDocument>(
            this);
        ApplyWordLists_(indexer);
        indexer.IndexDocument(document);
    });
    // The indexer thread waits here while another thread queues, locks, starts or
    // stops.
    const Loomtrace::DbgThreadMutexLock pass(&m_IndexerThreadLock, kFile, __LINE__);
}

void ServerIndexService::UnindexDocument_(const RemoteIndexProxyPtrC& proxy, const DocKey& key)
{
    RunIndexer_(proxy,
                [&](const IndexPtr&, KelmarIdxStream::Indexer& indexer) { indexer.UnindexDocument(key); });
}

// A document locked by another user is skipped. The method only ever turns allow off, so a refusal
// made elsewhere stands, and nothing here queues the document again for later.
void ServerIndexService::Indexer_OnAllowIndexing(KelmarIdxStream::IndexerBase*, DocumentPtrC document,
                                                 bool& allow)
{
    const KelmarDoc::SessionPtr session = m_pEnv->GetService<KelmarDoc::ISession>()->GetSession();
    if (session->IsDocumentLockedByAnotherUser(document->GetKey()))
        allow = false;
}

void ServerIndexService::Indexer_IndexClonedDocument(KelmarIdxStream::IndexerBase*, const DocKey&,
                                                     bool& allow)
{
    // Clones are refused without exception, whatever the key.
    allow = false;
}

// ---- the indexer thread -------------------------------------------------------------------

Holdwell::CoPtr<IndexerThread> ServerIndexService::GetIndexerThread_() const
{
    // The caller gets a reference of its own and uses it without the lock, so the object stays
    // valid even if a stop takes the pointer out meanwhile.
    const Loomtrace::DbgThreadMutexLock lock(&m_IndexerThreadLock, kFile, __LINE__);
    return m_pIndexerThread;
}

bool ServerIndexService::IsIndexerThreadTerminated() const
{
    // True before the first start and from the moment a stop takes the pointer out, even if the
    // old thread is still finishing its last job.
    return GetIndexerThread_().IsNull();
}

std::uint32_t ServerIndexService::GetThreadId() const
{
    const Holdwell::CoPtr<IndexerThread> thread = GetIndexerThread_();
    return thread ? thread->GetID() : 0;
}

int ServerIndexService::GetIndexingJobCount() const
{
    const Holdwell::CoPtr<IndexerThread> thread = GetIndexerThread_();
    return thread ? thread->GetJobCount() : 0;
}

String ServerIndexService::GetIndexerThreadJobsFileName() const
{
    return GetServer()->GetIndexerThreadJobsFileName();
}

void ServerIndexService::IndexerThreadJobsChanged(int jobCount)
{
    // The notice is dropped quietly when there is no session or no server to receive it.
    if (const auto session = m_pEnv->FindService<IServerSession>())
        if (const Holdwell::CoPtr<Server> server = session->GetServer())
            server->DoIndexerThreadJobsChanged(jobCount);
}

void ServerIndexService::LockIndexing()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_IndexerThreadLock, kFile, __LINE__);
    if (m_pIndexerThread.IsNull())
        Faulter::ThrowAssertException("!m_pIndexerThread.IsEmpty()", kFile, __LINE__);
    m_pIndexerThread->Lock();
    // The very object that was locked is remembered for the calling thread. If the indexer is
    // restarted between the lock and the unlock, the unlock still goes to the old object and not
    // to its successor, which was never locked.
    m_IndexingLocks[Loomer::_GetCurrentThreadId()].push_back(m_pIndexerThread);
}

// Has to run on the thread that called LockIndexing, once for each call; the latest lock is undone
// first. A call without a matching lock ends in the assertion.
void ServerIndexService::UnLockIndexing()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_IndexerThreadLock, kFile, __LINE__);
    const auto found = m_IndexingLocks.find(Loomer::_GetCurrentThreadId());
    if (found == m_IndexingLocks.end() || found->second.empty())
        Faulter::ThrowAssertException("!m_pIndexerThread.IsEmpty()", kFile, __LINE__);
    // Copied before the pop, which destroys the entry and with it possibly the last reference to
    // the thread object.
    const Holdwell::CoPtr<IndexerThread> thread = found->second.back();
    found->second.pop_back();
    // Empty lists are removed, so the map does not grow with the IDs of threads that have come and
    // gone.
    if (found->second.empty())
        m_IndexingLocks.erase(found);
    thread->Unlock();
}

void ServerIndexService::StartIndexerThread()
{
    const std::lock_guard<std::recursive_mutex> control(m_ControlLock);
    StartIndexerThread_();
}

void ServerIndexService::StartIndexerThread_()
{
    WriteLog_(KELMAR_TEXT(IDS_INDEXER_STARTING));
    IndexProxies live;
    {
        // The reservation covers only the discovery and is given back before the indexer thread is
        // created or resumed.
        const Tablora::ReserveConnectionForThread reservation(
            m_pEnv->GetService<Tablora::IConnectionProvider>());
        DiscoverLiveRemoteIndexes(live);
    }
    // Without a live index no thread is created, so saves and deletes queue nothing until a later
    // start finds one.
    if (live.Count() == 0) {
        WriteLog_(KELMAR_TEXT(IDS_NO_LIVE_INDEXES));
        return;
    }
    Holdwell::CoPtr<IndexerThread> thread;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_IndexerThreadLock, kFile, __LINE__);
        // A thread that is already there is kept and only resumed, so starting twice does not give
        // two indexers.
        if (m_pIndexerThread.IsNull())
            m_pIndexerThread =
                Holdwell::CoPtr<IndexerThread>(new Holdwell::UnknownImplT<IndexerThread>(m_pEnv));
        thread = m_pIndexerThread;
    }
    thread->Resume();
    GetServer()->DoIndexerThreadStarted(thread->GetJobCount());
    WriteLog_(KELMAR_TEXT(IDS_INDEXER_STARTED));
}

void ServerIndexService::StopIndexerThread(unsigned long milliseconds)
{
    const std::lock_guard<std::recursive_mutex> control(m_ControlLock);
    StopIndexerThread_(milliseconds);
}

void ServerIndexService::StopIndexerThread_(unsigned long milliseconds)
{
    // Both callers hold m_ControlLock, which keeps another start or stop from coming in between,
    // even during a long wait.
    WriteLog_(KELMAR_TEXT(IDS_INDEXER_STOPPING));
    Holdwell::CoPtr<IndexerThread> thread;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_IndexerThreadLock, kFile, __LINE__);
        // From here on new jobs are dropped, as GetIndexerThread_ returns null. The wait comes
        // after the lock is released, because a running pass of IndexDocument_ needs that lock to
        // finish.
        thread.Swap(m_pIndexerThread);
    }
    if (thread) {
        // The time given limits the first wait, not the call: with 10000 the log line comes after
        // that wait has failed, and the loop then waits for as long as the job takes.
        if (!thread->TerminateAndWait(static_cast<std::uint32_t>(milliseconds))) {
            WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEXER_NOT_STOPPED).c_str(),
                                      String::_Format(u"%lu", milliseconds)));
            // The thread ends after the job step under way; it is never killed, so
            // that its index and its jobs file are written whole.
            while (!thread->WaitFor(1000)) {
            }
        }
        // The server hears of a stop only if there was a thread to stop; the two log lines are
        // written either way.
        if (const auto session = m_pEnv->FindService<IServerSession>())
            if (const Holdwell::CoPtr<Server> server = session->GetServer())
                server->DoIndexerThreadStopped();
    }
    WriteLog_(KELMAR_TEXT(IDS_INDEXER_STOPPED));
}

void ServerIndexService::RestartIndexerThread()
{
    // Held over both halves, so no other start or stop can slip in between them. The jobs of the
    // old thread object are not handed over here.
    const std::lock_guard<std::recursive_mutex> control(m_ControlLock);
    StopIndexerThread_(kStopTimeout);
    StartIndexerThread_();
}

void ServerIndexService::ClientTokensChanged(int oldCount, int newCount)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_IndexerThreadLock, kFile, __LINE__);
    if (m_pIndexerThread.IsNull())
        return;
    // Only a crossing of zero counts: 0 to 1 lowers the thread to idle priority, 1 to 0 brings it
    // back to normal, and 1 to 2 or 2 to 1 changes nothing. The test of the present priority
    // avoids a second log line for the same state.
    if (oldCount == 0 && newCount >= 1) {
        if (m_pIndexerThread->GetPriority() != Loomer::tpIdle) {
            m_pIndexerThread->SetPriority(Loomer::tpIdle);
            WriteLog_(KELMAR_TEXT(IDS_INDEXER_PRIORITY_LOW));
        }
    } else if (oldCount >= 1 && newCount == 0) {
        if (m_pIndexerThread->GetPriority() != Loomer::tpNormal) {
            m_pIndexerThread->SetPriority(Loomer::tpNormal);
            WriteLog_(KELMAR_TEXT(IDS_INDEXER_PRIORITY_NORMAL));
        }
    }
}

// ---- failures of the indexer thread ------------------------------------------------------

void ServerIndexService::AddIndexerThreadExceptionInfo(const Faulter::ExceptionInfoPtr& info)
{
    // Failures are only queued here. Handling them can call StopIndexerThread, which waits for the
    // indexer to end, so it must not run on the indexer thread itself.
    const Loomtrace::DbgThreadMutexLock lock(&m_ExceptionsLock, kFile, __LINE__);
    m_IndexerExceptions.push_back(info);
}

void ServerIndexService::HandleIndexerThreadExceptions()
{
    for (;;) {
        Faulter::ExceptionInfoPtr info;
        {
            // Taken for one entry at a time and released before the handling, so the indexer can
            // queue further failures during a repair.
            const Loomtrace::DbgThreadMutexLock lock(&m_ExceptionsLock, kFile, __LINE__);
            if (m_IndexerExceptions.empty())
                return;
            info = m_IndexerExceptions.front();
            m_IndexerExceptions.pop_front();
        }
        const auto* wrapper = dynamic_cast<const KelmarDB::IndexDocumentExceptionInfo*>(info.Get());
        Faulter::ExceptionInfoPtr inner = info;
        if (wrapper) {
            inner = wrapper->GetExceptionInfo();
            // Recorded before any repair, because a repair puts back an older state of the index
            // and the document's work would otherwise leave no trace.
            AddProblematicJob(wrapper->GetIndexingType(), wrapper->GetDocKey());
        }
        const auto* indexError = dynamic_cast<const KelmarIdxStream::IndexExceptionInfo*>(inner.Get());
        // Repair needs the wrapper, which names the index, and an index error of a severity other
        // than esManipulation. An index error that came without a wrapper falls through to the
        // cases below.
        if (wrapper && indexError && indexError->GetErrorSeverity() != KelmarIdxStream::esManipulation) {
            WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEXER_CRITICAL_ERROR).c_str(), Message(inner)));
            Faulter::ExceptionInfoPtr repairError;
            const IndexProxyPtrC proxy = wrapper->GetIndexProxy();
            Faulter::SafeExecuteCall([&] { RepairIndex(proxy); }, repairError);
            if (!repairError.IsNull()) {
                WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEX_REPAIR_ERROR).c_str(), Message(repairError)));
                // An index that could not be repaired would fail again with the next job, so the
                // indexer is stopped.
                StopIndexerThread(kStopTimeout);
            }
            // One repair ends the call, whether it succeeded or not; failures still in the queue
            // wait for the next call.
            return;
        }
        if (inner->IsAbortException()) {
            // The thread may already be gone through an earlier failure in the queue, and then
            // there is nothing to stop or log. The loop goes on with the next entry, unlike after
            // a repair.
            if (!IsIndexerThreadTerminated()) {
                WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEXER_CRITICAL_STOP).c_str(), Message(inner)));
                StopIndexerThread(0);
            }
            continue;
        }
        WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEXER_NONCRITICAL_ERROR).c_str(), Message(inner)));
    }
}

void ServerIndexService::AddProblematicJob(
    KelmarDB::IndexDocumentExceptionInfo::IndexingTypeEnum indexingType, const DocKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_ProblematicJobsLock, kFile, __LINE__);
    IndexerThreadJobType type = jtIndexing;
    if (indexingType != KelmarDB::IndexDocumentExceptionInfo::itIndex) {
        // Only the two known kinds are accepted; any other value ends in the assertion instead of
        // being recorded as an indexing job.
        if (indexingType != KelmarDB::IndexDocumentExceptionInfo::itUnindex)
            Faulter::ThrowAssertException(
                "pIndexDocumentExceptionInfo->GetIndexingType() == IndexDocumentExceptionInfo::itUnindexing",
                kFile, __LINE__);
        type = jtUnindexing;
    }
    // One entry per document: a document that keeps failing is recorded once, with
    // the kind of its latest failure.
    const IndexerThreadJob job(type, key);
    const auto found = std::find(m_ProblematicJobs.begin(), m_ProblematicJobs.end(), job);
    if (found != m_ProblematicJobs.end()) {
        *found = job;
        // A replaced entry does not write the file at once; its new kind gets there with the next
        // flush.
        return;
    }
    m_ProblematicJobs.push_back(job);
    const auto now = std::chrono::steady_clock::now();
    // The first problem is written at once, as there has been no flush yet. Later a flush needs
    // more than kProblematicJobsFlushCount new entries or more than kProblematicJobsFlushSeconds
    // since the last one: with 1 entry at the last flush and a limit of n, the entry that makes n
    // + 2 triggers it. The time is tested only when an entry is added, so the rest waits for
    // BeforeLogoff.
    if (!m_LastFlushTime ||
        static_cast<int>(m_ProblematicJobs.size()) - m_nJobsAtLastFlush > kProblematicJobsFlushCount ||
        std::chrono::duration<double>(now - *m_LastFlushTime).count() > kProblematicJobsFlushSeconds)
        FlushProblematicJobs();
}

String ServerIndexService::GetProblematicJobsFileName() const
{
    const String jobs = GetIndexerThreadJobsFileName();
    // The name is derived from the jobs file, which puts the two side by side: data/jobs.xml gives
    // data/jobs_Problematic_Jobs.xml. A jobs file without a folder gives the bare name.
    const String name = Pathwise::GetFileNameNoExt(jobs) + u"_Problematic_Jobs." + Pathwise::GetFileExt(jobs);
    const String folder = Pathwise::GetFileDir(jobs);
    return folder.IsEmpty() ? name : Pathwise::CombineDirFileName(folder, name);
}

void ServerIndexService::FlushProblematicJobs()
{
    // AddProblematicJob calls this with the same lock already held, so it has to remain a lock
    // that one thread can take twice.
    const Loomtrace::DbgThreadMutexLock lock(&m_ProblematicJobsLock, kFile, __LINE__);
    if (m_ProblematicJobs.empty())
        return;
    // The whole list is written each time and stays in memory. The count and the time change only
    // after the write, so if it throws, the next new entry tries again.
    Jobs::WriteJobsToFile(GetProblematicJobsFileName(), m_ProblematicJobs);
    m_nJobsAtLastFlush = static_cast<int>(m_ProblematicJobs.size());
    m_LastFlushTime = std::chrono::steady_clock::now();
}

// ---- repair, restore, delete, recovery ----------------------------------------------------

void ServerIndexService::RepairIndex(const IndexProxyPtrC& proxy)
{
    // Held for the whole exchange of files, so a thread that wants to open the index waits and
    // never meets a mixture of old and restored files.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (proxy.IsNull()) {
        WriteLog_(KELMAR_TEXT(IDS_INDEX_REPAIR_NO_PROXY));
        return;
    }
    const String name = RepairName(proxy);
    WriteLog_(KELMAR_TEXT(IDS_INDEX_REPAIR_STARTED) + name);
    String backupFolder;
    {
        const std::lock_guard<std::mutex> backupLock(m_BackupLock);
        backupFolder = m_BackupIndexFolder;
    }
    const String pathBase = GetIndexFilePathBase(proxy->GetID());
    // The backup is expected under the same base name: an index at d/main with the backup folder b
    // is looked for at b/main.
    const String backupBase = Pathwise::CombineDirFileName(backupFolder, Pathwise::GetFileName(pathBase));
    // All conditions are checked before anything is closed or moved, so a repair without a usable
    // backup leaves the index as it was.
    if (backupFolder.IsEmpty() || pathBase.IsEmpty() || !KelmarIdxStream::ValidIndex(backupBase))
        Faulter::ThrowException(u"%s",
                                String::_Format(KELMAR_TEXT(IDS_INDEX_REPAIR_NO_BACKUP).c_str(), name));
    vosk::ArrayT<String> files;
    KelmarIdxStream::GetIndexFileNames(vosk::InserterT_<const String&>(vosk::ArrayInserterT<String>(&files)),
                                       pathBase);
    // The index is closed before its files are moved. A thread that had already looked it up finds
    // it closed in RunIndexer_ and looks it up again.
    if (const IndexPtr open = TakeOpenIndex_(proxy->GetID()))
        open->Close();
    const String work = Pathwise::CombineDirFileName(backupFolder, String(u"temp"));
    // Remembers whether the work folder was made here, so that one that existed before is not
    // removed at the end.
    bool created = false;
    if (!Pathwise::FolderExists(work)) {
        Pathwise::CreateFolder(work, false);
        created = true;
    }
    std::vector<String> moved;
    for (int i = 0; i < files.Count(); ++i) {
        const String target = Pathwise::CombineDirFileName(work, Pathwise::GetFileName(files[i]));
        // The old files are put aside rather than deleted. A file that cannot be moved, for
        // example because it does not exist, is passed over, and the copy below replaces it if the
        // backup has one.
        if (MoveFile(files[i], target))
            moved.push_back(target);
    }
    for (int i = 0; i < files.Count(); ++i) {
        const String source = Pathwise::CombineDirFileName(backupFolder, Pathwise::GetFileName(files[i]));
        // A file the backup does not have is not brought back from the work folder, so old parts
        // are not combined with the restored ones.
        if (!Pathwise::FileExists(source))
            continue;
        Pathwise::CopyFile(source, files[i], true);
    }
    // The old files are deleted only after every copy has succeeded; if a copy throws, they are
    // still in the work folder. A failed deletion is ignored, as the index is already restored.
    for (const String& file : moved) {
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(file, ignored);
    }
    if (created) {
        std::error_code ignored;
        // The standard remove deletes a folder only when it is empty, so anything left in it keeps
        // it in place, and the error is ignored.
        std::filesystem::remove(FsPath(work), ignored);
    }
    WriteLog_(KELMAR_TEXT(IDS_INDEX_REPAIR_FINISHED) + name);
}

void ServerIndexService::DeleteIndex(const IndexProxyPtrC& proxy)
{
    if (proxy.IsNull()) {
        WriteLog_(KELMAR_TEXT(IDS_INDEX_DELETE_NO_PROXY));
        return;
    }
    const String pathBase = GetIndexFilePathBase(proxy->GetID());
    // An unknown index is logged and not thrown, so a caller cannot tell from the return whether
    // files were deleted.
    if (pathBase.IsEmpty()) {
        WriteLog_(KELMAR_TEXT(IDS_INDEX_DELETE_NO_BASE));
        return;
    }
    // An open index is closed first, under the service lock, so that an open of
    // another thread finds the old index or the new one, never one half deleted.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (const IndexPtr open = TakeOpenIndex_(proxy->GetID()))
        open->Close();
    // Only the files go. The block in the storage stays, which lets SafeOpenRemoteIndex open the
    // same ID again afterwards and get a new index.
    KelmarIdxStream::DeleteIndexFiles(pathBase);
}

void ServerIndexService::RestoreIndex(const IndexProxyPtrC& proxy)
{
    Faulter::ExceptionInfoPtr info;
    // Unlike RepairIndex, this passes no failure on to the caller; the log is the only place where
    // it shows.
    Faulter::SafeExecuteCall([&] { RepairIndex(proxy); }, info);
    if (!info.IsNull())
        WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEX_REPAIR_ERROR).c_str(), Message(info)));
}

// Opens an index at rising cost: a plain open first, then a repair from the backup, and only if
// that fails too the deletion of its files, after which the index starts anew. The proxy must not
// be null.
Holdwell::CoPtr<KelmarIdx::IIndex> ServerIndexService::SafeOpenRemoteIndex(const IndexProxyPtrC& proxy)
{
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&] { index = OpenRemoteIndex(proxy->GetID()); }, info);
    // An unknown ID counts as success here, since OpenRemoteIndex returns null for it without
    // throwing, so the caller can still receive null.
    if (info.IsNull())
        return index;
    WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEX_OPEN_CRITICAL).c_str(), proxy->GetID().Quote(u'"', u'\\'),
                              Message(info)));
    WriteLog_(KELMAR_TEXT(IDS_INDEX_TRY_REPAIR));
    Faulter::ExceptionInfoPtr repairError;
    Faulter::SafeExecuteCall([&] { RepairIndex(proxy); }, repairError);
    if (!repairError.IsNull()) {
        WriteLog_(String::_Format(KELMAR_TEXT(IDS_INDEX_REPAIR_CRITICAL).c_str(), Message(repairError)));
        WriteLog_(KELMAR_TEXT(IDS_INDEX_DELETING));
        Faulter::ExceptionInfoPtr deleteError;
        Faulter::SafeExecuteCall([&] { DeleteIndex(proxy); }, deleteError);
        // If even the deletion fails, there is nothing left to try and the caller gets that
        // failure, not the one from the first open.
        if (!deleteError.IsNull())
            Faulter::ThrowInformativeException(deleteError);
        WriteLog_(KELMAR_TEXT(IDS_INDEX_DELETED));
    }
    // This open is not guarded: an exception from it goes straight to the caller, so there is no
    // second round of repair.
    index = OpenRemoteIndex(proxy->GetID());
    WriteLog_(KELMAR_TEXT(IDS_INDEX_CREATED));
    return index;
}

void ServerIndexService::RecoverIndexes()
{
    m_pRecoveryProcessor->RecoverIndexes();
}

bool ServerIndexService::GetRecoveringIndexes() const
{
    return m_pRecoveryProcessor->GetRecoveringIndexes();
}

Chronel::TimeSpan ServerIndexService::GetIndexRecoveryTimeLeft() const
{
    return m_pRecoveryProcessor->GetIndexRecoveryTimeLeft();
}

// ---- logon events -------------------------------------------------------------------------

void ServerIndexService::BeforeLogoff()
{
    // Writes the entries that neither the count nor the time limit has yet sent to the file.
    FlushProblematicJobs();
}

void ServerIndexService::AfterLogoff()
{
    {
        // Each lock is released before the next is taken, so this method sets up no order among
        // them that other code would have to follow.
        const Loomtrace::DbgThreadMutexLock lock(&m_IndexLockLock, kFile, __LINE__);
        m_IndexLockThreads.clear();
    }
    {
        const std::lock_guard<std::mutex> lock(m_OpenIndexesLock);
        // The indexes are let go without a call of Close, as in the destructor.
        m_OpenIndexes.clear();
    }
    const Loomtrace::DbgThreadMutexLock lock(&m_RemoteIndexLock, kFile, __LINE__);
    m_RemoteIndexes.RemoveAll();
    // The emptied list must not pass for a registry without indexes, so the next discovery has to
    // read the storage.
    m_bUpdateRemoteIndexProxies = true;
}

} // namespace KelmarNetSrv
