// The document server as its host drives it: the one object through which a host
// process creates, configures, starts and stops the server.
//
// The server owns what the server runs on: the HTTP server with the dynamic-request
// redirector in front of the session's request service, the definition set, the
// server session with its pool of database connections, the three timers, the working
// store and the index recovery thread. Every other part of the library reaches the
// configuration and the shared objects through it.
//
// Order of use: CreateServer; the settings, the public option members and the events
// (all before Start); Start with a port and a connection definition; Stop. A stopped
// server may be started again, which reads the definition file again. The setters
// whose names begin with an underscore, and the bind address, the HTTP limits, the SQL
// switch and the server limits, change nothing while the server runs.
//
// Threads: the host calls the settings, Start and Stop from its own thread (or names a
// second one with SetOwnThreadID); request threads, task threads, the indexer and the
// timer threads call the getters at once. OnLogMessage is guarded by the log lock, the
// registry profiler by the registry lock; the other members are written before the
// start and only read while the server runs.
#pragma once

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_serverlimits.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <kelmarstorage_singularstorage.h>

#include <kelmardoc_session.h>

#include <Chronel_TimeSpan.h>
#include <Hivemark_RegProfiler.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarUser_Interfaces.h>
#include <Loomer_Threads.h>
#include <Loomer_Timer.h>
#include <Tablora_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <wirely_dynamicrequestredirector.h>
#include <wirely_httpserver.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KelmarNetSrv {

class IndexerThread;
class Server;
class ServerSecurityService;
class ServerSession;
struct IServerIndexService;

// What a linger stop ended with.
enum LingerStopStatus
{
    lssStopped = 1,
    lssClientsConnected = 2,
};

namespace ServerImpl {

// The server's part that runs before and after every framework request and every
// dynamic request: the version check and the server's version header; the refusal of
// a client's "SQL" while SQL requests are off; a dynamic request refused with 17
// unless its session id finds a logged-on client; the binding of that client to the
// calling thread, and its removal afterwards. Aggregated on the server's identity.
class HttpServerRequestHandlerEvents : public Wirely::IHttpServerRequestHandlerEvents
{
public:
    explicit HttpServerRequestHandlerEvents(Server* server) : m_pServer(server) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    void AfterHandleRequest(Wirely::HttpRequest& request, Wirely::HttpResponse& response) override;
    void BeforeHandleRequest(Wirely::HttpRequest& request, Wirely::HttpResponse& response) override;

private:
    Server* m_pServer;
};

} // namespace ServerImpl

// The hold of one user's key ranges (Server::LockUserKeyRanges): while it lasts, no
// other request of that user reads, hands out or writes back the user's ranges.
class UserKeyRangesLock
{
public:
    UserKeyRangesLock(Server& server, const KelmarUser::UserID& userID);
    ~UserKeyRangesLock();
    UserKeyRangesLock(const UserKeyRangesLock&) = delete;
    UserKeyRangesLock& operator=(const UserKeyRangesLock&) = delete;

private:
    Server& m_Server;
    std::u16string m_UserID;
    std::mutex* m_pMutex;
};

class Server : public Holdwell::UnknownImplBase
{
public:
    using String = Textura::StringT<char16_t>;
    using StringA = Textura::StringT<char>;
    using ServerEvent = vosk::ClosureT<void(Server*)>;
    using CountEvent = vosk::ClosureT<void(Server*, int)>;
    using LogEvent = vosk::ClosureT<void(Server*, const Textura::LightStringT<char16_t>&)>;
    using QueryTerminateEvent = vosk::ClosureT<void(Server*, bool&)>;
    // The server, how the linger stop ended and the names of the users still
    // connected.
    using LingerStopCompletion = vosk::ClosureT<void(Server*, LingerStopStatus, const vosk::ArrayT<String>&)>;
    using StoragePtr = Holdwell::AutoPtr<KelmarStorage::SingularStorage>;

    // A stopped server with its session bound; nothing listens and no timer runs.
    static Holdwell::CoPtr<Server> CreateServer(bool allowMultipleLogons);

    explicit Server(bool allowMultipleLogons);
    // Stops (an error is dropped), then lets everything go.
    ~Server() override;

