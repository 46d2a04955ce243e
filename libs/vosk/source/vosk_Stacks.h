// StackT: a last-in first-out stack whose top is the last element of an array, and
// its iterator, which walks from the bottom (index 0) towards the top.
#pragma once

#include "vosk_Arrays.h"

namespace vosk {

template <class T>
class StackIteratorT;

template <class T>
class StackT
{
public:
    using Iterator = StackIteratorT<T>;

    void Push(const T& value) { m_Array.Add(value); }
    // Raises "m_nCount > 0" on an empty stack and leaves it unchanged.
    T Pop()
    {
        T top = m_Array.GetLast();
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

// The array iterator's rules, except that a negative index is not the end (AtBegin
// reports it) and the current-element checks first ask for a stack.
template <class T>
class StackIteratorT : public Private::CountedT<IteratorT<T>, BiIteratorT<T>>
{
public:
    StackIteratorT(const ArrayT<T>* pStack, int nIndex) : m_pStack(pStack), m_nIndex(nIndex) {}
    StackIteratorT(const StackIteratorT&) = default;
    StackIteratorT& operator=(const StackIteratorT&) = default;
    ~StackIteratorT() override = default;

    int GetIndex() const { return m_nIndex; }

    const T& CurrentRef() const
    {
        VOSK_ASSERT(m_pStack != nullptr, "m_pStack != NULL", "vosk_Stacks", __LINE__);
        return (*m_pStack)[m_nIndex];
    }

    bool AtEnd() const override { return !m_pStack || m_nIndex >= m_pStack->Count(); }
    bool AtLast() const override { return m_pStack && m_nIndex >= 0 && m_nIndex == m_pStack->Count() - 1; }
    T c_At() const override { return CurrentRef(); }
    Holdwell::RefPtr<IteratorT<T>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<T>>(new StackIteratorT(*this));
    }
    void Next() override { ++m_nIndex; }
    void Reset() override { m_nIndex = 0; }

    bool AtBegin() const override { return !m_pStack || m_nIndex < 0; }
    bool AtFirst() const override { return m_pStack && m_nIndex == 0 && !m_pStack->IsEmpty(); }
    Holdwell::RefPtr<BiIteratorT<T>> CreateBiIteratorClone() const override
    {
        return Holdwell::RefPtr<BiIteratorT<T>>(new StackIteratorT(*this));
    }
    void Prev() override { --m_nIndex; }
    void ResetToFirst() override { m_nIndex = 0; }
    void ResetToLast() override { m_nIndex = m_pStack ? m_pStack->Count() - 1 : 0; }

private:
    const ArrayT<T>* m_pStack;
    int m_nIndex;
};

} // namespace vosk
