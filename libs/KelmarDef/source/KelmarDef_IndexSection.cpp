/*
 * Holds the settings, labels and entries of an index section, writes them as a "kx:IndexSection"
 * element and orders sections for display. Membership is driven from the entry: Add and Remove
 * only call the entry's SetIndexSection, while the list itself changes in AttachIndexEntry_ and
 * DetachIndexEntry_. Delimiter queries go to the section's delimiter rule and fall back to
 * defaults without one. The Comparer sorts by label or ID on top of the section's own comparisons.
 */
#include <KelmarDef_IndexSection.h>

#include "KelmarDef_Ordinal.h"

#include <KelmarDef_IndexEntry.h>

#include <KelmarDef_Split.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "source\\kelmardef_indexsection";

using String = Textura::StringT<char16_t>;

int CompareLabels(const String& a, const Textura::LightStringT<char16_t>& b, unsigned long language)
{
    // Compares by the rules of the given language, not by code units. The result has to be
    // negative, zero or positive, because Comparer reverses an order by negating it.
    return Textura::StrCompareEx(static_cast<Textura::LCID>(language), Textura::SORT_STRINGSORT, a.c_str(),
                                 a.Length(), b.c_str(), b.Length());
}

} // namespace

IndexSection::IndexSection(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

IndexSection::~IndexSection()
{
    // Entries can outlive the section through other references, so each is told that this section
    // is gone.
    for (const Holdwell::AutoPtr<IndexEntry>& entry : m_IndexEntries)
        entry->SectionGone_(this);
}

void IndexSection::Add(Holdwell::AutoPtr<IndexEntry> entry)
{
    // The list is not touched here; the entry's link and the list have to change together, which
    // is why the entry is in charge. A null entry is not allowed, unlike in Remove.
    entry->SetIndexSection(this);
}

void IndexSection::Remove(Holdwell::AutoPtr<IndexEntry> entry)
{
    // A null entry or one that belongs to another section is ignored. The by-value pointer keeps
    // the entry alive even if the list held the only other reference.
    if (entry && entry->GetIndexSection().Get() == this)
        entry->SetIndexSection(nullptr);
}

void IndexSection::AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry> entry)
{
    m_IndexEntries.push_back(std::move(entry));
}

void IndexSection::DetachIndexEntry_(const IndexEntry* entry)
{
    // Matches by object identity, not by content, and removes the first match only; an entry that
    // is not in the list changes nothing.
    const auto it = std::find_if(m_IndexEntries.begin(), m_IndexEntries.end(),
                                 [&](const Holdwell::AutoPtr<IndexEntry>& e) { return e.Get() == entry; });
    if (it != m_IndexEntries.end())
        m_IndexEntries.erase(it);
}

IndexSectionPtr IndexSection::Create(bool threadSafe)
{
    return IndexSectionPtr(new Holdwell::AutoObjectBase<IndexSection>(threadSafe));
}

int IndexSection::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    const String own = GetID();
    // No case folding here, unlike the ID comparison of block definitions: "Author" and "AUTHOR"
    // are different sections.
    return Private::OrdinalCompare(own.c_str(), own.Length(), id.c_str(), id.Length());
}

int IndexSection::CompareID(const IndexSection& other) const
{
    const String theirs = other.GetID();
    return CompareID(Textura::LightStringT<char16_t>(theirs));
}

DelimiterModeEnum IndexSection::GetDelimiterMode() const
{
    const DelimiterRulePtrC rule = GetDelimiterRule();
    return rule.IsNull() ? dmNoBlank : rule->GetDelimiterMode();
}

DelimiterSetW IndexSection::GetDelimiters() const
{
    const DelimiterRulePtrC rule = GetDelimiterRule();
    return rule.IsNull() ? DelimiterSetW() : rule->GetDelimiters();
}

String IndexSection::GetDelimitersAsString() const
{
    String out;
    DelimitersToString(GetDelimiters(), out);
    return out;
}

void IndexSection::SetDisplayLabel(unsigned long language, const String& label)
{
    // An empty label is the way to remove a language, so none is stored from here and WriteXML has
    // no empty label to write for it.
    if (label.IsEmpty())
        m_Labels.erase(language);
    else
        m_Labels[language] = label;
}

String IndexSection::GetDisplayLabel(unsigned long language) const
{
    const auto it = m_Labels.find(language);
    return it == m_Labels.end() ? String() : it->second;
}

int IndexSection::CompareDisplayLabel(const Textura::LightStringT<char16_t>& label,
                                      unsigned long language) const
{
    // A section without a label in this language takes part with an empty string, so two such
    // sections compare equal by label.
    return CompareLabels(GetDisplayLabel(language), label, language);
}

int IndexSection::CompareDisplayLabel(const IndexSection& other, unsigned long language) const
{
    const String theirs = other.GetDisplayLabel(language);
    return CompareDisplayLabel(Textura::LightStringT<char16_t>(theirs), language);
}

