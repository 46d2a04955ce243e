// Sort and search keys of texts; the layout is described in KelmarDef_StrHelpers.h.
//
// Separators (0x01) are found by exact byte searches: a linguistic search could
// call other bytes equal to them.
#include <KelmarDef_BText.h>
#include <KelmarDef_StrHelpers.h>

#include <Textura_Functions.h>

#include <platform/collate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KelmarDef_StrHelpers {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

constexpr char kSeparator = 0x01;
constexpr unsigned char kNoWeight = 0x02;
constexpr unsigned char kLowestWeight = 0x03;

// The umlauts and ß with their spellings. A fixed table read by every thread.
constexpr bool Interpreted(char16_t c, const char16_t*& text, unsigned char& weight)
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
struct Spelling
{
    char16_t first;
    char16_t second;
    unsigned char weight;
};
constexpr Spelling kSpellings[] = {{u'a', u'e', 3}, {u'A', u'E', 3}, {u'o', u'e', 5}, {u'O', u'E', 5},
                                   {u's', u's', 7}, {u'u', u'e', 9}, {u'U', u'E', 9}};

// What the walk does with a character below U+0100, from the two tables above: a
// letter that starts a spelling when `second` follows, an umlaut or ß that stands
// for its spelling, or nothing.
struct CharRule
{
    enum Kind : unsigned char
    {
        kNone,
        kSpellingStart,
        kUmlaut
    };
    Kind kind = kNone;
    unsigned char weight = 0;
    char16_t second = 0;      // kSpellingStart: the letter that completes the spelling
    char16_t spelled[2] = {}; // kUmlaut: the spelling
};

constexpr std::array<CharRule, 256> MakeCharRules()
{
    std::array<CharRule, 256> rules{};
    for (char16_t c = 0; c < 256; ++c) {
        CharRule& rule = rules[c];
        const char16_t* spelling = nullptr;
        if (Interpreted(c, spelling, rule.weight)) {
            rule.kind = CharRule::kUmlaut;
            rule.spelled[0] = spelling[0];
            rule.spelled[1] = spelling[1];
        }
    }
    for (const Spelling& spelling : kSpellings) {
        CharRule& rule = rules[spelling.first];
        rule.kind = CharRule::kSpellingStart;
        rule.weight = spelling.weight;
        rule.second = spelling.second;
    }
    return rules;
}

constexpr std::array<CharRule, 256> kCharRules = MakeCharRules();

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

// Working space of one key: on the stack for the texts an index holds, on the heap
// for longer ones. Growing does not keep the content.
template <class T, int kInline>
class Scratch
{
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    T* Room(int n)
    {
        if (n > kInline && n > static_cast<int>(m_Heap.size())) {
            m_Heap.resize(static_cast<std::size_t>(n));
            m_pData = m_Heap.data();
        }
        return m_pData;
    }
    T* Data() { return m_pData; }

    static constexpr int kInlineCount = kInline;

private:
    T m_Inline[kInline];
    std::vector<T> m_Heap;
    T* m_pData = m_Inline;
};

// The excluded symbols of one call. Sections exclude a handful, so a scan of a
// small array beats hashing each character.
class SymbolSet
{
public:
    SymbolSet() = default;
    explicit SymbolSet(vosk::IteratorT_<char16_t>& symbols)
    {
        if (symbols.IsEmpty()) // no iterator: none, without the calls that ask it
            return;
        for (; !symbols.AtEnd(); symbols.Next())
            Add(symbols.c_At());
    }
    // Narrow symbols are widened in the text's code page, as the text is.
    explicit SymbolSet(vosk::IteratorT_<char>& symbols)
    {
        for (; !symbols.AtEnd(); symbols.Next())
            Add(Textura::ConvertChar(Textura::CP_ACP, symbols.c_At()));
    }

