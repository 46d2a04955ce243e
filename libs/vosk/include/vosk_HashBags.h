// HashBag: a multiset, a hash map from each distinct element to its number of
// occurrences, with the total beside it. Its iterator visits each element as many
// times in a row as it occurs, the elements in the map's order.
#pragma once

#include "vosk_Assert.h"
#include "vosk_HashMaps.h"

namespace vosk {

template <class T, class Traits>
class HashBagIterator;

template <class T, class Traits = HashTableTraits_Default<T>>
class HashBag
{
public:
    using Map = HashMapT<T, int, Traits>;
    using Iterator = HashBagIterator<T, Traits>;

    HashBag() = default;
    HashBag(const HashBag& other) { AddAll(other); }
    HashBag& operator=(const HashBag& other)
    {
        if (&other != this) {
            HashBag copy(other);
            m_Map.m_Table.Swap(copy.m_Map.m_Table);
            std::swap(m_nTotal, copy.m_nTotal);
        }
        return *this;
    }
    virtual ~HashBag() = default;

    // One more occurrence; returns its new count (1 for a new element).
    int Add(const T& value)
    {
        int n = 0;
        m_Map.Lookup(value, n);
        ++n;
        m_Map.Set(value, n);
        ++m_nTotal;
        return n;
    }

    // One occurrence less; returns the count left (0 and no change when absent).
    template <class K>
    int Remove(const K& key)
    {
        typename Map::Table::Item* item;
        if (!m_Map.m_Table.Find(key, item))
            return 0;
        const int n = item->m_Value.second;
        if (n == 1)
            m_Map.m_Table.RemoveByKey(key);
        else
            item->m_Value.second = n - 1;
        --m_nTotal;
        return n - 1;
    }

    // Occurrences, not distinct elements.
    int GetCount() const { return m_nTotal; }
    bool IsEmpty() const { return m_nTotal == 0; }
    template <class K>
    int GetOccurrences(const K& key) const
    {
        int n = 0;
        m_Map.Lookup(key, n);
        return n;
    }

    Iterator GetFirst() const { return Iterator(this); }

private:
    friend class HashBagIterator<T, Traits>;

    void AddAll(const HashBag& other)
    {
        for (Iterator it(&other); !it.AtEnd(); it.Next())
            Add(it.cref_At());
    }

    Map m_Map;
    int m_nTotal = 0;
};

template <class T, class Traits = HashTableTraits_Default<T>>
class HashBagIterator : public Private::IteratorImplT<HashBagIterator<T, Traits>, T>
{
public:
    using Bag = HashBag<T, Traits>;

    explicit HashBagIterator(const Bag* pBag) : m_pBag(pBag), m_Iterator(&pBag->m_Map) {}
    HashBagIterator(const HashBagIterator&) = default;
    HashBagIterator& operator=(const HashBagIterator&) = default;
    ~HashBagIterator() override = default;

    const T& cref_At() const { return m_Iterator.cref_At().first; }

    bool AtEnd() const override { return m_Iterator.AtEnd(); }
    bool AtLast() const override
    {
        return m_Iterator.AtLast() && m_nIndex + 1 == m_Iterator.cref_At().second;
    }
    T c_At() const override { return m_Iterator.cref_At().first; }
    void Next() override
    {
        VOSK_ASSERT(!m_Iterator.AtEnd(), "!m_Iterator.AtEnd()", "vosk_HashBags", 50);
        if (m_nIndex + 1 == m_Iterator.cref_At().second) {
            m_Iterator.Next();
            m_nIndex = 0;
        } else {
            ++m_nIndex;
        }
    }
    void Reset() override
    {
        m_Iterator.Reset();
        m_nIndex = 0;
    }

private:
    const Bag* m_pBag;
    HashMapIteratorT<T, int, Traits> m_Iterator;
    int m_nIndex = 0;
};

} // namespace vosk
