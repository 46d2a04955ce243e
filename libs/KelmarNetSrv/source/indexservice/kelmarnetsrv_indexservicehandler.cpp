/*
 * Answers the index service's named requests: peeking at a term hit, exporting an index,
 * transferring files and building an index remotely. HandleRequest looks the name up in a table of
 * member functions and passes on the parameters and the result properties. Long work goes to a
 * task thread whose id is returned as "TaskID"; later requests send that id back, and FindTask_
 * accepts it only for the client that owns the task. Paths named by the client go through
 * Absolute, or through Resolved and IsWithin, before a task opens them.
 */
#include <KelmarNetSrv_ServerSessionInterfaces.h>
#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_createindexremotelytaskthread.h>
#include <kelmarnetsrv_exportindextaskthread.h>
#include <kelmarnetsrv_filetransfertaskthread.h>
#include <kelmarnetsrv_indexservicehandler.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_server.h>

#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_resources.h"

#include <kelmardoc_keyrangecollector.h>

#include <Askwell_Filter.h>
#include <Askwell_HexText.h>
#include <Askwell_QueryParam.h>
#include <Askwell_RequestParams.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarIdx_Enums.h>
#include <KelmarIdx_Hits.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Pathwise_FileSearch.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_HashMaps.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <thread>

namespace KelmarNetSrv {

namespace {

using String = Textura::StringT<char16_t>;
using Results = Holdwell::CoPtr<ZEPT::IEditProperties>;
using RequestC = Holdwell::CoPtrC<Askwell::IDynamicRequest>;
using Context = Holdwell::CoPtr<IUnknown>;
using Stringset = Holdwell::CoPtr<Askwell::IStringset>;

constexpr const char* kFile = "source\\kelmarnetsrv_indexservicehandler";
// One text for an id that cannot be read, an unknown task and another client's task, so the answer
// does not tell which it was.
constexpr const char* kUnknownTask = "pClientTaskManager->FindClientTaskThreadByTaskID(taskID, p)";
// How often "GetIndexFileNamesOnServer" looks at the build.
constexpr auto kWaitStep = std::chrono::milliseconds(20);

// Takes the line as an argument because __LINE__ in here would name this function, not the failed
// check.
void Check(bool ok, const char* text, int line)
{
    if (!ok)
        Faulter::ThrowAssertException(text, kFile, line);
}

// A missing string reads as empty; a value of another type that does not convert
// raises the value layer's error.
String TextParam(const RequestC& request, const char16_t* name)
{
    String value;
    if (request->ContainsParam(name))
        ZEPT::Convert(value, request->GetParam(name));
    return value;
}

// A flag or set the request needs: a missing one is refused naming it.
bool BoolParam(const RequestC& request, const char16_t* name)
{
    // RequiredParam keeps a missing flag apart from one that is false.
    const Askwell::QueryValue value = Askwell::RequiredParam(*request, name);
    bool converted = false;
    ZEPT::Convert(converted, value);
    return converted;
}

// A value that is no object at all is refused with a conversion error naming the string set type.
// CreateIndexRemotely_ still tests the result for null before it walks it.
Stringset StringsetParam(const RequestC& request, const char16_t* name)
{
    const Askwell::QueryValue value = Askwell::RequiredParam(*request, name);
    const char* typeName = ZEPT::TypeNameT<Stringset>::Get().c_str();
    if (!ZEPT::CanConvert<Holdwell::CoPtr<IUnknown>>(value))
        ZEPT::ErrConvert(typeName, value.GetTypeName().c_str());
    return Askwell::ValueInterface<Askwell::IStringset>(value);
}

// Does not test whether the parameter is there; the caller asks ContainsParam first.
Holdwell::CoPtr<ZEPT::IProperties> PropertiesParam(const RequestC& request, const char16_t* name)
{
    return Askwell::ValueInterface<ZEPT::IProperties>(request->GetParam(name));
}

// Every request names its task by the id's text; one that is no id is no task.
bool ToTaskID(const String& text, Vexbind::COMID& id)
{
    Faulter::ExceptionInfoPtr failure;
    // The id's constructor raises on text it cannot read. The exception is caught here and becomes
    // false, with `id` left unassigned.
    Faulter::SafeExecuteCall([&] { id = Vexbind::COMID(text); }, failure);
    return failure.IsNull();
}

// Does not return. Callers carry on after it without an else, so their checks hold only as long as
// this raises.
void RefuseCode18(unsigned id, const char* idText, const String& quoted)
{
    Faulter::ThrowExceptionWithCode(KelmarNet::ERROR_CODE_ACCESS_DENIED,
                                    Private::LoadStringW(id, idText).c_str(), quoted);
}

// Works on the text alone: "/a/b/../c" becomes "/a/c" even if b is a symbolic link, which Resolved
// would follow. A relative path is taken from the process's current folder. If that fails, the
// path comes back unchanged.
String Absolute(const String& path)
{
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(Textura::StringT<char>(path).c_str()), error);
    if (error)
        return path;
    return String(Textura::StringT<char>(absolute.lexically_normal().string().c_str()));
}

// The path as the system would walk it, with every symbolic link on the way replaced
// by its target (a link whose target does not exist yet too, since a file written
// through it lands there), and "." and ".." taken as they come; what does not exist is
// kept as written. Empty when it cannot be resolved (a loop of links).
std::filesystem::path Resolved(const String& path)
{
    // Up to 40 links are followed and the 41st gives the empty path, so two links that point at
    // each other end the walk instead of running for ever.
    constexpr int kMaxLinks = 40;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(Pathwise::NativePath(path), error);
    if (error)
        return {};
    const std::filesystem::path relative = absolute.relative_path();
    // The parts still to walk. `resolved` holds the parts already walked, with links replaced, and
    // so is itself free of links as found on the way.
    std::deque<std::filesystem::path> rest(relative.begin(), relative.end());
    std::filesystem::path resolved = absolute.root_path();
    int links = 0;
    while (!rest.empty()) {
        const std::filesystem::path part = rest.front();
        rest.pop_front();
        // An empty part comes from a trailing slash.
        if (part.empty() || part == ".")
            continue;
        // Goes up from the resolved folder, not from the written one: after a link to "/x/y", ".."
        // leads to "/x". At the root it stays at the root.
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        const std::filesystem::path next = resolved / part;
        // A part that does not exist is no link either, so it is appended as written and the walk
        // goes on.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(next, error))) {
            resolved = next;
            continue;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(next, error);
        if (error || ++links > kMaxLinks)
            return {};
        // An absolute target starts again from its root. A relative one continues from the folder
        // that holds the link, which is what `resolved` still names, since the link itself was not
        // appended.
        if (target.is_absolute())
            resolved = target.root_path();
        const std::filesystem::path inner = target.relative_path();
        // The target's parts go before those still waiting. For "/data/link/a.xml" with link
        // pointing to "../b", the walk stands at "/data" with "..", "b", "a.xml" left, and ends at
        // "/b/a.xml".
        rest.insert(rest.begin(), inner.begin(), inner.end());
    }
    return resolved;
}

// Compares whole path parts without touching the disk, so both sides must be resolved beforehand.
// Against "/data", "/data/a" gives "a" and is inside, while "/database/a" gives "../database/a"
// and is not. The folder itself gives "." and counts as inside. An empty path, which is how
// Resolved reports failure, is within nothing.
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const std::filesystem::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// 65001 is the code page number of UTF-8, so the bytes of the native path are read as UTF-8.
String FromNative(const std::string& path)
{
    String text;
    text.CopyCP(65001, path.c_str(), static_cast<int>(path.size()));
    return text;
}

// Counted handler that keeps no state per request: the environment pointer and the table are set
// at construction, and whatever belongs to a client comes from its token or its task.
class DynamicRequestHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The names are those the client sends. A new request needs its row here, otherwise
    // HandleRequest refuses it.
    explicit DynamicRequestHandler(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment)
    {
        m_Requests.Set(String(u"TermHitCursor_PeekTermHit"), &DynamicRequestHandler::PeekTermHit_);
        m_Requests.Set(String(u"ExportIndex"), &DynamicRequestHandler::ExportIndex_);
        m_Requests.Set(String(u"InitiateFileTransfer"), &DynamicRequestHandler::InitiateFileTransfer_);
        m_Requests.Set(String(u"ContinueFileTransfer"), &DynamicRequestHandler::ContinueFileTransfer_);
        m_Requests.Set(String(u"CreateIndexRemotely"), &DynamicRequestHandler::CreateIndexRemotely_);
        m_Requests.Set(String(u"GetIndexFileNamesOnServer"), &DynamicRequestHandler::GetIndexFileNames_);
    }

