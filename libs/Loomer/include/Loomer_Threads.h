// Thread: the base of every worker thread. A subclass implements Execute; the base
// starts the system thread (held at its start gate until Resume), keeps the object
// alive while it runs, stores an exception that escapes Execute, and offers
// cooperative termination: Terminate sets a flag that the body polls through
// TerminateRequested, and Sleep wakes every 100 ms to look at it.
//
// Every running thread is held by the process-wide registry, which can ask all of
// them to end (TerminateAllThreads) and tell whether any still runs.
//
// A running thread cannot be suspended or killed safely here: Suspend on a running
// thread and forced termination raise "The request is not supported." Priorities
// map to nice values where the process may change them; they read back as set.
//
// Lock order: the registry's mutex before a thread's own mutex, everywhere.
#pragma once

#include <atomic>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <vosk_Closures.h>
#include <vosk_TerminateRequested.h>

#include <cstdint>

namespace Loomer {

using HANDLE = void*;

enum ThreadStateEnum : std::int32_t
{
    stRunning = 0,
    stSuspended = 1,
    stTerminated = 2, // accepted by SetState as a request to terminate
};

enum ThreadPriorityEnum : std::int32_t
{
    tpIdle = 0,         // Windows -15
    tpLowest = 1,       // -2
    tpBelowNormal = 2,  // -1
    tpNormal = 3,       // 0
    tpAboveNormal = 4,  // 1
    tpHighest = 5,      // 2
    tpTimeCritical = 6, // 15
};

struct IKernelObject : public IUnknown
{
    virtual void CloseHandle() = 0;
    virtual HANDLE DuplicateHandle() const = 0;
    virtual HANDLE GetHandle() const = 0;

protected:
    ~IKernelObject() = default;
};

struct IWaitableKernelObject : public IKernelObject
{
    virtual bool IsWaiting() const = 0;
    virtual bool WaitFor(std::uint32_t milliseconds) const = 0;

protected:
    ~IWaitableKernelObject() = default;
};

struct IThread : public IUnknown
{
    virtual void CloseHandle() = 0;
    virtual int CompareID(unsigned id) const = 0;
    virtual int CompareID(const Holdwell::CoPtrC<IThread>& other) const = 0;
    virtual HANDLE DuplicateHandle() const = 0;
    virtual Faulter::ExceptionInfoPtr GetExceptionInfo() const = 0;
    virtual std::uint32_t GetID() const = 0;
    virtual int GetIDHashValue() const = 0;
    virtual HANDLE GetHandle() const = 0;
    virtual ThreadStateEnum GetState() const = 0;
    virtual ThreadPriorityEnum GetPriority() const = 0;
    virtual bool IsTerminated() const = 0;
    virtual bool IsWaiting() const = 0;
    virtual void Resume() = 0;
    virtual void SetPriority(ThreadPriorityEnum priority) = 0;
    virtual void SetState(ThreadStateEnum state) = 0;
    virtual void Suspend() = 0;
    virtual bool Terminate() = 0;
    virtual bool TerminateAndWait(std::uint32_t milliseconds) = 0;
    virtual void TerminateForcibly(std::uint32_t exitCode) = 0;
    virtual bool WaitFor(std::uint32_t milliseconds) const = 0;

protected:
    ~IThread() = default;
};

// The function that starts system threads, shaped like _beginthreadex: it starts
// `procedure(argument)` in a new thread with the creation flags (4: held at the
// start gate), reports the id, stores an exception escaping the procedure as the
// thread's exception information, and returns the handle (null with the last error
// set on failure).
using ThreadProcedure = std::uint32_t (*)(void* argument);
using CreateThreadFunc = HANDLE (*)(void* security, std::uint32_t stackSize, ThreadProcedure procedure,
                                    void* argument, std::uint32_t flags, std::uint32_t* threadId);
extern const CreateThreadFunc DefaultCreateThreadFunc;
// Replaces the current function; returns the previous one.
CreateThreadFunc SetCreateThreadFunc(CreateThreadFunc function);

// The handle a CreateThreadFunc returns, for a caller of the function itself (Thread
// keeps its own), through Windows' calls; failures set the thread's last error (6
// for a handle that is no thread).
inline constexpr std::uint32_t STILL_ACTIVE = 259;
// STILL_ACTIVE until the procedure has returned (also while the thread waits at its
// start gate), then what it returned; false on failure.
bool GetExitCodeThread(HANDLE thread, std::uint32_t* exitCode);
// WAIT_OBJECT_0 (0) once the thread has ended, WAIT_TIMEOUT (0x102) when the time
// ran out first (0xFFFFFFFF: no limit), WAIT_FAILED (0xFFFFFFFF) on failure.
std::uint32_t WaitForSingleObject(HANDLE thread, std::uint32_t milliseconds);
bool CloseHandle(HANDLE thread);

class Thread;
using ThreadPtr = Holdwell::CoPtr<Thread>;

class Thread : public Holdwell::UnknownImplBase,
               public IWaitableKernelObject,
               public IThread,
               public vosk::ITerminateRequested
{
public:
    // Every thread of the system is created suspended and started with Resume.
    explicit Thread(bool createSuspended);

    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void CloseHandle() override;
    HANDLE DuplicateHandle() const override;
    HANDLE GetHandle() const override { return m_hThread; }
    int CompareID(unsigned id) const override;
    int CompareID(const Holdwell::CoPtrC<IThread>& other) const override;
    int CompareID(const Thread& other) const;
    Faulter::ExceptionInfoPtr GetExceptionInfo() const override;
    std::uint32_t GetID() const override { return m_nID; }
    int GetIDHashValue() const override;
    ThreadStateEnum GetState() const override;
    ThreadPriorityEnum GetPriority() const override;
    bool IsTerminated() const override;
    bool IsWaiting() const override;
    void Resume() override;
    void SetPriority(ThreadPriorityEnum priority) override;
    void SetState(ThreadStateEnum state) override;
    void Suspend() override;
    // Asks the thread to end (resuming it when it was never started, so that it can
    // see the request). False when it has finished already.
    bool Terminate() override;
    bool TerminateAndWait(std::uint32_t milliseconds) override;
    void TerminateForcibly(std::uint32_t exitCode) override;
    bool WaitFor(std::uint32_t milliseconds) const override;
    bool TerminateRequested() const override;

    void SetExceptionInfo(Faulter::ExceptionInfoPtr info);
    ThreadPtr Self();
    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

    // For thread bodies: sleeps, returning early once termination is requested.
    void Sleep(std::uint32_t milliseconds);

    void BeforeExecute();
    void AfterExecute();
    void DoExecute();

protected:
    ~Thread() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    virtual void DoAfterExecute() {}
    virtual void DoBeforeExecute() {}
    virtual void Execute() = 0;

    // Called on the thread after AfterExecute; an exception it raises is swallowed.
    vosk::ClosureT<void(Thread*)> OnComplete;

private:
    bool IsRegistered() const;
    void ResumeLocked(bool registered);
    void Finish();

    mutable Holdwell::ThreadMutex m_Mutex{true};
    HANDLE m_hThread = nullptr;
    std::uint32_t m_nID = 0;
    ThreadStateEnum m_State;
    // Set once, by Terminate; read without the lock, so that a thread's step may ask it
    // while holding locks of its own.
    std::atomic<bool> m_bTerminateRequested{false};
    int m_nPhase = 0; // 0 not started, 1 executing, 2 finished
    mutable Holdwell::ThreadMutex m_ExceptionMutex{true};
    Faulter::ExceptionInfoPtr m_pExceptionInfo;
};

void TerminateAllThreads(std::uint32_t milliseconds, bool forcibly);
bool IsAnyThreadRunning();
std::uint32_t _GetCurrentThreadId();

} // namespace Loomer

PLATFORM_DEFINE_UUID(Loomer::IKernelObject, 0xCFEE9B4A, 0xA53A, 0x4EB0, 0xAB, 0x84, 0xAD, 0x11, 0xD6, 0xEA,
                     0x46, 0xE6);
PLATFORM_DEFINE_UUID(Loomer::IWaitableKernelObject, 0xFC22FEA8, 0x0A0F, 0x4948, 0xB7, 0xE9, 0x36, 0xC4, 0xB6,
                     0xEC, 0x3F, 0x9E);
PLATFORM_DEFINE_UUID(Loomer::IThread, 0xBB0C24FB, 0x412B, 0x4943, 0xAD, 0x58, 0xB7, 0x34, 0x56, 0xC1, 0xA9,
                     0x97);
PLATFORM_DEFINE_UUID(Loomer::Thread, 0x3BF1BE82, 0x1FF3, 0x4603, 0x8E, 0xD3, 0xA0, 0x2A, 0x36, 0x04, 0x70,
                     0xC8);
