// LightStringT: the non-owning view of characters that most read-only string
// parameters take. Three words: length, pointer, cached hash (-1 until computed).
// The view never owns or frees the characters; whoever made it keeps them alive.
#pragma once

#include "Textura_Functions.h"

#include <atomic>
#include <platform/format.h>
#include <string>
#include <zunt_Match.h>

namespace Textura {

template <class T>
class LightStringT
{
public:
    using CharType = T;

    LightStringT() noexcept = default;
    // Zero-terminated; null gives the empty view.
    LightStringT(const T* s) noexcept { Attach(s); }
    LightStringT(const T* s, int n) noexcept { Attach(s, n); }
    LightStringT(const LightStringT&) noexcept = default;
    LightStringT& operator=(const LightStringT&) noexcept = default;

    // Copies the three words, cached hash included.
    void Assign(const LightStringT& other) noexcept { *this = other; }

    // A null p or n of 0 or less gives the empty view; the hash is forgotten.
    void Attach(const T* p, int n) noexcept
    {
        if (!p || n <= 0) {
            Empty();
            return;
        }
        m_nLength = n;
        m_pChars = p;
        m_nHashValue = -1;
    }
    void Attach(const T* p) noexcept { Attach(p, StrLen(p)); }
    void Empty() noexcept
    {
        m_nLength = 0;
        m_pChars = nullptr;
        m_nHashValue = -1;
    }

    bool IsEmpty() const noexcept { return m_nLength == 0; }
    int Length() const noexcept { return m_nLength; }
    // May be null (the empty view).
    const T* c_str() const noexcept { return m_pChars; }
    T operator[](int i) const noexcept { return m_pChars[i]; }

    // _HashValue of the characters, computed on first use and kept in the view. A
    // view shared by threads (a library's named constant) may be filled by several
    // at once; they store the same value, so relaxed order is enough.
    int GetHashValue() const
    {
        std::atomic_ref<int> cached(m_nHashValue);
        int hash = cached.load(std::memory_order_relaxed);
        if (hash < 0) {
            hash = _HashValue(m_pChars, m_nLength);
            cached.store(hash, std::memory_order_relaxed);
        }
        return hash;
    }

    // StrCompare (linguistic, user default locale).
    int Compare(const LightStringT& other) const
    {
        return StrCompare(m_pChars, m_nLength, other.m_pChars, other.m_nLength);
    }
    int CompareIC(const LightStringT& other) const
    {
        return StrCompareIC(m_pChars, m_nLength, other.m_pChars, other.m_nLength);
    }
    // 0 exactly when this text starts with `prefix`, code units compared exactly.
    int ComparePartialBinary(const LightStringT& prefix) const
    {
        const int n = m_nLength < prefix.m_nLength ? m_nLength : prefix.m_nLength;
        return StrCompareBinary(m_pChars, n, prefix.m_pChars, prefix.m_nLength);
    }

    // Move the view's ends past matching characters; a view that matches entirely
    // becomes the empty view.
    void Trim(const zunt::MatchMethodT<T>& match)
    {
        TrimLeft(match);
        TrimRight(match);
    }
    void TrimLeft(const zunt::MatchMethodT<T>& match)
    {
        int skip = 0;
        while (skip < m_nLength && match(m_pChars[skip]))
            ++skip;
        Attach(m_pChars + skip, m_nLength - skip);
    }
    void TrimRight(const zunt::MatchMethodT<T>& match)
    {
        int keep = m_nLength;
        while (keep > 0 && match(m_pChars[keep - 1]))
            --keep;
        Attach(m_pChars, keep);
    }

private:
    int m_nLength = 0;
    const T* m_pChars = nullptr;
    mutable int m_nHashValue = -1;
};

using LightStringA = LightStringT<char>;
using LightStringW = LightStringT<char16_t>;

// True when the text starts with the five characters "{\rtf", compared exactly.
template <class T>
bool IsRichText(const LightStringT<T>& text)
{
    static constexpr T kRtf[] = {'{', '\\', 'r', 't', 'f'};
    return text.ComparePartialBinary(LightStringT<T>(kRtf, 5)) == 0;
}

// The characters of a text as a standard string, NUL characters included; the empty
// text, whose pointer may be null, gives the empty string.
template <class T>
std::basic_string<T> ToStdString(const T* chars, int length)
{
    return length > 0 ? std::basic_string<T>(chars, static_cast<std::size_t>(length))
                      : std::basic_string<T>();
}

template <class T>
std::basic_string<T> ToStdString(const LightStringT<T>& text)
{
    return ToStdString(text.c_str(), text.Length());
}

} // namespace Textura

// Views print with "%s" (and "%S") as any text of their width does.
template <class T>
struct platform::FormatArgTraits<Textura::LightStringT<T>>
{
    static platform::FormatArg Make(const Textura::LightStringT<T>& s)
    {
        const std::size_t n = static_cast<std::size_t>(s.Length());
        if constexpr (sizeof(T) == 1)
            return platform::MakeNarrowTextArg(s.c_str() ? s.c_str() : "", n);
        else
            return platform::MakeWideTextArg(s.c_str() ? s.c_str() : u"", n);
    }
};
