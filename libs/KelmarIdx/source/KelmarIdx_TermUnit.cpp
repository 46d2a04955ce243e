// Term units: stored keys, cached keys and the six comparisons.
#include "KelmarIdx_Resources.h"

#include <KelmarIdx_TermUnit.h>

#include <KelmarDef_BText.h>
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_StrHelpers.h>
#include <KelmarLtm_TimeRange.h>

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// Stored text keys and the alphanumeric keys are made with these flags. Cached text keys take the
// flags their caller passes instead, so the bytes of a stored key and of a cached one need not
// agree.
constexpr unsigned long kStringSort = 0x1000;
constexpr const char* kModule = "kelmaridx_termunit";

// The longest digit run whose length the alphanumeric component writes.
constexpr int kMaxRunLength = 999;

// Counts only the ten ASCII digits. A digit of another script is treated as ordinary text, so it
// never gets the length prefix that WriteTerm_AlphaNum puts before a digit run.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Accepts a text only when nothing but spaces follows the number: "12 " reads as 12, "12a" is
// refused. On refusal `value` stays as it was, so callers may read it only after true.
bool ReadInteger(const StringW& text, int& value)
{
    Textura::StringIteratorW it(text.c_str(), text.Length());
    int read = 0;
    if (!it._GetInt(read, 10))
        return false;
    it.SkipSpaces();
    if (!it.AtEnd())
        return false;
    value = read;
    return true;
}

// The integer at the start of the text, whatever follows; 0 when there is none.
int LeadingInteger(const StringW& text)
{
    Textura::StringIteratorW it(text.c_str(), text.Length());
    int value = 0;
    return it._GetInt(value, 10) ? value : 0;
}

// A number at the start of the text; what follows is not examined.
bool ReadFloat(const StringW& text, double& value)
{
    Textura::StringIteratorW it(text.c_str(), text.Length());
    double read = 0;
    // Infinities and NaN are refused along with unreadable text, so a float key or comparison only
    // ever sees finite numbers. Unlike ReadInteger, trailing text does no harm: "12.5abc" reads as
    // 12.5.
    if (!it._GetFloat(read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// The parser reports failure through `error`, which is dropped here; the caller learns only that
// the text is no time range. `range` is assigned after the check, so a failed read leaves it
// untouched.
bool ReadTimeRange(const StringW& text, unsigned long language, KelmarLtm::TimeRange& range)
{
    Faulter::ExceptionInfoPtr error;
    KelmarLtm::TimeRange parsed(text, language, error);
    if (error)
        return false;
    range = parsed;
    return true;
}

// Negation that wraps at the smallest value instead of overflowing.
std::int32_t Negated(std::int32_t value)
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
}

// Turns the byte order round in place: of two different bytes the smaller becomes the larger, as
// 0x41 and 0x42 become 0xBE and 0xBD. Applying it twice restores the key, so each key must pass
// through it once at most.
void Complement(char* bytes, int n)
{
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(255 - static_cast<unsigned char>(bytes[i]));
}

int CompareBytes(const StringA& a, const StringA& b)
{
    return vosk::CompareKeyBytes(a.c_str(), a.Length(), b.c_str(), b.Length());
}

vosk::IteratorT_<char16_t> SymbolsOf(const ExcludeSymbols& symbols)
{
    if (symbols.IsEmpty())
        return {};
    return vosk::IteratorT_<char16_t>(symbols.GetFirst());
}

// Collects the bytes other writers append (time range keys).
class RawKeyStream : public vosk::BinaryKeyWriteStream
{
public:
    explicit RawKeyStream(unsigned long language) : BinaryKeyWriteStream(static_cast<int>(language)) {}
    void PutString(const StringA& s, bool) override { PutRawString(s); }
    void PutString(const StringW& s, bool) override { PutRawString(StringA(s)); }
};

} // namespace

// ---- key streams -------------------------------------------------------------------

BinarySortKeyWriteStream::BinarySortKeyWriteStream(unsigned long language)
    : BinaryKeyWriteStream(static_cast<int>(language))
{}

BinarySortKeyWriteStream::~BinarySortKeyWriteStream() = default;

// Replaces the whole set and copies the symbols, so keys written later use the new set while bytes
// already in the stream stay as they are.
void BinarySortKeyWriteStream::SetExcludeSymbols(vosk::IteratorT_<char16_t> symbols)
{
    m_ExcludeSymbols.RemoveAll();
    for (; !symbols.AtEnd(); symbols.Next())
        m_ExcludeSymbols.AddTail(symbols.c_At());
}

StringA BinarySortKeyWriteStream::MakeKey_(const StringW& text) const
{
    return KelmarDef_StrHelpers::GetSortKey(static_cast<unsigned long>(GetLCID()), kStringSort, text,
                                            SymbolsOf(m_ExcludeSymbols));
}

StringA BinarySortKeyWriteStream::MakeKey_(const StringA& text) const
{
    vosk::ArrayT<char> symbols;
    for (auto it = m_ExcludeSymbols.GetFirst(); it.IsValid(); ++it)
        symbols.Add(static_cast<char>(it.cref_At() & 0xFF));
    return KelmarDef_StrHelpers::GetSortKey(static_cast<unsigned long>(GetLCID()), kStringSort, text,
                                            vosk::IteratorT_<char>(vosk::ArrayIteratorT<char>(&symbols, 0)));
}

// Takes the key by value, because the complement is done in place. An empty key has no bytes to
// turn round but is still handed to PutRawString, so that an empty text also gets its entry in the
// stream.
void BinarySortKeyWriteStream::PutKey_(StringA key, bool invert)
{
    if (invert && !key.IsEmpty())
        Complement(key.str(), key.Length());
    PutRawString(key); // the 0x00 end byte is never complemented
}

void BinarySortKeyWriteStream::PutString(const StringW& text, bool invert)
{
    PutKey_(MakeKey_(text), invert);
}

void BinarySortKeyWriteStream::PutString(const StringA& text, bool invert)
{
    PutKey_(MakeKey_(text), invert);
}

BinarySearchKeyWriteStream::BinarySearchKeyWriteStream(unsigned long language)
    : BinarySortKeyWriteStream(language)
{}

// The search stream differs from the sort stream only in how text becomes a key; complementing and
// appending remain the work of PutKey_.
StringA BinarySearchKeyWriteStream::MakeKey_(const StringW& text) const
{
    return KelmarDef_StrHelpers::GetSearchKey(static_cast<unsigned long>(GetLCID()), kStringSort, text,
                                              SymbolsOf(m_ExcludeSymbols));
}

StringA BinarySearchKeyWriteStream::MakeKey_(const StringA& text) const
{
    vosk::ArrayT<char> symbols;
    for (auto it = m_ExcludeSymbols.GetFirst(); it.IsValid(); ++it)
        symbols.Add(static_cast<char>(it.cref_At() & 0xFF));
    return KelmarDef_StrHelpers::GetSearchKey(
        static_cast<unsigned long>(GetLCID()), kStringSort, text,
        vosk::IteratorT_<char>(vosk::ArrayIteratorT<char>(&symbols, 0)));
}

// ---- alphanumeric terms --------------------------------------------------------------

void SplitAlphaNum(const StringW& text, vosk::ArrayT<StringW>& parts, vosk::ArrayT<bool>& isDigitRun)
{
    parts.Empty();
    isDigitRun.Empty();
    const char16_t* p = text.c_str();
    const int n = text.Length();
    // Each pass takes a digit run and then the text run after it, either of which may be empty but
    // not both, so `i` moves on every time. "ab12c" gives "ab", "12", "c"; an empty text gives no
    // parts. The two arrays are filled in step and share their index.
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && IsDigit(p[j]))
            ++j;
        if (j > i) {
            parts.Add(StringW(p + i, j - i));
            isDigitRun.Add(true);
        }
        int k = j;
        while (k < n && !IsDigit(p[k]))
            ++k;
        if (k > j) {
            parts.Add(StringW(p + j, k - j));
            isDigitRun.Add(false);
        }
        i = k;
    }
}

