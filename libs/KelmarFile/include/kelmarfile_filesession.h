// The session of a file store: a session whose documents live in a storage folder of
// files. The file session component of the user interface makes one with
// CreateSession, hands it its connection definition ("Storage=<folder>") and its
// definition set and logs on through its connection service; no credentials are
// checked. Its client counts as an administrator and has an empty user id and an
// empty session id.
//
// Besides the history service of the session base the session owns its connection,
// document and security services and its service environment, which holds the
// request-based and shared services (data log, keys, users, transactions, local
// keys, index, thesaurus, lookup, access control, templates, dynamic services).
// AfterConstruction makes them in this order: history (base), connection service,
// environment and its services, document service, security service.
//
// The session is counted single-threaded: every service that takes its thread safety
// from the session is built single-threaded, and the session is used from one thread.
#pragma once

#include <kelmarfile_filesessionbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarFile {

class FileConnectionService;
class FileDocumentService;
class FileSecurityService;

class FileSession : public FileSessionBase, public Holdwell::RefObject
{
public:
    // A new, complete session (AfterConstruction has run); the caller owns it. An
    // error of a factory or constructor reaches the caller, and what was built goes
    // with the smart pointer that held it.
    static Holdwell::AutoPtr<FileSession> CreateSession();

    FileSession();
    // Discards the session data and logs off (an error of either goes to the error
    // logger and the destruction goes on), then lets go of the security, document and
    // connection services and of the environment.
    ~FileSession() override;

    // 0: a session on a store opened in this process.
    int GetSessionType() const override;
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override;

    // The held services as the file back end's classes; a service of another class
    // raises the smart pointer's invalid-cast error naming both types.
    Holdwell::AutoPtr<FileConnectionService> GetConnectionService_() const;
    Holdwell::AutoPtr<FileDocumentService> GetDocumentService_() const;
    Holdwell::AutoPtr<FileSecurityService> GetSecurityService_() const;

    // Runs once, right after construction (CreateSession does it).
    void AfterConstruction() override;

    Holdwell::AutoPtr<FileSession> Self();

private:
    // Released in the reverse order: security, document, connection, environment.
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> m_pConnectionService;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> m_pDocumentService;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> m_pSecurityService;
};

} // namespace KelmarFile
