// Reading B-text: the chain vocabulary, the open switches and the walk that turns a
// text into output calls.
#include <KelmarDef_BText.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace KelmarDef_BText {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

constexpr const char* kModifierCodes[] = {
    "^B0", "^B1", "^B2", "^B3", "^B4", "^B5", "^B8", "^B9", "^BA", "^BB", "^BC", "^BD", "^BE",
    "^BF", "^BI", "^BJ", "^BK", "^BL", "^BM", "^BN", "^BP", "^BR", "^BS", "^BT", "^BU", "^BV",
    "^BX", "^OE", "^G0", "^G1", "^G2", "^G3", "^G4", "^G5", "^G6", "^G7", "^G8"};

constexpr char kModifierLetters[] = {'B', 'I', 'K', 'G'};

int LetterSlot(char letter)
{
    for (int i = 0; i < 4; ++i)
        if (kModifierLetters[i] == letter)
            return i;
    return -1;
}

bool IsChain(const char* chain, int length, const char* literal)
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

constexpr const char* kStandaloneCodes[] = {"^ma", "^fe", "^ku", "^gr", "^ka", "^BG", "^pp"};
constexpr const char* kPrefixedCodes[] = {"^BT"};
constexpr const char* kDoubleLetterCodes[] = {"^BR", "^BD", "^BS", "^BE"};
struct Switch
{
    const char* chain;
    char letter;
};
constexpr Switch kSwitches[] = {{"^fe", 'B'}, {"^ku", 'I'}, {"^gr", 'G'}, {"^ka", 'K'}};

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
    for (const Switch& s : kSwitches) {
        int slot = 0;
        while (kModifierLetters[slot] != s.letter)
            ++slot;
        table.kinds[ChainIndex(s.chain)] |= static_cast<unsigned char>((slot + 1) << kLetterShift);
    }
    return table;
}

constexpr ChainKindTable kChainKinds = MakeChainKinds();

// The kinds of the chain of `length` bytes at `chain`; 0 for one that is not three
// bytes from a "^".
unsigned char KindsOf(const char* chain, int length)
{
    if (length != 3 || chain[0] != '^')
        return 0;
    return kChainKinds.kinds[ChainIndex(chain)];
}

// The value of `key` in a mapping table, in place; null for an absent key.
template <class Map, class Key>
const StringA* FindValue(const Map& map, const Key& key)
{
    typename Map::Pair* present;
    return map.GetList().Find(key, present) ? &present->second : nullptr;
}

// A key of 1 to 7 bytes and its table as one word: the bytes from the lowest on,
// the table and the length in the top byte, which is never 0. Reads no byte outside
// the key; the overlapping reads put the same bytes in the same places.
std::uint64_t PackKey(int table, const char* key, int length)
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

} // namespace

BTextConverterBase::BTextConverterBase()
{
    for (const Switch& s : kSwitches)
        m_FontModifierMap.Set(s.chain, s.letter);
    for (const char* chain : kStandaloneCodes)
        m_StandaloneChains.Add(chain);
    for (const char* chain : kPrefixedCodes)
        m_PrefixedMarks.Add(chain);
    for (const char* code : kModifierCodes)
        m_ModifierChains.Add(code);
}

BTextConverterBase::~BTextConverterBase() = default;

void BTextConverterBase::SetValidCodes(vosk::IteratorT_<StringW> codes)
{
    m_ValidCodes.RemoveAll();
    for (; !codes.AtEnd(); codes.Next())
        m_ValidCodes.Add(StringW(u"^") + codes.c_At());
}

void BTextConverterBase::Init(const StringA& text)
{
    m_FontModifiers.Empty();
    for (int& count : m_ModifierCounts)
        count = 0;
    m_nReadPosition = 0;
    m_InputText = text;
    m_OutputBuffer.Empty();
    m_Replacements.Empty();
    m_ReplacementKeys.Empty();
    m_bReplaceMapCurrent = false;
}

