#include "requests/kelmarnetsrv_resources.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_indexservicehandler.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverdocumentservice.h>
#include <kelmarnetsrv_serverindexservice.h>
#include <kelmarnetsrv_serversecurityservice.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_clientrowrights.h>
#include <kelmardb_dbdocumentservice.h>
#include <kelmardb_dbkeyservice.h>
#include <kelmardb_requesthandlers.h>
#include <kelmardb_securityservice.h>

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_securityserviceevents.h>
#include <kelmardoc_session.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurityBackend_SecurityServiceImpl.h>
#include <KelmarSecurityTransport_SecurityService.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarThes_Interfaces.h>
#include <KelmarUserBackend_UserServiceImpl.h>
#include <KelmarUserTransport_UserService.h>
#include <KelmarUser_Functions.h>
#include <Ledgerly_LogFile.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Streams_FileStreams.h>
#include <Tablora_DynamicRequests.h>
#include <Tablora_Interfaces.h>
#include <vosk_Arrays.h>
#include <vosk_Caches.h>
#include <vosk_EventSource.h>

#include <platform/thread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KelmarNetSrv {

namespace {

using String = Textura::StringT<char16_t>;
using Connection = Holdwell::CoPtr<Tablora::IConnection>;

// Compared exactly, as the transaction handler looks its requests up.
bool IsRequestNamed(const Askwell::IDynamicRequest& request, const char16_t* name)
{
    const String requestName = request.GetName();
    return Textura::StrCompareBinary(requestName.c_str(), requestName.Length(), name,
                                     static_cast<int>(std::char_traits<char16_t>::length(name))) == 0;
}

// The listener's logon events; a service without them raises the invalid-cast error.
template <class T>
Holdwell::CoPtr<KelmarDef::ILogonEvents> LogonEventsOf(const Holdwell::CoPtr<T>& service)
{
    return Holdwell::CoPtr<KelmarDef::ILogonEvents>(Holdwell::CoPtr<IUnknown>(service));
}

// The reservation a thread holds through one environment, counted: a request reserves
// its thread's connection in the handler and again in the steps it runs, and only the
// outermost reservation goes to the token and the pool. One environment a thread is
// counted for; a thread that reserves through a second one meanwhile goes to that
// one's pool every time, as the pool counts its reservations itself. The environment
// is named by a number of its own, never given again.
struct ThreadReservation
{
    std::uint64_t environment = 0;
    int count = 0;
};

thread_local ThreadReservation t_reservation;

std::atomic<std::uint64_t> g_NextReservationID{1};

// Every service of the server session is made against this object and finds the
// others through its service query. The services keep a plain pointer to it; it keeps
// a plain pointer to the session, which owns it.
class ServiceEnvironment : public Holdwell::UnknownImplBase,
                           public vosk::IServiceEnvironment,
                           public Tablora::IConnectionProvider,
                           public Tablora::IDynamicRequestConnectionProvider,
                           public KelmarUser::IClientAgent,
                           public KelmarDB::IClientRequestOrigin,
                           public KelmarUser::IClientAddress,
                           public KelmarDB::IClientDocumentRights,
                           public KelmarDoc::IBackendAgent,
                           public KelmarDoc::ISession,
                           public KelmarDef::ILogonEvents,
                           public IServerSession,
                           public IServerLog
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit ServiceEnvironment(ServerSession* session);

    // ---- vosk::IServiceEnvironment
    HRESULT GetService(REFIID iid, void** service) override;

    // ---- Tablora::IConnectionProvider: the thread's connection of the pool; a client
    // with an open transaction works on its transaction connection on whichever
    // thread serves it.
    Connection GetConnection() const override { return m_pSession->ConnectionService_().GetConnection(); }
    void ReleaseConnectionForThread() override;
    void ReserveConnectionForThread() override;

    // ---- Tablora::IDynamicRequestConnectionProvider: the connections of service
    // requests; a client's "BeginTransaction" takes a connection of its own, which
    // its "CommitTransaction" or "RollbackTransaction" gives back once no
    // transaction is open on it.
    Connection GetConnection(Holdwell::CoPtrC<Askwell::IDynamicRequest> request) override;
    void ReleaseConnection(Holdwell::CoPtr<Askwell::IDynamicRequest> request) override;

    // ---- KelmarUser::IClientAgent: the client the calling thread serves
    bool IsClientAdmin() const override;
    KelmarUser::StringW GetClientSessionID() const override;
    KelmarUser::UserID GetClientUserID() const override;

    // ---- KelmarDB::IClientRequestOrigin: the client's rights bind the requests it sends
    bool IsClientRequest() const override { return Server::IsClientRequestThread(); }

    // ---- KelmarUser::IClientAddress: the address of that client's request
    KelmarUser::StringW GetClientAddress() const override
    {
        return m_pSession->GetServer()->GetCurrentThreadClientAddress();
    }

    // ---- KelmarDB::IClientDocumentRights: what a client's requests select, count and
    // list is narrowed to the documents it may read, whichever request or task runs
    // on its behalf; the server's own threads and administrators are not narrowed.
    bool FindBoundClient(KelmarUser::UserID& user) const override;