    bool IsEmpty() const { return m_Symbols.empty(); }
    bool Contains(char16_t c) const
    {
        return std::find(m_Symbols.begin(), m_Symbols.end(), c) != m_Symbols.end();
    }

private:
    void Add(char16_t c)
    {
        if (!Contains(c))
            m_Symbols.push_back(c);
    }

    std::vector<char16_t> m_Symbols;
};

using KeyBytes = Scratch<char, 512>;

int FindByte(const StringA& key, char byte, int from)
{
    if (from < 0 || from >= key.Length())
        return -1;
    const void* hit = std::memchr(key.c_str() + from, byte, static_cast<size_t>(key.Length() - from));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - key.c_str()) : -1;
}

// The last separator at or before `at`; -1 when there is none.
int FindSeparatorBackwards(const char* key, int length, int at)
{
    for (int i = at < length ? at : length - 1; i >= 0; --i)
        if (key[i] == kSeparator)
            return i;
    return -1;
}

// Removes the bytes strictly between two positions, clamped to the key.
void RemoveBetween(char* key, int& length, int after, int before)
{
    const int from = after + 1 < 0 ? 0 : after + 1;
    const int to = before > length ? length : before;
    if (to > from) {
        std::memmove(key + from, key + to, static_cast<std::size_t>(length - to));
        length -= to - from;
    }
}

// CutWeightsFromSortKey on the bytes in place; returns the new length.
int CutWeights(char* key, int length, unsigned long flags, bool cutTieBreak)
{
    const int l5 = FindSeparatorBackwards(key, length, length - 1);
    const int l4 = l5 < 0 ? -1 : FindSeparatorBackwards(key, length, l5 - 1);
    RemoveBetween(key, length, l4, length);
    const int l3 = l4 < 0 ? -1 : FindSeparatorBackwards(key, length, l4 - 1);
    if (flags & platform::NORM_IGNORECASE)
        RemoveBetween(key, length, l3, l4);
    const int l2 = l3 < 0 ? -1 : FindSeparatorBackwards(key, length, l3 - 1);
    if (cutTieBreak)
        RemoveBetween(key, length, l2, l3);
    const int l1 = l2 < 0 ? -1 : FindSeparatorBackwards(key, length, l2 - 1);
    RemoveBetween(key, length, l1, l2);
    return length;
}

// The walk over a text: one unit at a time, the spellings written out and
// tie-break weights recorded. Each unit writes at most two characters and records
// at most two weights and one gap, so `text` needs room for 2n units and `tieBreak`
// for 3n bytes. Returns the length of the text written, or -1 when the text holds
// markup and `replacements` is null: the walk must then be made over its plain text.
[[gnu::noinline]] int WalkText(const char16_t* chars, int n, const SymbolSet& excluded,
                               const KelmarDef_BText::BTextConverterBase::ReplaceMap* replacements,
                               char16_t* text, char* tieBreak, int& tieBreakLength)
{
    int length = 0;
    int gap = 0;
    auto record = [&](unsigned char weight) {
        for (; gap > 0; --gap)
            tieBreak[tieBreakLength++] = static_cast<char>(kNoWeight);
        tieBreak[tieBreakLength++] = static_cast<char>(weight);
    };
    StringW markup;
    for (int i = 0; i < n;) {
        const char16_t c = chars[i];
        bool weighted = false;
        if (!replacements && c == u'^')
            return -1;
        if (excluded.Contains(c)) {
            ++i;
            record(RaisedWeight(c));
            continue;
        }
        if (replacements && replacements->Lookup(i, markup) && !markup.IsEmpty()) {
            record(RaisedWeight(markup[0]));
            weighted = true;
        }
        const CharRule& rule = kCharRules[c < 256 ? c : 0];
        if (rule.kind == CharRule::kSpellingStart && i + 1 < n && chars[i + 1] == rule.second) {
            text[length++] = c;
            text[length++] = chars[i + 1];
            i += 2;
            record(rule.weight);
            continue;
        }
        if (rule.kind == CharRule::kUmlaut) {
            text[length++] = rule.spelled[0];
            text[length++] = rule.spelled[1];
            ++i;
            record(rule.weight);
            continue;
        }
        if (!weighted)
            ++gap;
        text[length++] = c;
        ++i;
    }
    return length;
}

