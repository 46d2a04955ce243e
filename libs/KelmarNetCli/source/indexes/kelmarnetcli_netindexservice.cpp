/*
 * Finds, opens and tracks local and remote indexes, and brings indexes built on the server down to
 * local files. Lists of known indexes are cached behind stale flags, and open indexes sit in two
 * tables, so a second open by ID returns the object already there. Each index is linked to a
 * receiver when it is made; its closing notice comes back through that receiver and takes it out
 * of its table. Remote creation starts a server task, polls it, asks for the file names and
 * transfers the files one by one, with a writer thread putting a chunk on disk while the next one
 * travels.
 */
#include <kelmarnetcli_netindexservice.h>

#include "connection/kelmarnetcli_library.h"
#include "indexes/kelmarnetcli_netindextasks.h"

#include <kelmarnetcli_filetransferchunkreader.h>
#include <kelmarnetcli_request_discoverindexes.h>
#include <kelmarnetcli_request_getdefaultpositivewords.h>
#include <kelmarnetcli_request_getdefaultstopwords.h>
#include <kelmarnetcli_request_getdefaultsynonymset.h>
#include <kelmarnetcli_session.h>

#include <kelmarstorage_singularstorage.h>

#include <Askwell_IteratorStringset.h>
#include <Askwell_Sets.h>
#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarUser_Interfaces.h>
#include <Ledgerly_LogFile.h>
#include <Pathwise_Paths.h>
#include <Streams_FileStreams.h>
#include <Textura_NumberText.h>
#include <ZEPT_Properties.h>
#include <ZEPT_TextUtils.h>
#include <vosk_Arrays.h>
#include <wirely_dynamicrequests.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace KelmarNetCli {

namespace {

constexpr const char* kSource = "kelmarnetcli_netindexservice";
constexpr const char* kLogContext = "NetIndexService::CreateIndexRemotely";
// Handed to each poll of the creation task; the polls in other places use the default.
constexpr auto kCreationPollInterval = std::chrono::milliseconds(200);

using String = NetIndexService::String;
using Storage = KelmarStorage::SingularStorage;

template <class R>
using Made = Holdwell::AutoObject<R, Holdwell::RefObject>;

const String kIndexFiles(u"IndexFiles");

// The registry is loaded for the user the client agent reports at that moment, so its contents
// depend on who is logged on. This is why AfterLogoff drops the list read from it.
KelmarStorage::SingularStoragePtr LoadRegistry(vosk::IServiceEnvironment* environment)
{
    const KelmarUser::UserID user = environment->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
    return Storage::Load(Storage::EnvironmentPtrC(environment, true), String(u"LocalIndexes"), user, false);
}

NetConnectionPtr SessionConnection(vosk::IServiceEnvironment* environment)
{
    return environment->GetService<IConnectionProvider>()->GetConnection();
}

String ResultText(const Holdwell::CoPtr<Askwell::IDynamicRequest>& request, const char16_t* name)
{
    String text;
    ZEPT::Convert(text, request->GetResult(name));
    return text;
}

// A size the server sends, read in 64 bits from its text (0 for no number).
std::int64_t ResultSize(const Holdwell::CoPtr<Askwell::IDynamicRequest>& request, const char16_t* name)
{
    // Going through text keeps sizes beyond 32 bits whole: "3000000000" arrives as 3000000000,
    // which an int could not hold.
    const String text = ResultText(request, name);
    long long value = 0;
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    if (!it._GetInt<long long>(value, 10))
        value = 0;
    return value;
}

std::string Decimal(std::int64_t value)
{
    return std::to_string(value);
}

// Seconds and milliseconds since the mark, as the log lines show them.
std::string Since(const Chronel::DateTime& mark)
{
    const Chronel::TimeSpan span = Chronel::DateTime::Now() - mark;
    const Textura::StringT<char> text = span.ToStringA(1024);
    // A std::string must not be built from a null pointer, so a text without a buffer becomes an
    // empty string.
    return text.c_str() ? std::string(text.c_str(), static_cast<std::size_t>(text.Length())) : std::string();
}

// Ends the file however the transfer ends: what was written is flushed, then the
// task is terminated (by the terminator declared after this).
class FlushOnExit
{
public:
    explicit FlushOnExit(Streams::FileWriteStreamPtr file) : m_pFile(std::move(file)) {}
    FlushOnExit(const FlushOnExit&) = delete;
    FlushOnExit& operator=(const FlushOnExit&) = delete;
    // Destructors are noexcept by default; this one has to be able to throw, because a failed
    // flush at the end of a successful transfer must reach the caller.
    ~FlushOnExit() noexcept(false)
    {
        // More uncaught exceptions than at construction means that the scope is being left by a
        // throw. A flush failure is then swallowed, since a second exception during unwinding
        // would end the program. Comparing counts, not testing for zero, keeps this right when the
        // whole transfer runs inside some other unwinding.
        const bool leaving = std::uncaught_exceptions() > m_nUncaught;
        try {
            m_pFile->Flush();
        } catch (...) {
            if (!leaving)
                throw;
        }
    }

private:
    Streams::FileWriteStreamPtr m_pFile;
    int m_nUncaught = std::uncaught_exceptions();
};

// Writes a transfer's chunks to its file on a thread of its own while the next chunk
// travels: in their order, one at a time (Write waits for the chunk before), each
// followed by the start of its writeback. A write's failure is raised by the next
// Write or by Finish. Going, it waits for the chunk in hand, so that a transfer that
// ends early leaves every chunk it received in the file.
class ChunkWriter
{
public:
    using Bytes = vosk::ArrayT<unsigned char>;

