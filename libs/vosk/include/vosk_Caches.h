// CacheT: strong references to a bounded number of recently used items, most
// recently used first. Adding a present item and finding one count as a use (the
// item moves to the front); only adding a new item and lowering the capacity trim,
// dropping the least recently used items. OnDiscard tells the owner of an item
// dropped because of the bound, OnRemove of every item DiscardOne and Empty remove.
// A capacity of 0 with the limit active keeps nothing. No lock of its own.
#pragma once

#include "vosk_Assert.h"
#include "vosk_Closures.h"
#include "vosk_HashLists.h"
#include "vosk_Iterators.h"

#include <platform/com.h>

namespace vosk {

template <class T, class HashTraits>
class CacheIteratorT;

template <class T, class HashTraits = HashTableTraits_Default<T>>
class CacheT
{
public:
    using Items = HashListT<T, HashTraits>;
    using Iterator = CacheIteratorT<T, HashTraits>;

    CacheT() = default;
    explicit CacheT(int capacity) { SetCapacity(capacity); }
    CacheT(const CacheT&) = delete;
    CacheT& operator=(const CacheT&) = delete;
    virtual ~CacheT() = default;

    // True when the item was new.
    bool Add(const T& item)
    {
        typename Items::Iterator it;
        if (!m_Items.AddHead(item, it))
            return false;
        if (m_bLimitActive && m_Items.GetCount() > m_nCapacity)
            DiscardOne();
        return true;
    }

    // The item held under the key, which becomes the most recently used.
    template <class K>
    bool Find(const K& key, T& out)
    {
        typename Items::Iterator it;
        if (!m_Items.Find(key, it)) {
            out = T();
            return false;
        }
        m_Items.MoveToHead(it);
        out = it.cref_At();
        return true;
    }

    // Removes the item held under the key, telling OnRemove; false when there is none.
    template <class K>
    bool Remove(const K& key)
    {
        typename Items::Iterator it;
        if (!m_Items.Find(key, it))
            return false;
        const T item = it.cref_At();
        OnRemove(this, item);
        m_Items.Remove(item);
        return true;
    }

    void SetCapacity(int newValue)
    {
        VOSK_ASSERT(newValue >= 0, "newValue >= 0", "vosk_Caches", 855);
        if (newValue == m_nCapacity)
            return;
        m_nCapacity = newValue;
        if (!m_bLimitActive)
            return;
        int surplus = m_Items.GetCount() - m_nCapacity;
        if (!OnDiscard.IsEmpty() || !OnRemove.IsEmpty()) {
            for (; surplus > 0; --surplus)
                DiscardOne();
            return;
        }
        // Without listeners the surplus goes in one walk from the least recently used.
        for (typename Items::Iterator it = m_Items.GetLast(); surplus > 0 && it.IsValid(); --surplus) {
            const T item = (it--).cref_At();
            m_Items.Remove(item);
        }
    }
    int GetCapacity() const { return m_nCapacity; }
    void SetLimitActive(bool active) { m_bLimitActive = active; }
    bool IsLimitActive() const { return m_bLimitActive; }

    // Drops the least recently used item, telling both listeners first.
    bool DiscardOne()
    {
        if (m_Items.IsEmpty())
            return false;
        const T item = m_Items.GetLast().cref_At();
        OnDiscard(this, item);
        OnRemove(this, item);
        m_Items.Remove(item);
        return true;
    }

    // Removes every item, least recently used first, telling OnRemove of each.
    void Empty()
    {
        while (!m_Items.IsEmpty()) {
            const T item = m_Items.GetLast().cref_At();
            OnRemove(this, item);
            m_Items.Remove(item);
        }
    }

    int Count() const { return m_Items.GetCount(); }

    // On the least recently used item; Prev walks towards the most recently used.
    Iterator GetIterator() const { return Iterator(this, m_Items.GetLast()); }

    ClosureT<void(CacheT*, const T&)> OnDiscard;
    ClosureT<void(CacheT*, const T&)> OnRemove;

private:
    bool m_bLimitActive = true;
    int m_nCapacity = 0;
    Items m_Items;
};

// The items of a cache in use order: the hash-list iterator of its items, with the
// cache it walks.
template <class T, class HashTraits = HashTableTraits_Default<T>>
class CacheIteratorT : public HashListIteratorT<T, HashTraits>
{
public:
    using Cache = CacheT<T, HashTraits>;
    using Position = HashListIteratorT<T, HashTraits>;

    CacheIteratorT(const Cache* pCache, const Position& it) : Position(it), m_pCache(pCache) {}

    const Cache* GetCache() const { return m_pCache; }

private:
    const Cache* m_pCache;
};

// An object that keeps a cache it can drop at its owner's word, such as a request
// handler of a back end when its server discards every cache: DiscardCache empties
// the cache and answers whether it did.
struct IDiscardCache : public IUnknown
{
    virtual bool DiscardCache() = 0;

protected:
    ~IDiscardCache() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IDiscardCache, 0x3B8F41D2, 0x6C0E, 0x4E7A, 0x9D, 0x53, 0x18, 0xA4, 0x7E, 0x2C,
                     0x90, 0x6B);
