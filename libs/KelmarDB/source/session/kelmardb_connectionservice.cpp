#include "kelmardb_resources.h"

#include <kelmardb_authguards.h>
#include <kelmardb_connectionservice.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_transactionservice.h>

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_Digest.h>
#include <Tablora_Command.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>

#include <string>

namespace KelmarDB {
namespace {

constexpr const char* kFile = "source\\kelmardb_connectionservice";

using String = DBConnectionServiceBase::String;
using Value = Tablora::IParameters::Value;

bool IsAllowedSessionParameter(const String& name)
{
    // Compared exactly: the names go into the statement as they are written.
    static const char16_t* const allowed[] = {u"QUERY_REWRITE_ENABLED", u"NLS_SORT", u"NLS_COMP"};
    for (const char16_t* candidate : allowed)
        if (Textura::StrCompareBinary(name.c_str(), name.Length(), candidate,
                                      static_cast<int>(std::char_traits<char16_t>::length(candidate))) == 0)
            return true;
    return false;
}

// Letters, digits and underscores only, so that a value can end no statement and
// start none.
bool IsPlainWord(const String& value)
{
    if (value.IsEmpty())
        return false;
    for (int i = 0; i < value.Length(); ++i) {
        const char16_t c = value[i];
        const bool word =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!word)
            return false;
    }
    return true;
}

bool IsWindowsLogon(const String& method)
{
    return method.CompareIC(Textura::LightStringT<char16_t>(u"WindowsLogon")) == 0;
}

String LogonMethod(const KelmarDoc::ConnectionDef& connectionDef)
{
    return connectionDef.m_strAuthenticationMethod.IsEmpty() ? String(u"UserLogon")
                                                             : connectionDef.m_strAuthenticationMethod;
}

Holdwell::CoPtr<Tablora::ICommand> Command(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                           const char16_t* text)
{
    const Holdwell::CoPtr<Tablora::ICommand> command =
        Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(text);
    return command;
}

// How many rollbacks can still be owed: the depth of the connection's open
// transactions.
int OpenTransactionLevel(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    Holdwell::CoPtr<Tablora::DBConnection> db;
    if (Holdwell::TryQueryInterface(db, connection) >= 0 && !db.IsNull())
        return db->GetTransactionLevel();
    return connection->InTransaction() ? 1 : 0;
}

} // namespace

// ---- DBConnectionServiceBase --------------------------------------------------------

DBConnectionServiceBase::DBConnectionServiceBase(DBSessionBase* session) : m_pSession(session)
{
    if (!m_pSession)
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
}

DBConnectionServiceBase::~DBConnectionServiceBase() = default;

void DBConnectionServiceBase::CheckIsLoggedOn() const
{
    if (IsLoggedOn())
        return;
    const String text =
        Private::LoadStringW(Private::IDS_SESSION_IS_NOT_CONNECTED, "IDS_SESSION_IS_NOT_CONNECTED");
    Faulter::ThrowException_(text.c_str(), text.Length());
}

void DBConnectionServiceBase::EnableLogging(bool enable)
{
    if (m_bLoggingEnabled == enable)
        return;
    m_bLoggingEnabled = enable;
    DoLoggingEnabledChanged();
}

Vexbind::COMID DBConnectionServiceBase::GetBackendSessionID() const
{
    return m_BackendSessionID;
}

bool DBConnectionServiceBase::GetLoggingEnabled() const
{
    return m_bLoggingEnabled;
}

void DBConnectionServiceBase::Logoff()
{
    if (IsLoggedOn())
        DoLogoff();
}

void DBConnectionServiceBase::Logon(const KelmarDoc::ConnectionDef& connectionDef)
{
    PerformLogon(connectionDef, false);
}

void DBConnectionServiceBase::AdminLogon(const KelmarDoc::ConnectionDef& connectionDef)
{
    PerformLogon(connectionDef, true);
}

// The caller ends the session whatever happens (a program closing, a broken
// connection): when the orderly logoff fails, the connection is closed all the same
// and the registration forgotten; a row left behind is a stale one, as after a crash.
void DBConnectionServiceBase::ForceLogoff()
{
    if (!IsLoggedOn())
        return;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([this] { DoLogoff(); }, error);
    if (error.IsNull() || !IsLoggedOn())
        return;
    m_BackendSessionID = Vexbind::COMID();
    m_bSessionRegistered = false;
    Faulter::SafeExecuteCall([this] { GetConnection()->Close(); }, error);
}

void DBConnectionServiceBase::SetLogFileTimeStampEnabled(bool enabled)
{
    if (m_bLogFileTimeStampEnabled == enabled)
        return;
    m_bLogFileTimeStampEnabled = enabled;
    DoLogFileTimeStampEnabledChanged();
}

