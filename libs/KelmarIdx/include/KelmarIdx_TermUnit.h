// Index terms: a text with a value type and the symbols left out of its text keys,
// with the keys the index orders and finds descriptors by.
//
// Stored key (WriteKey; a file format, appended after the descriptor's location):
//
//   type          condition              bytes
//   ttAlphaNum    always                 01, the alphanumeric component
//   ttInteger     the text reads         02, the value (negated when reversed) as int32, big-endian
//   ttFloat       the text reads         03, vosk's order-preserving double of the value
//                                        (negated when reversed)
//   ttTimeRange   the text parses        04, the range's key (reverse form when reversed)
//   otherwise                            00, the text component
//
// Text component: the locale sort key of the text, each byte complemented when
// reversed, then 00. Alphanumeric component: the text component of the text with
// every digit run prefixed by its length as three decimal digits (001 to 999), the
// runs in reverse order when reversed.
//
// The cached sort and search keys order two terms of one type as their stored keys
// do: a non-textual term's cached key starts with 01 when its text reads as its
// type and 00 when it does not (then the text's key follows); text keys are
// complemented when reversed.
#pragma once

#include <KelmarDef_Enums.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_BinaryKeys.h>
#include <vosk_HashLists.h>
#include <vosk_Iterators.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace KelmarLtm {
class TimeRange;
}

namespace KelmarIdx {

// Separates an index's label from its id ("@").
extern const Textura::LightStringT<char16_t> g_strIndexIDDelimiter;

using ExcludeSymbols = vosk::HashListT<char16_t>;

// Key writers that turn texts into locale sort keys (search keys) with string sort.
class BinarySortKeyWriteStream : public vosk::BinaryKeyWriteStream
{
public:
    explicit BinarySortKeyWriteStream(unsigned long language);
    ~BinarySortKeyWriteStream() override;

    void PutString(const Textura::StringT<char16_t>& text, bool invert) override;
    void PutString(const Textura::StringT<char>& text, bool invert) override;
    void SetExcludeSymbols(vosk::IteratorT_<char16_t> symbols);

protected:
    virtual Textura::StringT<char> MakeKey_(const Textura::StringT<char16_t>& text) const;
    virtual Textura::StringT<char> MakeKey_(const Textura::StringT<char>& text) const;
    void PutKey_(Textura::StringT<char> key, bool invert);

    ExcludeSymbols m_ExcludeSymbols;
};

class BinarySearchKeyWriteStream : public BinarySortKeyWriteStream
{
public:
    explicit BinarySearchKeyWriteStream(unsigned long language);

protected:
    Textura::StringT<char> MakeKey_(const Textura::StringT<char16_t>& text) const override;
    Textura::StringT<char> MakeKey_(const Textura::StringT<char>& text) const override;
};

// Splits a text into runs of the digits 0-9 and runs of other code units, in order.
void SplitAlphaNum(const Textura::StringT<char16_t>& text, vosk::ArrayT<Textura::StringT<char16_t>>& parts,
                   vosk::ArrayT<bool>& isDigitRun);
// Writes the alphanumeric component of a text through the stream's PutString.
void WriteTerm_AlphaNum(const Textura::StringT<char16_t>& text, vosk::BinaryKeyWriteStream* stream,
                        bool reversed);

} // namespace KelmarIdx

namespace KelmarDef {
class IndexSection;
}

namespace KelmarIdx::Private {

// What a cached key was made for, in one byte: number << 2 | textual << 1 |
// reversed, where the number (1 and up) indexes a table of (flags, language) pairs
// shared by the process and numbered as they are first used, and textual says the
// term is of a textual type, so that two keys of one context are of terms of one
// kind. 0 is no valid key; kUnnumberedKeyContext a key made for a pair the table
// cannot number, whose pair and direction the term's cold part keeps.
constexpr std::uint8_t kNoKeyContext = 0;
constexpr std::uint8_t kUnnumberedKeyContext = 1;
constexpr int kKeyContextNumbers = 64;
constexpr std::uint8_t kTextualKeyContext = 2;

// The pair of each number handed out, written before the number was.
extern std::atomic<std::uint64_t> g_KeyContextPairs[kKeyContextNumbers];

// Languages and flags are 32-bit values: a wider one is never found cached.
inline bool FitsKeyContext(unsigned long language, unsigned long flags)
{
    return ((language | flags) >> 32) == 0;
}

inline std::uint64_t KeyContextPair(unsigned long language, unsigned long flags)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(flags)) << 32 |
           static_cast<std::uint32_t>(language);
}

// The numbered context `context` stands for this language, flags and direction.
inline bool IsKeyContext(unsigned context, unsigned long language, unsigned long flags, bool reversed)
{
    return context >= 4 && (context & 1) == static_cast<unsigned>(reversed) &&
           FitsKeyContext(language, flags) &&
           g_KeyContextPairs[context >> 2].load(std::memory_order_relaxed) == KeyContextPair(language, flags);
}

} // namespace KelmarIdx::Private

namespace KelmarIdx {

class TermUnit : public Holdwell::RefObject
{
public:
    TermUnit();
    TermUnit(const Textura::StringT<char16_t>& term, KelmarDef::FieldTypeEnum type);
    // The section's exclude-symbol rule, when it has one, gives the excluded symbols;
    // a null section or one without the rule leaves them empty.
    TermUnit(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
             const Textura::StringT<char16_t>& term, KelmarDef::FieldTypeEnum type);
    TermUnit(const TermUnit& other);
    TermUnit& operator=(const TermUnit& other);
    ~TermUnit() override;
    void Swap(TermUnit& other);

    const Textura::StringT<char16_t>& GetTerm() const { return m_Term; }
    KelmarDef::FieldTypeEnum GetTermType() const { return static_cast<KelmarDef::FieldTypeEnum>(m_TermType); }
    // A text equal code unit for code unit keeps the caches.
    void SetTerm(const Textura::StringT<char16_t>& term);
    void SetTermType(KelmarDef::FieldTypeEnum type);
    void AppendToTerm(char16_t c);
    void AppendToTerm(const Textura::LightStringT<char16_t>& text);
    // Empty text of type ttText; the excluded symbols stay.
    void Empty();
    // Keys cached before keep the symbols they were made with.
    void SetExludeSymbols(vosk::IteratorT_<char16_t> symbols);
    vosk::IteratorT_<char16_t> GetExcludeSymbols() const;
    // Bytes of the unit in the index files: the type byte, a 32-bit count and the
    // UTF-16 units.
    int GetBinaryStreamSize() const { return 1 + 4 + 2 * m_Term.Length(); }
    // The single interval from the first start to the last end of the text read as a
    // dating expression; empty when it does not read.
    KelmarLtm::TimeRange GetTimeInterval(unsigned long language) const;

    void WriteKey(vosk::BinaryKeyWriteStream* stream, bool reversed) const;
    // For a ttText term, which WriteKey writes as its zero type byte, the text's sort
    // key (complemented for the reversed direction unless empty) and a zero end
    // byte: that sort key in `language`, as it is, for a caller that puts those
    // bytes together itself. False, with `key` untouched, for the other types.
    bool GetTextSortKey(unsigned long language, Textura::StringT<char>& key) const;
    // The same sort key written to `out`, which has room for `capacity` bytes: its
    // length, or -1 for the other types. A key longer than `capacity` is not written.
    int WriteTextSortKey(unsigned long language, char* out, int capacity) const;
    // A key cached for the same language, flags and direction stays.
    void UpdateCachedSortKey(unsigned long language, unsigned long flags, bool reversed) const;
    void UpdateCachedSearchKey(unsigned long language, unsigned long flags, bool reversed) const;
    void UpdateCachedExpandedTerm() const;
    // The bytes of the key cached last (also once it is no longer valid).
    Textura::StringT<char> GetCachedSortKey() const { return CachedKeyBytes_(kSortKey); }
    Textura::StringT<char> GetCachedSearchKey() const { return CachedKeyBytes_(kSearchKey); }
    const Textura::StringT<char16_t>& GetCachedExpandedTerm() const;
    bool IsSortKeyValid() const { return m_KeyContext[kSortKey] != 0; }
    bool IsSearchKeyValid() const { return m_KeyContext[kSearchKey] != 0; }
    bool IsExpandedTermValid() const { return (m_Expanded & kExpandedValid) != 0; }

    // Negative, 0 or positive as this term sorts before, equal to or after `other`;
    // the partial forms answer 0 for a match.
    // Two terms whose keys are cached for the order asked compare here, inline; the
    // rest out of line.
    int SortCompareEx(unsigned long language, unsigned long flags, bool reversed, const TermUnit& other) const
    {
        if (BothCached_(kSortKey, language, flags, reversed, other)) [[likely]]
            return CompareKeys_(*this, other, kSortKey);
        return SortCompareOutOfLine_(language, flags, reversed, other);
    }
    int SearchCompareEx(unsigned long language, unsigned long flags, bool reversed,
                        const TermUnit& other) const
    {
        if (BothCached_(kSearchKey, language, flags, reversed, other)) [[likely]]
            return CompareKeys_(*this, other, kSearchKey);
        return SearchCompareOutOfLine_(language, flags, reversed, other);
    }
    int SortComparePartialEx(unsigned long language, unsigned long flags, bool reversed,
                             const TermUnit& other) const;
    int SearchComparePartialEx(unsigned long language, unsigned long flags, bool reversed,
                               const TermUnit& other) const;
    int SortComparePartialRightEx(unsigned long language, unsigned long flags, bool reversed,
                                  const TermUnit& other) const;
    int SortComparePartialBothSidesEx(unsigned long language, unsigned long flags, bool reversed,
                                      const TermUnit& other) const;

    // TermUnit{ "text", type } (the type only when it is not ttText).
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const;
    void dbg_WriteContentTo(Streams::ITextWriteStreamAPtr stream) const;

private:
    // What a term rarely needs: the excluded symbols, an expanded term that differs
    // from the term, the bytes of keys longer than their heads (KelmarIdx_TermUnit.cpp).
    struct Cold_;

    static constexpr int kSortKey = 0;
    static constexpr int kSearchKey = 1;
    static constexpr int kHeadBytes = 16;
    // m_KeyLength: up to kHeadBytes, a key held in its head; kInCold, a longer one
    // whose bytes the cold part holds; kBorrowing | n, a key of n bytes (up to two
    // heads) whose bytes beyond its head fill the other key's head, lent while that
    // key was never cached. A key that lends its head has length 0 and no context;
    // before it is cached, the borrower's bytes move into the cold part.
    static constexpr std::uint8_t kInCold = kHeadBytes + 1;
    static constexpr std::uint8_t kBorrowing = 0x80;

    // m_Expanded: valid, and where the expanded term is (the term itself, the cold
    // part, or nowhere yet: the empty text).
    static constexpr unsigned char kExpandedValid = 1;
    static constexpr unsigned char kExpandedIsTerm = 2;
    static constexpr unsigned char kExpandedInCold = 4;

