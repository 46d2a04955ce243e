#include <kelmarnetcli_credential.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarUser_Digest.h>
#include <Squeezel_Mime64Coder.h>

namespace KelmarNetCli {

Textura::StringT<char16_t> CreateLogonCredential(const Textura::StringT<char16_t>& user,
                                                 const Textura::StringT<char16_t>& password)
{
    const Textura::StringT<char16_t> digest = KelmarUser::EncryptUserNamePassword(user, password);
    // The digest is ASCII: its units copy to bytes unchanged.
    Textura::StringT<char> text;
    text.Copy(digest.c_str(), digest.Length());
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.Encode(text);
    Textura::StringT<char16_t> credential;
    credential.Copy(text.c_str(), text.Length());
    return credential;
}

} // namespace KelmarNetCli
