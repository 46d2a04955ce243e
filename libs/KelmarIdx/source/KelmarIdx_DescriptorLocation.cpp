// Descriptor locations: where a descriptor stands (a section and a parent
// descriptor), the order the index keys descriptors by before their terms.
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>

#include <Faulter_Errors.h>

namespace KelmarIdx {
namespace {

// Builds a location from a section, a descriptor or both, and orders locations against each other
// and against label texts. The section spec comes from the object handed in, and a parent ID is
// set only when a descriptor is given. Compare ranks by section spec first and parent ID second,
// while the label comparisons look at the section spec alone, so they do not tell apart two
// locations that differ only in their parent.
constexpr const char* kModule = "kelmaridx_descriptorlocation";

} // namespace

DescriptorLocation::DescriptorLocation(const Holdwell::CoPtrC<ISection>& section)
    : m_SectionSpec(section->GetSectionSpec())
{}

// The descriptor becomes the parent here, and the section is the one it stands in itself.
DescriptorLocation::DescriptorLocation(const Holdwell::CoPtrC<IDescriptor>& descriptor)
    : m_SectionSpec(descriptor->GetSectionSpec()), m_ParentDescriptorID(descriptor->GetID())
{}

DescriptorLocation::DescriptorLocation(const Holdwell::CoPtrC<ISection>& pSection,
                                       const Holdwell::CoPtrC<IDescriptor>& pDescriptor)
    : m_SectionSpec(pSection->GetSectionSpec())
{
    // A null descriptor is allowed and leaves a location directly under the section; the section
    // is dereferenced above and must not be null.
    if (pDescriptor.IsNull())
        return;
    // The same section object: a section of another index with an equal
    // section spec is another place.
    FAULTER_ASSERT(pDescriptor->GetSection() == pSection, kModule, __LINE__);
    m_ParentDescriptorID = pDescriptor->GetID();
}

int DescriptorLocation::Compare(unsigned long language, const DescriptorLocation& other) const
{
    const int sections = m_SectionSpec.Compare(language, other.m_SectionSpec);
    if (sections != 0)
        return sections;
    // Two tests instead of a subtraction of the IDs, which could overflow: IDs 7 and 3 give 1 - 0
    // = 1, 3 and 7 give 0 - 1 = -1, equal ones 0.
    return (m_ParentDescriptorID > other.m_ParentDescriptorID) -
           (m_ParentDescriptorID < other.m_ParentDescriptorID);
}

int DescriptorLocation::CompareSectionDisplayLabel(unsigned long language,
                                                   const Textura::LightStringT<char16_t>& text) const
{
    return m_SectionSpec.CompareLabel(language, text);
}

int DescriptorLocation::CompareSectionDisplayLabel(unsigned long language,
                                                   const DescriptorLocation& other) const
{
    return m_SectionSpec.CompareLabel(language, other.m_SectionSpec);
}

int DescriptorLocation::CompareSectionDisplayLabelPartial(unsigned long language,
                                                          const Textura::LightStringT<char16_t>& text) const
{
    return m_SectionSpec.CompareLabelPartial(language, text);
}

int DescriptorLocation::CompareSectionDisplayLabelPartial(unsigned long language,
                                                          const DescriptorLocation& other) const
{
    return m_SectionSpec.CompareLabelPartial(language, other.m_SectionSpec);
}

} // namespace KelmarIdx