    // ---- KelmarDoc::ISession
    void DiscardCache() override;
    KelmarDoc::ConnectionDef GetConnDef() const override;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return m_pDefinitionSet; }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    KelmarDoc::SessionPtr GetSession() const override;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override
    {
        return m_pStorageDefinitionSet;
    }
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override;
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet) override
    {
        m_pDefinitionSet = definitionSet;
    }

    // ---- KelmarDef::ILogonEvents
    void AfterLogon() override { Notify_(&KelmarDef::ILogonEvents::AfterLogon); }
    void AfterLogoff() override { Notify_(&KelmarDef::ILogonEvents::AfterLogoff); }
    void BeforeLogon() override { Notify_(&KelmarDef::ILogonEvents::BeforeLogon); }
    // Each step guarded: a logoff always runs to its end.
    void BeforeLogoff() override;

    // ---- IServerSession
    Holdwell::CoPtr<Tablora::IConnectionPool> GetConnectionPool() const override { return Pool_(); }
    Holdwell::CoPtr<Server> GetServer() const override { return m_pSession->GetServer(); }
    void StopServerAsyncronously() override { m_pSession->StopServerAsyncronously(); }

    // ---- IServerLog
    bool IsDetailLogEnabled() const override { return m_pSession->GetServer()->m_bDetailLogEnabled; }
    void WriteToServerLog(const String& text) const override { m_pSession->WriteToServerLog(text); }
    bool IsServerLogEnabled() const override { return m_pSession->GetServer()->IsServerLogEnabled(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using Event = void (KelmarDef::ILogonEvents::*)();

    // The outermost reservation of a thread and its release: the client's transaction
    // connection or one of the pool.
    void ReserveOnPool_();
    void ReleaseOnPool_();

    const std::uint64_t m_nReservationID = g_NextReservationID.fetch_add(1);

    Holdwell::AutoPtr<ServerConnectionService> Connections_() const
    {
        return m_pSession->GetConnectionService_();
    }
    Holdwell::CoPtr<Tablora::IConnectionPool> Pool_() const { return Connections_()->GetConnectionPool(); }
    // BeforeLogon, AfterLogon and AfterLogoff: index, local key, user, data log.
    void Notify_(Event event);
    void BindRequestHandlers_(const Holdwell::CoPtr<KelmarUser::IUserServiceImpl>& users,
                              const Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>& security);

    // Declared in the order of making; released in the reverse.
    ServerSession* m_pSession;
    // The inner IUnknown of the aggregated event source.
    Holdwell::CoPtr<IUnknown> m_pEventSource;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pStorageDefinitionSet;
    Holdwell::CoPtr<KelmarDoc::IDataLogService> m_pDataLogService;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pDynamicRequestService;
    Holdwell::CoPtr<KelmarUser::IUserService> m_pUserService;
    Holdwell::CoPtr<KelmarDoc::ITransactionService> m_pTransactionService;
    Holdwell::CoPtr<KelmarDoc::ILocalKeyService> m_pLocalKeyService;
    Holdwell::CoPtr<KelmarDoc::IKeyService> m_pKeyService;
    // The server's index service (also its indexer-thread service and index events).
    Holdwell::CoPtr<KelmarDoc::IIndexService> m_pIndexService;
    Holdwell::CoPtr<KelmarThes::IThesService> m_pThesService;
    Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> m_pDocumentLookupService;
    Holdwell::CoPtr<KelmarDoc::IDocumentReferenceService> m_pDocumentReferenceService;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> m_pSecurityService;
    Holdwell::CoPtr<KelmarDoc::ITemplateService> m_pTemplateService;
    Holdwell::CoPtr<Askwell::IDynamicRequestHandler> m_pReferenceHandler;
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> m_Listeners;
};

ServiceEnvironment::ServiceEnvironment(ServerSession* session)
    : m_pSession(session), m_pEventSource(vosk::CreateEventSource(GetUnknown_()))
{
    vosk::IServiceEnvironment* const self = this;
    m_pStorageDefinitionSet = KelmarDoc::CreateStorageDefinitionSet();
    m_pDataLogService = KelmarDoc::CreateDataLogService(self);
    // The server's own code asks the "SQL" URI in-process (for example the last
    // changer of a document); what clients may send is decided before a request
    // reaches this service.
    m_pDynamicRequestService = Tablora::CreateDynamicRequestService(self, true);
    m_pTransactionService = KelmarDoc::CreateTransactionService(self);
    m_pLocalKeyService = KelmarDB::CreateKeyService(self);
    m_pKeyService = KelmarDoc::CreateKeyService(self);
    m_pThesService = KelmarThes::CreateThesService(self);
    m_pDocumentLookupService = KelmarDoc::Create_DocumentLookupService(self);
    m_pDocumentReferenceService = KelmarDoc::Create_DocumentReferenceService(self);
    m_pTemplateService = KelmarDoc::CreateTemplateService(self);
    m_pIndexService = CreateIndexService(self);

    // The request handlers of the user and security services answer with the same
    // stores as the services themselves.
    const Holdwell::CoPtr<KelmarUser::IUserServiceImpl> users =
        KelmarUserBackend::Create_UserServiceImpl(self);
    m_pUserService = KelmarUser::CreateUserService(self, users);
    const Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl> security =
        KelmarSecurityBackend::Create_SecurityServiceImpl(self);
    m_pSecurityService = KelmarSecurity::Create_SecurityService(self, security);

    BindRequestHandlers_(users, security);

    const Holdwell::CoPtr<IUnknown> events(KelmarDoc::Create_SecurityServiceEvents(self));
    m_Listeners.Add(events);
    Holdwell::CoPtr<vosk::IEventSource>(Holdwell::CoPtr<IUnknown>(GetUnknown()))
        ->RegisterListener(events.Get());
}

void ServiceEnvironment::BindRequestHandlers_(
    const Holdwell::CoPtr<KelmarUser::IUserServiceImpl>& users,
    const Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>& security)
{
    vosk::IServiceEnvironment* const self = this;
    const Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder> binder(m_pDynamicRequestService);
    m_pReferenceHandler = KelmarDB::CreateDynamicRequestHandler_DocumentReferenceService(self);
    const std::pair<const char16_t*, Holdwell::CoPtr<Askwell::IDynamicRequestHandler>> handlers[] = {
        {u"Kelmar/SecurityService",
         KelmarSecurityTransport::CreateDynamicRequestHandler_SecurityService(self, security)},
        {u"Kelmar/ThesService", KelmarDB::CreateDynamicRequestHandler_Thesaurus(self)},
        {u"Kelmar/TransactionService", KelmarDB::CreateDynamicRequestHandler_TransactionService(self)},
        {u"Kelmar/DocumentLookupService", KelmarDB::CreateDynamicRequestHandler_DocumentLookupService(self)},
        {u"Kelmar/DocumentTemplateService",
         KelmarDB::CreateDynamicRequestHandler_DocumentTemplateService(self)},
        {u"Kelmar/UserService", KelmarUserTransport::CreateDynamicRequestHandler_UserService(self, users)},
        {u"Kelmar/KeyService", KelmarDB::CreateDynamicRequestHandler_KeyService(self)},
        {u"Kelmar/IndexService", CreateDynamicRequestHandler_IndexService(self)},
        {u"Kelmar/DocumentReferenceService", m_pReferenceHandler},
    };
    for (const auto& [uri, handler] : handlers)
        binder->BindHandler(uri, handler);
}

HRESULT ServiceEnvironment::GetService(REFIID iid, void** service)
{
    *service = nullptr;
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, service) ||
        Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, service) ||
        Holdwell::AnswerInterface<Tablora::IDynamicRequestConnectionProvider>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarDB::IClientRequestOrigin>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarUser::IClientAddress>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarDB::IClientDocumentRights>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarDoc::IBackendAgent>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, service) ||
        Holdwell::AnswerInterface<IServerSession>(iid, this, service) ||
        Holdwell::AnswerInterface<IServerLog>(iid, this, service))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<vosk::IEventSource>::uuid()))
        return m_pEventSource ? m_pEventSource->QueryInterface(iid, service) : E_NOINTERFACE;
    if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid())) {
        if (m_pDefinitionSet.IsNull())
            return E_NOINTERFACE;
        return const_cast<KelmarDef::IDefinitionSet*>(m_pDefinitionSet.Get())->QueryInterface(iid, service);
    }
    // The local key service is also the session's key generator; the index service
    // is also the server's index and indexer-thread service.
    const std::pair<GUID, IUnknown*> members[] = {
        {uuidT<KelmarDoc::IDataLogService>::uuid(), m_pDataLogService.Get()},
        {uuidT<Askwell::IDynamicRequestService>::uuid(), m_pDynamicRequestService.Get()},
        {uuidT<KelmarUser::IUserService>::uuid(), m_pUserService.Get()},
        {uuidT<KelmarDoc::ITransactionService>::uuid(), m_pTransactionService.Get()},
        {uuidT<KelmarDoc::ILocalKeyService>::uuid(), m_pLocalKeyService.Get()},
        {uuidT<KelmarDoc::IKeyService>::uuid(), m_pKeyService.Get()},
        {uuidT<KelmarDoc::IIndexService>::uuid(), m_pIndexService.Get()},
        {uuidT<KelmarThes::IThesService>::uuid(), m_pThesService.Get()},
        {uuidT<KelmarDoc::IDocumentLookupService>::uuid(), m_pDocumentLookupService.Get()},
        {uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), m_pDocumentReferenceService.Get()},
        {uuidT<KelmarSecurity::ISecurityService>::uuid(), m_pSecurityService.Get()},
        {uuidT<KelmarDoc::ITemplateService>::uuid(), m_pTemplateService.Get()},
        {uuidT<KelmarDoc::IKeyGenerator>::uuid(), m_pLocalKeyService.Get()},
        {uuidT<IServerIndexService>::uuid(), m_pIndexService.Get()},
        {uuidT<IIndexerThreadService>::uuid(), m_pIndexService.Get()},
        {uuidT<IServerIndexServiceEvents>::uuid(), m_pIndexService.Get()},
        {uuidT<KelmarDB::IAsyncIndexingService>::uuid(), m_pIndexService.Get()},
    };
    for (const auto& [id, member] : members) {
        if (!IsEqualGUID(iid, id))
            continue;
        if (!member)
            return E_NOINTERFACE;
        const HRESULT result = member->QueryInterface(iid, service);
        if (FAILED(result))
            Holdwell::ThrowError_InvalidCast_(nullptr, nullptr);
        return result;
    }
    return E_NOINTERFACE;
}

