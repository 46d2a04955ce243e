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

// Puts a complete temporary file in the target's place in one step, so that the
// target is never seen half written: the file's data is forced to disk, it gets the
// mode of the file it replaces (with `replace` and an existing target) or else the
// mode an ordinary new file gets (0666 less the umask), it is renamed to the target
// (without `replace`, never over an existing file) and the folder is forced to disk.
// The temporary file must lie on the target's file system, best in its folder.
// False, with nothing changed, when `replace` is false and the target exists; the
// temporary file then stays where it is, as it does when the call raises ("Could
// not replace file '..."). After the rename a failure of the folder's sync raises
// with the target in place.
bool CommitTemporaryFile(const LightStringT<char16_t>& temporary, const LightStringT<char16_t>& target,
                         bool replace);
// Copies the file's bytes into a new temporary file of the target's folder (made
// exclusively, mode 0600, a random name ending in ".tmp") and commits that to the
// target as CommitTemporaryFile does. A copy cut short leaves at most the temporary
// file, never a partial target. False when `replace` is false and the target exists
// (nothing is left behind); failures raise ("Could not copy file '...") and remove
// the temporary file.
bool CopyFile(const LightStringT<char16_t>& source, const LightStringT<char16_t>& target, bool replace);
// For tests that stop a process part-way through a copy: called after each step of
// CopyFile that changes the disk (the temporary file made, each block written, the
// sync, the mode, the rename, the folder's sync), with the step's number from 1.
// Process-wide; null switches it off.
using CopyStepHook = void (*)(int step);
void SetCopyStepHook(CopyStepHook hook);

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
