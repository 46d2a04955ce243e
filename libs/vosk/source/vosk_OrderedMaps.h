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

// The pairs of an ordered map, forward; made on a pair found, or empty.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class OrderedMapIteratorT : public Private::CountedT<IteratorT<PairT<K, V>>>
{
public:
    using Map = OrderedMapT<K, V, Traits>;
    using Pair = PairT<K, V>;

    OrderedMapIteratorT() = default;
    OrderedMapIteratorT(const Map* pMap, const typename Map::List::Iterator& it)
        : m_pMap(pMap), m_Iterator(it)
    {}
    explicit OrderedMapIteratorT(const Map* pMap) : m_pMap(pMap), m_Iterator(pMap->GetFirst()) {}
    OrderedMapIteratorT(const OrderedMapIteratorT&) = default;
    OrderedMapIteratorT& operator=(const OrderedMapIteratorT&) = default;
    ~OrderedMapIteratorT() override = default;

    const Pair& cref_At() const { return m_Iterator.cref_At(); }

    bool AtEnd() const override { return m_Iterator.AtEnd(); }
    bool AtLast() const override { return m_Iterator.AtLast(); }
    Pair c_At() const override { return m_Iterator.c_At(); }
    Holdwell::RefPtr<IteratorT<Pair>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<Pair>>(new OrderedMapIteratorT(*this));
    }
    void Next() override { m_Iterator.Next(); }
    void Reset() override { m_Iterator.Reset(); }

private:
    const Map* m_pMap = nullptr;
    typename Map::List::Iterator m_Iterator;
};

// The keys of an ordered map, forward.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class OrderedMapKeyIteratorT : public Private::CountedT<IteratorT<K>>
{
public:
    using Map = OrderedMapT<K, V, Traits>;

    OrderedMapKeyIteratorT() = default;
    OrderedMapKeyIteratorT(const Map* pMap, const typename Map::List::Iterator& it)
        : m_pMap(pMap), m_Iterator(it)
    {}
    explicit OrderedMapKeyIteratorT(const Map* pMap) : m_pMap(pMap), m_Iterator(pMap->GetFirst()) {}
    OrderedMapKeyIteratorT(const OrderedMapKeyIteratorT&) = default;
    OrderedMapKeyIteratorT& operator=(const OrderedMapKeyIteratorT&) = default;
    ~OrderedMapKeyIteratorT() override = default;

    bool AtEnd() const override { return m_Iterator.AtEnd(); }
    bool AtLast() const override { return m_Iterator.AtLast(); }
    K c_At() const override { return m_Iterator.cref_At().first; }
    Holdwell::RefPtr<IteratorT<K>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<K>>(new OrderedMapKeyIteratorT(*this));
    }
    void Next() override { m_Iterator.Next(); }
    void Reset() override { m_Iterator.Reset(); }

private:
    const Map* m_pMap = nullptr;
    typename Map::List::Iterator m_Iterator;
};

// Sets pairs in one ordered map.
template <class K, class V, class Traits = HashTableTraits_Default<K>>
class OrderedMapInserterT : public Private::CountedT<InserterT<const PairT<K, V>&>>
{
public:
    using Map = OrderedMapT<K, V, Traits>;
    using Pair = PairT<K, V>;

    explicit OrderedMapInserterT(Map* pMap) : m_pMap(pMap) {}
    OrderedMapInserterT(const OrderedMapInserterT&) = default;

    void Add(const Pair& pair) override { m_pMap->Set(pair); }
    int Count() const override { return m_pMap->GetCount(); }
    Holdwell::RefPtr<InserterT<const Pair&>> CreateInserterClone() const override
    {
        return Holdwell::RefPtr<InserterT<const Pair&>>(new OrderedMapInserterT(*this));
    }
    void Empty() override { m_pMap->RemoveAll(); }

private:
    Map* m_pMap;
};

} // namespace vosk