// The environment's own identity answers the service environment and the logon
// events (which the connection service raises); everything else goes to the event
// source.
HRESULT ServiceEnvironment::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
        return S_OK;
    *object = nullptr;
    if (m_pEventSource.IsNull())
        return E_NOINTERFACE;
    const HRESULT result = m_pEventSource->QueryInterface(iid, object);
    if (FAILED(result))
        *object = nullptr;
    return result;
}

// A client's request works on its transaction connection from its reservation to its
// release; the token counts it as used meanwhile, so that the server ends the
// transaction only between the client's requests.
void ServiceEnvironment::ReserveConnectionForThread()
{
    ThreadReservation& held = t_reservation;
    if (held.environment == m_nReservationID) {
        ++held.count;
        return;
    }
    ReserveOnPool_();
    if (held.environment == 0)
        held = ThreadReservation{m_nReservationID, 1};
}

void ServiceEnvironment::ReleaseConnectionForThread()
{
    ThreadReservation& held = t_reservation;
    if (held.environment == m_nReservationID) {
        if (--held.count > 0)
            return;
        held = ThreadReservation();
    }
    ReleaseOnPool_();
}

void ServiceEnvironment::ReserveOnPool_()
{
    ServerConnectionService& connections = m_pSession->ConnectionService_();
    const NetClientTokenPtr client = m_pSession->Server_().GetCurrentThreadClientToken();
    const Connection connection = client ? client->UseTransactionedConnection() : Connection();
    if (connection.IsNull()) {
        connections.ReserveConnectionForThread();
        return;
    }
    try {
        connections.ReserveConnectionForThread(connection);
    } catch (...) {
        client->LetGoTransactionedConnection(false);
        throw;
    }
}

