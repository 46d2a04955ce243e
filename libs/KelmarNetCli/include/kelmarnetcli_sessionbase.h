// What every client session of the document server shares: its four services
// (connection, security, query, history), made by AfterConstruction in that order
// with this session as their owner, typed access to them, and the client's hooks: the
// reaction to a failure of reading a response, the request that saves a document and
// the work after a save.
//
// AfterConstruction is the one place where each is made, in this order:
//   1. the connection service (NetConnectionService), which makes its first,
//      unopened connection;
//   2. the security service (NetSecurityService);
//   3. the query service (NetQueryService);
//   4. the history service (NetHistoryService).
// A client session has no database service.
#pragma once

#include <kelmarnetcli_netconnection.h>

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {

class ClientRequest;
class NetConnectionService;
class NetDocument;
class NetDocumentServiceBase;
class NetSecurityService;

class SessionBase : public virtual KelmarDoc::Session, public virtual Holdwell::RefObjectBase
{
public:
    SessionBase();
    // Logs off (an error goes to the error logger), then lets go of the history,
    // query, security and connection services in that order.
    ~SessionBase() override;

    // 1: a network client.
    int GetSessionType() const override;
    // Empty: the derived session answers with its environment. While the base is
    // destroyed (after the derived part), its second logoff reaches this one and
    // fails as an error of its guard instead of calling a function without a body.
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override;
    // Raises "SessionBase::GetDatabaseService - method not implemented", every time.
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> GetDatabaseService() const override;
    Holdwell::AutoPtr<KelmarDoc::HistoryService> GetHistoryService() const override;
    Holdwell::AutoPtr<KelmarDoc::QueryService> GetQueryService() const override;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override;

    // What a failure of reading a response means for the session; the connection asks
    // it first. Empty information is the assertion "!pXInfo.IsEmpty()". A network
    // failure closes the connection (crServerDoesNotRespond) and is raised; an error
    // of the server gives its code and message, code 17 closes the connection
    // (crNotLoggedOn) and is raised, any other code is raised only when asked; any
    // other failure gives code 4 and its message and is raised only when asked.
    virtual void HandleReadResponseException(Faulter::ExceptionInfoPtr pXInfo, bool raise, int& code,
                                             Textura::StringT<char>& message) const;
    // Makes the four services (see above); the creator runs it once, right after
    // construction.
    virtual void AfterConstruction();
    // The document layer's work, then the security service drops the document's
    // cached permissions.
    void DoAfterSaveDocument(KelmarDoc::PersistentDocumentPtr document) override;
    // The request that saves `document` on `connection`: a SaveDocumentRequest.
    virtual Holdwell::AutoPtr<ClientRequest>
    CreateSaveDocumentRequest(Holdwell::AutoPtr<NetConnection> connection,
                              Holdwell::AutoPtr<NetDocument> document);

    // The services as their client classes: empty when the session has none; a
    // service of another class raises the invalid-cast error ("Could not cast from
    // <type> to <type>").
    Holdwell::AutoPtr<NetConnectionService> GetConnectionService_() const;
    Holdwell::AutoPtr<NetSecurityService> GetSecurityService_() const;
    // The document service as the client's; defined with that class.
    Holdwell::AutoPtr<NetDocumentServiceBase> GetDocumentService_() const;
    // The connection service's current connection, possibly empty.
    NetConnectionPtr GetConnection() const;

    Holdwell::AutoPtr<SessionBase> Self();
    Holdwell::AutoPtrC<SessionBase> Self() const;

protected:
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> m_pConnectionService;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> m_pSecurityService;
    Holdwell::AutoPtr<KelmarDoc::QueryService> m_pQueryService;
    Holdwell::AutoPtr<KelmarDoc::HistoryService> m_pHistoryService;
};

} // namespace KelmarNetCli
