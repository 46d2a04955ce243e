#include <kelmardoc_authguards.h>

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>
#include <platform/user.h>

namespace KelmarDoc {
namespace {

using String = Textura::StringT<char16_t>;
using UserServicePtr = Holdwell::CoPtr<KelmarUser::IUserService>;

constexpr const char* kFile = "source\\kelmardoc_authguards";

enum : unsigned
{
    IDS_UNKNOWN_AUTH_METHOD = 1060,
};

constexpr platform::ResourceString kStrings[] = {
    {IDS_UNKNOWN_AUTH_METHOD, u"Unbekannte Authentifizierungsmethode: %s",
     u"Unknown authentication method: %s"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

bool IsUserName(const AuthIDSpec& credential)
{
    return credential.GetType() == AuthIDSpec::tUsername;
}

bool SameName(const String& a, const char16_t* b)
{
    return a.CompareIC(Textura::LightStringT<char16_t>(b)) == 0;
}

// The name the process runs as, without the blanks a password database may keep
// around it; empty when the system gives none.
String OperatingSystemUser()
{
    String name(platform::UserName().c_str());
    name.Trim(zunt::MatchValueT<char16_t>(u' '));
    return name;
}

} // namespace

HRESULT AuthGuardBase::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IAuthenticationGuard>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

bool AGForbidLogon::CheckCredential(const AuthIDSpec&)
{
    return false;
}

AGUserLogon::AGUserLogon(UserServicePtr users) : m_pUsers(std::move(users))
{
    if (m_pUsers.IsNull())
        Faulter::ThrowAssertException("!m_pUserService.IsEmpty()", kFile, __LINE__);
}

bool AGUserLogon::CheckCredential(const AuthIDSpec& credential)
{
    return IsUserName(credential) &&
           m_pUsers->CheckCredentials(credential.GetUsername(), credential.GetPassword());
}

AGWindowsLogon::AGWindowsLogon(UserServicePtr users) : m_pUsers(std::move(users))
{
    if (m_pUsers.IsNull())
        Faulter::ThrowAssertException("!m_pUserService.IsEmpty()", kFile, __LINE__);
}

// Only the user the system has identified may log on without a password: any other
// name would let anybody act as any known user. A process serving remote clients
// runs as its own user, so their credentials never match here.
bool AGWindowsLogon::CheckCredential(const AuthIDSpec& credential)
{
    if (!IsUserName(credential))
        return false;
    const String osUser = OperatingSystemUser();
    if (osUser.IsEmpty() || credential.GetUsername().CompareIC(osUser) != 0)
        return false;
    Holdwell::CoPtr<KelmarUser::IUser> user;
    return m_pUsers->FindUserByName(credential.GetUsername(), user);
}

AuthGuardPtr CreateAuthGuardByName(const String& method, UserServicePtr users)
{
    if (SameName(method, u"ForbiddenLogon"))
        return AuthGuardPtr(new Holdwell::UnknownImplT<AGForbidLogon>);
    if (SameName(method, u"UserLogon"))
        return AuthGuardPtr(new Holdwell::UnknownImplT<AGUserLogon>(std::move(users)));
    if (SameName(method, u"WindowsLogon"))
        return AuthGuardPtr(new Holdwell::UnknownImplT<AGWindowsLogon>(std::move(users)));
    const String text = Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), IDS_UNKNOWN_AUTH_METHOD,
                                                           "IDS_UNKNOWN_AUTH_METHOD", kFile, 0);
    Faulter::ThrowException(text.c_str(), method.SQuote());
}

bool CheckLogonCredential(vosk::IServiceEnvironment* services, const String& method, const String& userName,
                          const String& password)
{
    const AuthGuardPtr guard =
        CreateAuthGuardByName(method, services->GetService<KelmarUser::IUserService>());
    if (guard.IsNull())
        Faulter::ThrowAssertException("!pGuard.IsEmpty()", kFile, __LINE__);
    return guard->CheckCredential(AuthIDSpec::Username(userName, password));
}

} // namespace KelmarDoc
