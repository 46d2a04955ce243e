// HashListT: an ordered set. A list keeps the elements in a chosen order and a hash
// index of the list items finds an item by its element, so that an element is found,
// moved or removed without walking the list. Adding an element that is already
// present moves the element first stored instead of storing the new value.
//
// The index is one array of slots, each the element's hash and its list item, searched
// by linear probing; at most half the slots are used, and a removal shifts the rest
// of its run back instead of leaving a marker. An element's first slot comes from the
// high bits of its hash times an odd constant, not from the hash's low bits: hashes
// that fold texts character by character, as the key texts' do, differ little in
// their low bits and would crowd a few runs. An element costs the index no block of
// its own: only the array grows, doubling. A short list (most child lists of a tree
// are) has no index and is walked: the index is made when an addition takes the list
// beyond a walk, and goes when the list is emptied.
//
// The list lies inside the hash list, so that an empty hash list costs no block and a
// walk starts from the hash list itself rather than from a block of its own. It counts
// as made on first need and stays made (also when it becomes empty) until the hash list
// goes: reordering through a list never made is refused by the hash list's own check.
// A hash-list iterator stays valid while other elements come, go or move; it is
// invalid once its own element is removed, and so is every iterator of two hash lists
// that swap.
#pragma once

#include "vosk_Assert.h"
#include "vosk_HashTables.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"
#include "vosk_Lists.h"

#include <Holdwell_DPtr.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vosk {

template <class T, class Traits, class Items>
class HashListT;

namespace Private {

inline constexpr const char kHashListsFile[] = "vosk_HashLists";

// The index of a hash list (see the file comment): the items by their elements,
// searched with plain elements or any key TT accepts.
template <class T, class TT>
class HashListIndexT
{
public:
    using Item = ListItem<T>;

    HashListIndexT() = default;
    HashListIndexT(const HashListIndexT&) = delete;
    HashListIndexT& operator=(const HashListIndexT&) = delete;

    void Swap(HashListIndexT& other) noexcept
    {
        m_pSlots.swap(other.m_pSlots);
        std::swap(m_nShift, other.m_nShift);
        std::swap(m_nCount, other.m_nCount);
        std::swap(m_bListMade, other.m_bListMade);
    }

    // The item whose element equals the key; null when none.
    template <class K>
    Item* Find(const K& key) const
    {
        if (m_nCount == 0)
            return nullptr;
        const std::size_t hash = Hash(key);
        for (std::size_t i = Home(hash);; i = (i + 1) & Mask()) {
            const Slot& slot = m_pSlots[i];
            if (!slot.item)
                return nullptr;
            if (slot.hash == hash && TT::Equal(slot.item->m_Value, key))
                return slot.item;
        }
    }
    // Whether the index is kept (see the file comment).
    bool IsMade() const { return m_pSlots != nullptr; }
    // Makes the index of `count` items, from `first` on along their links. Raises,
    // changing nothing, when the slots cannot be made.
    void Make(Item* first, std::size_t count)
    {
        std::size_t slots = 8;
        while (slots < 2 * count)
            slots *= 2;
        m_pSlots.reset(new Slot[slots]);
        SetSlots(slots);
        for (Item* item = first; item; item = item->m_pNext)
            Place(Hash(item->m_Value), item);
        m_nCount = static_cast<std::uint32_t>(count);
    }
    // An item whose element is not indexed yet. Raises, changing nothing, when the
    // slots cannot grow.
    void Add(Item* item)
    {
        if ((std::size_t{m_nCount} + 1) * 2 > Slots())
            Grow();
        Place(Hash(item->m_Value), item);
        ++m_nCount;
    }
    // Takes out the item whose element equals the key and answers it; null when none.
    template <class K>
    Item* Remove(const K& key)
    {
        if (m_nCount == 0)
            return nullptr;
        const std::size_t hash = Hash(key);
        std::size_t i = Home(hash);
        while (m_pSlots[i].item && !(m_pSlots[i].hash == hash && TT::Equal(m_pSlots[i].item->m_Value, key)))
            i = (i + 1) & Mask();
        Item* removed = m_pSlots[i].item;
        if (!removed)
            return nullptr;
        m_pSlots[i] = Slot();
        --m_nCount;
        // Backward shift: a later slot of the run moves into the gap unless its home
        // lies cyclically after the gap (then it is reachable where it is).
        for (std::size_t j = (i + 1) & Mask(); m_pSlots[j].item; j = (j + 1) & Mask()) {
            const std::size_t home = Home(m_pSlots[j].hash);
            const bool reachable = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (reachable)
                continue;
            m_pSlots[i] = m_pSlots[j];
            m_pSlots[j] = Slot();
            i = j;
        }
        return removed;
    }
    void RemoveAll() noexcept
    {
        m_pSlots.reset();
        m_nShift = 64;
        m_nCount = 0;
    }

private:
    struct Slot
    {
        std::size_t hash = 0;
        Item* item = nullptr; // null: the slot is free
    };

