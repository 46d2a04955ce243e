// The service environment of a file session, and the makers of the services the
// session and its environment create.
//
// The makers default to the file back end's and the framework's factories; a test
// replaces some of them (recording stand-ins that journal the logon events and the
// discards) for the sessions it creates while its ServiceMakers is current, and puts
// the defaults back afterwards.
#pragma once

#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyservice.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <KelmarUser_Interfaces.h>
#include <vosk_ServiceEnvironment.h>

#include <functional>

namespace KelmarFile {

class FileSession;
class FileSessionBase;

namespace Private {

struct ServiceMakers
{
    template <class T>
    using Maker = std::function<Holdwell::CoPtr<T>(vosk::IServiceEnvironment*)>;

    // Members of the environment.
    Maker<KelmarDoc::IDataLogService> dataLog;
    // The user service over the file store's user back end.
    Maker<KelmarUser::IUserService> users;
    Maker<KelmarDoc::ILocalKeyService> localKeys;
    Maker<KelmarDoc::IIndexService> index;
    Maker<KelmarThes::IThesService> thesaurus;
    // The access-control facade over the SQL security store.
    Maker<KelmarSecurity::ISecurityService> security;
    // Members of the session.
    std::function<Holdwell::AutoPtr<KelmarDoc::DocumentService>(FileSessionBase*)> documentService;
    std::function<Holdwell::AutoPtr<KelmarDoc::SecurityService>(FileSessionBase*)> securityService;

    // The file back end's and the framework's factories.
    static ServiceMakers Defaults();
};

// The makers that sessions created from now on use; the defaults until a test sets
// others.
ServiceMakers& CurrentServiceMakers();

// A new environment on the session (kept without a reference: the session owns the
// environment), with every member made.
Holdwell::CoPtr<vosk::IServiceEnvironment> CreateServiceEnvironment(FileSession* session);

} // namespace Private
} // namespace KelmarFile
