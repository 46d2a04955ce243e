// The index as readers see it: sections, descriptors (one term at one place in a
// section), the cursors over them and over a descriptor's term hits, the index
// itself and the cursor of a query's results. The index engine implements them; the
// document layer and the network client hold them without linking the engine.
//
// Slot orders are fixed (other modules call these interfaces by position): each
// interface's operations stand below in slot order after QueryInterface, AddRef and
// Release. Interface ids:
//
//   IIndex                       {F2D1E54B-3E05-470F-AD32-7477FDF758C1}
//   IVirtualIndexTermsCollector  {A52E9450-CE72-4BA8-BB0C-405AB82218D3}
//   ISection                     {AE615E12-3E05-472A-A364-00FEE220C093}
//   IDescriptor                  {EBF0E89D-B9A2-469A-8517-3A20DC88D6F4}
//   ISectionCursor               {168951B0-A3DA-4258-9C7A-DFB5A47F8FE1}
//   IDescriptorCursor            {CFCAFECE-97AE-415F-9516-72E655D294C7}
//   ITermHitCursor               {68D82766-C2FC-481F-88C2-6B4A87EC4A04}
//   IQueryCursor                 {FECA9033-03E5-43A2-90BE-CCFA453EF171}
//
// Conventions of the cursors: a count below 0 means no limit; a fetch first empties
// the inserter's target and then adds in the order of the walk; a cursor whose index
// has closed is detached and finds, moves and fetches nothing.
#pragma once

#include "KelmarIdx_Enums.h"
#include "KelmarIdx_Hits.h"
#include "KelmarIdx_SectionSpec.h"
#include "KelmarIdx_TermUnit.h"

#include <KelmarDef_Enums.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_Match.h>
#include <vosk_QueryTerminateStatus.h>

#include <platform/com.h>

#include <cstdint>

namespace KelmarDef {
struct IDefinitionSet;
class IndexDef;
class IndexSection;
class VirtualIndexTerm;
} // namespace KelmarDef

namespace vosk {
struct IServiceEnvironment;
// The caller's progress and cancel channel of long operations (an index export).
struct IProgress;
} // namespace vosk