    Holdwell::CoPtr<Server> Self();

    // ---- settings; the first four change nothing while the server runs
    void _SetIndexerThreadJobsFileName(const String& name);
    String GetIndexerThreadJobsFileName() const { return m_IndexerThreadJobsFileName; }
    void _SetSQLLogEnable(bool enable);
    void _SetSQLLogFileName(const String& name);
    void _SetSQLLogFileTimeStampEnabled(bool enable);
    void SetStopWordsFileName(const String& name) { m_StopWordsFileName = name; }
    void SetPositiveWordsFileName(const String& name) { m_PositiveWordsFileName = name; }
    void SetSynonymSetFileName(const String& name) { m_SynonymSetFileName = name; }
    String GetStopWordsFileName() const { return m_StopWordsFileName; }
    String GetPositiveWordsFileName() const { return m_PositiveWordsFileName; }
    String GetSynonymSetFileName() const { return m_SynonymSetFileName; }
    void SetRegProfiler(Hivemark::RegProfilerPtrC profiler);
    // The keep-alive timer fires every three intervals; whether it runs is kept.
    void SetKeepAliveInterval(const Chronel::TimeSpan& interval);
    Chronel::TimeSpan GetKeepAliveInterval() const { return m_KeepAliveInterval; }
    Chronel::TimeSpan GetKeepAliveTimerInterval() const;
    void SetOnLogMessage_(const LogEvent& receiver);
    // A dotted IPv4 address to listen on; empty: every local address.
    void SetBindAddress(const StringA& address);
    StringA GetBindAddress() const { return m_BindAddress; }
    // The HTTP server keeps the limits; they apply to connections made later.
    void SetHttpServerLimits(const Wirely::HttpServerLimits& limits);
    Wirely::HttpServerLimits GetHttpServerLimits() const;
    // Whether clients may send requests that carry SQL text; off by default. The
    // server's own in-process requests do not depend on it.
    void SetSqlRequestsEnabled(bool enabled);
    bool GetSqlRequestsEnabled() const { return m_bSqlRequestsEnabled.load(); }
    // Refuses a value out of range (CheckServerLimits) before anything changes.
    void SetServerLimits(const ServerLimits& limits);
    ServerLimits GetServerLimits() const { return m_ServerLimits; }
    // A second thread of the host that counts as one of the server's own.
    void SetOwnThreadID(std::uint32_t id) { m_OwnThreadID = id; }
    // The host's data folder (the store, settings, logs): with the folders of the
    // server's indexes the only place from which an administrator may fetch files or
    // into which he may export an index. Empty (the default): the index folders alone.
    void SetDataFolder(const String& folder) { m_DataFolder = folder; }
    String GetDataFolder() const { return m_DataFolder; }
    // The authentication methods a logon may name (ServerSecurityService); an empty
    // list allows "UserLogon". Takes effect at once, also while the server runs.
    void SetAuthenticationMethods(vosk::IteratorT_<String> methods);

    // ---- the session
    // Keeps the session and puts the redirector of its request service in front of
    // the HTTP server.
    void SetSession(Holdwell::AutoPtr<ServerSession> session);
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession();
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const;
    Holdwell::AutoPtr<ServerSession> GetSession_();
    Holdwell::AutoPtrC<ServerSession> GetSession_() const;
    virtual Holdwell::AutoPtr<ServerSession> CreateSession();

