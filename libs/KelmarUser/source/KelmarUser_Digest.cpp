#include "KelmarUser_Digest.h"

#include <Hivemark_RegKey.h>
#include <Squeezel_Digests.h>

#include <platform/registry.h>

namespace KelmarUser {

namespace {

const char16_t kSettingsKey[] = u"SOFTWARE\\Orvane\\libs\\KelmarUser";
const char16_t kMethodValue[] = u"EncryptionMethod";

Textura::StringT<char> ReadMethod()
{
    Textura::StringT<char> method("MD4");
    Hivemark::RegKey key(true);
    if (Hivemark::RegKey::Exists(platform::HKEY_CURRENT_USER, kSettingsKey)) {
        key.Open(platform::HKEY_CURRENT_USER, kSettingsKey, platform::KEY_READ);
        key.GetValue(kMethodValue, method, Textura::StringT<char>());
    }
    return method;
}

// The method names an algorithm, so letter case is ignored ordinally.
bool IsMD4(const Textura::StringT<char>& method)
{
    const char* name = "MD4";
    if (method.Length() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        char c = method.c_str()[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != name[i])
            return false;
    }
    return true;
}

} // namespace

Textura::StringT<char16_t> EncryptUserNamePassword(const Textura::StringT<char16_t>& userName,
                                                   const Textura::StringT<char16_t>& password)
{
    Textura::StringT<char16_t> joined = userName;
    joined += password;
    if (IsMD4(ReadMethod()))
        return Squeezel::CreateM4DigestFromString(joined);
    return Squeezel::CreateM5DigestFromString(joined);
}

} // namespace KelmarUser