    template <class K>
    static std::size_t Hash(const K& key)
    {
        const int hashValue = TT::HashValue(key);
        VOSK_ASSERT(hashValue >= 0, "hashValue >= 0", kHashListsFile, __LINE__);
        return static_cast<std::size_t>(hashValue);
    }
    // The slots' count follows from the shift: none at 64.
    std::size_t Slots() const { return m_nShift == 64 ? 0 : std::size_t{1} << (64 - m_nShift); }
    std::size_t Mask() const { return Slots() - 1; }
    // The first slot searched for a hash: the top bits of the product (Fibonacci
    // hashing), as many as the slots' count has.
    std::size_t Home(std::size_t hash) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >>
                                        m_nShift);
    }
    void SetSlots(std::size_t slots)
    {
        m_nShift = static_cast<std::uint8_t>(64 - std::countr_zero(static_cast<std::uint64_t>(slots)));
    }
    void Place(std::size_t hash, Item* item)
    {
        std::size_t i = Home(hash);
        while (m_pSlots[i].item)
            i = (i + 1) & Mask();
        m_pSlots[i] = Slot{hash, item};
    }
    void Grow()
    {
        const std::size_t oldSlots = Slots();
        const std::size_t slots = oldSlots == 0 ? 8 : oldSlots * 2;
        std::unique_ptr<Slot[]> old(new Slot[slots]);
        old.swap(m_pSlots);
        SetSlots(slots);
        for (std::size_t i = 0; i < oldSlots; ++i) {
            if (old[i].item)
                Place(old[i].hash, old[i].item);
        }
    }

    template <class, class, class>
    friend class vosk::HashListT;

    // Every tree node holds an index for its children, mostly never made: it takes two
    // words, the slots' count kept as the shift alone, and the second word's spare
    // bytes keep the hash list's own flag.
    std::unique_ptr<Slot[]> m_pSlots; // a power of two of them, or none
    std::uint32_t m_nCount = 0;
    std::uint8_t m_nShift = 64;       // 64 - log2 of the slots' count; 64 without slots
    mutable bool m_bListMade = false; // the hash list's (see the file comment); stays on RemoveAll
};

} // namespace Private

template <class T, class Traits, class Items = ListHeapItemsT<T>>
class HashListIteratorT : public Private::BiIteratorImplT<HashListIteratorT<T, Traits, Items>, T>
{
public:
    using HashList = HashListT<T, Traits, Items>;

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

// `Items` is the list's item store (see vosk_Lists.h).
template <class T, class Traits = HashTableTraits_Default<T>, class Items = ListHeapItemsT<T>>
class HashListT
{
public:
    using List = ListT<T, Items>;
    using Iterator = HashListIteratorT<T, Traits, Items>;
    using Index = Private::HashListIndexT<T, Traits>;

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
    // index with its item pointers, which touch nothing. Not virtual: nothing derives
    // from a hash list, and every tree node holds one.
    ~HashListT() = default;

