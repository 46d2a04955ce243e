// The walk of a B-text, chain by chain, over the converter that takes its output.
//
// BTextWalkT<BTextConverterBase> calls the four output operations through the virtual
// table: WriteBody and the public steps of BTextConverterBase use it, so a class that
// overrides them sees every call. The Unicode and RTF converters, whose output
// operations are final, walk as BTextWalkT of their own class, which calls them
// directly and lets them be inlined into the walk. Both are this one template, so the
// calls, their order and their arguments are the same.
//
// The walk keeps the text and its read position to itself and writes the position
// back to the converter after each chain, where the steps read it.
#pragma once

#include <KelmarDef_BText.h>

#include <cstdint>
#include <cstring>

namespace KelmarDef_BText {
namespace Private {

constexpr char kModifierLetters[] = {'B', 'I', 'K', 'G'};

constexpr int LetterSlot(char letter)
{
    for (int i = 0; i < 4; ++i)
        if (kModifierLetters[i] == letter)
            return i;
    return -1;
}

inline bool IsChain(const char* chain, int length, const char* literal)
{
    return length == 3 && chain[1] == literal[1] && chain[2] == literal[2] && chain[0] == '^';
}

// What a three-byte chain is, by the two bytes after its "^": the vocabulary the
// constructor puts into the chain tables, looked up without hashing a string.
enum : unsigned char
{
    kStandalone = 1,   // m_StandaloneChains
    kModifier = 2,     // m_ModifierChains
    kPrefixed = 4,     // m_PrefixedMarks
    kDoubleLetter = 8, // a code that combines two base letters
    kLetterShift = 4,  // bits 4 to 6: 1 + the slot of the switch's letter (m_FontModifierMap)
};

inline constexpr const char* kModifierCodes[] = {
    "^B0", "^B1", "^B2", "^B3", "^B4", "^B5", "^B8", "^B9", "^BA", "^BB", "^BC", "^BD", "^BE",
    "^BF", "^BI", "^BJ", "^BK", "^BL", "^BM", "^BN", "^BP", "^BR", "^BS", "^BT", "^BU", "^BV",
    "^BX", "^OE", "^G0", "^G1", "^G2", "^G3", "^G4", "^G5", "^G6", "^G7", "^G8"};
inline constexpr const char* kStandaloneCodes[] = {"^ma", "^fe", "^ku", "^gr", "^ka", "^BG", "^pp"};
inline constexpr const char* kPrefixedCodes[] = {"^BT"};
inline constexpr const char* kDoubleLetterCodes[] = {"^BR", "^BD", "^BS", "^BE"};
struct Switch
{
    const char* chain;
    char letter;
};
inline constexpr Switch kSwitches[] = {{"^fe", 'B'}, {"^ku", 'I'}, {"^gr", 'G'}, {"^ka", 'K'}};

constexpr int ChainIndex(const char* chain)
{
    return static_cast<unsigned char>(chain[1]) << 8 | static_cast<unsigned char>(chain[2]);
}

struct ChainKindTable
{
    unsigned char kinds[1 << 16];
};

constexpr ChainKindTable MakeChainKinds()
{
    ChainKindTable table{};
    for (const char* chain : kStandaloneCodes)
        table.kinds[ChainIndex(chain)] |= kStandalone;
    for (const char* chain : kModifierCodes)
        table.kinds[ChainIndex(chain)] |= kModifier;
    for (const char* chain : kPrefixedCodes)
        table.kinds[ChainIndex(chain)] |= kPrefixed;
    for (const char* chain : kDoubleLetterCodes)
        table.kinds[ChainIndex(chain)] |= kDoubleLetter;
    for (const Switch& s : kSwitches)
        table.kinds[ChainIndex(s.chain)] |=
            static_cast<unsigned char>((LetterSlot(s.letter) + 1) << kLetterShift);
    return table;
}

inline constexpr ChainKindTable kChainKinds = MakeChainKinds();

// The kinds of the chain of `length` bytes at `chain`; 0 for one that is not three
// bytes from a "^".
inline unsigned char KindsOf(const char* chain, int length)
{
    if (length != 3 || chain[0] != '^')
        return 0;
    return kChainKinds.kinds[ChainIndex(chain)];
}

// A key of 1 to 7 bytes and its table as one word: the bytes from the lowest on,
// the table and the length in the top byte, which is never 0. Reads no byte outside
// the key; the overlapping reads put the same bytes in the same places.
inline std::uint64_t PackKey(int table, const char* key, int length)
{
    std::uint64_t packed;
    if (length >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, key, 4);
        std::memcpy(&tail, key + length - 4, 4);
        packed = head | static_cast<std::uint64_t>(tail) << (8 * (length - 4));
    } else {
        const auto byte = [key](int i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(key[i]));
        };
        packed = byte(0) | byte(length / 2) << (8 * (length / 2)) | byte(length - 1) << (8 * (length - 1));
    }
    return packed | static_cast<std::uint64_t>((table + 1) << 3 | length) << 56;
}

} // namespace Private

