/*
 * Keeps, for one holding thread, a map from each held mutex to the set of threads waiting for it.
 */
#include "Loomtrace_ThreadInfo.h"

#include <Faulter_Errors.h>

namespace Loomtrace {

ThreadSet* ThreadInfo::FindOrAdd(const void* mutex)
{
    std::shared_ptr<ThreadSet> set;
    if (!m_Resources.Lookup(mutex, set)) {
        set = std::make_shared<ThreadSet>();
        m_Resources.Set(mutex, set);
    }
    return set.get();
}

void ThreadInfo::AddBlockedThread(const void* mutex, std::uint32_t waiter)
{
    // BeforeAcquire reaches this for a mutex whose holder is recorded, so the set normally exists
    // already.
    ThreadSet* pBlockedThreads = FindOrAdd(mutex);
    if (pBlockedThreads == nullptr)
        Faulter::ThrowAssertException("pBlockedThreads != 0", "source\\loomtrace_threadinfo", __LINE__);
    if (pBlockedThreads->Contains(waiter))
        Faulter::ThrowAssertException("!pBlockedThreads->Contains(dwLockedThreadId)",
                                      "source\\loomtrace_threadinfo", __LINE__);
    pBlockedThreads->Add(waiter);
}

void ThreadInfo::AddResource(const void* mutex)
{
    // A nested acquisition finds the existing set and keeps its waiters; storing a new set here
    // would lose them.
    FindOrAdd(mutex);
}

const ThreadSet* ThreadInfo::GetBlockedThreads(const void* mutex) const
{
    std::shared_ptr<ThreadSet> set;
    m_Resources.Lookup(mutex, set);
    // Null if the lookup found nothing. RemoveResource ends the life of the set, so finish with
    // the pointer first.
    return set.get(); // the map keeps the set alive
}

void ThreadInfo::RemoveResource(const void* mutex)
{
    m_Resources.Remove(mutex);
}

} // namespace Loomtrace
