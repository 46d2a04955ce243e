// ArrayT: the contiguous, growing array. Elements live by value in one block from
// malloc; the block is sized by Holdwell::GetAlignedAllocByteCount (power-of-two
// byte sizes below 1 MiB), which is what makes repeated Add cheap, and it shrinks
// only when RemoveAll (or destruction) frees it. Beyond 1 MiB that rule adds at most
// 1 MiB at a time, so an array that grows there takes half its capacity again
// instead, keeping appends amortised constant time. Elements move one at a time
// through their own assignment, so counted and owning element types stay
// consistent; only types whose assignment is a plain byte copy (trivially copyable)
// are moved in bulk with memcpy/memmove, which nobody can tell apart. In a block
// batch the block is carved instead (AllocateBlock).
//
// Beside it: ArrayIteratorT (both iterator interfaces over one array and an index)
// and ArrayInserterT (appends). Both keep only the array's address and go through it
// on every access, so a reallocation does not disturb them; after an insertion or a
// removal an iterator still stands on the same index number.
//
// Array2T, the table of shared rows, closes the file.
#pragma once

#include "vosk_Assert.h"
#include "vosk_HashTables.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"

#include <Holdwell_Allocators.h>
#include <Holdwell_BlockBatch.h>
#include <Holdwell_DPtr.h>
#include <Holdwell_RefDataPtr.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace vosk {

namespace Private {

inline constexpr const char kArraysFile[] = "vosk_Arrays";

// a + b for element counts; a count that int cannot hold is an allocation failure.
inline int CountSum(int a, int b)
{
    int sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw std::bad_alloc();
    return sum;
}

} // namespace Private

template <class T>
class ArrayT;

namespace Private {

// An index into an array (not owned, may be null). Derived supplies the check of
// the current element's array (CheckArray_) and whether a negative index counts as
// the end (kNegativeIsEnd); the index is never bounded, so that it may stand before
// the first element or past the last.
template <class Derived, class T>
class IndexIteratorT : public BiIteratorImplT<Derived, T>
{
public:
    IndexIteratorT(const ArrayT<T>* pArray, int nIndex) : m_pArray(pArray), m_nIndex(nIndex) {}

    int GetIndex() const { return m_nIndex; }

    T Current() const { return CurrentRef(); }
    const T& CurrentRef() const
    {
        Derived::CheckArray_(m_pArray);
        return (*m_pArray)[m_nIndex];
    }

    bool AtEnd() const override
    {
        return !m_pArray || (Derived::kNegativeIsEnd && m_nIndex < 0) || m_nIndex >= m_pArray->Count();
    }
    bool AtLast() const override { return m_pArray && m_nIndex >= 0 && m_nIndex == m_pArray->Count() - 1; }
    T c_At() const override { return CurrentRef(); }
    void Next() override { ++m_nIndex; }
    void Reset() override { m_nIndex = 0; }

    bool AtBegin() const override { return !m_pArray || m_nIndex < 0; }
    bool AtFirst() const override { return m_pArray && m_nIndex == 0 && !m_pArray->IsEmpty(); }
    void Prev() override { --m_nIndex; }
    void ResetToFirst() override { m_nIndex = 0; }
    void ResetToLast() override { m_nIndex = m_pArray ? m_pArray->Count() - 1 : 0; }

private:
    const ArrayT<T>* m_pArray;
    int m_nIndex;
};

} // namespace Private

template <class T>
class ArrayIteratorT : public Private::IndexIteratorT<ArrayIteratorT<T>, T>
{
public:
    static constexpr bool kNegativeIsEnd = true;
    static void CheckArray_(const ArrayT<T>* pArray)
    {
        VOSK_ASSERT(pArray != nullptr, "m_pArray != NULL", Private::kArraysFile, __LINE__);
    }

    explicit ArrayIteratorT(const ArrayT<T>* pArray, int nIndex = 0)
        : ArrayIteratorT::IndexIteratorT(pArray, nIndex)
    {}
};

template <class T>
class ArrayT
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "the block comes from malloc");

