// The one password digest of the system. Passwords are stored, compared and sent
// only as this digest of user name and password, so every store, logon dialog and
// transport must compute it alike.
//
// Setting, read on every call (nothing cached, so a change reaches every running
// process at its next digest):
//
//   | key   | HKEY_CURRENT_USER "SOFTWARE\Orvane\libs\KelmarUser"             |
//   | value | "EncryptionMethod": text (a DWORD value reads as its decimal text) |
//   | key missing                        | MD4                                 |
//   | value missing or empty             | MD5                                 |
//   | "MD4" in any letter case           | MD4                                 |
//   | any other text                     | MD5                                 |
//
// The digest is taken over name and password joined with nothing between them,
// converted to Windows-1252 (a character it cannot hold counts as '?'), and written
// as 32 lowercase hexadecimal digits.
#pragma once

#include <Textura_String.h>

namespace KelmarUser {

Textura::StringT<char16_t> EncryptUserNamePassword(const Textura::StringT<char16_t>& userName,
                                                   const Textura::StringT<char16_t>& password);

} // namespace KelmarUser