// Composes one string and keys it as a whole. "a9" becomes "a0019" and "a10" becomes "a00210",
// which differ first at the last prefix digit, 1 against 2. Leading zeros count towards the
// length, so "007" (003007) sorts after "10" (00210).
void WriteTerm_AlphaNum(const StringW& text, vosk::BinaryKeyWriteStream* stream, bool reversed)
{
    vosk::ArrayT<StringW> parts;
    vosk::ArrayT<bool> digits;
    SplitAlphaNum(text, parts, digits);
    // A digit run carries its length as three digits, so that a longer number sorts
    // after a shorter one whatever the collation does with the digits themselves.
    StringW composed;
    for (int k = 0; k < parts.Count(); ++k) {
        const int i = reversed ? parts.Count() - 1 - k : k;
        if (digits[i]) {
            // The prefix has room for three digits, so longer runs all carry 999. Their digits are
            // still written in full and then decide the order alone.
            const int length = parts[i].Length() > kMaxRunLength ? kMaxRunLength : parts[i].Length();
            const char16_t prefix[3] = {static_cast<char16_t>(u'0' + length / 100),
                                        static_cast<char16_t>(u'0' + length / 10 % 10),
                                        static_cast<char16_t>(u'0' + length % 10)};
            composed += Textura::LightStringT<char16_t>(prefix, 3);
        }
        composed += parts[i];
    }
    // A reversed key differs in two ways: its parts run from last to first, "a10" giving "00210a",
    // and its bytes are inverted by the stream. Keys written in different directions can therefore
    // not be compared with each other.
    stream->PutString(composed, reversed);
}

// ---- contexts of cached keys -------------------------------------------------------------

namespace Private {

// Entry 0 is never filled, which leaves number 0 free to mean that a pair has no number. An entry
// is written once, and no code here changes or removes it later, so a number kept in a cached key
// goes on meaning the same pair.
std::atomic<std::uint64_t> g_KeyContextPairs[kKeyContextNumbers] = {};

} // namespace Private

namespace {

constexpr std::uint8_t kNoContext = Private::kNoKeyContext;
constexpr std::uint8_t kUnnumbered = Private::kUnnumberedKeyContext;
using Private::FitsKeyContext;
using Private::IsKeyContext;
using Private::KeyContextPair;

// Numbers the (flags, language) pairs of Private::g_KeyContextPairs.
class KeyContexts
{
public:
    // The number of a pair; 0 when the table is full.
    int NumberOf(std::uint64_t madeFor)
    {
        // The usual case takes no lock. The acquire pairs with the release store below: whoever
        // sees a count also sees the pairs written before it, which is why Find can load them
        // relaxed.
        const int known = m_nCount.load(std::memory_order_acquire);
        if (const int number = Find(madeFor, known))
            return number;
        const std::lock_guard<std::mutex> lock(m_Mutex);
        const int count = m_nCount.load(std::memory_order_relaxed);
        // Another thread may have added the same pair between the first search and the lock.
        // Without this second search a pair could get two numbers, and a key cached under one
        // would not be recognised under the other.
        if (const int number = Find(madeFor, count))
            return number;
        if (count == Private::kKeyContextNumbers)
            return 0;
        // The pair must be stored before the count is raised. In the opposite order a reader
        // without the lock could search an entry that is still zero.
        Private::g_KeyContextPairs[count].store(madeFor, std::memory_order_relaxed);
        m_nCount.store(count + 1, std::memory_order_release);
        return count;
    }

private:
    static int Find(std::uint64_t madeFor, int count)
    {
        for (int number = 1; number < count; ++number)
            if (Private::g_KeyContextPairs[number].load(std::memory_order_relaxed) == madeFor)
                return number;
        return 0;
    }

    // Starts at 1 to skip the unused entry 0. It is the index of the next free entry, so the first
    // pair gets number 1.
    std::atomic<int> m_nCount{1};
    std::mutex m_Mutex;
};

KeyContexts g_KeyContexts;

// Two words of key bytes in memory order, handed back in registers: stored to the
// stack and read back as one wider value, they would stall on the forwarding of the
// stores.
struct HeadWords
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};