template <class Converter>
class BTextWalkT
{
public:
    using Bytes = BTextConverterBase::Bytes_;
    using StringA = Textura::StringT<char>;

    explicit BTextWalkT(Converter& converter)
        : m_C(converter), m_Text(converter.m_InputText.c_str()), m_nLength(converter.m_InputText.Length()),
          m_nRead(converter.m_nReadPosition)
    {}

    void Run()
    {
        m_C.CheckLookups_();
        while (m_nRead < m_nLength) {
            Bytes chain;
            bool valid = false;
            const int p = NextChain(chain, valid);
            if (valid) {
                const unsigned char kinds = Private::KindsOf(chain.chars, chain.length);
                if (!Standalone(chain, kinds, p) && !DoubleCharModifier(chain, kinds, p))
                    SingleCharModifier(chain, kinds, p);
            } else {
                Text(m_nRead, p - m_nRead);
                // Invalid markup goes out as it stands, never transliterated.
                if (chain.length > 0)
                    Out(chain.chars, chain.length, kInvalidMarkupStyle, true);
            }
            m_nRead = p + chain.length;
            m_C.m_nReadPosition = m_nRead;
        }
    }

    // Position of the next "^" at or after the read position (the text's length when
    // there is none), with the chain that starts there.
    int NextChain(Bytes& chain, bool& valid)
    {
        const int n = m_nLength;
        const char* text = m_Text;
        const void* found =
            m_nRead < n ? std::memchr(text + m_nRead, '^', static_cast<size_t>(n - m_nRead)) : nullptr;
        if (!found) {
            chain = Bytes{nullptr, 0};
            valid = false;
            return n;
        }
        const int p = static_cast<int>(static_cast<const char*>(found) - text);
        const int length = n - p < 3 ? n - p : 3;
        chain = Bytes{text + p, length};
        const unsigned char kinds = Private::KindsOf(text + p, length);
        valid = IsValid(text + p, length, kinds);

        // Inside a Greek passage two codes after a letter form one six-byte chain,
        // their codes in byte order, so that either order finds the one table key.
        if (valid && p > m_nRead && p + 3 < n && text[p + 3] == '^' &&
            (kinds & (Private::kStandalone | Private::kModifier)) == Private::kModifier && InGreek()) {
            const char* second = text + p + 3;
            const int secondLength = n - p - 3 < 3 ? n - p - 3 : 3;
            const unsigned char secondKinds = Private::KindsOf(second, secondLength);
            if (!(secondKinds & Private::kStandalone) && IsValid(second, secondLength, secondKinds)) {
                if (Textura::StrCompareBinary(text + p, length, second, secondLength) > 0) {
                    char* swapped = m_C.m_SwappedChain;
                    std::memcpy(swapped, second, static_cast<size_t>(secondLength));
                    std::memcpy(swapped + secondLength, text + p, static_cast<size_t>(length));
                    chain = Bytes{swapped, secondLength + length};
                } else {
                    chain.length = length + secondLength;
                }
            }
        }
        return p;
    }