namespace KelmarIdx {

struct IIndex;
struct IIndexQuery;
struct ISection;
struct IDescriptor;
struct ISectionCursor;
struct IDescriptorCursor;
struct ITermHitCursor;
struct IQueryCursor;

using SectionInserter = vosk::InserterT<const Holdwell::CoPtr<ISection>&>;
using DescriptorInserter = vosk::InserterT<const Holdwell::CoPtr<IDescriptor>&>;
using TermHitInserter = vosk::InserterT<const Holdwell::CoPtr<ITermHit>&>;
using DocumentHitInserter = vosk::InserterT<const Holdwell::CoPtr<IDocumentHit>&>;

// The term hits of one descriptor. Also answers vosk::IObjectWithID.
struct ITermHitCursor : public IUnknown
{
    virtual bool AtFirst() const = 0;
    virtual bool AtEnd() const = 0;
    virtual bool AtLast() const = 0;
    virtual bool AtStart() const = 0;
    // At the same place, moving independently, with an ID of its own.
    virtual Holdwell::CoPtr<ITermHitCursor> CreateClone() const = 0;
    virtual void GetNextElements(TermHitInserter& inserter, int count) = 0;
    // Only the hits whose doc pointers the matcher accepts are taken and counted.
    virtual void GetNextElements(TermHitInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                                 int count) = 0;
    virtual void GetPrevElements(TermHitInserter& inserter, int count) = 0;
    virtual void GetPrevElements(TermHitInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                                 int count) = 0;
    // Empty once the index has closed.
    virtual Holdwell::CoPtr<IIndex> GetIndex() const = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual int MoveNext(int count) = 0;
    virtual int MovePrev(int count) = 0;
    // As the fetches, without moving this cursor.
    virtual void PeekNextElements(TermHitInserter& inserter, int count) const = 0;
    virtual void PeekPrevElements(TermHitInserter& inserter, int count) const = 0;
    virtual Holdwell::CoPtr<ITermHit> PeekTermHit() const = 0;

protected:
    ~ITermHitCursor() = default;
};

// The descriptors of one location (a section and a parent descriptor), in the
// index's order of terms. Also answers vosk::IObjectWithID.
//
// A filter text keeps only the descriptors whose term text contains it, case
// ignored; an empty one keeps all. An empty matcher leaves only the filter.
struct IDescriptorCursor : public IUnknown
{
    virtual bool AtFirst() const = 0;
    virtual bool AtEnd() const = 0;
    virtual bool AtLast() const = 0;
    virtual bool AtStart() const = 0;
    // Its sort-key search flag starts cleared.
    virtual Holdwell::CoPtr<IDescriptorCursor> CreateClone() const = 0;
    // To the first (last) descriptor not before (after) the term; whether it equals
    // the term (begins with it, when partial).
    virtual bool FindFirst(const TermUnit& term, ComparisonCaseEnum comparisonCase, bool partial) = 0;
    virtual bool FindLast(const TermUnit& term, ComparisonCaseEnum comparisonCase, bool partial) = 0;
    virtual DescriptorLocation GetLocation() const = 0;
    virtual void GetNextElements(DescriptorInserter& inserter, int count) = 0;
    virtual void GetNextElements(DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                                 int count, const Textura::StringT<char16_t>& filter) = 0;
    virtual void GetPrevElements(DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                                 int count, const Textura::StringT<char16_t>& filter) = 0;
    // The number of passing descriptors moved over (negated when count is negative).
    virtual int MoveNext(Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                         const Textura::StringT<char16_t>& filter) = 0;
    virtual int MovePrev(Holdwell::CoPtrC<vosk::_IMatch> matcher, int count,
                         const Textura::StringT<char16_t>& filter) = 0;
    virtual void GetNextElements(DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                                 int count) = 0;
    virtual void GetPrevElements(DescriptorInserter& inserter, int count) = 0;
    virtual void GetPrevElements(DescriptorInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                                 int count) = 0;
    // Whether FindFirst and FindLast compare terms by sort key instead of search key.
    virtual bool GetFindBySortKey() const = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual int MoveNext(int count) = 0;
    virtual int MovePrev(int count) = 0;
    virtual Holdwell::CoPtr<IDescriptor> PeekDescriptor() const = 0;
    virtual void PeekNextElements(DescriptorInserter& inserter, int count) const = 0;
    virtual void PeekPrevElements(DescriptorInserter& inserter, int count) const = 0;
    virtual void SetFindBySortKey(bool bySortKey) = 0;

protected:
    ~IDescriptorCursor() = default;
};

// The sections of an index in the order of their section specs. Also answers
// vosk::IObjectWithID.
struct ISectionCursor : public IUnknown
{
    virtual bool AtFirst() const = 0;
    virtual bool AtEnd() const = 0;
    virtual bool AtLast() const = 0;
    virtual bool AtStart() const = 0;
    virtual Holdwell::CoPtr<ISectionCursor> CreateClone() const = 0;
    // To the first (last) section not before (after) the section spec; whether it
    // is that section.
    virtual bool FindNext(const SectionSpec& spec) = 0;
    virtual bool FindPrev(const SectionSpec& spec) = 0;
    virtual void GetNextElements(SectionInserter& inserter, int count) = 0;
    virtual void GetPrevElements(SectionInserter& inserter, int count) = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual int MoveNext(int count) = 0;
    virtual int MovePrev(int count) = 0;
    virtual void PeekNextElements(SectionInserter& inserter, int count) const = 0;
    virtual void PeekPrevElements(SectionInserter& inserter, int count) const = 0;
    virtual Holdwell::CoPtr<ISection> PeekSection() const = 0;

protected:
    ~ISectionCursor() = default;
};

// A section of an index (an index section of the definition that received terms),
// named by its section spec. Comparisons are those of the section spec.
struct ISection : public IUnknown
{
    virtual int CompareID(const Textura::LightStringT<char16_t>& id) const = 0;
    virtual int CompareIDPartial(const Textura::LightStringT<char16_t>& id) const = 0;
    virtual int CompareKey(unsigned long language, const SectionSpec& spec) const = 0;
    virtual int CompareLabel(unsigned long language, const Textura::LightStringT<char16_t>& label) const = 0;
    virtual int CompareLabelPartial(unsigned long language,
                                    const Textura::LightStringT<char16_t>& label) const = 0;
    // True with the descriptor at the top of the section that holds the term; false
    // with `descriptor` emptied otherwise.
    virtual bool FindDescriptor(const TermUnit& term, ComparisonCaseEnum comparisonCase, bool partial,
                                Holdwell::CoPtr<IDescriptor>& descriptor, bool bySortKey) const = 0;
    virtual int GetDescriptorCount() const = 0;
    virtual Holdwell::CoPtr<IIndex> GetIndex() const = 0;
    // Over the descriptors at the top of the section.
    virtual Holdwell::CoPtr<IDescriptorCursor> GetDescriptorsBegin() const = 0;
    virtual Holdwell::CoPtr<IDescriptorCursor> GetDescriptorsEnd() const = 0;
    // The definition's current label in the index's language (which may differ from
    // the stored section spec's).
    virtual Textura::StringT<char16_t> GetDisplayLabel() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    // Empty when the definition no longer has the section.
    virtual Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const = 0;
    virtual SectionSpec GetSectionSpec() const = 0;
    virtual KelmarDef::FieldTypeEnum GetType() const = 0;

protected:
    ~ISection() = default;
};

// One term at one place of an index with its occurrences. Also answers
// IReliableIndexItem. Term comparisons have the descriptor on the left.
struct IDescriptor : public IUnknown
{
    virtual int CompareContent(unsigned long language, ComparisonCaseEnum comparisonCase,
                               const Holdwell::CoPtrC<IDescriptor>& other) const = 0;
    // By location, then by term.
    virtual int CompareContent(unsigned long language, ComparisonCaseEnum comparisonCase,
                               const DescriptorLocation& location, const TermUnit& term) const = 0;
    virtual int CompareID(int id) const = 0;
    virtual int CompareLocation(unsigned long language, const DescriptorLocation& location) const = 0;
    virtual int CompareSectionDisplayLabel(unsigned long language,
                                           const Textura::LightStringT<char16_t>& label) const = 0;
    virtual int CompareSectionDisplayLabelPartial(unsigned long language,
                                                  const Textura::LightStringT<char16_t>& label) const = 0;
    virtual int SortCompareTermUnit(unsigned long language, ComparisonCaseEnum comparisonCase,
                                    const TermUnit& term) const = 0;
    virtual int SortCompareTermUnitPartial(unsigned long language, ComparisonCaseEnum comparisonCase,
                                           const TermUnit& term) const = 0;
    virtual int SearchCompareTermUnit(unsigned long language, ComparisonCaseEnum comparisonCase,
                                      const TermUnit& term) const = 0;
    virtual int SearchCompareTermUnitPartial(unsigned long language, ComparisonCaseEnum comparisonCase,
                                             const TermUnit& term) const = 0;
    virtual int GetTermHitCount() const = 0;
    virtual Holdwell::CoPtr<ITermHitCursor> GetTermHitsBegin() const = 0;
    virtual Holdwell::CoPtr<ITermHitCursor> GetTermHitsEnd() const = 0;
    virtual int GetID() const = 0;
    virtual DescriptorLocation GetLocation() const = 0;
    virtual int GetNestedDescriptorCount() const = 0;
    // Over the descriptors whose parent this one is.
    virtual Holdwell::CoPtr<IDescriptorCursor> GetNestedDescriptorsBegin() const = 0;
    virtual Holdwell::CoPtr<IDescriptorCursor> GetNestedDescriptorsEnd() const = 0;
    // 0 at the top of the section.
    virtual int GetParentDescriptorID() const = 0;
    // Empty at the top of the section.
    virtual Holdwell::CoPtr<IDescriptor> GetParentDescriptor() = 0;
    virtual Holdwell::CoPtrC<IDescriptor> GetParentDescriptor() const = 0;
    virtual Holdwell::CoPtr<ISection> GetSection() = 0;
    virtual Holdwell::CoPtrC<ISection> GetSection() const = 0;
    virtual Textura::StringT<char16_t> GetSectionDisplayLabel() const = 0;
    virtual Textura::StringT<char16_t> GetSectionID() const = 0;
    virtual SectionSpec GetSectionSpec() const = 0;
    virtual TermUnit GetTermUnit() const = 0;
    virtual Textura::StringT<char16_t> GetTermUnitText() const = 0;
    // Whether the section's terms are kept in reversed order.
    virtual bool IsReversed() const = 0;
    // The unit GetTermUnit copies, for a descriptor that holds one: it lives and stays
    // as it is as long as the descriptor. Null for a descriptor that makes its unit
    // on each call, whose caller then takes GetTermUnit's copy.
    virtual const TermUnit* GetHeldTermUnit() const { return nullptr; }

protected:
    ~IDescriptor() = default;
};

// The result of a query: one entry per document. Also answers vosk::IObjectWithID.
struct IQueryCursor : public IUnknown
{
    virtual bool AtEnd() const = 0;
    // Up to count document hits into the inserter; false when it delivered nothing or
    // the terminate status asks to stop (what was delivered stays).
    virtual bool GetElements(DocumentHitInserter& inserter, int count,
                             Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus) = 0;

protected:
    ~IQueryCursor() = default;
};

// Records the virtual index terms that produced terms, for the index's header.
struct IVirtualIndexTermsCollector : public IUnknown
{
    virtual void AddVirtualIndexTerm(Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm> term) = 0;

protected:
    ~IVirtualIndexTermsCollector() = default;
};

// An index. Also answers vosk::IObjectWithID (its index ID) and
// IVirtualIndexTermsCollector.
struct IIndex : public IUnknown
{
    virtual void Close() = 0;
    // Writes the index's content in the format to `destination` (through a temporary
    // file). An empty list of section IDs exports every section; the environment is
    // needed by the plain formats only; `termsOnly` applies to etXML.
    virtual void ExportContent(ExportFormatType format, const Textura::StringT<char16_t>& destination,
                               vosk::IServiceEnvironment* environment,
                               const vosk::ArrayT<Textura::StringT<char16_t>>& sectionIDs,
                               Holdwell::CoPtr<vosk::IProgress> progress, bool termsOnly) const = 0;
    // Lookups: true with the element, or false with the out pointer emptied.
    virtual bool FindDescriptorByID(int id, Holdwell::CoPtr<IDescriptor>& descriptor) const = 0;
    virtual bool FindSection(const SectionSpec& spec, Holdwell::CoPtr<ISection>& section) const = 0;
    virtual Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const = 0;
    virtual Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const = 0;
    virtual Textura::StringT<char16_t> GetIndexDefID() const = 0;
    // The language (a Windows locale identifier) the index orders its terms in.
    virtual unsigned long GetLanguage() const = 0;
    virtual int GetPlacement() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual std::int64_t GetSectionCount() const = 0;
    virtual Holdwell::CoPtr<ISectionCursor> GetSectionsBegin() const = 0;
    virtual Holdwell::CoPtr<ISectionCursor> GetSectionsEnd() const = 0;
    // True with a cursor when the query ran to its end; false with an empty cursor
    // when its text was empty or it was terminated. Parse errors are raised.
    virtual bool Query(const Holdwell::CoPtrC<IIndexQuery>& query,
                       Holdwell::CoPtr<IQueryCursor>& cursor) const = 0;

protected:
    ~IIndex() = default;
};

} // namespace KelmarIdx

