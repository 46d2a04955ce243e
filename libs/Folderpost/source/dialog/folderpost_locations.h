// The stored WebDAV locations of a registry profile. Below the profile's key, the key
// "Remote connections" holds one sub-key per location, named by its URL:
//
//   | value      | type      | content                                            |
//   |------------|-----------|----------------------------------------------------|
//   | "UseSSL"   | REG_DWORD | 0 or 1                                             |
//   | "Username" | REG_SZ    | the user name, empty when none                     |
//   | "Password" | REG_SZ    | the password protected for the current user        |
//   |            |           | (CryptProtectData of its UTF-16LE bytes, no        |
//   |            |           | description, no entropy) as the Mime64Coder text   |
//   |            |           | form: "Content-transfer-encoding: base64" and the  |
//   |            |           | Base64 text on one line                            |
//
// An empty "Password" is the empty password. A value that is no protected blob at
// all (no coder header, or bytes the protection calls refuse as no blob) is a
// password stored in the clear, read as it stands and protected at the next save. A
// blob that does not open (another key, a changed value, a key file that cannot be
// read) is never taken for a password: the location reads with an empty one and the
// failure's code, and nothing stored is touched.
//
// The clear password is never written: a save protects it before it opens a key.
#pragma once

#include <Hivemark_RegProfiler.h>
#include <Textura_String.h>
#include <remotix_interfaces.h>

#include <cstdint>
#include <vector>

namespace Folderpost::Private {

inline constexpr const char16_t* kRemoteConnections = u"Remote connections";

struct StoredLocation
{
    Holdwell::CoPtr<Remotix::IDAVCredentials> credentials;
    // Non-zero when the stored password did not open: the protection's error code.
    std::uint32_t passwordError = 0;
};

// The sub-key names of "Remote connections" in the registry's order; none when the
// profile has no such key.
std::vector<Textura::StringT<char16_t>> StoredLocationNames(const Hivemark::RegProfiler& profile);
// The location of sub-key `name`, its URL ending in "/".
StoredLocation ReadStoredLocation(const Hivemark::RegProfiler& profile,
                                  const Textura::StringT<char16_t>& name);

// The "Password" value opened: 0 with the password (a value that is no protected
// blob as it stands), or the protection's error code with the password empty.
std::uint32_t OpenStoredPassword(const Textura::StringT<char16_t>& stored,
                                 Textura::StringT<char16_t>& password);
// The password's protected text form; raises the protection's failure as an
// EOSError of its code.
Textura::StringT<char16_t> ProtectPassword(const Textura::StringT<char16_t>& password);
// Writes the location of `credentials` (a non-empty URL) with a password protected
// by ProtectPassword.
void WriteStoredLocation(const Hivemark::RegProfiler& profile, const Remotix::IDAVCredentials& credentials,
                         const Textura::StringT<char16_t>& protectedPassword);
// Deletes the location's key, and the key of its URL without the trailing "/", which
// reads as the same location.
void DeleteStoredLocation(const Hivemark::RegProfiler& profile, const Remotix::IDAVCredentials& credentials);

} // namespace Folderpost::Private
