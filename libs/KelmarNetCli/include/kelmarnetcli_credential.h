// The logon's credential, the "Password" of the connection string a client logs on
// with: the text the server compares with the digest it stores for the user.
//
//   digest      KelmarUser::EncryptUserNamePassword(user, password): 32 lowercase
//               hexadecimal digits of the name and the password joined
//   credential  the digest's Base64 text as Squeezel::Mime64Coder writes it, behind
//               its header: "Content-transfer-encoding: base64" and, without a line
//               end between them, the Base64 of the 32 digits (44 characters)
//
// Whoever holds the credential can log on as the user, as with the password itself.
#pragma once

#include <Textura_String.h>

namespace KelmarNetCli {

Textura::StringT<char16_t> CreateLogonCredential(const Textura::StringT<char16_t>& user,
                                                 const Textura::StringT<char16_t>& password);

} // namespace KelmarNetCli
