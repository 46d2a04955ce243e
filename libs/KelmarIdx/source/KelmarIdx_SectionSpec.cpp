// Section specs (a section named by its label and ID) and the orders of section
// lists.
#include "KelmarIdx_Resources.h"

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>

#include <KelmarDef_IndexSection.h>
#include <KelmarDef_StrHelpers.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <vosk_BinaryKeys.h>

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// The cached sort key and the direct comparisons share this flag; with different flags the two
// CompareLabel overloads could order the same labels differently.
constexpr std::uint32_t kStringSort = 0x1000;
constexpr std::uint32_t kIgnoreCase = 0x1001;
// CompareID and CompareIDPartial take no language and use this fixed one, so their order does not
// vary with the caller.
constexpr Textura::LCID kGerman = 1031;

// -1 when only a is a favourite, 1 when only b is, else 0. A section without its
// index section raises the null-pointer error.
int FavoritesFirst(const Holdwell::CoPtrC<ISection>& a, const Holdwell::CoPtrC<ISection>& b)
{
    const bool aFavorite = a->GetIndexSection()->IsFavorite();
    const bool bFavorite = b->GetIndexSection()->IsFavorite();
    // The bools promote to int: only a gives 0 - 1 = -1, only b gives 1 - 0 = 1, both or neither
    // give 0.
    return bFavorite - aFavorite;
}

// Prefix test: own is cut to the length of text, while text is compared whole. With own
// "Hauptteil" and text "Haupt", n is 5 and both sides are equal; with own "Hau", n is 3 and they
// differ. Swapping the arguments therefore changes the meaning.
int Partial(Textura::LCID language, std::uint32_t flags, const StringW& own,
            const Textura::LightStringT<char16_t>& text)
{
    const int n = own.Length() < text.Length() ? own.Length() : text.Length();
    return Textura::StrCompareEx(language, flags, own.c_str(), n, text.c_str(), text.Length());
}

} // namespace

SectionSpec::SectionSpec(const StringW& displayLabel, const StringW& id)
    : m_DisplayLabel(displayLabel), m_ID(id)
{}

SectionSpec::SectionSpec(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section, unsigned long language)
    : m_DisplayLabel(section->GetDisplayLabel(language)), m_ID(section->GetID())
{}

void SectionSpec::SetDisplayLabel(const StringW& label)
{
    m_DisplayLabel = label;
    // The cached key belongs to the old label; without this reset CompareLabel would go on sorting
    // by it.
    m_LabelSortKeyValid = false;
}

// Changes the spec only after the whole text has passed. "Art[12]" gives label Art and ID 12 and
// ends in state 4; "Art" ends in state 1 with an empty ID. Refused are empty text (state 0),
// "[12]" (no label), "Art[]" (closed in state 2), "Art[12" (ends in state 3) and "Art[12]x" (text
// in state 4).
void SectionSpec::SetSectionFromString(const StringW& text)
{
    // States: 0 start, 1 label, 2 after "[", 3 ID, 4 after "]".
    StringW label;
    StringW id;
    int state = 0;
    bool valid = true;
    for (int i = 0; i < text.Length() && valid; ++i) {
        const char16_t c = text[i];
        if (c == u'[') {
            valid = state == 1;
            state = 2;
        } else if (c == u']') {
            valid = state == 3;
            state = 4;
        } else if (state == 0 || state == 1) {
            state = 1;
            label += c;
        } else if (state == 2 || state == 3) {
            state = 3;
            id += c;
        } else {
            valid = false;
        }
    }
    if (!valid || (state != 1 && state != 4)) {
        const StringW message =
            Private::LoadStringW(Private::IDS_NO_INDEX_SECTION_ID, "IDS_NO_INDEX_SECTION_ID");
        Faulter::ThrowException_(message.c_str(), message.Length());
    }
    m_DisplayLabel = label;
    m_ID = id;
    m_LabelSortKeyValid = false;
}