void ServiceEnvironment::ReleaseOnPool_()
{
    ServerConnectionService& connections = m_pSession->ConnectionService_();
    const NetClientTokenPtr client = m_pSession->Server_().GetCurrentThreadClientToken();
    const Connection connection = client ? client->GetTransactionedConnection() : Connection();
    if (connection.IsNull()) {
        connections.ReleaseConnectionForThread();
        return;
    }
    try {
        connections.ReleaseConnectionForThread(connection);
    } catch (...) {
        client->LetGoTransactionedConnection(false);
        throw;
    }
    client->LetGoTransactionedConnection(false);
}

// A commit or rollback of a transaction that the server has rolled back meanwhile
// fails with the reason: its work is gone, and the client must not take the answer
// for the end of a transaction that held.
Connection ServiceEnvironment::GetConnection(Holdwell::CoPtrC<Askwell::IDynamicRequest> request)
{
    const Holdwell::CoPtr<Server> server = m_pSession->GetServer();
    const Holdwell::AutoPtr<ServerConnectionService> connections = Connections_();
    const NetClientTokenPtr client = server->GetCurrentThreadClientToken();
    Connection connection;
    if (client) {
        const bool ends = IsRequestNamed(*request, u"CommitTransaction") ||
                          IsRequestNamed(*request, u"RollbackTransaction");
        String reason;
        if (ends && client->GetTransactionedConnection().IsNull() && client->TakeEndedTransaction_(reason)) {
            const String text = Private::LoadStringW(Private::IDS_TRANSACTION_ENDED_BY_SERVER,
                                                     "IDS_TRANSACTION_ENDED_BY_SERVER");
            Faulter::ThrowException(text.c_str(), reason);
        }
        connection = client->UseTransactionedConnection();
        if (connection.IsNull() && IsRequestNamed(*request, u"BeginTransaction")) {
            // A thread that holds a connection already (a request that began the
            // transaction itself) keeps working on it; the client gets none of its own.
            Connection reserved;
            if (!connections->GetConnectionPool()->FindReservedConnection(reserved)) {
                client->SetTransactionedConnection(connections->ObtainConnection());
                connection = client->UseTransactionedConnection();
            }
        }
    }
    if (connection.IsNull()) {
        connections->ReserveConnectionForThread();
        return connections->GetConnection();
    }
    try {
        connections->ReserveConnectionForThread(connection);
    } catch (...) {
        client->LetGoTransactionedConnection(false);
        throw;
    }
    return connections->GetConnection();
}

// After the client's own commit or rollback a connection outside any transaction goes
// back to the pool.
void ServiceEnvironment::ReleaseConnection(Holdwell::CoPtr<Askwell::IDynamicRequest> request)
{
    const Holdwell::CoPtr<Server> server = m_pSession->GetServer();
    const Holdwell::AutoPtr<ServerConnectionService> connections = Connections_();
    const NetClientTokenPtr client = server->GetCurrentThreadClientToken();
    const Connection connection = client ? client->GetTransactionedConnection() : Connection();
    if (connection.IsNull()) {
        connections->ReleaseConnectionForThread();
        return;
    }
    const bool ended =
        IsRequestNamed(*request, u"CommitTransaction") || IsRequestNamed(*request, u"RollbackTransaction");
    try {
        connections->ReleaseConnectionForThread(connection);
    } catch (...) {
        client->LetGoTransactionedConnection(ended);
        throw;
    }
    client->LetGoTransactionedConnection(ended);
}

