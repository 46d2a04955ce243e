// PoolT: the registry of the objects of one kind that are alive at a moment, found by
// key; the identity map through which one key is never represented by two objects.
// An object belongs to at most one pool through the PoolLinkT it carries: it joins
// when it is made and leaves when its link is destroyed, so the pool never owns or
// keeps anything alive, and a pool must outlive the objects registered in it. The
// registry hashes the object by its key as it leaves, so the key must still be
// readable when the link is destroyed.
//
// The traits give the object type, the hash traits of the registry (which hash and
// compare object addresses by the objects' keys), and the mutex and lock guard. With
// the default traits the mutex is Holdwell::FakeMutex: the owner serialises access.
// Moves between two pools lock them in the order of their addresses, lower first.
#pragma once

#include "vosk_Assert.h"
#include "vosk_Closures.h"
#include "vosk_HashTables.h"

#include <Holdwell_MultiThreading.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace vosk {
namespace Pools {

// T is the objects' counted pointer type (for example a Holdwell::RefPtr).
template <class T>
struct PoolTraits_Default
{
    using Object = std::remove_const_t<std::remove_pointer_t<decltype(std::declval<const T&>().Get())>>;
    using HashTraits = HashTableTraits_Default<Object>;
    using Mutex = Holdwell::FakeMutex;
    using Lock = Holdwell::FakeMutexLock; // Lock(mutex, file, line)
};

template <class T, class Traits>
class PoolT;

// A scoped lock of one pool's mutex, or nothing for no pool.
template <class T, class Traits = PoolTraits_Default<T>>
class PoolLockT
{
public:
    PoolLockT(const PoolT<T, Traits>* pPool, const char* file, int line)
    {
        if (pPool)
            m_Lock.emplace(pPool->m_Mutex, file, line);
    }
    PoolLockT(const PoolLockT&) = delete;
    PoolLockT& operator=(const PoolLockT&) = delete;

private:
    std::optional<typename Traits::Lock> m_Lock;
};

template <class T, class Traits = PoolTraits_Default<T>>
class PoolLinkT
{
public:
    using Object = typename Traits::Object;
    using Pool = PoolT<T, Traits>;

    explicit PoolLinkT(Object* pObject) : m_pObject(pObject) {}
    PoolLinkT(const PoolLinkT&) = delete;
    PoolLinkT& operator=(const PoolLinkT&) = delete;
    // The object leaves its pool.
    ~PoolLinkT() { SetPool(nullptr); }

    Object* GetObject() const { return m_pObject; }
    Pool* GetPool() const { return m_pPool; }

    // From the current pool (which must be pExpected when that is given) to pNew.
    // False, with nothing changed, when the expectation fails or the object is
    // already in pNew.
    bool MoveTo(Pool* pExpected, Pool* pNew)
    {
        if (pExpected && pExpected != m_pPool)
            return false;
        if (m_pPool == pNew)
            return false;
        Pool* first = m_pPool;
        Pool* second = pNew;
        if (first && second && std::less<Pool*>()(second, first))
            std::swap(first, second);
        PoolLockT<T, Traits> firstLock(first, "vosk_Pools", 331);
        PoolLockT<T, Traits> secondLock(second, "vosk_Pools", 332);
        if (Pool* old = m_pPool) {
            m_pPool = nullptr;
            old->m_Objects.Remove(m_pObject);
            old->OnRemove(m_pObject);
        }
        // Registered before the link names the pool: an object that could not be
        // registered (the table raised) is in no pool, and never leaves one it was
        // not in.
        if (pNew) {
            pNew->m_Objects.Add(m_pObject);
            m_pPool = pNew;
            pNew->OnAdd(m_pObject);
        }
        return true;
    }
    // From whatever pool the object is in.
    bool SetPool(Pool* pNew) { return MoveTo(nullptr, pNew); }

private:
    Object* m_pObject;
    Pool* m_pPool = nullptr;
};

template <class T, class Traits = PoolTraits_Default<T>>
class PoolT
{
public:
    using Object = typename Traits::Object;
    using Link = PoolLinkT<T, Traits>;

    PoolT() : m_Mutex(true) {}
    PoolT(const PoolT&) = delete;
    PoolT& operator=(const PoolT&) = delete;
    // Registered objects are not touched: their links still name this pool.
    virtual ~PoolT() = default;

    // A new strong reference to the object registered under the key, or an empty `out`.
    template <class K>
    bool Find(const K& key, T& out) const
    {
        PoolLockT<T, Traits> lock(this, "vosk_Pools", 215);
        typename Objects::Item* item;
        if (!m_Objects.Find(key, item)) {
            out = T();
            return false;
        }
        out.Attach(item->m_Value, true);
        return true;
    }

    void Attach(Link* p)
    {
        VOSK_ASSERT(p != nullptr, "p != 0", "vosk_Pools", 181);
        p->SetPool(this);
    }

    int GetCount() const { return m_Objects.GetCount(); }

    ClosureT<void(Object*)> OnAdd;
    ClosureT<void(Object*)> OnRemove;

private:
    friend class PoolLinkT<T, Traits>;
    friend class PoolLockT<T, Traits>;
    using Objects = HashTableT<Object*, typename Traits::HashTraits>;

    mutable typename Traits::Mutex m_Mutex;
    Objects m_Objects;
};

} // namespace Pools
} // namespace vosk
