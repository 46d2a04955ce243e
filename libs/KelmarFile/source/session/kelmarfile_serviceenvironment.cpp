#include "session/kelmarfile_serviceenvironment.h"

#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocumentservice.h>
#include <kelmarfile_fileindexservice.h>
#include <kelmarfile_filekeyservice.h>
#include <kelmarfile_filesecurityservice.h>
#include <kelmarfile_filesession.h>
#include <kelmarfile_userserviceimpl.h>

#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_dynamicservices.h>
#include <kelmardoc_securityserviceevents.h>
#include <kelmardoc_session.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurityBackend_SecurityServiceImpl.h>
#include <KelmarThes_Interfaces.h>
#include <KelmarUser_Functions.h>
#include <vosk_Arrays.h>
#include <vosk_DynamicServices.h>
#include <vosk_EventSource.h>

#include <utility>

namespace KelmarFile {
namespace Private {

ServiceMakers ServiceMakers::Defaults()
{
    ServiceMakers makers;
    makers.dataLog = &KelmarDoc::CreateDataLogService;
    makers.users = [](vosk::IServiceEnvironment* environment) {
        return KelmarUser::CreateUserService(environment, KelmarFile::Create_UserServiceImpl(environment));
    };
    makers.localKeys = &KelmarFile::CreateKeyService;
    makers.index = &KelmarFile::CreateIndexService;
    makers.thesaurus = &KelmarThes::CreateThesService;
    makers.security = [](vosk::IServiceEnvironment* environment) {
        return KelmarSecurity::Create_SecurityService(
            environment, KelmarSecurityBackend::Create_SecurityServiceImpl(environment));
    };
    makers.documentService = [](FileSessionBase* session) {
        return Holdwell::AutoPtr<KelmarDoc::DocumentService>(new FileDocumentService(session));
    };
    makers.securityService = [](FileSessionBase* session) {
        return Holdwell::AutoPtr<KelmarDoc::SecurityService>(new FileSecurityService(session));
    };
    return makers;
}

ServiceMakers& CurrentServiceMakers()
{
    static ServiceMakers makers = ServiceMakers::Defaults();
    return makers;
}

} // namespace Private

// Every service of the session is made against this object and finds the others
// through its service query. The services keep a plain pointer to it; it keeps a
// plain pointer to the session, which owns it. A file store has no users: the client
// is an administrator with an empty user id.
class ServiceEnvironment : public Holdwell::UnknownImplBase,
                           public vosk::IServiceEnvironment,
                           public KelmarUser::IClientAgent,
                           public KelmarDoc::ISession,
                           public KelmarDef::ILogonEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit ServiceEnvironment(FileSession* session);

    // ---- vosk::IServiceEnvironment
    HRESULT GetService(REFIID iid, void** service) override;

    // ---- KelmarUser::IClientAgent
    bool IsClientAdmin() const override { return true; }
    // The connection service's back-end session id, which a file store leaves empty.
    KelmarUser::StringW GetClientSessionID() const override;
    KelmarUser::UserID GetClientUserID() const override { return KelmarUser::UserID(); }

    // ---- KelmarDoc::ISession
    // Discards the session data: the loaded thesauri, the caches of the document and
    // security services, the key generators, the user model.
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

    // ---- KelmarDef::ILogonEvents: a service without the events, or one that raises,
    // ends the fan-out and the error passes on to the connection service that raised
    // the event.
    void AfterLogon() override { Notify_(&KelmarDef::ILogonEvents::AfterLogon); }
    void AfterLogoff() override { Notify_(&KelmarDef::ILogonEvents::AfterLogoff); }
    void BeforeLogon() override { Notify_(&KelmarDef::ILogonEvents::BeforeLogon); }
    void BeforeLogoff() override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using Event = void (KelmarDef::ILogonEvents::*)();

    // BeforeLogon, AfterLogon and AfterLogoff: index, local key, user, data log.
    void Notify_(Event event);

    // Declared in the order of making; released in the reverse.
    FileSession* m_pSession;
    // The inner IUnknown of the aggregated event source.
    Holdwell::CoPtr<IUnknown> m_pEventSource;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pStorageDefinitionSet;
    Holdwell::CoPtr<KelmarDoc::IDataLogService> m_pDataLogService;
    Holdwell::CoPtr<KelmarDoc::IKeyService> m_pKeyService;
    Holdwell::CoPtr<KelmarUser::IUserService> m_pUserService;
    Holdwell::CoPtr<KelmarDoc::ITransactionService> m_pTransactionService;
    Holdwell::CoPtr<KelmarDoc::ILocalKeyService> m_pLocalKeyService;
    Holdwell::CoPtr<KelmarDoc::IIndexService> m_pIndexService;
    Holdwell::CoPtr<KelmarThes::IThesService> m_pThesService;
    Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> m_pDocumentLookupService;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> m_pSecurityService;
    Holdwell::CoPtr<KelmarDoc::ITemplateService> m_pTemplateService;
    Holdwell::CoPtr<vosk::IDynamicServices> m_pDynamicServices;
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> m_Listeners;
};

namespace {

// The service's logon events; a service without them raises the invalid-cast error.
template <class T>
Holdwell::CoPtr<KelmarDef::ILogonEvents> LogonEventsOf(const Holdwell::CoPtr<T>& service)
{
    return Holdwell::CoPtr<KelmarDef::ILogonEvents>(Holdwell::CoPtr<IUnknown>(service));
}

} // namespace

