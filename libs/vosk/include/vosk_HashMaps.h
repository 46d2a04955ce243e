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
        // Found in place: neither the key nor the value is copied into a pair first.
        typename Table::Item* item;
        if (!m_Table.Find(key, item))
            return Pair().second;
        return item->m_Value.second;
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

// The pairs of a map, forward, over the pair table's iterator.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class HashMapIteratorT : public IteratorAdapterT<typename HashMapT<K, V, Traits>::Table::Iterator,
                                                 PairT<K, V>, Private::SameValue>
{
public:
    using Map = HashMapT<K, V, Traits>;
    using Pair = PairT<K, V>;

    explicit HashMapIteratorT(const Map* pMap) : HashMapIteratorT::IteratorAdapterT(pMap->m_Table.GetFirst())
    {}

    Pair At() const { return this->GetIterator_().At(); }
    const Pair& cref_At() const { return this->GetIterator_().cref_At(); }
};

// The keys of a map, forward.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class HashMapKeyIteratorT
    : public IteratorAdapterT<typename HashMapT<K, V, Traits>::Table::Iterator, K, Private::FirstOf>
{
public:
    using Map = HashMapT<K, V, Traits>;

    explicit HashMapKeyIteratorT(const Map* pMap)
        : HashMapKeyIteratorT::IteratorAdapterT(pMap->m_Table.GetFirst())
    {}

    // The current key in place.
    const K& cref_Key() const { return this->GetIterator_().cref_At().first; }
};

} // namespace vosk
