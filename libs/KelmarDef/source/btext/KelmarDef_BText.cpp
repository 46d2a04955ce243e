// Reading B-text: the chain vocabulary, the open switches and the walk that turns a
// text into output calls.
#include <KelmarDef_BText.h>

#include <cstring>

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

bool IsChain(const StringA& chain, const char* literal)
{
    return chain.Length() == 3 && std::memcmp(chain.c_str(), literal, 3) == 0;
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

unsigned char KindsOf(const StringA& chain)
{
    return KindsOf(chain.c_str(), chain.Length());
}

// The value of `key` in a mapping table, in place; null for an absent key.
template <class Map, class Key>
const StringA* FindValue(const Map& map, const Key& key)
{
    typename Map::Pair* present;
    return map.GetList().Find(key, present) ? &present->second : nullptr;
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
            m_ReplaceMap.Set(r.start, StringW(StringA(m_ReplacementKeys.c_str() + r.keyOffset, r.keyLength)));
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
    if (IsChain(chain, "^ma")) {
        const int n = m_FontModifiers.Length();
        if (n > 0) {
            const int slot = LetterSlot(m_FontModifiers[n - 1]);
            if (slot >= 0)
                --m_ModifierCounts[slot];
            m_FontModifiers.ReAlloc(n - 1);
        }
        return true;
    }
    const int slot = (KindsOf(chain) >> kLetterShift) - 1;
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

int BTextConverterBase::GetControlChain(StringA& chain, bool& valid)
{
    const int n = m_InputText.Length();
    const char* text = m_InputText.c_str();
    const void* found = m_nReadPosition < n ? std::memchr(text + m_nReadPosition, '^',
                                                          static_cast<size_t>(n - m_nReadPosition))
                                            : nullptr;
    if (!found) {
        chain.Empty();
        valid = false;
        return n;
    }
    // The copy below sets the chain whole: it is not emptied first.
    const int p = static_cast<int>(static_cast<const char*>(found) - text);
    const int length = n - p < 3 ? n - p : 3;
    chain.Copy(text + p, length);
    valid = IsChainValid_(text + p, length);

    // Inside a Greek passage two codes after a letter form one six-byte chain, their
    // codes in byte order, so that either order finds the one table key.
    if (valid && p > m_nReadPosition && p + 3 < n && text[p + 3] == '^' &&
        (KindsOf(text + p, length) & (kStandalone | kModifier)) == kModifier && HasModifier_('G')) {
        const char* second = text + p + 3;
        const int secondLength = n - p - 3 < 3 ? n - p - 3 : 3;
        if (!(KindsOf(second, secondLength) & kStandalone) && IsChainValid_(second, secondLength)) {
            if (Textura::StrCompareBinary(chain.c_str(), chain.Length(), second, secondLength) > 0) {
                chain.Copy(second, secondLength);
                chain += Textura::LightStringT<char>(text + p, length);
            } else {
                chain += Textura::LightStringT<char>(second, secondLength);
            }
        }
    }
    return p;
}

void BTextConverterBase::WriteBody()
{
    const int n = m_InputText.Length();
    StringA chain;
    while (m_nReadPosition < n) {
        bool valid = false;
        const int p = GetControlChain(chain, valid);
        if (valid) {
            bool handled = false;
            ProcessStandaloneChain(chain, p, handled);
            if (!handled)
                ProcessDoubleCharModifierChain(chain, p, handled);
            if (!handled)
                ProcessSingleCharModifierChain(chain, p, handled);
        } else {
            FlushText2Stream(m_nReadPosition, p - m_nReadPosition);
            // Invalid markup goes out as it stands, never transliterated.
            if (!chain.IsEmpty())
                FlushText2Stream(chain, kInvalidMarkupStyle, true);
        }
        m_nReadPosition = p + chain.Length();
    }
}

void BTextConverterBase::RecordReplacement_(int start, const StringA& chain)
{
    if (GetOutputPosition_() > start) {
        m_Replacements.Add(Replacement{start, m_ReplacementKeys.Length(), chain.Length()});
        m_ReplacementKeys += chain;
    }
}

void BTextConverterBase::ProcessStandaloneChain(const StringA& chain, int pos, bool& handled)
{
    handled = (KindsOf(chain) & kStandalone) != 0;
    if (!handled)
        return;
    FlushText2Stream(m_nReadPosition, pos - m_nReadPosition);
    if (IsChain(chain, "^ma") && m_FontModifiers.IsEmpty())
        FlushText2Stream(chain, kInvalidMarkupStyle, true);
    if (RefreshFontModifiers(chain))
        return;
    const int start = GetOutputPosition_();
    if (IsChain(chain, "^BG")) {
        // Encoded once per converter: the description never changes.
        if (m_StandaloneBG.IsEmpty())
            m_StandaloneBG = EncodeWideChar("\\u936;");
        FlushBytes2Stream(m_StandaloneBG, GetStyle(), false);
    } else if (IsChain(chain, "^pp")) {
        const char sectionSign = static_cast<char>(0xA7);
        FlushText2Stream(Textura::LightStringT<char>(&sectionSign, 1), GetStyle(), false);
    }
    RecordReplacement_(start, chain);
}

// The key of `chain` at `pos` with the `letters` input bytes before it: copied in
// one piece where the chain is the text at `pos` (it is not for two Greek codes read
// in the other order).
void BTextConverterBase::SetKey_(int pos, int letters, const StringA& chain)
{
    const char* at = m_InputText.c_str() + pos;
    const int n = chain.Length();
    if (n <= m_InputText.Length() - pos && std::memcmp(at, chain.c_str(), static_cast<size_t>(n)) == 0) {
        m_Key.Copy(at - letters, letters + n);
        return;
    }
    m_Key.Copy(at - letters, letters);
    m_Key += chain;
}

void BTextConverterBase::ProcessDoubleCharModifierChain(const StringA& chain, int pos, bool& handled)
{
    const int d = pos - m_nReadPosition;
    handled = (KindsOf(chain) & kDoubleLetter) != 0 && d > 1;
    if (!handled)
        return;
    SetKey_(pos, 2, chain);
    handled = ProcessLatinDoubleCombinedChars(m_Key, d - 2);
}

void BTextConverterBase::ProcessSingleCharModifierChain(const StringA& chain, int pos, bool&)
{
    const int d = pos - m_nReadPosition;
    if (d == 0)
        return; // no base character: the code is dropped
    SetKey_(pos, 1, chain);
    bool done;
    if (HasModifier_('G'))
        done = ProcessGreekCombinedChars(m_Key, d - 1);
    else
        done = ProcessLatinCombinedChars(m_Key, d - 1) || ProcessDiacriticChars(chain, d);
    if (!done)
        FlushText2Stream(m_nReadPosition, d - 1); // base character and code dropped
}

bool BTextConverterBase::ProcessGreekCombinedChars(const StringA& key, int count)
{
    const StringA* value = FindValue(m_GreekCombinedCharMapping, key);
    if (!value)
        return false;
    FlushText2Stream(m_nReadPosition, count);
    const int start = GetOutputPosition_();
    FlushBytes2Stream(*value, GetStyle(), false);
    RecordReplacement_(start, key);
    return true;
}

bool BTextConverterBase::ProcessLatinDoubleCombinedChars(const StringA& key, int count)
{
    const StringA* value = FindValue(m_LatinDoubleCombinedCharMapping, key);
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
    const StringA* value = FindValue(m_LatinCombinedCharMapping, key);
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
    const void* caret = std::memchr(key.c_str(), '^', static_cast<size_t>(key.Length()));
    if (!caret)
        return false;
    const int baseLength = static_cast<int>(static_cast<const char*>(caret) - key.c_str());
    FlushText2Stream(m_nReadPosition, count);
    const int start = GetOutputPosition_();
    FlushText2Stream(Textura::LightStringT<char>(key.c_str(), baseLength), GetStyle(), true);
    RecordReplacement_(start, key);
    return true;
}

bool BTextConverterBase::ProcessDiacriticChars(const StringA& chain, int count)
{
    const StringA* value = FindValue(m_DiacriticCharMapping, chain);
    if (!value)
        return false;
    if (KindsOf(chain) & kPrefixed) {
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
        FlushGreekText2Stream(text, GetStyle());
    else
        FlushText2Stream(text, GetStyle(), true);
}

void BTextConverterBase::FlushGreekText2Stream(const Textura::LightStringT<char>& text, BTextStyle style)
{
    for (int i = 0; i < text.Length(); ++i) {
        if (const StringA* value = FindValue(m_GreekCharMapping, text[i]))
            FlushBytes2Stream(*value, style, false);
        else
            FlushText2Stream(Textura::LightStringT<char>(text.c_str() + i, 1), style, true);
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
