// Descriptors: one term at one location of an index (a section and, for nested
// terms, a parent descriptor), with the doc pointers of its occurrences. Up to eight
// doc pointers stay in the descriptor's own element; the first store that would hold
// more moves them all, for good, to a page chain of the index's DocPointers file.
//
// Element bytes in "Descriptors" (little-endian; StringW is a sint32 count of UTF-16
// units, then the units):
//
//   order  field                        form
//   1      ID                           sint32
//   2      section display label        StringW
//   3      section ID                   StringW
//   4      parent descriptor ID         sint32 (0 at the top of the section)
//   5      term type                    uint8
//   6      term text                    StringW
//   7      nested descriptor count      sint32
//   8      inline flag                  1 byte
//   9      doc-pointer count            sint32
//   10     reliable doc-pointer count   sint32
//   11     reliable flag                1 byte
//   12     doc-pointer area             176 bytes: inline, the doc pointers (22 bytes
//                                       each) and zero pad; paged, the first and the
//                                       last page (sint64 each) and 160 zero bytes
//
// The area keeps its size, so an element does not grow when it moves to the page
// chain. Pending doc pointers and removed documents are not stored: StoreDocPointers
// settles them before the index writes the element.
//
// Element key (a binary key, compared as unsigned bytes): the section label and the
// section ID as string sort keys in the index language, the parent ID as four bytes
// most significant first, then the term's key; the term's exclude symbols apply to
// the strings. So descriptors run by section, parent, then term.
#pragma once

#include "KelmarIdxStream_DocPointers.h"
#include "KelmarIdxStream_ElementTraits.h"
#include "KelmarIdxStream_Index.h"

#include <KelmarDef_IndexDef.h>

#include <KelmarIdx_Enums.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextDebug.h>
#include <vosk_BinaryKeys.h>
#include <vosk_HashTables.h>
#include <vosk_Sequence.h>

#include <cstdint>
#include <string>

namespace KelmarDef {
class IndexSection;
} // namespace KelmarDef

