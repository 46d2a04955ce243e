// HashMapT: a map from keys to values, a hash table of pairs hashed and compared by
// the key (`first`) through the traits. Its iterators walk the pairs, or the keys
// alone, in the table's order, with the lifetime rules of the table's iterators.
#pragma once

#include "vosk_HashTables.h"
#include "vosk_Iterators.h"
#include "vosk_Pairs.h"

namespace vosk {

template <class K, class V, class Traits = HashTableTraits_Default<K>>
class HashMapT
{
public:
    using Pair = PairT<K, V>;
    using Table = HashTableT<Pair, HashTableTraits_Pair_Delegate<Pair, Traits>>;

    HashMapT() = default;
    virtual ~HashMapT() = default;

    // An equal key present keeps its first spelling and takes the new value.
    void Set(const K& key, const V& value)
    {
        typename Table::Item* item;
        if (m_Table.Find(key, item))
            item->m_Value.second = value;
        else
            m_Table.Add(Pair(key, value));
    }
    // The value, or that of a default-constructed pair.
    template <class Key>
    V Get(const Key& key) const
    {
        Pair pair;
        m_Table.Lookup(key, pair);
        return pair.second;
    }
    // On failure `value` becomes a default-constructed V.
    template <class Key>
    bool Lookup(const Key& key, V& value) const
    {
        typename Table::Item* item;
        if (!m_Table.Find(key, item)) {
            value = V();
            return false;
        }
        value = item->m_Value.second;
        return true;
    }
    template <class Key>
    bool Contains(const Key& key) const
    {
        return m_Table.Contains(key);
    }
    template <class Key>
    bool Remove(const Key& key)
    {
        return m_Table.RemoveByKey(key);
    }
    bool IsEmpty() const { return m_Table.IsEmpty(); }
    int GetCount() const { return m_Table.GetCount(); }
    void RemoveAll() { m_Table.RemoveAll(); }

    // The pair table, for the table's own operations.
    Table m_Table;
};

// The pairs of a map, forward.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class HashMapIteratorT : public Private::CountedT<IteratorT<PairT<K, V>>>
{
public:
    using Map = HashMapT<K, V, Traits>;
    using Pair = PairT<K, V>;

    HashMapIteratorT() = default;
    explicit HashMapIteratorT(const Map* pMap) : m_pHashMap(pMap), m_TableIterator(pMap->m_Table.GetFirst())
    {}
    HashMapIteratorT(const HashMapIteratorT&) = default;
    HashMapIteratorT& operator=(const HashMapIteratorT&) = default;
    ~HashMapIteratorT() override = default;

    Pair At() const { return m_TableIterator.At(); }
    const Pair& cref_At() const { return m_TableIterator.cref_At(); }

    bool AtEnd() const override { return m_TableIterator.AtEnd(); }
    bool AtLast() const override { return m_TableIterator.AtLast(); }
    Pair c_At() const override { return m_TableIterator.c_At(); }
    Holdwell::RefPtr<IteratorT<Pair>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<Pair>>(new HashMapIteratorT(*this));
    }
    void Next() override { m_TableIterator.Next(); }
    void Reset() override { m_TableIterator.Reset(); }

private:
    const Map* m_pHashMap = nullptr;
    typename Map::Table::Iterator m_TableIterator;
};

// The keys of a map, forward.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class HashMapKeyIteratorT : public Private::CountedT<IteratorT<K>>
{
public:
    using Map = HashMapT<K, V, Traits>;

    explicit HashMapKeyIteratorT(const Map* pMap)
        : m_pHashMap(pMap), m_TableIterator(pMap->m_Table.GetFirst())
    {}
    HashMapKeyIteratorT(const HashMapKeyIteratorT&) = default;
    HashMapKeyIteratorT& operator=(const HashMapKeyIteratorT&) = default;
    ~HashMapKeyIteratorT() override = default;

    bool AtEnd() const override { return m_TableIterator.AtEnd(); }
    bool AtLast() const override { return m_TableIterator.AtLast(); }
    K c_At() const override { return m_TableIterator.cref_At().first; }
    Holdwell::RefPtr<IteratorT<K>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<K>>(new HashMapKeyIteratorT(*this));
    }
    void Next() override { m_TableIterator.Next(); }
    void Reset() override { m_TableIterator.Reset(); }

    // The current key in place.
    virtual const K& cref_Key() const { return m_TableIterator.cref_At().first; }

private:
    const Map* m_pHashMap;
    typename Map::Table::Iterator m_TableIterator;
};

} // namespace vosk