void DBConnectionServiceBase::SetLogParamValues(bool enabled)
{
    if (m_bLogParamValues == enabled)
        return;
    m_bLogParamValues = enabled;
    DoLogParamValuesChanged();
}

void DBConnectionServiceBase::SetLogFileName(const String& name)
{
    if (Textura::StrCompareBinary(m_LogFileName.c_str(), m_LogFileName.Length(), name.c_str(),
                                  name.Length()) == 0)
        return;
    m_LogFileName = name;
    DoLogFileNameChanged();
}

void DBConnectionServiceBase::RegisterSession(const String& userName, bool adminLogon)
{
    if (m_bSessionRegistered)
        Faulter::ThrowAssertException("!m_bSessionRegistered", kFile, __LINE__);
    m_pSession->CheckIsLoggedOn();
    const Vexbind::COMID id = Vexbind::COMID::Generate();
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection();

    String userID;
    {
        // The record set holds a read request on the connection until it goes.
        const Holdwell::CoPtr<Tablora::ICommand> lookup =
            Command(connection, u"SELECT ID FROM {USERS} WHERE NAME=?");
        lookup->GetParams_()->CreateParam_(u"NAME", Value(userName));
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            lookup->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        if (!rows->IsEmpty())
            userID = Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), u"ID");
    }
    if (userID.IsEmpty())
        Faulter::ThrowException(u"Could not create database session for user %s since this user is not "
                                u"registered within database",
                                userName.SQuote());

    Chronel::DateTime now;
    now.GetCurrentDateTime();
    const Holdwell::CoPtr<Tablora::ICommand> insert = Command(
        connection, u"INSERT INTO {USERSESSIONS}(ID, USERID, LASTUPDATE, ADMINLOGON) VALUES(?, ?, ?, ?)");
    Tablora::IParameters* params = insert->GetParams_();
    params->CreateParam_(u"ID", Value(id.GetString()));
    params->CreateParam_(u"USERID", Value(userID));
    params->CreateParam_(u"LASTUPDATE", Value(now));
    params->CreateParam_(u"ADMINLOGON", Value(adminLogon));
    insert->Execute();

    m_BackendSessionID = id;
    m_bSessionRegistered = true;
}

void DBConnectionServiceBase::UnregisterSession()
{
    if (!m_bSessionRegistered)
        Faulter::ThrowAssertException("m_bSessionRegistered", kFile, __LINE__);
    m_pSession->CheckIsLoggedOn();
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection();

    // Open transactions would keep the row (and what they wrote) beyond the session.
    // A transaction service that keeps answering "in a transaction" after as many
    // rollbacks as the connection had levels is out of step with it.
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = m_pSession->GetServices();
    if (const auto transactions = services->FindService<KelmarDoc::ITransactionService>()) {
        const int levels = OpenTransactionLevel(connection);
        int rollbacks = 0;
        while (transactions->InTransaction()) {
            if (rollbacks == levels)
                Faulter::ThrowException(
                    "The session could not be unregistered: the transaction service still "
                    "reports an open transaction after %d rollback(s).",
                    rollbacks);
            transactions->RollbackTransaction();
            ++rollbacks;
        }
    }

    const Holdwell::CoPtr<Tablora::ICommand> remove =
        Command(connection, u"DELETE FROM {USERSESSIONS} WHERE ID=?");
    remove->GetParams_()->CreateParam_(u"ID", Value(m_BackendSessionID.GetString()));
    remove->Execute();

    m_BackendSessionID = Vexbind::COMID();
    m_bSessionRegistered = false;
}

void DBConnectionServiceBase::SessionParamsToCommands(Commands& commands, const SessionParams& parameters)
{
    commands.RemoveAll();
    for (auto it = parameters.GetFirst(); it.IsValid(); ++it) {
        const String& name = it.cref_At().first;
        const String& value = it.cref_At().second;
        if (!IsAllowedSessionParameter(name) || !IsPlainWord(value)) {
            const String text = Private::LoadStringW(Private::IDS_SESSION_PAR_IS_NOT_ALLOWED,
                                                     "IDS_SESSION_PAR_IS_NOT_ALLOWED");
            Faulter::ThrowException(text.c_str(), name.Quote(u'"', u'\\'));
        }
        commands.Add(String(u"ALTER SESSION SET ") + name + u"=" + value);
    }
}

void DBConnectionServiceBase::RaiseBeforeLogon()
{
    Holdwell::CoPtr<KelmarDef::ILogonEvents>(m_pSession->GetServices())->BeforeLogon();
}