namespace KelmarIdxStream {

struct IDescriptorEx : public IUnknown
{
    // The term comparisons of the same names, with the descriptor on the left.
    virtual int CompareTermUnitPartialRightSide(unsigned long language,
                                                KelmarIdx::ComparisonCaseEnum comparisonCase,
                                                const KelmarIdx::TermUnit& term) const = 0;
    virtual int CompareTermUnitPartialBothSides(unsigned long language,
                                                KelmarIdx::ComparisonCaseEnum comparisonCase,
                                                const KelmarIdx::TermUnit& term) const = 0;
    // The doc pointers as doc-pointer objects, from the last stored to the first.
    virtual Holdwell::CoPtr<vosk::ISequence> GetDocPointerSequence() const = 0;

protected:
    ~IDescriptorEx() = default;
};

struct IDescriptorDocPointers : public IUnknown
{
    // The index's cursor over the doc pointers, on the first respectively the last.
    virtual Holdwell::CoPtr<IDocPointerCursor> GetDocPointersBegin() const = 0;
    virtual Holdwell::CoPtr<IDocPointerCursor> GetDocPointersEnd() const = 0;

protected:
    ~IDescriptorDocPointers() = default;
};

class Descriptor : public IndexElementBase,
                   public KelmarIdx::IDescriptor,
                   public Streams::ITextDebugStreamable,
                   public KelmarIdx::IReliableIndexItem,
                   public IDescriptorEx,
                   public IDescriptorDocPointers
{
public:
    // Doc pointers a descriptor keeps in its own element.
    static constexpr int kInlineDocPointers = 8;
    static constexpr int kDocPointerAreaSize = kInlineDocPointers * static_cast<int>(sizeof(DocPointer));
    // Pending doc pointers whose room a store keeps for the next transaction: a
    // descriptor takes about as many in each, and growing to them again took a new
    // block at every step. A larger room is let go.
    static constexpr int kKeptPendingDocPointers = 4096 / static_cast<int>(sizeof(DocPointer));

    // Empty (ID 0): the form elements are read into.
    explicit Descriptor(Index* index);
    // These two take IsReversed from the section, which the index definition must hold.
    Descriptor(Index* index, const KelmarIdx::DescriptorLocation& location, const KelmarIdx::TermUnit& term);
    // At the top of the section, or under the parent when one is given.
    Descriptor(Index* index, const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
               const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent, const KelmarIdx::TermUnit& term);
    // The same, IsReversed taken from the index section the caller holds for the
    // section (which must not be null) instead of one looked up again.
    Descriptor(Index* index, const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
               const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent, const KelmarIdx::TermUnit& term,
               const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection);
    // At the location, IsReversed taken from the index section of its section ID,
    // which the caller holds (it must not be null).
    Descriptor(Index* index, const KelmarIdx::DescriptorLocation& location, const KelmarIdx::TermUnit& term,
               const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection);

    // The one IUnknown of all the interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return IndexElementBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return IndexElementBase::AddRef(); }
    std::uint32_t Release() override { return IndexElementBase::Release(); }

    // ---- KelmarIdx::IDescriptor ----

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
    int GetTermHitCount() const override { return m_nDocPointersCount; }
    // Over the doc pointers, on the first respectively the last.
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> GetTermHitsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> GetTermHitsEnd() const override;
    int GetID() const override { return m_nID; }
    KelmarIdx::DescriptorLocation GetLocation() const override { return m_Location; }
    int GetNestedDescriptorCount() const override { return m_nNestedDescriptorCount; }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetNestedDescriptorsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetNestedDescriptorsEnd() const override;
    int GetParentDescriptorID() const override { return m_Location.GetParentDescriptorID(); }
    Holdwell::CoPtr<KelmarIdx::IDescriptor> GetParentDescriptor() override;
    Holdwell::CoPtrC<KelmarIdx::IDescriptor> GetParentDescriptor() const override;
    Holdwell::CoPtr<KelmarIdx::ISection> GetSection() override;
    Holdwell::CoPtrC<KelmarIdx::ISection> GetSection() const override;
    Textura::StringT<char16_t> GetSectionDisplayLabel() const override;
    Textura::StringT<char16_t> GetSectionID() const override { return m_Location.GetSectionID(); }
    KelmarIdx::SectionSpec GetSectionSpec() const override { return m_Location.GetSectionSpec(); }
    KelmarIdx::TermUnit GetTermUnit() const override { return m_TermUnit; }
    Textura::StringT<char16_t> GetTermUnitText() const override { return m_TermUnit.GetTerm(); }
    bool IsReversed() const override { return m_bIsReversed; }
    // Set when the descriptor is made or read, never after.
    const KelmarIdx::TermUnit* GetHeldTermUnit() const override { return &m_TermUnit; }

    // ---- the class's own ----

    // "Descriptor(ID=7, SectionID=TI, ParentID=0, \"Abbey\", 3, 2, 0)": the stored and
    // reliable doc-pointer counts, then the nested descriptor count; texts in code
    // page 1252.
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;
    // Once it has had a reliable doc pointer, for good.
    bool IsReliable() const override { return m_bReliable || m_nReliableDocPointersCount > 0; }
    int CompareTermUnitPartialRightSide(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                                        const KelmarIdx::TermUnit& term) const override;
    int CompareTermUnitPartialBothSides(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                                        const KelmarIdx::TermUnit& term) const override;
    // Over the cursor of GetDocPointersEnd, walked backward.
    Holdwell::CoPtr<vosk::ISequence> GetDocPointerSequence() const override;
    Holdwell::CoPtr<IDocPointerCursor> GetDocPointersBegin() const override;
    Holdwell::CoPtr<IDocPointerCursor> GetDocPointersEnd() const override;

    // Whether a stored doc pointer has these three values (pending ones not counted).
    bool ContainsDocPointer(int blockInfoID, int zoneID, int termAdjacency) const;
    int GetDocPointerCount() const { return m_nDocPointersCount; }
    int GetReliableDocPointersCount() const { return m_nReliableDocPointersCount; }
    // The index definition's section of the location's ID; empty when it has none.
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const;
    // A doc pointer of this descriptor, pending until the next store. Inline: every
    // term of an indexed document gives one.
    void InsertDocPointer(int docInfoID, int blockInfoID, int zoneID, int termAdjacency, bool isReliable)
    {
        m_PendingDocPointers.Add(
            DocPointer(m_nID, docInfoID, blockInfoID, zoneID, termAdjacency, isReliable));
        if (isReliable)
            ++m_nPendingReliableCount;
    }
    // A hint that InsertDocPointer comes soon: at depth 0 the parts of the descriptor
    // it reads and changes, at 1 (once those are fetched) the end of its pending doc
    // pointers, where it writes.
    void PrefetchForDocPointer(int depth) const
    {
        if (depth == 0) {
            __builtin_prefetch(&m_nID);
            __builtin_prefetch(&m_PendingDocPointers, 1);
            __builtin_prefetch(&m_nPendingReliableCount, 1);
        } else if (const DocPointer* data = m_PendingDocPointers.GetData()) {
            __builtin_prefetch(data + m_PendingDocPointers.Count(), 1);
        }
    }
    // Room for `count` pending doc pointers in all, for a caller that knows how many
    // it inserts: they are then not moved as the pending ones grow.
    void ReserveDocPointers(int count) { m_PendingDocPointers.Reserve(count); }
    // The document's doc pointers go at the next store; false when it was marked already.
    bool RemoveDocument(int docInfoID);
    // Drops the removed documents' doc pointers and stores the pending ones, inline
    // or in the page chain; false when there was nothing to do.
    //
    // A failure loses nothing: the descriptor leaves its record only once the chain
    // holds all its doc pointers, lowers its counts by what a removal took as soon as
    // each page is changed, and keeps pending every doc pointer whose page was not
    // written.
    bool StoreDocPointers();
    // IsReversed from the index section, which must exist; the second form takes the
    // section its caller found already.
    void UpdateIsReversed();
    void UpdateIsReversed(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);
    Holdwell::CoPtrC<Descriptor> Self() const { return Holdwell::CoPtrC<Descriptor>(this, true); }

    // ---- the stored state, for the traits and the doc-pointer cursors ----

    bool IsInline() const { return m_bInline; }
    const DocPointerArray& GetInlineDocPointers() const { return m_InlineDocPointers; }
    const DocPointerStreamList& GetDocPointerStreamList() const { return m_DocPointers; }
    int GetPendingDocPointerCount() const { return m_PendingDocPointers.Count(); }
    void SetID(int id) { m_nID = id; }
    void SetNestedDescriptorCount(int count) { m_nNestedDescriptorCount = count; }
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const { return m_pIndexDef; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    friend class DescriptorSkipListTraits;

    // The descriptor's own count of a doc pointer leaving or joining its store.
    void CountStored(int count, int reliable);
    // The pending doc pointers into the page chain; those whose page was written
    // before a failure count as stored.
    void AppendPendingToChain();
    // The inline and the pending doc pointers into a new chain, which the descriptor
    // takes only once all are written.
    void MoveInlineToChain();

    Holdwell::AutoPtrC<KelmarDef::IndexDef> m_pIndexDef;
    std::int32_t m_nID = 0;
    KelmarIdx::DescriptorLocation m_Location;
    bool m_bIsReversed = false;
    KelmarIdx::TermUnit m_TermUnit;
    std::int32_t m_nNestedDescriptorCount = 0;
    bool m_bInline = true;
    DocPointerArray m_InlineDocPointers;
    std::int32_t m_nDocPointersCount = 0;
    std::int32_t m_nReliableDocPointersCount = 0;
    std::int32_t m_nPendingReliableCount = 0;
    DocPointerStreamList m_DocPointers;
    DocPointerArray m_PendingDocPointers;
    vosk::HashTableT<int, vosk::HashTableTraits_Default<int>> m_RemovedDocuments;
    bool m_bReliable = false;
};

using DescriptorPtr = Holdwell::CoPtr<Descriptor>;
using DescriptorPtrC = Holdwell::CoPtrC<Descriptor>;

// The traits of "Descriptors", a value the index holds; the traits header is the
// last descriptor ID given out.
class DescriptorSkipListTraits : public IndexElementTraitsT<vosk::BinaryKey, Descriptor>
{
public:
    static Holdwell::RefPtr<DescriptorSkipListTraits> Create(Index* pIndex);
    explicit DescriptorSkipListTraits(Index* pIndex);

    // A new descriptor of the term with the next ID.
    virtual DescriptorPtr CreateElement(const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                                        const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent,
                                        const KelmarIdx::TermUnit& term);
    // The same, for a caller that holds the section's index section.
    DescriptorPtr CreateElement(const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                                const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent,
                                const KelmarIdx::TermUnit& term,
                                const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection);
    // A new empty descriptor (ID 0).
    virtual DescriptorPtr CreateElement() const;
    virtual void ReadElement_(Streams::MemBinaryReadStream& stream, Descriptor& element) const;
    virtual void WriteElement_(Streams::DynamicMemBinaryWriteStream& stream, const Descriptor& element) const;

    // Over a node's content: reading makes a new descriptor.
    void ReadElement(const ElementContent& content, Element& element) const;
    void WriteElement(ElementContent& content, const Element& element) const;
    vosk::BinaryKey GetElementKey(const Element& element) const;
    // The stream size of the content WriteElement makes of the descriptor, from its
    // three texts alone: the list learns a record's size without making its content.
    int ElementContentStreamSize(const Element& element) const;
    // The stream form of the content WriteElement makes, ElementContentStreamSize bytes
    // at `out`: the commit lays a record out where it is written.
    void PutElementContent(char* out, const Element& element) const;
    // A hint that a commit reads the descriptor soon: at depth 0 the descriptor
    // itself, at 1 (once that is fetched) the doc pointers waiting in it and its term.
    static void PrefetchElement(const Element& element, int depth);
    // "NULL" for an empty element, else its own debug text.
    void DebugWriteElementContent(Streams::ITextWriteStreamAPtr stream, const Element& element) const;

protected:
    ~DescriptorSkipListTraits() override = default;

private:
    // The length of a descriptor's record with texts of these lengths.
    static int RecordLength_(int labelLength, int sectionIDLength, int termLength);
    static int RecordLengthOf_(const Descriptor& element);
    // The record of the descriptor, as WriteElement_ writes it, into `content`.
    void WriteRecord_(ElementContent& content, const Descriptor& element) const;
    // The bytes of the doc-pointer area that the record's doc pointers or page
    // positions take, its state checked before anything is written.
    static int AreaUsed_(const Descriptor& element);
    // The same bytes at `out`, RecordLength_ of them, the area's first `used` taken.
    static void PutRecord_(char* out, const Descriptor& element, int used);
};

using DescriptorSkipListTraitsPtr = Holdwell::RefPtr<DescriptorSkipListTraits>;

// The element key of a location and term in the index's language: what a descriptor
// of that term is filed under.
vosk::BinaryKey GetDescriptorKey(unsigned long language, const KelmarIdx::DescriptorLocation& location,
                                 const KelmarIdx::TermUnit& term, bool isReversed);

// What every element key of that location begins with, given the exclude symbols of
// its section (those its elements' keys were made with).
vosk::BinaryKey GetDescriptorLocationKey(unsigned long language,
                                         const KelmarIdx::DescriptorLocation& location,
                                         vosk::IteratorT_<char16_t> excludeSymbols);

// A node dump's text of an element.
std::string DebugText(const DescriptorPtr& element);

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::Descriptor, 0x3C6A91E4, 0x58B2, 0x4D07, 0xA1, 0x3F, 0x7E, 0x24, 0xC9, 0x5B, 0x80, 0xD6);
PLATFORM_DEFINE_UUID(KelmarIdxStream::IDescriptorEx, 0x6F2B07C8, 0x1E93, 0x4A5D, 0xB8, 0x46, 0x0C, 0x71, 0xE5, 0x3A, 0x92, 0x1F);
PLATFORM_DEFINE_UUID(KelmarIdxStream::IDescriptorDocPointers, 0xA84D5E17, 0x6C20, 0x4B9E, 0x93, 0x7A, 0x2F, 0xD8, 0x61, 0x0B, 0xC4, 0x35);
// clang-format on