IndexSectionPtr IndexSection::CreateCopy(String id, FieldTypeEnum type) const
{
    // The copy is created thread-safe whatever the source was. Fields are carried over one by one,
    // so a newly added one needs its own line here or the copy keeps the default. ID and type come
    // from the arguments.
    const IndexSectionPtr copy = Create(true);
    IndexSection& c = *copy;
    c.m_HierarchicalDelimiter = m_HierarchicalDelimiter;
    c.m_Labels = m_Labels;
    c.m_DelimiterRule = m_DelimiterRule;
    c.m_ExcludeSymbols = m_ExcludeSymbols;
    c.m_IndexEntries = m_IndexEntries;
    c.m_MinTermLength = m_MinTermLength;
    c.m_MaxTermLength = m_MaxTermLength;
    c.m_ReversedSectionID = m_ReversedSectionID;
    c.m_AllowCheckAgainstCandidates = m_AllowCheckAgainstCandidates;
    c.m_Favorite = m_Favorite;
    c.m_IconClass = m_IconClass;
    c.m_ThesName = m_ThesName;
    c.m_ID = id;
    c.m_Type = type;
    return copy;
}

void IndexSection::WriteXML(Markwell::XMLWriteStream& stream, bool, bool checksumText) const
{
    static const char16_t* const kTypes[] = {u"Text", u"AlphaNumeric", u"Integer", u"Float", u"TimeRange"};
    stream.BeginWriteElement(u"kx:IndexSection", false);
    stream.WriteAttribute(u"ID", GetID());
    // Text is the default and is left out, as is a value outside the array, which this test keeps
    // from being used as an index. ttInteger, for example, gives "Integer".
    if (m_Type > ttText && m_Type <= ttTimeRange)
        stream.WriteAttribute(u"Type", kTypes[m_Type]);
    stream.WriteAttributeIfNotEmpty(u"ThesaurusName", m_ThesName);
    const DelimiterRulePtrC rule = GetDelimiterRule();
    if (rule) {
        // A rule without an ID cannot be referred to, so its content is written in place: mode
        // Blank with the delimiter ";" gives DelimiterMode="Blank" and Delimiters=";". A rule with
        // an ID is written as that ID alone.
        if (rule->GetID().IsEmpty()) {
            if (rule->GetDelimiterMode() != dmNoBlank)
                stream.WriteAttribute(u"DelimiterMode", u"Blank");
            if (rule->GetDelimitersCount() > 0)
                stream.WriteAttribute(u"Delimiters", GetDelimitersAsString(), true);
        } else {
            stream.WriteAttribute(u"DelimiterRule", rule->GetID());
        }
    }
    // Left out of the checksum text, so changing the reference to the excluded symbols does not
    // alter that text.
    if (!checksumText && m_ExcludeSymbols && !m_ExcludeSymbols->GetID().IsEmpty())
        stream.WriteAttribute(u"ExcludeSymbols", m_ExcludeSymbols->GetID());
    if (m_Favorite)
        stream.WriteAttribute(u"Favorite", true);
    if (m_AllowCheckAgainstCandidates)
        stream.WriteAttribute(u"AllowVerification", true);
    // A negative length means no limit is set; 0 is a real value and is written.
    if (m_MinTermLength >= 0)
        stream.WriteAttribute(u"MinTermLength", m_MinTermLength);
    if (m_MaxTermLength >= 0)
        stream.WriteAttribute(u"MaxTermLength", m_MaxTermLength);
    stream.WriteAttributeIfNotEmpty(u"ReversedTo", m_ReversedSectionID);
    stream.WriteAttributeIfNotEmpty(u"HierarchicalDescriptorDelimiter", m_HierarchicalDelimiter);
    if (m_IconClass)
        stream.WriteAttribute(u"IconClass", true);
    // Labels are child elements and have to follow the last attribute of the section's start tag.
    // The language is written in hexadecimal, so 1033 appears with the digits 409.
    for (const auto& label : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(label.first));
        stream.WriteAttribute(u"Value", label.second);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    stream.EndWriteElement(u"kx:IndexSection");
}

IndexSection::Comparer::Comparer(unsigned long language, CompareTypeEnum compareType,
                                 bool keepFavoriteSectionsOnTop, bool reversed)
    : m_Language(language), m_CompareType(compareType), m_Reversed(reversed),
      m_KeepFavoritesOnTop(keepFavoriteSectionsOnTop)
{}

void IndexSection::Comparer::SetCompareType(CompareTypeEnum compareType)
{
    // Choosing the current type again keeps the direction; only a real change starts over in
    // ascending order.
    if (compareType == m_CompareType)
        return;
    m_CompareType = compareType;
    m_Reversed = false;
}

int IndexSection::Comparer::Compare(const IndexSectionPtr& a, const IndexSectionPtr& b) const
{
    return Compare_(*a, *b);
}

int IndexSection::Comparer::Compare(const IndexSectionPtrC& a, const IndexSectionPtr& b) const
{
    return Compare_(*a, *b);
}

int IndexSection::Comparer::Compare(const IndexSectionPtrC& a, const IndexSectionPtrC& b) const
{
    return Compare_(*a, *b);
}

int IndexSection::Comparer::Compare_(const IndexSection& a, const IndexSection& b) const
{
    // Decided before the reversal below, so favorites stay on top in both directions: with A as
    // favorite, B and C sorted by ID in reverse give A, C, B.
    if (m_KeepFavoritesOnTop && a.IsFavorite() != b.IsFavorite())
        return a.IsFavorite() ? -1 : 1;
    int result = 0;
    if (m_CompareType == cmpByDisplayLabel)
        result = a.CompareDisplayLabel(b, m_Language);
    else if (m_CompareType == cmpByID)
        result = a.CompareID(b);
    else
        Faulter::ThrowAssertException("m_CompareType == IndexSection::cmpByDisplayLabel", kFile, __LINE__);
    return m_Reversed ? -result : result;
}

} // namespace KelmarDef
