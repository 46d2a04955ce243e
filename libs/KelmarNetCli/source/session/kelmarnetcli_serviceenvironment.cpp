#include "session/kelmarnetcli_serviceenvironment.h"

#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_netdocumentservice.h>
#include <kelmarnetcli_nethistoryservice.h>
#include <kelmarnetcli_netindexservice.h>
#include <kelmarnetcli_netkeyservice.h>
#include <kelmarnetcli_netqueryservice.h>
#include <kelmarnetcli_netsecurityservice.h>
#include <kelmarnetcli_session.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_dynamicservices.h>
#include <kelmardoc_securityserviceevents.h>
#include <kelmardoc_session.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurityTransport_SecurityService.h>
#include <KelmarThes_Interfaces.h>
#include <KelmarUserTransport_UserService.h>
#include <KelmarUser_Functions.h>
#include <vosk_Arrays.h>
#include <vosk_EventSource.h>
#include <wirely_dynamicrequests.h>
#include <wirely_httpclient.h>

#include <utility>

namespace KelmarNetCli {
namespace Private {

ServiceMakers ServiceMakers::Defaults()
{
    ServiceMakers makers;
    makers.storageDefinitions = &KelmarDoc::CreateStorageDefinitionSet;
    makers.dataLog = &KelmarDoc::CreateDataLogService;
    makers.dynamicRequests = [](vosk::IServiceEnvironment* environment) {
        return Wirely::CreateDynamicRequestService(environment);
    };
    makers.users = [](vosk::IServiceEnvironment* environment) {
        return KelmarUser::CreateUserService(environment,
                                             KelmarUserTransport::Create_UserServiceImpl(environment));
    };
    makers.transactions = &KelmarDoc::CreateTransactionService;
    makers.remoteKeys = &KelmarNetCli::CreateNetKeyService;
    makers.keys = &KelmarDoc::CreateKeyService;
    makers.index = &KelmarNetCli::CreateIndexService;
    makers.thesaurus = &KelmarThes::CreateThesService;
    makers.lookup = &KelmarDoc::Create_DocumentLookupService;
    makers.references = &KelmarDoc::Create_DocumentReferenceService;
    makers.security = [](vosk::IServiceEnvironment* environment) {
        return KelmarSecurity::Create_SecurityService(
            environment, KelmarSecurityTransport::Create_SecurityServiceImpl(environment));
    };
    makers.templates = &KelmarDoc::CreateTemplateService;
    makers.dynamicServices = &KelmarDoc::CreateDynamicServices;
    makers.securityEvents = [](vosk::IServiceEnvironment* environment) {
        return Holdwell::CoPtr<IUnknown>(KelmarDoc::Create_SecurityServiceEvents(environment));
    };
    makers.securityService = [](SessionBase* session) {
        return Holdwell::AutoPtr<KelmarDoc::SecurityService>(
            new Holdwell::AutoObjectBase<NetSecurityService>(session));
    };
    makers.queryService = [](SessionBase* session) {
        return Holdwell::AutoPtr<KelmarDoc::QueryService>(
            new Holdwell::AutoObjectBase<NetQueryService>(session));
    };
    makers.historyService = [](SessionBase* session) {
        // Counted by itself, from 1 for the session's reference.
        return Holdwell::AutoPtr<KelmarDoc::HistoryService>(new NetHistoryService(session));
    };
    makers.documentService = [](SessionBase* session) {
        return Holdwell::AutoPtr<KelmarDoc::DocumentService>(
            new Holdwell::AutoObjectBase<NetDocumentService>(session));
    };
    return makers;
}

ServiceMakers& CurrentServiceMakers()
{
    static ServiceMakers makers = ServiceMakers::Defaults();
    return makers;
}

} // namespace Private

namespace {

template <class T, class M, class... A>
Holdwell::CoPtr<T> Make(const M& maker, A... arguments)
{
    return maker ? Holdwell::CoPtr<T>(maker(arguments...)) : Holdwell::CoPtr<T>();
}

// The service's logon events; a service without them raises the invalid-cast error.
template <class T>
Holdwell::CoPtr<KelmarDef::ILogonEvents> LogonEventsOf(const Holdwell::CoPtr<T>& service)
{
    return Holdwell::CoPtr<KelmarDef::ILogonEvents>(Holdwell::CoPtr<IUnknown>(service));
}

// Every service of the session is made against this object and finds the others and
// the connection through it. The services keep a plain pointer to it; it keeps a
// plain pointer to the session, which owns it.
class ServiceEnvironment : public Holdwell::UnknownImplBase,
                           public vosk::IServiceEnvironment,
                           public Wirely::IHttpClientProvider,
                           public KelmarUser::IClientAgent,
                           public KelmarDoc::ISession,
                           public KelmarDef::ILogonEvents,
                           public IConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit ServiceEnvironment(Session* session);

