#include <kelmardoc_clienttoken.h>

#include <kelmardoc_session.h>

#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>

namespace KelmarDoc {

ClientToken::ClientToken(bool threadSafe) : Loomer::MTRefObject(threadSafe), m_Mutex(threadSafe) {}

ClientToken::ClientToken(const UserID& userID, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_Mutex(threadSafe), m_UserID(userID)
{}

ClientToken::~ClientToken() = default;

int ClientToken::CompareUserID(const ClientToken& other) const
{
    return KelmarUser::CompareIDs(m_UserID, other.m_UserID);
}

int ClientToken::CompareUserID(const UserID& userID) const
{
    return KelmarUser::CompareIDs(m_UserID, userID);
}

Holdwell::CoPtr<KelmarUser::IUserService> ClientToken::GetUserService()
{
    const Holdwell::AutoPtr<Session> session = GetSession();
    if (session.IsNull())
        return Holdwell::CoPtr<KelmarUser::IUserService>();
    return session->GetService<KelmarUser::IUserService>();
}

Holdwell::CoPtrC<KelmarUser::IUserService> ClientToken::GetUserService() const
{
    const Holdwell::AutoPtrC<Session> session = GetSession();
    if (session.IsNull())
        return Holdwell::CoPtrC<KelmarUser::IUserService>();
    return Holdwell::CoPtrC<KelmarUser::IUserService>(session->GetService<KelmarUser::IUserService>());
}

bool ClientToken::IsAdmin() const
{
    return KelmarUser::UserIsAdmin(GetUserService(), m_UserID);
}

} // namespace KelmarDoc