bool ServiceEnvironment::IsClientAdmin() const
{
    return KelmarUser::UserIsAdmin(KelmarUser::UserServicePtrC(m_pUserService), GetClientUserID());
}

KelmarUser::StringW ServiceEnvironment::GetClientSessionID() const
{
    return m_pSession->GetServer()->GetCurrentThreadClientSessionID().GetString();
}

KelmarUser::UserID ServiceEnvironment::GetClientUserID() const
{
    return m_pSession->GetServer()->GetCurrentThreadClientUserID();
}

bool ServiceEnvironment::FindBoundClient(KelmarUser::UserID& user) const
{
    const Holdwell::CoPtr<Server> server = m_pSession->GetServer();
    if (server->IsOwnThread(platform::GetCurrentThreadId()))
        return false;
    user = server->GetCurrentThreadClientUserID();
    return !user.Get().IsEmpty() &&
           !KelmarUser::UserIsAdmin(KelmarUser::UserServicePtrC(m_pUserService), user);
}

// Unguarded: the first failure ends the sequence.
void ServiceEnvironment::DiscardCache()
{
    m_pThesService->DiscardCache();
    m_pSession->GetDocumentService()->DiscardCache();
    m_pSession->GetSecurityService()->DiscardCache();
    LogonEventsOf(m_pSecurityService)->BeforeLogoff();
    m_pLocalKeyService->ReleaseKeyGenerators();
    m_pUserService->DiscardCache();
    Holdwell::CoPtr<vosk::IDiscardCache>(m_pReferenceHandler)->DiscardCache();
}

KelmarDoc::ConnectionDef ServiceEnvironment::GetConnDef() const
{
    return m_pSession->KelmarDoc::Session::GetConnDef();
}

void ServiceEnvironment::SetConnDef(const KelmarDoc::ConnectionDef& connectionDef)
{
    m_pSession->KelmarDoc::Session::SetConnDef(connectionDef);
}

Holdwell::AutoPtr<KelmarDoc::DocumentService> ServiceEnvironment::GetDocumentService() const
{
    return m_pSession->GetDocumentService();
}

KelmarDoc::SessionPtr ServiceEnvironment::GetSession() const
{
    return KelmarDoc::SessionPtr(m_pSession->Self());
}

void ServiceEnvironment::Notify_(Event event)
{
    if (m_pIndexService)
        (LogonEventsOf(m_pIndexService).Get()->*event)();
    (LogonEventsOf(m_pLocalKeyService).Get()->*event)();
    (LogonEventsOf(m_pUserService).Get()->*event)();
    (LogonEventsOf(m_pDataLogService).Get()->*event)();
}

void ServiceEnvironment::BeforeLogoff()
{
    Faulter::ExceptionInfoPtr dropped;
    Faulter::SafeExecuteCall([this] { m_pThesService->DiscardCache(); }, dropped);
    if (m_pIndexService)
        Faulter::SafeExecuteCall([this] { LogonEventsOf(m_pIndexService)->BeforeLogoff(); }, dropped);
    Faulter::SafeExecuteCall([this] { m_pSession->GetDocumentService()->DiscardCache(); }, dropped);
    Faulter::SafeExecuteCall([this] { m_pSession->GetSecurityService()->DiscardCache(); }, dropped);
    Faulter::SafeExecuteCall([this] { LogonEventsOf(m_pLocalKeyService)->BeforeLogoff(); }, dropped);
    Faulter::SafeExecuteCall([this] { LogonEventsOf(m_pUserService)->BeforeLogoff(); }, dropped);
    Faulter::SafeExecuteCall([this] { LogonEventsOf(m_pDataLogService)->BeforeLogoff(); }, dropped);
}

// The index service's events, when the session has one.
Holdwell::CoPtr<IServerIndexServiceEvents>
IndexEventsOf(const Holdwell::CoPtr<vosk::IServiceEnvironment>& env)
{
    const Holdwell::CoPtr<KelmarDoc::IIndexService> index = env->FindService<KelmarDoc::IIndexService>();
    return index ? Holdwell::CoPtr<IServerIndexServiceEvents>(index) : nullptr;
}

constexpr const char* kFile = "source\\kelmarnetsrv_serversession";

// ---- the consolidated data log --------------------------------------------------------

