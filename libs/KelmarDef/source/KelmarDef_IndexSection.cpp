#include <KelmarDef_IndexSection.h>

#include <KelmarDef_Split.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <Textura_Compare.h>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "source\\kelmardef_indexsection";

using String = Textura::StringT<char16_t>;

int CompareOrdinal(const char16_t* a, int n, const char16_t* b, int m)
{
    const int common = n < m ? n : m;
    for (int i = 0; i < common; ++i) {
        const auto x = static_cast<std::uint16_t>(a[i]);
        const auto y = static_cast<std::uint16_t>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return n == m ? 0 : (n < m ? -1 : 1);
}

int CompareLabels(const String& a, const Textura::LightStringT<char16_t>& b, unsigned long language)
{
    return Textura::StrCompareEx(static_cast<Textura::LCID>(language), Textura::SORT_STRINGSORT, a.c_str(),
                                 a.Length(), b.c_str(), b.Length());
}

} // namespace

IndexSection::~IndexSection() = default;

IndexSectionPtr IndexSection::Create(bool threadSafe)
{
    return IndexSectionPtr(new Holdwell::AutoObjectBase<IndexSection>(threadSafe));
}

int IndexSection::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    const String own = GetID();
    return CompareOrdinal(own.c_str(), own.Length(), id.c_str(), id.Length());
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
    return CompareLabels(GetDisplayLabel(language), label, language);
}

int IndexSection::CompareDisplayLabel(const IndexSection& other, unsigned long language) const
{
    const String theirs = other.GetDisplayLabel(language);
    return CompareDisplayLabel(Textura::LightStringT<char16_t>(theirs), language);
}

IndexSection::Comparer::Comparer(unsigned long language, CompareTypeEnum compareType,
                                 bool keepFavoriteSectionsOnTop, bool reversed)
    : m_Language(language), m_CompareType(compareType), m_Reversed(reversed),
      m_KeepFavoritesOnTop(keepFavoriteSectionsOnTop)
{}

void IndexSection::Comparer::SetCompareType(CompareTypeEnum compareType)
{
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