    [[gnu::always_inline]] bool Standalone(Bytes chain, unsigned char kinds, int pos)
    {
        if (!(kinds & Private::kStandalone))
            return false;
        Text(m_nRead, pos - m_nRead);
        if (Private::IsChain(chain.chars, chain.length, "^ma") && m_C.m_FontModifiers.IsEmpty())
            Out(chain.chars, chain.length, kInvalidMarkupStyle, true);
        if (RefreshFontModifiers(chain, kinds))
            return true;
        const int start = Position();
        if (Private::IsChain(chain.chars, chain.length, "^BG")) {
            // Encoded once per converter: the description never changes.
            if (m_C.m_StandaloneBG.IsEmpty())
                m_C.m_StandaloneBG = m_C.EncodeWideChar("\\u936;");
            OutValue(m_C.m_StandaloneBG, Style());
        } else if (Private::IsChain(chain.chars, chain.length, "^pp")) {
            const char sectionSign = static_cast<char>(0xA7);
            Out(&sectionSign, 1, Style(), false);
        }
        Record(start, chain);
        return true;
    }

    [[gnu::always_inline]] bool DoubleCharModifier(Bytes chain, unsigned char kinds, int pos)
    {
        const int d = pos - m_nRead;
        if (!(kinds & Private::kDoubleLetter) || d <= 1)
            return false;
        return Mapped(BTextConverterBase::kLatinDoubleCombinedTable, KeyOf(pos, 2, chain), d - 2);
    }

    [[gnu::always_inline]] void SingleCharModifier(Bytes chain, unsigned char kinds, int pos)
    {
        const int d = pos - m_nRead;
        if (d == 0)
            return; // no base character: the code is dropped
        const Bytes key = KeyOf(pos, 1, chain);
        bool done;
        if (InGreek())
            done = Mapped(BTextConverterBase::kGreekCombinedTable, key, d - 1);
        else
            done = LatinCombined(key, d - 1) || Diacritic(chain, kinds, d);
        if (!done)
            Text(m_nRead, d - 1); // base character and code dropped
    }

    [[gnu::always_inline]] bool Mapped(int table, Bytes key, int count)
    {
        const StringA* value = LookUp(table, key);
        if (!value)
            return false;
        Text(m_nRead, count);
        const int start = Position();
        OutValue(*value, Style());
        Record(start, key);
        return true;
    }

    [[gnu::always_inline]] bool LatinCombined(Bytes key, int count)
    {
        const StringA* value = LookUp(BTextConverterBase::kLatinCombinedTable, key);
        if (!value)
            return false;
        if (!value->IsEmpty()) {
            Text(m_nRead, count);
            const int start = Position();
            OutValue(*value, Style());
            Record(start, key);
            return true;
        }
        // An emptied value (plain text): the base character stands for the whole key.
        const void* caret = std::memchr(key.chars, '^', static_cast<size_t>(key.length));
        if (!caret)
            return false;
        const int baseLength = static_cast<int>(static_cast<const char*>(caret) - key.chars);
        Text(m_nRead, count);
        const int start = Position();
        Out(key.chars, baseLength, Style(), true);
        Record(start, key);
        return true;
    }

    [[gnu::always_inline]] bool Diacritic(Bytes chain, unsigned char kinds, int count)
    {
        const StringA* value = LookUp(BTextConverterBase::kDiacriticTable, chain);
        if (!value)
            return false;
        if (kinds & Private::kPrefixed) {
            if (count > 1)
                Text(m_nRead, count - 1);
            OutValue(*value, Style());
            Text(m_nRead + count - 1, 1);
        } else {
            Text(m_nRead, count);
            OutValue(*value, Style());
        }
        return true;
    }

    [[gnu::always_inline]] bool RefreshFontModifiers(Bytes chain, unsigned char kinds)
    {
        if (Private::IsChain(chain.chars, chain.length, "^ma")) {
            const int n = m_C.m_FontModifiers.Length();
            if (n > 0) {
                const int slot = Private::LetterSlot(m_C.m_FontModifiers[n - 1]);
                if (slot >= 0)
                    --m_C.m_ModifierCounts[slot];
                m_C.m_FontModifiers.ReAlloc(n - 1);
            }
            return true;
        }
        const int slot = (kinds >> Private::kLetterShift) - 1;
        if (slot < 0)
            return false;
        m_C.m_FontModifiers += Private::kModifierLetters[slot];
        ++m_C.m_ModifierCounts[slot];
        return true;
    }

    // `count` input bytes from `start` as running text.
    [[gnu::always_inline]] void Text(int start, int count)
    {
        if (count <= 0)
            return;
        if (InGreek())
            GreekText(m_Text + start, count, Style());
        else
            Out(m_Text + start, count, Style(), true);
    }

