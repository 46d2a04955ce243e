/*
 * Runs a thread object's body on a system thread and keeps a registry of the threads whose body is
 * under way. A started thread enters ThreadProc, which registers it, runs DoExecute and takes it
 * out again; DoExecute puts phase changes and the completion handler around Execute. Stopping is a
 * request: Terminate sets a flag that the body has to poll. A running reference keeps the object
 * alive from its start to its registration, then the registry's reference takes over. Where both
 * locks are needed, the registry's comes before the thread's own.
 */
#include "Loomer_Threads.h"

#include "Loomer_Kernel.h"
#include "Loomer_Sync.h"

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTraits.h>

#include <platform/syserror.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace Loomer {

// Declared ahead of its body, so that the identifier can be attached at global scope before
// QueryInterface_ asks for it through uuidT.
class Threads;

} // namespace Loomer

PLATFORM_DEFINE_UUID(Loomer::Threads, 0xB40E1EB1, 0x3D5B, 0x4B77, 0x8E, 0x94, 0x66, 0xAA, 0xBB, 0xC6, 0x46,
                     0x21);

namespace Loomer {

namespace {

const char kSource[] = "source\\loomer_threads";

struct PriorityMapping
{
    ThreadPriorityEnum member;
    int windows;
};

// Read in both directions: SetPriority turns tpHighest into 2, and GetPriority turns 2 back into
// tpHighest.
constexpr PriorityMapping kPriorities[] = {
    {tpIdle, -15},      {tpLowest, -2}, {tpBelowNormal, -1},  {tpNormal, 0},
    {tpAboveNormal, 1}, {tpHighest, 2}, {tpTimeCritical, 15},
};

} // namespace

// The registry: every thread from the moment it starts executing until its body
// has ended. The empty-event is signalled exactly while no thread is registered.
class Threads : public Holdwell::UnknownImplBase
{
public:
    using ThreadsPtr = Holdwell::CoPtr<Threads>;

    // The registry, made on first use; none once it has been destroyed (the
    // library is unloading).
    static ThreadsPtr Instance();

    void Add(const ThreadPtr& thread)
    {
        // The insertion and the Reset share one lock with the emptiness test in Remove, so the
        // event cannot stay signalled while a thread is registered.
        Lock lock(this, kSource, __LINE__);
        m_Threads.Set(thread->GetID(), thread);
        m_Empty.Reset();
    }
    bool Contains(std::uint32_t id) const
    {
        Lock lock(this, kSource, __LINE__);
        return m_Threads.Contains(id);
    }
    void Remove(std::uint32_t id)
    {
        // Locals are destroyed in reverse order, so this has to stay above the lock: dropping the
        // last reference runs the thread's destructor.
        ThreadPtr released; // the registry's reference goes after the lock
        Lock lock(this, kSource, __LINE__);
        m_Threads.Lookup(id, released);
        m_Threads.Remove(id);
        if (m_Threads.IsEmpty())
            m_Empty.Set();
    }
    void TerminateAll(std::uint32_t milliseconds, bool forcibly)
    {
        {
            // Terminate calls Contains on this same registry, so the thread holding the mutex
            // enters it again; the mutex has to be re-entrant.
            Lock lock(this, kSource, __LINE__);
            for (Iterator it(&m_Threads); !it.AtEnd(); it.Next())
                it.cref_At().second->Terminate();
        }
        // Waits with the mutex free, since the ending threads need it in Remove to signal the
        // event.
        if (m_Empty.WaitFor(milliseconds) || !forcibly)
            return;
        Lock lock(this, kSource, __LINE__);
        for (Iterator it(&m_Threads); !it.AtEnd(); it.Next())
            it.cref_At().second->TerminateForcibly(1); // raises: a thread cannot be killed safely
    }
    bool AnyRunning() const { return m_Empty.IsWaiting(); }

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

protected:
    ~Threads() override = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, uuidT<Threads>::uuid())) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using Lock = Loomtrace::DbgMTLock<Threads>;
    using Iterator = vosk::HashMapIteratorT<std::uint32_t, ThreadPtr>;

    mutable Holdwell::ThreadMutex m_Mutex{true};
    vosk::HashMapT<std::uint32_t, ThreadPtr> m_Threads;
    // Signalled from the start, because an empty registry has to let TerminateAll return at once
    // and AnyRunning answer false.
    Event m_Empty{true, true};
};

namespace {

// The registry's owning reference, released at unload; afterwards no registry is
// made again.
struct RegistryHolder
{
    std::mutex lock;
    Threads* instance = nullptr;
    bool destroyed = false;

