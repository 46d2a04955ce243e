#include "session/kelmarfile_serviceenvironment.h"
#include "session/kelmarfile_typedservice.h"

#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocumentservice.h>
#include <kelmarfile_filesecurityservice.h>
#include <kelmarfile_filesession.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>

namespace KelmarFile {

Holdwell::AutoPtr<FileSession> FileSession::CreateSession()
{
    const Holdwell::AutoPtr<FileSession> session(new FileSession);
    session->AfterConstruction();
    return session;
}

FileSession::FileSession() = default;

// The session data goes first, so that nothing cached outlives the logon; an error of
// the discard or of the logoff (a listener that raises) is logged, since an error must
// not leave a destructor, and the services go all the same.
FileSession::~FileSession()
{
    // A session whose AfterConstruction failed was never handed out: it has no data
    // and no logon.
    if (m_pSecurityService) {
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall(
            [this] { m_pEnvironment->GetService<KelmarDoc::ISession>()->DiscardCache(); }, error);
        if (!error.IsNull())
            Faulter::LogException(error);
        error = nullptr;
        Faulter::SafeExecuteCall([this] { KelmarDoc::Session::Logoff(); }, error);
        if (!error.IsNull())
            Faulter::LogException(error);
    }
    m_pSecurityService = nullptr;
    m_pDocumentService = nullptr;
    m_pConnectionService = nullptr;
    m_pEnvironment = nullptr;
}

int FileSession::GetSessionType() const
{
    return 0;
}

Holdwell::CoPtr<vosk::IServiceEnvironment> FileSession::GetServices() const
{
    return m_pEnvironment;
}

Holdwell::AutoPtr<KelmarDoc::ConnectionService> FileSession::GetConnectionService() const
{
    return m_pConnectionService;
}

Holdwell::AutoPtr<KelmarDoc::DocumentService> FileSession::GetDocumentService() const
{
    return m_pDocumentService;
}

Holdwell::AutoPtr<KelmarDoc::SecurityService> FileSession::GetSecurityService() const
{
    return m_pSecurityService;
}

Holdwell::AutoPtr<FileConnectionService> FileSession::GetConnectionService_() const
{
    return Private::TypedService<FileConnectionService>(m_pConnectionService);
}

Holdwell::AutoPtr<FileDocumentService> FileSession::GetDocumentService_() const
{
    return Private::TypedService<FileDocumentService>(m_pDocumentService);
}

Holdwell::AutoPtr<FileSecurityService> FileSession::GetSecurityService_() const
{
    return Private::TypedService<FileSecurityService>(m_pSecurityService);
}

void FileSession::AfterConstruction()
{
    FileSessionBase::AfterConstruction();
    m_pConnectionService = Holdwell::AutoPtr<KelmarDoc::ConnectionService>(new FileConnectionService(this));
    m_pEnvironment = Private::CreateServiceEnvironment(this);
    Private::ServiceMakers& makers = Private::CurrentServiceMakers();
    m_pDocumentService = makers.documentService(this);
    m_pSecurityService = makers.securityService(this);
}

Holdwell::AutoPtr<FileSession> FileSession::Self()
{
    Holdwell::AutoPtr<FileSession> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarFile
