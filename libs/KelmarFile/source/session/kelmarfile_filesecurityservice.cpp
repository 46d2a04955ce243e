#include <kelmarfile_filesecurityservice.h>
#include <kelmarfile_filesessionbase.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>

namespace KelmarFile {

namespace {

constexpr const char* kFile = "source\\kelmarfile_filesecurityservice";

// The session's thread safety, which the service's count and lock follow.
bool SessionIsThreadSafe(const FileSessionBase* session)
{
    if (!session)
        Faulter::ThrowAssertException("pSession != NULL", kFile, __LINE__);
    return session->IsThreadSafe();
}

[[noreturn]] void RemovalNotImplemented()
{
    Faulter::ThrowException(
        "FileSecurityServiceBase::RemoveEffectiveUserDocumentPermission is not implemented");
}

} // namespace

FileSecurityServiceBase::FileSecurityServiceBase(FileSessionBase* session)
    : m_Mutex(SessionIsThreadSafe(session)), m_pSession(session)
{}

FileSecurityServiceBase::~FileSecurityServiceBase() = default;

void FileSecurityServiceBase::DiscardCache() const {}

Holdwell::AutoPtr<KelmarDoc::Session> FileSecurityServiceBase::GetSession()
{
    return GetSession_()->KelmarDoc::Session::Self();
}

Holdwell::AutoPtrC<KelmarDoc::Session> FileSecurityServiceBase::GetSession() const
{
    const Holdwell::AutoPtrC<FileSessionBase> session = GetSession_();
    return session->KelmarDoc::Session::Self();
}

void FileSecurityServiceBase::InvalidateCachedSecurityInfo(const KelmarDef::DocKey&) const
{
    // Only a barrier: whoever holds the lock has finished when this returns.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
}

Holdwell::AutoPtr<FileSessionBase> FileSecurityServiceBase::GetSession_()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->Self();
}

Holdwell::AutoPtrC<FileSessionBase> FileSecurityServiceBase::GetSession_() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    const FileSessionBase* session = m_pSession.Get();
    return session->Self();
}

KelmarUser::UserID FileSecurityServiceBase::ResolveUserID(const KelmarUser::UserID& userID) const
{
    if (userID.Get().IsEmpty())
        Faulter::ThrowAssertException("!::IsEmpty(userID)", kFile, __LINE__);
    return userID;
}

void FileSecurityServiceBase::RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey&) const
{
    RemovalNotImplemented();
}

void FileSecurityServiceBase::RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey&,
                                                                    const KelmarUser::UserID&) const
{
    RemovalNotImplemented();
}

void FileSecurityServiceBase::RemoveEffectiveUserDocumentPermission(const KelmarUser::UserID&) const
{
    RemovalNotImplemented();
}

FileSecurityService::FileSecurityService(FileSessionBase* session)
    : Loomer::MTRefObject(SessionIsThreadSafe(session)), FileSecurityServiceBase(session)
{}

FileSecurityService::~FileSecurityService() = default;

} // namespace KelmarFile