    // ---- start and stop
    // Start_ under the exception guard; a failure is logged, the server stopped,
    // "The server has been stopped because of some errors" logged and the failure
    // raised again.
    void Start(int port, const KelmarDoc::ConnectionDef& connectionDef);
    void Start_(int port, const KelmarDoc::ConnectionDef& connectionDef);
    // Does nothing on a stopped server. A failed save of the working store is raised
    // once the rest of the stop is done. One stop runs at a time: a second one waits
    // for it and returns. A stop asked for by one of the server's timers (the end of
    // a linger stop, a critical shortage of disk space) while another runs returns at
    // once, since the running stop waits for that timer's tick.
    void Stop();
    // Asks the index recovery, the client tasks and the HTTP response threads to end
    // and waits up to `timeout` ms for each; what still runs is left to end on its
    // own (a task stays registered until it does; text 1123 is logged); then the
    // session's threads.
    void StopAllThreads(unsigned long timeout);
    // The session is logged on.
    bool IsRunning() const;
    bool GetAllowMultipleLogons() const { return m_bAllowMultipleLogons; }
    // A linger stop is under way: logons and keep-alives are refused.
    bool IsShuttingDown() const { return m_bIsShuttingDown.load(); }
    // What the linger stop sets while it runs; for tests also by hand.
    void SetShuttingDown_(bool shuttingDown) { m_bIsShuttingDown = shuttingDown; }
    // What long operations poll: a stop is running, or the host's OnQueryTerminate
    // asks them to end; the index recovery also ends when asked alone.
    bool DoQueryTerminateStatus() const;
    bool DoQueryTerminateIndexRecoveryStatus() const;
    void terminateIndexRecovery() { m_bTerminateIndexRecovery = true; }

    // ---- the linger stop: the server stops once its clients have gone
    // New logons are refused from now on. Without clients the server stops at once;
    // otherwise the linger-stop timer ends it after `timeout`, or half a second
    // after the last client has gone. The completion routine is told either way.
    void LingerStop(const LingerStopCompletion& completion, const Chronel::TimeSpan& timeout);
    // "completionRoutine != NULL" for an empty routine.
    void LingerStopBegin(const LingerStopCompletion& completion, const Chronel::TimeSpan& timeout);
    // Stops when no user is connected (lssStopped), else keeps running and refusing
    // logons (lssClientsConnected); tells the completion routine and forgets it.
    void LingerStopEnd();
    // Logons are accepted again; the routine is forgotten untold.
    void CancelLingerStop();
    Holdwell::CoPtr<Loomer::IThreadTimer> GetLingerStopTimer_() const { return m_pLingerStopTimer; }
    // The port the listening socket is bound to; -1 when nothing listens.
    int _GetPortNumber() const;
    // Saves and releases the working store, before the session logs off.
    virtual void DoBeforeLogoff();

    // ---- definitions
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetPropertyDefinitionSet() const;
    bool FindSegment(const String& name, Holdwell::CoPtrC<KelmarDef::ISegment>& out) const;
    // "Segment '<name>' is not defined in definition file." when missing.
    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment(const String& name) const;
    bool FindDocumentDef(const String& name, Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDef(const String& name) const;

    // ---- the working store "KelmarServer"; empty while stopped
    StoragePtr GetStorage() { return m_pSingularStorage; }
    Holdwell::AutoPtrC<KelmarStorage::SingularStorage> GetStorage() const;

    // The string value below the registry profiler, or false with the default.
    bool GetRegItem(const String& key, const String& valueName, String& value, const String& defaultValue);
    // The temporary folder joined with the id's text and ".tmp".
    String GetTempFileNameFromID(const Vexbind::COMID& id) const;

    // ---- the client of the calling thread
    // On the server's own threads the server's own logon; on others the client the
    // thread serves, empty without one.
    Vexbind::COMID GetCurrentThreadClientSessionID() const;
    KelmarUser::UserID GetCurrentThreadClientUserID() const;
    // The host's threads, the indexer thread, the index recovery thread, and the
    // thread of one of the server's timers while its handler runs.
    bool IsOwnThread(std::uint32_t threadID) const;
    // Whether the calling thread runs a dynamic request that a client sent (between
    // the server's before- and after-request events of the redirector), as opposed to
    // one the server's own code makes, on whatever thread, while it serves a client.
    static bool IsClientRequestThread();
    // Whether the calling thread serves a client, with the connection that client
    // keeps for its open transaction (empty when none); and the setting of that
    // connection.
    // The network address the request of the calling thread came from ("127.0.0.1"),
    // empty on a thread that serves no request: what the logon throttle counts by.
    String GetCurrentThreadClientAddress() const;
    bool GetCurrentThreadClientConnection(Holdwell::CoPtr<Tablora::IConnection>& connection) const;
    void SetCurrentThreadClientConnection(const Holdwell::CoPtr<Tablora::IConnection>& connection);

    // ---- framework requests
    // A new reader for one request body.
    virtual Holdwell::AutoPtr<XMLRequestReader> CreateXMLRequestReader(const Wirely::HttpRequest& request);
    // The response of a save request of the token's client, for documents of the
    // definition set, new or not; empty while the server saves no documents (the
    // reader then answers 20).
    virtual Holdwell::AutoPtr<Response>
    CreateSaveDocumentResponse(const NetClientTokenPtr& token,
                               const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet,
                               bool isNewDocument);
    // The body reader over a response of CreateSaveDocumentResponse; empty while the
    // server saves no documents.
    virtual Holdwell::AutoPtr<RequestReaderImplBase>
    CreateSaveDocumentReaderImpl(XMLRequestReader& reader, const Holdwell::AutoPtr<Response>& response);
    // The request types the server serves.
    const RequestTable& GetRequestTable_() const { return m_RequestTable; }
    // The version the server compares with its clients' and sends back; read from the
    // running program's version record at the first framework request, unless set
    // here before (empty: no version).
    void SetProductVersion_(const StringA& version);
    StringA GetProductVersion_();
    // A logged-on client has the session id (the text of "X-Kelmar-Session-ID").
    bool HasClientOfSession_(const StringA& sessionID) const;

    // ---- the client-token registry: one token per logged-on client session
    using ClientTokenPtr = Holdwell::AutoPtr<NetClientToken>;
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
    // Registers a token of a logon and its "USERSESSIONS" row; a failed insert leaves
    // the registry as it was and passes the failure on. With `oneSessionPerUser` a user
    // connected already, or being registered by another logon, is refused with code 1
    // (ERROR_ALREADYLOGGEDON). A logon that meets a stop is refused with code 21.
    void AddClientToken(ClientTokenPtr token, bool oneSessionPerUser = false);
    // Unregisters a token (inactive: dropped as idle, else a logoff), rolls back the
    // transaction its client left open and deletes its row; the token leaves the
    // registry even when the delete fails. A token not registered is left alone.
    void RemoveClientToken(ClientTokenPtr token, bool inactive);
    // Drops the tokens idle for longer than six keep-alive timer intervals.
    void RemoveOrphanClientTokens();
    // Empties the registry; the rows go with the stop's forced logoff.
    void RemoveAllClientTokens();
    bool FindClientTokenBySessionID(const String& sessionID, ClientTokenPtr& token) const;
    bool IsUserConnected(const KelmarUser::UserID& userID) const;
    // The user name of each registered token (tokens whose user has no name left out).
    void GetConnectedUsers(vosk::ArrayT<String>& names) const;
    int GetClientTokenCount() const;
    // The token bound to the calling thread, or empty.
    ClientTokenPtr GetCurrentThreadClientToken() const;
    // Binds the calling thread to the token of the session id (false and no binding
    // when no token has it), and removes the binding; what the request events call
    // around each request.
    bool BindCurrentThreadClientToken(const String& sessionID);
    void UnbindCurrentThreadClientToken();
    // The keys in the range that a client other than the calling thread's registered
    // with the type.
    void GetOtherClientsDocKeys(const KelmarDoc::KeyRange& range, KelmarDoc::DocumentClientType type,
                                vosk::InserterT<const DocKey&>& keys) const;
    // The user id of every token that is a client of the document, once per token.
    void GetDocumentClients(const DocKey& key, vosk::InserterT_<const KelmarUser::UserID&> users,
                            KelmarDoc::DocumentClientType type);
    bool DocumentHasClient(const DocKey& key, KelmarDoc::DocumentClientType type) const;
    // Tokens of `userID` itself (in any session) do not count.
    bool DocumentHasAnotherClient(const DocKey& key, KelmarDoc::DocumentClientType type,
                                  const KelmarUser::UserID& userID) const;
    // Lets the session's document layer drop its caches, on a connection reserved for
    // the calling thread.
    void DiscardSessionData();
    virtual void DoDiscardSessionData();
    // Serialises the requests that read and write back one user's key ranges (the
    // hand-out of a range, the merge of a client's ranges, their return), so that
    // a range handed out between the read and the write-back of another request is
    // not overwritten by the older list. One mutex per user, dropped when unused.
    UserKeyRangesLock LockUserKeyRanges(const KelmarUser::UserID& userID);
    IUnknown* GetUnknown();
    Holdwell::CoPtrC<Server> SelfV() const;

    // ---- the index service's state (false, 0 and true while the session has none)
    bool GetRecoveringIndexes() const;
    // The session's server index service (FindIndexService_), empty while there is
    // none; the requests whose index work is skipped without one ask here.
    Holdwell::CoPtr<IServerIndexService> FindServerIndexService() const;
    Chronel::TimeSpan GetIndexRecoveryTimeLeft() const;
    bool IsIndexerThreadTerminated() const;
    // An index recovery thread runs (it is made at the start when the session's index
    // service can recover), and its id, 0 without one.
    bool GetIndexRecovering() const;
    std::uint32_t GetIndexRecoveryThreadId() const;
    // The recovery thread's last step.
    void IndexRecoveryThreadEnded_();
    void DoIndexerThreadStarted(int jobCount) const;
    void DoIndexerThreadStopped() const;
    void DoIndexerThreadJobsChanged(int jobCount) const;
    void IndexerThread_OnChangeJobs(const IndexerThread* thread, int jobCount);
    void DoAfterRecoveringIndexes();
    void IndexerThread_OnAddProblematicJob(const IndexerThread* thread, const String& docKey);

    // ---- the server log: lines go to OnLogMessage, or nowhere without a receiver
    void WriteToServerLog(const String& text) const;
    void WriteToServerLog(const StringA& text) const;
    void WriteToServerLog(const char16_t* text) const;
    bool IsServerLogEnabled() const;

    // ---- timers; each handler logs its failure
    void KeepAliveTimer_Timer(Loomer::ITimer* timer);
    void RoutineCheckTimer_Timer(Loomer::ITimer* timer);
    // Rolls back the clients' transactions open longer than the limit.
    void TransactionTimer_Timer(Loomer::ITimer* timer);
    // "m_bIsShuttingDown" outside a linger stop.
    void LingerStopTimer_Timer(Loomer::ITimer* timer);
    // The low-space check, then the session's maintenance (which is left out once
    // the check has stopped the server).
    virtual void DoRoutineCheck();

    // ---- the free-space watch of the working folders
    // Every working folder's free space for the caller (statvfs): below
    // m_CriticalFreeSpace text 1066 is logged and the server stops (the other
    // folders are not looked at); otherwise the warning rule below.
    void ProcessLowSpaceSituation();
    // Warned (text 1067) once until the folder's free space is at or above the
    // warning limit at a later check.
    void ProcessLowSpaceSituation(const String& folder, bool lowFreeSpaceWarning);
    // The folders of the indexes, the current folder and the host's folders, missing
    // ones created; made once per run.
    void AcquireWorkingFolderPaths();
    // Folders whose free space is watched besides those of the indexes and the
    // current folder: the host's own (its store's folder, its data folder). Taken
    // when the working folders are next made.
    void SetHostWorkingFolders(const vosk::ArrayT<String>& folders);
    std::set<std::u16string> GetWorkingFolders_() const;
    Holdwell::CoPtr<Loomer::IThreadTimer> GetKeepAliveTimer_() const { return m_pKeepAliveTimer; }
    Holdwell::CoPtr<Loomer::IThreadTimer> GetRoutineCheckTimer_() const { return m_pRoutineCheckTimer; }
    Holdwell::CoPtr<Loomer::IThreadTimer> GetTransactionTimer_() const { return m_pTransactionTimer; }

    // ---- options and events the host writes before the start
    bool m_bRecoverIndexes = true;
    bool m_bDetailLogEnabled = false;
    bool m_bUseWordLists = false;
    std::uint64_t m_CriticalFreeSpace = 52428800;
    std::uint64_t m_WarningFreeSpace = 209715200;
    // The read caches of every global index opened (the index service hands them to
    // the index's setters; 0 leaves each cache at its default).
    std::int32_t m_SectionsReadCacheSize = 0;
    std::int32_t m_DescriptorsReadCacheSize = 0;
    std::int32_t m_DescriptorsByIDReadCacheSize = 0;
    std::int32_t m_BlockinfosReadCacheSize = 0;
    std::int32_t m_BlockinfosByIDReadCacheSize = 0;
    std::int32_t m_ZonesReadCacheSize = 0;
    std::int32_t m_ZonesByIDReadCacheSize = 0;
    ServerEvent OnAfterRecoveringIndexes;
    ServerEvent OnStarting;
    CountEvent OnClientTokensChanged;
    CountEvent OnIndexerThreadJobsChanged;
    CountEvent OnIndexerThreadStarted;
    ServerEvent OnIndexerThreadStopped;
    ServerEvent OnStopped;
    QueryTerminateEvent OnQueryTerminate;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    // The session's server index service, empty without one; the index state, the
    // stop's wait for the recovery and the working folders ask it.
    virtual Holdwell::CoPtr<IServerIndexService> FindIndexService_() const;

private:
    friend class ServerImpl::HttpServerRequestHandlerEvents;

    void LoadStorage();
    void Stop_();
    void StopLogging_();
    bool RemoveClientToken_(const ClientTokenPtr& token, bool inactive);
    bool RemoveOrphanClientTokens_();
    void ShortenLingerStop_();
    void EndLingerStop_(const LingerStopCompletion& completion);
    void EndLongTransactions_();
    void ReleaseStoreForStop_();
    void WriteToServerLog_(unsigned id, const char* idText, const String& first, const String& second) const;
    void CheckCurrentUser();
    void CheckSession_() const;
    Holdwell::CoPtr<vosk::IServiceEnvironment> Services_() const;

    std::uint32_t m_OwnThreadID = 0;
    std::atomic<std::uint32_t> m_StartThreadID{0};
    // The HTTP server's chain holds no references: the server keeps the handlers it
    // attached. The handler of framework requests comes with the request reader.
    Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> m_pRequestHandler;
    ServerImpl::HttpServerRequestHandlerEvents m_HandlerEvents{this};
    RequestTable m_RequestTable;
    StringA m_ProductVersion;
    bool m_bVersionLoaded = false;
    Holdwell::ThreadMutex m_VersionLock;
    // This server's name in the bindings that threads keep of their clients.
    const std::uint64_t m_nBindingID;
    Holdwell::CoPtr<Wirely::IHttpServer> m_pHttpServer;
    Holdwell::CoPtr<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    Holdwell::AutoPtr<ServerSession> m_pSession;
    Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> m_pDynamicRequestRedirector;
    // The listener registered at the redirector in the server's place (the
    // redirector counts its listeners, the server holds the redirector).
    Holdwell::CoPtr<Wirely::IHttpServerRequestHandlerEvents> m_pRedirectorListener;
    Hivemark::RegProfilerPtrC m_pRegProfiler;
    mutable Holdwell::ThreadMutex m_RegLock;
    std::atomic<bool> m_bStopped{true};
    bool m_bSQLLogEnabled = false;
    String m_SQLLogFileName;
    String m_IndexerThreadJobsFileName;
    bool m_bSQLLogFileTimeStampEnabled = false;
    bool m_bAllowMultipleLogons;
    std::atomic<bool> m_bIsShuttingDown{false};
    Holdwell::CoPtr<Loomer::IThreadTimer> m_pKeepAliveTimer;
    Holdwell::CoPtr<Loomer::IThreadTimer> m_pLingerStopTimer;
    Holdwell::CoPtr<Loomer::IThreadTimer> m_pRoutineCheckTimer;
    Holdwell::CoPtr<Loomer::IThreadTimer> m_pTransactionTimer;
    LogEvent OnLogMessage;
    mutable Holdwell::ThreadMutex m_LogLock;
    String m_StopWordsFileName;
    String m_PositiveWordsFileName;
    String m_SynonymSetFileName;
    StoragePtr m_pSingularStorage;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bTerminateIndexRecovery{false};
    Chronel::TimeSpan m_KeepAliveInterval;
    StringA m_BindAddress;
    String m_DataFolder;
    std::atomic<bool> m_bSqlRequestsEnabled{false};
    ServerLimits m_ServerLimits;
    Holdwell::CoPtr<Loomer::Thread> m_pIndexRecoveryThread;
    mutable Holdwell::ThreadMutex m_RecoveryLock;
    // The client-token registry, guarded by m_TokenLock (recursive).
    struct ClientTokenTraits
    {
        static int HashValue(const ClientTokenPtr& token) { return token->GetSessionID().GetHashValue(); }
        static int HashValue(const String& sessionID) { return sessionID.GetHashValue(); }
        static bool Equal(const ClientTokenPtr& a, const ClientTokenPtr& b)
        {
            return a->CompareSessionID(*b) == 0;
        }
        static bool Equal(const ClientTokenPtr& a, const String& sessionID)
        {
            return a->CompareSessionID(sessionID) == 0;
        }
    };
    void ClientTokensChanged_(int oldCount, int newCount);
    void DeleteClientSessionRows_();
    // The "USERSESSIONS" row of a client, on a connection reserved for the call;
    // never under the registry lock.
    void WriteSessionRow_(const NetClientToken& token);
    void DeleteSessionRow_(const String& sessionID);
    void RunSessionRowStatement_(const String& sessionID, const NetClientToken* token);
    bool IsLogonPending_(const String& sessionID, const KelmarUser::UserID* userID) const;
    void ForgetPendingLogon_(const String& sessionID);
    String UserDescription_(const KelmarUser::UserID& userID) const;
    vosk::ArrayT<KelmarUser::UserID> m_ConnectedUserIDs;
    vosk::HashTableT<ClientTokenPtr, ClientTokenTraits> m_ClientTokens;
    // The client each thread serves is kept by the thread itself; this table holds
    // only the bindings of threads bound for another server at the same time, under a
    // lock of its own, and the count lets the threads without one pass the lock by.
    vosk::HashMapT<std::uint32_t, ClientTokenPtr> m_ThreadClientTokens;
    mutable std::mutex m_ThreadTokenLock;
    std::atomic<int> m_nTableBindings{0};
    // The logons whose rows are being written: session id and user id.
    std::vector<std::pair<String, KelmarUser::UserID>> m_PendingLogons;
    mutable Holdwell::ThreadMutex m_TokenLock;
    // Held by registrations around their change and its log line and count events,
    // which it keeps in the order of the changes; never by a request that looks up
    // its client.
    std::recursive_mutex m_TokenEventsLock;
    // Shared by the row statements of logons and logoffs and by the user-name
    // look-ups, held alone by the stop while it deletes the rows of the clients left
    // and logs the pool off.
    mutable std::shared_mutex m_SessionRowsLock;
    // A stop runs once at a time: the host's, a failed start's, the timers' and the
    // session's asynchronous one may meet.
    std::recursive_mutex m_StopLock;
    // The completion routine of the linger stop under way, empty once its end has
    // begun; and the time before which a tick of the linger-stop timer ends nothing
    // (a tick of an interval since shortened). Guarded by m_LingerLock.
    LingerStopCompletion m_LingerStopCompletion;
    std::chrono::steady_clock::time_point m_LingerStopDue;
    Holdwell::ThreadMutex m_LingerLock;
    // The working folders and those warned about, guarded by m_FolderLock.
    std::set<std::u16string> m_WorkingFolders;
    std::set<std::u16string> m_LowSpaceWarnedFolders;
    std::vector<String> m_HostWorkingFolders;
    mutable Holdwell::ThreadMutex m_FolderLock;
    // The mutexes of LockUserKeyRanges by user id, with the count of their holders
    // and waiters; guarded by m_UserKeyRangeLocksLock.
    friend class UserKeyRangesLock;
    struct UserKeyRangeMutex
    {
        std::mutex mutex;
        int users = 0;
    };
    std::unordered_map<std::u16string, std::unique_ptr<UserKeyRangeMutex>> m_UserKeyRangeLocks;
    std::mutex m_UserKeyRangeLocksLock;
    // The client tasks; made with the server, let go after the last stop.
    std::unique_ptr<ServerImpl::ClientTaskManager, void (*)(ServerImpl::ClientTaskManager*)>
        m_pClientTaskManager;
};

} // namespace KelmarNetSrv