// Takes the entries of the journal files a replica has not seen into one new journal.
// An entry is newer when its time stamp is later than the lower date; with a lower
// date of zero every entry counts. A document the calling client may not read is left
// out wherever it appears; a deletion carries only a key and always goes. A lock change
// becomes a save of the document as it is stored, loaded apart from the pool: the
// journal's lock is held here, and the pool's lock comes before it. The first error
// of a journal is kept and raised once the file is read.
class DataLogConsolidator : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogReaderEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    DataLogConsolidator(Holdwell::AutoPtr<ServerSession> session, const Chronel::DateTime& since,
                        Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer)
        : m_pSession(std::move(session)), m_Since(since), m_pWriter(std::move(writer))
    {}

    int GetCount() const { return m_nCount; }
    const Chronel::DateTime& GetTimestamp() const { return m_Timestamp; }
    // The first error of the journal read last, naming the file, line and position.
    void RaiseError(const String& fileName)
    {
        if (m_Error.IsEmpty())
            return;
        const String message = m_Error;
        m_Error.Empty();
        Faulter::ThrowException(u"%s (%s, line %d, position %d)", message, fileName, m_nErrorLine,
                                m_nErrorPosition);
    }
    void DropWriter() { m_pWriter = nullptr; }

    // ---- KelmarDoc::IDataLogReaderEvents
    void SetTimestamp(const Chronel::DateTime& timestamp) override { m_Timestamp = timestamp; }

    void DeleteDocument(const KelmarDef::DocKey& key) override
    {
        if (!All_() && !Newer_())
            return;
        m_pWriter->DeleteDocument(key);
        ++m_nCount;
    }

    void SaveDocument(Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document,
                      KelmarDoc::EnumLockState lockState, const String& lockUserID) override
    {
        if (!All_() && (!Newer_() || lockState == KelmarDoc::lsNoReadWrite))
            return;
        // The writer leaves the storage set's documents out; so does the count.
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = document->GetDefinitionSet();
        if (!set.IsNull() && set->IsStorageDefinitionSet())
            return;
        if (!MayRead_(document->GetKey()))
            return;
        m_pWriter->SaveDocument(Holdwell::AutoPtrC<KelmarDoc::PersistentDocument>(document), lockState,
                                lockUserID);
        ++m_nCount;
    }

    void SetDocumentLock(const KelmarDef::DocKey& key, KelmarDoc::EnumLockState lockState,
                         const String& lockUserID) override
    {
        if (!All_() && (!Newer_() || lockState == KelmarDoc::lsNoReadWrite))
            return;
        if (!MayRead_(key))
            return;
        const KelmarDoc::SessionPtr session(m_pSession);
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef =
            KelmarDoc::GetDocumentDef(KelmarDoc::SessionPtrC(session), key.GetType_());
        const KelmarDoc::PersistentDocumentPtr document = m_pSession->GetDocumentService()->CreateDocument();
        document->SetMayAddToDocumentPool(false);
        if (!document->LoadByKey(documentDef, key, KelmarDoc::DocumentService::StringArrayPtr()))
            return;
        m_pWriter->SaveDocument(Holdwell::AutoPtrC<KelmarDoc::PersistentDocument>(document), lockState,
                                lockUserID);
        ++m_nCount;
    }

    void ChangeDocumentStatus(const KelmarDoc::KeyRange&, KelmarDoc::DocumentStatusEnum, bool,
                              const Holdwell::CoPtrC<Askwell::IFilter>&) override
    {}
    void Error(int line, int position, const String& message) override
    {
        if (!m_Error.IsEmpty())
            return;
        m_Error = message.IsEmpty() ? String(u"?") : message;
        m_nErrorLine = line;
        m_nErrorPosition = position;
    }
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override
    {
        return Holdwell::AutoPtr<KelmarDoc::Session>(m_pSession);
    }
    void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override {}
    // Every server's journal is taken, whatever connection wrote it.
    void VerifyConnectionDef(const String&) override {}
    void Warning(int, int, const String&) override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDataLogReaderEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    bool All_() const { return m_Since.GetValue() == 0; }
    bool Newer_() const { return m_Timestamp > m_Since; }
    bool MayRead_(const KelmarDef::DocKey& key) const
    {
        KelmarSecurity::AccessInfo access;
        return KelmarSecurity::CanReadDocument(m_pSession->GetServices().Get(), key, false,
                                               m_pSession->GetClientUserID(), &access);
    }

    Holdwell::AutoPtr<ServerSession> m_pSession;
    Chronel::DateTime m_Since;
    Chronel::DateTime m_Timestamp;
    Holdwell::CoPtr<KelmarDoc::IDataLogWriter> m_pWriter;
    int m_nCount = 0;
    String m_Error;
    int m_nErrorLine = 0;
    int m_nErrorPosition = 0;
};

// The consolidated file, deleted when the scope ends unless it was handed on; the
// deletion's failure is dropped there (a failure is already being raised).
class TemporaryFile
{
public:
    explicit TemporaryFile(const String& name) : m_Name(name) {}
    ~TemporaryFile()
    {
        if (m_Name.IsEmpty())
            return;
        Faulter::ExceptionInfoPtr dropped;
        Pathwise::DeleteFileA(m_Name, dropped);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Deletes the file now, raising the system's error.
    void Delete()
    {
        const String name = m_Name;
        m_Name.Empty();
        Pathwise::DeleteFileA(name);
    }
    String Release()
    {
        String name = m_Name;
        m_Name.Empty();
        return name;
    }

private:
    String m_Name;
};

bool ByName(const String& a, const String& b)
{
    return std::u16string_view(a.c_str(), static_cast<std::size_t>(a.Length())) <
           std::u16string_view(b.c_str(), static_cast<std::size_t>(b.Length()));
}

} // namespace

// ---- ServerSession ------------------------------------------------------------------

Holdwell::AutoPtr<ServerSession> ServerSession::CreateSession(Server* server)
{
    Holdwell::AutoPtr<ServerSession> session(new ServerSession(server));
    session->m_pServices = Holdwell::CoPtr<vosk::IServiceEnvironment>(
        new Holdwell::UnknownImplT<ServiceEnvironment>(session.Get()));
    // The session keeps its definition sets in the environment.
    session->SetDefinitionSet(server->GetDefinitionSet());
    session->AfterConstruction();
    return session;
}