    void HandleRequest(Results& results, RequestC request, Context) override
    {
        const String name = request->GetName();
        // Read without a lock: the table does not change after construction.
        RequestFunction function = nullptr;
        if (!m_Requests.Lookup(name, function))
            Faulter::ThrowException("Could not handle request %s in the context of URI=%s",
                                    Textura::StringT<char>(name).SQuote(),
                                    Textura::StringT<char>(request->GetURI()).SQuote());
        // The functions write into the results without testing them, so an empty set is created
        // first. A function that adds nothing thus still leaves an answer without properties.
        if (results.IsNull())
            results = ZEPT::CreateEditProperties();
        (this->*function)(results, request);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using RequestFunction = void (DynamicRequestHandler::*)(Results&, const RequestC&);

    Holdwell::CoPtr<Server> Server_() const
    {
        return m_pEnvironment->GetService<IServerSession>()->GetServer();
    }
    // The token is looked up by the current thread, so this has to run on the thread that serves
    // the request, not on a task's thread. A null token raises here, which spares the callers a
    // test.
    NetClientTokenPtr ClientToken_() const
    {
        const NetClientTokenPtr token = Server_()->GetCurrentThreadClientToken();
        Check(!token.IsNull(), "!pClientToken.IsEmpty()", __LINE__);
        return token;
    }
    // Store administration is no host administration: an administrator fetches and
    // exports only below the server's data folder and the folders of its indexes. Both
    // sides are resolved first, so that neither ".." nor a symbolic link leads out, and
    // the resolved path is what the task then opens.
    bool InServerFolders_(const String& requested, String& resolved) const
    {
        // An unresolvable path is refused before any folder is looked at.
        const std::filesystem::path path = Resolved(requested);
        if (path.empty())
            return false;
        vosk::ArrayT<String> folders;
        m_pEnvironment->GetService<IServerIndexService>()->GetIndexesFolders(folders, true);
        const String data = Server_()->GetDataFolder();
        if (!data.IsEmpty())
            folders.Add(data);
        // One folder that holds the path is enough. The folders are resolved at each call, so a
        // link changed since the last request is taken into account.
        for (int at = 0; at < folders.Count(); ++at) {
            if (folders[at].IsEmpty() || !IsWithin(path, Resolved(folders[at])))
                continue;
            // Written only on success: after false the caller's string still has its earlier
            // value.
            resolved = FromNative(path.string());
            return true;
        }
        return false;
    }

    // The task of this id that belongs to the client; any other is unknown to it.
    ClientTaskThreadPtr FindTask_(const NetClientTokenPtr& token, const String& text) const
    {
        Vexbind::COMID id;
        ClientTaskThreadPtr task;
        // Text that is no id stops at ToTaskID, so the manager is not asked with an unset id.
        const bool found =
            ToTaskID(text, id) && GetClientTaskManager(Server_().Get())->FindClientTask(token, id, task);
        Check(found && !task.IsNull(), kUnknownTask, __LINE__);
        return task;
    }

    void PeekTermHit_(Results& results, const RequestC& request)
    {
        const String cursorID = Askwell::RequiredTextParam(*request, u"CursorID");
        const NetClientTokenPtr token = ClientToken_();
        Holdwell::CoPtr<KelmarIdx::IIndex> index;
        const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> cursor =
            token->GetIndexTermHitCursor(cursorID, index);
        Check(!cursor.IsNull(), "!pCursor.IsEmpty()", __LINE__);
        // Indexing is held off before the read lock is taken, and both last until the hit's
        // properties have been copied.
        const TempLockIndexing indexing(m_pEnvironment->GetService<IIndexerThreadService>());
        const IndexReadLock read(index, kFile, __LINE__);
        // With the cursor before its first hit or past its last there is none to peek at, and the
        // client gets the empty property set, not an error.
        if (cursor->AtEnd() || cursor->AtStart())
            return;
        // The adapter reads from the hit, so the values are copied into a property set of their
        // own while the index is still locked.
        results = ZEPT::CopyProperties(KelmarIdx::TermHitPropertiesAdapter(cursor->PeekTermHit()));
    }

    void ExportIndex_(Results& results, const RequestC& request)
    {
        const String indexID = TextParam(request, u"IndexID");
        const String fileName = TextParam(request, u"FileName");
        const Stringset sections = StringsetParam(request, u"SectionIDs");
        const String formatText = TextParam(request, u"ExportFormatType");
        KelmarIdx::ExportFormatType format = KelmarIdx::etXML;
        // A missing or unknown format is not refused but exported as XML. The value is set again
        // because a failed conversion need not leave it untouched.
        if (!KelmarIdx::StringWToEnum(formatText, format))
            format = KelmarIdx::etXML;
        const NetClientTokenPtr token = ClientToken_();
        // The export writes a file at the path the client names: an administrator's work.
        if (!token->IsAdmin())
            RefuseCode18(Private::IDS_REQUEST_NEEDS_ADMINISTRATOR, "IDS_REQUEST_NEEDS_ADMINISTRATOR",
                         String(u"ExportIndex").SQuote());
        // Receives the resolved path, which is the one given to the task; the client's own
        // spelling appears only in the refusal.
        String target;
        if (!InServerFolders_(fileName, target))
            RefuseCode18(Private::IDS_FILE_NOT_FOR_TRANSFER, "IDS_FILE_NOT_FOR_TRANSFER", fileName.SQuote());
        const Holdwell::CoPtr<KelmarIdx::IIndex> index = token->OpenIndex(indexID);
        const Holdwell::CoPtr<ExportIndexTaskThread> task(new Holdwell::UnknownImplT<ExportIndexTaskThread>(
            token, Holdwell::CoPtrC<KelmarIdx::IIndex>(index), format, target, sections));
        task->Resume();
        // The request ends without waiting for the export; the client follows it by this id.
        results->SetProperty(u"TaskID", Askwell::QueryValue(task->GetTaskID().GetString()));
    }

    void InitiateFileTransfer_(Results& results, const RequestC& request)
    {
        const String requested = TextParam(request, u"FileNameOnServer");
        const NetClientTokenPtr token = ClientToken_();
        // The normalised path is what gets compared with the files of the client's remote index
        // creation. If InServerFolders_ has to decide instead, it starts from the path as
        // requested and replaces this one with the resolved path.
        String fileName = Absolute(requested);
        // Every client reads the files its own remote index creation listed; an
        // administrator also those in the server's folders.
        if (!CreateIndexRemotelyTaskThread::ListsFileForClient(*token, fileName) &&
            !(token->IsAdmin() && InServerFolders_(requested, fileName)))
            RefuseCode18(Private::IDS_FILE_NOT_FOR_TRANSFER, "IDS_FILE_NOT_FOR_TRANSFER", requested.SQuote());
        // The constructor opens the file, so that happens on the request's thread, before there is
        // a task id to answer with.
        const Holdwell::CoPtr<FileTransferTaskThread> task(
            new Holdwell::UnknownImplT<FileTransferTaskThread>(token, fileName));
        task->Resume();
        results->SetProperty(u"TaskID", Askwell::QueryValue(task->GetTaskID().GetString()));
        results->SetProperty(u"FileSize",
                             Askwell::QueryValue(static_cast<unsigned long long>(task->GetFileSize())));
        // Asks for the first chunk ahead of the client's first "ContinueFileTransfer", so that it
        // may already be read when that request comes.
        task->RequestChunk();
    }

    void ContinueFileTransfer_(Results& results, const RequestC& request)
    {
        const String taskID = TextParam(request, u"FileTransferTaskID");
        const NetClientTokenPtr token = ClientToken_();
        const Holdwell::CoPtr<FileTransferTaskThread> task(FindTask_(token, taskID));
        ZEPT::ByteArrayValuePtr chunk;
        bool endOfFile = false;
        // May block up to the server's TaskWaitTimeout. On that timeout it raises before anything
        // is taken or newly requested, so the chunk asked for earlier can still be fetched by
        // repeating the request.
        task->TakeChunk(chunk, endOfFile);
        // The hexadecimal text of the chunk, written from its bytes when the answer is
        // written: the task hands out a new chunk each time, so the answer may keep this one.
        results->SetProperty(u"ReadBytes", Askwell::CreateHexTextValue(chunk));
        results->SetProperty(u"EndOfFile", Askwell::QueryValue(endOfFile));
        // The last chunk ends the task, and its id is of no further use. Otherwise the next chunk
        // is asked for now, which the following TakeChunk relies on: without a request it would
        // wait until its deadline.
        if (endOfFile)
            task->Terminate();
        else
            task->RequestChunk();
    }

    // Parameters, SQL condition and checkup index are dealt with before the task is created, so a
    // refused request leaves no task behind.
    void CreateIndexRemotely_(Results& results, const RequestC& request)
    {
        const String indexID = TextParam(request, u"IndexID");
        const String indexDefID = TextParam(request, u"IndexDefID");
        const String checkupIndexID = TextParam(request, u"CheckupIndexID");
        const bool allowedOnly = BoolParam(request, u"CheckupAllowedIndexSectionsOnly");
        const bool reliableOnly = BoolParam(request, u"CheckupReliableDescriptorsOnly");
        const bool hierarchical = BoolParam(request, u"IndexHierarchicalFields");
        Holdwell::CoPtrC<Askwell::IFilter> filter;
        if (request->ContainsParam(u"Filter"))
            filter = Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Properties2Filter(
                Holdwell::CoPtrC<ZEPT::IProperties>(PropertiesParam(request, u"Filter"))));
        const bool fast = BoolParam(request, u"FastIndexing");
        const Stringset texts = StringsetParam(request, u"KeyRangeSets");
        CreateIndexRemotelyTaskThread::KeyRangeSets sets;
        // Each text becomes a set of its own, so three texts give three sets in the same order. A
        // null string set leaves the list empty.
        if (!texts.IsNull())
            for (; !texts->AtEnd(); texts->Next()) {
                // Owned from the start, so it is freed if LoadFromString raises.
                const Holdwell::AutoPtr<KelmarDoc::KeyRangeSet> set(new KelmarDoc::KeyRangeSet());
                set->LoadFromString(texts->Peek(), true);
                sets.Add(Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>(set));
            }
        const NetClientTokenPtr token = ClientToken_();
        // The filter is the client's SQL: refused unless the server takes SQL from
        // clients, and then only as a plain condition.
        if (!filter.IsNull())
            CheckClientSqlCondition(*Server_(), filter->GetSQL(), u"CreateIndexRemotely");
        Holdwell::CoPtr<KelmarIdx::IIndex> checkup;
        // An empty id means that no checkup index is wanted, and the task gets a null pointer. An
        // id that is given must open.
        if (!checkupIndexID.IsEmpty()) {
            checkup = token->OpenIndex(checkupIndexID);
            Check(!checkup.IsNull(), "!pCheckupIndex.IsEmpty()", __LINE__);
        }
        const Holdwell::CoPtr<CreateIndexRemotelyTaskThread> task(
            new Holdwell::UnknownImplT<CreateIndexRemotelyTaskThread>(token, checkup, indexID, indexDefID,
                                                                      allowedOnly, reliableOnly, hierarchical,
                                                                      std::move(sets), filter, fast));
        task->Resume();
        results->SetProperty(u"TaskID", Askwell::QueryValue(task->GetTaskID().GetString()));
    }

