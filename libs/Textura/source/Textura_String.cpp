/*
 * Implements a reference-counted string for char and char16_t whose characters follow a header in
 * one block. A string holds the block pointer, its length and a character pointer that is null
 * while the text is empty, so code that fills a buffer goes through the block. Edits work in place
 * when the block is unshared and large enough; otherwise they build a separate string and swap it
 * in, and the temporary releases the old block. A new block goes through Attach_ and then
 * SetLength_, which writes the terminator, drops the cached hash and sets the character pointer.
 */
#include "Textura_String.h"

#include <Faulter_Errors.h>
#include <Holdwell_Allocators.h>
#include <Holdwell_BlockBatch.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Textura {
namespace {

using Private::StringData;

constexpr int kHeaderBytes = static_cast<int>(sizeof(StringData<char>));
constexpr long long kOneMiB = 1 << 20;

// A length computed in 64 bits, checked against the longest string int can size.
template <class T>
int CheckedLength(long long n)
{
    // The test has to come before the cast: a sum such as 3,000,000,000 does not fit in int.
    // Negative values pass through, so callers must rule them out.
    if (n > StringT<T>::kMaxLength)
        throw std::bad_alloc();
    return static_cast<int>(n);
}

// The header of a new block of `bytes` bytes at `room`: count 1, hash unknown,
// length 0.
template <class T>
StringData<T>* StartBlock(void* room, int bytes) noexcept
{
    auto* block = static_cast<StringData<T>*>(room);
    block->m_nRefCount.store(1, std::memory_order_relaxed);
    // Capacity counts the terminator's place too: 32 bytes after the header give 16 char16_t
    // units, that is 15 characters and the final zero.
    block->m_nCharsAllocated = (bytes - kHeaderBytes) / static_cast<int>(sizeof(T));
    block->m_nHashValue.store(-1, std::memory_order_relaxed);
    block->m_nLength = 0;
    block->Chars()[0] = 0;
    return block;
}

// Inside a block batch (Holdwell_BlockBatch.h) a small block is carved beside the
// values made with it, the text of a value read from a request among them, and dies
// with them; such a block is sized to the 8 bytes that hold the text, not by the
// heap's rule: texts made in a batch are made once, and their rows are most of the
// memory read. Null where none is carved.
template <class T>
StringData<T>* NewCarvedBlock(int needed)
{
    // Rounds up to a multiple of 8: 29 becomes 36 and then 32, while 32 stays 32.
    const int bytes = (needed + 7) & ~7;
    void* room = Holdwell::CarveBatchBlock(static_cast<std::size_t>(bytes));
    return room ? StartBlock<T>(room, bytes) : nullptr;
}

// A block with capacity for n characters: count 1, hash unknown, length 0. Inline in
// its callers, as it was before batches carved blocks: a call costs a string more
// than the test of the batch does.
template <class T>
[[gnu::always_inline]] inline StringData<T>* NewBlock(int n)
{
    FAULTER_ASSERT(n >= 0, "Textura_String", __LINE__);
    // Called for its exception alone: a length over the limit stops here, before the int
    // arithmetic below.
    CheckedLength<T>(n);
    const int needed = kHeaderBytes + (n + 1) * static_cast<int>(sizeof(T));
    if (Holdwell::InBlockBatch()) [[unlikely]] {
        if (StringData<T>* carved = NewCarvedBlock<T>(needed))
            return carved;
    }
    const int bytes = Holdwell::GetAlignedAllocByteCount(needed);
    return StartBlock<T>(::operator new(static_cast<std::size_t>(bytes)), bytes);
}

// A carved block goes back to its chunk, out of line: most blocks come from the heap.
[[gnu::noinline]] void ReleaseCarved(void* block) noexcept
{
    Holdwell::ReleaseCarvedBlock(block);
}

template <class T>
void MoveChars(T* dst, const T* src, int n) noexcept
{
    // Empty strings carry a null character pointer, and memmove must not get null even for zero
    // bytes. Source and target may overlap, as in Insert, Remove and PadLeft, which rules out
    // memcpy.
    if (n > 0)
        std::memmove(dst, src, sizeof(T) * static_cast<std::size_t>(n));
}

template <class T>
void SetChars(T* dst, T c, int n) noexcept
{
    if (n > 0)
        std::fill(dst, dst + n, c);
}

// True when p points into the block's character area.
template <class T>
bool PointsInto(const T* p, const StringData<T>* block) noexcept
{
    if (!p || !block)
        return false;
    const T* chars = block->Chars();
    return std::less_equal<const T*>()(chars, p) &&
           std::less<const T*>()(p, chars + block->m_nCharsAllocated);
}

} // namespace

