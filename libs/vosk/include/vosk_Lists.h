// ListT: the doubly linked list. Items hold the element by value; insertion, removal
// and reordering at an iterator's position take constant time and never move an
// item, so an iterator on an item keeps standing on it while other items come, go or
// move. The list does not know its iterators: an iterator on a removed item must not
// be used again.
//
// Where the items lie is the list's item store: by default every item is a heap
// block of its own (ListHeapItemsT). A store supplies
//   static Item* Make(const T& value)   an item holding a copy of the value, its
//                                       links unset; raises, changing nothing, when
//                                       it cannot
//   static Item* Make(T&& value)        the same holding the value itself
//   static void Free(Item* item)        lets an item go that left its list, with
//                                       its element
//
// An iterator with a list and no item is at the end and at the beginning at once:
// both ends of the walk are the same null position.
#pragma once

#include "vosk_Assert.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"

#include <utility>

namespace vosk {

template <class T>
class ListLinksT;

template <class T>
struct ListItem
{
    ListItem* m_pPrev;
    ListItem* m_pNext;
    T m_Value;
};

// The default item store: a heap block for every item.
template <class T>
struct ListHeapItemsT
{
    static ListItem<T>* Make(const T& value) { return new ListItem<T>{nullptr, nullptr, value}; }
    static ListItem<T>* Make(T&& value) { return new ListItem<T>{nullptr, nullptr, std::move(value)}; }
    static void Free(ListItem<T>* item) noexcept { delete item; }
};

namespace Private {
inline constexpr const char kListsFile[] = "vosk_Lists";
} // namespace Private

template <class T>
class ListIteratorT : public Private::BiIteratorImplT<ListIteratorT<T>, T>
{
public:
    ListIteratorT() = default;
    ListIteratorT(const ListLinksT<T>* pList, ListItem<T>* pItem) : m_pList(pList), m_pItem(pItem) {}
    ListIteratorT(const ListIteratorT&) = default;
    ListIteratorT& operator=(const ListIteratorT&) = default;
    ~ListIteratorT() override = default;

    bool BelongsTo(const ListLinksT<T>& list) const { return m_pList == &list; }
    ListItem<T>* GetItem_() const { return m_pItem; }
    const ListLinksT<T>* GetList_() const { return m_pList; }

    bool AtEnd() const override { return m_pItem == nullptr; }
    bool AtLast() const override { return m_pList && m_pItem && m_pList->m_pLast == m_pItem; }
    T c_At() const override { return Item(70)->m_Value; }
    void Next() override { m_pItem = Item(85)->m_pNext; }
    void Reset() override { m_pItem = List(124)->m_pFirst; }

    bool AtBegin() const override { return m_pItem == nullptr; }
    bool AtFirst() const override { return m_pList && m_pList->m_pFirst == m_pItem; }
    void Prev() override { m_pItem = Item(93)->m_pPrev; }
    void ResetToFirst() override { m_pItem = List(101)->m_pFirst; }
    void ResetToLast() override { m_pItem = List(109)->m_pLast; }

    T At() const { return Item(225)->m_Value; }
    const T& cref_At() const { return Item(233)->m_Value; }
    T& ref_At() const { return Item(248)->m_Value; }

private:
    ListItem<T>* Item(int line) const
    {
        VOSK_ASSERT(m_pItem != nullptr, "m_pItem != NULL", Private::kListsFile, line);
        return m_pItem;
    }
    const ListLinksT<T>* List(int line) const
    {
        VOSK_ASSERT(m_pList != nullptr, "m_pList != NULL", Private::kListsFile, line);
        return m_pList;
    }

    const ListLinksT<T>* m_pList = nullptr;
    ListItem<T>* m_pItem = nullptr;
};

// The links of a list: its ends and count, and the steps that relink items without
// making or freeing one. ListT adds the items' store.
template <class T>
class ListLinksT
{
public:
    using Item = ListItem<T>;
    using Iterator = ListIteratorT<T>;

    ListLinksT() = default;
    ListLinksT(const ListLinksT&) = delete;
    ListLinksT& operator=(const ListLinksT&) = delete;