PLATFORM_DEFINE_UUID(KelmarIdx::IIndex, 0xF2D1E54B, 0x3E05, 0x470F, 0xAD, 0x32, 0x74, 0x77, 0xFD, 0xF7, 0x58,
                     0xC1);
PLATFORM_DEFINE_UUID(KelmarIdx::IVirtualIndexTermsCollector, 0xA52E9450, 0xCE72, 0x4BA8, 0xBB, 0x0C, 0x40,
                     0x5A, 0xB8, 0x22, 0x18, 0xD3);
PLATFORM_DEFINE_UUID(KelmarIdx::ISection, 0xAE615E12, 0x3E05, 0x472A, 0xA3, 0x64, 0x00, 0xFE, 0xE2, 0x20,
                     0xC0, 0x93);
PLATFORM_DEFINE_UUID(KelmarIdx::IDescriptor, 0xEBF0E89D, 0xB9A2, 0x469A, 0x85, 0x17, 0x3A, 0x20, 0xDC, 0x88,
                     0xD6, 0xF4);
PLATFORM_DEFINE_UUID(KelmarIdx::ISectionCursor, 0x168951B0, 0xA3DA, 0x4258, 0x9C, 0x7A, 0xDF, 0xB5, 0xA4,
                     0x7F, 0x8F, 0xE1);
PLATFORM_DEFINE_UUID(KelmarIdx::IDescriptorCursor, 0xCFCAFECE, 0x97AE, 0x415F, 0x95, 0x16, 0x72, 0xE6, 0x55,
                     0xD2, 0x94, 0xC7);
PLATFORM_DEFINE_UUID(KelmarIdx::ITermHitCursor, 0x68D82766, 0xC2FC, 0x481F, 0x88, 0xC2, 0x6B, 0x4A, 0x87,
                     0xEC, 0x4A, 0x04);
PLATFORM_DEFINE_UUID(KelmarIdx::IQueryCursor, 0xFECA9033, 0x03E5, 0x43A2, 0x90, 0xBE, 0xCC, 0xFA, 0x45, 0x3E,
                     0xF1, 0x71);