// ---- construction and assignment -------------------------------------------------

template <class T>
StringT<T>::StringT(const T* s)
{
    const int n = StrLen(s);
    Copy_(s, n, n);
}

template <class T>
StringT<T>::StringT(const T* s, int n)
{
    FAULTER_ASSERT(n >= 0, "Textura_String", __LINE__);
    if (s)
        Copy_(s, n, n);
}

template <class T>
StringT<T>::StringT(const LightStringT<T>& view)
{
    Copy_(view.c_str(), view.Length(), view.Length());
}

template <class T>
StringT<T>::StringT(const OtherChar* s)
{
    const int n = StrLen(s);
    // StrLenCP measures the converted text first, because the number of units can change with the
    // encoding; the block is then made to that size.
    Copy_(s, n, StrLenCP(CP_ACP, s, n));
}

template <class T>
StringT<T>::StringT(const OtherChar* s, int n)
{
    Copy_(s, n, StrLenCP(CP_ACP, s, n));
}

template <class T>
StringT<T>::StringT(const StringT<OtherChar>& other)
{
    Copy_(other.c_str(), other.Length(), StrLenCP(CP_ACP, other.c_str(), other.Length()));
}

// The last string of a block lets it go without an atomic step: while the count is 1
// no other string shares the block (shares taken in stock count too), so none can
// count it up or down, and the acquire load orders the release after theirs. Most
// blocks end so (the text of a value read, a string built and dropped).
template <class T>
void StringT<T>::Release_(StringData<T>* block) noexcept
{
    if ((block->m_nRefCount.load(std::memory_order_acquire) != 1 &&
         block->m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1))
        return;
    // A carved block lies inside a larger chunk, so its address may not be given to operator
    // delete.
    if (Holdwell::IsCarvedBlock(block)) [[unlikely]]
        ReleaseCarved(block);
    else
        ::operator delete(block);
}

template <class T>
StringT<T>& StringT<T>::operator=(const StringT& other)
{
    if (this == &other || m_pData == other.m_pData)
        return *this;
    if (Writable_(other.m_nLength)) {
        MoveChars(m_pData->Chars(), other.m_pChars, other.m_nLength);
        SetLength_(other.m_nLength);
    } else {
        StringT(other).Swap(*this);
    }
    return *this;
}

template <class T>
void StringT<T>::Assign(const T* s)
{
    const int n = StrLen(s);
    if (Writable_(n)) {
        // s may point into this string's own text: memmove copes with the overlap here, and the
        // other branch finishes its copy before the old block is released.
        MoveChars(m_pData->Chars(), s, n);
        SetLength_(n);
    } else {
        StringT(s, n).Swap(*this);
    }
}

// ---- access and buffer management --------------------------------------------------

template <class T>
T* StringT<T>::str()
{
    Unshare();
    return m_pChars;
}

template <class T>
int StringT<T>::GetHashValue() const
{
    if (!m_pData)
        return 0;
    int hash = m_pData->m_nHashValue.load(std::memory_order_relaxed);
    // -1 marks an unknown hash, which works because _HashValue yields non-negative results.
    // Relaxed order is enough: threads that race here compute the same value from the same
    // characters.
    if (hash < 0) {
        hash = _HashValue(m_pChars, m_nLength);
        m_pData->m_nHashValue.store(hash, std::memory_order_relaxed);
    }
    return hash;
}

// Sets the length without promising to keep the text, so callers must treat the characters as
// unset after a change of length. An unchanged length returns at once, even on a shared block.
template <class T>
void StringT<T>::Alloc(int n)
{
    FAULTER_ASSERT(n >= 0, "Textura_String", __LINE__);
    if (n == m_nLength)
        return;
    if (IsShared() || !HasCapacityFor(n)) {
        StringT fresh;
        if (n > 0) {
            fresh.Attach_(NewBlock<T>(n));
            fresh.SetLength_(n);
        }
        fresh.Swap(*this);
    } else {
        SetLength_(n);
    }
}

// Unlike Alloc, keeps the first min(n, length) characters. Growing from 3 to 5 keeps 3 and leaves
// 2 for the caller to fill; shrinking an unshared string keeps its block.
template <class T>
void StringT<T>::ReAlloc(int n)
{
    FAULTER_ASSERT(n >= 0, "Textura_String", __LINE__);
    if (n == m_nLength)
        return;
    if (IsShared() || !HasCapacityFor(n))
        Rebuilt_(n, std::min(n, m_nLength), n).Swap(*this);
    else
        SetLength_(n);
}

// Raises the capacity and leaves text and length alone. A shared block that is large enough stays
// shared, so this call does not make the string writable.
template <class T>
void StringT<T>::PreAlloc(int n)
{
    if (!HasCapacityFor(n))
        Rebuilt_(n, m_nLength, m_nLength).Swap(*this);
}

template <class T>
void StringT<T>::Unshare(int n)
{
    if (Writable_(n))
        return;
    // An empty string has nothing to preserve: it drops its share and gets no block, whatever n
    // is.
    if (m_nLength == 0)
        StringT().Swap(*this);
    else
        Rebuilt_(std::max(n, m_nLength), m_nLength, m_nLength).Swap(*this);
}

template <class T>
void StringT<T>::Modified() noexcept
{
    if (m_pData)
        m_pData->m_nHashValue.store(-1, std::memory_order_relaxed);
}

// Makes string and block agree after characters were written. Without a block n must be 0, since a
// non-zero n dereferences m_pData; with one, n + 1 units must fit because of the terminator.
template <class T>
void StringT<T>::SetLength_(int n) noexcept
{
    m_nLength = n;
    if (m_pData) {
        m_pData->m_nLength = n;
        m_pData->Chars()[n] = 0;
        m_pData->m_nHashValue.store(-1, std::memory_order_relaxed);
    }
    // An empty string that still owns a block also shows a null pointer; its capacity stays
    // reachable through m_pData.
    m_pChars = n ? m_pData->Chars() : nullptr;
}

// Takes over the count of 1 that NewBlock set. A block already held would be lost without release,
// so the string must hold none. Length and character pointer stay as they were until SetLength_.
template <class T>
void StringT<T>::Attach_(StringData<T>* block) noexcept
{
    m_pData = block;
}

template <class T>
int StringT<T>::GrowTo_(int n) const
{
    if (static_cast<long long>(n) * static_cast<long long>(sizeof(T)) < kOneMiB)
        return n; // the power-of-two rounding of the block already grows geometrically
    // From 1 MiB on, the request is raised to one and a half times the present capacity: 600,000
    // char16_t units become 900,000. clamp needs n to be within kMaxLength, which callers ensure
    // through CheckedLength.
    const long long grown = static_cast<long long>(CharsAllocated()) * 3 / 2;
    return static_cast<int>(std::clamp<long long>(grown, n, StringT::kMaxLength));
}

// Builds a separate string with the given capacity and length and the first keep characters of
// this one. keep and length must not exceed capacity, and characters from keep up to length are
// left for the caller to write. This string is not changed, so a failed allocation leaves it
// intact.
template <class T>
StringT<T> StringT<T>::Rebuilt_(int capacity, int keep, int length) const
{
    StringT fresh;
    if (capacity == 0)
        return fresh;
    fresh.Attach_(NewBlock<T>(capacity));
    MoveChars(fresh.m_pData->Chars(), m_pChars, keep);
    fresh.SetLength_(length);
    return fresh;
}

// Offers room for n characters to a writer that learns the length afterwards. The old text may be
// gone, and the length does not describe the buffer until the caller runs SetLength_.
template <class T>
T* StringT<T>::PrepareChars_(int n)
{
    if (!Writable_(n)) {
        StringT fresh;
        fresh.Attach_(NewBlock<T>(n));
        fresh.Swap(*this);
    }
    return m_pData->Chars();
}

// ---- copies -----------------------------------------------------------------------

template <class T>
void StringT<T>::Copy_(const T* s, int srcLen, int newLen)
{
    // Nothing is attached for an empty result. Otherwise the string must not hold a block yet,
    // since Attach_ releases none.
    if (newLen <= 0)
        return;
    Attach_(NewBlock<T>(newLen));
    MoveChars(m_pData->Chars(), s, std::min(srcLen, newLen));
    SetLength_(newLen);
}

template <class T>
void StringT<T>::Copy_(const OtherChar* s, int srcLen, int newLen)
{
    if (newLen <= 0)
        return;
    Attach_(NewBlock<T>(newLen));
    ConvMemCopyT<T, OtherChar>::Copy(m_pData->Chars(), s, srcLen, newLen);
    SetLength_(newLen);
}

template <class T>
void StringT<T>::Copy(const T* s, int n)
{
    FAULTER_ASSERT(n >= 0, "Textura_String", __LINE__);
    if (!s)
        n = 0;
    if (Writable_(n)) {
        MoveChars(m_pData->Chars(), s, n);
        SetLength_(n);
    } else {
        StringT fresh;
        fresh.Copy_(s, n, n);
        fresh.Swap(*this);
    }
}

template <class T>
void StringT<T>::Copy(const OtherChar* s, int n)
{
    const int length = StrLenCP(CP_ACP, s, n);
    if (Writable_(length)) {
        ConvMemCopyT<T, OtherChar>::Copy(m_pData->Chars(), s, n, length);
        SetLength_(length);
    } else {
        StringT fresh;
        fresh.Copy_(s, n, length);
        fresh.Swap(*this);
    }
}

template <class T>
StringT<T> StringT<T>::Copy() const
{
    return Rebuilt_(m_nLength, m_nLength, m_nLength);
}

template <class T>
void StringT<T>::CopyCP(unsigned codePage, const OtherChar* s, int n)
{
    if (!s || n == 0) {
        Empty();
        return;
    }
    const int length = StrLenCP(codePage, s, n);
    if (Writable_(length))
        CopyCP__(codePage, s, n, length);
    else
        CopyCP_(codePage, s, n, length);
}

template <class T>
void StringT<T>::CopyCP_(unsigned codePage, const OtherChar* s, int n, int newLen)
{
    // The conversion writes into a separate string and the swap comes last, so an exception on the
    // way leaves this one unchanged.
    StringT fresh;
    if (newLen > 0)
        fresh.Attach_(NewBlock<T>(newLen));
    fresh.CopyCP__(codePage, s, n, newLen);
    fresh.Swap(*this);
}

template <class T>
void StringT<T>::CopyCP__(unsigned codePage, const OtherChar* s, int n, int newLen)
{
    if (newLen > 0)
        StrMemCopyCP(codePage, m_pData->Chars(), s, n);
    SetLength_(newLen);
}

// ---- editing ------------------------------------------------------------------------

template <class T>
void StringT<T>::Insert(int pos, const T* s, int n)
{
    pos = std::max(pos, 0);
    n = std::max(n, 0);
    // Null text stands for zeros, which are added past the end; at a position within the text or
    // right at its end it inserts nothing.
    if (!s)
        n = pos > m_nLength ? n : 0;
    if (pos <= m_nLength && n == 0)
        return;
    if (PointsInto(s, m_pData)) {
        // Inserting part of itself: the in-place move below would overwrite it.
        const StringT source(s, n);
        Insert(pos, source.c_str(), n);
        return;
    }
    const int length = m_nLength;
    // A position past the end widens the string: length 5, pos 8 and n 2 give 10, with zeros at 5
    // to 7. The sum is taken in 64 bits because it can exceed int.
    const int newLength = CheckedLength<T>(static_cast<long long>(std::max(pos, length)) + n);
    if (!Writable_(newLength))
        Rebuilt_(GrowTo_(newLength), length, length).Swap(*this);
    T* chars = m_pData->Chars();
    // The tail has to move before s is written, because s lands on the tail's old place.
    if (pos < length)
        MoveChars(chars + pos + n, chars + pos, length - pos);
    else
        SetChars(chars + length, T(0), pos - length); // not set by contract; kept defined
    if (s)
        MoveChars(chars + pos, s, n);
    else
        SetChars(chars + pos, T(0), n);
    SetLength_(newLength);
}

template <class T>
void StringT<T>::Remove(int pos, int n)
{
    pos = std::clamp(pos, 0, m_nLength);
    n = std::clamp(n, 0, m_nLength - pos);
    if (!m_pData || n == 0)
        return;
    // On "abcdef", pos 1 and n 2 leave 4 characters; the 3 behind the gap move down to index 1,
    // giving "adef".
    const int remaining = m_nLength - n;
    if (IsShared()) {
        StringT fresh = Rebuilt_(remaining, pos, remaining);
        if (remaining > 0)
            MoveChars(fresh.m_pData->Chars() + pos, m_pChars + pos + n, remaining - pos);
        fresh.Swap(*this);
    } else {
        MoveChars(m_pData->Chars() + pos, m_pData->Chars() + pos + n, remaining - pos);
        SetLength_(remaining);
    }
}

template <class T>
void StringT<T>::Fill(T c, int pos, int n)
{
    pos = std::max(pos, 0);
    n = std::max(n, 0);
    if (pos <= m_nLength && n == 0)
        return;
    const int length = m_nLength;
    const int end = CheckedLength<T>(static_cast<long long>(pos) + n);
    // Writing inside the text keeps what follows it, and writing beyond the end makes the string
    // grow. Length 5 with pos 7 and n 2 gives 9, and units 5 and 6 become zero.
    const int newLength = std::max(length, end);
    if (!Writable_(newLength))
        Rebuilt_(GrowTo_(newLength), length, length).Swap(*this);
    T* chars = m_pData->Chars();
    SetChars(chars + length, T(0), pos - length);
    SetChars(chars + pos, c, n);
    SetLength_(newLength);
}

// n is the total length wanted, not the number added. "7" padded to 3 with '0' becomes "007": the
// text moves up by 2 first, because filling first would overwrite it.
template <class T>
void StringT<T>::PadLeft(int n, T c)
{
    const int length = m_nLength;
    if (length >= n)
        return;
    CheckedLength<T>(n);
    if (!Writable_(n))
        Rebuilt_(GrowTo_(n), length, length).Swap(*this);
    T* chars = m_pData->Chars();
    MoveChars(chars + (n - length), chars, length);
    SetChars(chars, c, n - length);
    SetLength_(n);
}

template <class T>
void StringT<T>::PadRight(int n, T c)
{
    if (m_nLength < n)
        Fill(c, m_nLength, n - m_nLength);
}

template <class T>
void StringT<T>::Trim(const zunt::MatchMethodT<T>& match)
{
    TrimLeft(match);
    TrimRight(match);
}

template <class T>
void StringT<T>::TrimLeft(const zunt::MatchMethodT<T>& match)
{
    int first = 0;
    while (first < m_nLength && match(m_pChars[first]))
        ++first;
    if (first == m_nLength)
        Empty();
    else
        Remove(0, first);
}