#if defined(__SSE2__)
// Lanes (two mask bits each) whose character may start a weighted unit or be
// markup: a, o, u or s in either case before e or s in either case, a character
// from U+00C4 to U+00FC (the umlauts and ß), or '^'. A superset, so that a block
// without one holds only characters that stand for themselves.
inline unsigned MaybeSpecial(__m128i c, __m128i next)
{
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi16(0x20));
    const __m128i nextLower = _mm_or_si128(next, _mm_set1_epi16(0x20));
    const __m128i starts = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(lower, _mm_set1_epi16(u'a')),
                                                     _mm_cmpeq_epi16(lower, _mm_set1_epi16(u'o'))),
                                        _mm_or_si128(_mm_cmpeq_epi16(lower, _mm_set1_epi16(u'u')),
                                                     _mm_cmpeq_epi16(lower, _mm_set1_epi16(u's'))));
    const __m128i seconds = _mm_or_si128(_mm_cmpeq_epi16(nextLower, _mm_set1_epi16(u'e')),
                                         _mm_cmpeq_epi16(nextLower, _mm_set1_epi16(u's')));
    const __m128i fromC4 = _mm_sub_epi16(c, _mm_set1_epi16(0xC4));
    const __m128i umlautRange =
        _mm_cmpeq_epi16(_mm_subs_epu16(fromC4, _mm_set1_epi16(0xFC - 0xC4)), _mm_setzero_si128());
    const __m128i caret = _mm_cmpeq_epi16(c, _mm_set1_epi16(u'^'));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_and_si128(starts, seconds), _mm_or_si128(umlautRange, caret))));
}
#endif

// Texts of at most this many characters are walked whole (WalkShortPlainText); the
// walk's `text` needs room for this many units beyond its 2n, and `tieBreak` for
// this many bytes beyond its 3n.
constexpr int kShortText = 16;

#if defined(__SSE2__)
// The 128 bits of x moved down (towards lane 0) by `bits`, 0 to 128, zeros coming
// in: the two 64-bit halves are shifted by counts in registers (a count past 63
// gives 0), so no byte of x goes through memory.
inline __m128i ShiftDown(__m128i x, unsigned bits)
{
    const __m128i upper = _mm_srli_si128(x, 8);
    const auto count = [](unsigned n) { return _mm_cvtsi32_si128(static_cast<int>(n)); };
    return _mm_or_si128(_mm_or_si128(_mm_srl_epi64(x, count(bits)), _mm_sll_epi64(upper, count(64u - bits))),
                        _mm_srl_epi64(upper, count(bits - 64u)));
}

// The same upwards, for at most 64 bits of a value whose upper half is zero.
inline __m128i ShiftUpLow(__m128i x, unsigned bits)
{
    const auto count = [](unsigned n) { return _mm_cvtsi32_si128(static_cast<int>(n)); };
    return _mm_or_si128(_mm_sll_epi64(x, count(bits)),
                        _mm_srl_epi64(_mm_slli_si128(x, 8), count(64u - bits)));
}

// The n characters (at most kShortText) as two registers of eight, zeros past the
// text. They are read with loads that end inside the text and put in place in the
// registers: copied through memory, the text would be read back by loads that
// straddle the stores just made, which the processor cannot forward.
inline void LoadShortText(const char16_t* from, int n, __m128i& low, __m128i& high)
{
    const auto units = static_cast<unsigned>(n);
    high = _mm_setzero_si128();
    if (n >= 8) {
        low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        high = ShiftDown(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 8)), 16 * (16 - units));
    } else if (n >= 4) {
        low = _mm_or_si128(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)),
            ShiftUpLow(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + n - 4)), 16 * (units - 4)));
    } else {
        low = _mm_setr_epi16(static_cast<short>(n > 0 ? from[0] : 0), static_cast<short>(n > 1 ? from[1] : 0),
                             static_cast<short>(n > 2 ? from[2] : 0), 0, 0, 0, 0, 0);
    }
}

