/*
 * Builds the services a two-tier SQL session works with and lets them find one another by
 * interface identifier. The constructor makes them through the current makers and the document
 * layer's factories, then binds the request handlers and registers the listener for security
 * events. Afterwards GetService hands the services out, GetConnection passes on the session's
 * connection, and logon events are forwarded to the listening services in a fixed order. The
 * session is held by a plain pointer, so the environment must not be used once the session is
 * gone.
 */
#include "twotier/kelmardb_serviceenvironment.h"

#include <kelmardb_connectionservice.h>
#include <kelmardb_dbdocumentservice.h>
#include <kelmardb_dbindexservice.h>
#include <kelmardb_dbkeyservice.h>
#include <kelmardb_requesthandlers.h>
#include <kelmardb_securityservice.h>
#include <kelmardb_session.h>

#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_dynamicservices.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_securityserviceevents.h>
#include <kelmardoc_session.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurityBackend_SecurityServiceImpl.h>
#include <KelmarThes_Interfaces.h>
#include <KelmarUserBackend_UserServiceImpl.h>
#include <KelmarUser_Functions.h>
#include <Tablora_DynamicRequests.h>
#include <Tablora_Interfaces.h>
#include <vosk_Arrays.h>
#include <vosk_DynamicServices.h>
#include <vosk_EventSource.h>

#include <utility>

namespace KelmarDB {
namespace Private {

ServiceMakers ServiceMakers::Defaults()
{
    ServiceMakers makers;
    makers.dataLog = &KelmarDoc::CreateDataLogService;
    makers.requests = &Tablora::CreateDynamicRequestService;
    // The back end is made first, against the same environment, and is then handed to the service
    // that works over it; the security maker below follows the same pattern.
    makers.users = [](vosk::IServiceEnvironment* environment) {
        return KelmarUser::CreateUserService(environment,
                                             KelmarUserBackend::Create_UserServiceImpl(environment));
    };
    makers.localKeys = &KelmarDB::CreateKeyService;
    makers.index = &KelmarDB::CreateIndexService;
    makers.thesaurus = &KelmarThes::CreateThesService;
    makers.security = [](vosk::IServiceEnvironment* environment) {
        return KelmarSecurity::Create_SecurityService(
            environment, KelmarSecurityBackend::Create_SecurityServiceImpl(environment));
    };
    // The last two makers take the session instead of the environment, because what they create
    // belongs to the session.
    makers.documentService = [](DBSessionBase* session) {
        return Holdwell::AutoPtr<KelmarDoc::DocumentService>(new DBDocumentService(session));
    };
    makers.securityService = [](DBSessionBase* session) {
        return Holdwell::AutoPtr<KelmarDoc::SecurityService>(new DBSecurityService(session));
    };
    return makers;
}

ServiceMakers& CurrentServiceMakers()
{
    // The defaults are filled in on the first call, which C++ guards against concurrent
    // initialisation. Later changes through the returned reference have no lock, so replace makers
    // only while no other thread is creating a session.
    static ServiceMakers makers = ServiceMakers::Defaults();
    return makers;
}

} // namespace Private

namespace {

// Every service of the session is made against this object and finds the others
// through its service query. The services keep a plain pointer to it; it keeps a
// plain pointer to the session, which owns it.
class ServiceEnvironment : public Holdwell::UnknownImplBase,
                           public vosk::IServiceEnvironment,
                           public Tablora::IConnectionProvider,
                           public KelmarUser::IClientAgent,
                           public KelmarDoc::ISession,
                           public KelmarDef::ILogonEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit ServiceEnvironment(DBSession* session);

    // ---- vosk::IServiceEnvironment
    HRESULT GetService(REFIID iid, void** service) override;

    // ---- Tablora::IConnectionProvider: the connection service's one connection,
    // shared by every caller of the two-tier session.
    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const override;
    // With one connection shared by all callers there is nothing to set aside or give back for a
    // single thread.
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}

    // ---- KelmarUser::IClientAgent
    bool IsClientAdmin() const override;
    // The ID of the session's row in USERSESSIONS; empty while none is registered.
    KelmarUser::StringW GetClientSessionID() const override;
    KelmarUser::UserID GetClientUserID() const override;

