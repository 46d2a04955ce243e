/*
 * Wraps kernel events and mutexes in two classes that each own one handle and raise a system error
 * when a create, set, reset, wait or release fails. Copies duplicate the handle and so act on the
 * same kernel object. ProcessMutex also keeps a direct pointer to its mutex, which must always
 * match its handle; waits and releases go through it to skip the handle look-up.
 */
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
bool Obtained(std::uint32_t result)
{
    if (result == platform::WAIT_FAILED)
        Kernel::ThrowLastError();
    return result != platform::WAIT_TIMEOUT;
}

bool Wait(HANDLE handle, std::uint32_t milliseconds)
{
    return Obtained(Kernel::WaitForSingleObject(handle, milliseconds));
}

// A null handle and a failed wait both give false here, where Wait would raise.
bool ZeroWaitTimesOut(HANDLE handle)
{
    if (!handle)
        return false;
    return Kernel::WaitForSingleObject(handle, 0) == platform::WAIT_TIMEOUT;
}

// For the destructors, which must not throw: the result of the close is ignored.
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
    // The duplicate is made first, so a failure leaves this event unchanged. After the swap, the
    // destructor of the copy closes the old handle.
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
    // The temporary NameText lives until the end of the full expression, so its pointer stays
    // valid throughout the call.
    m_hHandle = Kernel::CreateEventW(manualReset, initialState, NameText(name).get());
    Check(m_hHandle != nullptr);
}

void Event::CloseHandle()
{
    if (!m_hHandle)
        return;
    // The member is cleared before the check can throw, so the destructor never closes the same
    // handle again.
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

ProcessMutex::ProcessMutex(const ProcessMutex& other)
{
    Attach_(Duplicate(other.m_hHandle));
}

ProcessMutex& ProcessMutex::operator=(const ProcessMutex& other)
{
    ProcessMutex copy(other);
    Swap(copy);
    return *this;
}

ProcessMutex::~ProcessMutex()
{
    // The direct pointer may be used only while a handle is open, so it goes first.
    m_pMutex.reset();
    CloseQuietly(m_hHandle);
}

void ProcessMutex::Attach_(HANDLE handle)
{
    m_hHandle = handle;
    // A handle that is no mutex keeps the calls by handle, which report it.
    m_pMutex = Kernel::FindMutex(handle);
}

void ProcessMutex::CreateMutexA(const Textura::LightStringT<char16_t>& name, bool initialOwner)
{
    CloseHandle();
    HANDLE handle = Kernel::CreateMutexW(initialOwner, NameText(name).get());
    Check(handle != nullptr);
    // The last error tells whether the name existed; the look-up leaves it alone.
    Attach_(handle);
}

void ProcessMutex::CloseHandle()
{
    if (!m_hHandle)
        return;
    m_pMutex.reset();
    HANDLE handle = std::exchange(m_hHandle, nullptr);
    Check(Kernel::CloseHandle(handle));
}

HANDLE ProcessMutex::DuplicateHandle() const
{
    return Duplicate(m_hHandle);
}

// Ownership passes to the caller, who must close the handle; this object is left empty, and its
// destructor then closes nothing.
HANDLE ProcessMutex::DetachHandle()
{
    m_pMutex.reset();
    return std::exchange(m_hHandle, nullptr);
}

bool ProcessMutex::IsWaiting() const
{
    return ZeroWaitTimesOut(m_hHandle);
}

bool ProcessMutex::WaitFor(std::uint32_t milliseconds) const
{
    // An abandoned mutex counts as obtained on both paths, so the caller gets true and owns it.
    if (m_pMutex)
        return Obtained(Kernel::WaitForMutex(*m_pMutex, milliseconds));
    return Wait(m_hHandle, milliseconds);
}

void ProcessMutex::ReleaseMutex()
{
    Check(m_pMutex ? Kernel::ReleaseMutex(*m_pMutex) : Kernel::ReleaseMutex(m_hHandle));
}

void ProcessMutex::Swap(ProcessMutex& other)
{
    std::swap(m_hHandle, other.m_hHandle);
    // Handle and pointer change places together, or waits would lock one mutex while
    // DuplicateHandle copied another.
    m_pMutex.swap(other.m_pMutex);
}

bool ProcessMutex::MutexExists(const Textura::LightStringT<char16_t>& name)
{
    // The probe creates the mutex if the name is new, without owning it, and closes its handle on
    // return. The last error is read before that close. An empty name makes a private mutex, so
    // the answer is false.
    ProcessMutex probe(name, false);
    return platform::GetLastError() == platform::err::AlreadyExists;
}

} // namespace Loomer
