#include <kelmarfile_fileclienttoken.h>
#include <kelmarfile_filesessionbase.h>

#include <Faulter_Errors.h>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_fileclienttoken";

} // namespace

FileClientToken::FileClientToken(FileSessionBase* session, bool threadSafe)
    : KelmarDoc::ClientToken(threadSafe), m_pSession(session)
{}

FileClientToken::FileClientToken(FileSessionBase* session, const UserID& userID, bool threadSafe)
    : KelmarDoc::ClientToken(userID, threadSafe), m_pSession(session)
{}

FileClientToken::~FileClientToken()
{
    m_pSession = nullptr;
}

Holdwell::AutoPtr<KelmarDoc::Session> FileClientToken::GetSession()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    Holdwell::AutoPtr<KelmarDoc::Session> session;
    session = m_pSession->Self();
    return session;
}

Holdwell::AutoPtrC<KelmarDoc::Session> FileClientToken::GetSession() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    const FileSessionBase* base = m_pSession.Get();
    Holdwell::AutoPtrC<KelmarDoc::Session> session;
    session = base->Self();
    return session;
}

} // namespace KelmarFile