    // ---- KelmarDoc::ISession
    void DiscardCache() override;
    KelmarDoc::ConnectionDef GetConnDef() const override;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return m_pDefinitionSet; }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    KelmarDoc::SessionPtr GetSession() const override;
    // Made once in the constructor and not replaced afterwards. GetService does not hand this set
    // out: for the definition set's identifier it answers with the one given to SetDefinitionSet.
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override
    {
        return m_pStorageDefinitionSet;
    }
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override;
    // Takes effect for the next query; pointers handed out earlier still refer to the previous
    // set. Setting null makes GetService answer E_NOINTERFACE again.
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet) override
    {
        m_pDefinitionSet = definitionSet;
    }

    // ---- KelmarDef::ILogonEvents: an error of a listener ends the fan-out and
    // passes on to the connection service that raised the event.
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
    void BindRequestHandlers_();

    // Declared in the order of making; released in the reverse.
    DBSession* m_pSession;
    // The inner IUnknown of the aggregated event source.
    Holdwell::CoPtr<IUnknown> m_pEventSource;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pStorageDefinitionSet;
    Holdwell::CoPtr<KelmarDoc::IDataLogService> m_pDataLogService;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pDynamicRequestService;
    Holdwell::CoPtr<KelmarDoc::IKeyService> m_pKeyService;
    Holdwell::CoPtr<KelmarUser::IUserService> m_pUserService;
    Holdwell::CoPtr<KelmarDoc::ITransactionService> m_pTransactionService;
    Holdwell::CoPtr<KelmarDoc::ILocalKeyService> m_pLocalKeyService;
    Holdwell::CoPtr<KelmarDoc::IIndexService> m_pIndexService;
    Holdwell::CoPtr<KelmarThes::IThesService> m_pThesService;
    Holdwell::CoPtr<KelmarDoc::IDocumentLookupService> m_pDocumentLookupService;
    Holdwell::CoPtr<KelmarDoc::IDocumentReferenceService> m_pDocumentReferenceService;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> m_pSecurityService;
    Holdwell::CoPtr<KelmarDoc::ITemplateService> m_pTemplateService;
    Holdwell::CoPtr<vosk::IDynamicServices> m_pDynamicServices;
    // Objects that no query looks up and that only have to live as long as the environment. Being
    // declared last, the array is destroyed before the services above it.
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> m_KeptObjects;
};

// The listener's logon events; a service without them raises the invalid-cast error.
template <class T>
Holdwell::CoPtr<KelmarDef::ILogonEvents> LogonEventsOf(const Holdwell::CoPtr<T>& service)
{
    // The step through IUnknown turns this into a run-time query, so the service's own interface
    // type need not derive from the listener interface.
    return Holdwell::CoPtr<KelmarDef::ILogonEvents>(Holdwell::CoPtr<IUnknown>(service));
}

// Services are made one after another against an environment that is still being filled. A factory
// that queries for a later member gets E_NOINTERFACE: while the index service is being made, the
// local key service can be found but the thesaurus service cannot. Keep this in mind when changing
// the order, and change the member declarations with it.
ServiceEnvironment::ServiceEnvironment(DBSession* session)
    : m_pSession(session), m_pEventSource(vosk::CreateEventSource(GetUnknown_()))
{
    // The makers are read only during construction, so replacing them later leaves the services of
    // existing environments as they are.
    Private::ServiceMakers& makers = Private::CurrentServiceMakers();
    vosk::IServiceEnvironment* const self = this;
    m_pStorageDefinitionSet = KelmarDoc::CreateStorageDefinitionSet();
    m_pDataLogService = makers.dataLog(self);
    m_pDynamicRequestService = makers.requests(self, true);
    m_pKeyService = KelmarDoc::CreateKeyService(self);
    m_pUserService = makers.users(self);
    m_pTransactionService = KelmarDoc::CreateTransactionService(self);
    m_pLocalKeyService = makers.localKeys(self);
    m_pIndexService = makers.index(self);
    m_pThesService = makers.thesaurus(self);
    m_pDocumentLookupService = KelmarDoc::Create_DocumentLookupService(self);
    m_pDocumentReferenceService = KelmarDoc::Create_DocumentReferenceService(self);
    m_pSecurityService = makers.security(self);
    m_pTemplateService = KelmarDoc::CreateTemplateService(self);
    m_pDynamicServices = KelmarDoc::CreateDynamicServices(session->IsThreadSafe());
    // Comes after the services because the binder is obtained from the request service, and
    // because each handler factory receives this environment, which can by now answer for every
    // service made above.
    BindRequestHandlers_();
    const Holdwell::CoPtr<IUnknown> events(KelmarDoc::Create_SecurityServiceEvents(self));
    // Kept here so that the listener lives as long as the environment, whatever reference the
    // event source itself holds.
    m_KeptObjects.Add(events);
    // The environment does not implement the event source interface itself; its QueryInterface_
    // passes the request on to the aggregated object.
    Holdwell::CoPtr<vosk::IEventSource>(Holdwell::CoPtr<IUnknown>(GetUnknown()))
        ->RegisterListener(events.Get());
}