public:
    using Iterator = ArrayIteratorT<T>;

    ArrayT() = default;
    ArrayT(const ArrayT& other) { Append(other); }
    template <class Traits>
    explicit ArrayT(const HashTableT<T, Traits>& table)
    {
        Append(table);
    }
    virtual ~ArrayT() { RemoveAll(); }

    // Built aside and swapped in: the old contents die with the temporary.
    ArrayT& operator=(const ArrayT& other)
    {
        ArrayT copy;
        copy.Append(other);
        Swap(copy);
        return *this;
    }

    int Count() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    int GetAllocatedCount() const { return m_nAllocated; }
    T* GetData() const { return m_pElements; }

    T& operator[](int nIndex) { return ElementAt(nIndex); }
    T& ElementAt(int nIndex)
    {
        VOSK_ASSERT(0 <= nIndex, "0 <= nIndex", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(nIndex < m_nCount, "nIndex < m_nCount", Private::kArraysFile, __LINE__);
        return m_pElements[nIndex];
    }
    T GetAt(int nIndex) const { return const_cast<ArrayT*>(this)->ElementAt(nIndex); }
    const T& operator[](int index) const { return *ElementAddress(index); }
    T Get(int index) const { return *ElementAddress(index); }
    T* ElementAddress(int index) const
    {
        VOSK_ASSERT(0 <= index, "0 <= index", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(index < m_nCount, "index < m_nCount", Private::kArraysFile, __LINE__);
        return m_pElements + index;
    }
    T GetFirst() const
    {
        VOSK_ASSERT(m_nCount > 0, "m_nCount > 0", Private::kArraysFile, __LINE__);
        return m_pElements[0];
    }
    T GetLast() const
    {
        VOSK_ASSERT(m_nCount > 0, "m_nCount > 0", Private::kArraysFile, __LINE__);
        return m_pElements[m_nCount - 1];
    }

    void Add(const T& value)
    {
        const int count = m_nCount;
        if (count < m_nAllocated) {
            // Nothing shifts, so `value` may be one of the elements.
            T* const slot = m_pElements + count;
            if constexpr (!kZeroIsDefault)
                ConstructElements(slot, 1);
            if constexpr (kBitwise) {
                // The assignment cannot throw; counting after it spares reading the
                // count back after a store that may alias it.
                *slot = value;
                m_nCount = count + 1;
            } else {
                m_nCount = count + 1;
                *slot = value;
            }
            return;
        }
        if constexpr (kZeroIsDefault) {
            // Grown here rather than through InsertAt: the array's address then
            // reaches no function that is not inlined, so a loop of Adds may keep
            // the count and the block in registers.
            const T copy = value; // `value` may be an element of the old block
            const int newCount = Private::CountSum(count, 1);
            ReallocateScalars(GrowthCapacity(newCount));
            m_pElements[count] = copy;
            m_nCount = newCount;
            return;
        }
        InsertAt(m_nCount, value);
    }

    // Moves `value` into a new last slot, constructed there from it. An element of the
    // array itself moves out of its slot first (growing would leave it behind);
    // otherwise a failed growth leaves `value` as it was.
    void Add(T&& value)
    {
        if constexpr (kBitwise) {
            Add(static_cast<const T&>(value));
        } else {
            if (m_nCount == m_nAllocated) {
                GrowForMovedAdd(value);
                return;
            }
            ::new (static_cast<void*>(m_pElements + m_nCount)) T(std::move(value));
            ++m_nCount;
        }
    }

    // An index past the end extends the array with default-constructed elements.
    void InsertAt(int nIndex, const T& value)
    {
        VOSK_ASSERT(nIndex >= 0, "nIndex >= 0", Private::kArraysFile, __LINE__);
        if (Holds(&value)) {
            // The shift below would move the element `value` refers to.
            const T copy(value);
            InsertAt(nIndex, copy);
            return;
        }
        const int newCount = Max(Private::CountSum(m_nCount, 1), Private::CountSum(nIndex, 1));
        const int firstMoved = Min(nIndex, m_nCount);
        if (m_nAllocated >= newCount) {
            ConstructElements(m_pElements + m_nCount, newCount - m_nCount);
            const int oldCount = m_nCount;
            m_nCount = newCount;
            MoveElements(m_pElements + firstMoved + 1, m_pElements + firstMoved, oldCount - firstMoved);
            m_pElements[nIndex] = value;
            return;
        }
        Block block(GrowthCapacity(newCount), newCount, m_nCount);
        MoveElements(block.elements + firstMoved + 1, m_pElements + firstMoved, m_nCount - firstMoved);
        block.elements[nIndex] = value;
        MoveElements(block.elements, m_pElements, firstMoved);
        Install(block);
    }

    void SetAtGrow(int nIndex, const T& value)
    {
        VOSK_ASSERT(nIndex >= 0, "nIndex >= 0", Private::kArraysFile, __LINE__);
        const int newCount = Max(Private::CountSum(nIndex, 1), m_nCount);
        if (m_nAllocated >= newCount) {
            ConstructElements(m_pElements + m_nCount, newCount - m_nCount);
            m_nCount = newCount;
            m_pElements[nIndex] = value;
            return;
        }
        Block block(GrowthCapacity(newCount), newCount, m_nCount);
        if constexpr (kBitwise) {
            MoveElements(block.elements, m_pElements, m_nCount);
            block.elements[nIndex] = value;
        } else {
            block.elements[nIndex] = value;
            for (int i = 0; i < m_nCount; ++i) {
                if (i != nIndex)
                    block.elements[i] = std::move(m_pElements[i]);
            }
        }
        Install(block);
    }

    // The range is clamped to the array; the storage stays.
    void RemoveAt(int nIndex, int nCount = 1)
    {
        VOSK_ASSERT(nCount >= 0, "nCount >= 0", Private::kArraysFile, __LINE__);
        nIndex = Min(Max(nIndex, 0), m_nCount);
        nCount = Min(nCount, m_nCount - nIndex);
        if (nCount == 0)
            return;
        MoveElements(m_pElements + nIndex, m_pElements + nIndex + nCount, m_nCount - nIndex - nCount);
        DestructElements(m_pElements + m_nCount - nCount, nCount);
        m_nCount -= nCount;
    }
    void RemoveLast() { RemoveAt(m_nCount - 1, 1); }

    // Destroys every element and frees the storage.
    void RemoveAll()
    {
        if (m_pElements) {
            FreeElements(m_pElements, m_nCount);
        }
        m_pElements = nullptr;
        m_nCount = 0;
        m_nAllocated = 0;
    }
    // Destroys every element and keeps the storage.
    void Empty() { SetCount(0); }

    // The content survives only while the capacity suffices.
    void SetCount(int nNewCount)
    {
        VOSK_ASSERT(nNewCount >= 0, "nNewCount >= 0", Private::kArraysFile, __LINE__);
        if (nNewCount > m_nAllocated) {
            Block block(CapacityFor(nNewCount), nNewCount);
            Install(block);
            return;
        }
        Fit(nNewCount);
    }

    // SetCount for a buffer that its caller fills at once (a decoder's output), of an
    // element type that is plain bytes: the elements it adds hold whatever the storage
    // held, to be written before anyone reads them, and those it cuts are not cleared.
    // New storage takes exactly nNewCount elements, as such a buffer rarely grows after;
    // the allocation rule sizes it when it does.
    void SetCountForOverwrite(int nNewCount)
    {
        static_assert(kBitwise && std::is_trivially_destructible_v<T>,
                      "only elements that are plain bytes may be left unset");
        VOSK_ASSERT(nNewCount >= 0, "nNewCount >= 0", Private::kArraysFile, __LINE__);
        if (nNewCount > m_nAllocated) {
            void* const block = AllocateBlock(static_cast<std::size_t>(nNewCount) * sizeof(T));
            if (m_pElements)
                FreeBlock(m_pElements);
            m_pElements = static_cast<T*>(block);
            m_nAllocated = nNewCount;
        }
        m_nCount = nNewCount;
    }

    // Like SetCount, but keeps the content when it reallocates.
    void Resize(int nNewCount)
    {
        VOSK_ASSERT(nNewCount >= 0, "nNewCount >= 0", Private::kArraysFile, __LINE__);
        if (nNewCount > m_nAllocated) {
            Block block(GrowthCapacity(nNewCount), nNewCount, m_nCount);
            MoveAll(block);
            Install(block);
            return;
        }
        Fit(nNewCount);
    }

    // Makes the capacity at least nNewCount, keeping every element.
    void Reserve(int nNewCount)
    {
        VOSK_ASSERT(nNewCount >= 0, "nNewCount >= 0", Private::kArraysFile, __LINE__);
        if (m_nAllocated >= nNewCount)
            return;
        Regrow(CapacityFor(nNewCount));
    }

    // Moves one element to a new index, shifting the ones between.
    void Move(int srcIndex, int dstIndex)
    {
        VOSK_ASSERT(0 <= srcIndex, "0 <= srcIndex", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(srcIndex < m_nCount, "srcIndex < m_nCount", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(0 <= dstIndex, "0 <= dstIndex", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(dstIndex < m_nCount, "dstIndex < m_nCount", Private::kArraysFile, __LINE__);
        if (srcIndex == dstIndex)
            return;
        T moved(std::move(m_pElements[srcIndex]));
        if (dstIndex < srcIndex)
            MoveElements(m_pElements + dstIndex + 1, m_pElements + dstIndex, srcIndex - dstIndex);
        else
            MoveElements(m_pElements + srcIndex, m_pElements + srcIndex + 1, dstIndex - srcIndex);
        m_pElements[dstIndex] = std::move(moved);
    }

    void Swap(ArrayT& other) noexcept
    {
        std::swap(m_pElements, other.m_pElements);
        std::swap(m_nCount, other.m_nCount);
        std::swap(m_nAllocated, other.m_nAllocated);
    }

    // Appending an array to itself doubles it; the copy is built aside so that no
    // walk runs over an array growing under it.
    void Append(const ArrayT& other)
    {
        if (&other == this) {
            ArrayT doubled;
            doubled.Reserve(Private::CountSum(m_nCount, m_nCount));
            doubled.AppendElements(m_pElements, m_nCount);
            doubled.AppendElements(m_pElements, m_nCount);
            Swap(doubled);
            return;
        }
        ReserveToGrow(Private::CountSum(m_nCount, other.m_nCount));
        AppendElements(other.m_pElements, other.m_nCount);
    }
    template <class Traits>
    void Append(const HashTableT<T, Traits>& table)
    {
        Reserve(Private::CountSum(m_nCount, table.GetCount()));
        for (auto it = table.GetFirst(); !it.AtEnd(); it.Next())
            Add(it.cref_At());
    }
    // Leaves the handle exhausted.
    void Append(IteratorT_<T> it)
    {
        while (it.HasCurrent())
            Add(it.GetNext());
    }

    // Replaces the contents by copies of nCount elements (which may lie in this array).
    void Assign(const T* pElements, int nCount)
    {
        VOSK_ASSERT(nCount >= 0, "nCount >= 0", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(pElements != nullptr || nCount == 0, "pElements != NULL || nCount == 0",
                    Private::kArraysFile, __LINE__);
        if (nCount > 0 && Overlaps(pElements, nCount)) {
            ArrayT copy;
            copy.Assign(pElements, nCount);
            Swap(copy);
            return;
        }
        Empty();
        Reserve(nCount);
        AppendElements(pElements, nCount);
    }

    // In-place quicksort with a comparator (an object with Compare(a, b) answering
    // below, at or above 0); not stable, allocates nothing, recurses only into the
    // smaller part.
    template <class Compare>
    void Sort(const Compare& compareFunc)
    {
        if (m_nCount > 0)
            SortRange(m_pElements, m_nCount, compareFunc);
    }

    // On an array sorted by the same comparator: the index at which the value can be
    // inserted keeping the order; on a hit, the index of an equal element.
    template <class Compare>
    int FindInsertPosition(const Compare& compareFunc, T valueToFind) const
    {
        if (m_nCount == 0)
            return 0;
        int L = 0;
        int R = m_nCount - 1;
        while (L <= R) {
            const int M = L + (R - L) / 2;
            const int c = compareFunc.Compare(m_pElements[M], valueToFind);
            if (c < 0)
                L = M + 1;
            else if (c > 0)
                R = M - 1;
            else
                return M;
        }
        if (0 <= L && L < m_nCount && compareFunc.Compare(m_pElements[L], valueToFind) >= 0)
            return L;
        VOSK_ASSERT(0 <= R, "0 <= R", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(R < m_nCount, "R < m_nCount", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(compareFunc.Compare(m_pElements[R], valueToFind) <= 0,
                    "compareFunc.Compare(m_pElements[R], valueToFind) <= 0", Private::kArraysFile, __LINE__);
        return R + 1;
    }

    // A duplicate goes in front of the equal element already present.
    template <class Compare>
    bool InsertSorted(const Compare& compareFunc, const T& value)
    {
        InsertAt(FindInsertPosition(compareFunc, value), value);
        return true;
    }
    // The name under which the index engine's merges insert sorted.
    template <class Compare>
    bool AddSorted(const Compare& compareFunc, const T& value)
    {
        return InsertSorted(compareFunc, value);
    }

    // Of every run of equal elements the last one stays. One pass moves each kept
    // element once (removing duplicates one by one would shift the whole tail for
    // each). Neighbours out of order raise "compareResult <= 0"; that error, or one of
    // the comparator, leaves the runs before that point reduced and the rest as it was.
    template <class Compare>
    void RemoveDuplicates(const Compare& compareFunc)
    {
        int kept = 0; // elements [0, kept) are final
        int i = 0;
        try {
            for (; i < m_nCount - 1; ++i) {
                const int compareResult = compareFunc.Compare(m_pElements[i], m_pElements[i + 1]);
                VOSK_ASSERT(compareResult <= 0, "compareResult <= 0", Private::kArraysFile, __LINE__);
                if (compareResult < 0)
                    Keep(kept++, i);
            }
        } catch (...) {
            RemoveAt(kept, i - kept);
            throw;
        }
        RemoveAt(kept, i - kept); // the last element (at i) stays and closes the gap
    }

    // Elements for n slots: n times the element size rounded by the allocation rule.
    static int CapacityFor(int n)
    {
        int bytes;
        if (__builtin_mul_overflow(n, static_cast<int>(sizeof(T)), &bytes))
            throw std::bad_alloc();
        return Holdwell::GetAlignedAllocByteCount(bytes) / static_cast<int>(sizeof(T));
    }

private:
    // A new block with its first `count` slots constructed; freed with its elements
    // unless installed. The caller assigns to the first `assigned` slots at once, so
    // for types whose default is zero bytes those are left for it to fill.
    struct Block
    {
        Block(int capacityIn, int countIn, int assigned = 0) : capacity(capacityIn)
        {
            elements = static_cast<T*>(AllocateBlock(static_cast<std::size_t>(capacity) * sizeof(T)));
            const int skipped = kZeroIsDefault ? Min(assigned, countIn) : 0;
            try {
                ConstructElements(elements + skipped, countIn - skipped);
            } catch (...) {
                FreeBlock(elements);
                throw;
            }
            count = countIn;
        }
        ~Block()
        {
            if (elements) {
                FreeElements(elements, count);
            }
        }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        T* elements = nullptr;
        int capacity;
        int count = 0;
    };

    // Assignment is a byte copy: elements may move in bulk.
    static constexpr bool kBitwise = std::is_trivially_copyable_v<T> &&
                                     std::is_trivially_copy_assignable_v<T> &&
                                     std::is_trivially_move_assignable_v<T>;
    // Zero bytes are a default-constructed element, and a slot may be filled by
    // assignment without constructing it first. (Member pointers are left out: their
    // null is not zero bytes.)
    static constexpr bool kZeroIsDefault =
        std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> || std::is_null_pointer_v<T>;

    static constexpr long long kMiB = 1048576;

    static int Min(int a, int b) { return a < b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }

    // The capacity for growing to n elements: the allocation rule, but beyond 1 MiB
    // at least half the present capacity again.
    int GrowthCapacity(int n) const
    {
        constexpr long long kSize = static_cast<long long>(sizeof(T));
        const int exact = CapacityFor(n);
        // The rule rounds up by at most 1 MiB, so this many elements still fit in int.
        const long long wanted = std::min(m_nAllocated + m_nAllocated / 2LL, (INT_MAX - kMiB) / kSize);
        if (exact * kSize <= kMiB || wanted <= exact)
            return exact;
        return CapacityFor(static_cast<int>(wanted));
    }

    // Room for n elements for an append that may be one of many.
    void ReserveToGrow(int n)
    {
        if (m_nAllocated < n)
            Regrow(GrowthCapacity(n));
    }

    // The full-block case of the moving Add, kept out of its inlined path.
    void GrowForMovedAdd(T& value)
    {
        if (Holds(&value)) {
            T moved(std::move(value));
            Regrow(GrowthCapacity(Private::CountSum(m_nCount, 1)));
            ::new (static_cast<void*>(m_pElements + m_nCount)) T(std::move(moved));
        } else {
            Regrow(GrowthCapacity(Private::CountSum(m_nCount, 1)));
            ::new (static_cast<void*>(m_pElements + m_nCount)) T(std::move(value));
        }
        ++m_nCount;
    }

    // A block of the given capacity takes over every element.
    void Regrow(int capacity)
    {
        if constexpr (kZeroIsDefault) {
            ReallocateScalars(capacity);
            return;
        }
        Block block(capacity, m_nCount, m_nCount);
        MoveAll(block);
        Install(block);
    }

    // Scalars move with their block: realloc may extend it in place or (for large
    // blocks) remap its pages instead of copying them.
    void ReallocateScalars(int capacity)
    {
        const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(T);
        void* block;
        if (!m_pElements || Holdwell::IsCarvedBlock(m_pElements)) {
            // A first block may be carved, and a carved one is copied out: realloc
            // knows only heap blocks.
            block = AllocateBlock(bytes);
            if (m_pElements) {
                std::memcpy(block, m_pElements,
                            static_cast<std::size_t>(Min(m_nAllocated, capacity)) * sizeof(T));
                FreeBlock(m_pElements);
            }
        } else if (!(block = std::realloc(m_pElements, bytes))) {
            throw std::bad_alloc();
        }
        m_pElements = static_cast<T*>(block);
        m_nAllocated = capacity;
    }

    // The storage of an array made while a block batch stands on the thread (the bytes
    // of a value read from a request) is carved beside the values made with it, as
    // their texts are (Holdwell_BlockBatch.h); any other comes from malloc.
    static void* AllocateBlock(std::size_t bytes)
    {
        if constexpr (alignof(T) <= Holdwell::Private::kCarveAlign) {
            if (Holdwell::InBlockBatch()) [[unlikely]] {
                if (void* block = Holdwell::CarveBatchBlock(bytes))
                    return block;
            }
        }
        void* block = std::malloc(bytes);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void FreeBlock(void* block) noexcept
    {
        if (!Holdwell::ReleaseCarvedBlock(block))
            std::free(block);
    }

    // Assigns the n elements from src to the n slots at dst, which may overlap: the
    // order of the assignments is the one in which no source is overwritten first.
    static void MoveElements(T* dst, T* src, int n)
    {
        if (n <= 0 || dst == src)
            return;
        if constexpr (kBitwise) {
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(src),
                         static_cast<std::size_t>(n) * sizeof(T));
        } else if (std::less<T*>()(dst, src)) {
            for (int i = 0; i < n; ++i)
                dst[i] = std::move(src[i]);
        } else {
            for (int i = n - 1; i >= 0; --i)
                dst[i] = std::move(src[i]);
        }
    }

    // Zero bytes, then a default-constructed element in each slot, first to last.
    static void ConstructElements(T* p, int n)
    {
        if (n <= 0)
            return;
        std::memset(static_cast<void*>(p), 0, static_cast<std::size_t>(n) * sizeof(T));
        if constexpr (kZeroIsDefault)
            return;
        int i = 0;
        try {
            for (; i < n; ++i)
                ::new (static_cast<void*>(p + i)) T();
        } catch (...) {
            DestructElements(p, i);
            throw;
        }
    }
    // The destructor of each element, first to last, then zero bytes.
    static void DestructElements(T* p, int n)
    {
        if (n <= 0)
            return;
        for (int i = 0; i < n; ++i)
            p[i].~T();
        std::memset(static_cast<void*>(p), 0, static_cast<std::size_t>(n) * sizeof(T));
    }
    // Destroys the elements of a block and frees it; zero bytes in storage about to be
    // freed would be written for nobody.
    static void FreeElements(T* p, int n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int i = 0; i < n; ++i)
                p[i].~T();
        }
        FreeBlock(p);
    }

    bool Holds(const T* p) const
    {
        return m_pElements && !std::less<const T*>()(p, m_pElements) &&
               std::less<const T*>()(p, m_pElements + m_nCount);
    }
    bool Overlaps(const T* p, int n) const
    {
        return m_pElements && std::less<const T*>()(p, m_pElements + m_nCount) &&
               std::less<const T*>()(m_pElements, p + n);
    }

    // The old elements into the same indexes of the block (which holds at least as many).
    void MoveAll(Block& block) { MoveElements(block.elements, m_pElements, m_nCount); }

    // Element src moves down to dst (dst <= src).
    void Keep(int dst, int src)
    {
        if (dst != src)
            m_pElements[dst] = std::move(m_pElements[src]);
    }

    // The block replaces the storage; the old elements die with it.
    void Install(Block& block)
    {
        std::swap(m_pElements, block.elements);
        std::swap(m_nCount, block.count);
        m_nAllocated = block.capacity;
    }

    // Construct or destroy the difference; the block stays.
    void Fit(int nNewCount)
    {
        if (nNewCount > m_nCount) {
            ConstructElements(m_pElements + m_nCount, nNewCount - m_nCount);
        } else {
            DestructElements(m_pElements + nNewCount, m_nCount - nNewCount);
        }
        m_nCount = nNewCount;
    }

    // Copies of n elements that are not among the live ones; the capacity suffices.
    void AppendElements(const T* p, int n)
    {
        if constexpr (kBitwise) {
            if (n <= 0)
                return;
            if constexpr (!kZeroIsDefault)
                ConstructElements(m_pElements + m_nCount, n);
            std::memmove(static_cast<void*>(m_pElements + m_nCount), static_cast<const void*>(p),
                         static_cast<std::size_t>(n) * sizeof(T));
            m_nCount += n;
        } else {
            for (int i = 0; i < n; ++i)
                Add(p[i]);
        }
    }

    static void SwapElements(T* a, T* b)
    {
        T temp(std::move(*a));
        *a = std::move(*b);
        *b = std::move(temp);
    }

    template <class Compare>
    static void SortRange(T* base, int n, const Compare& cmp)
    {
        while (n > 2) {
            T* right = base + n - 1;
            T* mid = base + (n >> 1);
            // Median of three into base: afterwards mid <= base <= right.
            if (cmp.Compare(*mid, *right) > 0)
                SwapElements(mid, right);
            if (cmp.Compare(*mid, *base) > 0)
                SwapElements(mid, base);
            else if (cmp.Compare(*base, *right) > 0)
                SwapElements(base, right);
            if (n == 3) {
                SwapElements(base, mid);
                return;
            }
            // Partition around the pivot at base. Elements equal to it collect right
            // after it, in [base + 1, eqEnd); smaller ones follow up to left; larger
            // ones lie from left on.
            T* left = base + 1;
            T* eqEnd = base + 1;
            bool partitioning = true;
            while (partitioning && left < right) {
                int c;
                while ((c = cmp.Compare(*left, *base)) <= 0) {
                    if (c == 0) {
                        SwapElements(left, eqEnd);
                        ++eqEnd;
                    }
                    if (left < right) {
                        ++left;
                    } else {
                        partitioning = false;
                        break;
                    }
                }
                while (partitioning && left < right) {
                    c = cmp.Compare(*base, *right);
                    if (c < 0) {
                        --right;
                        continue;
                    }
                    SwapElements(left, right);
                    if (c != 0) {
                        ++left;
                        --right;
                    }
                    break;
                }
            }
            if (cmp.Compare(*left, *base) <= 0)
                ++left;
            // The equal block goes just below left, so that it sits between the parts.
            for (T *lo = base, *hi = left - 1; lo < eqEnd && hi >= eqEnd; ++lo, --hi)
                SwapElements(lo, hi);
            const int lowerCount = static_cast<int>(left - eqEnd);
            const int upperCount = static_cast<int>(base + n - left);
            if (lowerCount < upperCount) {
                SortRange(base, lowerCount, cmp);
                base = left;
                n = upperCount;
            } else {
                SortRange(left, upperCount, cmp);
                n = lowerCount;
            }
        }
        if (n == 2 && cmp.Compare(base[0], base[1]) > 0)
            SwapElements(base, base + 1);
    }

    T* m_pElements = nullptr;
    int m_nCount = 0;
    int m_nAllocated = 0;
};

// Appends to one array.
template <class T>
class ArrayInserterT : public Private::InserterImplT<ArrayInserterT<T>, const T&, ArrayT<T>>
{
public:
    explicit ArrayInserterT(ArrayT<T>* pArray) : ArrayInserterT::InserterImplT(pArray) {}

    void Add(const T& value) override { this->m_pTarget->Add(value); }
    int Count() const override { return this->m_pTarget->Count(); }
    void Empty() override { this->m_pTarget->Empty(); }
};

// A table of cells addressed by column and row: an array of rows, each a shared
// array of exactly the column count of cells. A row handed out by GetRow is shared:
// a change through either holder is seen by both, and it stays valid after the table
// drops it (detached from the table from then on).
template <class T>
class Array2T
{
public:
    using Row = ArrayT<T>;
    using RowPtr = Holdwell::RefDataPtr<ArrayT<T>>;

    Array2T() = default;
    Array2T(int ColCount, int RowCount)
    {
        VOSK_ASSERT(ColCount >= 0, "ColCount >= 0", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(RowCount >= 0, "RowCount >= 0", Private::kArraysFile, __LINE__);
        SetSize(ColCount, RowCount);
    }
    Array2T(const Array2T&) = delete;
    Array2T& operator=(const Array2T&) = delete;

    int GetColCount() const { return m_nColCount; }
    int GetRowCount() const { return m_pArray.IsNull() ? 0 : m_pArray->Count(); }

    void SetSize(int newColCount, int newRowCount)
    {
        VOSK_ASSERT(newColCount >= 0, "newColCount >= 0", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(newRowCount >= 0, "newRowCount >= 0", Private::kArraysFile, __LINE__);
        if (newRowCount == 0) {
            Clear();
            m_nColCount = newColCount;
        } else if (newRowCount < GetRowCount()) {
            // Rows about to be dropped are not resized.
            SetRowCount(newRowCount);
            SetColCount(newColCount);
        } else {
            // New rows are made at the new width.
            SetColCount(newColCount);
            SetRowCount(newRowCount);
        }
    }

    void SetColCount(int newColCount)
    {
        VOSK_ASSERT(newColCount >= 0, "newColCount >= 0", Private::kArraysFile, __LINE__);
        if (newColCount == m_nColCount)
            return;
        if (!m_pArray.IsNull()) {
            for (int i = 0; i < m_pArray->Count(); ++i)
                (*m_pArray)[i]->SetCount(newColCount);
        }
        m_nColCount = newColCount;
    }

    void SetRowCount(int newRowCount)
    {
        VOSK_ASSERT(newRowCount >= 0, "newRowCount >= 0", Private::kArraysFile, __LINE__);
        const int d = newRowCount - GetRowCount();
        if (d == 0)
            return;
        if (d < 0) {
            VOSK_ASSERT(!m_pArray.IsNull(), "!m_pArray.IsEmpty()", Private::kArraysFile, __LINE__);
            m_pArray->SetCount(newRowCount);
            return;
        }
        if (m_pArray.IsNull())
            m_pArray.Reset(new ArrayT<RowPtr>);
        m_pArray->Reserve(newRowCount);
        for (int i = 0; i < d; ++i) {
            RowPtr row(new Row);
            row->SetCount(m_nColCount);
            m_pArray->Add(row);
        }
    }

    // Releases every row; the column count stays.
    void Clear()
    {
        if (!m_pArray.IsNull())
            m_pArray->Empty();
    }

    // Appends the row itself (shared, not copied).
    void AddRow(const RowPtr& pRow)
    {
        VOSK_ASSERT(pRow->Count() == m_nColCount, "pRow->Count() == m_nColCount", Private::kArraysFile,
                    __LINE__);
        if (m_pArray.IsNull())
            m_pArray.Reset(new ArrayT<RowPtr>);
        m_pArray->Add(pRow);
    }

    T& ElementAt(int Col, int Row)
    {
        CheckCell(Col, Row);
        return (*(*m_pArray)[Row])[Col];
    }
    T GetAt(int Col, int Row) const
    {
        CheckCell(Col, Row);
        return (*(*m_pArray)[Row])[Col];
    }

    // Shares row nRow.
    void GetRow(int nRow, RowPtr& pRow) const
    {
        CheckRow(nRow);
        pRow = (*m_pArray)[nRow];
    }
    // Copies the cells of row nRow (built aside: `row` may be that row itself).
    void GetRow(int nRow, ArrayT<T>& row) const
    {
        CheckRow(nRow);
        ArrayT<T> copy(*(*m_pArray)[nRow]);
        row.Swap(copy);
    }

    void Swap(Array2T& other) noexcept
    {
        std::swap(m_nColCount, other.m_nColCount);
        m_pArray.Swap(other.m_pArray);
    }

private:
    void CheckCell(int Col, int Row) const
    {
        VOSK_ASSERT(!m_pArray.IsNull(), "!m_pArray.IsEmpty()", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(Col >= 0, "Col >= 0", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(Col < m_nColCount, "Col < m_nColCount", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(Row >= 0, "Row >= 0", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(Row < m_pArray->Count(), "Row < m_pArray->Count()", Private::kArraysFile, __LINE__);
    }
    void CheckRow(int nRow) const
    {
        VOSK_ASSERT(!m_pArray.IsNull(), "!m_pArray.IsEmpty()", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(nRow >= 0, "nRow >= 0", Private::kArraysFile, __LINE__);
        VOSK_ASSERT(nRow < m_pArray->Count(), "nRow < m_pArray->Count()", Private::kArraysFile, __LINE__);
    }

    int m_nColCount = 0;
    Holdwell::DPtr<ArrayT<RowPtr>> m_pArray;
};

} // namespace vosk
