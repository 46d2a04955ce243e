// The registry: keys holding typed values, with the calls, flags and error codes
// of the Windows registry functions the system's registry classes are built on.
//
// Storage: one file per predefined root ("hive") in the registry folder, named by
// KELMAR_REGISTRY_DIR, else $XDG_CONFIG_HOME/kelmar/registry, else
// $HOME/.config/kelmar/registry. The folder is looked up on every call, so a
// process (a test) may point it elsewhere at any time; open handles stay with the
// folder they were opened in.
//
// Semantics kept from Windows:
//   - key and value names compare ignoring case (ordinal after simple case folding)
//     and keep the case they were created with; a later write under another case
//     keeps the first spelling;
//   - sub-keys enumerate sorted ignoring case, values in the order they were created
//     (replacing a value keeps its place);
//   - value data is kept as raw bytes with its type, exactly as written; nothing is
//     added or removed (REG_SZ is UTF-16LE and carries whatever terminator the
//     writer included);
//   - every call returns a Windows error code (0 = success) and does not touch the
//     thread's last error;
//   - a handle refuses what its access mask does not grant (5); a handle on a key
//     deleted meanwhile, by this or another process, answers 1018.
//
// Durability: value writes are kept in memory and reach the file when a handle of
// that hive is closed or flushed (and at process exit); creating and deleting keys
// reach the file at once. Every write of the file happens under a lock, re-reads
// the file when another process changed it and replays this process's pending
// writes on top, so concurrent writers lose nothing; the file is replaced
// atomically, so a crash leaves the previous file intact.
//
// Not emulated: the aliasing between roots (HKEY_CLASSES_ROOT is its own hive, not
// a view of the Classes keys), key classes (accepted and ignored, reported empty),
// security descriptors, volatile keys and symbolic links.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct HKEY__;
using HKEY = HKEY__*;
using LSTATUS = std::uint32_t; // a Windows error code, 0 on success
using REGSAM = std::uint32_t;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});
inline HKEY const HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000004});
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(std::uintptr_t{0x80000005});
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000006});

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr std::uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr std::uint32_t REG_LINK = 6;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;
inline constexpr std::uint32_t REG_QWORD_LITTLE_ENDIAN = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_EXECUTE = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
inline constexpr REGSAM GENERIC_ALL = 0x10000000;
inline constexpr REGSAM GENERIC_EXECUTE = 0x20000000;
inline constexpr REGSAM GENERIC_WRITE = 0x40000000;
inline constexpr REGSAM GENERIC_READ = 0x80000000;

// Options and dispositions.
inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr std::uint32_t REG_OPTION_VOLATILE = 1;
inline constexpr std::uint32_t REG_OPTION_OPEN_LINK = 8;
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Limits (as on Windows): key names up to 255 units, value names up to 16,383,
// paths up to 512 levels. Value data is limited to 64 MiB and a hive file to 1 GiB.
inline constexpr std::uint32_t kRegMaxKeyNameLength = 255;
inline constexpr std::uint32_t kRegMaxValueNameLength = 16383;
inline constexpr std::uint32_t kRegMaxDepth = 512;
inline constexpr std::uint32_t kRegMaxValueSize = 64u << 20;

// Opens an existing key. subKey null or empty gives a new handle to `key` itself.
// Errors: 2 missing key, 6 bad handle, 87 bad parameter, 161 a path beginning with
// or holding an empty part ("\x", "a\\b"; one trailing backslash is accepted), 1009
// corrupt hive file, 1018 `key` was deleted.
LSTATUS RegOpenKeyEx(HKEY key, const char16_t* subKey, std::uint32_t options, REGSAM desired, HKEY* result);

// Opens a key, creating it and every missing key on the path. Only
// REG_OPTION_NON_VOLATILE is accepted (87 otherwise). Creating needs
// KEY_CREATE_SUB_KEY on `key` (5 otherwise); opening an existing key does not.
// `className` and `security` are ignored. *disposition, when given, receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LSTATUS RegCreateKeyEx(HKEY key, const char16_t* subKey, std::uint32_t reserved, const char16_t* className,
                       std::uint32_t options, REGSAM desired, const void* security, HKEY* result,
                       std::uint32_t* disposition);