// The document layer's request-based services send their requests to these URIs
// through the same request service, so every request of a two-tier session is
// answered in this process.
void ServiceEnvironment::BindRequestHandlers_()
{
    using Factory = Holdwell::CoPtr<Askwell::IDynamicRequestHandler> (*)(vosk::IServiceEnvironment*);
    // The table is shared by all environments, but the factories run anew for each one, so every
    // session has handlers tied to its own environment. A further request-based service needs a
    // row here to be answered by a handler bound in this function.
    static const struct
    {
        const char16_t* uri;
        Factory factory;
    } handlers[] = {
        {u"Kelmar/ThesService", &CreateDynamicRequestHandler_Thesaurus},
        {u"Kelmar/TransactionService", &CreateDynamicRequestHandler_TransactionService},
        {u"Kelmar/DocumentLookupService", &CreateDynamicRequestHandler_DocumentLookupService},
        {u"Kelmar/DocumentTemplateService", &CreateDynamicRequestHandler_DocumentTemplateService},
        {u"Kelmar/DocumentReferenceService", &CreateDynamicRequestHandler_DocumentReferenceService},
        {u"Kelmar/KeyService", &CreateDynamicRequestHandler_KeyService},
    };
    // The request service is asked for its binder interface; the handlers must go into the same
    // service that GetService hands out, or requests sent through it would not reach them.
    const Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder> binder(m_pDynamicRequestService);
    for (const auto& handler : handlers)
        binder->BindHandler(handler.uri, handler.factory(this));
}

HRESULT ServiceEnvironment::GetService(REFIID iid, void** service)
{
    *service = nullptr;
    // The logon events are left out on purpose of this list's role as a service query: asking
    // GetService for them ends in E_NOINTERFACE, while QueryInterface on the object does answer.
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, service) ||
        Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, service) ||
        Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, service))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<vosk::IEventSource>::uuid()))
        return m_pEventSource ? m_pEventSource->QueryInterface(iid, service) : E_NOINTERFACE;
    if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid())) {
        // Not there until the user interface sets it.
        if (m_pDefinitionSet.IsNull())
            return E_NOINTERFACE;
        // QueryInterface is not a const method, hence the cast. The caller gets a pointer without
        // const to a set that is held as read-only here, and should treat it as such.
        return const_cast<KelmarDef::IDefinitionSet*>(m_pDefinitionSet.Get())->QueryInterface(iid, service);
    }
    // The local key service is also the session's key generator.
    const std::pair<GUID, IUnknown*> members[] = {
        {uuidT<KelmarDoc::IDataLogService>::uuid(), m_pDataLogService.Get()},
        {uuidT<Askwell::IDynamicRequestService>::uuid(), m_pDynamicRequestService.Get()},
        {uuidT<vosk::IDynamicServices>::uuid(), m_pDynamicServices.Get()},
        {uuidT<KelmarDoc::IKeyService>::uuid(), m_pKeyService.Get()},
        {uuidT<KelmarUser::IUserService>::uuid(), m_pUserService.Get()},
        {uuidT<KelmarDoc::ITransactionService>::uuid(), m_pTransactionService.Get()},
        {uuidT<KelmarDoc::ILocalKeyService>::uuid(), m_pLocalKeyService.Get()},
        {uuidT<KelmarDoc::IKeyGenerator>::uuid(), m_pLocalKeyService.Get()},
        {uuidT<KelmarDoc::IIndexService>::uuid(), m_pIndexService.Get()},
        {uuidT<KelmarThes::IThesService>::uuid(), m_pThesService.Get()},
        {uuidT<KelmarDoc::IDocumentLookupService>::uuid(), m_pDocumentLookupService.Get()},
        {uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), m_pDocumentReferenceService.Get()},
        {uuidT<KelmarSecurity::ISecurityService>::uuid(), m_pSecurityService.Get()},
        {uuidT<KelmarDoc::ITemplateService>::uuid(), m_pTemplateService.Get()},
    };
    // The first matching identifier decides, and a member not yet made counts as absent. For the
    // key generator's identifier the match leads to the local key service, whose own
    // QueryInterface then supplies the requested interface.
    for (const auto& [id, member] : members) {
        if (IsEqualGUID(iid, id))
            return member ? member->QueryInterface(iid, service) : E_NOINTERFACE;
    }
    return E_NOINTERFACE;
}

