// HashListT: an ordered set. A list keeps the elements in a chosen order and a hash
// table of list iterators indexes the items by their elements, so that an element is
// found, moved or removed without walking the list. Adding an element that is
// already present moves the element first stored instead of storing the new value.
//
// The list object is made on first need and kept (also when it becomes empty) until
// the hash list goes. A hash-list iterator stays valid while other elements come, go
// or move; it is invalid once its own element is removed.
#pragma once

#include "vosk_Assert.h"
#include "vosk_HashTables.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"
#include "vosk_Lists.h"

#include <Holdwell_DPtr.h>

#include <algorithm>
#include <vector>

namespace vosk {

namespace Private {

inline constexpr const char kHashListsFile[] = "vosk_HashLists";

// The index's traits: a list iterator hashes and compares as the element it stands
// on, so the index is searched with plain elements (or any key TT accepts).
template <class T, class TT>
struct HashListAssocTraitsT
{
    static int HashValue(const ListIteratorT<T>& it) { return TT::HashValue(it.cref_At()); }
    template <class K>
    static int HashValue(const K& key)
    {
        return TT::HashValue(key);
    }
    static bool Equal(const ListIteratorT<T>& a, const ListIteratorT<T>& b)
    {
        return TT::Equal(a.cref_At(), b.cref_At());
    }
    template <class K>
    static bool Equal(const ListIteratorT<T>& it, const K& key)
    {
        return TT::Equal(it.cref_At(), key);
    }
};

} // namespace Private

template <class T, class Traits>
class HashListT;

template <class T, class Traits>
class HashListIteratorT : public Private::BiIteratorImplT<HashListIteratorT<T, Traits>, T>
{
public:
    using HashList = HashListT<T, Traits>;

    HashListIteratorT() = default;
    HashListIteratorT(const HashList* pHashList, const ListIteratorT<T>& it)
        : m_pHashList(pHashList), m_ListIterator(it)
    {}
    HashListIteratorT(const HashListIteratorT&) = default;
    HashListIteratorT& operator=(const HashListIteratorT&) = default;
    ~HashListIteratorT() override = default;

    bool BelongsTo(const HashList& list) const { return m_pHashList == &list; }
    bool IsValid() const { return !m_ListIterator.AtEnd(); }
    const ListIteratorT<T>& GetListIterator_() const { return m_ListIterator; }
    T At() const { return m_ListIterator.At(); }
    const T& cref_At() const { return m_ListIterator.cref_At(); }

    HashListIteratorT& operator++()
    {
        m_ListIterator.Next();
        return *this;
    }
    HashListIteratorT operator++(int)
    {
        HashListIteratorT old(*this);
        m_ListIterator.Next();
        return old;
    }
    HashListIteratorT& operator--()
    {
        m_ListIterator.Prev();
        return *this;
    }
    HashListIteratorT operator--(int)
    {
        HashListIteratorT old(*this);
        m_ListIterator.Prev();
        return old;
    }

    bool AtEnd() const override { return m_ListIterator.AtEnd(); }
    bool AtLast() const override { return m_ListIterator.AtLast(); }
    T c_At() const override { return m_ListIterator.c_At(); }
    void Next() override { m_ListIterator.Next(); }
    void Reset() override { m_ListIterator.ResetToFirst(); }

    bool AtBegin() const override { return m_ListIterator.AtBegin(); }
    bool AtFirst() const override { return m_ListIterator.AtFirst(); }
    void Prev() override { m_ListIterator.Prev(); }
    void ResetToFirst() override { m_ListIterator.ResetToFirst(); }
    void ResetToLast() override { m_ListIterator.ResetToLast(); }

private:
    const HashList* m_pHashList = nullptr;
    ListIteratorT<T> m_ListIterator;
};

template <class T, class Traits = HashTableTraits_Default<T>>
class HashListT
{
public:
    using List = ListT<T>;
    using Iterator = HashListIteratorT<T, Traits>;
    using Index = HashTableT<ListIteratorT<T>, Private::HashListAssocTraitsT<T, Traits>>;

    HashListT() = default;
    // The same elements in the same order, each copied once; built aside and swapped in.
    HashListT(const HashListT& other)
    {
        HashListT copy;
        for (const typename List::Item* item = other.FirstItem(); item; item = item->m_pNext) {
            if (!copy.Contains(item->m_Value))
                copy.AddTail(item->m_Value);
        }
        Swap(copy);
    }
    HashListT& operator=(const HashListT& other)
    {
        HashListT copy(other);
        Swap(copy);
        return *this;
    }
    // Members go in reverse order: the list (with every element) first, then the
    // index with its iterator copies, which touch nothing.
    virtual ~HashListT() = default;

    void Swap(HashListT& other) noexcept
    {
        m_Index.Swap(other.m_Index);
        m_pList.Swap(other.m_pList);
    }

    int GetCount() const { return m_pList.IsNull() ? 0 : m_pList->GetCount(); }
    bool IsEmpty() const { return m_pList.IsNull() || m_pList->IsEmpty(); }

    // True: appended as the new last element. False: the equal element present was
    // moved to the end.
    bool AddTail(const T& value)
    {
        if (const ListIteratorT<T>* found = Search(value)) {
            CheckList(462);
            m_pList->MoveToTail(*found);
            return false;
        }
        Index_(EnsureList().AddTail(value));
        return true;
    }