// WalkPlainText for a text of at most kShortText characters, the length of most
// words: the lanes that may need the rules are found for the whole text at once,
// from the text padded with zeros (the character after the last is then 0, as the
// rules read it, and 0 is no lane's match). The text is stored whole and stands
// as it is but for the umlauts, after each of which the rest is stored again one
// place further on (hence the room beyond 2n units).
int WalkShortPlainText(const char16_t* chars, int n, char16_t* text, char* tieBreak, int& tieBreakLength)
{
    __m128i low;
    __m128i high;
    LoadShortText(chars, n, low, high);
    alignas(16) char16_t padded[2 * kShortText];
    _mm_store_si128(reinterpret_cast<__m128i*>(padded), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(padded + 8), high);
    _mm_store_si128(reinterpret_cast<__m128i*>(padded + 16), _mm_setzero_si128());
    _mm_store_si128(reinterpret_cast<__m128i*>(padded + 24), _mm_setzero_si128());
    const auto block = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + at)); };
    const auto store = [&](int to, int from) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + to), block(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + to + 8), block(from + 8));
    };
    // Two mask bits per character; the characters after each lane are made in the
    // registers too.
    const __m128i nextLow = _mm_or_si128(_mm_srli_si128(low, 2), _mm_slli_si128(high, 14));
    std::uint32_t special = MaybeSpecial(low, nextLow) | MaybeSpecial(high, _mm_srli_si128(high, 2)) << 16;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 8), high);
    int shift = 0;   // units written beyond the characters read (one per umlaut)
    int pairs = 0;   // spellings read so far, each two characters of one unit
    int written = 0; // tie-break bytes so far
    while (special != 0) {
        const int at = std::countr_zero(special) / 2;
        const char16_t c = padded[at];
        const CharRule& rule = kCharRules[c < 256 ? c : 0];
        const bool pair = (rule.kind == CharRule::kSpellingStart) & (padded[at + 1] == rule.second);
        const bool umlaut = rule.kind == CharRule::kUmlaut;
        special &= ~std::uint32_t{3} << (2 * at);
        if (!(pair | umlaut | (c == u'^'))) [[likely]]
            continue;
        if (c == u'^')
            return -1;
        const int units = at - pairs;
        // The gap before the unit, at most kShortText bytes, in one store.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tieBreak + written),
                         _mm_set1_epi8(static_cast<char>(kNoWeight)));
        tieBreak[units] = static_cast<char>(rule.weight);
        written = units + 1;
        if (pair) {
            special &= ~std::uint32_t{3} << (2 * at + 2);
            ++pairs;
        } else {
            text[at + shift] = rule.spelled[0];
            text[at + shift + 1] = rule.spelled[1];
            ++shift;
            store(at + 1 + shift, at + 1);
        }
    }
    tieBreakLength = written;
    return n + shift;
}
#endif

// The same walk for a text without excluded symbols: every unit then has one
// tie-break byte (its weight or the gap byte) and the section ends at the last
// weighted unit. Runs of characters that stand for themselves are found a block
// at a time and copied; the characters that might not go one at a time.
int WalkPlainText(const char16_t* chars, int n, char16_t* text, char* tieBreak, int& tieBreakLength)
{
#if defined(__SSE2__)
    if (n <= kShortText)
        return WalkShortPlainText(chars, n, text, tieBreak, tieBreakLength);
#endif
    int length = 0;
    int units = 0;
    int written = 0; // tie-break bytes so far
    for (int i = 0; i < n;) {
#if defined(__SSE2__)
        // Eight characters, or four, with the one after them (a spelling's second
        // letter); `text` has room for two units per character, so a block is
        // stored whole and only its plain characters are counted.
        unsigned plain = 0;
        if (i + 9 <= n) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i + 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length), c);
            const unsigned special = MaybeSpecial(c, next);
            plain = special == 0 ? 8 : static_cast<unsigned>(__builtin_ctz(special)) / 2;
        } else if (i + 5 <= n) {
            const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + i));
            const __m128i next = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + i + 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(text + length), c);
            const unsigned special = MaybeSpecial(c, next) & 0xFF;
            plain = special == 0 ? 4 : static_cast<unsigned>(__builtin_ctz(special)) / 2;
        }
        if (plain != 0) {
            i += static_cast<int>(plain);
            length += static_cast<int>(plain);
            units += static_cast<int>(plain);
            continue;
        }