    void Swap(ListLinksT& other) noexcept
    {
        std::swap(m_nCount, other.m_nCount);
        std::swap(m_pFirst, other.m_pFirst);
        std::swap(m_pLast, other.m_pLast);
    }

    bool IsEmpty() const { return m_nCount == 0; }
    int GetCount() const { return m_nCount; }
    Iterator GetFirstIterator() const { return Iterator(this, m_pFirst); }
    Iterator GetLastIterator() const { return Iterator(this, m_pLast); }

    void MoveToHead(const Iterator& it)
    {
        VOSK_ASSERT(it.BelongsTo(*this), "it.BelongsTo(*this)", Private::kListsFile, 1269);
        MoveItem_(it.GetItem_(), m_pFirst, true);
    }
    void MoveToTail(const Iterator& it)
    {
        VOSK_ASSERT(it.BelongsTo(*this), "it.BelongsTo(*this)", Private::kListsFile, 1277);
        MoveItem_(it.GetItem_(), m_pLast, false);
    }
    // Moves the item of `oldLocation` next to the one of `newLocation`; a
    // `newLocation` on no item means the head (before) or the tail (after).
    void Move(const Iterator& oldLocation, const Iterator& newLocation, bool bBefore)
    {
        if (!newLocation.GetItem_()) {
            if (bBefore)
                MoveToHead(oldLocation);
            else
                MoveToTail(oldLocation);
            return;
        }
        VOSK_ASSERT(oldLocation.BelongsTo(*this), "oldLocation.BelongsTo(*this)", Private::kListsFile, 1294);
        VOSK_ASSERT(newLocation.BelongsTo(*this), "newLocation.BelongsTo(*this)", Private::kListsFile, 1295);
        MoveItem_(oldLocation.GetItem_(), newLocation.GetItem_(), bBefore);
    }

protected:
    ~ListLinksT() = default;

    // Links an item between two neighbours (null for an end of the list).
    void LinkBetween_(Item* item, Item* before, Item* after)
    {
        item->m_pPrev = before;
        item->m_pNext = after;
        if (before)
            before->m_pNext = item;
        else
            m_pFirst = item;
        if (after)
            after->m_pPrev = item;
        else
            m_pLast = item;
    }

    // Takes the item out of the chain; its own links, the count and the element stay.
    void UnlinkItem_(Item* item)
    {
        if (item->m_pPrev)
            item->m_pPrev->m_pNext = item->m_pNext;
        else
            m_pFirst = item->m_pNext;
        if (item->m_pNext)
            item->m_pNext->m_pPrev = item->m_pPrev;
        else
            m_pLast = item->m_pPrev;
    }

    // The first-item and last-item tests look at the list after the unlink.
    void MoveItem_(Item* pSrcItem, Item* pDstItem, bool bBefore)
    {
        VOSK_ASSERT(m_nCount > 0, "m_nCount > 0", Private::kListsFile, 1887);
        VOSK_ASSERT(pSrcItem != nullptr, "pSrcItem != NULL", Private::kListsFile, 1888);
        VOSK_ASSERT(pDstItem != nullptr, "pDstItem != NULL", Private::kListsFile, 1889);
        if (pSrcItem == pDstItem)
            return;
        UnlinkItem_(pSrcItem);
        if (bBefore) {
            Item* before = nullptr;
            if (pDstItem != m_pFirst) {
                before = pDstItem->m_pPrev;
                VOSK_ASSERT(before != nullptr, "pBeforeDstItem != NULL", Private::kListsFile, 1922);
            }
            LinkBetween_(pSrcItem, before, pDstItem);
        } else {
            Item* after = nullptr;
            if (pDstItem != m_pLast) {
                after = pDstItem->m_pNext;
                VOSK_ASSERT(after != nullptr, "pAfterDstItem != NULL", Private::kListsFile, 1941);
            }
            LinkBetween_(pSrcItem, pDstItem, after);
        }
    }

    int m_nCount = 0;
    Item* m_pFirst = nullptr;
    Item* m_pLast = nullptr;

private:
    friend class ListIteratorT<T>;
};

template <class T, class Items = ListHeapItemsT<T>>
class ListT : public ListLinksT<T>
{
    using Links = ListLinksT<T>;
    using Links::m_nCount;
    using Links::m_pFirst;
    using Links::m_pLast;

public:
    using Item = ListItem<T>;
    using Iterator = ListIteratorT<T>;

