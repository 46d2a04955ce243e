/*
 * Records which thread holds and which thread waits for a traced mutex, and raises in a thread
 * whose next wait would close a cycle, before it blocks. DbgAcquire surrounds the real Acquire
 * with BeforeAcquire, which checks and records the wait, and AfterAcquire, which records the hold;
 * DbgRelease calls BeforeRelease ahead of the real Release. The tables of holders, threads and
 * waits must agree with one another, so they are read and changed under m_Mutex. Report walks them
 * to build the XML, both for a raised deadlock and for GetThreadLocksXML.
 */
#include "Loomtrace_ThreadDebugger.h"

#include "Loomtrace_Report.h"
#include "Loomtrace_ThreadInfo.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <vosk_Arrays.h>

#include <platform/thread.h>

#include <algorithm>

namespace Loomtrace {

namespace {

std::atomic<bool> g_bEnabled{false};

const char kSource[] = "source\\loomtrace_threaddebugger";

// Callers pass their own __LINE__, so the assertion names the failed check and not this helper.
[[noreturn]] void Fail(const char* condition, int line)
{
    Faulter::ThrowAssertException(condition, kSource, line);
}

Chronel::DateTime LocalNow()
{
    return Chronel::DateTime::Now();
}

class ThreadDebugger : public Holdwell::UnknownImplBase, public IThreadDebugger
{
public:
    void AfterAcquire(const void* mutex, const void* owner, const char* file, int line) override;
    void BeforeAcquire(const void* mutex, const char* file, int line) override;
    Textura::StringT<char> GetThreadLocksXML() const override;
    void BeforeRelease(const void* mutex, const void* owner) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IThreadDebugger>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // COM callers expect a null out pointer together with E_NOINTERFACE.
        return E_NOINTERFACE;
    }

private:
    // Null means that no hold of the mutex is recorded, since BeforeRelease drops the entry with
    // its last lock. Use the result under m_Mutex and not after that entry is removed.
    ResInfo* FindResource(const void* mutex) const;
    ThreadInfo& ThreadRecord(std::uint32_t thread);
    bool WaitsFor(std::uint32_t waiter, std::uint32_t target) const;
    Textura::StringT<char> Report(const ThreadBlockInfo* pending, std::uint32_t current) const;