const BTextConverterBase::ReplaceMap& BTextConverterBase::GetReplaceMap() const
{
    if (!m_bReplaceMapCurrent) {
        m_ReplaceMap.RemoveAll();
        for (int i = 0; i < m_Replacements.Count(); ++i) {
            const Replacement& r = m_Replacements[i];
            const char* key = r.keyOffset >= 0 ? m_InputText.c_str() + r.keyOffset
                                               : m_ReplacementKeys.c_str() + (-1 - r.keyOffset);
            m_ReplaceMap.Set(r.start, StringW(StringA(key, r.keyLength)));
        }
        m_bReplaceMapCurrent = true;
    }
    return m_ReplaceMap;
}

bool BTextConverterBase::HasModifier_(char letter) const
{
    const int slot = LetterSlot(letter);
    return slot >= 0 && m_ModifierCounts[slot] > 0;
}

BTextStyle BTextConverterBase::GetStyle() const
{
    return (HasModifier_('B') ? 1 : 0) + (HasModifier_('I') ? 2 : 0) + (HasModifier_('K') ? 4 : 0);
}

bool BTextConverterBase::RefreshFontModifiers(const StringA& chain)
{
    return RefreshFontModifiers_(Bytes_{chain.c_str(), chain.Length()});
}

bool BTextConverterBase::RefreshFontModifiers_(Bytes_ chain)
{
    if (IsChain(chain.chars, chain.length, "^ma")) {
        const int n = m_FontModifiers.Length();
        if (n > 0) {
            const int slot = LetterSlot(m_FontModifiers[n - 1]);
            if (slot >= 0)
                --m_ModifierCounts[slot];
            m_FontModifiers.ReAlloc(n - 1);
        }
        return true;
    }
    const int slot = (KindsOf(chain.chars, chain.length) >> kLetterShift) - 1;
    if (slot < 0)
        return false;
    m_FontModifiers += kModifierLetters[slot];
    ++m_ModifierCounts[slot];
    return true;
}

bool BTextConverterBase::IsChainValid(const StringA& chain) const
{
    return IsChainValid_(chain.c_str(), chain.Length());
}

bool BTextConverterBase::IsChainValid_(const char* chain, int length) const
{
    if (m_ValidCodes.IsEmpty())
        return (KindsOf(chain, length) & (kStandalone | kModifier)) != 0;
    return m_ValidCodes.Contains(StringW(StringA(chain, length)));
}

bool BTextConverterBase::IsDiacriticChar(const StringA& chain) const
{
    return m_DiacriticCharMapping.Contains(chain);
}

// ---- looking values up ---------------------------------------------------------------

// The tables keep their values in place: a value set again is seen where it is, and
// only a key added can make a remembered absence wrong. Keys are never removed, so
// the tables' sizes tell when that happened.
void BTextConverterBase::CheckLookups_()
{
    const int sizes = m_GreekCharMapping.GetCount() + m_GreekCombinedCharMapping.GetCount() +
                      m_DiacriticCharMapping.GetCount() + m_LatinCombinedCharMapping.GetCount() +
                      m_LatinDoubleCombinedCharMapping.GetCount();
    if (sizes == m_nLookupSizes)
        return;
    m_nLookupSizes = sizes;
    if (m_pLookups)
        std::memset(m_pLookups.get(), 0, sizeof(Lookup_) * kLookups);
}

const StringA* BTextConverterBase::LookUp_(int table, Bytes_ key)
{
    if (key.length < 1 || key.length > 7) [[unlikely]]
        return FindInTable_(table, key);
    const std::uint64_t packed = PackKey(table, key.chars, key.length);
    if (!m_pLookups) [[unlikely]]
        m_pLookups = std::make_unique<Lookup_[]>(kLookups);
    Lookup_& slot = m_pLookups[(packed * 0x9E3779B97F4A7C15ULL) >> (64 - kLookupBits)];
    if (slot.key != packed) {
        slot.key = packed;
        slot.value = FindInTable_(table, key);
    }
    return slot.value;
}

const StringA* BTextConverterBase::FindInTable_(int table, Bytes_ key)
{
    if (table == kGreekCharTable)
        return key.length == 1 ? FindValue(m_GreekCharMapping, key.chars[0]) : nullptr;
    const StringMapping* maps[] = {nullptr, &m_GreekCombinedCharMapping, &m_DiacriticCharMapping,
                                   &m_LatinCombinedCharMapping, &m_LatinDoubleCombinedCharMapping};
    m_Key.Copy(key.chars, key.length);
    return FindValue(*maps[table], m_Key);
}