    ~RegistryHolder()
    {
        Threads* registry;
        {
            // The pointer is taken out under the lock but released after it, so the registry's
            // destructor runs with the lock free. A thread that still holds a reference from
            // Instance keeps the registry alive beyond this point.
            std::lock_guard<std::mutex> guard(lock);
            registry = instance;
            instance = nullptr;
            destroyed = true;
        }
        if (registry)
            registry->Release();
    }
};

RegistryHolder g_Registry;

} // namespace

Threads::ThreadsPtr Threads::Instance()
{
    std::lock_guard<std::mutex> guard(g_Registry.lock);
    // The flag tells a registry not made yet from one already gone; without it a late call would
    // make a new one that nothing releases.
    if (!g_Registry.instance && !g_Registry.destroyed)
        g_Registry.instance = new Holdwell::UnknownImplT<Threads>;
    // The caller's reference is added while the guard is still held, so the holder cannot release
    // the registry in between.
    return ThreadsPtr(g_Registry.instance, true);
}

namespace {

// Null stands for the default function, which is substituted where the pointer is used.
std::atomic<CreateThreadFunc> g_CreateThread{nullptr};

// Runs the procedure of a thread started by the default function and keeps the
// exception that escapes it.
class ProcedureCall final : public zunt::IFunctor
{
public:
    ProcedureCall(ThreadProcedure procedure, std::uint32_t& result) : m_Procedure(procedure), m_Result(result)
    {}
    void Invoke(void* argument) const override { m_Result = m_Procedure(argument); }

private:
    ThreadProcedure m_Procedure;
    // Refers to a local of Trampoline, which outlives the call, and lets the const Invoke write
    // its result.
    std::uint32_t& m_Result;
};

std::uint32_t Trampoline(ThreadProcedure procedure, void* argument)
{
    ThreadPtr thread(static_cast<Thread*>(argument), true); // alive until the trampoline ends
    // Stays 0 when the procedure throws, so such a failure shows only in the exception info.
    std::uint32_t result = 0;
    ProcedureCall call(procedure, result);
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecute_(&call, argument, info);
    if (info)
        thread->SetExceptionInfo(info);
    return result;
}

HANDLE DefaultCreateThread(void*, std::uint32_t, ThreadProcedure procedure, void* argument,
                           std::uint32_t flags, std::uint32_t* threadId)
{
    return Kernel::CreateThread([procedure, argument] { return Trampoline(procedure, argument); }, flags,
                                threadId);
}

// The procedure of every Thread: registered while DoExecute runs.
std::uint32_t ThreadProc(void* argument)
{
    auto* thread = static_cast<Thread*>(argument);
    Threads::ThreadsPtr registry = Threads::Instance();
    // With the registry gone the body is not run at all, but the running reference still has to be
    // given back or the object would never be destroyed.
    if (!registry) {
        thread->Release(); // the running reference, never handed to the registry
        return 0;
    }
    // The registry takes its reference before the running one goes. In the other order, a thread
    // whose creator has let go could be destroyed here under a start function that holds no
    // reference of its own.
    registry->Add(ThreadPtr(thread, true));
    thread->Release(); // the running reference
    try {
        thread->DoExecute();
    } catch (...) {
        // A failed thread has to leave the registry too, or the event would never be signalled
        // again. The rethrow lets Trampoline record the exception.
        registry->Remove(thread->GetID());
        throw;
    }
    registry->Remove(thread->GetID());
    return 0;
}

} // namespace

const CreateThreadFunc DefaultCreateThreadFunc = &DefaultCreateThread;

// Passing null brings the default back. The result is never null, so the caller can pass it in
// again later to restore the earlier function.
CreateThreadFunc SetCreateThreadFunc(CreateThreadFunc function)
{
    CreateThreadFunc previous = g_CreateThread.exchange(function);
    return previous ? previous : DefaultCreateThreadFunc;
}

bool GetExitCodeThread(HANDLE thread, std::uint32_t* exitCode)
{
    return Kernel::GetExitCodeThread(thread, exitCode);
}

std::uint32_t WaitForSingleObject(HANDLE thread, std::uint32_t milliseconds)
{
    return Kernel::WaitForSingleObject(thread, milliseconds);
}

bool CloseHandle(HANDLE thread)
{
    return Kernel::CloseHandle(thread);
}

std::uint32_t _GetCurrentThreadId()
{
    return platform::GetCurrentThreadId();
}

// ---- Thread ----

Thread::Thread(bool createSuspended) : m_State(createSuspended ? stSuspended : stRunning)
{
    // Taken before creation, because the new thread may reach its Release in ThreadProc before
    // this constructor goes on. A thread made suspended gets the reference in ResumeLocked
    // instead, so one that is never resumed does not keep itself alive.
    if (!createSuspended)
        AddRef(); // the running reference, held until the thread is registered
    CreateThreadFunc create = g_CreateThread.load();
    m_hThread = (create ? create : DefaultCreateThreadFunc)(
        nullptr, 0, &ThreadProc, this, createSuspended ? Kernel::CREATE_SUSPENDED : 0, &m_nID);
    if (!m_hThread) {
        // Read first, because a later call could overwrite the last error. No thread was started,
        // so the running reference has to be given back here.
        const std::uint32_t code = platform::GetLastError();
        if (!createSuspended)
            Release();
        Kernel::ThrowSysError(code, platform::err::NotEnoughMemory);
    }
}

