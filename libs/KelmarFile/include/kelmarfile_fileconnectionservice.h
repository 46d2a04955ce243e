// The connection service of a file session: logging on opens the held connection
// on the store the definition's connection string names, logging off closes it. A
// file store has no credentials; the definition's user and password are kept and
// not read. The four logon events go to the session environment's
// KelmarDef::ILogonEvents; the operations that only a database server has either
// answer empty values or raise "FileConnectionService::<operation> is not
// implemented.".
//
// Logged on exactly when a connection is held and open. Not thread-safe: it is used
// on the thread of its session.
#pragma once

#include <kelmarfile_fileconnection.h>

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_LogonEvents.h>
#include <Vexbind_COMID.h>

namespace KelmarFile {

class FileSessionBase;

class FileConnectionService : public Holdwell::RefObject, public KelmarDoc::ConnectionService
{
public:
    using String = Textura::StringT<char16_t>;

    // The session owns the service and outlives it; null is the assertion error
    // "m_pSession != NULL". The service starts with a new, closed connection.
    explicit FileConnectionService(FileSessionBase* session);
    ~FileConnectionService() override;

    // ---- the document layer's connection service
    // Raises "Session is not connected to the database." when logged off.
    void CheckIsLoggedOn() const override;
    // Stores a changed value, then raises DoLoggingEnabledChanged's text.
    void EnableLogging(bool enable) override;
    KelmarDoc::ConnectionDef GetConnDef() const override { return m_ConnDef; }
    bool GetLoggingEnabled() const override { return m_bLoggingEnabled; }
    bool IsLoggedOn() const override;
    // DoLogoff when logged on; nothing otherwise.
    void Logoff() override;
    void Logon(const KelmarDoc::ConnectionDef& connectionDef) override;
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override { m_ConnDef = connectionDef; }

    // ---- the file back end
    Vexbind::COMID GetBackendSessionID() const { return m_BackendSessionID; }
    // Logs off (with its events), sends BeforeLogon, keeps the definition and opens
    // the connection; a failure of the open propagates with the service logged off
    // and no AfterLogon sent. The flag is not read.
    virtual void PerformLogon(const KelmarDoc::ConnectionDef& connectionDef, bool adminLogon);
    // BeforeLogoff, the connection closed (a new closed one when none is held),
    // AfterLogoff.
    virtual void DoLogoff();
    // The held connection; none held is the assertion error "!m_pConnection.IsNull()".
    Holdwell::AutoPtr<FileConnection> GetConnection() const;
    // Holds `connection` (opened or not) without events; the old one is let go
    // without being closed.
    void SetConnection(Holdwell::AutoPtr<FileConnection> connection);
    // Lets go of the held connection without closing it; logged off afterwards.
    void EmptyConnection();
    void SetConnectionDlg(Holdwell::CoPtr<KelmarDoc::ILoginUI>) {}
    Holdwell::AutoPtr<FileSessionBase> GetSession_();
    Holdwell::AutoPtrC<FileSessionBase> GetSession_() const;

    virtual String DoGetFileOwnerName() const { return String(); }
    virtual String DoGetFileSchemaName() const { return String(); }
    // Each raises "FileConnectionService::<name> is not implemented.".
    virtual String GetEffectiveLogFileName() const;
    virtual String SelectCurrentUserName() const;
    virtual void DoLogFileNameChanged();
    virtual void DoLogFileTimeStampEnabledChanged();
    virtual void DoLoggingEnabledChanged();
    virtual void DoLogParamValuesChanged();

private:
    void Notify_(void (KelmarDef::ILogonEvents::*event)()) const;

    FileSessionBase* m_pSession;
    KelmarDoc::ConnectionDef m_ConnDef;
    Holdwell::AutoPtr<FileConnection> m_pConnection;
    Vexbind::COMID m_BackendSessionID;
    bool m_bLoggingEnabled = false;
};

} // namespace KelmarFile
