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

bool IsDoubleLetterCode(const StringA& chain)
{
    return IsChain(chain, "^BR") || IsChain(chain, "^BD") || IsChain(chain, "^BS") || IsChain(chain, "^BE");
}

} // namespace

BTextConverterBase::BTextConverterBase()
{
    m_FontModifierMap.Set("^fe", 'B');
    m_FontModifierMap.Set("^ku", 'I');
    m_FontModifierMap.Set("^gr", 'G');
    m_FontModifierMap.Set("^ka", 'K');
    for (const char* chain : {"^ma", "^fe", "^ku", "^gr", "^ka", "^BG", "^pp"})
        m_StandaloneChains.Add(chain);
    m_PrefixedMarks.Add("^BT");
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
    m_bReplaceMapCurrent = false;
}

const BTextConverterBase::ReplaceMap& BTextConverterBase::GetReplaceMap() const
{
    if (!m_bReplaceMapCurrent) {
        m_ReplaceMap.RemoveAll();
        for (int i = 0; i < m_Replacements.Count(); ++i)
            m_ReplaceMap.Set(m_Replacements[i].first, StringW(m_Replacements[i].second));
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
    char letter;
    if (!m_FontModifierMap.Lookup(chain, letter))
        return false;
    m_FontModifiers += letter;
    const int slot = LetterSlot(letter);
    if (slot >= 0)
        ++m_ModifierCounts[slot];
    return true;
}

bool BTextConverterBase::IsChainValid(const StringA& chain) const
{
    if (m_ValidCodes.IsEmpty())
        return m_StandaloneChains.Contains(chain) || m_ModifierChains.Contains(chain);
    return m_ValidCodes.Contains(StringW(chain));
}

bool BTextConverterBase::IsDiacriticChar(const StringA& chain) const
{
    return m_DiacriticCharMapping.Contains(chain);
}

int BTextConverterBase::GetControlChain(StringA& chain, bool& valid)
{
    chain.Empty();
    const int n = m_InputText.Length();
    const char* text = m_InputText.c_str();
    const void* found = m_nReadPosition < n ? std::memchr(text + m_nReadPosition, '^',
                                                          static_cast<size_t>(n - m_nReadPosition))
                                            : nullptr;
    if (!found) {
        valid = false;
        return n;
    }
    const int p = static_cast<int>(static_cast<const char*>(found) - text);
    chain.Copy(text + p, n - p < 3 ? n - p : 3);
    valid = IsChainValid(chain);

    // Inside a Greek passage two codes after a letter form one six-byte chain, their
    // codes in byte order, so that either order finds the one table key.
    if (valid && p > m_nReadPosition && p + 3 < n && text[p + 3] == '^' &&
        !m_StandaloneChains.Contains(chain) && m_ModifierChains.Contains(chain) && HasModifier_('G')) {
        const StringA second(text + p + 3, n - p - 3 < 3 ? n - p - 3 : 3);
        if (!m_StandaloneChains.Contains(second) && IsChainValid(second)) {
            if (Textura::StrCompareBinary(chain.c_str(), chain.Length(), second.c_str(), second.Length()) > 0)
                chain = second + chain;
            else
                chain = chain + second;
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
    if (GetOutputPosition_() > start)
        m_Replacements.Add(vosk::PairT<int, StringA>(start, chain));
}

void BTextConverterBase::ProcessStandaloneChain(const StringA& chain, int pos, bool& handled)
{
    handled = m_StandaloneChains.Contains(chain);
    if (!handled)
        return;
    FlushText2Stream(m_nReadPosition, pos - m_nReadPosition);
    if (IsChain(chain, "^ma") && m_FontModifiers.IsEmpty())
        FlushText2Stream(chain, kInvalidMarkupStyle, true);
    if (RefreshFontModifiers(chain))
        return;
    const int start = GetOutputPosition_();
    if (IsChain(chain, "^BG")) {
        const StringA value = EncodeWideChar("\\u936;");
        FlushBytes2Stream(value, GetStyle(), false);
    } else if (IsChain(chain, "^pp")) {
        const char sectionSign = static_cast<char>(0xA7);
        FlushText2Stream(Textura::LightStringT<char>(&sectionSign, 1), GetStyle(), false);
    }
    RecordReplacement_(start, chain);
}

void BTextConverterBase::ProcessDoubleCharModifierChain(const StringA& chain, int pos, bool& handled)
{
    const int d = pos - m_nReadPosition;
    handled = IsDoubleLetterCode(chain) && d > 1;
    if (!handled)
        return;
    m_Key.Copy(m_InputText.c_str() + pos - 2, 2);
    m_Key += chain;
    handled = ProcessLatinDoubleCombinedChars(m_Key, d - 2);
}

void BTextConverterBase::ProcessSingleCharModifierChain(const StringA& chain, int pos, bool&)
{
    const int d = pos - m_nReadPosition;
    if (d == 0)
        return; // no base character: the code is dropped
    m_Key.Copy(m_InputText.c_str() + pos - 1, 1);
    m_Key += chain;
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
    StringA value;
    if (!m_GreekCombinedCharMapping.Lookup(key, value))
        return false;
    FlushText2Stream(m_nReadPosition, count);
    const int start = GetOutputPosition_();
    FlushBytes2Stream(value, GetStyle(), false);
    RecordReplacement_(start, key);
    return true;
}

bool BTextConverterBase::ProcessLatinDoubleCombinedChars(const StringA& key, int count)
{
    StringA value;
    if (!m_LatinDoubleCombinedCharMapping.Lookup(key, value))
        return false;
    FlushText2Stream(m_nReadPosition, count);
    const int start = GetOutputPosition_();
    FlushBytes2Stream(value, GetStyle(), false);
    RecordReplacement_(start, key);
    return true;
}

bool BTextConverterBase::ProcessLatinCombinedChars(const StringA& key, int count)
{
    StringA value;
    if (!m_LatinCombinedCharMapping.Lookup(key, value))
        return false;
    if (!value.IsEmpty()) {
        FlushText2Stream(m_nReadPosition, count);
        const int start = GetOutputPosition_();
        FlushBytes2Stream(value, GetStyle(), false);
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
    StringA value;
    if (!m_DiacriticCharMapping.Lookup(chain, value))
        return false;
    if (m_PrefixedMarks.Contains(chain)) {
        if (count > 1)
            FlushText2Stream(m_nReadPosition, count - 1);
        FlushBytes2Stream(value, GetStyle(), false);
        FlushText2Stream(m_nReadPosition + count - 1, 1);
    } else {
        FlushText2Stream(m_nReadPosition, count);
        FlushBytes2Stream(value, GetStyle(), false);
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
    StringA value;
    for (int i = 0; i < text.Length(); ++i) {
        if (m_GreekCharMapping.Lookup(text[i], value))
            FlushBytes2Stream(value, style, false);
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
