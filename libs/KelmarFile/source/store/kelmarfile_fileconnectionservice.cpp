#include "kelmarfile_resources.h"

#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filesessionbase.h>

#include <Faulter_Errors.h>
#include <KelmarDef_LogonEvents.h>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_fileconnectionservice";

[[noreturn]] void NotImplemented(const char* operation)
{
    Faulter::ThrowException("FileConnectionService::%s is not implemented.", operation);
}

} // namespace

FileConnectionService::FileConnectionService(FileSessionBase* session)
    : m_pSession(session), m_pConnection(FileConnection::Create())
{
    if (!m_pSession)
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
}

FileConnectionService::~FileConnectionService() = default;

void FileConnectionService::CheckIsLoggedOn() const
{
    if (IsLoggedOn())
        return;
    const String text =
        Private::LoadStringW(Private::IDS_SESSION_IS_NOT_CONNECTED, "IDS_SESSION_IS_NOT_CONNECTED");
    Faulter::ThrowException_(text.c_str(), text.Length());
}

void FileConnectionService::EnableLogging(bool enable)
{
    if (m_bLoggingEnabled == enable)
        return;
    m_bLoggingEnabled = enable;
    DoLoggingEnabledChanged();
}

bool FileConnectionService::IsLoggedOn() const
{
    return !m_pConnection.IsNull() && m_pConnection->IsOpened();
}

void FileConnectionService::Logoff()
{
    if (IsLoggedOn())
        DoLogoff();
}

void FileConnectionService::Logon(const KelmarDoc::ConnectionDef& connectionDef)
{
    PerformLogon(connectionDef, false);
}

void FileConnectionService::Notify_(void (KelmarDef::ILogonEvents::*event)()) const
{
    // The environment's own face (its interface query, not a service it offers).
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events(m_pSession->GetServices());
    (events.Get()->*event)();
}

void FileConnectionService::PerformLogon(const KelmarDoc::ConnectionDef& connectionDef, bool)
{
    Private::Trace("FileConnectionService::PerformLogon >>>");
    Logoff();
    Notify_(&KelmarDef::ILogonEvents::BeforeLogon);
    m_ConnDef = connectionDef;
    if (m_pConnection.IsNull())
        m_pConnection = FileConnection::Create();
    try {
        m_pConnection->Open(m_ConnDef.m_ConnString);
    } catch (...) {
        Logoff();
        throw;
    }
    Notify_(&KelmarDef::ILogonEvents::AfterLogon);
    Private::Trace("FileConnectionService::PerformLogon <<<");
}

void FileConnectionService::DoLogoff()
{
    Private::Trace("FileConnectionService::DoLogoff >>>");
    Notify_(&KelmarDef::ILogonEvents::BeforeLogoff);
    if (m_pConnection.IsNull())
        m_pConnection = FileConnection::Create();
    else
        m_pConnection->Close();
    Notify_(&KelmarDef::ILogonEvents::AfterLogoff);
    Private::Trace("FileConnectionService::DoLogoff <<<");
}

Holdwell::AutoPtr<FileConnection> FileConnectionService::GetConnection() const
{
    if (m_pConnection.IsNull())
        Faulter::ThrowAssertException("!m_pConnection.IsNull()", kFile, __LINE__);
    return m_pConnection;
}

void FileConnectionService::SetConnection(Holdwell::AutoPtr<FileConnection> connection)
{
    Private::Trace("FileConnectionService::SetConnection >>>");
    if (connection.Get() != m_pConnection.Get()) {
        if (!m_pConnection.IsNull())
            m_pConnection->SetConnectionService(nullptr);
        m_pConnection = connection;
        if (!m_pConnection.IsNull())
            m_pConnection->SetConnectionService(this);
    }
    Private::Trace("FileConnectionService::SetConnection <<<");
}

void FileConnectionService::EmptyConnection()
{
    if (!m_pConnection.IsNull())
        m_pConnection->SetConnectionService(nullptr);
    m_pConnection = nullptr;
}

Holdwell::AutoPtr<FileSessionBase> FileConnectionService::GetSession_()
{
    return m_pSession->Self();
}

Holdwell::AutoPtrC<FileSessionBase> FileConnectionService::GetSession_() const
{
    const FileSessionBase* session = m_pSession;
    return session->Self();
}

FileConnectionService::String FileConnectionService::GetEffectiveLogFileName() const
{
    NotImplemented("GetEffectiveLogFileName");
}

FileConnectionService::String FileConnectionService::SelectCurrentUserName() const
{
    NotImplemented("SelectCurrentUserName");
}

void FileConnectionService::DoLogFileNameChanged()
{
    NotImplemented("DoLogFileNameChanged");
}

void FileConnectionService::DoLogFileTimeStampEnabledChanged()
{
    NotImplemented("DoLogFileTimeStampEnabledChanged");
}

void FileConnectionService::DoLoggingEnabledChanged()
{
    NotImplemented("DoLoggingEnabledChanged");
}

void FileConnectionService::DoLogParamValuesChanged()
{
    NotImplemented("DoLogParamValuesChanged");
}

} // namespace KelmarFile