#endif
        const char16_t c = chars[i];
        const char16_t next = i + 1 < n ? chars[i + 1] : 0;
        const CharRule& rule = kCharRules[c < 256 ? c : 0];
        const bool pair = (rule.kind == CharRule::kSpellingStart) & (next == rule.second);
        const bool umlaut = rule.kind == CharRule::kUmlaut;
        if (!(pair | umlaut | (c == u'^'))) [[likely]] {
            text[length++] = c;
            ++units;
            ++i;
            continue;
        }
        if (c == u'^')
            return -1;
        std::memset(tieBreak + written, kNoWeight, static_cast<std::size_t>(units - written));
        tieBreak[units++] = static_cast<char>(rule.weight);
        written = units;
        text[length++] = umlaut ? rule.spelled[0] : c;
        text[length++] = umlaut ? rule.spelled[1] : next;
        i += umlaut ? 1 : 2;
    }
    tieBreakLength = written;
    return length;
}

int Walk(const char16_t* chars, int n, const SymbolSet& excluded,
         const KelmarDef_BText::BTextConverterBase::ReplaceMap* replacements, char16_t* text, char* tieBreak,
         int& tieBreakLength)
{
    if (excluded.IsEmpty() && !replacements)
        return WalkPlainText(chars, n, text, tieBreak, tieBreakLength);
    return WalkText(chars, n, excluded, replacements, text, tieBreak, tieBreakLength);
}

// A copy of the few bytes of a key's section, without a call for the shortest and
// without a loop whose length changes from key to key: two words that may overlap,
// or two halves, or the first, middle and last byte.
inline void CopyBytes(char* to, const char* from, int n)
{
    const auto copyEnds = [&]<class Word>(Word) {
        Word first;
        Word last;
        std::memcpy(&first, from, sizeof(Word));
        std::memcpy(&last, from + n - sizeof(Word), sizeof(Word));
        std::memcpy(to, &first, sizeof(Word));
        std::memcpy(to + n - sizeof(Word), &last, sizeof(Word));
    };
    if (n > 16) {
        std::memcpy(to, from, static_cast<std::size_t>(n));
    } else if (n >= 8) {
        copyEnds(std::uint64_t{});
    } else if (n >= 4) {
        copyEnds(std::uint32_t{});
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

#if defined(__SSE2__)
// Sections of keys of words (up to 32 and 16 bytes) copied in whole 16-byte blocks
// from bytes that may be read that far, into bytes with room for that many: each
// next section overwrites the last one's block past its end, and no branch depends
// on the sections' lengths. Keys that do not fit these bounds are copied exactly.
inline void CopyBlock16(char* to, const char* from)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
inline void CopyBlock32(char* to, const char* from)
{
    CopyBlock16(to, from);
    CopyBlock16(to + 16, from + 16);
}
#endif

// Where the second separator of a key is; -1 when it has fewer. Read eight bytes at
// a time: the separators of a short key are found without a branch per byte.
int SecondSeparator(const char* key, int length)
{
    int seen = 0;
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, key + i, 8);
            const std::uint64_t t = word ^ kOnes; // separators become 00
            // The high bit of each byte that is 00, exactly: no carry crosses a byte.
            std::uint64_t hits = ~(((t & kLow7) + kLow7) | t | kLow7);
            for (; hits != 0; hits &= hits - 1)
                if (++seen == 2)
                    return i + std::countr_zero(hits) / 8;
        }
    }
    for (; i < length; ++i)
        if (key[i] == kSeparator && ++seen == 2)
            return i;
    return -1;
}

