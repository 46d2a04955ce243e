#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_sessionbase.h>

#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_LogonEvents.h>
#include <ZEPT_Notifications.h>
#include <ZEPT_Value.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarNetCli {

int MID_KELMARNETCLI_SESSION_AFTER_CLOSE_CONNECTION = ZEPT::Notifications::GenerateMessageID();

namespace {

constexpr const char* kSource = "source\\kelmarnetcli_netconnectionservice";

// The logon events of the session's environment; an environment without them raises
// the invalid-cast error.
Holdwell::CoPtr<KelmarDef::ILogonEvents> LogonEvents(SessionBase& session)
{
    return Holdwell::CoPtr<KelmarDef::ILogonEvents>(Holdwell::CoPtr<IUnknown>(session.GetServices()));
}

} // namespace

NetConnectionService::NetConnectionService(SessionBase* pSession) : m_pSession(pSession)
{
    if (!pSession)
        Faulter::ThrowAssertException("m_pSession != NULL", kSource, __LINE__);
    m_pConnection = CreateNetConnection(this);
}

NetConnectionService::~NetConnectionService()
{
    if (m_pConnection)
        m_pConnection->SetNetConnectionService(nullptr);
    m_pConnection = nullptr;
    m_pSession = nullptr;
}

bool NetConnectionService::IsLoggedOn() const
{
    return m_pConnection && m_pConnection->IsOpen();
}

void NetConnectionService::CheckIsLoggedOn() const
{
    if (!IsLoggedOn())
        Faulter::ThrowException("Session is not connected to the server.");
}

Vexbind::COMID NetConnectionService::GetBackendSessionID() const
{
    if (!IsLoggedOn())
        Faulter::ThrowException("Cannot acquire session ID. Session is not active.");
    return m_pConnection->GetSessionID();
}

void NetConnectionService::EnableLogging(bool enable)
{
    if (enable == m_bLoggingEnabled)
        return;
    m_bLoggingEnabled = enable;
    if (m_pConnection)
        m_pConnection->_SetLoggingEnabled(enable);
}

void NetConnectionService::Logon(const KelmarDoc::ConnectionDef& connectionDef)
{
    PerformLogon(connectionDef);
}

void NetConnectionService::AdminLogon(const KelmarDoc::ConnectionDef& connectionDef)
{
    PerformLogon(connectionDef);
}

void NetConnectionService::PerformLogon(const KelmarDoc::ConnectionDef& connectionDef)
{
    Logoff();
    LogonEvents(*m_pSession)->BeforeLogon();
    try {
        m_ConnDef = connectionDef;
        // The packet log's file name and time-stamp flag, set on a connection held
        // before, pass on to the new one: without a name the log could not be opened.
        ReplaceConnection_(CreateNetConnection(this));
        m_pConnection->_SetLogFileName(m_strLogFileName);
        m_pConnection->_SetLogFileTimeStamp(m_bLogFileTimeStamp);
        m_pConnection->_SetLoggingEnabled(m_bLoggingEnabled);
        m_pConnection->Open(m_ConnDef.m_ConnString, m_ConnDef.m_strAuthenticationMethod);
    } catch (...) {
        Logoff();
        throw;
    }
    LogonEvents(*m_pSession)->AfterLogon();
}

void NetConnectionService::Logoff()
{
    if (!IsLoggedOn())
        return;
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events = LogonEvents(*m_pSession);
    events->BeforeLogoff();
    m_pConnection->Close(crNormal);
    ReplaceConnection_(NetConnectionPtr());
    events->AfterLogoff();
}

void NetConnectionService::KeepLogFile_()
{
    if (!m_pConnection)
        return;
    m_strLogFileName = m_pConnection->_GetLogFileName();
    m_bLogFileTimeStamp = m_pConnection->_GetLogFileTimeStamp();
}

void NetConnectionService::ReplaceConnection_(const NetConnectionPtr& connection)
{
    KeepLogFile_();
    if (m_pConnection)
        m_pConnection->SetNetConnectionService(nullptr);
    m_pConnection = connection;
}

void NetConnectionService::SetNetConnection(const NetConnectionPtr& connection)
{
    if (connection.Get() == m_pConnection.Get())
        return;
    ReplaceConnection_(connection);
    if (!m_pConnection)
        return;
    try {
        m_pConnection->SetNetConnectionService(this);
        if (m_pConnection->IsOpen())
            m_pConnection->_SetLoggingEnabled(m_bLoggingEnabled);
    } catch (...) {
        m_pConnection->SetNetConnectionService(nullptr);
        m_pConnection = nullptr;
        throw;
    }
}

Holdwell::AutoPtr<SessionBase> NetConnectionService::GetSession_()
{
    return m_pSession->Self();
}

Holdwell::AutoPtrC<SessionBase> NetConnectionService::GetSession_() const
{
    return static_cast<const SessionBase&>(*m_pSession).Self();
}

void NetConnectionService::DoAfterCloseConnection(NetConnection*, CloseConnectionReason reason,
                                                  const String& message)
{
    ZEPT::VariantValueArray values;
    values.Add(ZEPT::VariantValue(static_cast<int>(reason)));
    values.Add(ZEPT::VariantValue(message));
    const Holdwell::AutoPtr<Holdwell::RefObjectBase> sender(m_pSession->Self());
    m_pSession->m_Broadcaster._Broadcast(ZEPT::Notifications::Message(
        MID_KELMARNETCLI_SESSION_AFTER_CLOSE_CONNECTION, ZEPT::VariantValue(sender), values));
}

} // namespace KelmarNetCli