ServerSession::ServerSession(Server* server) : m_pServer(server) {}

// The caches go first, so that nothing cached outlives the logon.
ServerSession::~ServerSession()
{
    DetachServer_();
    // A session whose AfterConstruction failed has no caches and no logon.
    if (m_pSecurityService) {
        Faulter::ExceptionInfoPtr dropped;
        Faulter::SafeExecuteCall([this] { m_pServices->GetService<KelmarDoc::ISession>()->DiscardCache(); },
                                 dropped);
        Faulter::SafeExecuteCall([this] { KelmarDoc::Session::Logoff(); }, dropped);
    }
    m_pStopTimer = nullptr;
    m_pSecurityService = nullptr;
    m_pDocumentService = nullptr;
    m_pConnectionService = nullptr;
    m_pServices = nullptr;
}

Holdwell::AutoPtr<ServerSession> ServerSession::Self()
{
    Holdwell::AutoPtr<ServerSession> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<ServerSession> ServerSession::Self() const
{
    Holdwell::AutoPtrC<ServerSession> self;
    self.Attach(this, true);
    return self;
}

int ServerSession::GetSessionType() const
{
    return 2;
}

Holdwell::CoPtr<vosk::IServiceEnvironment> ServerSession::GetServices() const
{
    return m_pServices;
}

Holdwell::AutoPtr<KelmarDoc::ConnectionService> ServerSession::GetConnectionService() const
{
    return Holdwell::AutoPtr<KelmarDoc::ConnectionService>(m_pConnectionService);
}

Holdwell::AutoPtr<KelmarDoc::DocumentService> ServerSession::GetDocumentService() const
{
    return m_pDocumentService;
}

Holdwell::AutoPtr<KelmarDoc::SecurityService> ServerSession::GetSecurityService() const
{
    return m_pSecurityService;
}

Holdwell::AutoPtr<ServerSecurityService> ServerSession::GetSecurityService_() const
{
    Holdwell::AutoPtr<ServerSecurityService> service;
    service.Attach(dynamic_cast<ServerSecurityService*>(m_pSecurityService.Get()), true);
    return service;
}

Server& ServerSession::Server_() const
{
    if (m_pServer.IsNull())
        Holdwell::ThrowError_NullData_("m_pServer", kFile, __LINE__);
    return *m_pServer.Get();
}

Holdwell::CoPtr<Server> ServerSession::GetServer() const
{
    if (m_pServer.IsNull())
        Holdwell::ThrowError_NullData_("m_pServer", kFile, __LINE__);
    return Holdwell::CoPtr<Server>(m_pServer.Get(), true);
}

void ServerSession::WriteToServerLog(const String& text) const
{
    GetServer()->WriteToServerLog(text);
}

void ServerSession::AfterConstruction()
{
    KelmarDB::DBSessionBase::AfterConstruction();
    m_pConnectionService = Holdwell::AutoPtr<ServerConnectionService>(new ServerConnectionService(this));
    m_pDocumentService = CreateDocumentService();
    m_pSecurityService = Holdwell::AutoPtr<KelmarDoc::SecurityService>(new ServerSecurityService(this));
    KelmarDoc::Session::SetCheckTimeRanges(false);
}

// The one document service of every client, with its document pool and lock records.
Holdwell::AutoPtr<KelmarDoc::DocumentService> ServerSession::CreateDocumentService()
{
    return Holdwell::AutoPtr<KelmarDoc::DocumentService>(new ServerDocumentService(this));
}

void ServerSession::DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key)
{
    KelmarDB::DBSessionBase::DoAfterDeleteDocument(documentDef, key);
    if (const auto events = IndexEventsOf(m_pServices))
        events->AfterDeleteDocument(documentDef, key);
}

void ServerSession::DoAfterSaveDocument(KelmarDoc::PersistentDocumentPtr document)
{
    KelmarDoc::Session::DoAfterSaveDocument(document);
    if (const auto events = IndexEventsOf(m_pServices))
        events->AfterSaveDocument(document);
}

void ServerSession::DoClientTokensChanged(int oldCount, int newCount)
{
    if (const auto events = IndexEventsOf(m_pServices))
        events->ClientTokensChanged(oldCount, newCount);
}

// The data-log file carries its time stamp in its name: a stamp from today's midnight
// to tomorrow's (a clock set back) goes on; any other starts the file of now.
void ServerSession::PerformMaintenanceTasks()
{
    const Holdwell::CoPtr<KelmarDoc::IDataLogService> dataLog =
        m_pServices->GetService<KelmarDoc::IDataLogService>();
    if (dataLog->CanInitDataLogFile()) {
        Chronel::DateTime today = Chronel::DateTime::Now();
        today.ClearTime();
        Chronel::DateTime tomorrow = today;
        Chronel::TimeSpan day;
        day.SetAsDays(1.0);
        tomorrow.Add(day);
        const Chronel::DateTime stamp = KelmarDoc::Session::GetConnDef().m_DataLogTimeStamp;
        if (stamp < today || stamp > tomorrow)
            dataLog->InitDataLogFile();
    }
    const Holdwell::CoPtr<IIndexerThreadService> indexer = m_pServices->FindService<IIndexerThreadService>();
    if (indexer)
        indexer->HandleIndexerThreadExceptions();
}

