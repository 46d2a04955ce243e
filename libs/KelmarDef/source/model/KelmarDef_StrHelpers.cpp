// Sort and search keys of texts; the layout is described in KelmarDef_StrHelpers.h.
//
// Separators (0x01) are found by exact byte searches: a linguistic search could
// call other bytes equal to them.
#include <KelmarDef_BText.h>
#include <KelmarDef_StrHelpers.h>

#include <Textura_Functions.h>
#include <vosk_HashTables.h>

#include <platform/collate.h>

#include <cstring>

namespace KelmarDef_StrHelpers {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

constexpr char kSeparator = 0x01;
constexpr unsigned char kNoWeight = 0x02;
constexpr unsigned char kLowestWeight = 0x03;

// The umlauts and ß with their spellings. A fixed table read by every thread.
bool Interpreted(char16_t c, const char16_t*& text, unsigned char& weight)
{
    switch (c) {
    case u'\u00E4':
        text = u"ae";
        weight = 4;
        return true;
    case u'\u00C4':
        text = u"AE";
        weight = 4;
        return true;
    case u'\u00F6':
        text = u"oe";
        weight = 6;
        return true;
    case u'\u00D6':
        text = u"OE";
        weight = 6;
        return true;
    case u'\u00DF':
        text = u"ss";
        weight = 8;
        return true;
    case u'\u00FC':
        text = u"ue";
        weight = 10;
        return true;
    case u'\u00DC':
        text = u"UE";
        weight = 10;
        return true;
    default:
        return false;
    }
}

// The two-letter spellings, in these case forms only ("Ae" is no spelling of Ä).
bool Composed(char16_t first, char16_t second, unsigned char& weight)
{
    static constexpr struct
    {
        char16_t first;
        char16_t second;
        unsigned char weight;
    } kPairs[] = {{u'a', u'e', 3}, {u'A', u'E', 3}, {u'o', u'e', 5}, {u'O', u'E', 5},
                  {u's', u's', 7}, {u'u', u'e', 9}, {u'U', u'E', 9}};
    for (const auto& pair : kPairs) {
        if (pair.first == first && pair.second == second) {
            weight = pair.weight;
            return true;
        }
    }
    return false;
}

unsigned char RaisedWeight(char16_t c)
{
    const auto low = static_cast<unsigned char>(c & 0xFF);
    return low < kLowestWeight ? kLowestWeight : low;
}

// Keys are built on indexer threads: each thread converts B-text with its own
// converter, which keeps the replace map of its last conversion.
KelmarDef_BText::BText2PlainTextConverter& ThreadConverter()
{
    thread_local KelmarDef_BText::BText2PlainTextConverter converter;
    return converter;
}

int FindByte(const StringA& key, char byte, int from)
{
    if (from < 0 || from >= key.Length())
        return -1;
    const void* hit = std::memchr(key.c_str() + from, byte, static_cast<size_t>(key.Length() - from));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - key.c_str()) : -1;
}

// The last separator at or before `at`; -1 when there is none.
int FindSeparatorBackwards(const StringA& key, int at)
{
    for (int i = at < key.Length() ? at : key.Length() - 1; i >= 0; --i)
        if (key[i] == kSeparator)
            return i;
    return -1;
}

// Removes the bytes strictly between two positions, clamped to the key.
void RemoveBetween(StringA& key, int after, int before)
{
    const int from = after + 1 < 0 ? 0 : after + 1;
    const int to = before > key.Length() ? key.Length() : before;
    if (to > from)
        key.Remove(from, to - from);
}