Thread::~Thread()
{
    if (m_hThread)
        Kernel::CloseHandle(m_hThread); // failures swallowed
}

HRESULT Thread::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IKernelObject>(iid, this, object) ||
        Holdwell::AnswerInterface<IWaitableKernelObject>(iid, this, object) ||
        Holdwell::AnswerInterface<IThread>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::ITerminateRequested>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<Thread>::uuid())) {
        GetUnknown_()->AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void Thread::CloseHandle()
{
    if (!m_hThread)
        return;
    HANDLE handle = m_hThread;
    // Cleared before closing, so that the destructor does not close the handle again even when
    // this call throws.
    m_hThread = nullptr;
    if (!Kernel::CloseHandle(handle))
        Kernel::ThrowLastError();
}

HANDLE Thread::DuplicateHandle() const
{
    HANDLE copy = Kernel::DuplicateHandle(m_hThread);
    if (!copy)
        Kernel::ThrowLastError();
    return copy;
}

int Thread::CompareID(unsigned id) const
{
    // Zero exactly for equal ids; id 8 compared with 12 gives -4.
    return static_cast<int>(m_nID - id);
}

int Thread::CompareID(const Holdwell::CoPtrC<IThread>& other) const
{
    return static_cast<int>(m_nID - other->GetID());
}

int Thread::CompareID(const Thread& other) const
{
    return static_cast<int>(m_nID - other.m_nID);
}

int Thread::GetIDHashValue() const
{
    return vosk::HashTraits<unsigned int>::HashValue(m_nID);
}

ThreadStateEnum Thread::GetState() const
{
    return m_State;
}

ThreadPriorityEnum Thread::GetPriority() const
{
    if (!m_hThread)
        Faulter::ThrowAssertException("m_hThread != NULL", kSource, __LINE__);
    const int priority = Kernel::GetThreadPriority(m_hThread);
    if (priority == Kernel::THREAD_PRIORITY_ERROR_RETURN)
        Kernel::ThrowLastError();
    for (const PriorityMapping& mapping : kPriorities) {
        if (mapping.windows == priority)
            return mapping.member;
    }
    // A level that the table does not list, such as 3, reads as tpNormal.
    return tpNormal;
}

void Thread::SetPriority(ThreadPriorityEnum priority)
{
    if (!m_hThread)
        Faulter::ThrowAssertException("m_hThread != NULL", kSource, __LINE__);
    int windows = 0;
    for (const PriorityMapping& mapping : kPriorities) {
        if (mapping.member == priority)
            windows = mapping.windows;
    }
    if (!Kernel::SetThreadPriority(m_hThread, windows))
        Kernel::ThrowLastError();
}

bool Thread::IsTerminated() const
{
    const std::uint32_t result = Kernel::WaitForSingleObject(m_hThread, 0);
    if (result == platform::WAIT_FAILED)
        Kernel::ThrowLastError();
    return result == platform::WAIT_OBJECT_0;
}

bool Thread::IsWaiting() const
{
    return m_hThread && Kernel::WaitForSingleObject(m_hThread, 0) == platform::WAIT_TIMEOUT;
}

bool Thread::WaitFor(std::uint32_t milliseconds) const
{
    const std::uint32_t result = Kernel::WaitForSingleObject(m_hThread, milliseconds);
    if (result == platform::WAIT_FAILED)
        Kernel::ThrowLastError();
    // A failed wait has already been raised, so true means that the thread ended in time; with 0
    // ms this only polls.
    return result != platform::WAIT_TIMEOUT;
}

// The registry is asked before the thread's own mutex is taken, so that no thread
// ever waits for the registry while holding its own mutex (TerminateAllThreads
// takes them the other way round).
bool Thread::IsRegistered() const
{
    Threads::ThreadsPtr registry = Threads::Instance();
    return registry && registry->Contains(m_nID);
}

void Thread::ResumeLocked(bool registered)
{
    if (m_State != stSuspended)
        return;
    // A thread not registered yet still has its pass through ThreadProc ahead, which releases this
    // reference. One suspended in mid-run is already held by the registry, and an extra reference
    // would never be given back.
    if (!registered)
        AddRef(); // the running reference
    if (Kernel::ResumeThread(m_hThread) == static_cast<std::uint32_t>(-1)) {
        if (!registered)
            Release();
        Kernel::ThrowLastError();
    }
    m_State = stRunning;
}

void Thread::Resume()
{
    const bool registered = IsRegistered();
    Loomtrace::DbgMTLock<Thread> lock(this, kSource, __LINE__);
    ResumeLocked(registered);
}

void Thread::Suspend()
{
    Loomtrace::DbgMTLock<Thread> lock(this, kSource, __LINE__);
    if (m_State != stRunning)
        return;
    if (Kernel::SuspendThread(m_hThread) == static_cast<std::uint32_t>(-1))
        Kernel::ThrowLastError();
    m_State = stSuspended;
}

bool Thread::Terminate()
{
    const bool registered = IsRegistered();
    Loomtrace::DbgMTLock<Thread> lock(this, kSource, __LINE__);
    // Phase 2 means that Execute has ended, so there is nothing left to stop.
    if (m_nPhase == 2)
        return false;
    // Set before resuming, since a suspended thread cannot poll the flag. A thread that was never
    // started still runs Execute, but with the flag already set.
    m_bTerminateRequested = true;
    ResumeLocked(registered);
    return true;
}

void Thread::SetState(ThreadStateEnum newValue)
{
    switch (newValue) {
    case stRunning:
        Resume();
        break;
    case stSuspended:
        Suspend();
        break;
    case stTerminated:
        // Only asks the thread to end and does not wait for it.
        Terminate();
        break;
    default:
        Faulter::ThrowAssertException("newValue == stTerminated", kSource, __LINE__);
    }
}

bool Thread::TerminateAndWait(std::uint32_t milliseconds)
{
    // Keeps the object, and with it the handle being waited on, alive while the ending thread
    // drops its references.
    ThreadPtr self = Self();
    // False covers both a timeout and a thread already in phase 2, which is not waited for.
    return Terminate() ? WaitFor(milliseconds) : false;
}

void Thread::TerminateForcibly(std::uint32_t exitCode)
{
    if (!Kernel::TerminateThread(m_hThread, exitCode))
        Kernel::ThrowLastError();
}

bool Thread::TerminateRequested() const
{
    return m_bTerminateRequested.load();
}

Faulter::ExceptionInfoPtr Thread::GetExceptionInfo() const
{
    Loomtrace::DbgThreadMutexLock lock(&m_ExceptionMutex, kSource, __LINE__);
    return m_pExceptionInfo;
}

void Thread::SetExceptionInfo(Faulter::ExceptionInfoPtr info)
{
    Loomtrace::DbgThreadMutexLock lock(&m_ExceptionMutex, kSource, __LINE__);
    m_pExceptionInfo = info;
}

ThreadPtr Thread::Self()
{
    return ThreadPtr(this, true);
}

// Sleeps in slices of 100 ms on the steady clock; the total follows the clock, not
// the count of slices.
void Thread::Sleep(std::uint32_t milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    Clock::time_point now = Clock::now();
    // For 250 ms this makes two slices, and sleep_until covers what is left of the last 50. A stop
    // request is noticed when the current slice ends; slices that overrun make the clock test end
    // the loop early.
    for (std::uint32_t slices = milliseconds / 100; slices > 0 && now < end; --slices) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (TerminateRequested())
            return;
        now = Clock::now();
    }
    if (TerminateRequested())
        return;
    if (now < end)
        std::this_thread::sleep_until(end);
}

