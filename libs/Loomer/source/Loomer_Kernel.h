// The kernel objects under the synchronisation classes: events, mutexes, named
// shared-memory blocks and threads, reached through handles. Internal to the
// library; calls report failures the Windows way (a marker result and the thread's
// last error, platform/syserror.h) so that the classes above raise the system error.
//
// Named events, mutexes and blocks are visible to every process of the same user
// (a file per name, mapped into memory, in a folder only the user may enter:
// $XDG_RUNTIME_DIR/kelmar, else $TMPDIR/kelmar-<uid>, as Loomer_Kernel.cpp shows).
// A named object lives while some process holds a handle to it, also when a holder
// dies without closing its handles: each handle holds a shared file lock on the
// object, and the opener that finds no lock starts the object afresh. A mutex whose
// holder thread or process ends without releasing it is handed to the next waiter
// as abandoned (WAIT_ABANDONED).
//
// Every wait and time-out runs on the steady clock.
#pragma once

#include <platform/thread.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Loomer::Kernel {

using HANDLE = void*;

inline constexpr std::uint32_t kErrorNotOwner = 288;    // ReleaseMutex by a thread that does not own it
inline constexpr std::uint32_t kErrorNotSupported = 50; // the request is not supported

// Raises the system error of `code`, or of the thread's last error when `code` is
// 0 (the fallback when no last error is set either).
[[noreturn]] void ThrowSysError(std::uint32_t code, std::uint32_t fallback);
[[noreturn]] inline void ThrowLastError(std::uint32_t fallback = 6)
{
    ThrowSysError(0, fallback);
}

bool CloseHandle(HANDLE handle);
// A new handle to the same object; null with error 6 for an invalid handle.
HANDLE DuplicateHandle(HANDLE handle);
// WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner ended), WAIT_TIMEOUT, or
// WAIT_FAILED with the last error set.
std::uint32_t WaitForSingleObject(HANDLE handle, std::uint32_t milliseconds);
// Releases the mutex, then waits for the object. No wake-up can be lost between
// the two, since events latch their state.
std::uint32_t SignalObjectAndWait(HANDLE mutex, HANDLE object, std::uint32_t milliseconds);

// A named object that existed already leaves the last error at 183 (already exists),
// otherwise at 0. A null or empty name makes an object of this process alone.
HANDLE CreateEventW(bool manualReset, bool initialState, const char16_t* name);
bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);
HANDLE CreateMutexW(bool initialOwner, const char16_t* name);
bool ReleaseMutex(HANDLE mutex);

// A mutex reached without the handle table, for a holder that keeps one of its
// handles open while it uses it (ProcessMutex): its waits, owner check and
// abandonment are those of the calls by handle, without the table's lock and
// look-up on every call. FindMutex gives null with error 6 for a handle that is no
// open mutex.
class Mutex;
std::shared_ptr<Mutex> FindMutex(HANDLE handle);
std::uint32_t WaitForMutex(Mutex& mutex, std::uint32_t milliseconds);
bool ReleaseMutex(Mutex& mutex);

// A named block of `size` bytes, zero-filled when new; OpenFileMappingW finds an
// existing one (null with error 2 when none exists). MapViewOfFile gives its bytes
// for as long as the handle is open.
HANDLE CreateFileMappingW(std::uint32_t size, const char16_t* name);
HANDLE OpenFileMappingW(const char16_t* name);
void* MapViewOfFile(HANDLE mapping);

// Threads. The thread runs `body` as soon as it is created, or, with
// `suspended`, once ResumeThread opens its start gate. The handle is signalled when
// the body has returned. A thread never resumed does not run; it ends when its
// last handle is closed. `threadId` gets the thread's system id (the one
// platform::GetCurrentThreadId gives on it) as soon as the system has made the thread;
// the creator does not wait for the thread to run.
inline constexpr std::uint32_t CREATE_SUSPENDED = 4;
HANDLE CreateThread(std::function<std::uint32_t()> body, std::uint32_t flags, std::uint32_t* threadId);
// The previous suspend count (1 for a thread held at its gate, 0 for a running one).
std::uint32_t ResumeThread(HANDLE thread);
// A running thread cannot be stopped safely: -1 with error 50. A thread still at its
// gate stays there (result 1).
std::uint32_t SuspendThread(HANDLE thread);
// Ending a thread from outside cannot be done safely: false with error 50.
bool TerminateThread(HANDLE thread, std::uint32_t exitCode);
// STILL_ACTIVE (259) until the body has returned (also while the thread waits at
// its gate), then what the body returned; false with error 6 for a handle that is no
// thread.
bool GetExitCodeThread(HANDLE thread, std::uint32_t* exitCode);
// Windows priorities (-15 to 15). The nice value that stands for the priority is
// applied where the process may (lowering always works, raising needs the right
// to); the priority reads back as set either way.
bool SetThreadPriority(HANDLE thread, int priority);
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
int GetThreadPriority(HANDLE thread);

} // namespace Loomer::Kernel