    // As AddTail at the front; `it` stands on the element either way.
    bool AddHead(const T& value, Iterator& it)
    {
        if (const ListIteratorT<T>* found = Search(value)) {
            CheckList(443);
            m_pList->MoveToHead(*found);
            it = Iterator(this, *found);
            return false;
        }
        const ListIteratorT<T> added = EnsureList().AddHead(value);
        Index_(added);
        it = Iterator(this, added);
        return true;
    }

    // Before (bBefore) or after the element of `where`; a `where` on no element or of
    // another list means the head (before) or the tail (after). A present element is
    // moved there. `it` stands on the element either way.
    bool Insert(const T& value, const Iterator& where, bool bBefore, Iterator& it)
    {
        if (const ListIteratorT<T>* found = Search(value)) {
            CheckList(400);
            m_pList->Move(*found, where.GetListIterator_(), bBefore);
            it = Iterator(this, *found);
            return false;
        }
        const ListIteratorT<T> added = EnsureList().Insert(value, where.GetListIterator_(), bBefore);
        Index_(added);
        it = Iterator(this, added);
        return true;
    }

    void MoveToHead(const Iterator& it)
    {
        CheckList(887);
        m_pList->MoveToHead(it.GetListIterator_());
    }
    void Move(const Iterator& it, const Iterator& where, bool bBefore)
    {
        CheckList(917);
        m_pList->Move(it.GetListIterator_(), where.GetListIterator_(), bBefore);
    }

    // The address of the element inside its list item.
    template <class K>
    bool Find(const K& key, T*& pElement) const
    {
        const ListIteratorT<T>* found = Search(key);
        pElement = found ? &found->ref_At() : nullptr;
        return found != nullptr;
    }
    // An iterator on the element; on no element when there is none.
    template <class K>
    bool Find(const K& key, Iterator& it) const
    {
        const ListIteratorT<T>* found = Search(key);
        it = found ? Iterator(this, *found) : Iterator();
        return found != nullptr;
    }
    template <class K>
    bool Contains(const K& key) const
    {
        return Search(key) != nullptr;
    }

    // The index entry goes before the list item, so that no entry ever designates a
    // freed item.
    template <class K>
    bool Remove(const K& key)
    {
        ListIteratorT<T> removed;
        if (!m_Index.RemoveByKey(key, removed))
            return false;
        CheckList(928);
        m_pList->Remove(removed);
        return true;
    }
    bool Remove(const Iterator& it)
    {
        if (!it.IsValid())
            return false;
        return Remove(it.cref_At());
    }

    // Orders the elements in place by `compare(a, b)`, a three-way comparison
    // (negative, 0, positive); elements that compare equal end in no particular order.
    // The items move rather than being made anew, so iterators and the index stay
    // valid; a comparison that raises leaves every element in the list.
    template <class Compare>
    void Sort(Compare compare)
    {
        if (GetCount() < 2)
            return;
        std::vector<ListItem<T>*> items;
        items.reserve(static_cast<size_t>(GetCount()));
        for (ListItem<T>* item = m_pList->GetFirstIterator().GetItem_(); item; item = item->m_pNext)
            items.push_back(item);
        std::stable_sort(items.begin(), items.end(), [&compare](const ListItem<T>* a, const ListItem<T>* b) {
            return compare(a->m_Value, b->m_Value) < 0;
        });
        for (ListItem<T>* item : items)
            m_pList->MoveToTail(ListIteratorT<T>(&*m_pList, item));
    }

    // Removes every element; the list object stays.
    void RemoveAll()
    {
        m_Index.RemoveAll();
        if (!m_pList.IsNull())
            m_pList->RemoveAll();
    }

    // On the first or last element (on none when empty); makes the list if needed.
    Iterator GetFirst() const { return Iterator(this, EnsureList().GetFirstIterator()); }
    Iterator GetLast() const { return Iterator(this, EnsureList().GetLastIterator()); }

private:
    template <class K>
    const ListIteratorT<T>* Search(const K& key) const
    {
        typename Index::Item* item;
        return m_Index.Find(key, item) ? &item->m_Value : nullptr;
    }
    void CheckList(int line) const
    {
        VOSK_ASSERT(!m_pList.IsNull(), "!m_pList.IsEmpty()", Private::kHashListsFile, line);
    }
    List& EnsureList() const
    {
        if (m_pList.IsNull())
            m_pList.Reset(new List);
        return *m_pList;
    }
    // A new element goes into the list first; if its index entry cannot be made, the
    // element leaves the list again, so that both stay in step.
    void Index_(const ListIteratorT<T>& added)
    {
        try {
            m_Index.Add(added);
        } catch (...) {
            m_pList->Remove(added);
            throw;
        }
    }
    const typename List::Item* FirstItem() const
    {
        return m_pList.IsNull() ? nullptr : m_pList->GetFirstIterator().GetItem_();
    }

    Index m_Index;
    mutable Holdwell::DPtr<List> m_pList;
};

// Appends to one hash list: a value already present moves to the end.
template <class T, class Traits>
class HashListInserterT
    : public Private::InserterImplT<HashListInserterT<T, Traits>, const T&, HashListT<T, Traits>>
{
public:
    explicit HashListInserterT(HashListT<T, Traits>* pList) : HashListInserterT::InserterImplT(pList) {}

    void Add(const T& value) override { this->m_pTarget->AddTail(value); }
    int Count() const override { return this->m_pTarget->GetCount(); }
    void Empty() override { this->m_pTarget->RemoveAll(); }
};

} // namespace vosk