// ---- the walk --------------------------------------------------------------------------

int BTextConverterBase::GetControlChain(StringA& chain, bool& valid)
{
    Bytes_ bytes;
    const int p = NextChain_(bytes, valid);
    chain.Copy(bytes.chars, bytes.length);
    return p;
}

int BTextConverterBase::NextChain_(Bytes_& chain, bool& valid)
{
    const int n = m_InputText.Length();
    const char* text = m_InputText.c_str();
    const void* found = m_nReadPosition < n ? std::memchr(text + m_nReadPosition, '^',
                                                          static_cast<size_t>(n - m_nReadPosition))
                                            : nullptr;
    if (!found) {
        chain = Bytes_{nullptr, 0};
        valid = false;
        return n;
    }
    const int p = static_cast<int>(static_cast<const char*>(found) - text);
    const int length = n - p < 3 ? n - p : 3;
    chain = Bytes_{text + p, length};
    valid = IsChainValid_(text + p, length);

    // Inside a Greek passage two codes after a letter form one six-byte chain, their
    // codes in byte order, so that either order finds the one table key.
    if (valid && p > m_nReadPosition && p + 3 < n && text[p + 3] == '^' &&
        (KindsOf(text + p, length) & (kStandalone | kModifier)) == kModifier && HasModifier_('G')) {
        const char* second = text + p + 3;
        const int secondLength = n - p - 3 < 3 ? n - p - 3 : 3;
        if (!(KindsOf(second, secondLength) & kStandalone) && IsChainValid_(second, secondLength)) {
            if (Textura::StrCompareBinary(text + p, length, second, secondLength) > 0) {
                std::memcpy(m_SwappedChain, second, static_cast<size_t>(secondLength));
                std::memcpy(m_SwappedChain + secondLength, text + p, static_cast<size_t>(length));
                chain = Bytes_{m_SwappedChain, secondLength + length};
            } else {
                chain.length = length + secondLength;
            }
        }
    }
    return p;
}

void BTextConverterBase::WriteBody()
{
    CheckLookups_();
    const int n = m_InputText.Length();
    while (m_nReadPosition < n) {
        Bytes_ chain;
        bool valid = false;
        const int p = NextChain_(chain, valid);
        if (valid) {
            if (!ProcessStandalone_(chain, p) && !ProcessDoubleCharModifier_(chain, p))
                ProcessSingleCharModifier_(chain, p);
        } else {
            FlushText2Stream(m_nReadPosition, p - m_nReadPosition);
            // Invalid markup goes out as it stands, never transliterated.
            if (chain.length > 0)
                FlushText2Stream(Textura::LightStringT<char>(chain.chars, chain.length), kInvalidMarkupStyle,
                                 true);
        }
        m_nReadPosition = p + chain.length;
    }
}

// A key within the text is kept as its place there; one put together (two Greek
// codes read in the other order, a key a caller made) is copied.
void BTextConverterBase::RecordReplacement_(int start, Bytes_ key)
{
    if (GetOutputPosition_() <= start)
        return;
    const char* text = m_InputText.c_str();
    if (text && key.chars >= text && key.chars + key.length <= text + m_InputText.Length()) {
        m_Replacements.Add(Replacement{start, static_cast<int>(key.chars - text), key.length});
        return;
    }
    m_Replacements.Add(Replacement{start, -1 - m_ReplacementKeys.Length(), key.length});
    m_ReplacementKeys += Textura::LightStringT<char>(key.chars, key.length);
}

void BTextConverterBase::ProcessStandaloneChain(const StringA& chain, int pos, bool& handled)
{
    CheckLookups_();
    handled = ProcessStandalone_(Bytes_{chain.c_str(), chain.Length()}, pos);
}