// The first 16 bytes of `length` bytes, zeros past the end. Read with loads that lie
// inside the bytes, straight into registers: bytes copied into a word on the stack
// first would be read back by a load that spans the copy's smaller stores, which
// the processor cannot forward.
[[gnu::always_inline]] inline HeadWords LoadHeadWords(const char* bytes, int length)
{
    const auto load8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    const auto load4 = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return std::uint64_t{w};
    };
    // The n (1 to 8) bytes at p, the first byte lowest, as a little-endian load gives them.
    const auto upTo8 = [&](const char* p, int n) -> std::uint64_t {
        if (n >= 8)
            return load8(p);
        // For n = 6 the first load gives bytes 0 to 3 and the second bytes 2 to 5, shifted up by
        // 16 bits. Bytes 2 and 3 come twice but land on the same bits, so the OR leaves them
        // unchanged, and no byte outside the n is read.
        if (n >= 4) // two loads that overlap
            return load4(p) | (load4(p + n - 4) << (8 * (n - 4)));
        // Byte 0 is read without a test, so n must be at least 1. The calls below see to that by
        // handling an empty key apart.
        std::uint64_t w = static_cast<unsigned char>(p[0]);
        if (n > 1)
            w |= std::uint64_t{static_cast<unsigned char>(p[1])} << 8;
        if (n > 2)
            w |= std::uint64_t{static_cast<unsigned char>(p[2])} << 16;
        return w;
    };
    HeadWords words;
    if constexpr (std::endian::native == std::endian::little) {
        if (length > 8) {
            words.first = load8(bytes);
            // With more than 8 bytes the first word is full and the second takes the rest: a
            // length of 11 gives it 3 bytes, a length of 16 or more gives it 8.
            words.second = upTo8(bytes + 8, length < 16 ? length - 8 : 8);
        } else if (length > 0) {
            words.first = upTo8(bytes, length);
        }
    } else if (length > 0) {
        // On a big-endian machine the shifts of upTo8 would put the bytes in the wrong places, so
        // the bytes go through a zeroed array that keeps memory order.
        char head[16] = {};
        std::memcpy(head, bytes, static_cast<std::size_t>(length < 16 ? length : 16));
        std::memcpy(&words.first, head, 8);
        std::memcpy(&words.second, head + 8, 8);
    }
    return words;
}

#if defined(__SSE2__)
// The first 32 bytes of a key of up to 32 bytes, zeros past its end, as four words
// in the order a little-endian load gives them: two 16-byte loads masked by the
// length, without a branch on it (key lengths change from one word to the next).
// The bytes may be read 32 far, whatever the key's length.
[[gnu::always_inline]] inline void LoadShortKeyWords(const char* bytes, int length, std::uint64_t (&words)[4])
{
    // Byte j of the mask at kKeep + 32 - length is FF for j below the length.
    alignas(16) static constexpr unsigned char kKeep[64] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The length must lie between 0 and 32, or the mask would be read from outside the table. A
    // length of 20 starts at entry 12: 20 bytes of FF, then 12 zeros, so the low half is kept
    // whole and the high half keeps its first 4 bytes.
    const unsigned char* keep = kKeep + 32 - length;
    const __m128i low = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep)));
    const __m128i high = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 16)));
    words[0] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(low));
    // The 64-bit move takes only the lower half of a register, so the upper half is first brought
    // down by the unpack.
    words[1] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(low, low)));
    words[2] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(high));
    words[3] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(high, high)));
}
#else
inline void LoadShortKeyWords(const char* bytes, int length, std::uint64_t (&words)[4])
{
    // Gives the same four words as the SSE2 form but reads no byte past the length. The second
    // half is loaded only when there is one.
    const HeadWords head = LoadHeadWords(bytes, length < 16 ? length : 16);
    const HeadWords rest = length > 16 ? LoadHeadWords(bytes + 16, length - 16) : HeadWords{};
    words[0] = head.first;
    words[1] = head.second;
    words[2] = rest.first;
    words[3] = rest.second;
}
#endif

// The bytes of a key while it is built: on the stack for the keys of index terms.
// Keys of up to 32 bytes lie in its inline bytes, which may be read 32 far.
class KeyBuffer
{
public:
    static constexpr int kInline = 256;

    char* Data() { return m_pHeap ? m_pHeap.get() : m_Inline; }
    int Capacity() const { return m_pHeap ? m_nHeap : kInline; }
    // Room for n bytes; the first `keep` stay.
    char* Grow(int n, int keep)
    {
        // Any earlier result of Data() is stale after growth. The block is exactly n bytes, with
        // no reserve, because a key's size is known when it is asked for. A heap block always
        // exceeds kInline, so the 32-byte read stays inside it too.
        if (n > Capacity()) {
            std::unique_ptr<char[]> bigger =
                std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(n));
            std::memcpy(bigger.get(), Data(), static_cast<std::size_t>(keep));
            m_pHeap = std::move(bigger);
            m_nHeap = n;
        }
        return Data();
    }
    int Assign(const StringA& bytes)
    {
        // An empty key copies nothing and yields length 0; the buffer's contents then have no
        // meaning.
        if (!bytes.IsEmpty())
            std::memcpy(Grow(bytes.Length(), 0), bytes.c_str(), static_cast<std::size_t>(bytes.Length()));
        return bytes.Length();
    }

private:
    // Left uninitialised on purpose of speed: what lies past a key's length is either not read or
    // masked away by the loads above.
    char m_Inline[kInline];
    std::unique_ptr<char[]> m_pHeap;
    int m_nHeap = 0;
};

} // namespace

// ---- term unit -------------------------------------------------------------------------

struct TermUnit::Cold_
{
    // Up to 48 bytes a key needs no allocation besides Cold_ itself; one of 49 bytes goes to
    // `longer`.
    static constexpr int kInlineKey = 48;

    // A key longer than its head, whole; the pair and direction of an unnumbered key.
    struct Key
    {
        int length = 0;
        char bytes[kInlineKey]; // a key of at most kInlineKey bytes
        StringA longer;         // a longer one
        std::uint64_t madeFor = 0;
        bool reversed = false;

        // The length alone decides where the bytes lie, so `length` and the storage must change
        // together, as they do in Set and Clear.
        const char* Bytes() const { return length <= kInlineKey ? bytes : longer.c_str(); }
        void Clear()
        {
            // madeFor and reversed are left alone. They are read only while the key's context is
            // kUnnumbered, and StoreKey_ writes them anew before it sets that context.
            length = 0;
            if (!longer.IsEmpty())
                longer = StringA();
        }
        void Set(const char* key, int n)
        {
            length = n;
            if (n <= kInlineKey) {
                std::memcpy(bytes, key, static_cast<std::size_t>(n));
                // A long key from before is released, since Bytes() would no longer look at it.
                if (!longer.IsEmpty())
                    longer = StringA();
            } else {
                longer.Copy(key, n);
            }
        }
    };

    ExcludeSymbols symbols;
    StringW expandedTerm;
    Key keys[2];
};

TermUnit::TermUnit() = default;

TermUnit::TermUnit(const StringW& term, KelmarDef::FieldTypeEnum type)
    : m_TermType(static_cast<std::uint8_t>(type)), m_Term(term)
{}

