// Reading B-text: the chain vocabulary, the open switches and the walk that turns a
// text into output calls.
#include "btext/KelmarDef_BTextWalk.h"

#include <KelmarDef_BText.h>

#include <cstring>
#include <memory>

namespace KelmarDef_BText {
namespace {

using namespace Private;

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// The value of `key` in a mapping table, in place; null for an absent key.
template <class Map, class Key>
const StringA* FindValue(const Map& map, const Key& key)
{
    // Points into the table itself, so a value overwritten later is seen through the returned
    // pointer without a new search.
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

// Replaces the accepted codes. They arrive without the caret and are stored with it, so B0 becomes
// ^B0 and can be compared with a chain as it stands in the text. An empty iterator leaves the set
// empty, which makes IsChainValid_ fall back to the built-in vocabulary.
void BTextConverterBase::SetValidCodes(vosk::IteratorT_<StringW> codes)
{
    m_ValidCodes.RemoveAll();
    for (; !codes.AtEnd(); codes.Next())
        m_ValidCodes.Add(StringW(u"^") + codes.c_At());
}

// Resets what belongs to one text: open switches, read position, output and recorded replacements.
// The mapping tables and the valid codes are kept, and so is the room in m_Replacements, since
// only its count goes back to zero. The old replace map is merely marked stale and is rebuilt on
// demand.
void BTextConverterBase::Init(const StringA& text)
{
    m_FontModifiers.Empty();
    for (int& count : m_ModifierCounts)
        count = 0;
    m_nReadPosition = 0;
    m_InputText = text;
    m_OutputBuffer.Empty();
    m_nReplacements = 0;
    m_ReplacementKeys.Empty();
    m_bReplaceMapCurrent = false;
}

// Builds the map on the first request and then returns the stored one until it is marked stale.
// The records hold offsets rather than pointers, because the key buffer may move as it grows.
const BTextConverterBase::ReplaceMap& BTextConverterBase::GetReplaceMap() const
{
    if (!m_bReplaceMapCurrent) {
        m_ReplaceMap.RemoveAll();
        for (int i = 0; i < m_nReplacements; ++i) {
            const Replacement& r = m_Replacements[i];
            // A key offset of zero or more points into the input text; a negative one points into
            // m_ReplacementKeys, with -1 standing for position 0. An offset of -6 therefore means
            // position 5 there.
            const char* key = r.keyOffset >= 0 ? m_InputText.c_str() + r.keyOffset
                                               : m_ReplacementKeys.c_str() + (-1 - r.keyOffset);
            m_ReplaceMap.Set(r.start, StringW(StringA(key, r.keyLength)));
        }
        m_bReplaceMapCurrent = true;
    }
    return m_ReplaceMap;
}

void BTextConverterBase::GrowReplacements_()
{
    const int room = m_Replacements.Count();
    // Room goes from 0 to 64, then 128, 256 and so on. Above 2^29 it grows by 2^28 instead, since
    // doubling 2^30 would overflow an int.
    m_Replacements.Resize(room < 32 ? 64 : room > (1 << 29) ? room + (1 << 28) : 2 * room);
}

// Records a key that does not stand in the input in one piece. The offset must be taken before the
// key is appended: with 5 characters already in the buffer it is -6, which GetReplaceMap turns
// back into 5.
void BTextConverterBase::RecordJoinedKey_(int start, Bytes_ key)
{
    if (m_nReplacements == m_Replacements.Count())
        GrowReplacements_();
    m_Replacements.GetData()[m_nReplacements++] =
        Replacement{start, -1 - m_ReplacementKeys.Length(), key.length};
    m_ReplacementKeys += Textura::LightStringT<char>(key.chars, key.length);
}

// Puts the letters in front of the chain, so a and ^B0 give the table key a^B0. The result points
// into m_KeyOfChain and holds only until the next call; for the same reason an earlier result must
// not be passed in as the chain, as the first copy overwrites it.
BTextConverterBase::Bytes_ BTextConverterBase::JoinKey_(const char* letters, int n, Bytes_ chain)
{
    m_KeyOfChain.Copy(letters, n);
    m_KeyOfChain += Textura::LightStringT<char>(chain.chars, chain.length);
    return Bytes_{m_KeyOfChain.c_str(), m_KeyOfChain.Length()};
}

bool BTextConverterBase::HasModifier_(char letter) const
{
    // A letter without a counter yields a negative slot and counts as not set.
    const int slot = LetterSlot(letter);
    return slot >= 0 && m_ModifierCounts[slot] > 0;
}

BTextStyle BTextConverterBase::GetStyle() const
{
    // The style is a sum of bits, so open B and K switches give 1 + 4 = 5.
    return (HasModifier_('B') ? 1 : 0) + (HasModifier_('I') ? 2 : 0) + (HasModifier_('K') ? 4 : 0);
}

bool BTextConverterBase::IsChainValid(const StringA& chain) const
{
    return IsChainValid_(chain.c_str(), chain.Length());
}

bool BTextConverterBase::IsChainValid_(const char* chain, int length) const
{
    // Once valid codes are set, they alone decide, and a chain of the built-in vocabulary that is
    // not listed is refused.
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
    if (!m_pLookups) [[unlikely]]
        m_pLookups = std::make_unique<Lookup_[]>(kLookups);
    // One sum is enough to notice a change: no table shrinks, so an added key cannot be hidden by
    // a removed one.
    const int sizes = m_GreekCharMapping.GetCount() + m_GreekCombinedCharMapping.GetCount() +
                      m_DiacriticCharMapping.GetCount() + m_LatinCombinedCharMapping.GetCount() +
                      m_LatinDoubleCombinedCharMapping.GetCount();
    if (sizes == m_nLookupSizes)
        return;
    m_nLookupSizes = sizes;
    // Clearing by bytes requires Lookup_ to remain a plain type for which all zero bits mean an
    // unused entry.
    std::memset(m_pLookups.get(), 0, sizeof(Lookup_) * kLookups);
}

const StringA* BTextConverterBase::FindInTable_(int table, Bytes_ key)
{
    // This table is keyed by a single character, so a longer key cannot match and is answered
    // without a search.
    if (table == kGreekCharTable)
        return key.length == 1 ? FindValue(m_GreekCharMapping, key.chars[0]) : nullptr;
    // The order must match the values of the table constants, which serve as the index. The first
    // slot is null because the Greek letters were handled above.
    const StringMapping* maps[] = {nullptr, &m_GreekCombinedCharMapping, &m_DiacriticCharMapping,
                                   &m_LatinCombinedCharMapping, &m_LatinDoubleCombinedCharMapping};
    m_Key.Copy(key.chars, key.length);
    return FindValue(*maps[table], m_Key);
}

// ---- the walk and its public steps -------------------------------------------------------

namespace {

using Walk = BTextWalkT<BTextConverterBase>;

} // namespace

void BTextConverterBase::WriteBody()
{
    // Each step in this section creates a new Walk over this object, so whatever has to last from
    // one step to the next must be kept in the converter.
    Walk(*this).Run();
}

int BTextConverterBase::GetControlChain(StringA& chain, bool& valid)
{
    Bytes_ bytes;
    const int p = Walk(*this).NextChain(bytes, valid);
    chain.Copy(bytes.chars, bytes.length);
    return p;
}

bool BTextConverterBase::RefreshFontModifiers(const StringA& chain)
{
    return Walk(*this).RefreshFontModifiers(Bytes_{chain.c_str(), chain.Length()},
                                            KindsOf(chain.c_str(), chain.Length()));
}

void BTextConverterBase::ProcessStandaloneChain(const StringA& chain, int pos, bool& handled)
{
    // Mappings may have been added since the last step, so remembered absences are checked before
    // the walk looks anything up.
    CheckLookups_();
    handled = Walk(*this).Standalone(Bytes_{chain.c_str(), chain.Length()},
                                     KindsOf(chain.c_str(), chain.Length()), pos);
}

void BTextConverterBase::ProcessDoubleCharModifierChain(const StringA& chain, int pos, bool& handled)
{
    CheckLookups_();
    handled = Walk(*this).DoubleCharModifier(Bytes_{chain.c_str(), chain.Length()},
                                             KindsOf(chain.c_str(), chain.Length()), pos);
}

// The last parameter has no name because this step reports nothing through it; the caller's flag
// keeps its value.
void BTextConverterBase::ProcessSingleCharModifierChain(const StringA& chain, int pos, bool&)
{
    CheckLookups_();
    Walk(*this).SingleCharModifier(Bytes_{chain.c_str(), chain.Length()},
                                   KindsOf(chain.c_str(), chain.Length()), pos);
}

bool BTextConverterBase::ProcessGreekCombinedChars(const StringA& key, int count)
{
    CheckLookups_();
    return Walk(*this).Mapped(kGreekCombinedTable, Bytes_{key.c_str(), key.Length()}, count);
}

bool BTextConverterBase::ProcessLatinDoubleCombinedChars(const StringA& key, int count)
{
    CheckLookups_();
    return Walk(*this).Mapped(kLatinDoubleCombinedTable, Bytes_{key.c_str(), key.Length()}, count);
}

bool BTextConverterBase::ProcessLatinCombinedChars(const StringA& key, int count)
{
    CheckLookups_();
    return Walk(*this).LatinCombined(Bytes_{key.c_str(), key.Length()}, count);
}

bool BTextConverterBase::ProcessDiacriticChars(const StringA& chain, int count)
{
    CheckLookups_();
    return Walk(*this).Diacritic(Bytes_{chain.c_str(), chain.Length()},
                                 KindsOf(chain.c_str(), chain.Length()), count);
}

void BTextConverterBase::FlushText2Stream(int start, int count)
{
    CheckLookups_();
    Walk(*this).Text(start, count);
}

void BTextConverterBase::FlushGreekText2Stream(const Textura::LightStringT<char>& text, BTextStyle style)
{
    CheckLookups_();
    Walk(*this).GreekText(text.c_str(), text.Length(), style);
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
        // The length is tested first, so that the comparison reads exactly three units on both
        // sides. A code added to the table must therefore also be three units long.
        if (code.Length() == 3 && std::memcmp(code.c_str(), d.code, 3 * sizeof(char16_t)) == 0)
            return StringW(d.text);
    }
    // An unknown code gives an empty string, not an error.
    return StringW();
}

} // namespace KelmarDef_BText
