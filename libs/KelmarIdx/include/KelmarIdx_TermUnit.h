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

#include <cstdint>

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
    KelmarDef::FieldTypeEnum GetTermType() const { return m_TermType; }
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
    // A key cached for the same language, flags and direction stays.
    void UpdateCachedSortKey(unsigned long language, unsigned long flags, bool reversed) const
    {
        if (!m_SortKey.Holds(language, flags, reversed)) [[unlikely]]
            RebuildSortKey_(language, flags, reversed);
    }
    void UpdateCachedSearchKey(unsigned long language, unsigned long flags, bool reversed) const
    {
        if (!m_ExpandedTermValid) [[unlikely]]
            UpdateCachedExpandedTerm();
        if (!m_SearchKey.Holds(language, flags, reversed)) [[unlikely]]
            RebuildSearchKey_(language, flags, reversed);
    }
    void UpdateCachedExpandedTerm() const;
    const Textura::StringT<char>& GetCachedSortKey() const { return m_SortKey.bytes; }
    const Textura::StringT<char>& GetCachedSearchKey() const { return m_SearchKey.bytes; }
    const Textura::StringT<char16_t>& GetCachedExpandedTerm() const { return m_ExpandedTerm; }
    bool IsSortKeyValid() const { return m_SortKey.IsValid(); }
    bool IsSearchKeyValid() const { return m_SearchKey.IsValid(); }
    bool IsExpandedTermValid() const { return m_ExpandedTermValid; }

    // Negative, 0 or positive as this term sorts before, equal to or after `other`;
    // the partial forms answer 0 for a match.
    int SortCompareEx(unsigned long language, unsigned long flags, bool reversed,
                      const TermUnit& other) const;
    int SearchCompareEx(unsigned long language, unsigned long flags, bool reversed,
                        const TermUnit& other) const;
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
    // A key with what it was made for. Its first 16 bytes, zero-padded, are kept
    // beside it as two big-endian numbers: most comparisons end there, without
    // reading the key's own block.
    struct CachedKey
    {
        static constexpr unsigned char kValid = 1;
        static constexpr unsigned char kReversed = 2;

        std::uint64_t head[2] = {0, 0};
        std::uint64_t madeFor = 0; // the flags (high half) and language it was made for
        unsigned char state = 0;   // kValid, kReversed
        Textura::StringT<char> bytes;

        // A language or flags beyond 32 bits is never cached.
        bool Holds(unsigned long forLanguage, unsigned long forFlags, bool forReversed) const
        {
            return state == (kValid | (forReversed ? kReversed : 0)) &&
                   ((forLanguage | forFlags) >> 32) == 0 &&
                   madeFor == (static_cast<std::uint64_t>(forFlags) << 32 | forLanguage);
        }
        bool IsValid() const { return (state & kValid) != 0; }
        void Invalidate() { state &= static_cast<unsigned char>(~kValid); }
        void Set(Textura::StringT<char> key, unsigned long forLanguage, unsigned long forFlags,
                 bool forReversed);
    };

    // Negative, 0 or positive as a's bytes order before, equal to or after b's
    // (unsigned, a proper prefix first): -1, 0 or 1.
    static int CompareKeys_(const CachedKey& a, const CachedKey& b)
    {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0] ? -1 : 1;
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1] ? -1 : 1;
        // The first 16 bytes are equal, or one key ends within them.
        const int n = a.bytes.Length();
        const int m = b.bytes.Length();
        if (n <= 16 || m <= 16)
            return (n > m) - (n < m);
        return CompareKeyTails_(a, b);
    }
    static int CompareKeyTails_(const CachedKey& a, const CachedKey& b);
    // The comparison by sort keys (search keys with kSearch); the second form when
    // a key must be built first.
    template <bool kSearch>
    int CompareByKeys_(unsigned long language, unsigned long flags, bool reversed,
                       const TermUnit& other) const;
    template <bool kSearch>
    int CompareUpdating_(unsigned long language, unsigned long flags, bool reversed,
                         const TermUnit& other) const;

    void Invalidate_();
    bool IsTextual_() const { return m_TermType == KelmarDef::ttText || m_TermType == KelmarDef::ttAlphaNum; }
    void RebuildSortKey_(unsigned long language, unsigned long flags, bool reversed) const;
    void RebuildSearchKey_(unsigned long language, unsigned long flags, bool reversed) const;
    // The sort key (search key with `search`) of `text` as this term's type keys it.
    Textura::StringT<char> BuildKey_(const Textura::StringT<char16_t>& text, unsigned long language,
                                     unsigned long flags, bool reversed, bool search) const;
    int ComparePartial_(unsigned long language, unsigned long flags, bool reversed, const TermUnit& other,
                        bool search) const;

    // What a comparison reads comes first, together.
    KelmarDef::FieldTypeEnum m_TermType = KelmarDef::ttText;
    mutable CachedKey m_SortKey;
    mutable CachedKey m_SearchKey;
    Textura::StringT<char16_t> m_Term;
    mutable Textura::StringT<char16_t> m_ExpandedTerm;
    mutable bool m_ExpandedTermValid = false;
    ExcludeSymbols m_ExcludeSymbols;
};

} // namespace KelmarIdx