TermUnit::TermUnit(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section, const StringW& term,
                   KelmarDef::FieldTypeEnum type)
    : m_TermType(static_cast<std::uint8_t>(type)), m_Term(term)
{
    if (!section)
        return;
    // The cold part is created only for a section that really excludes symbols, so ordinary terms
    // go without the extra allocation. A missing section or rule simply means no excluded symbols.
    if (const KelmarDef::DelimiterRulePtrC rule = section->GetExcludeSymbols()) {
        ExcludeSymbols symbols = rule->GetDelimiters();
        if (!symbols.IsEmpty())
            Cold().symbols.Swap(symbols);
    }
}

// The base is default-constructed instead of copied, so the copy does not take over the reference
// state of the original. Cached keys and the expanded text come along and need not be built again;
// the cold part is duplicated, never shared.
TermUnit::TermUnit(const TermUnit& other)
    : Holdwell::RefObject(), m_TermType(other.m_TermType), m_Expanded(other.m_Expanded), m_Term(other.m_Term),
      m_pCold(other.m_pCold ? std::make_unique<Cold_>(*other.m_pCold) : nullptr)
{
    std::memcpy(m_KeyContext, other.m_KeyContext, sizeof m_KeyContext);
    std::memcpy(m_KeyLength, other.m_KeyLength, sizeof m_KeyLength);
    std::memcpy(m_KeyHead, other.m_KeyHead, sizeof m_KeyHead);
}

TermUnit& TermUnit::operator=(const TermUnit& other)
{
    // All copying that can fail happens before this unit is touched, so an exception leaves it as
    // it was. Assigning a unit to itself also works.
    TermUnit copy(other);
    Swap(copy);
    return *this;
}

TermUnit::~TermUnit() = default;

void TermUnit::Swap(TermUnit& other)
{
    m_Term.Swap(other.m_Term);
    std::swap(m_TermType, other.m_TermType);
    std::swap(m_Expanded, other.m_Expanded);
    std::swap(m_KeyContext, other.m_KeyContext);
    std::swap(m_KeyLength, other.m_KeyLength);
    std::swap(m_KeyHead, other.m_KeyHead);
    m_pCold.swap(other.m_pCold);
}

TermUnit::Cold_& TermUnit::Cold() const
{
    // Creation from a const method is possible because the cold part is a cache as well as
    // storage. The lengths start at 0 by their initialisers, while the inline key bytes stay
    // uninitialised until Key::Set fills them.
    if (!m_pCold) // the key bytes are written before they are read
        m_pCold = std::make_unique_for_overwrite<Cold_>();
    return *m_pCold;
}

const ExcludeSymbols* TermUnit::Symbols_() const
{
    // Asks without creating the cold part; null means the same as an empty set, and BuildKey
    // treats both alike.
    return m_pCold ? &m_pCold->symbols : nullptr;
}

void TermUnit::Invalidate_()
{
    // Only the contexts are cleared. Lengths, heads and any lent head stay until the next
    // StoreKey_, which has to know where the old bytes lie in order to give a lent head back.
    m_KeyContext[kSortKey] = kNoContext;
    m_KeyContext[kSearchKey] = kNoContext;
    m_Expanded &= static_cast<std::uint8_t>(~kExpandedValid);
}

void TermUnit::KeepExpandedTerm_()
{
    // Must run before m_Term changes. While the expansion is the term itself no second text
    // exists, so the old term is copied out here and GetCachedExpandedTerm goes on returning the
    // last computed expansion until the next update.
    if (m_Expanded & kExpandedIsTerm) {
        Cold().expandedTerm = m_Term;
        m_Expanded = static_cast<std::uint8_t>((m_Expanded & kExpandedValid) | kExpandedInCold);
    }
}

void TermUnit::SetTerm(const StringW& term)
{
    // The same text, compared binary, keeps all cached keys and the expansion.
    if (Textura::StrCompareBinary(m_Term.c_str(), m_Term.Length(), term.c_str(), term.Length()) == 0)
        return;
    KeepExpandedTerm_();
    m_Term = term;
    Invalidate_();
}

void TermUnit::SetTermType(KelmarDef::FieldTypeEnum type)
{
    if (static_cast<std::uint8_t>(type) == m_TermType)
        return;
    m_TermType = static_cast<std::uint8_t>(type);
    Invalidate_();
}

void TermUnit::AppendToTerm(char16_t c)
{
    KeepExpandedTerm_();
    m_Term += c;
    Invalidate_();
}

void TermUnit::AppendToTerm(const Textura::LightStringT<char16_t>& text)
{
    KeepExpandedTerm_();
    m_Term += text;
    Invalidate_();
}

void TermUnit::Empty()
{
    KeepExpandedTerm_();
    m_Term.Empty();
    m_TermType = KelmarDef::ttText;
    // Unlike Invalidate_, this clears the lengths and heads too. Both keys are reset together, so
    // no borrowing is left half undone, and either key may again borrow the other's head. Excluded
    // symbols stay set.
    for (int k : {kSortKey, kSearchKey}) {
        m_KeyContext[k] = kNoContext;
        m_KeyLength[k] = 0;
        m_KeyHead[k][0] = m_KeyHead[k][1] = 0;
        if (m_pCold)
            m_pCold->keys[k] = Cold_::Key();
    }
    m_Expanded &= static_cast<std::uint8_t>(~kExpandedValid);
}

void TermUnit::SetExludeSymbols(vosk::IteratorT_<char16_t> symbols)
{
    // With no cold part there is no set to clear, so an empty list needs no allocation.
    if (!m_pCold && symbols.AtEnd())
        return;
    ExcludeSymbols& set = Cold().symbols;
    set.RemoveAll();
    for (; !symbols.AtEnd(); symbols.Next())
        set.AddTail(symbols.c_At());
}

vosk::IteratorT_<char16_t> TermUnit::GetExcludeSymbols() const
{
    return m_pCold ? SymbolsOf(m_pCold->symbols) : vosk::IteratorT_<char16_t>();
}

KelmarLtm::TimeRange TermUnit::GetTimeInterval(unsigned long language) const
{
    KelmarLtm::TimeRange range;
    // An unreadable and an empty range both come back as an empty range, so callers need one test
    // only. Otherwise the result is rebuilt from the start and end dates alone.
    if (!ReadTimeRange(m_Term, language, range) || range.IsEmpty())
        return KelmarLtm::TimeRange();
    return KelmarLtm::TimeRange(range.GetStartDate(), range.GetEndDate());
}

