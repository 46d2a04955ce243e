// The authentication guards of the stores: the check of a logon credential
// by the name of its authentication method, and one complete check against a
// session's services.
//
//   | method            | a user-name credential is accepted when                 |
//   |-------------------|---------------------------------------------------------|
//   | "ForbiddenLogon"  | never                                                   |
//   | "UserLogon"       | the user service accepts its name and password digest    |
//   | "WindowsLogon"    | its name is the process's operating-system user (letter  |
//   |                   | case aside) and the user service knows that user         |
//
// Every guard refuses a credential of another kind (an IP address) without asking
// the user service. A refusal is the answer false; errors of the user service pass
// through unchanged. The SQL store checks its logons with them; the SQL and the file
// back end hand them on under their own names.
#pragma once

#include <kelmardoc_lockownership.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarUser_Interfaces.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDoc {

using AuthGuardPtr = Holdwell::CoPtr<IAuthenticationGuard>;

// The guards keep no state besides the user service they were made with, so one
// guard may be asked any number of times (and from several threads as far as the
// user service allows). Made with Holdwell::UnknownImplT.
class AuthGuardBase : public Holdwell::UnknownImplBase, public IAuthenticationGuard
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

class AGForbidLogon : public AuthGuardBase
{
public:
    bool CheckCredential(const AuthIDSpec& credential) override;
};

class AGUserLogon : public AuthGuardBase
{
public:
    // An empty service is an assertion error.
    explicit AGUserLogon(Holdwell::CoPtr<KelmarUser::IUserService> users);
    bool CheckCredential(const AuthIDSpec& credential) override;

private:
    Holdwell::CoPtr<KelmarUser::IUserService> m_pUsers;
};

class AGWindowsLogon : public AuthGuardBase
{
public:
    // An empty service is an assertion error.
    explicit AGWindowsLogon(Holdwell::CoPtr<KelmarUser::IUserService> users);
    // The password is not read: the operating system has identified the user.
    bool CheckCredential(const AuthIDSpec& credential) override;

private:
    Holdwell::CoPtr<KelmarUser::IUserService> m_pUsers;
};

// A new guard for the method, whose name is compared ignoring letter case (blanks
// count). Any other name, the empty one included, raises "Unknown authentication
// method: '<name>'". "ForbiddenLogon" needs no user service.
AuthGuardPtr CreateAuthGuardByName(const Textura::StringT<char16_t>& method,
                                   Holdwell::CoPtr<KelmarUser::IUserService> users);

// Checks a user name with its password digest (KelmarUser::EncryptUserNamePassword)
// by the method's guard over the environment's user service; an environment
// without one raises the unsupported-service error.
bool CheckLogonCredential(vosk::IServiceEnvironment* services, const Textura::StringT<char16_t>& method,
                          const Textura::StringT<char16_t>& userName,
                          const Textura::StringT<char16_t>& password);

} // namespace KelmarDoc
