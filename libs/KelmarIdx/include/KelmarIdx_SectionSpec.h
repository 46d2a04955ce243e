// A section of an index named by value: its display label in one language and its
// ID, with a cache of the label's sort key; and a descriptor's location, a section
// and a parent descriptor (0 at the top of the section); and the two orders of
// section lists, by ID or by section spec, optionally with the favourites first.
//
// Binary form (index files): the label, then the ID, each a 32-bit count and the
// UTF-16 units; a location adds the parent ID as a 32-bit integer.
// Text form (the query language): "label" or "label[id]".
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <cstdint>

namespace KelmarDef {
class IndexSection;
}

namespace KelmarIdx {

struct ISection;
struct IDescriptor;

class SectionSpec
{
public:
    SectionSpec() = default;
    SectionSpec(const Textura::StringT<char16_t>& displayLabel, const Textura::StringT<char16_t>& id);
    // The label the section keeps for exactly that language (empty when it keeps
    // none; no other language is tried) and the section's ID.
    SectionSpec(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section, unsigned long language);

    Textura::StringT<char16_t> GetDisplayLabel() const { return m_DisplayLabel; }
    Textura::StringT<char16_t> GetID() const { return m_ID; }
    // The same without a counted copy, for a caller that reads them while the spec
    // stands (a record's writer, for every record it writes).
    const Textura::StringT<char16_t>& GetDisplayLabelRef() const { return m_DisplayLabel; }
    const Textura::StringT<char16_t>& GetIDRef() const { return m_ID; }
    int GetDisplayLabelHashValue() const { return m_DisplayLabel.GetHashValue(); }
    bool IsEmpty() const { return m_DisplayLabel.IsEmpty() && m_ID.IsEmpty(); }
    void SetDisplayLabel(const Textura::StringT<char16_t>& label);
    void SetID(const Textura::StringT<char16_t>& id) { m_ID = id; }
    // "label" or "label[id]"; anything else raises resource 1005 and changes nothing.
    void SetSectionFromString(const Textura::StringT<char16_t>& text);
    // Label, carriage return, ID; without a carriage return both are the whole key.
    void SetSectionFromCompoundKey(const Textura::StringT<char16_t>& key);

    void UpdateCachedSortKey(unsigned long language) const;
    bool IsSortKeyValid() const { return m_LabelSortKeyValid; }

    int Compare(unsigned long language, const SectionSpec& other) const;
    int CompareLabel(unsigned long language, const SectionSpec& other) const;
    int CompareLabel(unsigned long language, const Textura::LightStringT<char16_t>& text) const;
    // 0 when the label begins with the text, case ignored.
    int CompareLabelPartial(unsigned long language, const SectionSpec& other) const;
    int CompareLabelPartial(unsigned long language, const Textura::LightStringT<char16_t>& text) const;
    // In the German locale whatever the index's language.
    int CompareID(const Textura::LightStringT<char16_t>& id) const;
    // 0 when the ID begins with the text, case kept.
    int CompareIDPartial(const Textura::LightStringT<char16_t>& id) const;

    int GetBinaryStreamSize() const { return BinaryStreamSize(); }
    int BinaryStreamSize() const { return 4 + 2 * m_DisplayLabel.Length() + 4 + 2 * m_ID.Length(); }

    // SectionSpec{ "label", "id" }
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const;
    void dbg_WriteContentTo(Streams::ITextWriteStreamAPtr stream) const;

private:
    Textura::StringT<char16_t> m_DisplayLabel;
    Textura::StringT<char16_t> m_ID;
    mutable bool m_LabelSortKeyValid = false;
    mutable std::uint32_t m_LabelSortKeyLanguage = 0;
    mutable Textura::StringT<char> m_LabelSortKey;
};

class DescriptorLocation
{
public:
    DescriptorLocation() = default;
    DescriptorLocation(const SectionSpec& spec, int parentDescriptorID)
        : m_SectionSpec(spec), m_ParentDescriptorID(parentDescriptorID)
    {}
    // The top of the section.
    explicit DescriptorLocation(const Holdwell::CoPtrC<ISection>& section);
    // The place of the descriptor's children.
    explicit DescriptorLocation(const Holdwell::CoPtrC<IDescriptor>& descriptor);
    // In the section, under the descriptor when one is given; the descriptor must be
    // of that section (the same section object).
    DescriptorLocation(const Holdwell::CoPtrC<ISection>& section,
                       const Holdwell::CoPtrC<IDescriptor>& descriptor);

    void Copy(const SectionSpec& spec, int parentDescriptorID)
    {
        m_SectionSpec = spec;
        m_ParentDescriptorID = parentDescriptorID;
    }
    const SectionSpec& GetSectionSpec() const { return m_SectionSpec; }
    Textura::StringT<char16_t> GetSectionID() const { return m_SectionSpec.GetID(); }
    int GetParentDescriptorID() const { return m_ParentDescriptorID; }
    void SetParentDescriptorID(int id) { m_ParentDescriptorID = id; }

    // By section, then by parent ID.
    int Compare(unsigned long language, const DescriptorLocation& other) const;
    int CompareSectionDisplayLabel(unsigned long language, const Textura::LightStringT<char16_t>& text) const;
    int CompareSectionDisplayLabel(unsigned long language, const DescriptorLocation& other) const;
    int CompareSectionDisplayLabelPartial(unsigned long language,
                                          const Textura::LightStringT<char16_t>& text) const;
    int CompareSectionDisplayLabelPartial(unsigned long language, const DescriptorLocation& other) const;
    int BinaryStreamSize() const { return m_SectionSpec.BinaryStreamSize() + 4; }

private:
    SectionSpec m_SectionSpec;
    int m_ParentDescriptorID = 0;
};

// Orders sections by ID, in the German locale whatever the index's language. With
// m_FavoritesFirst the favourite sections come first (each section must then have
// its index section).
struct Section_CompareByID
{
    int Compare(const Holdwell::CoPtrC<ISection>& a, const Holdwell::CoPtrC<ISection>& b) const;

    bool m_FavoritesFirst = false;
};

// Orders sections by section spec (label in m_Language, then ID), favourites first
// as above.
struct Section_CompareByKey
{
    int Compare(const Holdwell::CoPtrC<ISection>& a, const Holdwell::CoPtrC<ISection>& b) const;

    std::uint32_t m_Language = 0;
    bool m_FavoritesFirst = false;
};

} // namespace KelmarIdx