bool TermUnit::GetTextSortKey(unsigned long language, StringA& key) const
{
    // Only plain text terms are served. For other types `key` is left alone and the caller must go
    // through WriteKey. The key comes without the leading type byte that WriteKey puts first.
    if (m_TermType != KelmarDef::ttText)
        return false;
    // The locale as a key writer of the language keeps and hands it on.
    const auto locale = static_cast<unsigned long>(static_cast<int>(language));
    key = KelmarDef_StrHelpers::GetSortKey(locale, kStringSort, m_Term, GetExcludeSymbols());
    return true;
}

int TermUnit::WriteTextSortKey(unsigned long language, char* out, int capacity) const
{
    if (m_TermType != KelmarDef::ttText)
        return -1;
    // The round trip through int matters where unsigned long has 64 bits: 0x80000000 becomes
    // 0xFFFFFFFF80000000, just as it does when a key stream keeps the language as int and casts it
    // back. Other values up to 0x7FFFFFFF do not change.
    const auto locale = static_cast<unsigned long>(static_cast<int>(language));
    return KelmarDef_StrHelpers::WriteSortKey(locale, kStringSort, m_Term, GetExcludeSymbols(), out,
                                              capacity);
}

void TermUnit::WriteKey(vosk::BinaryKeyWriteStream* stream, bool reversed) const
{
    // The first byte groups stored keys by type: 00 text, 01 alphanumeric, 02 integer, 03 float,
    // 04 time range. A number or date that cannot be read leaves the switch and is stored as text
    // under 00. The byte itself is the same for both directions, so only the order within a group
    // turns round.
    switch (m_TermType) {
    case KelmarDef::ttAlphaNum:
        stream->PutByte(0x01);
        WriteTerm_AlphaNum(m_Term, stream, reversed);
        return;
    case KelmarDef::ttInteger: {
        int value;
        if (ReadInteger(m_Term, value)) {
            stream->PutByte(0x02);
            stream->Put(static_cast<std::int32_t>(reversed ? Negated(value) : value), true);
            return;
        }
        break;
    }
    case KelmarDef::ttFloat: {
        double value;
        if (ReadFloat(m_Term, value)) {
            stream->PutByte(0x03);
            stream->Put(reversed ? -value : value, true);
            return;
        }
        break;
    }
    case KelmarDef::ttTimeRange: {
        KelmarLtm::TimeRange range;
        if (ReadTimeRange(m_Term, static_cast<unsigned long>(stream->GetLCID()), range)) {
            stream->PutByte(0x04);
            range.WriteKey(stream, reversed);
            return;
        }
        break;
    }
    default:
        break;
    }
    stream->PutByte(0x00);
    stream->PutString(m_Term, reversed);
}

namespace {

// The key of `text` as a term of `type` keys it, into `out`; returns its length. A
// non-textual term's key starts with 01 when the text reads as its type, 00 when it
// falls back to the text: the stored key orders them so too.
int BuildKey(KelmarDef::FieldTypeEnum type, const ExcludeSymbols* symbols, const StringW& text,
             unsigned long language, unsigned long flags, bool reversed, bool search, KeyBuffer& out)
{
    // Is 1 only when a number or date could not be read. Plain text leaves the switch with 0 and
    // gets no leading byte, which is enough because a textual and a non-textual term are never
    // compared by their keys.
    int prefix = 0;
    switch (type) {
    case KelmarDef::ttAlphaNum: {
        if (search) {
            BinarySearchKeyWriteStream stream(language);
            WriteTerm_AlphaNum(text, &stream, reversed);
            return out.Assign(stream.GetBinaryKey().GetKeyBytes());
        }
        BinarySortKeyWriteStream stream(language);
        WriteTerm_AlphaNum(text, &stream, reversed);
        return out.Assign(stream.GetBinaryKey().GetKeyBytes());
    }
    case KelmarDef::ttInteger: {
        int value;
        if (ReadInteger(text, value)) {
            RawKeyStream stream(language);
            stream.PutByte(0x01);
            stream.Put(static_cast<std::int32_t>(reversed ? Negated(value) : value), true);
            return out.Assign(stream.GetBinaryKey().GetKeyBytes());
        }
        prefix = 1;
        break;
    }
    case KelmarDef::ttFloat: {
        double value;
        if (ReadFloat(text, value)) {
            RawKeyStream stream(language);
            stream.PutByte(0x01);
            stream.Put(reversed ? -value : value, true);
            return out.Assign(stream.GetBinaryKey().GetKeyBytes());
        }
        prefix = 1;
        break;
    }
    case KelmarDef::ttTimeRange: {
        KelmarLtm::TimeRange range;
        if (ReadTimeRange(text, language, range)) {
            RawKeyStream stream(language);
            stream.PutByte(0x01);
            range.WriteKey(&stream, reversed);
            return out.Assign(stream.GetBinaryKey().GetKeyBytes());
        }
        prefix = 1;
        break;
    }
    default:
        break;
    }
    if (prefix)
        out.Data()[0] = 0x00;
    auto write = [&](char* at, int capacity) {
        if (!symbols || symbols->IsEmpty()) // most terms: no iterator to make
            return search ? KelmarDef_StrHelpers::WriteSearchKey(language, flags, text, at, capacity)
                          : KelmarDef_StrHelpers::WriteSortKey(language, flags, text, at, capacity);
        const vosk::IteratorT_<char16_t> excluded = SymbolsOf(*symbols);
        return search ? KelmarDef_StrHelpers::WriteSearchKey(language, flags, text, excluded, at, capacity)
                      : KelmarDef_StrHelpers::WriteSortKey(language, flags, text, excluded, at, capacity);
    };
    // The first attempt writes into the inline bytes. A result greater than `room` is the size
    // needed: with the leading byte, room is 255, so a key of 300 bytes grows the buffer to 301,
    // keeps byte 0 and is written again with a capacity of 300.
    const int room = out.Capacity() - prefix;
    int length = write(out.Data() + prefix, room);
    if (length > room)
        length = write(out.Grow(prefix + length, prefix) + prefix, length);
    // The leading 00 is left out of the complement. Turned into FF it would place unreadable
    // values after the readable ones, which begin with 01 in both directions.
    if (reversed)
        Complement(out.Data() + prefix, length);
    return prefix + length;
}

} // namespace

