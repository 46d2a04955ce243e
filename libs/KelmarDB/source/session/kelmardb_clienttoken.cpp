#include <kelmardb_clienttoken.h>
#include <kelmardb_sessionbase.h>

#include <Faulter_Errors.h>

namespace KelmarDB {
namespace {

constexpr const char* kFile = "source\\kelmardb_clienttoken";

} // namespace

DBClientToken::DBClientToken(DBSessionBase* session, bool threadSafe)
    : KelmarDoc::ClientToken(threadSafe), m_pSession(session)
{}

DBClientToken::DBClientToken(DBSessionBase* session, const UserID& userID, bool threadSafe)
    : KelmarDoc::ClientToken(userID, threadSafe), m_pSession(session)
{}

DBClientToken::~DBClientToken()
{
    m_pSession = nullptr;
}

Holdwell::AutoPtr<KelmarDoc::Session> DBClientToken::GetSession()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->KelmarDoc::Session::Self();
}

Holdwell::AutoPtrC<KelmarDoc::Session> DBClientToken::GetSession() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    const DBSessionBase* session = m_pSession.Get();
    return session->KelmarDoc::Session::Self();
}

} // namespace KelmarDB