StringA SortKey(unsigned long locale, unsigned long flags, const StringW& original,
                const vosk::HashTableT<char16_t>& excluded)
{
    if (original.IsEmpty())
        return StringA();

    StringW text = original;
    const KelmarDef_BText::BTextConverterBase::ReplaceMap* replacements = nullptr;
    // B-text markup: keyed as its plain text, each character made from a chain
    // weighted by the chain.
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] == u'^') {
            KelmarDef_BText::BText2PlainTextConverter& converter = ThreadConverter();
            converter.Convert(StringA(original), text);
            replacements = &converter.GetReplaceMap();
            break;
        }
    }

    // The walk: one unit at a time, recording tie-break weights. The working copy
    // starts at the first unit that changes the text.
    const int n = text.Length();
    const char16_t* chars = text.c_str();
    StringW work;
    bool copying = false;
    StringA tieBreak;
    int gap = 0;
    auto startCopy = [&](int upTo) {
        if (copying)
            return;
        copying = true;
        work.PreAlloc(n);
        work.Copy(chars, upTo);
    };
    auto record = [&](unsigned char weight) {
        for (; gap > 0; --gap)
            tieBreak += static_cast<char>(kNoWeight);
        tieBreak += static_cast<char>(weight);
    };
    StringW markup;
    for (int i = 0; i < n;) {
        const char16_t c = chars[i];
        bool weighted = false;
        if (excluded.Contains(c)) {
            startCopy(i);
            ++i;
            record(RaisedWeight(c));
            continue;
        }
        if (replacements && replacements->Lookup(i, markup) && !markup.IsEmpty()) {
            record(RaisedWeight(markup[0]));
            weighted = true;
        }
        unsigned char weight = 0;
        const char16_t* spelling = nullptr;
        if (i + 1 < n && Composed(c, chars[i + 1], weight)) {
            if (copying)
                work += Textura::LightStringT<char16_t>(chars + i, 2);
            i += 2;
            record(weight);
            continue;
        }
        if (Interpreted(c, spelling, weight)) {
            startCopy(i);
            work += spelling;
            ++i;
            record(weight);
            continue;
        }
        if (!weighted)
            ++gap;
        if (copying)
            work += c;
        ++i;
    }
    if (copying)
        text = work;

    // The platform key, without its terminating 0x00. A text left empty (every
    // character excluded, or markup without a plain form) has the key of the empty
    // text, so that every key of a non-empty text keeps its six sections.
    const std::uint32_t keyFlags = static_cast<std::uint32_t>(flags) | platform::LCMAP_SORTKEY;
    const platform::LCID lcid = static_cast<platform::LCID>(locale);
    const char16_t* source = text.IsEmpty() ? u"" : text.c_str();
    const int sourceLength = text.IsEmpty() ? -1 : text.Length();
    StringA key;
    const int size = platform::LCMapSortKeyW(lcid, keyFlags, source, sourceLength, nullptr, 0);
    if (size > 0) {
        key.Alloc(size);
        const int written = platform::LCMapSortKeyW(lcid, keyFlags, source, sourceLength, key.str(), size);
        key.ReAlloc(written > 0 ? written - 1 : 0);
    }

    const int p = FindByte(key, kSeparator, 0);
    const int q = p < 0 ? -1 : FindByte(key, kSeparator, p + 1);
    if (q >= 0) {
        const StringA section = StringA(&kSeparator, 1) + tieBreak;
        key.Insert(q, section.c_str(), section.Length());
    }
    return key;
}

struct Symbols : vosk::HashTableT<char16_t>
{
    explicit Symbols(vosk::IteratorT_<char16_t>& symbols)
    {
        for (; !symbols.AtEnd(); symbols.Next())
            Add(symbols.c_At());
    }
    // Narrow symbols are widened in the text's code page, as the text is.
    explicit Symbols(vosk::IteratorT_<char>& symbols)
    {
        for (; !symbols.AtEnd(); symbols.Next())
            Add(Textura::ConvertChar(Textura::CP_ACP, symbols.c_At()));
    }
};

} // namespace

int ComposeChar::GetHashValue() const
{
    std::uint32_t h = 0;
    for (const char16_t c : {first, second}) {
        h ^= c;
        h = (h << 5) | (h >> 27);
    }
    return static_cast<int>(h & 0x7FFFFFFF);
}

