// DynamicBufferT: a growable scratch buffer of characters (or bytes) for code that
// converts or reverses text before it builds a string. It owns its elements; its
// capacity follows the sizing rule of the strings and only grows.
#pragma once

#include "Textura_Functions.h"

#include <Holdwell_Allocators.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Textura {

template <class T>
class DynamicBufferT
{
public:
    DynamicBufferT() = default;
    DynamicBufferT(const DynamicBufferT&) = delete;
    DynamicBufferT& operator=(const DynamicBufferT&) = delete;

    T* GetBuffer() noexcept { return m_pBuffer.get(); }
    const T* GetBuffer() const noexcept { return m_pBuffer.get(); }
    int GetCount() const noexcept { return m_nCount; }
    int GetCapacity() const noexcept { return m_nCapacity; }

    // The elements to allocate for n: the strings' sizing rule over n x sizeof(T) bytes.
    static int GetAlignedAllocCount(int n)
    {
        if (n > INT_MAX / static_cast<int>(sizeof(T)))
            throw std::bad_alloc();
        return Holdwell::GetAlignedAllocByteCount(n * static_cast<int>(sizeof(T))) /
               static_cast<int>(sizeof(T));
    }

    // The count becomes n; a smaller buffer is replaced (its content is not kept).
    void Alloc(int n) { Assign_(nullptr, 0, n); }

    // The buffer holds the n elements at s (a copy onto itself is skipped).
    void CopyT(const T* s, int n) { Assign_(s, n, n); }
    // The other width, converted in the ANSI code page; the count is the converted length.
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    void CopyT(const U* s, int n)
    {
        const int length = StrLenCP(CP_ACP, s, n);
        Alloc(length);
        if (length > 0)
            StrMemCopyCP(CP_ACP, GetBuffer(), s, n);
    }

    // A zero-terminated copy: for n > 0 the count is n + 1 (the converted length + 1
    // for the other width); for n 0 the buffer becomes an empty text of count 1.
    void StrCopyT(const T* s, int n)
    {
        if (n <= 0 || !s) {
            EmptyText_();
            return;
        }
        Assign_(s, n, WithTerminator_(n));
        GetBuffer()[n] = 0;
    }
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    void StrCopyT(const U* s, int n)
    {
        const int length = StrLenCP(CP_ACP, s, n > 0 ? n : 0);
        if (length == 0) {
            EmptyText_();
            return;
        }
        Alloc(WithTerminator_(length));
        StrCopyCP(CP_ACP, GetBuffer(), s, n);
    }

    void Reverse() noexcept { MakeReverse(GetBuffer(), m_nCount); }

private:
    // The count of n elements and a terminator.
    static int WithTerminator_(int n)
    {
        if (n == INT_MAX)
            throw std::bad_alloc();
        return n + 1;
    }

    // Count `count` with the n elements at s in front. s may lie in this buffer: a
    // grown buffer is filled before the old one is freed.
    void Assign_(const T* s, int n, int count)
    {
        std::unique_ptr<T[]> old;
        if (count > 0 && m_nCapacity < count) {
            const int capacity = GetAlignedAllocCount(count);
            old = std::exchange(m_pBuffer,
                                std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(capacity)));
            m_nCapacity = capacity;
        }
        if (s && n > 0 && s != GetBuffer())
            std::memmove(GetBuffer(), s, sizeof(T) * static_cast<std::size_t>(n));
        m_nCount = count > 0 ? count : 0;
    }

    void EmptyText_()
    {
        if (!m_pBuffer)
            return;
        Alloc(1);
        GetBuffer()[0] = 0;
    }

    std::unique_ptr<T[]> m_pBuffer;
    int m_nCount = 0;
    int m_nCapacity = 0;
};

using DynamicBufferA = DynamicBufferT<char>;
using DynamicBufferW = DynamicBufferT<char16_t>;

} // namespace Textura