void DBConnectionServiceBase::RaiseAfterLogon()
{
    Holdwell::CoPtr<KelmarDef::ILogonEvents>(m_pSession->GetServices())->AfterLogon();
}

void DBConnectionServiceBase::RaiseBeforeLogoff()
{
    Holdwell::CoPtr<KelmarDef::ILogonEvents>(m_pSession->GetServices())->BeforeLogoff();
}

void DBConnectionServiceBase::RaiseAfterLogoff()
{
    Holdwell::CoPtr<KelmarDef::ILogonEvents>(m_pSession->GetServices())->AfterLogoff();
}

bool DBConnectionServiceBase::IsSessionThreadSafe() const
{
    return m_pSession->IsThreadSafe();
}

// ---- DBConnectionService ------------------------------------------------------------

DBConnectionService::DBConnectionService(DBSessionBase* session)
    : Loomer::MTRefObject(session && session->IsThreadSafe()), DBConnectionServiceBase(session),
      m_pConnection(Tablora::DBConnection::Create(IsSessionThreadSafe()))
{}

DBConnectionService::~DBConnectionService()
{
    m_ConnDef.Empty();
    m_pConnection = nullptr;
}

bool DBConnectionService::IsLoggedOn() const
{
    return !m_pConnection.IsNull() && m_pConnection->IsOpen();
}

Holdwell::CoPtr<Tablora::IConnection> DBConnectionService::GetConnection()
{
    if (m_pConnection.IsNull())
        Faulter::ThrowAssertException("!m_pConnection.IsEmpty()", kFile, __LINE__);
    return m_pConnection;
}

Holdwell::CoPtrC<Tablora::IConnection> DBConnectionService::GetConnection() const
{
    if (m_pConnection.IsNull())
        Faulter::ThrowAssertException("!m_pConnection.IsEmpty()", kFile, __LINE__);
    return Holdwell::CoPtrC<Tablora::IConnection>(m_pConnection);
}

Holdwell::CoPtr<Tablora::IEventLog> DBConnectionService::EventLog_() const
{
    if (m_pConnection.IsNull())
        Faulter::ThrowAssertException("!m_pConnection.IsEmpty()", kFile, __LINE__);
    return Holdwell::CoPtr<Tablora::IEventLog>(m_pConnection);
}

DBConnectionService::String DBConnectionService::GetEffectiveLogFileName() const
{
    return m_pConnection.IsNull() ? String() : EventLog_()->GetEffectiveLogFileName();
}

DBConnectionService::String DBConnectionService::SelectCurrentUserName() const
{
    return m_pConnection.IsNull() ? String() : m_pConnection->SelectCurrentUserName();
}

void DBConnectionService::DoLogFileNameChanged()
{
    EventLog_()->SetLogFileName(GetLogFileName());
}

void DBConnectionService::DoLogFileTimeStampEnabledChanged()
{
    EventLog_()->SetLogFileTimeStampEnabled(GetLogFileTimeStampEnabled());
}

void DBConnectionService::DoLoggingEnabledChanged()
{
    EventLog_()->SetLoggingEnabled(GetLoggingEnabled());
}

void DBConnectionService::DoLogParamValuesChanged()
{
    EventLog_()->SetLogParamValues(GetLogParamValues());
}

Tablora::DriverType DBConnectionService::DoGetDriverType() const
{
    return GetConnection()->GetDriverType();
}

Tablora::IErrors* DBConnectionService::GetADOErrors() const
{
    return GetConnection()->GetErrors_();
}

void DBConnectionService::DoLogoff()
{
    RaiseBeforeLogoff();
    if (IsSessionRegistered())
        UnregisterSession();
    if (m_pConnection.IsNull())
        m_pConnection = Tablora::DBConnection::Create(IsSessionThreadSafe());
    else
        m_pConnection->Close();
    RaiseAfterLogoff();
}

// Owner, schema and the session parameters' commands on the held connection.
void DBConnectionService::ApplyConnDef_(const KelmarDoc::ConnectionDef& connectionDef)
{
    m_pConnection->SetDBSchemaName(connectionDef.m_strDBSchema);
    m_pConnection->SetDBOwnerName(connectionDef.m_strDBOwner);
    Commands commands;
    SessionParamsToCommands(commands, connectionDef.m_SessionParams);
    for (int i = 0; i < commands.Count(); ++i)
        m_pConnection->ExecuteCommand(commands[i]);
}

