// Questions to the file system and small changes to it: existence, size, folder
// creation, deletion, the current directory, module file names, and the result
// codes of a shell "execute" call.
//
// Paths are read as Pathwise_Paths.h and Pathwise_FileSearch.h describe ("/" or
// "\" separate, drives are dropped). The queries canonicalize their path first and
// never raise for a missing entry. Failures raise an error carrying the Windows
// code, whose text is the fixed text, the path as the caller gave it, "'", CR LF and
// the system's text for the code, e.g.
//   "Could not delete file '/data/x.txt'\r\nAccess is denied."
// Narrow paths are in the ANSI code page.
#pragma once

#include <Chronel_DateTime.h>
#include <Faulter_ExceptionInfo.h>
#include <Textura_String.h>

#include <cstdint>

namespace Pathwise {

using Textura::LightStringT;
using Textura::StringT;

// A search for the canonical path finds an entry (file or folder; a wildcard in the
// last part counts when anything matches).
bool FileExists(const LightStringT<char>& path);
bool FileExists(const LightStringT<char16_t>& path);
// The path names an existing folder, or a root.
bool FolderExists(const LightStringT<char>& path);
bool FolderExists(const LightStringT<char16_t>& path);
// True for a path with a drive letter or starting with a separator: drives mean
// nothing here and the one root always exists.
bool DriveExists(const LightStringT<char>& path);
bool DriveExists(const LightStringT<char16_t>& path);

// Creates the folder, and with `recursive` its missing ancestors first (topmost
// first). An existing folder and a root are left alone. Raises
// "Could not create folder '...".
void CreateFolder(const LightStringT<char>& path, bool recursive);
void CreateFolder(const LightStringT<char16_t>& path, bool recursive);

// Deletes the file. A read-only file (no write permission for its owner) is refused
// with code 5, as is a folder. Raises "Could not delete file '...".
void DeleteFileA(const LightStringT<char>& path);
void DeleteFileA(const LightStringT<char16_t>& path);
// The same, never raising: `error` is empty after success and holds the failure.
void DeleteFileA(const LightStringT<char>& path, Faulter::ExceptionInfoPtr& error);
void DeleteFileA(const LightStringT<char16_t>& path, Faulter::ExceptionInfoPtr& error);

// Both name one existing file (device and inode; links followed), however each is
// spelled; false when either is missing.
bool IsSameFile(const LightStringT<char>& a, const LightStringT<char>& b);
bool IsSameFile(const LightStringT<char16_t>& a, const LightStringT<char16_t>& b);

// The entry's size, 0 when nothing is found (a folder's size is 0).
std::uint64_t GetFileSize(const LightStringT<char>& path);
std::uint64_t GetFileSize(const LightStringT<char16_t>& path);

// The entry's creation (birth; the last write where the file system keeps no
// birth time) and last write times in local time; an empty value when nothing is
// found.
Chronel::DateTime GetFileCreationTime(const LightStringT<char>& path);
Chronel::DateTime GetFileCreationTime(const LightStringT<char16_t>& path);
Chronel::DateTime GetFileLastWriteTime(const LightStringT<char>& path);
Chronel::DateTime GetFileLastWriteTime(const LightStringT<char16_t>& path);

// The process's current directory (empty when it cannot be read), and setting it
// (raising the system error).
StringT<char> GetCurrentDirectoryA();
StringT<char16_t> GetCurrentDirectoryW();
void SetCurrentDirectoryA(const StringT<char>& path);
void SetCurrentDirectoryW(const StringT<char16_t>& path);

// The full file name of the loaded module that holds `module` (null: the program).
// An address in no module raises "Could not get file name for the module '...".
StringT<char> GetModuleFileNameA(void* module);
StringT<char16_t> GetModuleFileNameW(void* module);
void GetModuleFileNameA(StringT<char>& name, void* module);
void GetModuleFileNameA(StringT<char16_t>& name, void* module);

// Codes above 32 are success; others raise the shell's message for them.
void CheckShellExecuteResult(int code);
void CheckShellExecuteResult(void* result);

} // namespace Pathwise
