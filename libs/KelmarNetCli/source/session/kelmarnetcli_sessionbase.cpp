#include "session/kelmarnetcli_serviceenvironment.h"
#include "session/kelmarnetcli_typedservice.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_nethistoryservice.h>
#include <kelmarnetcli_netsecurityservice.h>
#include <kelmarnetcli_request_savedocument.h>
#include <kelmarnetcli_sessionbase.h>

#include <Faulter_Errors.h>
#include <wirely_httpclient.h>

namespace KelmarNetCli {

namespace {

constexpr const char* kSource = "source\\kelmarnetcli_sessionbase";
constexpr int kCodeNotLoggedOn = 17;
constexpr int kCodeOtherFailure = 4;

} // namespace

SessionBase::SessionBase() = default;

SessionBase::~SessionBase()
{
    // After the derived session's own logoff this finds nothing open.
    if (m_pConnectionService) {
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall([this] { KelmarDoc::Session::Logoff(); }, error);
        if (!error.IsNull())
            Faulter::LogException(error);
    }
    if (auto* const history = dynamic_cast<NetHistoryService*>(m_pHistoryService.Get()))
        history->DetachSession();
    m_pHistoryService = nullptr;
    m_pQueryService = nullptr;
    m_pSecurityService = nullptr;
    m_pConnectionService = nullptr;
}

int SessionBase::GetSessionType() const
{
    return 1;
}

Holdwell::CoPtr<vosk::IServiceEnvironment> SessionBase::GetServices() const
{
    return Holdwell::CoPtr<vosk::IServiceEnvironment>();
}

Holdwell::AutoPtr<KelmarDoc::ConnectionService> SessionBase::GetConnectionService() const
{
    return m_pConnectionService;
}

Holdwell::AutoPtr<KelmarDoc::DatabaseService> SessionBase::GetDatabaseService() const
{
    Faulter::ThrowException("%s - method not implemented", "SessionBase::GetDatabaseService");
}

Holdwell::AutoPtr<KelmarDoc::HistoryService> SessionBase::GetHistoryService() const
{
    return m_pHistoryService;
}

Holdwell::AutoPtr<KelmarDoc::QueryService> SessionBase::GetQueryService() const
{
    return m_pQueryService;
}

Holdwell::AutoPtr<KelmarDoc::SecurityService> SessionBase::GetSecurityService() const
{
    return m_pSecurityService;
}

void SessionBase::AfterConstruction()
{
    const Private::ServiceMakers& makers = Private::CurrentServiceMakers();
    m_pConnectionService = Holdwell::AutoPtr<KelmarDoc::ConnectionService>(
        new Holdwell::AutoObjectBase<NetConnectionService>(this));
    if (makers.securityService)
        m_pSecurityService = makers.securityService(this);
    if (makers.queryService)
        m_pQueryService = makers.queryService(this);
    if (makers.historyService)
        m_pHistoryService = makers.historyService(this);
}

void SessionBase::HandleReadResponseException(Faulter::ExceptionInfoPtr pXInfo, bool raise, int& code,
                                              Textura::StringT<char>& message) const
{
    if (pXInfo.IsNull())
        Faulter::ThrowAssertException("!pXInfo.IsEmpty()", kSource, __LINE__);
    if (dynamic_cast<const Wirely::NetworkErrorInfo*>(pXInfo.Get())) {
        if (const NetConnectionPtr connection = GetConnection())
            connection->Close(crServerDoesNotRespond);
        Faulter::ThrowInformativeException(pXInfo);
    }
    if (const auto* client = dynamic_cast<const ClientErrorInfo*>(pXInfo.Get())) {
        code = client->GetErrorCode();
        message = client->GetMessage_();
        if (code == kCodeNotLoggedOn) {
            if (const NetConnectionPtr connection = GetConnection())
                connection->Close(crNotLoggedOn);
            Faulter::ThrowInformativeException(pXInfo);
        }
        if (raise)
            Faulter::ThrowInformativeException(pXInfo);
        return;
    }
    code = kCodeOtherFailure;
    message = Textura::StringT<char>(pXInfo->GetMessage(), pXInfo->GetMessageLength());
    if (raise)
        Faulter::ThrowInformativeException(pXInfo);
}

void SessionBase::DoAfterSaveDocument(KelmarDoc::PersistentDocumentPtr document)
{
    KelmarDoc::Session::DoAfterSaveDocument(document);
    if (const Holdwell::AutoPtr<NetSecurityService> security = GetSecurityService_())
        security->DoAfterSaveDocument(document);
}

Holdwell::AutoPtr<ClientRequest>
SessionBase::CreateSaveDocumentRequest(Holdwell::AutoPtr<NetConnection> connection,
                                       Holdwell::AutoPtr<NetDocument> document)
{
    return Holdwell::AutoPtr<ClientRequest>(
        new Holdwell::AutoObject<SaveDocumentRequest, Holdwell::RefObject>(
            connection.Get(), Holdwell::AutoPtrC<NetDocument>(document)));
}

Holdwell::AutoPtr<NetConnectionService> SessionBase::GetConnectionService_() const
{
    return Private::TypedService<NetConnectionService>(GetConnectionService());
}

Holdwell::AutoPtr<NetSecurityService> SessionBase::GetSecurityService_() const
{
    return Private::TypedService<NetSecurityService>(GetSecurityService());
}

NetConnectionPtr SessionBase::GetConnection() const
{
    const Holdwell::AutoPtr<NetConnectionService> service = GetConnectionService_();
    return service ? service->GetConnection() : NetConnectionPtr();
}

Holdwell::AutoPtr<SessionBase> SessionBase::Self()
{
    Holdwell::AutoPtr<SessionBase> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<SessionBase> SessionBase::Self() const
{
    Holdwell::AutoPtrC<SessionBase> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli
