// StringT: the copy-on-write string of the system. StringT<char16_t> (StringW) is the
// working string; StringT<char> (StringA) holds narrow text in the ANSI code page
// (Windows-1252) unless a function ending in CP names another, and serves as the
// byte container of sort keys and raw data.
//
// A string owns a reference-counted block that copies share: copying is a pointer
// copy and an atomic increment; every edit first makes the block exclusive (copy on
// write) and reuses an exclusive block in place while it is large enough.
//
// Block layout (one heap allocation):
//
//   offset 0   int32   m_nRefCount       strings sharing the block (atomic)
//   offset 4   int32   m_nCharsAllocated capacity in characters, terminator slot included
//   offset 8   int32   m_nHashValue      cached hash, -1 while not computed
//   offset 12  int32   m_nLength         characters in use
//   offset 16          the characters, always followed by a 0 at m_nLength
//
// A block for n characters takes Holdwell::GetAlignedAllocByteCount(16 + (n + 1) x
// sizeof(T)) bytes (powers of two below 1 MiB), so a narrow string of 1 to 15
// characters has 16 slots, 16 to 47 has 48; a wide one of 1 to 7 has 8, 8 to 23 has
// 24. A string growing beyond 1 MiB asks for half again its capacity, so that
// appending stays linear. A length whose block int cannot size raises
// std::bad_alloc; the string is then unchanged.
//
// Invariants: c_str() is null exactly when the length is 0 (an emptied string may
// keep its block); without a block the length is 0; the string's and the block's
// lengths change together, and every change forgets the cached hash.
//
// Equality and order (Compare, ==) are linguistic (StrCompare), not code-unit
// comparisons.
#pragma once

#include "Textura_Format.h"
#include "Textura_LightString.h"
#include "Textura_NumberText.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Textura {

template <class T>
class StringT;

namespace Private {

template <class T>
struct StringData
{
    std::atomic<std::int32_t> m_nRefCount;
    std::int32_t m_nCharsAllocated;
    mutable std::atomic<std::int32_t> m_nHashValue;
    std::int32_t m_nLength;

    T* Chars() noexcept { return reinterpret_cast<T*>(this + 1); }
    const T* Chars() const noexcept { return reinterpret_cast<const T*>(this + 1); }
};

static_assert(sizeof(StringData<char>) == 16 && sizeof(StringData<char16_t>) == 16);

template <class T>
using OtherCharT = std::conditional_t<std::is_same_v<T, char>, char16_t, char>;

} // namespace Private

template <class T>
class StringT
{
public:
    using CharType = T;
    using OtherChar = Private::OtherCharT<T>;

    // The longest string whose block int can size.
    static constexpr int kMaxLength = sizeof(T) == 1 ? 2146959360 - 17 : (2146959360 - 18) / 2;

    StringT() noexcept = default;
    // Shares the block; in line, as the move, for the copies every caller makes.
    StringT(const StringT& other) noexcept
        : m_nLength(other.m_nLength), m_pChars(other.m_pChars), m_pData(other.m_pData)
    {
        TakeShares(1);
    }
    StringT(StringT&& other) noexcept { Swap(other); }
    StringT(const T* s); // zero-terminated; null gives the empty string
    StringT(const T* s, int n);
    StringT(const LightStringT<T>& view);
    // The other width, converted in the ANSI code page.
    explicit StringT(const OtherChar* s);
    explicit StringT(const OtherChar* s, int n);
    explicit StringT(const StringT<OtherChar>& other);
    // Most strings that end are empty or were moved from: they have no block, and
    // the test stays in line; the release of a block is out of line.
    ~StringT()
    {
        if (m_pData)
            Release_(m_pData);
    }

    // Copies into this string's block when it is exclusive and large enough;
    // otherwise shares the other's block.
    StringT& operator=(const StringT& other);
    StringT& operator=(StringT&& other) noexcept
    {
        StringT(static_cast<StringT&&>(other)).Swap(*this);
        return *this;
    }
    StringT& operator=(const T* s)
    {
        Assign(s);
        return *this;
    }
    void Assign(const StringT& other) { *this = other; }
    // The same rule; the fall-back builds a new block.
    void Assign(const T* s);
    void Swap(StringT& other) noexcept
    {
        std::swap(m_nLength, other.m_nLength);
        std::swap(m_pChars, other.m_pChars);
        std::swap(m_pData, other.m_pData);
    }

    // ---- access ----