void TermUnit::UpdateCachedExpandedTerm() const
{
    if (m_Expanded & kExpandedValid)
        return;
    StringW expanded = m_Term;
    // Numbers and dates are not expanded; their expansion is the term as it stands.
    if (IsTextual_()) {
        for (int i = 0; i < m_Term.Length(); ++i) {
            // The converter runs only for terms that contain a caret, and once for the whole text,
            // hence the break. Other terms skip it and the narrowing to StringA that it needs.
            if (m_Term[i] == u'^') {
                KelmarDef_BText::BText2PlainTextConverter converter;
                converter.Convert(StringA(m_Term), expanded);
                break;
            }
        }
        expanded = KelmarDef_StrHelpers::ExpandUmlauts(expanded);
    }
    // Most terms expand to themselves: they keep no second text.
    if (expanded.c_str() == m_Term.c_str() ||
        Textura::StrCompareBinary(expanded.c_str(), expanded.Length(), m_Term.c_str(), m_Term.Length()) ==
            0) {
        // The expansion is now read from m_Term itself, so every change of the term has to go
        // through KeepExpandedTerm_ first.
        m_Expanded = kExpandedValid | kExpandedIsTerm;
    } else {
        Cold().expandedTerm = static_cast<StringW&&>(expanded);
        m_Expanded = kExpandedValid | kExpandedInCold;
    }
}

const StringW& TermUnit::GetCachedExpandedTerm() const
{
    // Does not compute anything and does not look at kExpandedValid: after a change of the term it
    // still gives the previous expansion, and before the first update an empty text. Call
    // UpdateCachedExpandedTerm first when the current one is needed.
    if (m_Expanded & kExpandedIsTerm)
        return m_Term;
    if (m_Expanded & kExpandedInCold)
        return m_pCold->expandedTerm;
    static const StringW none;
    return none;
}

bool TermUnit::Holds_(int k, unsigned long language, unsigned long flags, bool reversed) const
{
    // An unnumbered key is checked against the full pair kept in the cold part, which StoreKey_
    // has created by then. A pair that does not fit a key context is never taken as held, so its
    // key is built anew on each request.
    if (m_KeyContext[k] == kUnnumbered) {
        const Cold_::Key& key = m_pCold->keys[k];
        return FitsKeyContext(language, flags) && key.madeFor == KeyContextPair(language, flags) &&
               key.reversed == reversed;
    }
    return IsKeyContext(m_KeyContext[k], language, flags, reversed);
}

void TermUnit::UpdateCachedSortKey(unsigned long language, unsigned long flags, bool reversed) const
{
    // Although const, this writes the unit's cache, so even a comparison changes both of its
    // units.
    if (!Holds_(kSortKey, language, flags, reversed))
        RebuildKey_(kSortKey, language, flags, reversed);
}

void TermUnit::UpdateCachedSearchKey(unsigned long language, unsigned long flags, bool reversed) const
{
    // The expansion has to be current before the key is tested or built, because RebuildKey_ makes
    // the search key from the cached expansion and does not refresh it. The sort key uses the term
    // directly and needs no such step.
    if (!(m_Expanded & kExpandedValid))
        UpdateCachedExpandedTerm();
    if (!Holds_(kSearchKey, language, flags, reversed))
        RebuildKey_(kSearchKey, language, flags, reversed);
}

void TermUnit::RebuildKey_(int k, unsigned long language, unsigned long flags, bool reversed) const
{
    // If building or storing throws, the key counts as not cached and the next request builds it
    // again, so half-written bytes are never compared.
    m_KeyContext[k] = kNoContext; // until the new key is in place
    KeyBuffer key;
    const bool search = k == kSearchKey;
    const int length = BuildKey(GetTermType(), Symbols_(), search ? GetCachedExpandedTerm() : m_Term,
                                language, flags, reversed, search, key);
    StoreKey_(k, key.Data(), length, language, flags, reversed);
}

void TermUnit::EndBorrowing_(int k) const
{
    // Moves key `k` out of both heads into the cold part. The bytes are gathered first, since the
    // second head is cleared afterwards. The key stays cached: its context and its own head do not
    // change, only the place of the full bytes.
    char room[2 * kHeadBytes];
    int length = 0;
    const char* bytes = KeyBytes_(k, room, length);
    Cold().keys[k].Set(bytes, length);
    m_KeyLength[k] = kInCold;
    m_KeyHead[1 - k][0] = m_KeyHead[1 - k][1] = 0;
}

// `bytes` are a KeyBuffer's (RebuildKey_): a key of up to 32 bytes may be read 32
// bytes far.
void TermUnit::StoreKey_(int k, const char* bytes, int length, unsigned long language, unsigned long flags,
                         bool reversed) const
{
    // The two keys share their heads: a key of 17 to 32 bytes may put its tail into the head of
    // the other. That has to be undone before anything is written, or storing this key would
    // overwrite the other's tail, or leave an old tail of this key in a head that should be zero.
    const int other = 1 - k;
    if (m_KeyLength[other] & kBorrowing) // this key's head is lent
        EndBorrowing_(other);
    else if (m_KeyLength[k] & kBorrowing) // the lent head is given back
        m_KeyHead[other][0] = m_KeyHead[other][1] = 0;
    // Loaded as numbers with the first byte highest, two heads compare as integers in the same
    // order as their bytes. On a little-endian machine that takes a byte swap.
    const auto bigEndian = [](std::uint64_t w) {
        return std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
    };
    // The common keys, in their head or lending the other one (never cached), take
    // one branch that a run of keys of words takes the same way.
    const bool otherFree = m_KeyLength[other] == 0 && m_KeyContext[other] == kNoContext;
    // Three cases: 10 bytes fit the own head; 20 bytes put 4 into the other head if that key was
    // never cached; 20 bytes beside a cached key, or 40 in any case, go to the cold part. An
    // invalidated key still has its length or cold mark and therefore does not count as free.
    if (length <= 2 * kHeadBytes && (length <= kHeadBytes || otherFree)) [[likely]] {
        std::uint64_t words[4];
        LoadShortKeyWords(bytes, length, words);
        m_KeyHead[k][0] = bigEndian(words[0]);
        m_KeyHead[k][1] = bigEndian(words[1]);
        const bool borrowing = length > kHeadBytes;
        // The lent words are not swapped: they stay in memory order so that KeyTail_ can hand out
        // a plain pointer to them. Without borrowing the old value is written back, which saves a
        // branch.
        m_KeyHead[other][0] = borrowing ? words[2] : m_KeyHead[other][0];
        m_KeyHead[other][1] = borrowing ? words[3] : m_KeyHead[other][1];
        m_KeyLength[k] = static_cast<std::uint8_t>((borrowing ? kBorrowing : 0) | length);
        if (m_pCold)
            m_pCold->keys[k].Clear();
    } else {
        // The bytes in memory order, as a big-endian number.
        const HeadWords head = LoadHeadWords(bytes, length);
        // The head is filled for a cold key too, so a comparison can often be decided without
        // touching the cold part.
        m_KeyHead[k][0] = bigEndian(head.first);
        m_KeyHead[k][1] = bigEndian(head.second);
        m_KeyLength[k] = kInCold;
        Cold().keys[k].Set(bytes, length);
    }

    const int number =
        FitsKeyContext(language, flags) ? g_KeyContexts.NumberOf(KeyContextPair(language, flags)) : 0;
    if (number != 0) {
        // Bit 0 is the direction and the number starts at bit 2, so pair 3 reversed gives 12 + 1 =
        // 13 before the textual flag is added. Numbers start at 1, so such a context is at least
        // 4. It is set last, when the bytes are in place.
        m_KeyContext[k] = static_cast<std::uint8_t>(
            number << 2 | (IsTextual_() ? Private::kTextualKeyContext : 0) | (reversed ? 1 : 0));
        return;
    }
    // Without a number the pair is kept in full beside the key. The cold part is created for it
    // even when the key bytes themselves fit the heads.
    Cold_::Key& key = Cold().keys[k];
    key.madeFor = KeyContextPair(language, flags);
    key.reversed = reversed;
    m_KeyContext[k] = kUnnumbered;
}

// The result points either into the cold part or into `room`, so it must be used while `room`
// lives and before this key is stored again. Only the first `length` bytes have a meaning.
const char* TermUnit::KeyBytes_(int k, char (&room)[2 * kHeadBytes], int& length) const
{
    const unsigned stored = m_KeyLength[k];
    if (stored == kInCold) {
        const Cold_::Key& key = m_pCold->keys[k];
        length = key.length;
        return key.Bytes();
    }
    for (int word = 0; word < 2; ++word) {
        // Undoes the swap made by StoreKey_, giving the bytes back in memory order. The lent half
        // below was never swapped and is copied as it is.
        const std::uint64_t value = std::endian::native == std::endian::little
                                        ? __builtin_bswap64(m_KeyHead[k][word])
                                        : m_KeyHead[k][word];
        std::memcpy(room + 8 * word, &value, 8);
    }
    length = static_cast<int>(stored & ~unsigned{kBorrowing});
    if (stored & kBorrowing)
        std::memcpy(room + kHeadBytes, m_KeyHead[1 - k], kHeadBytes);
    return room;
}

const char* TermUnit::KeyTail_(int k, int& length) const
{
    // Valid only for a key longer than its head. Such a key either borrows or lies in the cold
    // part, and StoreKey_ and EndBorrowing_ put no shorter key there, so the remaining length is
    // above 0.
    if (m_KeyLength[k] & kBorrowing) {
        length = (m_KeyLength[k] & ~kBorrowing) - kHeadBytes;
        return reinterpret_cast<const char*>(m_KeyHead[1 - k]);
    }
    const Cold_::Key& key = m_pCold->keys[k];
    length = key.length - kHeadBytes;
    return key.Bytes() + kHeadBytes;
}

StringA TermUnit::CachedKeyBytes_(int k) const
{
    char room[2 * kHeadBytes];
    int length = 0;
    const char* bytes = KeyBytes_(k, room, length);
    // Returns a copy, so later changes of the cache do not affect it; an empty key gives an empty
    // string.
    return length > 0 ? StringA(bytes, length) : StringA();
}

// ---- comparisons ------------------------------------------------------------------------

int TermUnit::CompareKeyTails_(const TermUnit& a, const TermUnit& b, int k)
{
    // Looks only at what follows the heads, so it decides the order only when both heads are equal
    // and both keys go on beyond them.
    int n = 0;
    int m = 0;
    const char* x = a.KeyTail_(k, n);
    const char* y = b.KeyTail_(k, m);
    return vosk::CompareKeyBytes(x, n, y, m);
}

// Kept out of line, so that the comparison of cached keys needs no frame.
template <bool kSearch>
[[gnu::noinline]] int TermUnit::CompareUpdating_(unsigned long language, unsigned long flags, bool reversed,
                                                 const TermUnit& other) const
{
    // Both keys are brought up to the same language, flags and direction before they are compared;
    // keys made for different contexts have no common order.
    if constexpr (kSearch) {
        UpdateCachedSearchKey(language, flags, reversed);
        other.UpdateCachedSearchKey(language, flags, reversed);
        return CompareKeys_(*this, other, kSearchKey);
    } else {
        UpdateCachedSortKey(language, flags, reversed);
        other.UpdateCachedSortKey(language, flags, reversed);
        return CompareKeys_(*this, other, kSortKey);
    }
}

// What the inline comparison leaves: terms of which one is textual and the other
// not, and keys not both cached for the order asked.
template <bool kSearch>
int TermUnit::CompareOutOfLine_(unsigned long language, unsigned long flags, bool reversed,
                                const TermUnit& other) const
{
    // Keys cannot settle this case: a non-textual key starts with 00 or 01, while a textual one
    // starts with its first key byte. The types decide instead, and swapping the operands turns
    // the order for a reversed list.
    if (IsTextual_() != other.IsTextual_())
        return reversed ? other.m_TermType - m_TermType : m_TermType - other.m_TermType;
    return CompareUpdating_<kSearch>(language, flags, reversed, other);
}

int TermUnit::SortCompareOutOfLine_(unsigned long language, unsigned long flags, bool reversed,
                                    const TermUnit& other) const
{
    return CompareOutOfLine_<false>(language, flags, reversed, other);
}

int TermUnit::SearchCompareOutOfLine_(unsigned long language, unsigned long flags, bool reversed,
                                      const TermUnit& other) const
{
    return CompareOutOfLine_<true>(language, flags, reversed, other);
}

int TermUnit::ComparePartial_(unsigned long language, unsigned long flags, bool reversed,
                              const TermUnit& other, bool search) const
{
    // Done for both units before any step below takes a reference to the cached text. The key
    // updates later on find the expansion valid and leave it alone, so those references hold to
    // the end.
    UpdateCachedExpandedTerm();
    other.UpdateCachedExpandedTerm();

    // The search form picks the number steps by its own type, the sort form by the
    // other's.
    const unsigned numberType = search ? m_TermType : other.m_TermType;
    if (numberType == KelmarDef::ttInteger) {
        // Text without a leading integer counts as 0, so "abc" and "0" are equal here, and "12
        // pieces" equals "12". The result is formed from two comparisons because a difference
        // could overflow.
        const int a = LeadingInteger(m_Term);
        const int b = LeadingInteger(other.m_Term);
        return (a > b) - (a < b);
    }
    double a;
    double b;
    if (numberType == KelmarDef::ttFloat && ReadFloat(m_Term, a) && ReadFloat(other.m_Term, b)) {
        // Values closer than 0.00001 match: 1.000001 and 1.000002 give 0. If either text has no
        // number at its start, this step is passed over and the later ones decide.
        if (std::fabs(a - b) < 0.00001)
            return 0;
        return a > b ? 1 : -1;
    }
    if (m_TermType == KelmarDef::ttTimeRange) {
        const KelmarLtm::TimeRange mine = GetTimeInterval(language);
        const KelmarLtm::TimeRange theirs = other.GetTimeInterval(language);
        if (!mine.IsEmpty() && !theirs.IsEmpty())
            return reversed ? mine.CompareReversedPartial(theirs) : mine.ComparePartial(theirs);
        // Only the search form reports an unreadable or empty range as a missing date. The sort
        // form goes on to the check for a textual type below and ends in its assertion.
        if (search) {
            const StringW message =
                Private::LoadStringW(Private::IDS_ERR_DATE_EXPECTED, "IDS_ERR_DATE_EXPECTED");
            Faulter::ThrowException_(message.c_str(), message.Length());
        }
    }
    // Reached by a number unit whose number step did not apply, for instance an integer sorted
    // against a text, and by a time range in the sort form without a usable interval.
    if (!IsTextual_())
        Faulter::ThrowAssertException(
            "m_TermType == KelmarDef::ttText || m_TermType == KelmarDef::ttAlphaNum", kModule, __LINE__);

    const StringW& theirExpanded = other.GetCachedExpandedTerm();
    const StringW& myExpanded = GetCachedExpandedTerm();
    const int m = theirExpanded.Length();
    // The other unit holds the beginning to be matched. Mine "database" against "data" is cut to
    // "data" and gives 0. If mine is not longer, there is nothing to cut and the cached keys are
    // compared whole.
    if (myExpanded.Length() <= m) {
        return search ? CompareUpdating_<true>(language, flags, reversed, other)
                      : CompareUpdating_<false>(language, flags, reversed, other);
    }

    const StringW cut(myExpanded.c_str(), m);
    if (m_TermType == KelmarDef::ttAlphaNum) {
        // Written with `reversed`, as the other's cached key is.
        StringA bytes;
        // The key of the cut text is temporary and must not enter the cache, which belongs to the
        // whole term. The other unit's key is cached as usual, so a list compared with the same
        // beginning builds it once.
        if (search) {
            BinarySearchKeyWriteStream stream(language);
            WriteTerm_AlphaNum(cut, &stream, reversed);
            bytes = stream.GetBinaryKey().GetKeyBytes();
            other.UpdateCachedSearchKey(language, flags, reversed);
        } else {
            BinarySortKeyWriteStream stream(language);
            WriteTerm_AlphaNum(cut, &stream, reversed);
            bytes = stream.GetBinaryKey().GetKeyBytes();
            other.UpdateCachedSortKey(language, flags, reversed);
        }
        char room[2 * kHeadBytes];
        int length = 0;
        const char* theirs = other.KeyBytes_(search ? kSearchKey : kSortKey, room, length);
        return vosk::CompareKeyBytes(bytes.c_str(), bytes.Length(), theirs, length);
    }
    // Both texts are keyed with this unit's excluded symbols and the same flags, so that equal
    // texts give equal bytes whatever symbols the other unit has.
    auto key = [&](const StringW& text) {
        return search ? KelmarDef_StrHelpers::GetSearchKey(language, flags, text, GetExcludeSymbols())
                      : KelmarDef_StrHelpers::GetSortKey(language, flags, text, GetExcludeSymbols());
    };
    // Plain keys here: turned round for a reversed list, whose keys are complemented.
    const int result = CompareBytes(key(cut), key(theirExpanded));
    return reversed ? -result : result;
}

int TermUnit::SortComparePartialEx(unsigned long language, unsigned long flags, bool reversed,
                                   const TermUnit& other) const
{
    return ComparePartial_(language, flags, reversed, other, false);
}

int TermUnit::SearchComparePartialEx(unsigned long language, unsigned long flags, bool reversed,
                                     const TermUnit& other) const
{
    return ComparePartial_(language, flags, reversed, other, true);
}

int TermUnit::SortComparePartialRightEx(unsigned long language, unsigned long flags, bool,
                                        const TermUnit& other) const
{
    // A number or date has no text to look for at the end of a term and never matches. Neither the
    // direction nor the cached keys play a part; the terms are compared as they are, without
    // expansion.
    if (!other.IsTextual_())
        return -1;
    return Textura::StrComparePartialRightEx(static_cast<Textura::LCID>(language),
                                             static_cast<std::uint32_t>(flags), m_Term.c_str(),
                                             m_Term.Length(), other.m_Term.c_str(), other.m_Term.Length());
}

int TermUnit::SortComparePartialBothSidesEx(unsigned long language, unsigned long flags, bool,
                                            const TermUnit& other) const
{
    if (!other.IsTextual_())
        return -1;
    // Answers only whether the other term occurs anywhere in this one: any position found,
    // including 0, becomes 0, and not found becomes -1. The result is a match test and gives no
    // order to sort by.
    return Textura::FindFirstEx(static_cast<Textura::LCID>(language), static_cast<std::uint32_t>(flags),
                                m_Term.c_str(), m_Term.Length(), other.m_Term.c_str(),
                                other.m_Term.Length()) >= 0
               ? 0
               : -1;
}

// ---- debug text ----------------------------------------------------------------------------

void TermUnit::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("TermUnit{ ");
    dbg_WriteContentTo(stream);
    stream->WriteString(" }");
}

void TermUnit::dbg_WriteContentTo(Streams::ITextWriteStreamAPtr stream) const
{
    StringA text = StringA("\"") + StringA(m_Term) + "\"";
    // Plain text is written as the quoted term alone; any other type adds a comma and its number.
    // Quotes inside the term are not escaped.
    if (m_TermType != KelmarDef::ttText) {
        StringA number;
        number.FromInt(static_cast<int>(m_TermType));
        text += ", ";
        text += number;
    }
    stream->WriteString(text.c_str());
}

} // namespace KelmarIdx
