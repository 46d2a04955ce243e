// Small pieces the back ends share: the identity a logon presents, the interface of
// the authentication guards that check it, and whether a user may treat a
// document's lock as his own (asked before a locked document is read, changed or
// deleted).
#pragma once

#include <kelmardoc_documentservice.h>

#include <KelmarUser_IDs.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDoc {

// What a logon presents: a user name with its password, or an IP address. The
// guards read the type, the user name and the password; the password is only
// carried to them.
class AuthIDSpec
{
public:
    using String = Textura::StringT<char16_t>;

    enum TypeEnum
    {
        tUsername = 0,
        tIP = 1,
    };

    // The type with empty texts.
    explicit AuthIDSpec(TypeEnum type) : m_Type(type) {}
    AuthIDSpec(const AuthIDSpec&) = default;
    AuthIDSpec& operator=(const AuthIDSpec&) = default;

    static AuthIDSpec Username(const String& user, const String& password);
    // User name and password stay empty.
    static AuthIDSpec IP(const String& address);

    TypeEnum GetType() const { return m_Type; }
    const String& GetUsername() const { return m_Username; }
    const String& GetPassword() const { return m_Password; }
    const String& GetIP() const { return m_IP; }

private:
    TypeEnum m_Type;
    String m_Username;
    String m_Password;
    String m_IP;
};

// Decides whether a logon credential is accepted. A refusal is the answer false,
// never an error; errors of the store behind the check pass through.
struct IAuthenticationGuard : public IUnknown
{
    virtual bool CheckCredential(const AuthIDSpec& credential) = 0;

protected:
    ~IAuthenticationGuard() = default;
};

// True when the lock's user is, exactly (case-sensitive), the user that `userID`
// represents (itself when it represents nobody, or is unknown), or else when
// `userID` is an administrator. An environment without a user service raises the
// unsupported-service error.
bool OwnsLock(vosk::IServiceEnvironment* services, const DocumentLockInfo& lock, KelmarUser::UserID userID);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IAuthenticationGuard, 0xF1306D37, 0x6133, 0x4ACC, 0xA4, 0x02, 0x39, 0xB0,
                     0x1E, 0xC3, 0x57, 0x99);