void Thread::BeforeExecute()
{
    // The hook runs before the lock is taken, so it does not block other users of the thread's
    // mutex.
    DoBeforeExecute();
    Loomtrace::DbgMTLock<Thread> lock(this, kSource, __LINE__);
    m_nPhase = 1;
}

void Thread::AfterExecute()
{
    {
        // The phase changes before the hook runs, so Terminate already answers false during
        // DoAfterExecute and OnComplete.
        Loomtrace::DbgMTLock<Thread> lock(this, kSource, __LINE__);
        m_nPhase = 2;
    }
    DoAfterExecute();
}

void Thread::DoExecute()
{
    // Stands outside the try, so when the hook throws, neither Finish nor the completion handler
    // runs.
    BeforeExecute();
    try {
        Execute();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

void Thread::Finish()
{
    // This runs on the thread itself and before Remove, so IsAnyThreadRunning is still true inside
    // a completion handler.
    AfterExecute();
    if (!OnComplete.IsEmpty()) {
        try {
            OnComplete(this);
        } catch (...) {
            // a completion handler's failure does not concern the thread
        }
    }
}

// Called from a registered thread, the wait lasts its full time, because the caller stays
// registered until its own body ends.
void TerminateAllThreads(std::uint32_t milliseconds, bool forcibly)
{
    if (Threads::ThreadsPtr registry = Threads::Instance())
        registry->TerminateAll(milliseconds, forcibly);
}

bool IsAnyThreadRunning()
{
    Threads::ThreadsPtr registry = Threads::Instance();
    return registry && registry->AnyRunning();
}

} // namespace Loomer