ServiceEnvironment::ServiceEnvironment(FileSession* session)
    : m_pSession(session), m_pEventSource(vosk::CreateEventSource(GetUnknown_()))
{
    Private::ServiceMakers& makers = Private::CurrentServiceMakers();
    vosk::IServiceEnvironment* const self = this;
    m_pStorageDefinitionSet = KelmarDoc::CreateStorageDefinitionSet();
    m_pDataLogService = makers.dataLog(self);
    m_pKeyService = KelmarDoc::CreateKeyService(self);
    m_pUserService = makers.users(self);
    m_pTransactionService = KelmarDoc::CreateTransactionService(self);
    m_pLocalKeyService = makers.localKeys(self);
    m_pIndexService = makers.index(self);
    m_pThesService = makers.thesaurus(self);
    m_pDocumentLookupService = KelmarDoc::Create_DocumentLookupService(self);
    m_pSecurityService = makers.security(self);
    m_pTemplateService = KelmarDoc::CreateTemplateService(self);
    // No request handler is bound: a file session answers every request in process.
    m_pDynamicServices = KelmarDoc::CreateDynamicServices(session->IsThreadSafe());
    const Holdwell::CoPtr<IUnknown> events(KelmarDoc::Create_SecurityServiceEvents(self));
    m_Listeners.Add(events);
    Holdwell::CoPtr<vosk::IEventSource>(Holdwell::CoPtr<IUnknown>(GetUnknown()))
        ->RegisterListener(events.Get());
}

HRESULT ServiceEnvironment::GetService(REFIID iid, void** service)
{
    *service = nullptr;
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, service))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<vosk::IEventSource>::uuid()))
        return m_pEventSource ? m_pEventSource->QueryInterface(iid, service) : E_NOINTERFACE;
    if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid())) {
        // Not there until the session component sets it.
        if (m_pDefinitionSet.IsNull())
            return E_NOINTERFACE;
        return const_cast<KelmarDef::IDefinitionSet*>(m_pDefinitionSet.Get())->QueryInterface(iid, service);
    }
    if (IsEqualGUID(iid, uuidT<KelmarDoc::IKeyGenerator>::uuid())) {
        // The local key service's own answer; a refusal raises the invalid-cast error.
        if (m_pLocalKeyService.IsNull())
            return E_NOINTERFACE;
        const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> generator{
            Holdwell::CoPtr<IUnknown>(m_pLocalKeyService)};
        generator->AddRef();
        *service = generator.Get();
        return S_OK;
    }
    const std::pair<GUID, IUnknown*> members[] = {
        {uuidT<KelmarDoc::IDataLogService>::uuid(), m_pDataLogService.Get()},
        {uuidT<vosk::IDynamicServices>::uuid(), m_pDynamicServices.Get()},
        {uuidT<KelmarDoc::IKeyService>::uuid(), m_pKeyService.Get()},
        {uuidT<KelmarUser::IUserService>::uuid(), m_pUserService.Get()},
        {uuidT<KelmarDoc::ITransactionService>::uuid(), m_pTransactionService.Get()},
        {uuidT<KelmarDoc::ILocalKeyService>::uuid(), m_pLocalKeyService.Get()},
        {uuidT<KelmarDoc::IIndexService>::uuid(), m_pIndexService.Get()},
        {uuidT<KelmarThes::IThesService>::uuid(), m_pThesService.Get()},
        {uuidT<KelmarDoc::IDocumentLookupService>::uuid(), m_pDocumentLookupService.Get()},
        {uuidT<KelmarSecurity::ISecurityService>::uuid(), m_pSecurityService.Get()},
        {uuidT<KelmarDoc::ITemplateService>::uuid(), m_pTemplateService.Get()},
    };
    for (const auto& [id, member] : members) {
        if (IsEqualGUID(iid, id))
            return member ? member->QueryInterface(iid, service) : E_NOINTERFACE;
    }
    return E_NOINTERFACE;
}

// Each of the four faces answers for itself, so that asking an interface the service
// query gave out for its own identifier finds it again; every other identifier goes
// to the event source.
HRESULT ServiceEnvironment::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, object) ||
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

KelmarUser::StringW ServiceEnvironment::GetClientSessionID() const
{
    return static_cast<FileSessionBase*>(m_pSession)->GetConnectionService_()->GetBackendSessionID();
}

void ServiceEnvironment::DiscardCache()
{
    m_pThesService->DiscardCache();
    m_pSession->GetDocumentService()->DiscardCache();
    m_pSession->GetSecurityService()->DiscardCache();
    m_pLocalKeyService->ReleaseKeyGenerators();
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

void ServiceEnvironment::Notify_(Event event)
{
    (LogonEventsOf(m_pIndexService).Get()->*event)();
    (LogonEventsOf(m_pLocalKeyService).Get()->*event)();
    (LogonEventsOf(m_pUserService).Get()->*event)();
    (LogonEventsOf(m_pDataLogService).Get()->*event)();
}

// The caches of the thesaurus, document and security services go before the services
// that still write on the way out hear of the logoff.
void ServiceEnvironment::BeforeLogoff()
{
    m_pThesService->DiscardCache();
    LogonEventsOf(m_pIndexService)->BeforeLogoff();
    m_pSession->GetDocumentService()->DiscardCache();
    m_pSession->GetSecurityService()->DiscardCache();
    LogonEventsOf(vosk::IServiceEnvironment::GetService<KelmarSecurity::ISecurityService>())->BeforeLogoff();
    LogonEventsOf(m_pLocalKeyService)->BeforeLogoff();
    LogonEventsOf(m_pUserService)->BeforeLogoff();
    LogonEventsOf(m_pDataLogService)->BeforeLogoff();
}

namespace Private {

Holdwell::CoPtr<vosk::IServiceEnvironment> CreateServiceEnvironment(FileSession* session)
{
    return Holdwell::CoPtr<vosk::IServiceEnvironment>(
        new Holdwell::UnknownImplT<ServiceEnvironment>(session));
}

} // namespace Private
} // namespace KelmarFile
