// The client's object for one section of a server index, made from what a section
// fetch told about it: its section spec and its descriptor count. It holds its index
// by a counted reference, so the index lives as long as any section the caller keeps
// (a remote index sends nothing when it goes, so holding it keeps no server object
// alive). Comparisons come from its section spec, its label and type from the
// client's index definition; its descriptors are walked with cursors on the server.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>

namespace KelmarNetCli {

class NetIndexSection : public Holdwell::UnknownImplBase,
                        public KelmarIdx::ISection,
                        public KelmarIdx::IReliableIndexItem
{
public:
    using String = Textura::StringT<char16_t>;

    // The index must be a counted object (NetIndex::Create); the section adds a
    // reference to it.
    static Holdwell::CoPtr<NetIndexSection> Create(const NetIndex* index, const KelmarIdx::SectionSpec& spec,
                                                   int descriptorCount);

    // The one IUnknown of all the interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::ISection ----
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareIDPartial(const Textura::LightStringT<char16_t>& id) const override;
    int CompareKey(unsigned long language, const KelmarIdx::SectionSpec& spec) const override;
    int CompareLabel(unsigned long language, const Textura::LightStringT<char16_t>& label) const override;
    int CompareLabelPartial(unsigned long language,
                            const Textura::LightStringT<char16_t>& label) const override;
    // Over a descriptor cursor of its own: open, find, peek, close. The last flag is
    // not used.
    bool FindDescriptor(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                        bool partial, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor,
                        bool bySortKey) const override;
    int GetDescriptorCount() const override { return m_nDescriptorCount; }
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsEnd() const override;
    // The definition's label in the index's language ("" without one); the ID and
    // " (Unknown section)" when the definition lacks the section.
    String GetDisplayLabel() const override;
    String GetID() const override { return m_SectionSpec.GetID(); }
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const override;
    KelmarIdx::SectionSpec GetSectionSpec() const override { return m_SectionSpec; }
    // Raises "!pIndexSection.IsEmpty()" when the definition lacks the section.
    KelmarDef::FieldTypeEnum GetType() const override;

    // ---- KelmarIdx::IReliableIndexItem ----
    // Whether the server delivers a reliable descriptor of it.
    bool IsReliable() const override;

protected:
    NetIndexSection(const NetIndex* index, const KelmarIdx::SectionSpec& spec, int descriptorCount);
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<NetIndex> m_pIndex;
    KelmarIdx::SectionSpec m_SectionSpec;
    int m_nDescriptorCount;
};

} // namespace KelmarNetCli

PLATFORM_DEFINE_UUID(KelmarNetCli::NetIndexSection, 0x00ADF645, 0x7F94, 0x4521, 0xA8, 0x8D, 0xAB, 0x35, 0x9E,
                     0x55, 0xAF, 0xB3);
