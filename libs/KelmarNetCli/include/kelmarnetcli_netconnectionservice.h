// The connection service of a client session: it holds the session's one network
// connection and the definition of the current logon, logs the session on and off
// (with the logon events of the session's environment), switches the connection's
// packet log and tells the session's receivers when a connection has closed.
//
// Logged on exactly while a connection is held and open. A connection the service
// lets go is first told to forget the service, so none outlives it pointing to it.
// The service never reconnects by itself. Used on the thread of its session; no lock.
#pragma once

#include <kelmarnetcli_netconnection.h>

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_interfaces.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

namespace KelmarNetCli {

class SessionBase;

// Sent through the session's broadcaster after a connection of the session has
// closed: the session (Holdwell::AutoPtr<Holdwell::RefObjectBase>) as the value, then
// the close reason (int, a CloseConnectionReason) and a text (empty). Assigned when
// the library loads; compared, never stored.
extern int MID_KELMARNETCLI_SESSION_AFTER_CLOSE_CONNECTION;

// Made as Holdwell::AutoObjectBase<NetConnectionService> by its session.
class NetConnectionService : public Holdwell::RefObject, public KelmarDoc::ConnectionService
{
public:
    using String = Textura::StringT<char16_t>;

    // The session owns the service and outlives it; null raises the assertion
    // "m_pSession != NULL". The service starts logged off with a new, unopened
    // connection.
    explicit NetConnectionService(SessionBase* pSession);
    // Lets go of the connection (told to forget the service first); does not log off.
    ~NetConnectionService() override;

    // Raises "Session is not connected to the server." when logged off.
    void CheckIsLoggedOn() const override;
    // A changed value is stored and passed to the held connection.
    void EnableLogging(bool enable) override;
    KelmarDoc::ConnectionDef GetConnDef() const override { return m_ConnDef; }
    bool GetLoggingEnabled() const override { return m_bLoggingEnabled; }
    // Raises "Cannot acquire session ID. Session is not active." when logged off.
    virtual Vexbind::COMID GetBackendSessionID() const;
    bool IsLoggedOn() const override;
    // When logged on: BeforeLogoff, the connection closed normally (which reports the
    // closure), forgotten and released, AfterLogoff. Else nothing.
    void Logoff() override;
    void Logon(const KelmarDoc::ConnectionDef& connectionDef) override;
    // The network client logs administrators on as any other user.
    void AdminLogon(const KelmarDoc::ConnectionDef& connectionDef);
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override { m_ConnDef = connectionDef; }

    // The held connection, possibly empty.
    NetConnectionPtr GetConnection() { return m_pConnection; }
    Holdwell::AutoPtrC<NetConnection> GetConnection() const { return m_pConnection; }
    // Holds `connection` without logon or logoff events (the caller that adopts an
    // open connection announces the logon itself); the held one is told to forget the
    // service. When binding the new one fails it is released again and the error
    // passes on.
    void SetNetConnection(const NetConnectionPtr& connection);

    Holdwell::AutoPtr<SessionBase> GetSession_();
    Holdwell::AutoPtrC<SessionBase> GetSession_() const;

    // Called by a connection that knows this service when it has closed, held or not:
    // broadcasts MID_KELMARNETCLI_SESSION_AFTER_CLOSE_CONNECTION.
    void DoAfterCloseConnection(NetConnection* connection, CloseConnectionReason reason,
                                const String& message);

protected:
    // Logoff, BeforeLogon, the definition kept, a new connection (with the packet
    // log's name and time-stamp flag of the one held before) opened with the
    // definition's connection string and authentication method, AfterLogon. A failure
    // runs Logoff (which finds nothing open) and passes on: the session stays logged
    // off with the new definition and an unopened connection, after BeforeLogon alone.
    void PerformLogon(const KelmarDoc::ConnectionDef& connectionDef);

private:
    // Holds a new connection bound to this service; the old one forgets the service.
    void ReplaceConnection_(const NetConnectionPtr& connection);
    // Remembers the packet log's name and time-stamp flag of the held connection.
    void KeepLogFile_();

    Holdwell::MemPtr<SessionBase> m_pSession;
    NetConnectionPtr m_pConnection;
    bool m_bLoggingEnabled = false;
    KelmarDoc::ConnectionDef m_ConnDef;
    Textura::StringT<char16_t> m_strLogFileName;
    bool m_bLogFileTimeStamp = false;
};

} // namespace KelmarNetCli