// Whether a platform key ends as every one does, with its two empty sections.
bool EndsWithEmptySections(const char* key, int length)
{
    return length >= 3 && key[length - 1] == kSeparator && key[length - 2] == kSeparator;
}

// Where the tie-break section goes: at the second separator. A platform key ends
// with its tertiary section and the two empty ones (T 01 01) and no section holds
// a 01, so that separator is the last one before them: found from the end over the
// few tertiary bytes instead of over the primary and secondary ones. A key of
// another shape is searched from its start.
int TieBreakSeparator(const char* key, int length)
{
    if (EndsWithEmptySections(key, length)) {
        if constexpr (std::endian::native == std::endian::little) {
            // The eight bytes before the two empty sections hold the separator when
            // the tertiary section is shorter than eight bytes, as in keys of words:
            // found without a loop over the section's changing length.
            if (length >= 11) {
                constexpr std::uint64_t kOnes = 0x0101010101010101u;
                constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
                std::uint64_t word;
                std::memcpy(&word, key + length - 11, 8);
                const std::uint64_t t = word ^ kOnes; // separators become 00
                const std::uint64_t hits = ~(((t & kLow7) + kLow7) | t | kLow7);
                if (hits != 0)
                    return length - 11 + (63 - std::countl_zero(hits)) / 8;
            }
        }
        for (int i = length - 3; i >= 0; --i)
            if (key[i] == kSeparator)
                return i;
    }
    return SecondSeparator(key, length);
}

