// StackT: a last-in first-out stack whose top is the last element of an array, and
// its iterator, which walks from the bottom (index 0) towards the top.
#pragma once

#include "vosk_Arrays.h"

#include <utility>

namespace vosk {

template <class T>
class StackIteratorT;

template <class T>
class StackT
{
public:
    using Iterator = StackIteratorT<T>;

    void Push(const T& value) { m_Array.Add(value); }
    void Push(T&& value) { m_Array.Add(std::move(value)); }
    // Raises "m_nCount > 0" on an empty stack and leaves it unchanged.
    T Pop()
    {
        VOSK_ASSERT(!m_Array.IsEmpty(), "m_nCount > 0", Private::kArraysFile, __LINE__);
        T top = std::move(m_Array.GetData()[Count() - 1]); // the slot left behind is only destroyed
        m_Array.RemoveLast();
        return top;
    }
    // The element n places below the top (0: the top).
    const T& Peek(int n) const { return m_Array[m_Array.Count() - n - 1]; }
    T& Peek(int n) { return m_Array.ElementAt(m_Array.Count() - n - 1); }

    int Count() const { return m_Array.Count(); }
    bool IsEmpty() const { return m_Array.IsEmpty(); }
    // Removes every element; the storage stays.
    void Empty() { m_Array.Empty(); }

    Iterator GetBottom() const { return Iterator(&m_Array, 0); }
    Iterator GetTop() const { return Iterator(&m_Array, m_Array.Count() - 1); }

private:
    ArrayT<T> m_Array;
};

// The array iterator over the stack's array (bottom at index 0), except that a
// negative index is not the end (AtBegin reports it) and the current-element checks
// first ask for a stack.
template <class T>
class StackIteratorT : public Private::IndexIteratorT<StackIteratorT<T>, T>
{
public:
    static constexpr bool kNegativeIsEnd = false;
    static void CheckArray_(const ArrayT<T>* pStack)
    {
        VOSK_ASSERT(pStack != nullptr, "m_pStack != NULL", "vosk_Stacks", __LINE__);
    }

    StackIteratorT(const ArrayT<T>* pStack, int nIndex) : StackIteratorT::IndexIteratorT(pStack, nIndex) {}
};

} // namespace vosk