    [[gnu::always_inline]] void GreekText(const char* text, int n, BTextStyle style)
    {
        for (int i = 0; i < n; ++i) {
            if (const StringA* value = LookUp(BTextConverterBase::kGreekCharTable, Bytes{text + i, 1}))
                OutValue(*value, style);
            else
                Out(text + i, 1, style, true);
        }
    }

private:
    bool IsValid(const char* chain, int length, unsigned char kinds) const
    {
        if (m_C.m_ValidCodes.IsEmpty())
            return (kinds & (Private::kStandalone | Private::kModifier)) != 0;
        return m_C.IsChainValid_(chain, length);
    }

    bool InGreek() const { return m_C.m_ModifierCounts[3] > 0; }
    BTextStyle Style() const
    {
        return (m_C.m_ModifierCounts[0] > 0 ? 1 : 0) + (m_C.m_ModifierCounts[1] > 0 ? 2 : 0) +
               (m_C.m_ModifierCounts[2] > 0 ? 4 : 0);
    }

    // A converter whose own file walks it may take the output in line (WalkText_,
    // WalkBytes_); any other takes it through the output operations.
    void Out(const char* bytes, int n, BTextStyle style, bool encode)
    {
        if constexpr (requires { m_C.WalkText_(bytes, n); })
            m_C.WalkText_(bytes, n);
        else if constexpr (requires { m_C.WalkText_(bytes, n, style, encode); })
            m_C.WalkText_(bytes, n, style, encode);
        else
            m_C.FlushText2Stream(Textura::LightStringT<char>(bytes, n), style, encode);
    }
    void OutValue(const StringA& value, BTextStyle style)
    {
        if constexpr (requires { m_C.WalkBytes_(value.c_str(), 0); })
            m_C.WalkBytes_(value.c_str(), value.Length());
        else if constexpr (requires { m_C.WalkBytes_(value.c_str(), 0, style); })
            m_C.WalkBytes_(value.c_str(), value.Length(), style);
        else
            m_C.FlushBytes2Stream(value, style, false);
    }
    int Position() const { return m_C.GetOutputPosition_(); }

    // The key of `chain` at `pos` with the `letters` input bytes before it: in place
    // where the chain is the text at `pos` (it is not for two Greek codes read in
    // the other order, nor for a chain a caller passes).
    Bytes KeyOf(int pos, int letters, Bytes chain)
    {
        const char* at = m_Text + pos;
        if (chain.chars == at)
            return Bytes{at - letters, letters + chain.length};
        return m_C.JoinKey_(at - letters, letters, chain);
    }

    const StringA* LookUp(int table, Bytes key)
    {
        if (key.length < 1 || key.length > 7) [[unlikely]]
            return m_C.FindInTable_(table, key);
        const std::uint64_t packed = Private::PackKey(table, key.chars, key.length);
        BTextConverterBase::Lookup_& slot =
            m_C.m_pLookups[(packed * 0x9E3779B97F4A7C15ULL) >> (64 - BTextConverterBase::kLookupBits)];
        if (slot.key != packed) [[unlikely]] {
            slot.key = packed;
            slot.value = m_C.FindInTable_(table, key);
        }
        return slot.value;
    }

    // The chain that produced the output from `start` on, when there is any: a key
    // within the text is kept as its place there; one put together is copied.
    void Record(int start, Bytes key)
    {
        if (Position() <= start)
            return;
        if (!(m_Text && key.chars >= m_Text && key.chars + key.length <= m_Text + m_nLength)) [[unlikely]] {
            m_C.RecordJoinedKey_(start, key);
            return;
        }
        if (m_C.m_nReplacements == m_C.m_Replacements.Count()) [[unlikely]]
            m_C.GrowReplacements_();
        BTextConverterBase::Replacement& r = m_C.m_Replacements.GetData()[m_C.m_nReplacements++];
        r.start = start;
        r.keyOffset = static_cast<int>(key.chars - m_Text);
        r.keyLength = key.length;
    }

    Converter& m_C;
    const char* const m_Text;
    const int m_nLength;
    int m_nRead;
};

} // namespace KelmarDef_BText
