// Event and ProcessMutex: owning wrappers of one kernel event or mutex, named (seen
// by every process of the user) or unnamed. Copies hold duplicates of the handle;
// destruction closes it. The wrappers themselves are not synchronised: each belongs
// to one owner, while the kernel objects serve any thread. Failed calls raise the
// system error.
#pragma once

#include <Textura_LightString.h>

#include <cstdint>
#include <memory>

namespace Loomer {

using HANDLE = void*;

namespace Kernel {
class Mutex;
}

class Event
{
public:
    Event() = default;
    Event(bool initialState, bool manualReset);
    Event(const Textura::LightStringT<char16_t>& name, bool initialState, bool manualReset);
    Event(const Event& other);
    Event& operator=(const Event& other);
    ~Event();

    // Closes the current handle first; an existing named event is opened.
    void CreateEventA(const Textura::LightStringT<char16_t>& name, bool initialState, bool manualReset);
    void CloseHandle();
    HANDLE DuplicateHandle() const;
    HANDLE GetHandle() const { return m_hHandle; }
    void Set();
    void Reset();
    // True when the event was signalled within the time (INFINITE: no limit).
    bool WaitFor(std::uint32_t milliseconds) const;
    // True when there is a handle and the event is not signalled. A zero wait on an
    // auto-reset event that is signalled consumes the signal.
    bool IsWaiting() const;
    void Swap(Event& other);

private:
    HANDLE m_hHandle = nullptr;
};

class ProcessMutex
{
public:
    ProcessMutex() = default;
    explicit ProcessMutex(bool initialOwner);
    ProcessMutex(const Textura::LightStringT<char16_t>& name, bool initialOwner);
    ProcessMutex(const ProcessMutex& other);
    ProcessMutex& operator=(const ProcessMutex& other);
    ~ProcessMutex();

    void CreateMutexA(const Textura::LightStringT<char16_t>& name, bool initialOwner);
    void CloseHandle();
    HANDLE DuplicateHandle() const;
    HANDLE GetHandle() const { return m_hHandle; }
    // Forgets the handle without closing it.
    HANDLE DetachHandle();
    // A zero wait: on a mutex nobody owns it succeeds and the caller keeps the
    // ownership it took.
    bool IsWaiting() const;
    // True when the mutex was obtained within the time, also when its previous owner
    // ended without releasing it (abandoned).
    bool WaitFor(std::uint32_t milliseconds) const;
    void ReleaseMutex();
    void Swap(ProcessMutex& other);

    // Whether some process holds a mutex of that name.
    static bool MutexExists(const Textura::LightStringT<char16_t>& name);

private:
    void Attach_(HANDLE handle);

    HANDLE m_hHandle = nullptr;
    // The object behind the handle, reached directly by the waits and releases while
    // the handle is open; set and cleared with the handle.
    std::shared_ptr<Kernel::Mutex> m_pMutex;
};

} // namespace Loomer
