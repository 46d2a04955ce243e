// The two-tier session of the SQL store: a session that works in this process on an
// SQL database (a local SQLite file or a database server) through the database access
// layer. The user interface's database component makes one with CreateSession, hands
// it its connection definition and definition set and logs on through its connection
// service.
//
// Besides the services of the session base the session owns its connection, document
// and security services and its service environment. AfterConstruction makes them in
// this order:
//
//   | # | what                                          | who may reach it while made      |
//   |---|-----------------------------------------------|----------------------------------|
//   | 1 | database, history and query services (base)   |                                  |
//   | 2 | connection service                            |                                  |
//   | 3 | service environment and the services it makes | the connection service           |
//   | 4 | document service                              | the connection service, the      |
//   | 5 | security service                              | environment and its services     |
//
// The session is counted single-threaded: every service that takes its thread safety
// from the session is built single-threaded, and the session is used from one thread.
#pragma once

#include <kelmardb_sessionbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

class DBConnectionService;
class DBDocumentService;
class DBSecurityService;

class DBSession : public DBSessionBase, public Holdwell::RefObject
{
public:
    // A new, complete session (AfterConstruction has run); the caller owns it. An
    // error of a factory or constructor reaches the caller, and what was built goes
    // with the smart pointer that held it.
    static Holdwell::AutoPtr<KelmarDoc::Session> CreateSession();

    DBSession();
    // Discards the caches, logs off a logon still open, then lets go of the security,
    // document and connection services and of the environment. An error of the
    // logoff is reported to the logger and the destruction goes on.
    ~DBSession() override;

    // 0: a session on a store opened in this process.
    int GetSessionType() const override;
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override;

    // The same services as the SQL classes behind them; a service of another class
    // raises the smart pointer's invalid-cast error naming both types.
    Holdwell::AutoPtr<DBConnectionService> GetConnectionService_() const;
    Holdwell::AutoPtr<DBDocumentService> GetDocumentService_() const;
    Holdwell::AutoPtr<DBSecurityService> GetSecurityService_() const;

    // Runs once, right after construction (CreateSession does it): the base's
    // services, then the connection service, the environment, the document service
    // and the security service.
    void AfterConstruction() override;

    Holdwell::AutoPtr<DBSession> Self();

private:
    // Released in the reverse order: security, document, connection, environment.
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> m_pConnectionService;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> m_pDocumentService;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> m_pSecurityService;
};

} // namespace KelmarDB