    // Mutable because the const GetThreadLocksXML has to lock it too.
    mutable Holdwell::ThreadMutex m_Mutex{true};
    vosk::HashMapT<const void*, std::shared_ptr<ResInfo>> m_Resources;
    vosk::HashMapT<std::uint32_t, std::shared_ptr<ThreadInfo>> m_Threads;
    // Keyed by the waiting thread. A blocked thread waits for one mutex at a time, so one entry
    // per thread is enough.
    vosk::HashMapT<std::uint32_t, ThreadBlockInfo> m_Waits;
    std::atomic<int> m_nSequence{0};
};

ResInfo* ThreadDebugger::FindResource(const void* mutex) const
{
    std::shared_ptr<ResInfo> info;
    m_Resources.Lookup(mutex, info);
    return info.get(); // the table keeps it alive
}

ThreadInfo& ThreadDebugger::ThreadRecord(std::uint32_t thread)
{
    std::shared_ptr<ThreadInfo> info;
    if (!m_Threads.Lookup(thread, info)) {
        info = std::make_shared<ThreadInfo>();
        m_Threads.Set(thread, info);
    }
    return *info;
}

// The chains of the wait table have no cycles (the thread that would close one
// raises instead of recording its wait), so the walk ends.
bool ThreadDebugger::WaitsFor(std::uint32_t waiter, std::uint32_t target) const
{
    ThreadBlockInfo block;
    // With waits 1 -> 2 and 2 -> 3, WaitsFor(1, 3) looks up 1, moves on to 2 and finds 3 there:
    // true. WaitsFor(3, 1) finds no entry for 3 and returns false at once.
    for (std::uint32_t thread = waiter; m_Waits.Lookup(thread, block); thread = block.blockingThread) {
        if (block.blockingThread == target)
            return true;
    }
    return false;
}

// Runs before the thread can block. A refused wait raises before either table is changed and
// before DbgAcquire reaches the real Acquire, so it leaves no record behind and the mutex
// untouched.
void ThreadDebugger::BeforeAcquire(const void* mutex, const char* file, int line)
{
    Holdwell::ThreadMutexLock lock(&m_Mutex, kSource, __LINE__);
    const std::uint32_t current = platform::GetCurrentThreadId();
    const ResInfo* pResInfo = FindResource(mutex);
    if (!pResInfo)
        return; // nobody holds it
    const std::uint32_t owner = pResInfo->GetOwnerThreadId();
    // Without this exit the thread would be entered as waiting for itself, and a later WaitsFor
    // that reached it could walk that loop forever.
    if (owner == current)
        return; // taken again by its holder
    ThreadBlockInfo wait{owner, file, line, LocalNow()};
    // The owner is about to block this thread, so a chain from the owner back to this thread means
    // that the new wait would complete a cycle.
    if (WaitsFor(owner, current)) {
        Textura::StringT<char> text("Deadlock detected.\r\n\r\n");
        text += Report(&wait, current);
        Faulter::ThrowException_(text.c_str(), text.Length());
    }
    // The same wait is stored from both ends: the owner's set lets BeforeRelease find the waits to
    // erase, and m_Waits lets WaitsFor follow the chain. Changing one without the other breaks the
    // pair.
    ThreadRecord(owner).AddBlockedThread(mutex, current);
    m_Waits.Set(current, wait);
}

// Runs with the mutex already taken, so the caller is its holder. The first acquisition creates
// the record; a nested one finds it and adds another LockInfo to the same bag.
void ThreadDebugger::AfterAcquire(const void* mutex, const void* owner, const char* file, int line)
{
    Holdwell::ThreadMutexLock lock(&m_Mutex, kSource, __LINE__);
    const std::uint32_t dwCurrentThreadId = platform::GetCurrentThreadId();
    ResInfo* pResInfo = FindResource(mutex);
    if (!pResInfo) {
        auto info = std::make_shared<ResInfo>();
        info->resource = mutex;
        info->ownerThread = dwCurrentThreadId;
        m_Resources.Set(mutex, info);
        pResInfo = FindResource(mutex);
    }
    if (pResInfo == nullptr)
        Fail("pResInfo != 0", __LINE__);
    // Holds as long as a holder's record is removed before its mutex is let go, which is the order
    // DbgRelease keeps.
    if (dwCurrentThreadId != pResInfo->GetOwnerThreadId())
        Fail("dwCurrentThreadId == pResInfo->GetOwnerThreadId()", __LINE__);
    pResInfo->locks.Add(LockInfo{owner, file, line, LocalNow(), ++m_nSequence});
    ThreadRecord(dwCurrentThreadId).AddResource(mutex);
}

// Must run while the mutex is still held. If the real release came first, the next holder could
// reach AfterAcquire, find the old owner in the record and fail its ownership check.
void ThreadDebugger::BeforeRelease(const void* mutex, const void* owner)
{
    Holdwell::ThreadMutexLock lock(&m_Mutex, kSource, __LINE__);
    const std::uint32_t dwCurrentThreadId = platform::GetCurrentThreadId();
    ResInfo* pResInfo = FindResource(mutex);
    // A mutex taken while the tracer was off has no record, so there is nothing to undo.
    if (!pResInfo)
        return;
    const std::uint32_t dwResLockOwnerThreadId = pResInfo->GetOwnerThreadId();
    if (dwResLockOwnerThreadId != dwCurrentThreadId)
        Fail("dwResLockOwnerThreadId == dwCurrentThreadId", __LINE__);
    // The address alone is enough to find the record, because LockInfo compares nothing but owner.
    // With an outer and an inner lock on one mutex, removing the inner leaves a count of 1 and the
    // function stops below.
    pResInfo->locks.Remove(LockInfo{owner});
    if (pResInfo->locks.GetCount() > 0)
        return; // still held through other scoped locks

    std::shared_ptr<ResInfo> keep;
    m_Resources.Lookup(mutex, keep);
    m_Resources.Remove(mutex);
    ThreadInfo& thread = ThreadRecord(dwResLockOwnerThreadId);
    // These waits name this thread as the blocker, which ends with the release. They are erased
    // before RemoveResource, which drops the set being iterated.
    if (const ThreadSet* waiters = thread.GetBlockedThreads(mutex)) {
        for (ThreadSet::Iterator it = waiters->GetFirst(); !it.AtEnd(); it.Next())
            m_Waits.Remove(it.cref_At());
    }
    thread.RemoveResource(mutex);
    // Dropping the empty record keeps threads without traced mutexes out of the report. The
    // reference `thread` must not be used after this.
    if (thread.IsEmpty())
        m_Threads.Remove(dwResLockOwnerThreadId);
}

Textura::StringT<char> ThreadDebugger::GetThreadLocksXML() const
{
    Holdwell::ThreadMutexLock lock(&m_Mutex, kSource, __LINE__);
    // Without a refused wait, recorded waits are written as "Wait" and no "Deadlock" element
    // appears.
    return Report(nullptr, platform::GetCurrentThreadId());
}

// The report (held under the tracer's lock):
//
//   <ThreadLocks>
//     <Thread ID="0x1A2B">                       one per thread holding traced mutexes
//       <Lock Time FileName Line/>               its acquisitions, oldest first
//       <Wait|Deadlock Time FileName Line BlockingThreadID/>   its recorded wait
//       <Deadlock .../>                          the refused wait, on the raising thread
//     </Thread>
//   </ThreadLocks>
//
// A recorded wait is a "Deadlock" when a refused wait is reported and the waiter's
// chain of waits leads to the raising thread.
Textura::StringT<char> ThreadDebugger::Report(const ThreadBlockInfo* pending, std::uint32_t current) const
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    // The XML writer sends its text into `memory`, from which the finished report is read at the
    // end, after the root element is closed.
    vosk::IXMLWriteStreamPtr xml =
        vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001);
    xml->OpenElement(u"ThreadLocks");
    // Iterates over holders, so a thread that waits but holds no traced mutex gets no element,
    // although its wait still counts in WaitsFor.
    for (vosk::HashMapIteratorT<std::uint32_t, std::shared_ptr<ThreadInfo>> thread(&m_Threads);
         !thread.AtEnd(); thread.Next()) {
        const std::uint32_t id = thread.cref_At().first;
        vosk::ArrayT<LockInfo> locks;
        for (vosk::HashMapKeyIteratorT<const void*, std::shared_ptr<ThreadSet>> mutex(
                 &thread.cref_At().second->GetResources());
             !mutex.AtEnd(); mutex.Next()) {
            const ResInfo* res = FindResource(mutex.cref_Key());
            if (!res)
                continue;
            for (HashBag_LockInfo::Iterator it = res->locks.GetFirst(); !it.AtEnd(); it.Next())
                locks.Add(it.cref_At());
        }
        // The locks were gathered mutex by mutex, in table order; the sequence number restores the
        // order in which they were taken.
        std::sort(locks.GetData(), locks.GetData() + locks.Count(),
                  [](const LockInfo& a, const LockInfo& b) { return a.sequence < b.sequence; });

        xml->OpenElement(u"Thread");
        xml->WriteAttribute(u"ID", ThreadIdText(id));
        for (int i = 0; i < locks.Count(); ++i) {
            xml->OpenElement(u"Lock");
            WriteWhere(*xml, locks[i].time, locks[i].file, locks[i].line);
            xml->CloseElement();
        }
        ThreadBlockInfo wait;
        if (m_Waits.Lookup(id, wait)) {
            // If thread 2 raises while 0 waits for 1, 1 for 2 and 3 for 0, the chains from 0, 1
            // and 3 reach 2, so those three waits are marked "Deadlock", even though 3 is outside
            // the ring.
            xml->OpenElement(pending && WaitsFor(id, current) ? u"Deadlock" : u"Wait");
            WriteWhere(*xml, wait.time, wait.file, wait.line);
            xml->WriteAttribute(u"BlockingThreadID", ThreadIdText(wait.blockingThread));
            xml->CloseElement();
        }
        // The refused wait is not in m_Waits, so it is written from `pending`. The raising thread
        // has an element to carry it, because a cycle needs it to hold a mutex that another thread
        // waits for.
        if (pending && id == current) {
            xml->OpenElement(u"Deadlock");
            WriteWhere(*xml, pending->time, pending->file, pending->line);
            xml->WriteAttribute(u"BlockingThreadID", ThreadIdText(pending->blockingThread));
            xml->CloseElement();
        }
        xml->CloseElement();
    }
    xml->CloseElement();
    return memory->GetString();
}

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
Holdwell::ThreadMutex& LibraryMutex()
{
    static Holdwell::ThreadMutex mutex(true);
    return mutex;
}

