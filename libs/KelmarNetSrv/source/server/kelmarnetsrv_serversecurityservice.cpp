#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_serversecurityservice.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_authguards.h>

#include <KelmarNetBase_Errors.h>
#include <KelmarUser_Interfaces.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>

#include <mutex>

namespace KelmarNetSrv {

namespace {

using String = ServerSecurityService::String;

const char16_t kUserLogon[] = u"UserLogon";
const char16_t kWindowsLogon[] = u"WindowsLogon";
const char16_t kForbiddenLogon[] = u"ForbiddenLogon";

Textura::StringT<char> Narrow(const String& text)
{
    Textura::StringT<char> narrow;
    narrow.Copy(text.c_str(), text.Length());
    return narrow;
}

} // namespace

int ServerSecurityService::MethodNameTraits::HashValue(const String& name)
{
    String upper(name);
    if (!upper.IsEmpty())
        Textura::MakeUpper(upper.str(), upper.Length());
    return upper.GetHashValue();
}

bool ServerSecurityService::MethodNameTraits::Equal(const String& a, const String& b)
{
    return a.Length() == b.Length() &&
           Textura::StrCompareIC(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

ServerSecurityService::ServerSecurityService(ServerSession* session)
    : KelmarDB::DBSecurityServiceBase(session)
{
    m_AuthenticationMethods.Add(String(kUserLogon));
}

ServerSecurityService::~ServerSecurityService() = default;

void ServerSecurityService::SetAuthenticationMethods(vosk::IteratorT_<String> methods)
{
    MethodSet methodSet;
    for (; !methods.AtEnd(); methods.Next())
        methodSet.Add(methods.c_At());
    if (methodSet.IsEmpty())
        methodSet.Add(String(kUserLogon));
    {
        const std::unique_lock lock(m_MethodsLock);
        m_AuthenticationMethods.Swap(methodSet);
    }
    // The old set goes here, outside the lock.
}

Holdwell::CoPtr<KelmarDoc::IAuthenticationGuard>
ServerSecurityService::GetAuthGuardByName(const String& name) const
{
    const std::shared_lock lock(m_MethodsLock);
    if (!m_AuthenticationMethods.Contains(name))
        ThrowServerError(26, KelmarNet::ERROR_BAD_AUTHENTICATION_METHOD.c_str(), Narrow(name).SQuote());
    const Holdwell::CoPtr<KelmarUser::IUserService> users =
        GetSession_()->GetServices()->GetService<KelmarUser::IUserService>();
    // "WindowsLogon" trusts that the operating system identified the user: true of a
    // program's own user on its own machine, never of a client over the network, which
    // sends a name it claims. Every client of the server is one, so the method logs
    // nobody on here and answers as a wrong password does.
    if (MethodNameTraits::Equal(name, String(kWindowsLogon)))
        return KelmarDB::CreateAuthGuardByName(String(kForbiddenLogon), users);
    return KelmarDB::CreateAuthGuardByName(name, users);
}

bool ServerSecurityService::IsAuthenticationMethodAllowed(const String& name) const
{
    const std::shared_lock lock(m_MethodsLock);
    return m_AuthenticationMethods.Contains(name);
}

vosk::ArrayT<String> ServerSecurityService::GetAuthenticationMethods() const
{
    vosk::ArrayT<String> names;
    const std::shared_lock lock(m_MethodsLock);
    for (auto it = m_AuthenticationMethods.GetFirst(); !it.AtEnd(); it.Next())
        names.Add(it.c_At());
    return names;
}

} // namespace KelmarNetSrv