    int Length() const noexcept { return m_nLength; }
    bool IsEmpty() const noexcept { return m_nLength == 0; }
    // Null for an empty string.
    const T* c_str() const noexcept { return m_pChars; }
    T operator[](int i) const noexcept { return m_pChars[i]; }
    // Makes the block exclusive and returns the writable characters (null when empty).
    T* str();
    operator LightStringT<T>() const noexcept { return LightStringT<T>(m_pChars, m_nLength); }
    // 0 without a block; else _HashValue of the characters, cached in the block.
    int GetHashValue() const;

    // ---- buffer management ----

    int CharsAllocated() const noexcept { return m_pData ? m_pData->m_nCharsAllocated : 0; }
    // n is 0, or a block is attached and n < CharsAllocated() (the terminator's slot).
    bool HasCapacityFor(int n) const noexcept
    {
        return n == 0 || (m_pData && n < m_pData->m_nCharsAllocated);
    }
    bool IsShared() const noexcept
    {
        return m_pData && m_pData->m_nRefCount.load(std::memory_order_acquire) != 1;
    }

    // ---- shares handed out in numbers ----
    //
    // A string copied into many places (a name into every row read) counts the shares
    // of its copies in one atomic step where copying takes one per copy: TakeShares(n)
    // counts n more sharers of the block, each of which a string made by
    // StringT(kAdoptShare, *this) takes over without counting; those not handed out go
    // back through ReleaseShares. The shares held in stock make the block count as
    // shared, so that no edit changes it in place. An empty string has no block:
    // nothing is counted, and its copies are empty.
    struct AdoptShareTag
    {
        explicit AdoptShareTag() = default;
    };
    static constexpr AdoptShareTag kAdoptShare{};
    StringT(AdoptShareTag, const StringT& other) noexcept
        : m_nLength(other.m_nLength), m_pChars(other.m_pChars), m_pData(other.m_pData)
    {}
    void TakeShares(int n) const noexcept
    {
        if (m_pData)
            m_pData->m_nRefCount.fetch_add(n, std::memory_order_relaxed);
    }
    // At most the shares taken and not handed out: this string keeps its own.
    void ReleaseShares(int n) const noexcept
    {
        if (m_pData)
            m_pData->m_nRefCount.fetch_sub(n, std::memory_order_release);
    }

    // Sets the length; a replacement block's content is unspecified. Write the
    // characters through str(): a string whose length already is n keeps its block,
    // which may be shared.
    void Alloc(int n);
    // As Alloc, keeping the first min(n, old length) characters.
    void ReAlloc(int n);
    // Capacity for n characters with the same text; sharing is not tested.
    void PreAlloc(int n);
    // An exclusive block with capacity for n (an empty string just drops its block).
    void Unshare(int n);
    void Unshare() { Unshare(m_nLength); }
    void Modifying() { Unshare(); }
    void Modified() noexcept;
    // Length 0; an exclusive block is kept, a shared one released.
    void Empty() { Alloc(0); }

    // ---- copies ----

    // The string becomes the n characters at s (empty for a null s); never shares.
    void Copy(const T* s, int n);
    void Copy(const OtherChar* s, int n);
    void Copy(const StringT& other) { Copy(other.m_pChars, other.m_nLength); }
    // A string with a block of its own holding the same characters.
    StringT Copy() const;
    // The other width with an explicit Windows code page: bytes to wide text for
    // StringW, wide text to bytes for StringA.
    void CopyCP(unsigned codePage, const OtherChar* s, int n);

    // ---- editing (positions and counts in characters) ----

