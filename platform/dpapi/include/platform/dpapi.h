// Windows' per-user data protection (CryptProtectData, CryptUnprotectData): data
// sealed so that only the same user reads it back, here with AES-256-GCM under a key
// of the user's own.
//
// The key is 32 random bytes in the file kelmar/dpapi.key below UserDataFolder()
// ($XDG_DATA_HOME when absolute, else ~/.local/share; platform/user.h). Protecting
// makes the file when it is missing (the folder with mode 0700, the file with 0600);
// unprotecting never makes one. An existing file is used only when it is a regular
// file of exactly 32 bytes, owned by the effective user, with no permission bits
// beyond 0600; otherwise every call fails with NTE_BAD_KEY and the file is left as it
// is: a key is never made again over an existing file, since that would orphan every
// blob sealed under it. Whoever can read the file can read the protected data.
//
// Failures answer FALSE and set the last error (platform/syserror.h); the output blob
// and description are then untouched. The codes:
//   87 (err::InvalidParameter)  a null `in` or `out`, or a null pointer with bytes
//   50 (err::NotSupported)      CRYPTPROTECT_LOCAL_MACHINE: there is no machine key
//   13 (err::InvalidData)       not a protected blob (shorter than 32 bytes, no
//                               header), or a verified content that does not parse
//   0x80090005 (err::NteBadData) the blob does not verify: another key, a changed
//                               byte or another entropy
//   0x80090003 (err::NteBadKey)  no usable key file (missing on unprotect, unreadable,
//                               wrong size or type, another owner's, too open, no home
//                               folder); dpapi::LastErrorDetail() names the reason and
//                               the file's full path
//   0x80090020 (err::NteFail)   the random generator failed
// The output's memory (out->pbData, *description) comes from LocalAlloc and is given
// back by the caller with LocalFree (platform/memory.h).
//
// Every function may be called from any thread. The key read is kept for the process
// while the key file's device, inode and times are unchanged (one lstat per call).
#pragma once

#include "platform/memory.h"
#include "platform/syserror.h"
#include "platform/wintypes.h"

#include <string>

namespace platform {

using BOOL = int;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;

struct DATA_BLOB
{
    DWORD cbData;
    BYTE* pbData;
};

// Accepted and ignored: there is no prompt here, as with CRYPTPROTECT_UI_FORBIDDEN.
struct CRYPTPROTECT_PROMPTSTRUCT
{
    DWORD cbSize;
    DWORD dwPromptFlags;
    void* hwndApp;
    LPCWSTR szPrompt;
};

inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
inline constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

// Seals `in` with the optional `description` (null: none) and `entropy` (null or
// empty: none; the same bytes must be given to unprotect) into a new blob `out`.
BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
// Opens a blob of CryptProtectData into `out`, and its description into
// `*description` (null-terminated; empty when none was given) when `description` is
// not null. Nothing of the content is handed out unless the whole blob verified.
BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);

namespace dpapi {
// Why the calling thread's last call failed with NTE_BAD_KEY (or NTE_FAIL), with the
// key file's full path: "the key file /home/anna/.local/share/kelmar/dpapi.key has
// mode 0644; it must be 0600". Empty after a call that did not fail so.
std::string LastErrorDetail();
} // namespace dpapi

} // namespace platform
