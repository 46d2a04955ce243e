#include "session/kelmarnetcli_serviceenvironment.h"

#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_request_downloaddatalog.h>
#include <kelmarnetcli_request_downloaddefinitionset.h>
#include <kelmarnetcli_request_uploaddocument.h>
#include <kelmarnetcli_session.h>

#include <Faulter_Errors.h>
#include <Squeezel_Compressor.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli {

Holdwell::AutoPtr<Session> Session::CreateSession()
{
    const Holdwell::AutoPtr<Session> session(new Session);
    session->AfterConstruction();
    return session;
}

Session::Session() = default;

// The session data goes first, so that nothing cached outlives the logon; an error of
// the discard skips the logoff here (the session base tries again), and every error
// goes to the error logger, since none may leave a destructor.
Session::~Session()
{
    if (m_pEnvironment) {
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall(
            [this] {
                m_pEnvironment->GetService<KelmarDoc::ISession>()->DiscardCache();
                KelmarDoc::Session::Logoff();
            },
            error);
        if (!error.IsNull())
            Faulter::LogException(error);
    }
    m_pDocumentService = nullptr;
    m_pEnvironment = nullptr;
}

Holdwell::CoPtr<vosk::IServiceEnvironment> Session::GetServices() const
{
    return m_pEnvironment;
}

Holdwell::AutoPtr<KelmarDoc::DocumentService> Session::GetDocumentService() const
{
    return m_pDocumentService;
}

Holdwell::AutoPtr<SessionBase> Session::Self()
{
    return SessionBase::Self();
}

// The services of the base (connection, security, query, history), then the
// environment with its members, then the document service.
void Session::AfterConstruction()
{
    SessionBase::AfterConstruction();
    m_pEnvironment = Private::CreateServiceEnvironment(this);
    const Private::ServiceMakers& makers = Private::CurrentServiceMakers();
    if (makers.documentService)
        m_pDocumentService = makers.documentService(this);
}

bool Session::DownloadDataLog(const Chronel::DateTime& lastSync,
                              Holdwell::CoPtr<Streams::WriteStreamT<Streams::null_t>> target,
                              Chronel::DateTime& newSync) const
{
    const NetConnectionPtr connection = GetConnection();
    Holdwell::AutoObject<Requests::DownloadDataLog::Request, Holdwell::RefObject> request(&*connection,
                                                                                          lastSync, target);
    request.Execute(true);
    if (request.IsReceived()) {
        newSync = request.GetNewSyncTime();
        return true;
    }
    newSync = Chronel::DateTime();
    return false;
}

bool Session::DownloadDefinitionSet(const Textura::StringT<char16_t>& fileName) const
{
    const NetConnectionPtr connection = GetConnection();
    Holdwell::AutoObject<Requests::DownloadDefinitionSet::Request, Holdwell::RefObject> request(&*connection,
                                                                                                fileName);
    request.Execute(true);
    return request.IsReplaced();
}

void Session::UploadDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const
{
    const KelmarUser::UserID user = m_pEnvironment->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
    const KelmarDoc::DocumentPtr clone = document->CreateClone();
    clone->SetCreatorID(user);
    clone->SetOwnerID(user, false);
    Textura::StringT<char> blob;
    clone->WriteToXMLBlob(blob);
    Squeezel::Compressor().Compress(blob, 3);
    const NetConnectionPtr connection = GetConnection();
    Holdwell::AutoObject<Requests::UploadDocument::Request, Holdwell::RefObject> request(
        &*connection, clone->GetKey(), blob);
    request.Execute(true);
}

bool CanSendLogonRequest(vosk::IServiceEnvironment* environment)
{
    if (!environment)
        return false;
    const NetConnectionPtr connection = environment->GetService<IConnectionProvider>()->GetConnection();
    return connection && !connection->GetConnectionBroken();
}

bool CanSendUserRequests(vosk::IServiceEnvironment* environment)
{
    return CanSendLogonRequest(environment) &&
           environment->GetService<KelmarDoc::ISession>()->GetSession()->IsLoggedOn();
}

} // namespace KelmarNetCli