    // New length max(pos, length) + n: the text up to pos, s, then the rest.
    void Insert(int pos, const T* s, int n);
    void Remove(int pos, int n);
    // Overwrites n characters from pos with c; the length becomes max(length, pos + n).
    void Fill(T c, int pos, int n);
    void PadLeft(int n, T c);
    void PadRight(int n, T c);
    void Trim(const zunt::MatchMethodT<T>& match);
    void TrimLeft(const zunt::MatchMethodT<T>& match);
    void TrimRight(const zunt::MatchMethodT<T>& match);
    void ReplaceAllOccurrences(T a, T b);
    void ReplaceAllOccurrencesIC(T a, T b);
    // Every space becomes c; with collapse, every run of spaces becomes one c.
    void ReplaceSpaces(T c, bool collapse);
    void StripAllOccurrences(T c);
    // Removes every c, except that an occurrence of seq (which starts with c) becomes
    // one c. With c "'" and seq "''" this undoes SQuote inside a text.
    void StripAllOccurrences(T c, const LightStringT<T>& seq);
    StringT LowerCase() const;
    StringT UpperCase() const;
    // q, the text with q and e written as e q and e e, then q.
    StringT Quote(T q, T e) const;
    StringT SQuote() const { return Quote(T('\''), T('\'')); }
    void MakeQuoted(T q, T e) { *this = Quote(q, e); }
    void MakeSQuoted() { *this = SQuote(); }
    // Characters first..last (inclusive), clamped; the whole string shares the block.
    StringT Substring(int first, int last) const;
    StringT Left(int n) const { return Range_(0, n); }
    StringT Right(int n) const { return Range_(m_nLength - (n > 0 ? n : 0), n); }
    // Runs of characters that do not occur in separators.
    int GetWordCount(const StringT& separators) const;
    // Starts with "{\rtf" (linguistic compare).
    bool IsRichText() const;

    // ---- comparison (linguistic) ----

    int Compare(const LightStringT<T>& other) const
    {
        return StrCompare(m_pChars, m_nLength, other.c_str(), other.Length());
    }
    int CompareIC(const LightStringT<T>& other) const
    {
        return StrCompareIC(m_pChars, m_nLength, other.c_str(), other.Length());
    }
    // 0 exactly when this string starts with `prefix`.
    int ComparePartial(const LightStringT<T>& prefix) const;

    friend bool operator==(const StringT& a, const StringT& b) { return a.Compare(b) == 0; }
    friend bool operator==(const StringT& a, const LightStringT<T>& b) { return a.Compare(b) == 0; }
    friend bool operator==(const StringT& a, const T* b) { return a.Compare(b) == 0; }

    StringT& operator+=(const LightStringT<T>& text)
    {
        Insert(m_nLength, text.c_str(), text.Length());
        return *this;
    }
    StringT& operator+=(const StringT& text) { return *this += LightStringT<T>(text); }
    StringT& operator+=(const T* text) { return *this += LightStringT<T>(text); }
    StringT& operator+=(T c)
    {
        // One character into an exclusive block with room: the common case of
        // building a text, without the general insert.
        if (m_pData && m_nLength + 1 < m_pData->m_nCharsAllocated && !IsShared()) {
            T* chars = m_pData->Chars();
            chars[m_nLength] = c;
            chars[++m_nLength] = 0;
            m_pData->m_nLength = m_nLength;
            m_pData->m_nHashValue.store(-1, std::memory_order_relaxed);
            m_pChars = chars;
            return *this;
        }
        Insert(m_nLength, &c, 1);
        return *this;
    }

    friend StringT operator+(const StringT& a, const LightStringT<T>& b) { return Concat_(a, b); }
    friend StringT operator+(const StringT& a, const StringT& b) { return Concat_(a, b); }
    friend StringT operator+(const StringT& a, const T* b) { return Concat_(a, LightStringT<T>(b)); }
    friend StringT operator+(const T* a, const StringT& b) { return Concat_(LightStringT<T>(a), b); }
    friend StringT operator+(const StringT& a, T c) { return Concat_(a, LightStringT<T>(&c, 1)); }

    // ---- numbers and booleans (the syntax of Textura_NumberText.h) ----