// A connection definition names its user but proves nothing by itself: its
// password (or, under "WindowsLogon", the system's user) must convince the guard.
void DBConnectionService::CheckCredential_(const KelmarDoc::ConnectionDef& connectionDef)
{
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = m_pSession->GetServices();
    const String& user = connectionDef.GetUserID();
    if (CheckLogonCredential(services.Get(), LogonMethod(connectionDef), user,
                             KelmarUser::EncryptUserNamePassword(user, connectionDef.GetPassword())))
        return;
    const String text =
        Private::LoadStringW(Private::IDS_WRONG_USERNAME_OR_PASSWORD, "IDS_WRONG_USERNAME_OR_PASSWORD");
    Faulter::ThrowException_(text.c_str(), text.Length());
}

void DBConnectionService::PerformLogon(const KelmarDoc::ConnectionDef& connectionDef, bool adminLogon)
{
    Logoff();
    RaiseBeforeLogon();
    try {
        m_ConnDef = connectionDef;
        if (m_pConnection.IsNull())
            m_pConnection = Tablora::DBConnection::Create(IsSessionThreadSafe());
        const Holdwell::CoPtr<Tablora::IEventLog> log = EventLog_();
        log->SetLogFileName(GetLogFileName());
        log->SetLogFileTimeStampEnabled(GetLogFileTimeStampEnabled());
        log->SetLogParamValues(GetLogParamValues());
        log->SetLoggingEnabled(GetLoggingEnabled());
        m_pConnection->Open(connectionDef.m_ConnString);
        ApplyConnDef_(connectionDef);
        m_pSession->GetService<KelmarSecurity::ISecurityService>()->CheckDACLTablesFormat();
        CheckCredential_(connectionDef);
        RegisterSession(connectionDef.GetUserID(), adminLogon);
    } catch (...) {
        Logoff();
        throw;
    }
    RaiseAfterLogon();
}

bool DBConnectionService::SetConnection(Holdwell::CoPtr<Tablora::IConnection> connection,
                                        Holdwell::CoPtr<KelmarDoc::ILoginUI> loginUI)
{
    if (connection.Get() == m_pConnection.Get())
        return false;
    if (IsLoggedOn()) {
        RaiseBeforeLogoff();
        if (IsSessionRegistered())
            UnregisterSession();
        m_pConnection->Close();
        RaiseAfterLogoff();
    }
    m_pConnection = connection;
    if (m_pConnection.IsNull() || !m_pConnection->IsOpen())
        return false;

    RaiseBeforeLogon();
    bool loggedOn = false;
    try {
        ApplyConnDef_(m_ConnDef);
        m_pConnection->QueryDBSchema();
        loggedOn = SetConnectionDlg(loginUI);
    } catch (...) {
        m_pConnection = nullptr;
        throw;
    }
    if (!loggedOn) {
        m_pConnection = nullptr;
        return false;
    }
    RaiseAfterLogon();
    return true;
}

bool DBConnectionService::SetConnectionDlg(Holdwell::CoPtr<KelmarDoc::ILoginUI> loginUI)
{
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = m_pSession->GetServices();
    bool keepAsking = true;
    bool failedBefore = false;
    bool loggedOn = false;
    try {
        while (keepAsking) {
            if (!loginUI.IsNull() && !loginUI->ShowLogin(failedBefore))
                break;
            // The prompt leaves what the user entered in the stored definition.
            const String method = LogonMethod(m_ConnDef);
            const String user = m_ConnDef.GetUserID();
            if (CheckLogonCredential(services.Get(), method, user,
                                     KelmarUser::EncryptUserNamePassword(user, m_ConnDef.GetPassword()))) {
                RegisterSession(user, false);
                loggedOn = true;
                break;
            }
            if (!loginUI.IsNull())
                loginUI->ShowLoginError(Private::LoadStringW(Private::IDS_WRONG_USERNAME_OR_PASSWORD,
                                                             "IDS_WRONG_USERNAME_OR_PASSWORD"));
            keepAsking = !loginUI.IsNull() && !IsWindowsLogon(method);
            failedBefore = true;
        }
    } catch (...) {
        if (IsSessionRegistered())
            UnregisterSession();
        throw;
    }
    if (!loggedOn && IsSessionRegistered())
        UnregisterSession();
    return loggedOn;
}

void DBConnectionService::EmptyConnection()
{
    if (IsLoggedOn() && IsSessionRegistered())
        UnregisterSession();
    m_pConnection = nullptr;
}

bool IsMSAccessConnection(Holdwell::AutoPtr<KelmarDoc::Session> session)
{
    if (session.IsNull())
        Faulter::ThrowAssertException("!session.IsEmpty()", kFile, __LINE__);
    if (session->GetConnDef().GetIs3Tier())
        return false;
    const Holdwell::AutoPtr<DBConnectionService> service(session->GetConnectionService());
    return service->GetDriverType() == Tablora::dtMSACCESS;
}

} // namespace KelmarDB
