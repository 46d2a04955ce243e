// HashTableT: the hash set of the library. A table of buckets, each a doubly linked
// chain of items, each item one element by value; the traits (vosk_HashTraits.h)
// decide what an element hashes to and which elements are equal. The table never
// holds two equal elements.
//
// The bucket of a key is HashValue(key) mod the bucket count. The count is chosen by
// AdjustNumberOfBuckets_ of the compiled part, asked once per insertion of a new
// element; removals never change it and only RemoveAll (or destruction) frees the
// buckets. A new item goes to the tail of its chain, and a rehash walks the old
// buckets in order and appends each item to its new chain, so elements that share a
// chain keep the order in which they were added. Rehashing relinks items without
// moving them: an element's address is stable while it is in the table.
//
// Iterators are not told about changes: after a removal an iterator on the removed
// item designates freed memory, and after a rehash its bucket index no longer
// matches its item. Reposition them after changing the table.
#pragma once

#include "vosk_Assert.h"
#include "vosk_HashTraits.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"

#include <climits>
#include <new>
#include <utility>

namespace vosk {

// The bucket policy. True asks for a rehash to `newNumberOfBuckets` (1 or more);
// false keeps the buckets. With no buckets yet the answer is true.
bool AdjustNumberOfBuckets_(int nRequiredCount, int nNumberOfBuckets, int& newNumberOfBuckets);

template <class T, class Traits>
class HashTableT;

template <class T, class Traits>
struct HashTableItem
{
    T m_Value; // first: the item's address is its element's address
    HashTableItem* m_pPrev;
    HashTableItem* m_pNext;
    // The element's hash when it was linked: a search compares it before the element,
    // so that a chain is walked without reaching the elements it passes.
    int m_nHashValue;
};

namespace Private {
inline constexpr const char kHashTablesFile[] = "vosk_HashTables";
} // namespace Private

template <class T, class Traits>
class HashTableIteratorT : public Private::BiIteratorImplT<HashTableIteratorT<T, Traits>, T>
{
public:
    using Table = HashTableT<T, Traits>;
    using Item = HashTableItem<T, Traits>;

    HashTableIteratorT() = default;
    HashTableIteratorT(const Table* pTable, int nBucketIndex, Item* pItem)
        : m_pHashTable(pTable), m_nBucketIndex(nBucketIndex), m_pItem(pItem)
    {}
    // On the first element (bFirst) or the last; bucket -1 and no item when empty.
    HashTableIteratorT(const Table* pTable, bool bFirst) : m_pHashTable(pTable)
    {
        if (bFirst)
            PlaceOnFirst();
        else
            PlaceOnLast();
    }
    HashTableIteratorT(const HashTableIteratorT&) = default;
    HashTableIteratorT& operator=(const HashTableIteratorT&) = default;
    ~HashTableIteratorT() override = default;

    Item* GetItem_() const { return m_pItem; }
    int GetBucketIndex_() const { return m_nBucketIndex; }

    bool AtEnd() const override { return m_pItem == nullptr; }
    bool AtLast() const override { return !AtEnd() && StepsOff(&HashTableIteratorT::Next); }
    T c_At() const override { return Current(100)->m_Value; }
    void Next() override
    {
        m_pItem = Current(115)->m_pNext;
        const int buckets = m_pHashTable->m_nNumberOfBuckets;
        while (!m_pItem && m_nBucketIndex < buckets - 1)
            m_pItem = m_pHashTable->m_pBuckets[++m_nBucketIndex].m_pFirst;
    }
    void Reset() override { ResetToFirst(); }

    bool AtBegin() const override { return m_pItem == nullptr; }
    bool AtFirst() const override { return !AtBegin() && StepsOff(&HashTableIteratorT::Prev); }
    void Prev() override
    {
        m_pItem = Current(125)->m_pPrev;
        while (!m_pItem && m_nBucketIndex > 0)
            m_pItem = m_pHashTable->m_pBuckets[--m_nBucketIndex].m_pLast;
    }
    void ResetToFirst() override { PlaceOnFirst(); }
    void ResetToLast() override { PlaceOnLast(); }