    StringT& FromInt(short value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromInt(unsigned short value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromInt(int value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromInt(unsigned value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromInt(long value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromInt(unsigned long value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromInt(long long value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromInt(unsigned long long value, int radix = 10, bool showRadix = true)
    {
        return FromIntT(value, radix, showRadix);
    }
    StringT& FromFloat(float value, int precision = 6) { return FromFloatT(value, precision); }
    StringT& FromFloat(double value, int precision = 6) { return FromFloatT(value, precision); }
    StringT& FromBool(bool value);
    // Parses the string as a number in `radix` (0: by its prefix). On failure out is
    // defaultValue and the result false. With `whole`, trailing spaces are skipped and
    // the result is true only at the end of the text (out keeps the value read).
    bool ToInt(int& out, int defaultValue = 0, int radix = 0, bool whole = true) const;

    // ---- formatting (platform/format.h conventions) ----

    // Replaces the content by the formatted text.
    void FormatV(const T* format, platform::FormatArgs args);
    template <class... A>
    void Format(const T* format, const A&... args)
    {
        FormatV(format, platform::PackedFormatArgs<A...>(args...).args());
    }
    static StringT _FormatV(const T* format, platform::FormatArgs args)
    {
        StringT s;
        s.FormatV(format, args);
        return s;
    }
    template <class... A>
    static StringT _Format(const T* format, const A&... args)
    {
        return _FormatV(format, platform::PackedFormatArgs<A...>(args...).args());
    }

private:
    template <class V>
    StringT& FromIntT(V value, int radix, bool showRadix);
    template <class V>
    StringT& FromFloatT(V value, int precision);
    // An exclusive block with capacity for `n` characters (a new one sized for n when
    // the block is shared or smaller); the old text is not kept. Returns its characters.
    T* PrepareChars_(int n);
    static StringT Concat_(const LightStringT<T>& a, const LightStringT<T>& b);
    // A copy with its characters mapped in place.
    StringT Mapped_(void (*map)(T*, int)) const;
    StringT Range_(int start, int count) const;

    // Writes n into both lengths and the terminator, forgets the hash, and sets the
    // character pointer (null for 0).
    void SetLength_(int n) noexcept;
    // Takes over a fresh block (count 1) without touching counts.
    void Attach_(Private::StringData<T>* block) noexcept;
    // Drops one share of the block; the last one frees it.
    static void Release_(Private::StringData<T>* block) noexcept;
    // A new block of newLen characters filled with the srcLen characters at s (same
    // width) or converted from them in the ANSI code page (other width).
    void Copy_(const T* s, int srcLen, int newLen);
    void Copy_(const OtherChar* s, int srcLen, int newLen);
    void CopyCP_(unsigned codePage, const OtherChar* s, int n, int newLen);
    void CopyCP__(unsigned codePage, const OtherChar* s, int n, int newLen);
    // An exclusive block with capacity for n characters is attached: n characters can
    // be written in place.
    bool Writable_(int n) const noexcept { return m_pData && !IsShared() && HasCapacityFor(n); }
    // The capacity to ask for when the text grows to n characters.
    int GrowTo_(int n) const;
    // A string with an exclusive block of capacity for `capacity` characters, holding
    // the first `keep` characters of this one, and length `length`.
    StringT Rebuilt_(int capacity, int keep, int length) const;

    int m_nLength = 0;
    T* m_pChars = nullptr;
    Private::StringData<T>* m_pData = nullptr;
};

using StringA = StringT<char>;
using StringW = StringT<char16_t>;

extern template class StringT<char>;
extern template class StringT<char16_t>;

// The characters as a standard string, NUL characters included.
template <class T>
std::basic_string<T> ToStdString(const StringT<T>& text)
{
    return ToStdString(text.c_str(), text.Length());
}

// A scope in which a string's characters are edited through its pointer: the block
// is made exclusive first, and its cached hash forgotten at the end.
template <class S>
class Modify
{
public:
    explicit Modify(S& s) : m_s(s) { m_s.Modifying(); }
    ~Modify() { m_s.Modified(); }
    Modify(const Modify&) = delete;
    Modify& operator=(const Modify&) = delete;

private:
    S& m_s;
};

// ---- number members --------------------------------------------------------------

template <class T>
template <class V>
StringT<T>& StringT<T>::FromIntT(V value, int radix, bool showRadix)
{
    T* chars = PrepareChars_(65);
    StringInserterT<T> out(chars, CharsAllocated() - 1);
    out.SetRadix(radix);
    out.SetShowRadix(showRadix);
    out.Put(value);
    SetLength_(out.GetLength());
    return *this;
}

template <class T>
template <class V>
StringT<T>& StringT<T>::FromFloatT(V value, int precision)
{
    // Magnitudes from 2^64 on are written with all their integer digits (up to 309).
    const double magnitude = value < 0 ? -static_cast<double>(value) : static_cast<double>(value);
    const bool huge = magnitude >= 18446744073709551616.0 && magnitude <= std::numeric_limits<double>::max();
    T* chars = PrepareChars_(huge ? 65 + 310 : 65);
    StringInserterT<T> out(chars, CharsAllocated() - 1);
    out.SetPrecision(precision);
    out.Put(value);
    SetLength_(out.GetLength());
    return *this;
}

} // namespace Textura

// Strings print with "%s" (and "%S") as any text of their width does.
template <class T>
struct platform::FormatArgTraits<Textura::StringT<T>>
{
    static platform::FormatArg Make(const Textura::StringT<T>& s)
    {
        return platform::FormatArgTraits<Textura::LightStringT<T>>::Make(s);
    }
};