// Each of the five interfaces answers for itself, so that asking an interface the
// service query gave out for its own identifier finds it again; every other
// identifier goes to the event source.
HRESULT ServiceEnvironment::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object) ||
        Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
        return S_OK;
    *object = nullptr;
    if (m_pEventSource.IsNull())
        return E_NOINTERFACE;
    // By the rules of COM aggregation, interfaces obtained from the inner object count their
    // references on the outer one, so holding the event source keeps the environment alive.
    const HRESULT result = m_pEventSource->QueryInterface(iid, object);
    // A failed query must leave a null pointer behind, whatever the inner object wrote there.
    if (FAILED(result))
        *object = nullptr;
    return result;
}

// The connection service is looked up on every call and nothing is kept here, so a service
// replaced on the session is used from the next call on.
Holdwell::CoPtr<Tablora::IConnection> ServiceEnvironment::GetConnection() const
{
    // The session base's typed access, which skips the class check after the first call.
    return static_cast<DBSessionBase*>(m_pSession)->GetConnectionService_()->GetConnection();
}

bool ServiceEnvironment::IsClientAdmin() const
{
    // The user ID and the admin check both come from the same user service, so the answer follows
    // whoever is the current user at the time of the call.
    return KelmarUser::UserIsAdmin(KelmarUser::UserServicePtrC(m_pUserService), GetClientUserID());
}

KelmarUser::StringW ServiceEnvironment::GetClientSessionID() const
{
    return static_cast<DBSessionBase*>(m_pSession)->GetConnectionService_()->GetBackendSessionID();
}

KelmarUser::UserID ServiceEnvironment::GetClientUserID() const
{
    return KelmarUser::GetCurrentUserID(KelmarUser::UserServicePtrC(m_pUserService));
}

// Raises no logon event, unlike BeforeLogoff, and also covers the key generators and the user
// service's cache, which BeforeLogoff does not clear directly.
void ServiceEnvironment::DiscardCache()
{
    m_pThesService->DiscardCache();
    m_pSession->GetDocumentService()->DiscardCache();
    // This is the session's own security service, a different object from m_pSecurityService,
    // which other services find through GetService.
    m_pSession->GetSecurityService()->DiscardCache();
    m_pLocalKeyService->ReleaseKeyGenerators();
    m_pUserService->DiscardCache();
}

KelmarDoc::ConnectionDef ServiceEnvironment::GetConnDef() const
{
    // The qualified name calls the base class's method without virtual dispatch, so an override in
    // the session is not run. SetConnDef does the same.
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

// The calls are made in sequence without catching anything: if the user service raises an error,
// the index and local key services have already been told and the data log service is not. The
// temporary pointer in each statement keeps the listener interface alive until its call returns.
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
    // The index service is told while the document and security caches are still filled; they are
    // discarded only after it returns.
    LogonEventsOf(m_pIndexService)->BeforeLogoff();
    m_pSession->GetDocumentService()->DiscardCache();
    m_pSession->GetSecurityService()->DiscardCache();
    // The only logon event the security service receives from here, since Notify_ leaves it out.
    LogonEventsOf(m_pSecurityService)->BeforeLogoff();
    LogonEventsOf(m_pLocalKeyService)->BeforeLogoff();
    LogonEventsOf(m_pUserService)->BeforeLogoff();
    // The data log service hears last, when the other listeners have finished their work for the
    // logoff.
    LogonEventsOf(m_pDataLogService)->BeforeLogoff();
}

} // namespace

namespace Private {

// The session must not be null and must already be able to report its thread safety, which the
// constructor asks for. If a service cannot be made and its factory throws, the members made so
// far are released and the caller gets the exception, not a half-filled environment.
Holdwell::CoPtr<vosk::IServiceEnvironment> CreateServiceEnvironment(DBSession* session)
{
    return Holdwell::CoPtr<vosk::IServiceEnvironment>(
        new Holdwell::UnknownImplT<ServiceEnvironment>(session));
}

} // namespace Private
} // namespace KelmarDB
