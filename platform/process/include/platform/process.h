// Processes of the machine: opening one by its id, ending it, and listing the running
// processes and the files each has loaded, with the Windows names and semantics.
//
// A process handle holds a process descriptor (pidfd) taken when it is opened, so
// that a handle keeps naming the process it was opened for even when the id is
// reused after that process has ended. Module handles are the lowest address at
// which a module's file is mapped in its process, as Windows' are its base address.
//
// Failures answer the Windows markers and set the last error (platform/syserror.h).
#pragma once

#include "platform/resources.h"
#include "platform/syserror.h"
#include "platform/wintypes.h"

namespace platform {

using HANDLE = void*;
using BOOL = int;

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_VM_READ = 0x0010;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

// PROCESS_TERMINATE needs the right to signal the process; the query and read rights
// need its memory map (/proc/<pid>/maps) to be readable. Null with 5 when a right is
// missing, 87 when no process has the id.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// Closes a process handle; false with 6 for anything else.
BOOL CloseHandle(HANDLE handle);
// Ends the process at once (SIGKILL through its descriptor). Linux chooses the exit
// status itself: the process ends by the signal, `exitCode` is not reported.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// The process's id; 0 for an invalid handle.
DWORD GetProcessId(HANDLE process);

// The ids of the running processes, ascending, as many as `bytes` holds; `returned`
// gets the bytes written.
BOOL EnumProcesses(DWORD* processIds, DWORD bytes, DWORD* returned);
// The process's executable first, then every other file it has mapped with execute
// permission, in address order, each once. As many handles as `bytes` holds;
// `needed` gets the bytes all of them take.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed);
// The full path of a module of the process (null: its executable), cut to `size`
// units with the terminator; the units copied without it, 0 on failure. The 8-bit
// form is Windows-1252 ('?' for what it cannot hold).
DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, char16_t* fileName, DWORD size);
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* fileName, DWORD size);

} // namespace platform