    // Negative, 0 or positive as a's key `k` orders before, equal to or after b's
    // (bytes unsigned, a proper prefix first): -1, 0 or 1.
    static int CompareKeys_(const TermUnit& a, const TermUnit& b, int k)
    {
        const std::uint64_t* x = a.m_KeyHead[k];
        const std::uint64_t* y = b.m_KeyHead[k];
        if (x[0] != y[0])
            return x[0] < y[0] ? -1 : 1;
        if (x[1] != y[1])
            return x[1] < y[1] ? -1 : 1;
        // The heads are equal, or one key ends within its head.
        const int n = a.m_KeyLength[k];
        const int m = b.m_KeyLength[k];
        if (n <= kHeadBytes || m <= kHeadBytes)
            return (n > m) - (n < m);
        return CompareKeyTails_(a, b, k);
    }
    static int CompareKeyTails_(const TermUnit& a, const TermUnit& b, int k);
    // The bytes of a key longer than its head beyond the head, and their number.
    const char* KeyTail_(int k, int& length) const;
    // A borrowing key's bytes move into the cold part, so that its head is free.
    void EndBorrowing_(int k) const;
    // The keys `k` of both terms cached in one numbered context, that of the order
    // asked: the terms are then both textual or both not. Two keys of one context
    // carry one number, so the other's key holds when its number is this key's and
    // this key holds (a valid search key implies a valid expanded term, from which
    // it was made).
    bool BothCached_(int k, unsigned long language, unsigned long flags, bool reversed,
                     const TermUnit& other) const
    {
        const unsigned context = m_KeyContext[k];
        return context == other.m_KeyContext[k] && Private::IsKeyContext(context, language, flags, reversed);
    }
    // The comparisons of sort keys and of search keys (kSearch) when the terms are
    // not BothCached_; CompareUpdating_ builds the keys first.
    int SortCompareOutOfLine_(unsigned long language, unsigned long flags, bool reversed,
                              const TermUnit& other) const;
    int SearchCompareOutOfLine_(unsigned long language, unsigned long flags, bool reversed,
                                const TermUnit& other) const;
    template <bool kSearch>
    int CompareOutOfLine_(unsigned long language, unsigned long flags, bool reversed,
                          const TermUnit& other) const;
    template <bool kSearch>
    int CompareUpdating_(unsigned long language, unsigned long flags, bool reversed,
                         const TermUnit& other) const;

    bool IsTextual_() const { return m_TermType == KelmarDef::ttText || m_TermType == KelmarDef::ttAlphaNum; }
    bool Holds_(int k, unsigned long language, unsigned long flags, bool reversed) const;
    void RebuildKey_(int k, unsigned long language, unsigned long flags, bool reversed) const;
    void StoreKey_(int k, const char* bytes, int length, unsigned long language, unsigned long flags,
                   bool reversed) const;
    Textura::StringT<char> CachedKeyBytes_(int k) const;
    // The bytes of key `k`; keys held in heads are copied out into `room`.
    const char* KeyBytes_(int k, char (&room)[2 * kHeadBytes], int& length) const;
    void Invalidate_();
    // Before the term changes: an expanded term that is the term itself keeps the
    // text it was expanded from.
    void KeepExpandedTerm_();
    Cold_& Cold() const;
    const ExcludeSymbols* Symbols_() const;
    int ComparePartial_(unsigned long language, unsigned long flags, bool reversed, const TermUnit& other,
                        bool search) const;

    // What a comparison reads comes first, together: the types, then the two cached
    // keys (sort and search) as far as most comparisons read them. The unit is 88
    // bytes, so that a table of terms stays about as compact as a table of their keys.
    std::uint8_t m_TermType = KelmarDef::ttText; // FieldTypeEnum's values fit
    mutable std::uint8_t m_Expanded = 0;
    // The number of the language, flags and direction a key was made for (0: not valid).
    mutable std::uint8_t m_KeyContext[2] = {0, 0};
    // A key's length up to 16, or where a longer one is (kInCold, kBorrowing).
    mutable std::uint8_t m_KeyLength[2] = {0, 0};
    // A key's first 16 bytes, zero-padded, as two big-endian numbers; a lent head
    // holds the borrower's bytes from 16 on as they are, zero-padded.
    mutable std::uint64_t m_KeyHead[2][2] = {{0, 0}, {0, 0}};
    Textura::StringT<char16_t> m_Term;
    mutable std::unique_ptr<Cold_> m_pCold;
};

} // namespace KelmarIdx
