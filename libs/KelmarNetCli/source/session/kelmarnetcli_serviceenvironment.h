// The service environment of a client session, and the makers of the services that
// the session and its environment create.
//
// The makers default to the framework's factories and the client's own; a slot left
// empty is a service the client does not have yet: the member stays empty, its getter
// answers an empty pointer, the lookup E_NOINTERFACE, and the logon events and the
// discards pass it by. A test replaces makers (recording stand-ins that journal what
// reaches them) for the sessions it creates while its ServiceMakers is current, and
// puts the defaults back afterwards.
#pragma once

#include <kelmardoc_remotekeyservice.h>

#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <KelmarUser_Interfaces.h>
#include <vosk_DynamicServices.h>
#include <vosk_ServiceEnvironment.h>

#include <functional>

namespace KelmarNetCli {

class Session;
class SessionBase;

namespace Private {

struct ServiceMakers
{
    template <class T>
    using Maker = std::function<Holdwell::CoPtr<T>(vosk::IServiceEnvironment*)>;
    template <class T>
    using SessionMaker = std::function<Holdwell::AutoPtr<T>(SessionBase*)>;

    // ---- members of the environment, in the order of making
    std::function<Holdwell::CoPtr<KelmarDef::IDefinitionSet>()> storageDefinitions;
    Maker<KelmarDoc::IDataLogService> dataLog;
    // Sends the named services' requests through the environment's HTTP client.
    Maker<Askwell::IDynamicRequestService> dynamicRequests;
    // The user service over the client transport of "Kelmar/UserService".
    Maker<KelmarUser::IUserService> users;
    Maker<KelmarDoc::ITransactionService> transactions;
    // The network key service, which is also the session's key generator.
    Maker<KelmarDoc::IRemoteKeyService> remoteKeys;
    Maker<KelmarDoc::IKeyService> keys;
    // The client's index service (NetIndexService).
    Maker<KelmarDoc::IIndexService> index;
    Maker<KelmarThes::IThesService> thesaurus;
    Maker<KelmarDoc::IDocumentLookupService> lookup;
    Maker<KelmarDoc::IDocumentReferenceService> references;
    // The access-control facade over the client transport of the security service.
    Maker<KelmarSecurity::ISecurityService> security;
    Maker<KelmarDoc::ITemplateService> templates;
    // Given whether the session is thread-safe.
    std::function<Holdwell::CoPtr<vosk::IDynamicServices>(bool)> dynamicServices;
    Maker<IUnknown> securityEvents;

    // ---- members of the session: a NetSecurityService, a NetQueryService, a
    //      NetHistoryService and a NetDocumentService
    SessionMaker<KelmarDoc::SecurityService> securityService;
    SessionMaker<KelmarDoc::QueryService> queryService;
    SessionMaker<KelmarDoc::HistoryService> historyService;
    SessionMaker<KelmarDoc::DocumentService> documentService;

    // The framework's factories and the client's own.
    static ServiceMakers Defaults();
};

// The makers that sessions created from now on use; the defaults until a test sets
// others.
ServiceMakers& CurrentServiceMakers();

// A new environment on the session (which owns it and is not counted by it), with
// every member made.
Holdwell::CoPtr<vosk::IServiceEnvironment> CreateServiceEnvironment(Session* session);

} // namespace Private
} // namespace KelmarNetCli