    // ---- vosk::IServiceEnvironment
    HRESULT GetService(REFIID iid, void** service) override;

    // ---- Wirely::IHttpClientProvider: the held connection's client; with no
    // connection held the null-data error.
    Holdwell::CoPtr<Wirely::IHttpClient> GetHttpClient() override;

    // ---- KelmarUser::IClientAgent
    bool IsClientAdmin() const override;
    // The server's session id; raises while logged off.
    KelmarUser::StringW GetClientSessionID() const override;
    KelmarUser::UserID GetClientUserID() const override;

    // ---- KelmarDoc::ISession
    // Thesaurus, document service, security service, access control (its
    // BeforeLogoff), remote keys (ResetKeyGenerators), users.
    void DiscardCache() override;
    KelmarDoc::ConnectionDef GetConnDef() const override;
    // Empty until SetDefinitionSet.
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

    // ---- KelmarNetCli::IConnectionProvider
    NetConnectionPtr GetConnection() override;

    // ---- KelmarDef::ILogonEvents: a service without the events, or one that raises,
    // ends the fan-out and the error passes on to the connection service.
    void AfterLogon() override { Notify_(&KelmarDef::ILogonEvents::AfterLogon); }
    void AfterLogoff() override { Notify_(&KelmarDef::ILogonEvents::AfterLogoff); }
    void BeforeLogon() override { Notify_(&KelmarDef::ILogonEvents::BeforeLogon); }
    // Thesaurus (its loaded thesauri), index, document service and security service
    // (their caches), remote keys (which give their ranges back), users, data log.
    void BeforeLogoff() override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using Event = void (KelmarDef::ILogonEvents::*)();

    // BeforeLogon, AfterLogon and AfterLogoff: index, remote keys, users, data log.
    void Notify_(Event event);
    template <class T>
    static void Tell_(const Holdwell::CoPtr<T>& service, Event event)
    {
        if (service)
            (LogonEventsOf(service).Get()->*event)();
    }