    void Swap(HashListT& other) noexcept
    {
        m_Index.Swap(other.m_Index); // with the list's flag
        m_List.Swap(other.m_List);
    }

    int GetCount() const { return m_List.GetCount(); }
    bool IsEmpty() const { return m_List.IsEmpty(); }

    // True: appended as the new last element. False: the equal element present was
    // moved to the end.
    bool AddTail(const T& value)
    {
        if (const ListIteratorT<T> found = Search(value); !found.AtEnd()) {
            CheckList(462);
            m_List.MoveToTail(found);
            return false;
        }
        Index_(EnsureList().AddTail(value));
        return true;
    }
    // Appends a value that the caller knows to have no equal in the list, without
    // looking for one.
    void AddTailNew_(const T& value) { Index_(EnsureList().AddTail(value)); }
    // As AddTailNew_ for a list being filled that nothing searches meanwhile: a list
    // without an index makes none here and is walked until IndexNow_ or the next
    // addition that indexes, which index every element at once.
    void AddTailNewUnindexed_(const T& value) { Index_(EnsureList().AddTail(value), false); }
    void AddTailNewUnindexed_(T&& value) { Index_(EnsureList().AddTail(std::move(value)), false); }
    // Indexes a list beyond a walk's length that has no index, in slots sized once for
    // all its elements.
    void IndexNow_()
    {
        if (!m_Index.IsMade() && m_List.GetCount() > kWalk)
            m_Index.Make(FirstItem_(), static_cast<std::size_t>(m_List.GetCount()));
    }