// The sort key (kSearch: the search key) of a non-empty text into `out`; returns
// its length.
template <bool kSearch, class Out>
int BuildKey(unsigned long locale, unsigned long flags, const StringW& original, const SymbolSet& excluded,
             Out& out)
{
    Scratch<char16_t, 256> work;
    Scratch<char, 256> tieBreakBytes;
    int tieBreakLength = 0;
    int length = Walk(original.c_str(), original.Length(), excluded, nullptr,
                      work.Room(2 * original.Length() + kShortText),
                      tieBreakBytes.Room(3 * original.Length() + kShortText), tieBreakLength);
    if (length < 0) {
        // B-text markup: keyed as its plain text, each character made from a chain
        // weighted by the chain.
        StringW plain;
        KelmarDef_BText::BText2PlainTextConverter& converter = ThreadConverter();
        converter.Convert(StringA(original), plain);
        tieBreakLength = 0;
        length = Walk(plain.c_str(), plain.Length(), excluded, &converter.GetReplaceMap(),
                      work.Room(2 * plain.Length()), tieBreakBytes.Room(3 * plain.Length() + kShortText),
                      tieBreakLength);
    }
    const char16_t* text = work.Data();
    const char* tieBreak = tieBreakBytes.Data();

    // The platform key, without its terminating 0x00. A text left empty (every
    // character excluded, or markup without a plain form) has the key of the empty
    // text, so that every key of a non-empty text keeps its six sections.
    const std::uint32_t keyFlags = static_cast<std::uint32_t>(flags) | platform::LCMAP_SORTKEY;
    const platform::LCID lcid = static_cast<platform::LCID>(locale);
    const std::u16string_view source(text, static_cast<std::size_t>(length));
    KeyBytes platformBytes;
    char* key = platformBytes.Data();
    std::size_t size = platform::WriteSortKey(lcid, keyFlags, source, key, 512);
    if (size > 512) {
        key = platformBytes.Room(static_cast<int>(size));
        size = platform::WriteSortKey(lcid, keyFlags, source, key, size);
    }
    const int keyLength = size > 0 ? static_cast<int>(size) - 1 : 0;

    // The tie-break section goes in after the second separator.
    const int second = TieBreakSeparator(key, keyLength);
    if constexpr (kSearch) {
        // The search key is what CutWeights leaves of the sort key, P 01 01 01 T 01
        // (T only when case counts), taken straight from the platform key
        // P 01 S 01 T 01 01; a key of another shape is cut as a whole.
        const int first = second > 0 ? FindSeparatorBackwards(key, keyLength, second - 1) : -1;
        if (first >= 0 && second <= keyLength - 3 && EndsWithEmptySections(key, keyLength)) {
            const int caseLength = flags & platform::NORM_IGNORECASE ? 0 : keyLength - 3 - second;
#if defined(__SSE2__)
            if (first < 32 && caseLength <= 16 && keyLength + 32 <= KeyBytes::kInlineCount) [[likely]] {
                char* bytes = out.Room(first + 4 + caseLength + 32);
                CopyBlock32(bytes, key);
                bytes[first + 1] = kSeparator;
                bytes[first + 2] = kSeparator;
                CopyBlock16(bytes + first + 3, key + second + 1);
                bytes[first + 3 + caseLength] = kSeparator;
                return first + 4 + caseLength;
            }
#endif
            char* bytes = out.Room(first + 4 + caseLength);
            CopyBytes(bytes, key, first + 1);
            bytes[first + 1] = kSeparator;
            bytes[first + 2] = kSeparator;
            CopyBytes(bytes + first + 3, key + second + 1, caseLength);
            bytes[first + 3 + caseLength] = kSeparator;
            return first + 4 + caseLength;
        }
    }
    int result = keyLength;
#if defined(__SSE2__)
    const int tail = keyLength - second;
    if (second >= 0 && second <= 32 && tieBreakLength <= 16 && tail <= 16 &&
        keyLength + 32 <= KeyBytes::kInlineCount) [[likely]] {
        // A word's key (CopyBlock16): the platform key lies in its inline bytes and
        // the tie-break bytes have room for 16 more.
        char* bytes = out.Room(keyLength + 1 + tieBreakLength + 32);
        CopyBlock32(bytes, key);
        bytes[second] = kSeparator;
        CopyBlock16(bytes + second + 1, tieBreak);
        CopyBlock16(bytes + second + 1 + tieBreakLength, key + second);
        result = keyLength + 1 + tieBreakLength;
    } else
#endif
        if (second < 0) {
        CopyBytes(out.Room(keyLength), key, keyLength);
    } else {
        char* bytes = out.Room(keyLength + 1 + tieBreakLength);
        CopyBytes(bytes, key, second);
        bytes[second] = kSeparator;
        CopyBytes(bytes + second + 1, tieBreak, tieBreakLength);
        CopyBytes(bytes + second + 1 + tieBreakLength, key + second, keyLength - second);
        result = keyLength + 1 + tieBreakLength;
    }
    if constexpr (kSearch)
        result = CutWeights(out.Data(), result, flags, true);
    return result;
}

// A key built into the caller's bytes, or into scratch space when they are too few.
class KeyBuffer
{
public:
    KeyBuffer(char* out, int capacity) : m_pOut(out), m_nCapacity(capacity) {}
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;

    char* Room(int n)
    {
        m_pData = n <= m_nCapacity ? m_pOut : m_Spill.Room(n);
        return m_pData;
    }
    // Where the key is; the caller's bytes unless they were too few.
    char* Data() { return m_pData; }
    // The key of `length` bytes in the caller's bytes, when they have room; returns `length`.
    int Finish(int length)
    {
        if (m_pData != m_pOut && length <= m_nCapacity)
            std::memcpy(m_pOut, m_pData, static_cast<std::size_t>(length));
        return length;
    }

private:
    char* m_pOut;
    int m_nCapacity;
    char* m_pData = nullptr;
    KeyBytes m_Spill;
};