template <class T>
void StringT<T>::TrimRight(const zunt::MatchMethodT<T>& match)
{
    int keep = m_nLength;
    while (keep > 0 && match(m_pChars[keep - 1]))
        --keep;
    if (keep == 0)
        Empty();
    else
        Remove(keep, m_nLength - keep);
}

template <class T>
void StringT<T>::ReplaceAllOccurrences(T a, T b)
{
    // The guard must leave m_pChars on an unshared block, since the next line writes through it
    // without looking at the count.
    Modify<StringT> guard(*this);
    std::replace(m_pChars, m_pChars + m_nLength, a, b);
}

template <class T>
void StringT<T>::ReplaceAllOccurrencesIC(T a, T b)
{
    Modify<StringT> guard(*this);
    for (int i = 0; i < m_nLength; ++i)
        if (m_pChars[i] == a || StrCompareIC(&m_pChars[i], 1, &a, 1) == 0)
            m_pChars[i] = b;
}

template <class T>
void StringT<T>::ReplaceSpaces(T c, bool collapse)
{
    Modify<StringT> guard(*this);
    T* chars = m_pChars;
    if (!collapse) {
        std::replace_if(
            chars, chars + m_nLength, [](T x) { return IsSpace(x); }, c);
        return;
    }
    int kept = 0;
    // A run of spaces becomes one c: "a  b" with '_' writes a, _ and b, so kept ends at 3. Writing
    // stays behind reading, so a c that is itself a space is not scanned again.
    for (int i = 0; i < m_nLength;) {
        if (!IsSpace(chars[i])) {
            chars[kept++] = chars[i++];
            continue;
        }
        while (i < m_nLength && IsSpace(chars[i]))
            ++i;
        chars[kept++] = c; // after the run: the write may land on its first character
    }
    ReAlloc(kept);
}

template <class T>
void StringT<T>::StripAllOccurrences(T c)
{
    Modify<StringT> guard(*this);
    // std::remove packs the kept characters at the front but cannot shorten the string; ReAlloc
    // cuts off the leftover tail.
    T* end = std::remove(m_pChars, m_pChars + m_nLength, c);
    ReAlloc(static_cast<int>(end - m_pChars));
}

// Drops a lone c, but turns a match of seq found at a c into one c. With '&' and "&&", "a&&b&c"
// becomes "a&bc".
template <class T>
void StringT<T>::StripAllOccurrences(T c, const LightStringT<T>& seq)
{
    if (seq.IsEmpty()) {
        StripAllOccurrences(c);
        return;
    }
    Modify<StringT> guard(*this);
    T* chars = m_pChars;
    const int length = m_nLength;
    const int seqLength = seq.Length();
    int kept = 0;
    // Writing never overtakes reading (kept <= i), so the window at i is intact.
    for (int i = 0; i < length;) {
        if (chars[i] != c) {
            chars[kept++] = chars[i++];
        } else if (length - i >= seqLength && LightStringT<T>(chars + i, seqLength).Compare(seq) == 0) {
            chars[kept++] = c;
            i += seqLength;
        } else {
            ++i;
        }
    }
    ReAlloc(kept);
}

template <class T>
StringT<T> StringT<T>::Mapped_(void (*map)(T*, int)) const
{
    StringT copy(*this);
    {
        // The inner scope ends the guard before copy is returned; otherwise it could finish on a
        // string already moved from.
        Modify<StringT> guard(copy);
        map(copy.m_pChars, copy.m_nLength);
    }
    return copy;
}

template <class T>
StringT<T> StringT<T>::LowerCase() const
{
    return Mapped_(MakeLower);
}

template <class T>
StringT<T> StringT<T>::UpperCase() const
{
    return Mapped_(MakeUpper);
}

