#include <kelmarnetcli_netindexdescriptor.h>

#include <Faulter_Errors.h>

namespace KelmarNetCli {
namespace {

[[noreturn]] void NotImplemented(const char* operation)
{
    Faulter::ThrowException("%s - not implemented.", operation);
}

} // namespace

NetIndexDescriptor::NetIndexDescriptor(const NetIndex* index, int descriptorID,
                                       const KelmarIdx::DescriptorLocation& location,
                                       const KelmarIdx::TermUnit& term, int termHitCount,
                                       int nestedDescriptorCount, bool reliable)
    : m_pIndex(index), m_nID(descriptorID), m_Location(location), m_TermUnit(term),
      m_nTermHitCount(termHitCount), m_nNestedDescriptorCount(nestedDescriptorCount), m_bReliable(reliable)
{}

Holdwell::CoPtr<NetIndexDescriptor> NetIndexDescriptor::Create(const NetIndex* index, int descriptorID,
                                                               const KelmarIdx::DescriptorLocation& location,
                                                               const KelmarIdx::TermUnit& term,
                                                               int termHitCount, int nestedDescriptorCount,
                                                               bool reliable)
{
    return Holdwell::CoPtr<NetIndexDescriptor>(new Holdwell::UnknownImplT<NetIndexDescriptor>(
        index, descriptorID, location, term, termHitCount, nestedDescriptorCount, reliable));
}

int NetIndexDescriptor::CompareContent(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                       const Holdwell::CoPtrC<KelmarIdx::IDescriptor>&) const
{
    NotImplemented("NetIndexDescriptor::CompareContent");
}

int NetIndexDescriptor::CompareContent(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                       const KelmarIdx::DescriptorLocation&, const KelmarIdx::TermUnit&) const
{
    NotImplemented("NetIndexDescriptor::CompareContent");
}

int NetIndexDescriptor::CompareID(int) const
{
    NotImplemented("NetIndexDescriptor::CompareID");
}

int NetIndexDescriptor::CompareLocation(unsigned long, const KelmarIdx::DescriptorLocation&) const
{
    NotImplemented("NetIndexDescriptor::CompareLocation");
}

int NetIndexDescriptor::CompareSectionDisplayLabel(unsigned long,
                                                   const Textura::LightStringT<char16_t>&) const
{
    NotImplemented("NetIndexDescriptor::CompareSectionDisplayLabel");
}

int NetIndexDescriptor::CompareSectionDisplayLabelPartial(unsigned long,
                                                          const Textura::LightStringT<char16_t>&) const
{
    NotImplemented("NetIndexDescriptor::CompareSectionDisplayLabelPartial");
}

int NetIndexDescriptor::SortCompareTermUnit(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                            const KelmarIdx::TermUnit&) const
{
    NotImplemented("NetIndexDescriptor::SortCompareTermUnit");
}

int NetIndexDescriptor::SortCompareTermUnitPartial(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                                   const KelmarIdx::TermUnit&) const
{
    NotImplemented("NetIndexDescriptor::SortCompareTermUnitPartial");
}

int NetIndexDescriptor::SearchCompareTermUnit(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                              const KelmarIdx::TermUnit&) const
{
    NotImplemented("NetIndexDescriptor::SearchCompareTermUnit");
}

int NetIndexDescriptor::SearchCompareTermUnitPartial(unsigned long, KelmarIdx::ComparisonCaseEnum,
                                                     const KelmarIdx::TermUnit&) const
{
    NotImplemented("NetIndexDescriptor::SearchCompareTermUnitPartial");
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> NetIndexDescriptor::GetTermHitsBegin() const
{
    NotImplemented("NetIndexDescriptor::GetTermHitsBegin");
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> NetIndexDescriptor::GetTermHitsEnd() const
{
    NotImplemented("NetIndexDescriptor::GetTermHitsEnd");
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexDescriptor::GetNestedDescriptorsBegin() const
{
    NotImplemented("NetIndexDescriptor::GetNestedDescriptorsBegin");
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexDescriptor::GetNestedDescriptorsEnd() const
{
    NotImplemented("NetIndexDescriptor::GetNestedDescriptorsEnd");
}

Holdwell::CoPtr<KelmarIdx::IDescriptor> NetIndexDescriptor::GetParentDescriptor()
{
    NotImplemented("NetIndexDescriptor::GetParentDescriptor");
}

Holdwell::CoPtrC<KelmarIdx::IDescriptor> NetIndexDescriptor::GetParentDescriptor() const
{
    NotImplemented("NetIndexDescriptor::GetParentDescriptor");
}

Holdwell::CoPtr<KelmarIdx::ISection> NetIndexDescriptor::GetSection()
{
    NotImplemented("NetIndexDescriptor::GetSection");
}

Holdwell::CoPtrC<KelmarIdx::ISection> NetIndexDescriptor::GetSection() const
{
    NotImplemented("NetIndexDescriptor::GetSection");
}

bool NetIndexDescriptor::IsReversed() const
{
    NotImplemented("NetIndexDescriptor::IsReversed");
}

HRESULT NetIndexDescriptor::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::IDescriptor>(iid, this, object) ||
                   Holdwell::AnswerInterface<KelmarIdx::IReliableIndexItem>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

} // namespace KelmarNetCli