    void GetIndexFileNames_(Results& results, const RequestC& request)
    {
        const String taskID = TextParam(request, u"TaskID");
        const NetClientTokenPtr token = ClientToken_();
        const Holdwell::CoPtr<CreateIndexRemotelyTaskThread> task(FindTask_(token, taskID));
        using Clock = std::chrono::steady_clock;
        // Measured on the steady clock, so a change of the system time neither shortens nor
        // stretches the wait.
        const auto deadline =
            Clock::now() + std::chrono::milliseconds(Server_()->GetServerLimits().TaskWaitTimeout);
        const Holdwell::CoPtr<Authenticators::IClientTaskManager> manager =
            GetClientTaskManager(Server_().Get());
        for (;;) {
            // Tested before the deadline, so a build that finishes during the last sleep is still
            // answered.
            if (task->IsFinished())
                break;
            // A task that ended without its build never finishes: it answers nothing.
            ClientTaskThreadPtr still;
            // Only the presence of the id matters; `still` is not used. The task object stays
            // usable after it has left the manager, because `task` holds a reference to it.
            if (!manager->FindTask(task->GetTaskID(), still))
                break;
            // The wait is given up, not the build: the task is left running and the client can ask
            // again with the same id.
            if (Clock::now() >= deadline)
                ThrowServerError(16, KelmarNet::ERROR_TASKSTILLRUNNING);
            std::this_thread::sleep_for(kWaitStep);
        }
        const vosk::ArrayT<String> names = task->GetFileNames();
        const Stringset set = Askwell::CreateMemoryStringset();
        Holdwell::CoPtr<Askwell::IEditStringset> edit;
        // `edit` is a second interface of the same object, so what is added through it appears in
        // `set`, which goes into the answer.
        Holdwell::TryQueryInterface(edit, set);
        for (int at = 0; at < names.Count(); ++at)
            edit->Add(names[at]);
        results->SetProperty(u"AllFilesSize",
                             Askwell::QueryValue(static_cast<long long>(task->GetAllFilesSize())));
        results->SetProperty(u"FileNames", Askwell::QueryValue(set));
    }

    vosk::IServiceEnvironment* m_pEnvironment; // not counted: the session's own
    vosk::HashMapT<String, RequestFunction, vosk::HashTableTraits_Default<char16_t>> m_Requests;
};

} // namespace

// The handler does not count the environment, which must therefore outlive it. The cast picks the
// interface among the class's bases, since the returned pointer is of that type.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_IndexService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(static_cast<Askwell::IDynamicRequestHandler*>(
        new Holdwell::UnknownImplT<DynamicRequestHandler>(environment)));
}

} // namespace KelmarNetSrv
