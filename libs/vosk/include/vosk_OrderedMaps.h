// OrderedMapT: a map that remembers the order in which its keys were last set, for
// named values that are written back in a stable order (connection strings, URL
// parameters). Setting a key appends its pair, or moves the present pair to the end
// with the new value; the key keeps its first spelling.
#pragma once

#include "vosk_HashLists.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"
#include "vosk_Pairs.h"

namespace vosk {

template <class K, class V, class Traits = HashTableTraits_Default<K>>
class OrderedMapT
{
public:
    using Pair = PairT<K, V>;
    using List = HashListT<Pair, HashTableTraits_Pair_Delegate<Pair, Traits>>;

    OrderedMapT() = default;
    OrderedMapT(const OrderedMapT&) = default;
    OrderedMapT& operator=(const OrderedMapT&) = default;
    virtual ~OrderedMapT() = default;

    void Set(const K& key, const V& value)
    {
        Pair* present;
        if (m_List.Find(key, present)) {
            present->second = value;
            m_List.AddTail(*present); // present: moves it, copies nothing
            return;
        }
        m_List.AddTail(Pair(key, value));
    }
    void Set(const Pair& pair) { Set(pair.first, pair.second); }

    // The value, or a default-constructed one.
    template <class Key>
    V Get(const Key& key) const
    {
        Pair* present;
        return m_List.Find(key, present) ? present->second : V();
    }
    template <class Key>
    bool Lookup(const Key& key, V& value) const
    {
        Pair* present;
        if (!m_List.Find(key, present)) {
            value = V();
            return false;
        }
        value = present->second;
        return true;
    }
    // An iterator on the pair; empty (at its end) for an absent key.
    template <class Key>
    typename List::Iterator Find(const Key& key) const
    {
        typename List::Iterator it;
        m_List.Find(key, it);
        return it;
    }
    template <class Key>
    bool Contains(const Key& key) const
    {
        return m_List.Contains(key);
    }
    template <class Key>
    bool Remove(const Key& key)
    {
        return m_List.Remove(key);
    }

    int GetCount() const { return m_List.GetCount(); }
    bool IsEmpty() const { return m_List.IsEmpty(); }
    void RemoveAll() { m_List.RemoveAll(); }

    // The pairs in the order their keys were last set.
    typename List::Iterator GetFirst() const { return m_List.GetFirst(); }
    const List& GetList() const { return m_List; }

private:
    List m_List;
};

// The pairs of an ordered map, forward: on the first pair, on a pair found, or
// empty (at its end).
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class OrderedMapIteratorT : public IteratorAdapterT<typename OrderedMapT<K, V, Traits>::List::Iterator,
                                                    PairT<K, V>, Private::SameValue>
{
public:
    using Map = OrderedMapT<K, V, Traits>;
    using Pair = PairT<K, V>;

    OrderedMapIteratorT() = default;
    explicit OrderedMapIteratorT(const Map* pMap) : OrderedMapIteratorT::IteratorAdapterT(pMap->GetFirst()) {}
    OrderedMapIteratorT(const Map*, const typename Map::List::Iterator& it)
        : OrderedMapIteratorT::IteratorAdapterT(it)
    {}

    const Pair& cref_At() const { return this->GetIterator_().cref_At(); }
};

// The keys of an ordered map, forward.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class OrderedMapKeyIteratorT
    : public IteratorAdapterT<typename OrderedMapT<K, V, Traits>::List::Iterator, K, Private::FirstOf>
{
public:
    using Map = OrderedMapT<K, V, Traits>;

    OrderedMapKeyIteratorT() = default;
    explicit OrderedMapKeyIteratorT(const Map* pMap)
        : OrderedMapKeyIteratorT::IteratorAdapterT(pMap->GetFirst())
    {}
    OrderedMapKeyIteratorT(const Map*, const typename Map::List::Iterator& it)
        : OrderedMapKeyIteratorT::IteratorAdapterT(it)
    {}
};

// Sets pairs in one ordered map.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class OrderedMapInserterT : public Private::InserterImplT<OrderedMapInserterT<K, V, Traits>,
                                                          const PairT<K, V>&, OrderedMapT<K, V, Traits>>
{
public:
    using Map = OrderedMapT<K, V, Traits>;
    using Pair = PairT<K, V>;

    explicit OrderedMapInserterT(Map* pMap) : OrderedMapInserterT::InserterImplT(pMap) {}

    void Add(const Pair& pair) override { this->m_pTarget->Set(pair); }
    int Count() const override { return this->m_pTarget->GetCount(); }
    void Empty() override { this->m_pTarget->RemoveAll(); }
};

} // namespace vosk