    T At() const { return Current(261)->m_Value; }
    const T& cref_At() const { return Current(269)->m_Value; }
    T& ref_At() const { return Current(284)->m_Value; }

private:
    Item* Current(int line) const
    {
        VOSK_ASSERT(m_pItem != nullptr, "m_pItem != 0", Private::kHashTablesFile, line);
        return m_pItem;
    }
    // Whether one step of a copy leaves the elements; the iterator itself stays.
    bool StepsOff(void (HashTableIteratorT::*step)()) const
    {
        HashTableIteratorT copy(*this);
        (copy.*step)();
        return copy.m_pItem == nullptr;
    }
    // An iterator made on no table stays on no item.
    void PlaceOnFirst()
    {
        m_nBucketIndex = -1;
        m_pItem = nullptr;
        for (int i = 0; i < BucketCount(); ++i) {
            if (Item* item = m_pHashTable->m_pBuckets[i].m_pFirst) {
                m_nBucketIndex = i;
                m_pItem = item;
                return;
            }
        }
    }
    void PlaceOnLast()
    {
        m_nBucketIndex = -1;
        m_pItem = nullptr;
        for (int i = BucketCount() - 1; i >= 0; --i) {
            if (Item* item = m_pHashTable->m_pBuckets[i].m_pLast) {
                m_nBucketIndex = i;
                m_pItem = item;
                return;
            }
        }
    }

    int BucketCount() const { return m_pHashTable ? m_pHashTable->m_nNumberOfBuckets : 0; }

    const Table* m_pHashTable = nullptr;
    int m_nBucketIndex = -1;
    Item* m_pItem = nullptr;
};

template <class T, class Traits = HashTableTraits_Default<T>>
class HashTableT
{
public:
    using Item = HashTableItem<T, Traits>;
    using Iterator = HashTableIteratorT<T, Traits>;

    struct Bucket
    {
        Item* m_pFirst;
        Item* m_pLast;
    };

    HashTableT() = default;
    HashTableT(const HashTableT& other) = delete;
    HashTableT& operator=(const HashTableT& other) = delete;
    virtual ~HashTableT() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    int GetNumberOfBuckets() const { return m_nNumberOfBuckets; }

    Iterator GetFirst() const { return Iterator(this, true); }
    Iterator GetLast() const { return Iterator(this, false); }

    // True: a copy of `value` was added and `pItem` is its item. False: an equal
    // element was present; `pItem` is its item and nothing else happened (no copy, no
    // bucket adjustment).
    bool Insert(const T& value, Item*& pItem)
    {
        const int hashValue = Traits::HashValue(value);
        VOSK_ASSERT(hashValue >= 0, "hashValue >= 0", Private::kHashTablesFile, 497);
        if (m_nNumberOfBuckets != 0) {
            for (Item* item = m_pBuckets[hashValue % m_nNumberOfBuckets].m_pFirst; item;
                 item = item->m_pNext) {
                if (item->m_nHashValue == hashValue && Traits::Equal(item->m_Value, value)) {
                    pItem = item;
                    return false;
                }
            }
        }
        if (m_nCount == INT_MAX)
            throw std::bad_alloc();
        AdjustNumberOfBuckets(m_nCount + 1);
        Bucket& bucket = m_pBuckets[hashValue % m_nNumberOfBuckets];
        Item* item = new Item{value, bucket.m_pLast, nullptr, hashValue};
        AppendToChain(bucket, item);
        ++m_nCount;
        pItem = item;
        return true;
    }

    bool Add(const T& value)
    {
        Item* item;
        return Insert(value, item);
    }

    bool Contains(const T& value) const
    {
        Item* item;
        return Search(value, 622, 625, item) >= 0;
    }
    template <class K>
    bool Contains(const K& key) const
    {
        Item* item;
        return Search(key, 645, 648, item) >= 0;
    }

    template <class K>
    bool Find(const K& key, Item*& pItem) const
    {
        return Search(key, 888, 891, pItem) >= 0;
    }

    // On failure `value` is set to the empty element.
    template <class K>
    bool Lookup(const K& key, T& value) const
    {
        Item* item;
        if (Search(key, 888, 891, item) < 0) {
            value = T();
            return false;
        }
        value = item->m_Value;
        return true;
    }

