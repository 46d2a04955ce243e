#include "Loomer_Sync.h"

#include "Loomer_Kernel.h"

#include <Faulter_Errors.h>
#include <Textura_String.h>

#include <platform/syserror.h>

#include <utility>

namespace Loomer {

namespace {

void Check(bool ok)
{
    if (!ok)
        Kernel::ThrowLastError();
}

HANDLE Duplicate(HANDLE handle)
{
    HANDLE copy = Kernel::DuplicateHandle(handle);
    Check(copy != nullptr);
    return copy;
}

// WAIT_OBJECT_0 and WAIT_ABANDONED both count as obtained.
bool Wait(HANDLE handle, std::uint32_t milliseconds)
{
    const std::uint32_t result = Kernel::WaitForSingleObject(handle, milliseconds);
    if (result == platform::WAIT_FAILED)
        Kernel::ThrowLastError();
    return result != platform::WAIT_TIMEOUT;
}

bool ZeroWaitTimesOut(HANDLE handle)
{
    if (!handle)
        return false;
    return Kernel::WaitForSingleObject(handle, 0) == platform::WAIT_TIMEOUT;
}

void CloseQuietly(HANDLE handle)
{
    if (handle)
        Kernel::CloseHandle(handle);
}

// A zero-terminated copy of the name; null for the empty name.
struct NameText
{
    explicit NameText(const Textura::LightStringT<char16_t>& name) : text(name) {}
    const char16_t* get() const { return text.IsEmpty() ? nullptr : text.c_str(); }
    Textura::StringT<char16_t> text;
};

} // namespace

// ---- Event ----

Event::Event(bool initialState, bool manualReset)
{
    CreateEventA(Textura::LightStringT<char16_t>(), initialState, manualReset);
}

Event::Event(const Textura::LightStringT<char16_t>& name, bool initialState, bool manualReset)
{
    CreateEventA(name, initialState, manualReset);
}

Event::Event(const Event& other) : m_hHandle(Duplicate(other.m_hHandle)) {}

Event& Event::operator=(const Event& other)
{
    Event copy(other);
    Swap(copy);
    return *this;
}

Event::~Event()
{
    CloseQuietly(m_hHandle);
}

void Event::CreateEventA(const Textura::LightStringT<char16_t>& name, bool initialState, bool manualReset)
{
    CloseHandle();
    m_hHandle = Kernel::CreateEventW(manualReset, initialState, NameText(name).get());
    Check(m_hHandle != nullptr);
}

void Event::CloseHandle()
{
    if (!m_hHandle)
        return;
    HANDLE handle = std::exchange(m_hHandle, nullptr);
    Check(Kernel::CloseHandle(handle));
}

HANDLE Event::DuplicateHandle() const
{
    return Duplicate(m_hHandle);
}

void Event::Set()
{
    Check(Kernel::SetEvent(m_hHandle));
}

void Event::Reset()
{
    Check(Kernel::ResetEvent(m_hHandle));
}

bool Event::WaitFor(std::uint32_t milliseconds) const
{
    return Wait(m_hHandle, milliseconds);
}

bool Event::IsWaiting() const
{
    return ZeroWaitTimesOut(m_hHandle);
}

void Event::Swap(Event& other)
{
    std::swap(m_hHandle, other.m_hHandle);
}

// ---- ProcessMutex ----

ProcessMutex::ProcessMutex(bool initialOwner)
{
    CreateMutexA(Textura::LightStringT<char16_t>(), initialOwner);
}

ProcessMutex::ProcessMutex(const Textura::LightStringT<char16_t>& name, bool initialOwner)
{
    CreateMutexA(name, initialOwner);
}

ProcessMutex::ProcessMutex(const ProcessMutex& other) : m_hHandle(Duplicate(other.m_hHandle)) {}

ProcessMutex& ProcessMutex::operator=(const ProcessMutex& other)
{
    ProcessMutex copy(other);
    Swap(copy);
    return *this;
}

ProcessMutex::~ProcessMutex()
{
    CloseQuietly(m_hHandle);
}

void ProcessMutex::CreateMutexA(const Textura::LightStringT<char16_t>& name, bool initialOwner)
{
    CloseHandle();
    m_hHandle = Kernel::CreateMutexW(initialOwner, NameText(name).get());
    Check(m_hHandle != nullptr);
}

void ProcessMutex::CloseHandle()
{
    if (!m_hHandle)
        return;
    HANDLE handle = std::exchange(m_hHandle, nullptr);
    Check(Kernel::CloseHandle(handle));
}

HANDLE ProcessMutex::DuplicateHandle() const
{
    return Duplicate(m_hHandle);
}

HANDLE ProcessMutex::DetachHandle()
{
    return std::exchange(m_hHandle, nullptr);
}

bool ProcessMutex::IsWaiting() const
{
    return ZeroWaitTimesOut(m_hHandle);
}

bool ProcessMutex::WaitFor(std::uint32_t milliseconds) const
{
    return Wait(m_hHandle, milliseconds);
}

void ProcessMutex::ReleaseMutex()
{
    Check(Kernel::ReleaseMutex(m_hHandle));
}

void ProcessMutex::Swap(ProcessMutex& other)
{
    std::swap(m_hHandle, other.m_hHandle);
}

bool ProcessMutex::MutexExists(const Textura::LightStringT<char16_t>& name)
{
    ProcessMutex probe(name, false);
    return platform::GetLastError() == platform::err::AlreadyExists;
}

} // namespace Loomer
