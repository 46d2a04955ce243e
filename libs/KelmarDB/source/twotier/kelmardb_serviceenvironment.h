// The service environment of the two-tier SQL session, and the makers of the services
// the session and its environment create.
//
// The makers default to the framework's factories; a test replaces some of them (a
// request service that records its bindings, listeners that record the logon events)
// for the sessions it creates while its ServiceMakers is current, and puts the
// defaults back afterwards.
#pragma once

#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyservice.h>

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <KelmarUser_Interfaces.h>
#include <vosk_ServiceEnvironment.h>

#include <functional>

namespace KelmarDB {

class DBSession;
class DBSessionBase;

namespace Private {

struct ServiceMakers
{
    template <class T>
    using Maker = std::function<Holdwell::CoPtr<T>(vosk::IServiceEnvironment*)>;

    // Members of the environment.
    Maker<KelmarDoc::IDataLogService> dataLog;
    std::function<Holdwell::CoPtr<Askwell::IDynamicRequestService>(vosk::IServiceEnvironment*, bool)>
        requests;
    // The user service over the SQL user store.
    Maker<KelmarUser::IUserService> users;
    Maker<KelmarDoc::ILocalKeyService> localKeys;
    Maker<KelmarDoc::IIndexService> index;
    Maker<KelmarThes::IThesService> thesaurus;
    // The security service over the SQL security store.
    Maker<KelmarSecurity::ISecurityService> security;
    // Members of the session.
    std::function<Holdwell::AutoPtr<KelmarDoc::DocumentService>(DBSessionBase*)> documentService;
    std::function<Holdwell::AutoPtr<KelmarDoc::SecurityService>(DBSessionBase*)> securityService;

    // The framework's factories.
    static ServiceMakers Defaults();
};

// The makers that sessions created from now on use; the defaults until a test sets
// others.
ServiceMakers& CurrentServiceMakers();

// A new environment on the session (kept without a reference: the session owns the
// environment), with every member made and the request handlers bound.
Holdwell::CoPtr<vosk::IServiceEnvironment> CreateServiceEnvironment(DBSession* session);

} // namespace Private
} // namespace KelmarDB