// The first carriage return splits the key. With Art, the separator and 12, p is 3 and the ID
// takes 6 - 3 - 1 = 2 units from position 4; later separators stay in the ID. Without one, the
// whole key becomes both label and ID.
void SectionSpec::SetSectionFromCompoundKey(const StringW& key)
{
    // The separator is found by code unit, never by a locale comparison.
    int p = -1;
    for (int i = 0; i < key.Length() && p < 0; ++i)
        if (key[i] == u'\r')
            p = i;
    if (p < 0) {
        m_DisplayLabel = key;
        m_ID = key;
    } else {
        m_DisplayLabel = StringW(key.c_str(), p);
        m_ID = StringW(key.c_str() + p + 1, key.Length() - p - 1);
    }
    m_LabelSortKeyValid = false;
}

// Rebuilds the key after a label change or for another language. Though const, it writes the cache
// members, so even comparing const specs modifies them. One key is held, so alternating languages
// rebuild it on each switch.
void SectionSpec::UpdateCachedSortKey(unsigned long language) const
{
    if (m_LabelSortKeyValid && m_LabelSortKeyLanguage == language)
        return;
    m_LabelSortKeyLanguage = static_cast<std::uint32_t>(language);
    m_LabelSortKey = KelmarDef_StrHelpers::GetSortKey(language, kStringSort, m_DisplayLabel, {});
    m_LabelSortKeyValid = true;
}

int SectionSpec::CompareLabel(unsigned long language, const SectionSpec& other) const
{
    UpdateCachedSortKey(language);
    other.UpdateCachedSortKey(language);
    return vosk::CompareKeyBytes(m_LabelSortKey.c_str(), m_LabelSortKey.Length(),
                                 other.m_LabelSortKey.c_str(), other.m_LabelSortKey.Length());
}

// Free text has no cached key, so it is compared directly.
int SectionSpec::CompareLabel(unsigned long language, const Textura::LightStringT<char16_t>& text) const
{
    return Textura::StrCompareEx(static_cast<Textura::LCID>(language), kStringSort, m_DisplayLabel.c_str(),
                                 m_DisplayLabel.Length(), text.c_str(), text.Length());
}

// The ID breaks ties between sections with equal labels. It is compared in the caller's language
// here, unlike in CompareID.
int SectionSpec::Compare(unsigned long language, const SectionSpec& other) const
{
    const int labels = CompareLabel(language, other);
    if (labels != 0)
        return labels;
    return Textura::StrCompareEx(static_cast<Textura::LCID>(language), kStringSort, m_ID.c_str(),
                                 m_ID.Length(), other.m_ID.c_str(), other.m_ID.Length());
}

int SectionSpec::CompareLabelPartial(unsigned long language, const SectionSpec& other) const
{
    return CompareLabelPartial(language, other.m_DisplayLabel);
}

int SectionSpec::CompareLabelPartial(unsigned long language,
                                     const Textura::LightStringT<char16_t>& text) const
{
    return Partial(static_cast<Textura::LCID>(language), kIgnoreCase, m_DisplayLabel, text);
}

int SectionSpec::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Textura::StrCompareEx(kGerman, kStringSort, m_ID.c_str(), m_ID.Length(), id.c_str(), id.Length());
}

int SectionSpec::CompareIDPartial(const Textura::LightStringT<char16_t>& id) const
{
    return Partial(kGerman, kStringSort, m_ID, id);
}

void SectionSpec::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("SectionSpec{ ");
    dbg_WriteContentTo(stream);
    stream->WriteString(" }");
}

void SectionSpec::dbg_WriteContentTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString(StringA("\"") + StringA(m_DisplayLabel) + "\", \"" + StringA(m_ID) + "\"");
}

// Favourites form the first group, and the ID orders each group. The index sections are read only
// when m_FavoritesFirst is set, so a plain ID sort does not need them.
int Section_CompareByID::Compare(const Holdwell::CoPtrC<ISection>& a,
                                 const Holdwell::CoPtrC<ISection>& b) const
{
    if (m_FavoritesFirst) {
        const int favorites = FavoritesFirst(a, b);
        if (favorites != 0)
            return favorites;
    }
    return a->CompareID(b->GetID());
}

int Section_CompareByKey::Compare(const Holdwell::CoPtrC<ISection>& a,
                                  const Holdwell::CoPtrC<ISection>& b) const
{
    if (m_FavoritesFirst) {
        const int favorites = FavoritesFirst(a, b);
        if (favorites != 0)
            return favorites;
    }
    return a->CompareKey(m_Language, b->GetSectionSpec());
}

} // namespace KelmarIdx