StringA SortKeyString(unsigned long locale, unsigned long flags, const StringW& text,
                      const SymbolSet& excluded)
{
    if (text.IsEmpty())
        return StringA();
    // Built on the stack and copied once into a string of its size: fewer calls
    // into the string than building inside it.
    KeyBytes key;
    const int length = BuildKey<false>(locale, flags, text, excluded, key);
    return StringA(key.Data(), length);
}

StringA SearchKeyString(unsigned long locale, unsigned long flags, const StringW& text,
                        const SymbolSet& excluded)
{
    if (text.IsEmpty())
        return StringA();
    KeyBytes key;
    const int length = BuildKey<true>(locale, flags, text, excluded, key);
    return StringA(key.Data(), length);
}

template <bool kSearch>
int WriteKey(unsigned long locale, unsigned long flags, const StringW& text, const SymbolSet& excluded,
             char* out, int capacity)
{
    if (text.IsEmpty())
        return 0;
    KeyBuffer buffer(out, capacity);
    // A key built with room to spare, or a sort key cut, may have needed the scratch
    // space where the key itself does not.
    return buffer.Finish(BuildKey<kSearch>(locale, flags, text, excluded, buffer));
}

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
    return SortKeyString(locale, flags, text, SymbolSet(excluded));
}

StringA GetSortKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char16_t>& text,
                   vosk::IteratorT_<char16_t> excluded)
{
    return SortKeyString(locale, flags, StringW(text), SymbolSet(excluded));
}

StringA GetSortKey(unsigned long locale, unsigned long flags, const StringA& text,
                   vosk::IteratorT_<char> excluded)
{
    return SortKeyString(locale, flags, StringW(text), SymbolSet(excluded));
}

StringA GetSortKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char>& text,
                   vosk::IteratorT_<char> excluded)
{
    return SortKeyString(locale, flags, StringW(StringA(text)), SymbolSet(excluded));
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const StringW& text,
                     vosk::IteratorT_<char16_t> excluded)
{
    return SearchKeyString(locale, flags, text, SymbolSet(excluded));
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char16_t>& text,
                     vosk::IteratorT_<char16_t> excluded)
{
    return SearchKeyString(locale, flags, StringW(text), SymbolSet(excluded));
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const StringA& text,
                     vosk::IteratorT_<char> excluded)
{
    return SearchKeyString(locale, flags, StringW(text), SymbolSet(excluded));
}

StringA GetSearchKey(unsigned long locale, unsigned long flags, const Textura::LightStringT<char>& text,
                     vosk::IteratorT_<char> excluded)
{
    return SearchKeyString(locale, flags, StringW(StringA(text)), SymbolSet(excluded));
}

int WriteSortKey(unsigned long locale, unsigned long flags, const StringW& text,
                 vosk::IteratorT_<char16_t> excluded, char* out, int capacity)
{
    return WriteKey<false>(locale, flags, text, SymbolSet(excluded), out, capacity);
}

int WriteSearchKey(unsigned long locale, unsigned long flags, const StringW& text,
                   vosk::IteratorT_<char16_t> excluded, char* out, int capacity)
{
    return WriteKey<true>(locale, flags, text, SymbolSet(excluded), out, capacity);
}

int WriteSortKey(unsigned long locale, unsigned long flags, const StringW& text, char* out, int capacity)
{
    return WriteKey<false>(locale, flags, text, SymbolSet(), out, capacity);
}

int WriteSearchKey(unsigned long locale, unsigned long flags, const StringW& text, char* out, int capacity)
{
    return WriteKey<true>(locale, flags, text, SymbolSet(), out, capacity);
}

StringA CutWeightsFromSortKey(StringA key, unsigned long flags, bool cutTieBreak)
{
    if (key.IsEmpty())
        return key;
    const int length = CutWeights(key.str(), key.Length(), flags, cutTieBreak);
    key.ReAlloc(length);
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