// Closes a handle (a predefined root stays usable). Flushes the hive's pending
// writes; the handle is released even when that flush fails, and its error is
// returned (the writes stay pending and are tried again at the next flush).
LSTATUS RegCloseKey(HKEY key);

// Writes the hive's pending writes to its file.
LSTATUS RegFlushKey(HKEY key);

// Reads a value (null or empty name: the default value). With data null and
// dataSize given, *dataSize receives the byte size. With a buffer smaller than the
// data, *dataSize receives the size and 234 is returned; the buffer is not
// written. 2 when the value does not exist. Needs KEY_QUERY_VALUE.
LSTATUS RegQueryValueEx(HKEY key, const char16_t* valueName, std::uint32_t* reserved, std::uint32_t* type,
                        std::uint8_t* data, std::uint32_t* dataSize);

// Writes a value with any type and exactly the given bytes. Needs KEY_SET_VALUE.
LSTATUS RegSetValueEx(HKEY key, const char16_t* valueName, std::uint32_t reserved, std::uint32_t type,
                      const std::uint8_t* data, std::uint32_t dataSize);

// Deletes a value (2 when missing). Needs KEY_SET_VALUE.
LSTATUS RegDeleteValue(HKEY key, const char16_t* valueName);

// The sub-key at `index` in case-insensitive order. *nameLength holds the buffer's
// room in units (terminator included) and receives the name's length without it;
// 234 when the name does not fit, 259 past the last sub-key. Needs
// KEY_ENUMERATE_SUB_KEYS. lastWriteTime: 100-ns ticks since 1601.
LSTATUS RegEnumKeyEx(HKEY key, std::uint32_t index, char16_t* name, std::uint32_t* nameLength,
                     std::uint32_t* reserved, char16_t* className, std::uint32_t* classLength,
                     std::uint64_t* lastWriteTime);

// The value at `index` in creation order, with the buffer rules of RegEnumKeyEx
// for the name and of RegQueryValueEx for the data. Needs KEY_QUERY_VALUE.
LSTATUS RegEnumValue(HKEY key, std::uint32_t index, char16_t* valueName, std::uint32_t* valueNameLength,
                     std::uint32_t* reserved, std::uint32_t* type, std::uint8_t* data,
                     std::uint32_t* dataSize);

// Counts and longest lengths (names in units without terminator, data in bytes).
// Every out pointer may be null. Needs KEY_QUERY_VALUE.
LSTATUS RegQueryInfoKey(HKEY key, char16_t* className, std::uint32_t* classLength, std::uint32_t* reserved,
                        std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength, std::uint32_t* maxClassLength,
                        std::uint32_t* values, std::uint32_t* maxValueNameLength,
                        std::uint32_t* maxValueLength, std::uint32_t* securityDescriptorSize,
                        std::uint64_t* lastWriteTime);

// Deletes a key that has no sub-keys (5 when it has, or for a predefined root).
// The access of `key` does not matter, as on Windows.
LSTATUS RegDeleteKey(HKEY key, const char16_t* subKey);

// Deletes a key with all its sub-keys; with subKey null or empty, deletes every
// value and sub-key of `key` but keeps the key. `key` needs DELETE,
// KEY_ENUMERATE_SUB_KEYS and KEY_QUERY_VALUE (and KEY_SET_VALUE for the second
// form).
LSTATUS RegDeleteTree(HKEY key, const char16_t* subKey);

// The folder the registry is kept in now (UTF-8), or empty when none can be found.
std::string RegistryDirectory();

// Details of the calling thread's last failed registry call that had more to say
// than its code (a corrupt hive file: which file, what and at which offset; a file
// that could not be read or written). Empty after a call that succeeded.
std::string RegGetLastErrorDetail();

} // namespace platform
