// The records of the lock tracer: who holds which traced mutex through which scoped
// locks, and who waits for whom. Internal to the library; every access happens
// under the tracer's own lock.
#pragma once

#include <Chronel_DateTime.h>
#include <vosk_HashBags.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>

#include <cstdint>
#include <memory>

namespace Loomtrace {

// One recorded acquisition. The scoped lock's address is the record's identity:
// hash and equality look at nothing else.
struct LockInfo
{
    const void* owner = nullptr;
    const char* file = nullptr;
    int line = -1;
    Chronel::DateTime time; // local time of the record
    int sequence = -1;      // process-wide order of the records, from 1

    int GetHashValue() const { return vosk::Private::DefaultHashValue(owner); }
    bool operator==(const LockInfo& other) const { return owner == other.owner; }
};

using HashBag_LockInfo = vosk::HashBag<LockInfo>;

// One traced mutex and the acquisitions of its holder.
struct ResInfo
{
    const void* resource = nullptr;
    std::uint32_t ownerThread = 0;
    HashBag_LockInfo locks;

    std::uint32_t GetOwnerThreadId() const { return ownerThread; }
};

// What a waiting thread waits for.
struct ThreadBlockInfo
{
    std::uint32_t blockingThread = static_cast<std::uint32_t>(-1);
    const char* file = nullptr;
    int line = -1;
    Chronel::DateTime time;
};

using ThreadSet = vosk::HashTableT<std::uint32_t>;

// One thread that holds traced mutexes: each of them with the threads waiting for it.
class ThreadInfo
{
public:
    using Resources = vosk::HashMapT<const void*, std::shared_ptr<ThreadSet>>;

    ThreadInfo() = default;
    ThreadInfo(const ThreadInfo&) = delete;
    ThreadInfo& operator=(const ThreadInfo&) = delete;

    // Records `waiter` as waiting for `mutex`; a waiter recorded twice is a broken
    // invariant.
    void AddBlockedThread(const void* mutex, std::uint32_t waiter);
    void AddResource(const void* mutex);
    // The waiters of `mutex`, or null when the thread does not hold it.
    const ThreadSet* GetBlockedThreads(const void* mutex) const;
    void RemoveResource(const void* mutex);
    bool IsEmpty() const { return m_Resources.IsEmpty(); }
    const Resources& GetResources() const { return m_Resources; }

private:
    ThreadSet* FindOrAdd(const void* mutex);

    Resources m_Resources;
};

} // namespace Loomtrace