    // Declared in the order of making; released in the reverse.
    Session* m_pSession;
    // The inner IUnknown of the aggregated event source.
    Holdwell::CoPtr<IUnknown> m_pEventSource;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pStorageDefinitionSet;
    Holdwell::CoPtr<KelmarDoc::IDataLogService> m_pDataLogService;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pDynamicRequestService;
    Holdwell::CoPtr<KelmarUser::IUserService> m_pUserService;
    Holdwell::CoPtr<KelmarDoc::ITransactionService> m_pTransactionService;
    Holdwell::CoPtr<KelmarDoc::IRemoteKeyService> m_pRemoteKeyService;
    Holdwell::CoPtr<KelmarDoc::IKeyService> m_pKeyService;
    Holdwell::CoPtr<KelmarDoc::IIndexService> m_pIndexService;
    Holdwell::CoPtr<KelmarThes::IThesService> m_pThesService;
    Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> m_pDocumentLookupService;
    Holdwell::CoPtr<KelmarDoc::IDocumentReferenceService> m_pDocumentReferenceService;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> m_pSecurityService;
    Holdwell::CoPtr<KelmarDoc::ITemplateService> m_pTemplateService;
    Holdwell::CoPtr<vosk::IDynamicServices> m_pDynamicServices;
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> m_EventSinks;
};

ServiceEnvironment::ServiceEnvironment(Session* session)
    : m_pSession(session), m_pEventSource(vosk::CreateEventSource(GetUnknown_()))
{
    const Private::ServiceMakers& makers = Private::CurrentServiceMakers();
    vosk::IServiceEnvironment* const self = this;
    if (makers.storageDefinitions)
        m_pStorageDefinitionSet = makers.storageDefinitions();
    m_pDataLogService = Make<KelmarDoc::IDataLogService>(makers.dataLog, self);
    m_pDynamicRequestService = Make<Askwell::IDynamicRequestService>(makers.dynamicRequests, self);
    m_pUserService = Make<KelmarUser::IUserService>(makers.users, self);
    m_pTransactionService = Make<KelmarDoc::ITransactionService>(makers.transactions, self);
    m_pRemoteKeyService = Make<KelmarDoc::IRemoteKeyService>(makers.remoteKeys, self);
    m_pKeyService = Make<KelmarDoc::IKeyService>(makers.keys, self);
    m_pIndexService = Make<KelmarDoc::IIndexService>(makers.index, self);
    m_pThesService = Make<KelmarThes::IThesService>(makers.thesaurus, self);
    m_pDocumentLookupService = Make<KelmarDoc::IDocumentLookupService>(makers.lookup, self);
    m_pDocumentReferenceService = Make<KelmarDoc::IDocumentReferenceService>(makers.references, self);
    m_pSecurityService = Make<KelmarSecurity::ISecurityService>(makers.security, self);
    m_pTemplateService = Make<KelmarDoc::ITemplateService>(makers.templates, self);
    if (makers.dynamicServices)
        m_pDynamicServices = makers.dynamicServices(session->IsThreadSafe());
    const Holdwell::CoPtr<IUnknown> events = Make<IUnknown>(makers.securityEvents, self);
    if (events) {
        m_EventSinks.Add(events);
        Holdwell::CoPtr<vosk::IEventSource>(Holdwell::CoPtr<IUnknown>(GetUnknown()))
            ->RegisterListener(events.Get());
    }
}

HRESULT ServiceEnvironment::GetService(REFIID iid, void** service)
{
    *service = nullptr;
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, service) ||
        Holdwell::AnswerInterface<Wirely::IHttpClientProvider>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, service) ||
        Holdwell::AnswerInterface<IConnectionProvider>(iid, this, service))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<vosk::IEventSource>::uuid()))
        return m_pEventSource ? m_pEventSource->QueryInterface(iid, service) : E_NOINTERFACE;
    if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid())) {
        // Not there until the caller sets it.
        if (m_pDefinitionSet.IsNull())
            return E_NOINTERFACE;
        return const_cast<KelmarDef::IDefinitionSet*>(m_pDefinitionSet.Get())->QueryInterface(iid, service);
    }
    if (IsEqualGUID(iid, uuidT<KelmarDoc::IKeyGenerator>::uuid())) {
        // The remote key service's own answer; a refusal raises the invalid-cast error.
        if (m_pRemoteKeyService.IsNull())
            return E_NOINTERFACE;
        const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> generator{
            Holdwell::CoPtr<IUnknown>(m_pRemoteKeyService)};
        generator->AddRef();
        *service = generator.Get();
        return S_OK;
    }
    // In the order of the lookup; the key generator's place is after the key service.
    const std::pair<GUID, IUnknown*> members[] = {
        {uuidT<KelmarDoc::IDataLogService>::uuid(), m_pDataLogService.Get()},
        {uuidT<Askwell::IDynamicRequestService>::uuid(), m_pDynamicRequestService.Get()},
        {uuidT<vosk::IDynamicServices>::uuid(), m_pDynamicServices.Get()},
        {uuidT<KelmarUser::IUserService>::uuid(), m_pUserService.Get()},
        {uuidT<KelmarDoc::ITransactionService>::uuid(), m_pTransactionService.Get()},
        {uuidT<KelmarDoc::IRemoteKeyService>::uuid(), m_pRemoteKeyService.Get()},
        {uuidT<KelmarDoc::IKeyService>::uuid(), m_pKeyService.Get()},
        {uuidT<KelmarDoc::IIndexService>::uuid(), m_pIndexService.Get()},
        {uuidT<KelmarThes::IThesService>::uuid(), m_pThesService.Get()},
        {uuidT<KelmarDoc::IDocumentLookupService>::uuid(), m_pDocumentLookupService.Get()},
        {uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), m_pDocumentReferenceService.Get()},
        {uuidT<KelmarSecurity::ISecurityService>::uuid(), m_pSecurityService.Get()},
        {uuidT<KelmarDoc::ITemplateService>::uuid(), m_pTemplateService.Get()},
    };
    for (const auto& [id, member] : members) {
        if (IsEqualGUID(iid, id)) {
            if (!member)
                return E_NOINTERFACE;
            const HRESULT result = member->QueryInterface(iid, service);
            if (FAILED(result))
                *service = nullptr;
            return FAILED(result) ? E_NOINTERFACE : result;
        }
    }
    return E_NOINTERFACE;
}

