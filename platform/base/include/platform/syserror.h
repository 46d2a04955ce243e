// Windows error codes and their English texts, the errno -> code mapping, and a
// per-thread "last error" for the stand-ins that report failures the way the
// system's callers expect (a failing call returns a marker, the code is asked for
// afterwards).
#pragma once

#include <cstdint>

namespace platform {

namespace err {
inline constexpr std::uint32_t Success = 0;
inline constexpr std::uint32_t InvalidFunction = 1;
inline constexpr std::uint32_t FileNotFound = 2;
inline constexpr std::uint32_t PathNotFound = 3;
inline constexpr std::uint32_t TooManyOpenFiles = 4;
inline constexpr std::uint32_t AccessDenied = 5;
inline constexpr std::uint32_t InvalidHandle = 6;
inline constexpr std::uint32_t NotEnoughMemory = 8;
inline constexpr std::uint32_t InvalidData = 13;
inline constexpr std::uint32_t OutOfMemory = 14;
inline constexpr std::uint32_t NotSameDevice = 17;
inline constexpr std::uint32_t NoMoreFiles = 18;
inline constexpr std::uint32_t WriteProtect = 19;
inline constexpr std::uint32_t SharingViolation = 32;
inline constexpr std::uint32_t LockViolation = 33;
inline constexpr std::uint32_t HandleEof = 38;
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t FileExists = 80;
inline constexpr std::uint32_t CannotMake = 82;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t BrokenPipe = 109;
inline constexpr std::uint32_t OpenFailed = 110;
inline constexpr std::uint32_t DiskFull = 112;
inline constexpr std::uint32_t CallNotImplemented = 120;
inline constexpr std::uint32_t InsufficientBuffer = 122;
inline constexpr std::uint32_t InvalidName = 123;
inline constexpr std::uint32_t ModNotFound = 126;
inline constexpr std::uint32_t NegativeSeek = 131;
inline constexpr std::uint32_t SeekOnDevice = 132;
inline constexpr std::uint32_t DirNotEmpty = 145;
inline constexpr std::uint32_t NotLocked = 158;
inline constexpr std::uint32_t BadPathname = 161;
inline constexpr std::uint32_t Busy = 170;
inline constexpr std::uint32_t AlreadyExists = 183;
inline constexpr std::uint32_t FilenameExcedRange = 206;
inline constexpr std::uint32_t FileTooLarge = 223;
inline constexpr std::uint32_t MoreData = 234;
inline constexpr std::uint32_t WaitTimeout = 258;
inline constexpr std::uint32_t NoMoreItems = 259;
inline constexpr std::uint32_t Directory = 267;
inline constexpr std::uint32_t OperationAborted = 995;
inline constexpr std::uint32_t InvalidFlags = 1004;
inline constexpr std::uint32_t BadDb = 1009;
inline constexpr std::uint32_t BadKey = 1010;
inline constexpr std::uint32_t CantOpenKey = 1011;
inline constexpr std::uint32_t CantRead = 1012;
inline constexpr std::uint32_t CantWrite = 1013;
inline constexpr std::uint32_t KeyDeleted = 1018;
inline constexpr std::uint32_t NoUnicodeTranslation = 1113;
inline constexpr std::uint32_t IoDevice = 1117;
inline constexpr std::uint32_t Cancelled = 1223;
inline constexpr std::uint32_t NoneMapped = 1332;
inline constexpr std::uint32_t InternalError = 1359;
inline constexpr std::uint32_t InvalidWindowHandle = 1400;
inline constexpr std::uint32_t ClipboardNotOpen = 1418;
inline constexpr std::uint32_t InvalidThreadId = 1444;
inline constexpr std::uint32_t Timeout = 1460;
inline constexpr std::uint32_t ResourceTypeNotFound = 1813;
inline constexpr std::uint32_t ResourceNameNotFound = 1814;
inline constexpr std::uint32_t ResourceLangNotFound = 1815;
inline constexpr std::uint32_t CantResolveFilename = 1921;
// The cryptographic service's codes (HRESULTs, kept as their 32-bit values).
inline constexpr std::uint32_t NteBadKey = 0x80090003;
inline constexpr std::uint32_t NteBadData = 0x80090005;
inline constexpr std::uint32_t NteFail = 0x80090020;
} // namespace err

// The English system text of a code (as FormatMessage gives it, without a line
// end), or nullptr when there is none.
const char* SysErrorText(std::uint32_t code);

// Maps an errno value to a Windows code. For ENOENT the path, when given, tells a
// missing file (2) from a missing folder on the way to it (3).
std::uint32_t WinErrorFromErrno(int errnoValue, const char* path = nullptr);

// Maps an errno value a socket call left to its Windows Sockets code (EAGAIN and
// EWOULDBLOCK 10035, ECONNREFUSED 10061, ...); a value without a socket meaning goes
// through WinErrorFromErrno.
std::uint32_t WinSockErrorFromErrno(int errnoValue);

// The calling thread's last error.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// Sets the last error from errno (see WinErrorFromErrno) and returns it.
std::uint32_t SetLastErrorFromErrno(int errnoValue, const char* path = nullptr);

} // namespace platform