template <class T>
StringT<T> StringT<T>::Quote(T q, T e) const
{
    StringT quoted;
    // Room for the worst case, with each character escaped. With a double quote as q and a
    // backslash as e, the text a"b gets 8 units and uses 6; ReAlloc cuts the rest.
    quoted.Alloc(CheckedLength<T>(2LL * m_nLength + 2));
    T* out = quoted.m_pChars;
    int used = 0;
    out[used++] = q;
    for (int i = 0; i < m_nLength; ++i) {
        const T x = m_pChars[i];
        if (x == q || x == e)
            out[used++] = e;
        out[used++] = x;
    }
    out[used++] = q;
    quoted.ReAlloc(used);
    return quoted;
}

template <class T>
StringT<T> StringT<T>::Substring(int first, int last) const
{
    first = std::clamp(first, 0, m_nLength);
    // last is inclusive: 2 and 4 on "abcdef" give "cde". The lower bound first - 1 turns a
    // reversed range into a count of 0.
    last = std::clamp(last, first - 1, m_nLength - 1);
    return Range_(first, last - first + 1);
}

template <class T>
StringT<T> StringT<T>::Range_(int start, int count) const
{
    start = std::clamp(start, 0, m_nLength);
    count = std::clamp(count, 0, m_nLength - start);
    if (start == 0 && count == m_nLength)
        return *this;
    return count ? StringT(m_pChars + start, count) : StringT();
}

template <class T>
int StringT<T>::GetWordCount(const StringT& separators) const
{
    int words = 0;
    bool inWord = false;
    for (int i = 0; i < m_nLength; ++i) {
        const bool separator = Contains(separators.m_pChars, separators.m_nLength, &m_pChars[i], 1);
        // A word is counted at its first character, so a run of separators adds nothing. Without
        // separators a non-empty text is one word.
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
    }
    return words;
}

template <class T>
bool StringT<T>::IsRichText() const
{
    static constexpr T kRtf[] = {'{', '\\', 'r', 't', 'f'};
    return ComparePartial(LightStringT<T>(kRtf, 5)) == 0;
}

template <class T>
int StringT<T>::ComparePartial(const LightStringT<T>& prefix) const
{
    // This text is cut to the prefix's length: "abcdef" against "abc" compares "abc" and gives 0.
    // A text shorter than the prefix is compared whole.
    return StrCompare(m_pChars, std::min(m_nLength, prefix.Length()), prefix.c_str(), prefix.Length());
}

template <class T>
StringT<T> StringT<T>::Concat_(const LightStringT<T>& a, const LightStringT<T>& b)
{
    StringT sum;
    sum.PreAlloc(CheckedLength<T>(static_cast<long long>(a.Length()) + b.Length()));
    sum.Insert(0, a.c_str(), a.Length());
    sum.Insert(a.Length(), b.c_str(), b.Length());
    return sum;
}

// ---- numbers and formatting --------------------------------------------------------

template <class T>
StringT<T>& StringT<T>::FromBool(bool value)
{
    T* chars = PrepareChars_(32);
    // One unit of the capacity is held back for the terminator that SetLength_ writes.
    StringInserterT<T> out(chars, CharsAllocated() - 1);
    out.Put(value);
    SetLength_(out.GetLength());
    return *this;
}

template <class T>
bool StringT<T>::ToInt(int& out, int defaultValue, int radix, bool whole) const
{
    StringIteratorT<T> it(m_pChars, m_nLength);
    int value = 0;
    if (!it.GetInt(value, radix)) {
        out = defaultValue;
        return false;
    }
    out = value;
    if (!whole)
        return true;
    // out is already set here, so in radix 10 "12 x" with whole set gives 12 and false, whereas
    // "12 " gives true.
    it.SkipSpaces();
    return it.AtEnd();
}

template <class T>
void StringT<T>::FormatV(const T* format, platform::FormatArgs args)
{
    const int length = FormatLenV(format, args);
    Alloc(length);
    // Alloc returns early for an unchanged length and may leave the block shared, so str()
    // separates it before the write. The extra unit is the terminator's.
    if (length > 0)
        ::Textura::FormatV(str(), length + 1, format, args);
}

// The member bodies live in this source file, so other sources can link to these two
// instantiations.
template class StringT<char>;
template class StringT<char16_t>;

} // namespace Textura