    // As AddTail at the front; `it` stands on the element either way.
    bool AddHead(const T& value, Iterator& it)
    {
        if (const ListIteratorT<T> found = Search(value); !found.AtEnd()) {
            CheckList(443);
            m_List.MoveToHead(found);
            it = Iterator(this, found);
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
        if (const ListIteratorT<T> found = Search(value); !found.AtEnd()) {
            CheckList(400);
            m_List.Move(found, where.GetListIterator_(), bBefore);
            it = Iterator(this, found);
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
        m_List.MoveToHead(it.GetListIterator_());
    }
    void Move(const Iterator& it, const Iterator& where, bool bBefore)
    {
        CheckList(917);
        m_List.Move(it.GetListIterator_(), where.GetListIterator_(), bBefore);
    }

    // The address of the element inside its list item.
    template <class K>
    bool Find(const K& key, T*& pElement) const
    {
        typename List::Item* found = FindItem(key);
        pElement = found ? &found->m_Value : nullptr;
        return found != nullptr;
    }
    // An iterator on the element; on no element when there is none.
    template <class K>
    bool Find(const K& key, Iterator& it) const
    {
        const ListIteratorT<T> found = Search(key);
        it = found.AtEnd() ? Iterator() : Iterator(this, found);
        return !found.AtEnd();
    }
    template <class K>
    bool Contains(const K& key) const
    {
        return FindItem(key) != nullptr;
    }

    // The index entry goes before the list item, so that no entry ever designates a
    // freed item.
    template <class K>
    bool Remove(const K& key)
    {
        typename List::Item* removed = m_Index.IsMade() ? m_Index.Remove(key) : FindItem(key);
        if (!removed)
            return false;
        RemoveItem_(removed);
        return true;
    }
    // An iterator of this list names its item: only an index has to search.
    bool Remove(const Iterator& it)
    {
        if (!it.IsValid())
            return false;
        if (m_Index.IsMade() || !it.BelongsTo(*this))
            return Remove(it.cref_At());
        RemoveItem_(it.GetListIterator_().GetItem_());
        return true;
    }
    // Takes the element at an iterator of this list out of it, handing it over to
    // `taken` by Swap instead of copying it: a counted pointer leaves the list without
    // a count taken and one given back.
    void TakeOut_(const Iterator& it, T& taken)
    {
        VOSK_ASSERT(it.IsValid() && it.BelongsTo(*this), "it.IsValid() && it.BelongsTo(*this)",
                    Private::kHashListsFile, 940);
        typename List::Item* item = it.GetListIterator_().GetItem_();
        if (m_Index.IsMade())
            m_Index.Remove(item->m_Value);
        taken.Swap(item->m_Value);
        RemoveItem_(item);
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
        for (ListItem<T>* item = m_List.GetFirstIterator().GetItem_(); item; item = item->m_pNext)
            items.push_back(item);
        std::stable_sort(items.begin(), items.end(), [&compare](const ListItem<T>* a, const ListItem<T>* b) {
            return compare(a->m_Value, b->m_Value) < 0;
        });
        for (ListItem<T>* item : items)
            m_List.MoveToTail(ListIteratorT<T>(&m_List, item));
    }

    // Lets the index go while the elements stay: the list is walked until an addition
    // beyond the walk's length indexes it anew, for a list that is about to be emptied
    // element by element, where an index would only be kept in step.
    void DropIndex_() noexcept { m_Index.RemoveAll(); }

    // Removes every element.
    void RemoveAll()
    {
        m_Index.RemoveAll();
        m_List.RemoveAll();
    }

    // On the first or last element (on none when empty); makes the list if needed.
    Iterator GetFirst() const { return Iterator(this, EnsureList().GetFirstIterator()); }
    Iterator GetLast() const { return Iterator(this, EnsureList().GetLastIterator()); }

private:
    // A list of at most this many elements has no index.
    static constexpr int kWalk = 16;

    // The item whose element equals the key; null when there is none.
    template <class K>
    typename List::Item* FindItem(const K& key) const
    {
        if (m_Index.IsMade())
            return m_Index.Find(key);
        for (typename List::Item* item = FirstItem_(); item; item = item->m_pNext) {
            if (Traits::Equal(item->m_Value, key))
                return item;
        }
        return nullptr;
    }
    // On the item whose element equals the key; on none when there is none.
    template <class K>
    ListIteratorT<T> Search(const K& key) const
    {
        typename List::Item* item = FindItem(key);
        return item ? ListIteratorT<T>(&m_List, item) : ListIteratorT<T>();
    }
    // Takes an item out of the list, its index entry gone already; the index of a
    // list that empties goes with its last element.
    void RemoveItem_(typename List::Item* item)
    {
        CheckList(928);
        m_List.Remove(ListIteratorT<T>(&m_List, item));
        if (m_List.IsEmpty())
            m_Index.RemoveAll();
    }
    void CheckList(int line) const
    {
        VOSK_ASSERT(m_Index.m_bListMade, "!m_pList.IsEmpty()", Private::kHashListsFile, line);
    }
    // Once made, the list is only read here: a hash list that readers share is
    // written at its first use alone, as when the list was a block of its own.
    const List& EnsureList() const
    {
        if (!m_Index.m_bListMade)
            m_Index.m_bListMade = true;
        return m_List;
    }
    List& EnsureList() { return const_cast<List&>(std::as_const(*this).EnsureList()); }
    // A new element goes into the list first; if its index entry cannot be made, the
    // element leaves the list again, so that both stay in step.
    void Index_(const ListIteratorT<T>& added, bool make = true)
    {
        const bool made = m_Index.IsMade();
        if (!made && (!make || m_List.GetCount() <= kWalk))
            return;
        try {
            if (made)
                m_Index.Add(added.GetItem_());
            else
                m_Index.Make(FirstItem_(), static_cast<std::size_t>(m_List.GetCount()));
        } catch (...) {
            m_List.Remove(added);
            throw;
        }
    }
    typename List::Item* FirstItem_() const { return m_List.GetFirstIterator().GetItem_(); }
    const typename List::Item* FirstItem() const { return FirstItem_(); }

    Index m_Index; // also keeps whether the list counts as made (see the file comment)
    List m_List;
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
