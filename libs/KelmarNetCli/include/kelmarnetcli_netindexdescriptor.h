// The client's proxy of one descriptor of a server index, made from what the server
// told about it (a descriptor fetch or look-up). Comparisons, counts and its
// location are answered from what it holds; its term hits, nested descriptors,
// parent and section are asked of the server. It holds its index until the index
// closes (NetIndexLink); what needs the index after that raises the null-data error.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <KelmarDef_IndexDef.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>

#include <cstddef>
#include <memory>

namespace KelmarNetCli {

class NetIndex;

// What the descriptors of one answer share, taken once for all of them: one hold on
// their index (one listener for its closing notice), their location, and their
// section's definition in the index's with its reversed flag.
class NetIndexDescriptorBatch
{
public:
    NetIndexDescriptorBatch(const NetIndex* index, const KelmarIdx::DescriptorLocation& location);

    const NetIndexLink& Link() const { return m_Index; }
    const KelmarIdx::DescriptorLocation& Location() const { return m_Location; }
    // Whether the index's definition holds the section.
    bool HasSection() const { return m_bHasSection; }
    bool IsReversed() const { return m_bReversed; }

private:
    NetIndexLink m_Index;
    KelmarIdx::DescriptorLocation m_Location;
    bool m_bHasSection = false;
    bool m_bReversed = false;
};

class NetIndexDescriptor : public Holdwell::UnknownImplBase,
                           public KelmarIdx::IDescriptor,
                           public KelmarIdx::IReliableIndexItem
{
public:
    using String = Textura::StringT<char16_t>;

    // The location's section must be in the index's definition, else
    // "!pIndexSection.IsEmpty()".
    static Holdwell::CoPtr<NetIndexDescriptor> Create(const NetIndex* index, int descriptorID,
                                                      const KelmarIdx::DescriptorLocation& location,
                                                      const KelmarIdx::TermUnit& term, int termHitCount,
                                                      int nestedDescriptorCount, bool reliable);
    // The same for one of the descriptors of an answer, which share what the answer
    // tells of them all (NetIndexDescriptorBatch); its section must be in the index's
    // definition, else "!pIndexSection.IsEmpty()".
    static Holdwell::CoPtr<NetIndexDescriptor> Create(std::shared_ptr<const NetIndexDescriptorBatch> batch,
                                                      int descriptorID, const KelmarIdx::TermUnit& term,
                                                      int termHitCount, int nestedDescriptorCount,
                                                      bool reliable);
    // The same made with its term unit in place (the section's definition, the term
    // and its type), handed out as the descriptor interface the inserters take.
    static Holdwell::CoPtr<KelmarIdx::IDescriptor>
    Create(const std::shared_ptr<const NetIndexDescriptorBatch>& batch, int descriptorID,
           const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection, const String& term,
           KelmarDef::FieldTypeEnum type, int termHitCount, int nestedDescriptorCount, bool reliable);
    // Made while a Holdwell::BlockBatch stands on the thread (the descriptors of an
    // answer, with their term texts), a descriptor is carved beside the others of its
    // answer instead of taking a heap block; otherwise from the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    // The one IUnknown of all the interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::IDescriptor ----
    // The term comparisons take ccCaseSensitive and ccCaseInsensitive only.
    int CompareContent(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                       const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& other) const override;
    int CompareContent(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                       const KelmarIdx::DescriptorLocation& location,
                       const KelmarIdx::TermUnit& term) const override;
    int CompareID(int id) const override;
    int CompareLocation(unsigned long language, const KelmarIdx::DescriptorLocation& location) const override;
    int CompareSectionDisplayLabel(unsigned long language,
                                   const Textura::LightStringT<char16_t>& label) const override;
    int CompareSectionDisplayLabelPartial(unsigned long language,
                                          const Textura::LightStringT<char16_t>& label) const override;
    int SortCompareTermUnit(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                            const KelmarIdx::TermUnit& term) const override;
    int SortCompareTermUnitPartial(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                                   const KelmarIdx::TermUnit& term) const override;
    int SearchCompareTermUnit(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                              const KelmarIdx::TermUnit& term) const override;
    int SearchCompareTermUnitPartial(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                                     const KelmarIdx::TermUnit& term) const override;
    int GetTermHitCount() const override { return m_nTermHitCount; }
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> GetTermHitsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> GetTermHitsEnd() const override;
    int GetID() const override { return m_nID; }
    KelmarIdx::DescriptorLocation GetLocation() const override { return m_pBatch->Location(); }
    int GetNestedDescriptorCount() const override { return m_nNestedDescriptorCount; }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetNestedDescriptorsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetNestedDescriptorsEnd() const override;
    int GetParentDescriptorID() const override { return m_pBatch->Location().GetParentDescriptorID(); }
    Holdwell::CoPtr<KelmarIdx::IDescriptor> GetParentDescriptor() override;
    Holdwell::CoPtrC<KelmarIdx::IDescriptor> GetParentDescriptor() const override;
    Holdwell::CoPtr<KelmarIdx::ISection> GetSection() override;
    Holdwell::CoPtrC<KelmarIdx::ISection> GetSection() const override;
    String GetSectionDisplayLabel() const override
    {
        return m_pBatch->Location().GetSectionSpec().GetDisplayLabel();
    }
    String GetSectionID() const override { return m_pBatch->Location().GetSectionSpec().GetID(); }
    KelmarIdx::SectionSpec GetSectionSpec() const override { return m_pBatch->Location().GetSectionSpec(); }
    KelmarIdx::TermUnit GetTermUnit() const override { return m_TermUnit; }
    String GetTermUnitText() const override { return m_TermUnit.GetTerm(); }
    bool IsReversed() const override { return m_pBatch->IsReversed(); }

    // ---- KelmarIdx::IReliableIndexItem ----
    bool IsReliable() const override { return m_bReliable; }

    // Null once the index has closed.
    const NetIndex* GetIndex_() const { return m_pBatch->Link().Get(); }

protected:
    NetIndexDescriptor(std::shared_ptr<const NetIndexDescriptorBatch> batch, int descriptorID,
                       const KelmarIdx::TermUnit& term, int termHitCount, int nestedDescriptorCount,
                       bool reliable);
    NetIndexDescriptor(const std::shared_ptr<const NetIndexDescriptorBatch>& batch, int descriptorID,
                       const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection, const String& term,
                       KelmarDef::FieldTypeEnum type, int termHitCount, int nestedDescriptorCount,
                       bool reliable);
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    std::shared_ptr<const NetIndexDescriptorBatch> m_pBatch; // never null
    int m_nID;
    KelmarIdx::TermUnit m_TermUnit;
    int m_nTermHitCount;
    int m_nNestedDescriptorCount;
    bool m_bReliable;
};

} // namespace KelmarNetCli

PLATFORM_DEFINE_UUID(KelmarNetCli::NetIndexDescriptor, 0xB8C16007, 0x84EF, 0x4298, 0xB7, 0xF5, 0xA9, 0xF3,
                     0xDF, 0x0D, 0x4A, 0x78);