// The environment itself and its logon events answer here; every other identifier
// goes to the event source.
HRESULT ServiceEnvironment::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
        return S_OK;
    *object = nullptr;
    if (m_pEventSource.IsNull())
        return E_NOINTERFACE;
    const HRESULT result = m_pEventSource->QueryInterface(iid, object);
    if (FAILED(result)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return result;
}

Holdwell::CoPtr<Wirely::IHttpClient> ServiceEnvironment::GetHttpClient()
{
    return m_pSession->GetConnection()->GetHttpClient();
}

bool ServiceEnvironment::IsClientAdmin() const
{
    return KelmarUser::UserIsAdmin(m_pUserService, GetClientUserID());
}

KelmarUser::StringW ServiceEnvironment::GetClientSessionID() const
{
    return m_pSession->GetConnectionService_()->GetBackendSessionID();
}

KelmarUser::UserID ServiceEnvironment::GetClientUserID() const
{
    return KelmarUser::GetCurrentUserID(m_pUserService);
}

void ServiceEnvironment::DiscardCache()
{
    if (m_pThesService)
        m_pThesService->DiscardCache();
    if (const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents = m_pSession->GetDocumentService())
        documents->DiscardCache();
    if (const Holdwell::AutoPtr<KelmarDoc::SecurityService> security = m_pSession->GetSecurityService())
        security->DiscardCache();
    LogonEventsOf(vosk::IServiceEnvironment::GetService<KelmarSecurity::ISecurityService>())->BeforeLogoff();
    if (m_pRemoteKeyService)
        m_pRemoteKeyService->ResetKeyGenerators();
    if (m_pUserService)
        m_pUserService->DiscardCache();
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

NetConnectionPtr ServiceEnvironment::GetConnection()
{
    return m_pSession->GetConnection();
}

void ServiceEnvironment::Notify_(Event event)
{
    Tell_(m_pIndexService, event);
    Tell_(m_pRemoteKeyService, event);
    Tell_(m_pUserService, event);
    Tell_(m_pDataLogService, event);
}

void ServiceEnvironment::BeforeLogoff()
{
    if (m_pThesService)
        m_pThesService->DiscardCache();
    Tell_(m_pIndexService, &KelmarDef::ILogonEvents::BeforeLogoff);
    if (const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents = m_pSession->GetDocumentService())
        documents->DiscardCache();
    if (const Holdwell::AutoPtr<KelmarDoc::SecurityService> security = m_pSession->GetSecurityService())
        security->DiscardCache();
    Tell_(m_pRemoteKeyService, &KelmarDef::ILogonEvents::BeforeLogoff);
    Tell_(m_pUserService, &KelmarDef::ILogonEvents::BeforeLogoff);
    Tell_(m_pDataLogService, &KelmarDef::ILogonEvents::BeforeLogoff);
}

} // namespace

namespace Private {

Holdwell::CoPtr<vosk::IServiceEnvironment> CreateServiceEnvironment(Session* session)
{
    return Holdwell::CoPtr<vosk::IServiceEnvironment>(
        new Holdwell::UnknownImplT<ServiceEnvironment>(session));
}

} // namespace Private
} // namespace KelmarNetCli