bool BTextConverterBase::ProcessStandalone_(Bytes_ chain, int pos)
{
    if (!(KindsOf(chain.chars, chain.length) & kStandalone))
        return false;
    FlushText2Stream(m_nReadPosition, pos - m_nReadPosition);
    if (IsChain(chain.chars, chain.length, "^ma") && m_FontModifiers.IsEmpty())
        FlushText2Stream(Textura::LightStringT<char>(chain.chars, chain.length), kInvalidMarkupStyle, true);
    if (RefreshFontModifiers_(chain))
        return true;
    const int start = GetOutputPosition_();
    if (IsChain(chain.chars, chain.length, "^BG")) {
        // Encoded once per converter: the description never changes.
        if (m_StandaloneBG.IsEmpty())
            m_StandaloneBG = EncodeWideChar("\\u936;");
        FlushBytes2Stream(m_StandaloneBG, GetStyle(), false);
    } else if (IsChain(chain.chars, chain.length, "^pp")) {
        const char sectionSign = static_cast<char>(0xA7);
        FlushText2Stream(Textura::LightStringT<char>(&sectionSign, 1), GetStyle(), false);
    }
    RecordReplacement_(start, chain);
    return true;
}

// The key of `chain` at `pos` with the `letters` input bytes before it: in place
// where the chain is the text at `pos` (it is not for two Greek codes read in the
// other order, nor for a chain a caller passes).
BTextConverterBase::Bytes_ BTextConverterBase::KeyOf_(int pos, int letters, Bytes_ chain)
{
    const char* at = m_InputText.c_str() + pos;
    if (chain.chars == at)
        return Bytes_{at - letters, letters + chain.length};
    m_KeyOfChain.Copy(at - letters, letters);
    m_KeyOfChain += Textura::LightStringT<char>(chain.chars, chain.length);
    return Bytes_{m_KeyOfChain.c_str(), m_KeyOfChain.Length()};
}

void BTextConverterBase::ProcessDoubleCharModifierChain(const StringA& chain, int pos, bool& handled)
{
    CheckLookups_();
    handled = ProcessDoubleCharModifier_(Bytes_{chain.c_str(), chain.Length()}, pos);
}

bool BTextConverterBase::ProcessDoubleCharModifier_(Bytes_ chain, int pos)
{
    const int d = pos - m_nReadPosition;
    if (!(KindsOf(chain.chars, chain.length) & kDoubleLetter) || d <= 1)
        return false;
    return ProcessMapped_(kLatinDoubleCombinedTable, KeyOf_(pos, 2, chain), d - 2);
}

void BTextConverterBase::ProcessSingleCharModifierChain(const StringA& chain, int pos, bool&)
{
    CheckLookups_();
    ProcessSingleCharModifier_(Bytes_{chain.c_str(), chain.Length()}, pos);
}

void BTextConverterBase::ProcessSingleCharModifier_(Bytes_ chain, int pos)
{
    const int d = pos - m_nReadPosition;
    if (d == 0)
        return; // no base character: the code is dropped
    const Bytes_ key = KeyOf_(pos, 1, chain);
    bool done;
    if (HasModifier_('G'))
        done = ProcessMapped_(kGreekCombinedTable, key, d - 1);
    else
        done = ProcessLatinCombined_(key, d - 1) || ProcessDiacritic_(chain, d);
    if (!done)
        FlushText2Stream(m_nReadPosition, d - 1); // base character and code dropped
}

bool BTextConverterBase::ProcessGreekCombinedChars(const StringA& key, int count)
{
    CheckLookups_();
    return ProcessMapped_(kGreekCombinedTable, Bytes_{key.c_str(), key.Length()}, count);
}

bool BTextConverterBase::ProcessLatinDoubleCombinedChars(const StringA& key, int count)
{
    CheckLookups_();
    return ProcessMapped_(kLatinDoubleCombinedTable, Bytes_{key.c_str(), key.Length()}, count);
}

bool BTextConverterBase::ProcessMapped_(int table, Bytes_ key, int count)
{
    const StringA* value = LookUp_(table, key);
    if (!value)
        return false;
    FlushText2Stream(m_nReadPosition, count);
    const int start = GetOutputPosition_();
    FlushBytes2Stream(*value, GetStyle(), false);
    RecordReplacement_(start, key);
    return true;
}

bool BTextConverterBase::ProcessLatinCombinedChars(const StringA& key, int count)
{
    CheckLookups_();
    return ProcessLatinCombined_(Bytes_{key.c_str(), key.Length()}, count);
}

bool BTextConverterBase::ProcessLatinCombined_(Bytes_ key, int count)
{
    const StringA* value = LookUp_(kLatinCombinedTable, key);
    if (!value)
        return false;
    if (!value->IsEmpty()) {
        FlushText2Stream(m_nReadPosition, count);
        const int start = GetOutputPosition_();
        FlushBytes2Stream(*value, GetStyle(), false);
        RecordReplacement_(start, key);
        return true;
    }
    // An emptied value (plain text): the base character stands for the whole key.
    const void* caret = std::memchr(key.chars, '^', static_cast<size_t>(key.length));
    if (!caret)
        return false;
    const int baseLength = static_cast<int>(static_cast<const char*>(caret) - key.chars);
    FlushText2Stream(m_nReadPosition, count);
    const int start = GetOutputPosition_();
    FlushText2Stream(Textura::LightStringT<char>(key.chars, baseLength), GetStyle(), true);
    RecordReplacement_(start, key);
    return true;
}

bool BTextConverterBase::ProcessDiacriticChars(const StringA& chain, int count)
{
    CheckLookups_();
    return ProcessDiacritic_(Bytes_{chain.c_str(), chain.Length()}, count);
}

bool BTextConverterBase::ProcessDiacritic_(Bytes_ chain, int count)
{
    const StringA* value = LookUp_(kDiacriticTable, chain);
    if (!value)
        return false;
    if (KindsOf(chain.chars, chain.length) & kPrefixed) {
        if (count > 1)
            FlushText2Stream(m_nReadPosition, count - 1);
        FlushBytes2Stream(*value, GetStyle(), false);
        FlushText2Stream(m_nReadPosition + count - 1, 1);
    } else {
        FlushText2Stream(m_nReadPosition, count);
        FlushBytes2Stream(*value, GetStyle(), false);
    }
    return true;
}

void BTextConverterBase::FlushText2Stream(int start, int count)
{
    if (count <= 0)
        return;
    const Textura::LightStringT<char> text(m_InputText.c_str() + start, count);
    if (HasModifier_('G'))
        FlushGreekText2Stream_(text.c_str(), count, GetStyle());
    else
        FlushText2Stream(text, GetStyle(), true);
}

void BTextConverterBase::FlushGreekText2Stream(const Textura::LightStringT<char>& text, BTextStyle style)
{
    CheckLookups_();
    FlushGreekText2Stream_(text.c_str(), text.Length(), style);
}

void BTextConverterBase::FlushGreekText2Stream_(const char* text, int n, BTextStyle style)
{
    for (int i = 0; i < n; ++i) {
        if (const StringA* value = LookUp_(kGreekCharTable, Bytes_{text + i, 1}))
            FlushBytes2Stream(*value, style, false);
        else
            FlushText2Stream(Textura::LightStringT<char>(text + i, 1), style, true);
    }
}

void Delete_BText2RtfConverter(const BTextConverterBase* converter)
{
    delete converter;
}

// ---- descriptions of the marks ----------------------------------------------------

StringW GetCharDescription(const StringW& code)
{
    struct Description
    {
        const char16_t* code;
        const char16_t* text;
    };
    static constexpr Description kDescriptions[] = {
        {u"^B0", u"...aigu"},
        {u"^BJ", u"...Ain nachgestellt"},
        {u"^BT", u"...Ain vorgestellt"},
        {u"^B8", u"...Cedillenhäkchen"},
        {u"^B4", u"...Droppelpunkt oben"},
        {u"^B1", u"...grave"},
        {u"^BP", u"...Häkchen unten (litauisch)"},
        {u"^OE", u"...Halbkreis oben"},
        {u"^BG", u"...Hamza"},
        {u"^B9", u"... Kreis oben"},
        {u"^BK", u"...Punkt oben"},
        {u"^BL", u"...Punkt unten"},
        {u"^BF", u"...Strich oben"},
        {u"^BM", u"... Strich unten"},
        {u"^B2", u"...Tete"},
        {u"^B5", u"...Tilde oben"},
        {u"^B3", u"...umgekehrtes Häkchen oben"},
    };
    for (const Description& d : kDescriptions) {
        if (code.Length() == 3 && std::memcmp(code.c_str(), d.code, 3 * sizeof(char16_t)) == 0)
            return StringW(d.text);
    }
    return StringW();
}

} // namespace KelmarDef_BText