// The folder is the one the journal is written into: that of the effective name,
// which places a name without folder in the default log folder.
bool ServerSession::GetConsolidatedDataLog(const Chronel::DateTime& since, String& fileName,
                                           Chronel::DateTime& lastTime) const
{
    const KelmarDoc::ConnectionDef definition = KelmarDoc::Session::GetConnDef();
    const String folder = Pathwise::GetFileDir(definition.GetEffectiveDataLogFileName());
    if (folder.IsEmpty() || !Pathwise::FolderExists(folder))
        return false;

    const Holdwell::CoPtr<KelmarDoc::IDataLogService> service =
        m_pServices->GetService<KelmarDoc::IDataLogService>();
    KelmarDoc::TempCloseDataLogWriteFile closed(service->GetDataLogWriteFile());

    std::vector<String> files;
    {
        Pathwise::FileSearchW search;
        Pathwise::FileInfoW info;
        for (bool found = search.FindFirst(Pathwise::CombineDirFileName(folder, u"*.xml"), info); found;
             found = search.FindNext(info)) {
            if (info.HasAttribute(0x10))
                continue;
            const String path = Pathwise::CombineDirFileName(folder, info.Name);
            if (since.GetValue() != 0 && info.LastWriteTime < since)
                continue;
            if (KelmarDoc::IsDataLogFile(path))
                files.push_back(path);
        }
    }
    if (files.empty())
        return false;
    std::sort(files.begin(), files.end(), ByName);

    String name;
    {
        const Streams::FileWriteStreamPtr stream = Streams::FileWriteStream::Create();
        stream->CreateTempFile(Pathwise::GetTempFolder(), Streams::amWrite, Streams::crCreateNew, 0);
        name = stream->FileName();
        stream->Close();
    }
    TemporaryFile temporary(name);

    int count = 0;
    Chronel::DateTime last;
    {
        const Holdwell::CoPtr<KelmarDoc::IDataLogReader> reader = KelmarDoc::CreateDataLogReader();
        const Holdwell::CoPtr<DataLogConsolidator> consolidator(
            new Holdwell::UnknownImplT<DataLogConsolidator>(
                const_cast<ServerSession*>(this)->Self(), since,
                KelmarDoc::CreateDataLogWriter(name, String(u"$DBMS$"), true)));
        const Holdwell::CoPtr<KelmarDoc::IDataLogReaderEvents> events(consolidator);
        reader->SetEvents(events, true);
        for (const String& path : files) {
            Ledgerly::WriteLog(path.c_str());
            reader->Read(path);
            consolidator->RaiseError(path);
        }
        reader->SetEvents(events, false);
        count = consolidator->GetCount();
        last = consolidator->GetTimestamp();
        // The writer lets go of the file before anyone reads it.
        consolidator->DropWriter();
    }
    closed.Reopen();

    lastTime = last;
    if (count == 0) {
        temporary.Delete();
        return false;
    }
    fileName = temporary.Release();
    return true;
}

void ServerSession::StopAllThreads(unsigned long timeout)
{
    const Holdwell::CoPtr<IIndexerThreadService> indexer = m_pServices->FindService<IIndexerThreadService>();
    if (indexer)
        indexer->StopIndexerThread(timeout);
}

void ServerSession::StopServerAsyncronously()
{
    // Pool errors of several threads may ask at once.
    Holdwell::ThreadMutexLock lock(&m_StopTimerLock, kFile, __LINE__);
    if (m_bDetaching || m_pServer.IsNull())
        return;
    if (m_pStopTimer.IsNull()) {
        m_pStopTimer = Loomer::CreateThreadTimer();
        Chronel::TimeSpan interval;
        interval.SetAsMilliSeconds(300);
        m_pStopTimer->SetInterval(interval);
        Loomer::TimerHandler handler;
        handler.Bind<ServerSession, &ServerSession::AsyncStopServerTimer_OnTimer>(this);
        m_pStopTimer->SetOnTimer(handler);
        m_pStopTimer->SetCoInitType(Loomer::citApartmentThreaded);
    }
    m_pStopTimer->SetEnabled(true);
}

void ServerSession::AsyncStopServerTimer_OnTimer(Loomer::ITimer*)
{
    m_pStopTimer->SetEnabled(false);
    GetServer()->Stop();
}

// The timer is disabled without the lock held: disabling waits for a tick under way,
// whose stop may meet a pool error that asks for another asynchronous stop.
void ServerSession::CancelStopServerAsyncronously_()
{
    Holdwell::CoPtr<Loomer::IThreadTimer> timer;
    {
        Holdwell::ThreadMutexLock lock(&m_StopTimerLock, kFile, __LINE__);
        timer = m_pStopTimer;
    }
    if (timer)
        timer->SetEnabled(false);
}

void ServerSession::DetachServer_()
{
    {
        Holdwell::ThreadMutexLock lock(&m_StopTimerLock, kFile, __LINE__);
        m_bDetaching = true;
    }
    CancelStopServerAsyncronously_();
    Holdwell::ThreadMutexLock lock(&m_StopTimerLock, kFile, __LINE__);
    m_pServer = nullptr;
}

} // namespace KelmarNetSrv
