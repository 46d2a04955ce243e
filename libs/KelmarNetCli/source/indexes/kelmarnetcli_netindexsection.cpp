#include <kelmarnetcli_netindexsection.h>

#include <Faulter_Errors.h>

namespace KelmarNetCli {
namespace {

[[noreturn]] void NotImplemented(const char* operation)
{
    Faulter::ThrowException("%s - not implemented.", operation);
}

} // namespace

NetIndexSection::NetIndexSection(const NetIndex* index, const KelmarIdx::SectionSpec& spec,
                                 int descriptorCount)
    : m_pIndex(const_cast<NetIndex*>(index), true), m_SectionSpec(spec), m_nDescriptorCount(descriptorCount)
{}

Holdwell::CoPtr<NetIndexSection>
NetIndexSection::Create(const NetIndex* index, const KelmarIdx::SectionSpec& spec, int descriptorCount)
{
    return Holdwell::CoPtr<NetIndexSection>(
        new Holdwell::UnknownImplT<NetIndexSection>(index, spec, descriptorCount));
}

int NetIndexSection::CompareID(const Textura::LightStringT<char16_t>&) const
{
    NotImplemented("NetIndexSection::CompareID");
}

int NetIndexSection::CompareIDPartial(const Textura::LightStringT<char16_t>&) const
{
    NotImplemented("NetIndexSection::CompareIDPartial");
}

int NetIndexSection::CompareKey(unsigned long, const KelmarIdx::SectionSpec&) const
{
    NotImplemented("NetIndexSection::CompareKey");
}

int NetIndexSection::CompareLabel(unsigned long, const Textura::LightStringT<char16_t>&) const
{
    NotImplemented("NetIndexSection::CompareLabel");
}

int NetIndexSection::CompareLabelPartial(unsigned long, const Textura::LightStringT<char16_t>&) const
{
    NotImplemented("NetIndexSection::CompareLabelPartial");
}

bool NetIndexSection::FindDescriptor(const KelmarIdx::TermUnit&, KelmarIdx::ComparisonCaseEnum, bool,
                                     Holdwell::CoPtr<KelmarIdx::IDescriptor>&, bool) const
{
    NotImplemented("NetIndexSection::FindDescriptor");
}

Holdwell::CoPtr<KelmarIdx::IIndex> NetIndexSection::GetIndex() const
{
    return Holdwell::CoPtr<KelmarIdx::IIndex>(m_pIndex);
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexSection::GetDescriptorsBegin() const
{
    NotImplemented("NetIndexSection::GetDescriptorsBegin");
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexSection::GetDescriptorsEnd() const
{
    NotImplemented("NetIndexSection::GetDescriptorsEnd");
}

Textura::StringT<char16_t> NetIndexSection::GetDisplayLabel() const
{
    NotImplemented("NetIndexSection::GetDisplayLabel");
}

Holdwell::AutoPtrC<KelmarDef::IndexSection> NetIndexSection::GetIndexSection() const
{
    NotImplemented("NetIndexSection::GetIndexSection");
}

KelmarDef::FieldTypeEnum NetIndexSection::GetType() const
{
    NotImplemented("NetIndexSection::GetType");
}

bool NetIndexSection::IsReliable() const
{
    NotImplemented("NetIndexSection::IsReliable");
}

HRESULT NetIndexSection::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::ISection>(iid, this, object) ||
                   Holdwell::AnswerInterface<KelmarIdx::IReliableIndexItem>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

} // namespace KelmarNetCli