StringA GetSortKey(unsigned long locale, unsigned long flags, const StringW& text,
                   vosk::IteratorT_<char16_t> excluded)
{
    return SortKey(locale, flags, text, Symbols(excluded));
}

StringA GetSortKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char16_t>& text,
                   vosk::IteratorT_<char16_t> excluded)
{
    return SortKey(locale, flags, StringW(text), Symbols(excluded));
}

StringA GetSortKey(unsigned long locale, unsigned long flags, const StringA& text,
                   vosk::IteratorT_<char> excluded)
{
    return SortKey(locale, flags, StringW(text), Symbols(excluded));
}

StringA GetSortKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char>& text,
                   vosk::IteratorT_<char> excluded)
{
    return SortKey(locale, flags, StringW(StringA(text)), Symbols(excluded));
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const StringW& text,
                     vosk::IteratorT_<char16_t> excluded)
{
    return CutWeightsFromSortKey(GetSortKey(locale, flags, text, excluded), flags, true);
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char16_t>& text,
                     vosk::IteratorT_<char16_t> excluded)
{
    return CutWeightsFromSortKey(GetSortKey(locale, flags, text, excluded), flags, true);
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const StringA& text,
                     vosk::IteratorT_<char> excluded)
{
    return CutWeightsFromSortKey(GetSortKey(locale, flags, text, excluded), flags, true);
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char>& text,
                     vosk::IteratorT_<char> excluded)
{
    return CutWeightsFromSortKey(GetSortKey(locale, flags, text, excluded), flags, true);
}

StringA CutWeightsFromSortKey(StringA key, unsigned long flags, bool cutTieBreak)
{
    const int l5 = FindSeparatorBackwards(key, key.Length() - 1);
    const int l4 = l5 < 0 ? -1 : FindSeparatorBackwards(key, l5 - 1);
    RemoveBetween(key, l4, key.Length());
    const int l3 = l4 < 0 ? -1 : FindSeparatorBackwards(key, l4 - 1);
    if (flags & platform::NORM_IGNORECASE)
        RemoveBetween(key, l3, l4);
    const int l2 = l3 < 0 ? -1 : FindSeparatorBackwards(key, l3 - 1);
    if (cutTieBreak)
        RemoveBetween(key, l2, l3);
    const int l1 = l2 < 0 ? -1 : FindSeparatorBackwards(key, l2 - 1);
    RemoveBetween(key, l1, l2);
    return key;
}

StringW ExpandUmlauts(const StringW& text)
{
    const char16_t* spelling;
    unsigned char weight;
    int first = 0;
    while (first < text.Length() && !Interpreted(text[first], spelling, weight))
        ++first;
    if (first == text.Length())
        return text;
    StringW out(text.c_str(), first);
    for (int i = first; i < text.Length(); ++i) {
        if (Interpreted(text[i], spelling, weight))
            out += spelling;
        else
            out += text[i];
    }
    return out;
}

StringA GetKeyDebug(const StringA& key, bool hasTieBreak)
{
    static constexpr const char* kWithTieBreak[] = {"U{", "D{", "H{", "I{", "S{"};
    static constexpr const char* kWithout[] = {"U{", "D{", "I{", "S{"};
    const char* const* labels = hasTieBreak ? kWithTieBreak : kWithout;
    const int labelCount = hasTieBreak ? 5 : 4;
    static constexpr char kHex[] = "0123456789ABCDEF";
    StringA out;
    int start = 0;
    for (int section = 0; section < labelCount; ++section) {
        const int end = FindByte(key, kSeparator, start);
        if (end < 0)
            break;
        out += labels[section];
        for (int i = start; i < end; ++i) {
            const auto byte = static_cast<unsigned char>(key[i]);
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
        out += '}';
        start = end + 1;
    }
    return out;
}

} // namespace KelmarDef_StrHelpers
