#include "twotier/kelmardb_serviceenvironment.h"

#include <kelmardb_connectionservice.h>
#include <kelmardb_dbdocumentservice.h>
#include <kelmardb_securityservice.h>
#include <kelmardb_session.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>

namespace KelmarDB {

Holdwell::AutoPtr<KelmarDoc::Session> DBSession::CreateSession()
{
    const Holdwell::AutoPtr<DBSession> session(new DBSession);
    session->AfterConstruction();
    return Holdwell::AutoPtr<KelmarDoc::Session>(session);
}

DBSession::DBSession() = default;

// The caches go first, so that nothing cached outlives the logon; a logoff that fails
// (a database that went away, a listener that raises) is logged and the connection
// closed all the same, since an error must not leave a destructor.
DBSession::~DBSession()
{
    Faulter::ExceptionInfoPtr error;
    // A session whose AfterConstruction failed was never handed out: it has no caches
    // and no logon.
    if (m_pSecurityService) {
        Faulter::SafeExecuteCall(
            [this] { m_pEnvironment->GetService<KelmarDoc::ISession>()->DiscardCache(); }, error);
        if (!error.IsNull())
            Faulter::LogException(error);
        Faulter::SafeExecuteCall([this] { KelmarDoc::Session::Logoff(); }, error);
        if (!error.IsNull()) {
            Faulter::LogException(error);
            // The row stays behind as after a crash; the connection goes all the same.
            Faulter::SafeExecuteCall([this] { GetConnectionService_()->GetConnection()->Close(); }, error);
        }
    }
    m_pSecurityService = nullptr;
    m_pDocumentService = nullptr;
    m_pConnectionService = nullptr;
    m_pEnvironment = nullptr;
}

int DBSession::GetSessionType() const
{
    return 0;
}

Holdwell::CoPtr<vosk::IServiceEnvironment> DBSession::GetServices() const
{
    return m_pEnvironment;
}

Holdwell::AutoPtr<KelmarDoc::ConnectionService> DBSession::GetConnectionService() const
{
    return m_pConnectionService;
}

Holdwell::AutoPtr<KelmarDoc::DocumentService> DBSession::GetDocumentService() const
{
    return m_pDocumentService;
}

Holdwell::AutoPtr<KelmarDoc::SecurityService> DBSession::GetSecurityService() const
{
    return m_pSecurityService;
}

Holdwell::AutoPtr<DBConnectionService> DBSession::GetConnectionService_() const
{
    return Holdwell::AutoPtr<DBConnectionService>(m_pConnectionService);
}

Holdwell::AutoPtr<DBDocumentService> DBSession::GetDocumentService_() const
{
    return Holdwell::AutoPtr<DBDocumentService>(m_pDocumentService);
}

Holdwell::AutoPtr<DBSecurityService> DBSession::GetSecurityService_() const
{
    return Holdwell::AutoPtr<DBSecurityService>(m_pSecurityService);
}

void DBSession::AfterConstruction()
{
    DBSessionBase::AfterConstruction();
    m_pConnectionService = Holdwell::AutoPtr<KelmarDoc::ConnectionService>(new DBConnectionService(this));
    m_pEnvironment = Private::CreateServiceEnvironment(this);
    Private::ServiceMakers& makers = Private::CurrentServiceMakers();
    m_pDocumentService = makers.documentService(this);
    m_pSecurityService = makers.securityService(this);
}

Holdwell::AutoPtr<DBSession> DBSession::Self()
{
    Holdwell::AutoPtr<DBSession> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarDB
