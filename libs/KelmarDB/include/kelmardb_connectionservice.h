// The connection service of an SQL session: logon, logoff and the registration of
// the logged-on session as a row of USERSESSIONS.
//
// DBConnectionServiceBase holds what every SQL-backed session shares: the
// registration (a new GUID text as the row's ID, the user's ID from USERS, the time
// and whether it was an administrator's logon), the translation of the allowed
// Oracle session parameters into commands, the SQL-log settings and the logon and
// logoff entry points. DBConnectionService is the two-tier form: it owns one
// connection and the connection definition, and logs on either by itself
// (PerformLogon behind Logon and AdminLogon) or over a connection that the user
// interface opened, asking the user through KelmarDoc::ILoginUI (SetConnection).
//
// Both raise the logon events of the session's environment (KelmarDef::ILogonEvents,
// asked of the environment by QueryInterface): BeforeLogon ... AfterLogon around a
// logon, BeforeLogoff ... AfterLogoff around a logoff. Every logon checks the
// credential with the authentication guard that the definition names ("UserLogon"
// when it names none) before it registers the session.
//
// The two-tier service is used from one thread and has no lock of its own.
#pragma once

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_interfaces.h>

#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_Arrays.h>
#include <vosk_OrderedMaps.h>

namespace KelmarDoc {
class Session;
}

namespace KelmarDB {

class DBSessionBase;

class DBConnectionServiceBase : public KelmarDoc::ConnectionService
{
public:
    using String = Textura::StringT<char16_t>;
    using Commands = vosk::ArrayT<String>;
    using SessionParams = vosk::OrderedMapT<String, String>;

    // The session owns the service; it is kept without a reference.
    explicit DBConnectionServiceBase(DBSessionBase* session);
    virtual ~DBConnectionServiceBase();

    // Raises "Session is not connected to the database." while not logged on.
    void CheckIsLoggedOn() const override;
    // Each setter calls its hook only when the value changes.
    void EnableLogging(bool enable) override;
    // Empty before the first registration and after an unregistration.
    virtual Vexbind::COMID GetBackendSessionID() const;
    bool GetLoggingEnabled() const override;
    // DoLogoff when logged on; nothing otherwise.
    void Logoff() override;
    void Logon(const KelmarDoc::ConnectionDef& connectionDef) override;

    // ---- what the derived service supplies
    virtual Holdwell::CoPtr<Tablora::IConnection> GetConnection() = 0;
    virtual Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const = 0;
    // Empty without a connection.
    virtual String GetEffectiveLogFileName() const = 0;
    virtual String SelectCurrentUserName() const = 0;
    virtual void DoLogFileNameChanged() = 0;
    virtual void DoLogFileTimeStampEnabledChanged() = 0;
    virtual void DoLoggingEnabledChanged() = 0;
    virtual String DoGetDBOwnerName() const = 0;
    virtual String DoGetDBSchemaName() const = 0;
    virtual Tablora::DriverType DoGetDriverType() const = 0;
    virtual void DoLogoff() = 0;
    virtual void DoLogParamValuesChanged() = 0;
    virtual void PerformLogon(const KelmarDoc::ConnectionDef& connectionDef, bool adminLogon) = 0;

    void AdminLogon(const KelmarDoc::ConnectionDef& connectionDef);
    // Logoff that never raises: an error of the logoff is dropped.
    void ForceLogoff();

    void SetLogFileTimeStampEnabled(bool enabled);
    void SetLogParamValues(bool enabled);
    void SetLogFileName(const String& name);
    bool GetLogFileTimeStampEnabled() const { return m_bLogFileTimeStampEnabled; }
    bool GetLogParamValues() const { return m_bLogParamValues; }
    const String& GetLogFileName() const { return m_LogFileName; }

    String GetDBOwnerName() const { return DoGetDBOwnerName(); }
    String GetDBSchemaName() const { return DoGetDBSchemaName(); }
    Tablora::DriverType GetDriverType() const { return DoGetDriverType(); }

    // Writes the session's row: the user must have a row in USERS (else "Could not
    // create database session for user '<name>' since this user is not registered
    // within database", and nothing is written). Registering twice is an assertion
    // error.
    void RegisterSession(const String& userName, bool adminLogon);
    // Rolls back what the environment's transaction service still has open, then
    // deletes the session's row. Unregistering without a row is an assertion error.
    void UnregisterSession();
    bool IsSessionRegistered() const { return m_bSessionRegistered; }

    // One "ALTER SESSION SET <name>=<value>" per parameter, in the map's order.
    // Only QUERY_REWRITE_ENABLED, NLS_SORT and NLS_COMP, spelled so, with a value of
    // letters, digits and underscores pass; any other raises "Session parameter with
    // name "<name>" is not allowed. ...", keeping the commands made before it.
    static void SessionParamsToCommands(Commands& commands, const SessionParams& parameters);

protected:
    // The owning session's environment and its logon events (an environment without
    // them is an invalid cast).
    void RaiseBeforeLogon();
    void RaiseAfterLogon();
    void RaiseBeforeLogoff();
    void RaiseAfterLogoff();
    // Whether the session's reference count is thread-safe, which the service's
    // count and its connections follow.
    bool IsSessionThreadSafe() const;

    DBSessionBase* m_pSession;

private:
    Vexbind::COMID m_BackendSessionID;
    bool m_bSessionRegistered = false;
    bool m_bLoggingEnabled = false;
    String m_LogFileName;
    bool m_bLogFileTimeStampEnabled = false;
    bool m_bLogParamValues = false;
};

class DBConnectionService : public virtual Loomer::MTRefObject, public DBConnectionServiceBase
{
public:
    explicit DBConnectionService(DBSessionBase* session);
    ~DBConnectionService() override;

    KelmarDoc::ConnectionDef GetConnDef() const override { return m_ConnDef; }
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override { m_ConnDef = connectionDef; }
    // The connection is held and open.
    bool IsLoggedOn() const override;

    // Assert that a connection is held.
    Holdwell::CoPtr<Tablora::IConnection> GetConnection() override;
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const override;
    String GetEffectiveLogFileName() const override;
    String SelectCurrentUserName() const override;
    void DoLogFileNameChanged() override;
    void DoLogFileTimeStampEnabledChanged() override;
    void DoLoggingEnabledChanged() override;
    String DoGetDBOwnerName() const override { return m_ConnDef.m_strDBOwner; }
    String DoGetDBSchemaName() const override { return m_ConnDef.m_strDBSchema; }
    Tablora::DriverType DoGetDriverType() const override;
    // BeforeLogoff, unregistration, the connection closed (a new closed one when none
    // is held), AfterLogoff.
    void DoLogoff() override;
    void DoLogParamValuesChanged() override;
    // Opens a connection from the definition, applies owner, schema and session
    // parameters, prepares the security service, checks the definition's credential
    // and registers the session. A failure on the way logs off again and passes on.
    void PerformLogon(const KelmarDoc::ConnectionDef& connectionDef, bool adminLogon) override;

    // The driver's error collection of the held connection.
    Tablora::IErrors* GetADOErrors() const;

    // Takes a connection the caller opened and logs on over it, with the user name,
    // password, method, owner, schema and session parameters of the stored
    // definition. False without logon: the same connection again, an empty or a
    // closed one (kept, no events), or a refused logon (the connection let go,
    // BeforeLogon raised alone). An open connection held before is logged off first.
    bool SetConnection(Holdwell::CoPtr<Tablora::IConnection> connection,
                       Holdwell::CoPtr<KelmarDoc::ILoginUI> loginUI);
    // Asks for a credential until the guard accepts it and registers the session;
    // false when the user gave up or, without a login interface or under
    // "WindowsLogon", after the first refusal.
    bool SetConnectionDlg(Holdwell::CoPtr<KelmarDoc::ILoginUI> loginUI);
    // Unregisters an open, registered session and lets the connection go.
    void EmptyConnection();

private:
    // Hands the stored logging settings to the connection's SQL log.
    Holdwell::CoPtr<Tablora::IEventLog> EventLog_() const;
    void ApplyConnDef_(const KelmarDoc::ConnectionDef& connectionDef);
    void CheckCredential_(const KelmarDoc::ConnectionDef& connectionDef);

    Holdwell::CoPtr<Tablora::IConnection> m_pConnection;
    KelmarDoc::ConnectionDef m_ConnDef;
};

// Whether the session works on a Microsoft Access database; false for a three-tier
// session without asking any connection. An empty session is an assertion error, a
// session of another back end an invalid cast.
bool IsMSAccessConnection(Holdwell::AutoPtr<KelmarDoc::Session> session);

} // namespace KelmarDB