std::atomic<IThreadDebugger*> g_pDebugger{nullptr};

// Keeps the tracer's one reference until the library unloads.
struct DebuggerHolder
{
    ~DebuggerHolder()
    {
        if (IThreadDebugger* debugger = g_pDebugger.exchange(nullptr))
            debugger->Release();
    }
} g_DebuggerHolder;

} // namespace

// Gives the flag a name outside this file; both names refer to the same atomic.
std::atomic<bool>& bThreadDebuggerEnabled = g_bEnabled;

void SetThreadDebuggerEnabled(bool enabled)
{
    // Relaxed order is enough because the flag publishes no other data.
    g_bEnabled.store(enabled, std::memory_order_relaxed);
}

IThreadDebuggerPtr GetThreadDebugger()
{
    IThreadDebugger* debugger = g_pDebugger.load(std::memory_order_acquire);
    if (!debugger) {
        Holdwell::ThreadMutexLock lock(&LibraryMutex(), kSource, __LINE__);
        // Another thread may have created the tracer between the first load and this lock; without
        // the second look there could be two tracers with separate tables. The release store pairs
        // with the acquire loads, so a thread that sees the pointer also sees the constructed
        // object.
        debugger = g_pDebugger.load(std::memory_order_acquire);
        if (!debugger) {
            debugger = new Holdwell::UnknownImplT<ThreadDebugger>;
            g_pDebugger.store(debugger, std::memory_order_release);
        }
    }
    return IThreadDebuggerPtr(Holdwell::CoPtr<IUnknown>(debugger, true));
}

void DbgAcquire(Holdwell::ThreadMutex* mutex, const void* owner, const char* file, int line)
{
    // A null argument means that the mutex is not taken at all. DbgRelease makes the same test, so
    // such a pair stays balanced.
    if (!mutex || !owner)
        return;
    if (!IsThreadDebuggerEnabled()) {
        mutex->Acquire();
        return;
    }
    IThreadDebuggerPtr debugger = GetThreadDebugger();
    debugger->BeforeAcquire(mutex, file, line);
    // The tracer's own lock is not held here, as BeforeAcquire gave it up on return. Otherwise the
    // holder could not enter BeforeRelease, and this wait would not end.
    mutex->Acquire();
    debugger->AfterAcquire(mutex, owner, file, line);
}

void DbgRelease(Holdwell::ThreadMutex* mutex, const void* owner)
{
    if (!mutex || !owner)
        return;
    if (IsThreadDebuggerEnabled())
        GetThreadDebugger()->BeforeRelease(mutex, owner);
    mutex->Release();
}

} // namespace Loomtrace
