/*
 * Runs the server's database logon and logoff over one connection pool and hands the pool's
 * connections to the threads that serve requests. Reservations usually arrive from the session's
 * service environment, which counts them per thread and picks either the client's transaction
 * connection or one of the pool's choice. PerformLogon fits the pool to the server's limits,
 * passes it the log settings, logs it on and registers the session; DoLogoff undoes this in
 * reverse. Errors the pool reports are written to the server log and lead to a delayed stop of the
 * server.
 */
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverconnectionservice.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarSecurity_SecurityService.h>
#include <Tablora_Connection.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_serverconnectionservice";

} // namespace

ServerConnectionService::ServerConnectionService(ServerSession* session)
    : KelmarDB::DBConnectionServiceBase(session),
      m_pConnectionPool(Tablora::CreateConnectionPool(100, 120000))
{
    // The handlers are bound to this object once, here; a pool that replaces this one in
    // PerformLogon has to take them over.
    Tablora::PoolMessageHandler onError;
    onError.Bind<ServerConnectionService, &ServerConnectionService::ConnectionPool_OnError>(this);
    m_pConnectionPool->SetOnError(onError);
    Tablora::PoolMessageHandler onLog;
    onLog.Bind<ServerConnectionService, &ServerConnectionService::ConnectionPool_OnLogMessage>(this);
    m_pConnectionPool->SetOnLog(onLog);
}

// The session logs off before it lets the service go.
ServerConnectionService::~ServerConnectionService()
{
    m_ConnDef.Empty();
    m_pConnectionPool = nullptr;
}

ServerSession* ServerConnectionService::Session_() const
{
    // The base keeps the session under a more general type. The constructor accepts only a
    // ServerSession, so the cast finds one.
    return dynamic_cast<ServerSession*>(m_pSession);
}

// Tests only that a pool exists, not that it is logged on; IsLoggedOn answers that.
void ServerConnectionService::CheckPool_() const
{
    if (m_pConnectionPool.IsNull())
        Faulter::ThrowAssertException("!m_pConnectionPool.IsEmpty()", kFile, __LINE__);
}

bool ServerConnectionService::IsLoggedOn() const
{
    return !m_pConnectionPool.IsNull() && m_pConnectionPool->IsLoggedOn();
}

Holdwell::CoPtr<Tablora::IConnection> ServerConnectionService::GetConnection()
{
    CheckPool_();
    return m_pConnectionPool->GetConnection();
}

Holdwell::CoPtrC<Tablora::IConnection> ServerConnectionService::GetConnection() const
{
    CheckPool_();
    return Holdwell::CoPtrC<Tablora::IConnection>(m_pConnectionPool->GetConnection());
}

// For a connection that outlives a single request: on "BeginTransaction" the service environment
// takes one here and gives it to the client's token, then reserves it for whichever thread serves
// that client.
Holdwell::CoPtr<Tablora::IConnection> ServerConnectionService::ObtainConnection() const
{
    CheckPool_();
    return m_pConnectionPool->ObtainConnection();
}

void ServerConnectionService::ReturnConnection(Holdwell::CoPtr<Tablora::IConnection> connection) const
{
    CheckPool_();
    if (connection.IsNull())
        Faulter::ThrowAssertException("!pConnection.IsEmpty()", kFile, __LINE__);
    m_pConnectionPool->ReturnConnection(connection);
}

// The empty pointer names no particular connection, so the choice is the pool's. The environment
// comes here when the client has no transaction connection.
void ServerConnectionService::ReserveConnectionForThread() const
{
    CheckPool_();
    m_pConnectionPool->ReserveConnectionForThread(Holdwell::CoPtr<Tablora::IConnection>());
}

void ServerConnectionService::ReleaseConnectionForThread() const
{
    CheckPool_();
    m_pConnectionPool->ReleaseConnectionForThread(Holdwell::CoPtr<Tablora::IConnection>());
}

void ServerConnectionService::ReserveConnectionForThread(
    Holdwell::CoPtr<Tablora::IConnection> connection) const
{
    CheckPool_();
    // Null is refused because the overload without a parameter uses it to mean "no particular
    // connection"; a lost transaction connection would otherwise pass for that request.
    if (connection.IsNull())
        Faulter::ThrowAssertException("!pConnection.IsEmpty()", kFile, __LINE__);
    m_pConnectionPool->ReserveConnectionForThread(connection);
}

void ServerConnectionService::ReleaseConnectionForThread(
    Holdwell::CoPtr<Tablora::IConnection> connection) const
{
    CheckPool_();
    if (connection.IsNull())
        Faulter::ThrowAssertException("!pConnection.IsEmpty()", kFile, __LINE__);
    m_pConnectionPool->ReleaseConnectionForThread(connection);
}

ServerConnectionService::String ServerConnectionService::GetEffectiveLogFileName() const
{
    CheckPool_();
    return m_pConnectionPool->GetEffectiveLogFileName();
}

ServerConnectionService::String ServerConnectionService::SelectCurrentUserName() const
{
    // Goes through the environment, not straight to the pool, so a client with an open transaction
    // is asked on its own connection. If the thread already holds a reservation, only the count
    // moves, say from 1 to 2 and back to 1.
    const Tablora::ReserveConnectionForThread reservation(
        m_pSession->GetServices()->GetService<Tablora::IConnectionProvider>());
    return m_pConnectionPool->GetConnection()->SelectCurrentUserName();
}

void ServerConnectionService::DoLogFileNameChanged()
{
    CheckPool_();
    m_pConnectionPool->SetLogFileName(GetLogFileName());
}

void ServerConnectionService::DoLogFileTimeStampEnabledChanged()
{
    CheckPool_();
    m_pConnectionPool->SetLogFileTimeStampEnabled(GetLogFileTimeStampEnabled());
}

void ServerConnectionService::DoLoggingEnabledChanged()
{
    CheckPool_();
    m_pConnectionPool->SetLoggingEnabled(GetLoggingEnabled());
}

void ServerConnectionService::DoLogParamValuesChanged()
{
    CheckPool_();
    m_pConnectionPool->SetLogParamValues(GetLogParamValues());
}

Tablora::DriverType ServerConnectionService::DoGetDriverType() const
{
    CheckPool_();
    return m_pConnectionPool->GetDriverType();
}

// The server's own logon with the host's definition: the host is the operator, so
// the definition's user is looked up in USERS but no password is asked.
void ServerConnectionService::PerformLogon(const KelmarDoc::ConnectionDef& connectionDef, bool adminLogon)
{
    // Ends an earlier logon while m_ConnDef still holds the definition it was made with.
    Logoff();
    RaiseBeforeLogon();
    try {
        m_ConnDef = connectionDef;
        // The limits of the pool are the server's at the time of the logon; the pool
        // is closed here, so a new one loses nothing.
        const ServerLimits limits = Session_()->GetServer()->GetServerLimits();
        // Compared with the limits of the last replacement: if that stored 50 connections and the
        // server now allows 80, a new pool of 80 is made; with equal limits the pool stays.
        if (limits.MaxDatabaseConnections != m_PoolLimits.MaxDatabaseConnections ||
            limits.ConnectionWaitMilliseconds != m_PoolLimits.ConnectionWaitMilliseconds) {
            const Holdwell::CoPtr<Tablora::IConnectionPool> pool = Tablora::CreateConnectionPool(
                limits.MaxDatabaseConnections, limits.ConnectionWaitMilliseconds);
            // Without the handlers of the old pool, errors in the new one would neither reach the
            // server log nor stop the server.
            pool->SetOnError(m_pConnectionPool->GetOnError());
            pool->SetOnLog(m_pConnectionPool->GetOnLog());
            m_pConnectionPool = pool;
            m_PoolLimits = limits;
        }
        CheckPool_();
        // Repeated at every logon, since a new pool knows none of these settings and DoLogoff
        // switches logging off. Logging is enabled last, once file name and format are set.
        m_pConnectionPool->SetLogFileName(GetLogFileName());
        m_pConnectionPool->SetLogFileTimeStampEnabled(GetLogFileTimeStampEnabled());
        m_pConnectionPool->SetLogParamValues(GetLogParamValues());
        m_pConnectionPool->SetLoggingEnabled(GetLoggingEnabled());
        Commands commandList;
        SessionParamsToCommands(commandList, connectionDef.m_SessionParams);
        const Tablora::SessionCommands commands(new Commands(commandList));
        m_pConnectionPool->Logon(connectionDef.m_ConnString, commands);
        // The logon forgets the names the pool held; from here on they reach the
        // first connection and every later one.
        m_pConnectionPool->SetDBSchemaName(connectionDef.m_strDBSchema);
        m_pConnectionPool->SetDBOwnerName(connectionDef.m_strDBOwner);
        {
            // Keeps the format check and the registration on one connection. The block ends the
            // reservation before the listeners hear of the logon.
            const Tablora::ReserveConnectionForThread reservation(
                m_pSession->GetServices()->GetService<Tablora::IConnectionProvider>());
            m_pSession->GetService<KelmarSecurity::ISecurityService>()->CheckDACLTablesFormat();
            RegisterSession(connectionDef.GetUserID(), adminLogon);
        }
    } catch (...) {
        // Takes back a logon that failed halfway, then passes the error on; AfterLogon is not
        // raised.
        Logoff();
        throw;
    }
    RaiseAfterLogon();
}

// The pool closes whatever the steps before it meet, so that a failed logoff does not
// leave the server's connections open behind a stopped server.
void ServerConnectionService::DoLogoff()
{
    CheckPool_();
    try {
        // Listeners, caches and the unregistering may still need the database, so they run before
        // the pool closes. The reservation ends with the try block, also on an exception, and so
        // before either call of the pool's Logoff.
        const Tablora::ReserveConnectionForThread reservation(
            m_pSession->GetServices()->GetService<Tablora::IConnectionProvider>());
        RaiseBeforeLogoff();
        m_pSession->GetServices()->GetService<KelmarDoc::ISession>()->DiscardCache();
        if (IsSessionRegistered())
            UnregisterSession();
    } catch (...) {
        // The same closing steps as on the normal path, but the error goes on to the caller and
        // AfterLogoff is not raised.
        m_pConnectionPool->Logoff();
        m_pConnectionPool->SetLoggingEnabled(false);
        throw;
    }
    m_pConnectionPool->Logoff();
    m_pConnectionPool->SetLoggingEnabled(false);
    RaiseAfterLogoff();
}

void ServerConnectionService::ConnectionPool_OnError(const String& text)
{
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = m_pSession->GetServices();
    services->GetService<IServerLog>()->WriteToServerLog(text);
    // Only starts a 300 ms timer whose tick stops the server, so the thread that met the error
    // does not run the stop itself. Errors from several threads share that timer.
    services->GetService<IServerSession>()->StopServerAsyncronously();
}

void ServerConnectionService::ConnectionPool_OnLogMessage(const String& text)
{
    m_pSession->GetServices()->GetService<IServerLog>()->WriteToServerLog(text);
}

} // namespace KelmarNetSrv