    bool Remove(const T& value) { return RemoveFound(value, 1207, 1210); }
    template <class K>
    bool RemoveByKey(const K& key)
    {
        return RemoveFound(key, 1234, 1237);
    }
    // `removed` receives a copy of the element before it is destroyed, or a
    // default-constructed element when there is none.
    template <class K>
    bool RemoveByKey(const K& key, T& removed)
    {
        Item* item;
        const int bucket = Search(key, 980, 983, item);
        if (bucket < 0) {
            removed = T();
            return false;
        }
        removed = item->m_Value;
        RemoveItem_(bucket, item);
        return true;
    }

    void RemoveAll()
    {
        for (int i = 0; i < m_nNumberOfBuckets; ++i) {
            Item* item = m_pBuckets[i].m_pFirst;
            while (item) {
                Item* next = item->m_pNext;
                RemoveItem_(i, item);
                item = next;
            }
        }
        delete[] m_pBuckets;
        m_pBuckets = nullptr;
        m_nNumberOfBuckets = 0;
    }

    void Swap(HashTableT& other) noexcept
    {
        std::swap(m_nNumberOfBuckets, other.m_nNumberOfBuckets);
        std::swap(m_nCount, other.m_nCount);
        std::swap(m_pBuckets, other.m_pBuckets);
    }

    // Remove of the item's element, a change of what it hashes to, then Insert of it,
    // without freeing the item or copying the element: `change(element)` runs while
    // the item is in no chain (a change that raises leaves the element removed). The item goes to the tail of
    // its new chain, as Insert puts it there. False when an element equal to the changed one is present: the
    // changed element then leaves the table for `rejected`, as Insert would not have
    // stored it, and `pItem` is the equal element's item. The bucket count never
    // changes.
    template <class Change>
    bool Rekey_(Item*& pItem, Change&& change, T& rejected)
    {
        VOSK_ASSERT(pItem != nullptr, "pItem != 0", Private::kHashTablesFile, 1290);
        Item* item = pItem;
        Unlink(m_pBuckets[item->m_nHashValue % m_nNumberOfBuckets], item);
        --m_nCount;
        try {
            change(item->m_Value);
        } catch (...) {
            delete item; // as Remove left it
            throw;
        }
        const int hashValue = Traits::HashValue(item->m_Value);
        VOSK_ASSERT(hashValue >= 0, "hashValue >= 0", Private::kHashTablesFile, 1297);
        Bucket& bucket = m_pBuckets[hashValue % m_nNumberOfBuckets];
        for (Item* other = bucket.m_pFirst; other; other = other->m_pNext) {
            if (other->m_nHashValue == hashValue && Traits::Equal(other->m_Value, item->m_Value)) {
                rejected = std::move(item->m_Value);
                delete item;
                pItem = other;
                return false;
            }
        }
        item->m_pPrev = bucket.m_pLast;
        item->m_pNext = nullptr;
        item->m_nHashValue = hashValue;
        AppendToChain(bucket, item);
        ++m_nCount;
        return true;
    }

    // Unlinks the item from its bucket, destroys the element and frees the item.
    void RemoveItem_(int nBucketIndex, Item* pItem)
    {
        VOSK_ASSERT(nBucketIndex >= 0, "nBucketIndex >= 0", Private::kHashTablesFile, 1267);
        VOSK_ASSERT(nBucketIndex < m_nNumberOfBuckets, "nBucketIndex < m_nNumberOfBuckets",
                    Private::kHashTablesFile, 1268);
        VOSK_ASSERT(pItem != nullptr, "pItem != 0", Private::kHashTablesFile, 1269);
        Unlink(m_pBuckets[nBucketIndex], pItem);
        delete pItem;
        --m_nCount;
    }

private:
    friend class HashTableIteratorT<T, Traits>;

    static void Unlink(Bucket& bucket, Item* pItem)
    {
        if (pItem->m_pPrev)
            pItem->m_pPrev->m_pNext = pItem->m_pNext;
        else
            bucket.m_pFirst = pItem->m_pNext;
        if (pItem->m_pNext)
            pItem->m_pNext->m_pPrev = pItem->m_pPrev;
        else
            bucket.m_pLast = pItem->m_pPrev;
    }