    ListT() = default;
    ListT(const ListT& other) : Links() { *this = other; }
    // The copies are made into a temporary first: the target changes only when all
    // of them exist, and assigning a list to itself keeps its elements.
    ListT& operator=(const ListT& other)
    {
        ListT copy;
        for (const Item* item = other.m_pFirst; item; item = item->m_pNext)
            copy.AddTail(item->m_Value);
        Swap(copy);
        return *this;
    }
    // Not virtual: nothing derives from a list, and every tree node holds one.
    ~ListT() { RemoveAll(); }

    void Swap(ListT& other) noexcept { Links::Swap(other); }

    void RemoveAll()
    {
        Item* item = m_pFirst;
        while (item) {
            Item* next = item->m_pNext;
            Items::Free(item);
            item = next;
        }
        m_pFirst = m_pLast = nullptr;
        m_nCount = 0;
    }

    Iterator AddHead(const T& value) { return LinkNew_(value, nullptr, m_pFirst); }
    Iterator AddTail(const T& value) { return LinkNew_(value, m_pLast, nullptr); }
    // The same with the value itself: a counted pointer hands its reference over.
    Iterator AddTail(T&& value) { return LinkNew_(std::move(value), m_pLast, nullptr); }

    // A `where` on no item or of another list puts the element at the head (before)
    // or the tail (after).
    Iterator Insert(const T& value, const Iterator& where, bool bBefore)
    {
        Item* dst = where.GetItem_();
        if (bBefore) {
            if (!dst || dst == m_pFirst || !where.BelongsTo(*this))
                return AddHead(value);
            Item* before = dst->m_pPrev;
            VOSK_ASSERT(before != nullptr, "pBeforeDstItem != NULL", Private::kListsFile, 440);
            return LinkNew_(value, before, dst);
        }
        if (!dst || dst == m_pLast || !where.BelongsTo(*this))
            return AddTail(value);
        Item* after = dst->m_pNext;
        VOSK_ASSERT(after != nullptr, "pAfterDstItem != NULL", Private::kListsFile, 452);
        return LinkNew_(value, dst, after);
    }

    void RemoveHead()
    {
        VOSK_ASSERT(!this->IsEmpty(), "!IsEmpty()", Private::kListsFile, 1383);
        RemoveItem_(m_pFirst);
    }
    void RemoveTail()
    {
        VOSK_ASSERT(!this->IsEmpty(), "!IsEmpty()", Private::kListsFile, 1458);
        RemoveItem_(m_pLast);
    }
    // Does not move `i`: afterwards it designates freed memory and must be
    // repositioned before further use.
    void Remove(const Iterator& i)
    {
        if (!i.GetItem_())
            return;
        VOSK_ASSERT(i.BelongsTo(*this), "i.BelongsTo(*this)", Private::kListsFile, 1361);
        RemoveItem_(i.GetItem_());
    }

private:
    // A new item between two neighbours (null for an end); made before any link
    // changes, so a failed allocation leaves the list as it was.
    template <class V>
    Iterator LinkNew_(V&& value, Item* before, Item* after)
    {
        Item* item = Items::Make(std::forward<V>(value));
        this->LinkBetween_(item, before, after);
        ++m_nCount;
        return Iterator(this, item);
    }

    void RemoveItem_(Item* item)
    {
        this->UnlinkItem_(item);
        Items::Free(item);
        --m_nCount;
    }
};

// Appends to one list; Add is AddTail.
template <class T>
class ListInserterT : public Private::InserterImplT<ListInserterT<T>, T, ListT<T>>
{
public:
    explicit ListInserterT(ListT<T>* pList) : ListInserterT::InserterImplT(pList) {}

    void Add(T value) override { this->m_pTarget->AddTail(value); }
    int Count() const override { return this->m_pTarget->GetCount(); }
    void Empty() override { this->m_pTarget->RemoveAll(); }
};

} // namespace vosk