    explicit ChunkWriter(Streams::FileWriteStreamPtr file)
        : m_pFile(std::move(file)), m_Thread([this] { Run_(); })
    {}
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;
    ~ChunkWriter()
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The chunk in hand is waited for before the stop flag is set. A failure of that last
            // write is not raised here, so whoever needs to know of it must call Finish first.
            m_Written.wait(lock, [this] { return !m_bPending; });
            m_bStop = true;
        }
        m_Work.notify_one();
        m_Thread.join();
    }

    // Takes the chunk at `position` of the file, its storage swapped with that of the
    // chunk written before, which `bytes` then holds.
    void Write(Bytes& bytes, std::int64_t position)
    {
        {
            // Returns with the lock held and no chunk pending, so the thread is not using m_Chunk
            // and the swap cannot disturb a write. It throws before the swap if the chunk before
            // failed, and the caller's bytes are then untouched.
            std::unique_lock<std::mutex> lock(WaitForTheChunkBefore_());
            m_Chunk.Swap(bytes);
            m_nPosition = position;
            m_bPending = true;
        }
        m_Work.notify_one();
    }
    // Once every chunk is in the file.
    void Finish() { WaitForTheChunkBefore_(); }

private:
    std::unique_lock<std::mutex> WaitForTheChunkBefore_()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // At most one chunk is ever pending, so a writer slower than the connection holds the
        // caller back here and memory stays bounded.
        m_Written.wait(lock, [this] { return !m_bPending; });
        // The exchange empties the stored failure as it is raised, so one failed write is reported
        // once.
        if (m_pFailure)
            std::rethrow_exception(std::exchange(m_pFailure, nullptr));
        return lock;
    }

    // The thread's loop: wait for a chunk or a stop, write with the mutex released, then report
    // under the mutex.
    void Run_()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Work.wait(lock, [this] { return m_bPending || m_bStop; });
            // Woken with nothing pending means a stop. Testing the chunk first ensures that a
            // pending one is written before the thread ends.
            if (!m_bPending)
                return;
            // The mutex is released during the slow write. The chunk and its position can still be
            // read without it, because Write does not touch them until m_bPending is false again.
            lock.unlock();
            std::exception_ptr failure;
            try {
                m_pFile->Write(m_Chunk.GetData(), m_Chunk.Count());
                m_pFile->GetCore()->StartWriteback(m_nPosition, m_Chunk.Count());
            } catch (...) {
                // An exception leaving a thread function would end the program, so it is carried
                // over to the calling thread.
                failure = std::current_exception();
            }
            lock.lock();
            // The failure and the cleared flag change under one lock, so a waiter that sees the
            // chunk done also sees how it ended. No earlier failure is lost by the assignment:
            // Write raises it before it hands over another chunk.
            m_pFailure = failure;
            m_bPending = false;
            m_Written.notify_all();
        }
    }

    Streams::FileWriteStreamPtr m_pFile;
    std::mutex m_Mutex;
    std::condition_variable m_Work, m_Written;
    Bytes m_Chunk; // the chunk in hand, then the storage of the one written last
    std::int64_t m_nPosition = 0;
    bool m_bPending = false;
    bool m_bStop = false;
    std::exception_ptr m_pFailure;
    std::thread m_Thread; // last: it starts once the rest is made
};

} // namespace