    static void AppendToChain(Bucket& bucket, Item* item)
    {
        if (bucket.m_pLast)
            bucket.m_pLast->m_pNext = item;
        else
            bucket.m_pFirst = item;
        bucket.m_pLast = item;
    }

    // The bucket index of the element equal to `key` (its item in `pItem`), or -1
    // with `pItem` null. An empty table answers at once, without hashing.
    template <class K>
    int Search(const K& key, int bucketLine, int hashLine, Item*& pItem) const
    {
        pItem = nullptr;
        if (m_nCount == 0)
            return -1;
        VOSK_ASSERT(m_nNumberOfBuckets > 0, "m_nNumberOfBuckets > 0", Private::kHashTablesFile, bucketLine);
        const int hashValue = Traits::HashValue(key);
        VOSK_ASSERT(hashValue >= 0, "hashValue >= 0", Private::kHashTablesFile, hashLine);
        const int bucket = hashValue % m_nNumberOfBuckets;
        for (Item* item = m_pBuckets[bucket].m_pFirst; item; item = item->m_pNext) {
            if (item->m_nHashValue == hashValue && Traits::Equal(item->m_Value, key)) {
                pItem = item;
                return bucket;
            }
        }
        return -1;
    }

    template <class K>
    bool RemoveFound(const K& key, int bucketLine, int hashLine)
    {
        Item* item;
        const int bucket = Search(key, bucketLine, hashLine, item);
        if (bucket < 0)
            return false;
        RemoveItem_(bucket, item);
        return true;
    }

    void AdjustNumberOfBuckets(int nRequiredCount)
    {
        int newNumberOfBuckets = m_nNumberOfBuckets;
        if (AdjustNumberOfBuckets_(nRequiredCount, m_nNumberOfBuckets, newNumberOfBuckets))
            SetNumberOfBuckets(newNumberOfBuckets);
    }

    // Relinks every item into a new bucket array; nothing is allocated per item,
    // copied or freed. The old buckets are walked in order, each chain first to last.
    void SetNumberOfBuckets(int newNumberOfBuckets)
    {
        VOSK_ASSERT(newNumberOfBuckets > 0, "newNumberOfBuckets > 0", Private::kHashTablesFile, 1157);
        if (newNumberOfBuckets == m_nNumberOfBuckets)
            return;
        Bucket* buckets = new Bucket[newNumberOfBuckets]();
        bool hashesValid = true;
        for (int i = 0; i < m_nNumberOfBuckets; ++i) {
            Item* item = m_pBuckets[i].m_pFirst;
            while (item) {
                Item* next = item->m_pNext;
                int hashValue = Traits::HashValue(item->m_Value);
                if (hashValue < 0) {
                    // Traits that broke their contract: keep the item (in bucket 0) so
                    // that nothing is lost, and report once the table is whole again.
                    hashesValid = false;
                    hashValue = 0;
                }
                item->m_nHashValue = hashValue;
                Bucket& bucket = buckets[hashValue % newNumberOfBuckets];
                item->m_pPrev = bucket.m_pLast;
                item->m_pNext = nullptr;
                AppendToChain(bucket, item);
                item = next;
            }
        }
        delete[] m_pBuckets;
        m_pBuckets = buckets;
        m_nNumberOfBuckets = newNumberOfBuckets;
        VOSK_ASSERT(hashesValid, "hashValue >= 0", Private::kHashTablesFile, 1171);
    }

    int m_nNumberOfBuckets = 0;
    int m_nCount = 0;
    Bucket* m_pBuckets = nullptr;
};

// Adds to one table; an element equal to one already present is not stored again.
template <class T, class Traits>
class HashTableInserterT
    : public Private::InserterImplT<HashTableInserterT<T, Traits>, const T&, HashTableT<T, Traits>>
{
public:
    explicit HashTableInserterT(HashTableT<T, Traits>* pTable) : HashTableInserterT::InserterImplT(pTable) {}

    void Add(const T& value) override { this->m_pTarget->Add(value); }
    int Count() const override { return this->m_pTarget->GetCount(); }
    void Empty() override { this->m_pTarget->RemoveAll(); }
};

} // namespace vosk
