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

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

constexpr unsigned long kStringSort = 0x1000;
constexpr const char* kModule = "kelmaridx_termunit";

// The longest digit run whose length the alphanumeric component writes.
constexpr int kMaxRunLength = 999;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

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
    if (!it._GetFloat(read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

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

void Complement(StringA& key)
{
    if (key.IsEmpty())
        return;
    char* p = key.str();
    for (int i = 0; i < key.Length(); ++i)
        p[i] = static_cast<char>(255 - static_cast<unsigned char>(p[i]));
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

void BinarySortKeyWriteStream::PutKey_(StringA key, bool invert)
{
    if (invert)
        Complement(key);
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
            const int length = parts[i].Length() > kMaxRunLength ? kMaxRunLength : parts[i].Length();
            const char16_t prefix[3] = {static_cast<char16_t>(u'0' + length / 100),
                                        static_cast<char16_t>(u'0' + length / 10 % 10),
                                        static_cast<char16_t>(u'0' + length % 10)};
            composed += Textura::LightStringT<char16_t>(prefix, 3);
        }
        composed += parts[i];
    }
    stream->PutString(composed, reversed);
}

// ---- term unit -------------------------------------------------------------------------

TermUnit::TermUnit() = default;

TermUnit::TermUnit(const StringW& term, KelmarDef::FieldTypeEnum type) : m_TermType(type), m_Term(term) {}

TermUnit::TermUnit(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section, const StringW& term,
                   KelmarDef::FieldTypeEnum type)
    : m_TermType(type), m_Term(term)
{
    if (!section)
        return;
    if (const KelmarDef::DelimiterRulePtrC rule = section->GetExcludeSymbols())
        m_ExcludeSymbols = rule->GetDelimiters();
}

TermUnit::TermUnit(const TermUnit& other)
    : Holdwell::RefObject(), m_TermType(other.m_TermType), m_SortKey(other.m_SortKey),
      m_SearchKey(other.m_SearchKey), m_Term(other.m_Term), m_ExpandedTerm(other.m_ExpandedTerm),
      m_ExpandedTermValid(other.m_ExpandedTermValid), m_ExcludeSymbols(other.m_ExcludeSymbols)
{}

TermUnit& TermUnit::operator=(const TermUnit& other)
{
    TermUnit copy(other);
    Swap(copy);
    return *this;
}

TermUnit::~TermUnit() = default;

void TermUnit::Swap(TermUnit& other)
{
    m_Term.Swap(other.m_Term);
    std::swap(m_TermType, other.m_TermType);
    std::swap(m_SortKey, other.m_SortKey);
    std::swap(m_SearchKey, other.m_SearchKey);
    m_ExpandedTerm.Swap(other.m_ExpandedTerm);
    std::swap(m_ExpandedTermValid, other.m_ExpandedTermValid);
    m_ExcludeSymbols.Swap(other.m_ExcludeSymbols);
}

void TermUnit::Invalidate_()
{
    m_SortKey.Invalidate();
    m_SearchKey.Invalidate();
    m_ExpandedTermValid = false;
}

void TermUnit::SetTerm(const StringW& term)
{
    if (Textura::StrCompareBinary(m_Term.c_str(), m_Term.Length(), term.c_str(), term.Length()) == 0)
        return;
    m_Term = term;
    Invalidate_();
}

void TermUnit::SetTermType(KelmarDef::FieldTypeEnum type)
{
    if (type == m_TermType)
        return;
    m_TermType = type;
    Invalidate_();
}

void TermUnit::AppendToTerm(char16_t c)
{
    m_Term += c;
    Invalidate_();
}

void TermUnit::AppendToTerm(const Textura::LightStringT<char16_t>& text)
{
    m_Term += text;
    Invalidate_();
}

void TermUnit::Empty()
{
    m_Term.Empty();
    m_TermType = KelmarDef::ttText;
    m_SortKey = CachedKey();
    m_SearchKey = CachedKey();
    m_ExpandedTermValid = false;
}

void TermUnit::SetExludeSymbols(vosk::IteratorT_<char16_t> symbols)
{
    m_ExcludeSymbols.RemoveAll();
    for (; !symbols.AtEnd(); symbols.Next())
        m_ExcludeSymbols.AddTail(symbols.c_At());
}

vosk::IteratorT_<char16_t> TermUnit::GetExcludeSymbols() const
{
    return SymbolsOf(m_ExcludeSymbols);
}

KelmarLtm::TimeRange TermUnit::GetTimeInterval(unsigned long language) const
{
    KelmarLtm::TimeRange range;
    if (!ReadTimeRange(m_Term, language, range) || range.IsEmpty())
        return KelmarLtm::TimeRange();
    return KelmarLtm::TimeRange(range.GetStartDate(), range.GetEndDate());
}

void TermUnit::WriteKey(vosk::BinaryKeyWriteStream* stream, bool reversed) const
{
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

StringA TermUnit::BuildKey_(const StringW& text, unsigned long language, unsigned long flags, bool reversed,
                            bool search) const
{
    // A non-textual term's key starts with 01 when the text reads as its type, 00
    // when it falls back to the text: the stored key orders them so too.
    StringA key;
    switch (m_TermType) {
    case KelmarDef::ttAlphaNum: {
        if (search) {
            BinarySearchKeyWriteStream stream(language);
            WriteTerm_AlphaNum(text, &stream, reversed);
            return stream.GetBinaryKey().GetKeyBytes();
        }
        BinarySortKeyWriteStream stream(language);
        WriteTerm_AlphaNum(text, &stream, reversed);
        return stream.GetBinaryKey().GetKeyBytes();
    }
    case KelmarDef::ttInteger: {
        int value;
        if (ReadInteger(text, value)) {
            RawKeyStream stream(language);
            stream.PutByte(0x01);
            stream.Put(static_cast<std::int32_t>(reversed ? Negated(value) : value), true);
            return stream.GetBinaryKey().GetKeyBytes();
        }
        key.Copy("", 1);
        break;
    }
    case KelmarDef::ttFloat: {
        double value;
        if (ReadFloat(text, value)) {
            RawKeyStream stream(language);
            stream.PutByte(0x01);
            stream.Put(reversed ? -value : value, true);
            return stream.GetBinaryKey().GetKeyBytes();
        }
        key.Copy("", 1);
        break;
    }
    case KelmarDef::ttTimeRange: {
        KelmarLtm::TimeRange range;
        if (ReadTimeRange(text, language, range)) {
            RawKeyStream stream(language);
            stream.PutByte(0x01);
            range.WriteKey(&stream, reversed);
            return stream.GetBinaryKey().GetKeyBytes();
        }
        key.Copy("", 1);
        break;
    }
    default:
        break;
    }
    StringA textKey =
        search ? KelmarDef_StrHelpers::GetSearchKey(language, flags, text, SymbolsOf(m_ExcludeSymbols))
               : KelmarDef_StrHelpers::GetSortKey(language, flags, text, SymbolsOf(m_ExcludeSymbols));
    if (reversed)
        Complement(textKey);
    if (key.IsEmpty())
        return textKey;
    key += textKey;
    return key;
}

void TermUnit::UpdateCachedExpandedTerm() const
{
    if (m_ExpandedTermValid)
        return;
    if (IsTextual_()) {
        StringW plain = m_Term;
        for (int i = 0; i < m_Term.Length(); ++i) {
            if (m_Term[i] == u'^') {
                KelmarDef_BText::BText2PlainTextConverter converter;
                converter.Convert(StringA(m_Term), plain);
                break;
            }
        }
        m_ExpandedTerm = KelmarDef_StrHelpers::ExpandUmlauts(plain);
    } else {
        m_ExpandedTerm = m_Term;
    }
    m_ExpandedTermValid = true;
}

void TermUnit::CachedKey::Set(StringA key, unsigned long forLanguage, unsigned long forFlags,
                              bool forReversed)
{
    Invalidate();
    bytes = static_cast<StringA&&>(key);
    std::uint64_t first[2] = {0, 0};
    if (!bytes.IsEmpty())
        std::memcpy(first, bytes.c_str(),
                    static_cast<std::size_t>(bytes.Length() < 16 ? bytes.Length() : 16));
    for (int word = 0; word < 2; ++word) // the bytes in memory order, as a big-endian number
        head[word] =
            std::endian::native == std::endian::little ? __builtin_bswap64(first[word]) : first[word];
    // As 32-bit fields: a wider language or flags value matches no later request.
    madeFor = static_cast<std::uint64_t>(static_cast<std::uint32_t>(forFlags)) << 32 |
              static_cast<std::uint32_t>(forLanguage);
    state = static_cast<unsigned char>(kValid | (forReversed ? kReversed : 0));
}

void TermUnit::RebuildSortKey_(unsigned long language, unsigned long flags, bool reversed) const
{
    m_SortKey.Invalidate();
    m_SortKey.Set(BuildKey_(m_Term, language, flags, reversed, false), language, flags, reversed);
}

void TermUnit::RebuildSearchKey_(unsigned long language, unsigned long flags, bool reversed) const
{
    m_SearchKey.Invalidate();
    m_SearchKey.Set(BuildKey_(m_ExpandedTerm, language, flags, reversed, true), language, flags, reversed);
}

// ---- comparisons ------------------------------------------------------------------------

int TermUnit::CompareKeyTails_(const CachedKey& a, const CachedKey& b)
{
    return vosk::CompareKeyBytes(a.bytes.c_str() + 16, a.bytes.Length() - 16, b.bytes.c_str() + 16,
                                 b.bytes.Length() - 16);
}

// Both keys cached for the order asked: the comparison reads nothing else (a valid
// search key implies a valid expanded term, from which it was made).
template <bool kSearch>
int TermUnit::CompareByKeys_(unsigned long language, unsigned long flags, bool reversed,
                             const TermUnit& other) const
{
    if (IsTextual_() != other.IsTextual_())
        return reversed ? other.m_TermType - m_TermType : m_TermType - other.m_TermType;
    const CachedKey& mine = kSearch ? m_SearchKey : m_SortKey;
    const CachedKey& theirs = kSearch ? other.m_SearchKey : other.m_SortKey;
    if (mine.Holds(language, flags, reversed) && theirs.Holds(language, flags, reversed)) [[likely]]
        return CompareKeys_(mine, theirs);
    return CompareUpdating_<kSearch>(language, flags, reversed, other);
}

// Kept out of line, so that the comparison of cached keys needs no frame.
template <bool kSearch>
[[gnu::noinline]] int TermUnit::CompareUpdating_(unsigned long language, unsigned long flags, bool reversed,
                                                 const TermUnit& other) const
{
    if constexpr (kSearch) {
        UpdateCachedSearchKey(language, flags, reversed);
        other.UpdateCachedSearchKey(language, flags, reversed);
        return CompareKeys_(m_SearchKey, other.m_SearchKey);
    } else {
        UpdateCachedSortKey(language, flags, reversed);
        other.UpdateCachedSortKey(language, flags, reversed);
        return CompareKeys_(m_SortKey, other.m_SortKey);
    }
}

int TermUnit::SortCompareEx(unsigned long language, unsigned long flags, bool reversed,
                            const TermUnit& other) const
{
    return CompareByKeys_<false>(language, flags, reversed, other);
}

int TermUnit::SearchCompareEx(unsigned long language, unsigned long flags, bool reversed,
                              const TermUnit& other) const
{
    return CompareByKeys_<true>(language, flags, reversed, other);
}

int TermUnit::ComparePartial_(unsigned long language, unsigned long flags, bool reversed,
                              const TermUnit& other, bool search) const
{
    UpdateCachedExpandedTerm();
    other.UpdateCachedExpandedTerm();

    // The search form picks the number steps by its own type, the sort form by the
    // other's.
    const KelmarDef::FieldTypeEnum numberType = search ? m_TermType : other.m_TermType;
    if (numberType == KelmarDef::ttInteger) {
        const int a = LeadingInteger(m_Term);
        const int b = LeadingInteger(other.m_Term);
        return (a > b) - (a < b);
    }
    double a;
    double b;
    if (numberType == KelmarDef::ttFloat && ReadFloat(m_Term, a) && ReadFloat(other.m_Term, b)) {
        if (std::fabs(a - b) < 0.00001)
            return 0;
        return a > b ? 1 : -1;
    }
    if (m_TermType == KelmarDef::ttTimeRange) {
        const KelmarLtm::TimeRange mine = GetTimeInterval(language);
        const KelmarLtm::TimeRange theirs = other.GetTimeInterval(language);
        if (!mine.IsEmpty() && !theirs.IsEmpty())
            return reversed ? mine.CompareReversedPartial(theirs) : mine.ComparePartial(theirs);
        if (search) {
            const StringW message =
                Private::LoadStringW(Private::IDS_ERR_DATE_EXPECTED, "IDS_ERR_DATE_EXPECTED");
            Faulter::ThrowException_(message.c_str(), message.Length());
        }
    }
    if (!IsTextual_())
        Faulter::ThrowAssertException(
            "m_TermType == KelmarDef::ttText || m_TermType == KelmarDef::ttAlphaNum", kModule, __LINE__);

    const int m = other.m_ExpandedTerm.Length();
    if (m_ExpandedTerm.Length() <= m) {
        return search ? CompareUpdating_<true>(language, flags, reversed, other)
                      : CompareUpdating_<false>(language, flags, reversed, other);
    }

    const StringW cut(m_ExpandedTerm.c_str(), m);
    if (m_TermType == KelmarDef::ttAlphaNum) {
        // Written with `reversed`, as the other's cached key is.
        StringA bytes;
        if (search) {
            BinarySearchKeyWriteStream stream(language);
            WriteTerm_AlphaNum(cut, &stream, reversed);
            bytes = stream.GetBinaryKey().GetKeyBytes();
            other.UpdateCachedSearchKey(language, flags, reversed);
            return CompareBytes(bytes, other.m_SearchKey.bytes);
        }
        BinarySortKeyWriteStream stream(language);
        WriteTerm_AlphaNum(cut, &stream, reversed);
        bytes = stream.GetBinaryKey().GetKeyBytes();
        other.UpdateCachedSortKey(language, flags, reversed);
        return CompareBytes(bytes, other.m_SortKey.bytes);
    }
    auto key = [&](const StringW& text) {
        return search ? KelmarDef_StrHelpers::GetSearchKey(language, flags, text, SymbolsOf(m_ExcludeSymbols))
                      : KelmarDef_StrHelpers::GetSortKey(language, flags, text, SymbolsOf(m_ExcludeSymbols));
    };
    // Plain keys here: turned round for a reversed list, whose keys are complemented.
    const int result = CompareBytes(key(cut), key(other.m_ExpandedTerm));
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
    if (m_TermType != KelmarDef::ttText) {
        StringA number;
        number.FromInt(static_cast<int>(m_TermType));
        text += ", ";
        text += number;
    }
    stream->WriteString(text.c_str());
}

} // namespace KelmarIdx