// Each kind of index has its own receiver, since the two closing messages come from different
// classes and lead to different tables.
NetIndexService::NetIndexService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment)
{
    ZEPT::Notifications::MessageHandler local;
    local.Bind<NetIndexService, &NetIndexService::LocalIndex_AfterClose>(this);
    m_LocalReceiver.RegisterMessageHandler(KelmarIdxStream::MID_KELMARIDXSTREAM_INDEX_CLOSED, local, true);
    ZEPT::Notifications::MessageHandler remote;
    remote.Bind<NetIndexService, &NetIndexService::RemoteIndex_AfterClose>(this);
    m_RemoteReceiver.RegisterMessageHandler(MID_KELMARNETCLI_INDEX_CLOSED, remote, true);
}

NetIndexService::~NetIndexService()
{
    // No closing notice may reach a service that is going.
    m_LocalReceiver.UnlinkAllBroadcasters();
    m_RemoteReceiver.UnlinkAllBroadcasters();
}

Holdwell::CoPtr<NetIndexService> NetIndexService::Create(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<NetIndexService>(new Holdwell::UnknownImplT<NetIndexService>(environment));
}

Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarDoc::IIndexService>(NetIndexService::Create(environment));
}

HRESULT NetIndexService::QueryInterface_(REFIID iid, void** object)
{
    // The checks stop at the first interface that answers. When none does, the out pointer is
    // cleared, as COM expects of a failed query.
    if (Holdwell::AnswerInterface<KelmarDoc::IIndexService>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object) ||
        Holdwell::AnswerInterface<NetIndexService>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> NetIndexService::GetDefinitionSet_() const
{
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(
        m_pEnvironment->GetService<KelmarDef::IDefinitionSet>());
}

// ---- the local registry --------------------------------------------------------------------

void NetIndexService::DiscoverLocalIndexes(LocalIndexProxies& indexes)
{
    // The registry is read once and the list then served from memory until the flag is set again,
    // as AfterLogoff does.
    if (m_bLocalIndexesStale) {
        // A failure on the way leaves the list stale: the next call reads again.
        m_LocalIndexes.RemoveAll();
        const KelmarStorage::SingularStoragePtr storage = LoadRegistry(m_pEnvironment);
        Storage::BlockArray blocks;
        storage->GetChildBlocks(kIndexFiles, blocks);
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet_();
        for (int i = 0; i < blocks.Count(); ++i) {
            const Storage::BlockPtrC block(blocks[i]);
            const String indexDefID = storage->GetProperty(u"IndexDefID", block);
            String description = storage->GetProperty(u"Description", block);
            Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
            // A description stored with the index wins. Only an empty one is replaced by the
            // display label of the index definition, and it stays empty when that definition is
            // unknown.
            if (description.IsEmpty() && definitions->FindIndexDef(indexDefID, indexDef))
                description = indexDef->GetDisplayLabel();
            m_LocalIndexes.Add(LocalIndexProxyPtr(
                KelmarIdx::LocalIndexProxy::Create(storage->GetProperty(u"Path", block),
                                                   Storage::GetBlockName(block), indexDefID, description)));
        }
        // Set last, after the whole list has been built, so that a half-read list is never taken
        // for a complete one.
        m_bLocalIndexesStale = false;
    }
    indexes = m_LocalIndexes;
}

// Reads the registry on each call and not the cached list, so it does not depend on an earlier
// discovery. The description is given as stored, without the fallback to a definition's label.
bool NetIndexService::FindLocalIndexInfo(const String& indexID, LocalIndexProxyPtr& out) const
{
    const KelmarStorage::SingularStoragePtr storage = LoadRegistry(m_pEnvironment);
    Storage::BlockPtrC files;
    Storage::BlockPtrC block;
    // Two steps by name: first the block that holds all index files, then the child named after
    // the index. If either is missing, the out parameter is set to null and the answer is false.
    if (!storage->FindBlockByPath(kIndexFiles, files, Storage::BlockPtrC()) ||
        !storage->FindChildBlockByName(indexID, block, files)) {
        out = LocalIndexProxyPtr();
        return false;
    }
    out = LocalIndexProxyPtr(KelmarIdx::LocalIndexProxy::Create(storage->GetProperty(u"Path", block), indexID,
                                                                storage->GetProperty(u"IndexDefID", block),
                                                                storage->GetProperty(u"Description", block)));
    return true;
}

// ---- opening -------------------------------------------------------------------------------

NetIndexService::LocalIndexPtr NetIndexService::CreateLocalIndex_() const
{
    return KelmarIdxStream::Index::Create(false);
}

NetIndexPtr NetIndexService::CreateRemoteIndex_() const
{
    return NetIndex::Create();
}

NetIndexService::LocalIndexPtr NetIndexService::CreateLocalIndex() const
{
    // The receiver is linked before the index is opened, so no closing notice can be missed. In
    // return, each caller must unlink it again when the open fails.
    const LocalIndexPtr index = CreateLocalIndex_();
    RegisterLocalIndexReceiver(index);
    return index;
}

NetIndexPtr NetIndexService::CreateRemoteIndex() const
{
    const NetIndexPtr index = CreateRemoteIndex_();
    RegisterRemoteIndexReceiver(index);
    return index;
}

void NetIndexService::RegisterLocalIndexReceiver(const LocalIndexPtr& index) const
{
    index->RegisterReceiver_Changed(&m_LocalReceiver, true);
}

void NetIndexService::RegisterRemoteIndexReceiver(const NetIndexPtr& index) const
{
    index->RegisterReceiver_Changed(&m_RemoteReceiver, true);
}

Holdwell::CoPtr<KelmarIdx::IIndex>
NetIndexService::OpenLocalIndex(const String& name, KelmarDoc::LocalIndexOpenModeEnum mode) const
{
    LocalIndexProxyPtr proxy;
    if (!FindLocalIndexInfo(name, proxy))
        Faulter::ThrowException(
            "Could not open local index %s because it is not registered in Kelmar database", name.SQuote());
    return OpenLocalIndex(LocalIndexProxyPtrC(proxy), mode);
}

Holdwell::CoPtr<KelmarIdx::IIndex>
NetIndexService::OpenLocalIndex(const LocalIndexProxyPtrC& proxy,
                                KelmarDoc::LocalIndexOpenModeEnum mode) const
{
    const String id = proxy->GetID();
    LocalIndexPtr index;
    // An index already open under this ID is returned as it is; the mode asked for and the proxy's
    // file name then play no part.
    if (m_OpenLocalIndexes.Lookup(id, index))
        return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
    // A failed open leaves the table as it was; the new object goes with its link.
    index = CreateLocalIndex();
    try {
        index->OpenFile(proxy->GetFileName(), mode, GetDefinitionSet_(), id, proxy->GetIndexDefID());
    } catch (...) {
        // Passing false removes the link that CreateLocalIndex made, so the failed object no
        // longer refers to this service's receiver.
        index->RegisterReceiver_Changed(&m_LocalReceiver, false);
        throw;
    }
    m_OpenLocalIndexes.Add(index);
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

Holdwell::CoPtr<KelmarIdx::IIndex> NetIndexService::OpenExistingLocalIndex(const String& fileName) const
{
    // There is no lookup beforehand, as only a file name is given, and so each call makes a new
    // object. The same file opened twice gives two objects.
    const LocalIndexPtr index = CreateLocalIndex();
    try {
        index->OpenExistingFile(fileName, GetDefinitionSet_());
    } catch (...) {
        index->RegisterReceiver_Changed(&m_LocalReceiver, false);
        throw;
    }
    // An index of that ID in the table stays there.
    m_OpenLocalIndexes.Add(index);
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

Holdwell::CoPtr<KelmarIdx::IIndex> NetIndexService::OpenRemoteIndex(const String& name) const
{
    NetIndexPtr index;
    // Spares the connection: one object serves all who open the same remote index while it stays
    // in the table.
    if (m_OpenRemoteIndexes.Lookup(name, index))
        return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
    index = CreateRemoteIndex();
    try {
        index->ConnectToRemoteIndex(Holdwell::CoPtr<vosk::IServiceEnvironment>(m_pEnvironment, true), name);
    } catch (...) {
        index->RegisterReceiver_Changed(&m_RemoteReceiver, false);
        throw;
    }
    // Added only after the connection succeeded, so a lookup never finds an index that failed to
    // connect.
    m_OpenRemoteIndexes.Add(index);
    return Holdwell::CoPtr<KelmarIdx::IIndex>(index);
}

// ---- closing and logoff --------------------------------------------------------------------

void NetIndexService::LocalIndex_AfterClose(const ZEPT::Notifications::Message& message)
{
    LocalIndexPtr index;
    ZEPT::Convert(index, message.value);
    // The message may carry something other than an index of this kind, in which case there is
    // nothing to unlink or remove.
    if (index.IsNull())
        return;
    // The index is unlinked whether or not the table holds it, since each index made by
    // CreateLocalIndex was linked.
    index->RegisterReceiver_Changed(&m_LocalReceiver, false);
    LocalIndexPtr present;
    // Only that very object leaves: an index of the same ID opened from its files
    // beside it does not take the table's entry with it.
    if (m_OpenLocalIndexes.Lookup(index->GetID(), present) && present.Get() == index.Get())
        m_OpenLocalIndexes.RemoveByKey(index->GetID());
}

void NetIndexService::RemoteIndex_AfterClose(const ZEPT::Notifications::Message& message)
{
    NetIndexPtr index;
    ZEPT::Convert(index, message.value);
    if (index.IsNull())
        return;
    index->RegisterReceiver_Changed(&m_RemoteReceiver, false);
    m_OpenRemoteIndexes.RemoveByKey(index->GetID());
}

// Another user may log on next, so nothing learned under the old session is kept: both tables and
// both lists are emptied, and the flags make the next discovery read again. The indexes are not
// closed here; the service just lets go of its references to them.
void NetIndexService::AfterLogoff()
{
    m_OpenLocalIndexes.RemoveAll();
    m_LocalIndexes.RemoveAll();
    m_bLocalIndexesStale = true;
    m_OpenRemoteIndexes.RemoveAll();
    m_RemoteIndexes.RemoveAll();
    m_bRemoteIndexesStale = true;
}

// ---- the server's lists --------------------------------------------------------------------

void NetIndexService::DiscoverRemoteIndexes(IndexProxies& indexes)
{
    // The request fills m_RemoteIndexes directly. If it fails partway, the flag is still set, and
    // the next call empties the list before asking again, so no entry shows up twice.
    if (m_bRemoteIndexesStale) {
        m_RemoteIndexes.RemoveAll();
        Made<Requests::DiscoverIndexes::Request> request(SessionConnection(m_pEnvironment).Get(),
                                                         &m_RemoteIndexes);
        request.Execute(true);
        m_bRemoteIndexesStale = false;
    }
    indexes = m_RemoteIndexes;
}

void NetIndexService::LoadDefaultPositiveWords(KelmarDoc::WordSet& words) const
{
    Made<Requests::GetDefaultPositiveWords::Request> request(SessionConnection(m_pEnvironment).Get());
    request.Execute(true);
    // The words are added to whatever the caller's set already holds; it is not emptied first.
    for (auto it = request.GetWords().GetFirst(); !it.AtEnd(); it.Next())
        words.Add(it.cref_At());
}

void NetIndexService::LoadDefaultStopWords(KelmarDoc::WordSet& words) const
{
    Made<Requests::GetDefaultStopWords::Request> request(SessionConnection(m_pEnvironment).Get());
    request.Execute(true);
    for (auto it = request.GetWords().GetFirst(); !it.AtEnd(); it.Next())
        words.Add(it.cref_At());
}

void NetIndexService::LoadDefaultSynonymSet(Holdwell::AutoPtr<KelmarIdx::SynonymSet>& synonyms) const
{
    // The caller's set goes into the request and is then replaced by the one the request holds
    // after the answer.
    Made<Requests::GetDefaultSynonymSet::Request> request(SessionConnection(m_pEnvironment).Get(), synonyms);
    request.Execute(true);
    synonyms = request.GetSynonymSet();
}

// ---- the server's tasks --------------------------------------------------------------------

Holdwell::CoPtr<Askwell::IDynamicRequest>
NetIndexService::CreateRequest(vosk::IServiceEnvironment* environment)
{
    return CreateIndexServiceRequest(environment);
}

// Has the server build an index and copies its files to local ones named after localBaseName, each
// with the extension of its server file. The work runs in three steps, each logged with its
// duration: start the task and poll it, ask for the names and total size of its files, transfer
// them in turn. The call blocks until all is done, and failures and interruptions leave it as
// exceptions. Progress is optional and may be null.
void NetIndexService::CreateIndexRemotely(vosk::IServiceEnvironment* environment, const String& localBaseName,
                                          const String& indexID, const String& indexDefID,
                                          const String& checkupIndexID, bool checkupAllowedIndexSectionsOnly,
                                          bool checkupReliableDescriptorsOnly, bool indexHierarchicalFields,
                                          KeyRangeSets& keyRangeSets,
                                          const Holdwell::CoPtrC<Askwell::IFilter>& filter, bool fastIndexing,
                                          Holdwell::CoPtr<vosk::IProgress> progress)
{
    Chronel::DateTime mark = Chronel::DateTime::Now();
    const Holdwell::CoPtr<Askwell::IDynamicRequest> create = CreateRequest(environment);
    create->SetName(String(u"CreateIndexRemotely"));
    create->SetParam(String(u"IndexID"), Askwell::QueryValue(indexID));
    create->SetParam(String(u"IndexDefID"), Askwell::QueryValue(indexDefID));
    create->SetParam(String(u"CheckupIndexID"), Askwell::QueryValue(checkupIndexID));
    create->SetParam(String(u"CheckupAllowedIndexSectionsOnly"),
                     Askwell::QueryValue(checkupAllowedIndexSectionsOnly));
    create->SetParam(String(u"CheckupReliableDescriptorsOnly"),
                     Askwell::QueryValue(checkupReliableDescriptorsOnly));
    create->SetParam(String(u"IndexHierarchicalFields"), Askwell::QueryValue(indexHierarchicalFields));
    const Holdwell::CoPtr<Askwell::IStringset> sets = Askwell::CreateMemoryStringset();
    Holdwell::CoPtr<Askwell::IEditStringset> editSets;
    Holdwell::TryQueryInterface(editSets, sets);
    // Each key range set travels as its text. The caller's iterator is advanced to its end and
    // cannot be read again without being reset.
    for (; !keyRangeSets.AtEnd(); keyRangeSets.Next())
        editSets->Add(keyRangeSets.c_At()->ToStringW(true));
    create->SetParam(String(u"KeyRangeSets"), Askwell::QueryValue(sets));
    // The filter parameter is left out when there is none, and is not sent as an empty value.
    if (filter)
        create->SetParam(String(u"Filter"), Askwell::QueryValue(Askwell::Filter2Properties(filter)));
    create->SetParam(String(u"FastIndexing"), Askwell::QueryValue(fastIndexing));
    create->Execute();
    Ledgerly::WriteLogFmt("%s: CreateIndexRemotely task initiated in %s", kLogContext, Since(mark));
    mark = Chronel::DateTime::Now();
    // The server's answer gives the task ID as text; the later requests and the terminator depend
    // on it.
    const Vexbind::COMID taskID(ResultText(create, u"TaskID"));

    const NetConnectionPtr connection = SessionConnection(environment);
    // Lives until the function returns, not just until the polling ends, because the request for
    // the file names still refers to the task. It also covers an interruption or a failed
    // transfer.
    const TaskTerminator terminator(connection.Get(), taskID);
    for (;;) {
        // A task the server no longer knows (a negative position) raises here.
        int min = 0, max = 0, current = 0;
        PollTaskOnce(connection.Get(), taskID, min, max, current, kCreationPollInterval);
        if (progress) {
            // Tested before the progress is updated, so an interruption takes effect within one
            // poll. The exception leaves the loop and the terminator's destructor runs.
            if (progress->IsInterrupted())
                Faulter::ThrowException(LoadText(IDS_INDEX_REMOTE_INTERRUPTED).c_str());
            progress->SetRange(min, max, current);
        }
        // Completion is judged by the position and not by the return value of the poll: 40 of 100
        // goes on, 100 of 100 ends the loop, and so does 0 of 0. A negative maximum never counts
        // as done.
        if (current == max && max >= 0)
            break;
    }
    Ledgerly::WriteLogFmt("%s: task progress completed in %s", kLogContext, Since(mark));
    mark = Chronel::DateTime::Now();

    const Holdwell::CoPtr<Askwell::IDynamicRequest> names = CreateRequest(environment);
    names->SetName(String(u"GetIndexFileNamesOnServer"));
    names->SetParam(String(u"TaskID"), Askwell::QueryValue(String(taskID.GetString())));
    names->Execute();
    Ledgerly::WriteLogFmt("%s: GetIndexFileNamesOnServer completed in %s", kLogContext, Since(mark));
    mark = Chronel::DateTime::Now();
    Holdwell::CoPtr<Askwell::IStringset> fileNames;
    ZEPT::Convert(fileNames, names->GetResult(u"FileNames"));
    const std::int64_t allFilesSize = ResultSize(names, u"AllFilesSize");

    // The bar starts over with the total size of all files as its range; TransferFile then moves
    // it on by the bytes it receives.
    if (progress) {
        progress->SetMessage(String(LoadText(IDS_CAND_INDEX_COPYING)));
        progress->SetRange(0, static_cast<int>(allFilesSize), 0);
    }
    vosk::ArrayT<String> written;
    for (vosk::IteratorT_<String> it = Askwell::WrapStringsetAsIterator(fileNames); !it.AtEnd(); it.Next()) {
        const String serverName = it.c_At();
        const String extension = Pathwise::GetFileExt(serverName);
        const String localName = Pathwise::CombineFileNameExt(localBaseName, extension);
        // Two server files of one extension would write one local file.
        for (int i = 0; i < written.Count(); ++i)
            if (written[i] == localName)
                Faulter::ThrowException(LoadText(IDS_INDEX_FILES_SAME_EXTENSION).c_str(),
                                        Textura::StringT<char>(extension).c_str());
        written.Add(localName);
        const Chronel::DateTime fileMark = Chronel::DateTime::Now();
        TransferFile(environment, serverName, localName, progress);
        const Textura::StringT<char> shortName(Pathwise::GetFileName(localName));
        Ledgerly::WriteLogFmt("%s: transfer of file %s completed in %s", kLogContext,
                              shortName.SQuote().c_str(), Since(fileMark));
    }
    Ledgerly::WriteLogFmt("%s: index transfer completed in %s", kLogContext, Since(mark));
}

// Copies one server file to a local one and returns its size. The server announces the size first
// and then hands out chunks until it reports the end of the file. The sum of the chunks must match
// the announced size exactly: more raises when the chunk arrives, less raises at the end.
std::int64_t NetIndexService::TransferFile(vosk::IServiceEnvironment* environment,
                                           const String& fileNameOnServer, const String& localFileName,
                                           Holdwell::CoPtr<vosk::IProgress> progress)
{
    const Holdwell::CoPtr<Askwell::IDynamicRequest> initiate = CreateRequest(environment);
    initiate->SetName(String(u"InitiateFileTransfer"));
    initiate->SetParam(String(u"FileNameOnServer"), Askwell::QueryValue(fileNameOnServer));
    initiate->Execute();
    const Vexbind::COMID taskID(ResultText(initiate, u"TaskID"));
    const std::int64_t fileSize = ResultSize(initiate, u"FileSize");
    std::int64_t bytesLeft = fileSize;
    // Starts from where the bar stands, so that files transferred in turn add up: after a first
    // file of 300 bytes, a second of 200 runs from 300 to 500.
    std::int64_t position = progress ? static_cast<std::int64_t>(progress->GetPosition()) : 0;

    const NetConnectionPtr connection = SessionConnection(environment);
    const TaskTerminator terminator(connection.Get(), taskID);
    const Textura::StringT<char> serverNameText(fileNameOnServer);
    // Checked after the terminator is in place, so that the task is covered too, and before the
    // local file is created, so that a bad size leaves no file behind. A size of 0 passes.
    if (fileSize < 0)
        Faulter::ThrowException(LoadText(IDS_FILE_TRANSFER_BAD_SIZE).c_str(), Decimal(fileSize),
                                serverNameText.SQuote().c_str());
    const Streams::FileWriteStreamPtr file =
        Streams::FileWriteStream::Create(localFileName, 2, Streams::CreateMode(1), 2, true);
    // The order of these locals matters, because they are destroyed in reverse. The writer goes
    // first and waits for its last chunk, then this flushes the file, then the terminator ends the
    // task. With the writer declared earlier, the flush could come before the last write.
    const FlushOnExit flush(file);

    // One request object serves the whole loop; the server tells the chunks apart by the task, so
    // its parameters stay the same from one execution to the next.
    const Holdwell::CoPtr<Askwell::IDynamicRequest> next = CreateRequest(environment);
    next->SetName(String(u"ContinueFileTransfer"));
    next->SetParam(String(u"FileTransferTaskID"), Askwell::QueryValue(String(taskID.GetString())));
    // Each answer of the server's plain form is read from its bytes straight into the
    // reader's array; any other goes through the request's results as before. The
    // chunk goes to the writer, whose storage of the chunk before comes back for the
    // next one.
    FileTransferChunkReader reader;
    ChunkWriter writer(file);
    ChunkWriter::Bytes chunk;
    for (;;) {
        const bool plain = Wirely::ExecuteWithResultsReader(next, reader);
        if (plain) {
            reader.SwapBytes(chunk);
        } else {
            // The array still holds the storage of an earlier chunk, so it is emptied before the
            // hex text is decoded into it.
            chunk.RemoveAll();
            ZEPT::DecodeHex(ResultText(next, u"ReadBytes"), chunk);
        }
        // Taken before Write, which swaps the array: afterwards the count would be that of the
        // chunk before.
        const std::int64_t count = chunk.Count();
        // Checked before the chunk is handed over, so nothing is written past the announced size.
        if (count > bytesLeft)
            Faulter::ThrowException(LoadText(IDS_FILE_TRANSFER_EXCEEDS_SIZE).c_str(), Decimal(fileSize),
                                    serverNameText.SQuote().c_str());
        // The position follows from what is still missing. For 2500 bytes in chunks of 1000, 1000
        // and 500, bytesLeft is 2500, 1500 and 500 at this point, which gives positions 0, 1000
        // and 2000. An empty chunk is skipped, but the loop goes on until the end is reported.
        if (count > 0)
            writer.Write(chunk, fileSize - bytesLeft);
        // Gives the reader the storage that came back from the writer, so that the same few
        // buffers go round and not each chunk needs a new one.
        if (plain)
            reader.SwapBytes(chunk);
        bytesLeft -= count;
        if (progress) {
            position += count;
            if (progress->IsInterrupted())
                Faulter::ThrowException(LoadText(IDS_FILE_TRANSFER_INTERRUPTED).c_str());
            int shown = static_cast<int>(position);
            progress->SetPosition(shown);
        }
        // The end mark comes from the same place as the bytes did: from the reader for a plain
        // answer, otherwise from the request's results. The last chunk may carry both bytes and
        // the mark, so the mark is looked at after the chunk has been handed over.
        bool endOfFile = plain && reader.IsEndOfFile();
        if (!plain)
            ZEPT::Convert(endOfFile, next->GetResult(u"EndOfFile"));
        if (endOfFile)
            break;
    }
    // Must come before the return: the last write may still be running, and its failure would go
    // unnoticed otherwise, since the writer's destructor does not raise it.
    writer.Finish();
    // The server reported the end before all the announced bytes came. For a size of 2500 with
    // 2000 received, bytesLeft is 500 and the transfer fails.
    if (bytesLeft != 0)
        Faulter::ThrowAssertException("nBytesLeft == 0", kSource, __LINE__);
    return fileSize;
}

} // namespace KelmarNetCli
