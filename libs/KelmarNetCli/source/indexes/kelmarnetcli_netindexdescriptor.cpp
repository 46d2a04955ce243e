/*
 * Implements an index descriptor whose own data sits in memory while its term hits, nested
 * descriptors, parent and section are looked up through the index on demand. Descriptors created
 * together can share one batch object, which holds the index link, the location and two facts
 * about the section worked out once. Comparisons run locally on the term unit and the batch's
 * location. The cursor getters send an open request and wrap the returned cursor ID, or hand back
 * a stub when no cursor was opened. Create requires a batch, and the constructors then insist that
 * its section was found.
 */
#include <kelmarnetcli_netindexdescriptor.h>

#include <kelmarnetcli_netindexdescriptorcursor.h>
#include <kelmarnetcli_netindextermhitcursor.h>
#include <kelmarnetcli_request_indexnesteddescriptorscursor_open.h>
#include <kelmarnetcli_request_indextermhitcursor_open.h>

#include <Faulter_Errors.h>
#include <Holdwell_BlockBatch.h>
#include <KelmarDef_IndexSection.h>

#include <new>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "kelmarnetcli_netindexdescriptor";

// Holds a request object directly in the calling function, so it goes away when that function
// returns or throws.
template <class R>
using Made = Holdwell::AutoObject<R, Holdwell::RefObject>;

// The term-unit flags of a comparison case: string sort, and ignore case.
unsigned long CompareFlags(KelmarIdx::ComparisonCaseEnum comparisonCase, int line)
{
    // Case-insensitive gives 0x1001, which is the 0x1000 of the case-sensitive result plus the
    // ignore-case bit 0x1. Any other enum value raises an assertion that carries the caller's
    // line, which is why the line is passed in.
    if (comparisonCase == KelmarIdx::ccCaseInsensitive)
        return 0x1001;
    if (comparisonCase != KelmarIdx::ccCaseSensitive)
        Faulter::ThrowAssertException("comparisonCase == ccCaseSensitive", kSource, line);
    return 0x1000;
}

} // namespace

// Resolves the section once, so descriptors sharing the batch need not search the index definition
// again. A missing definition or an unknown section ID does not fail here: both flags end up
// false, and the descriptor constructors are where a missing section is refused.
NetIndexDescriptorBatch::NetIndexDescriptorBatch(const NetIndex* index,
                                                 const KelmarIdx::DescriptorLocation& location)
    : m_Index(index), m_Location(location)
{
    const Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef = m_Index.Index().GetIndexDef();
    KelmarDef::IndexSectionPtrC indexSection;
    if (indexDef)
        indexDef->Find(location.GetSectionID(), indexSection);
    m_bHasSection = !indexSection.IsNull();
    // The check of m_bHasSection must come first, because indexSection is null when nothing was
    // found. A section counts as reversed when it names a reversed section ID; the term
    // comparisons pass this flag on.
    m_bReversed = m_bHasSection && !indexSection->GetReversedSectionID().IsEmpty();
}

// Tries the current batch block first and falls back to the global heap when no block is handed
// out. The Create functions allocate the UnknownImplT wrapper, which inherits this operator, so
// size and the alignment check concern the wrapper and not the bare class.
void* NetIndexDescriptor::operator new(std::size_t size)
{
    // Carved blocks are aligned to 8 bytes.
    static_assert(alignof(Holdwell::UnknownImplT<NetIndexDescriptor>) <= Holdwell::Private::kCarveAlign);
    if (void* block = Holdwell::CarveBatchBlock(size))
        return block;
    return ::operator new(size);
}

// Mirrors operator new: a block that was carved from a batch goes back there, and only a block
// that ReleaseCarvedBlock does not claim reaches the global delete. The two operators must change
// together, or memory would be returned to the wrong allocator.
void NetIndexDescriptor::operator delete(void* block) noexcept
{
    if (!Holdwell::ReleaseCarvedBlock(block))
        ::operator delete(block);
}

NetIndexDescriptor::NetIndexDescriptor(std::shared_ptr<const NetIndexDescriptorBatch> batch, int descriptorID,
                                       const KelmarIdx::TermUnit& term, int termHitCount,
                                       int nestedDescriptorCount, bool reliable)
    : m_pBatch(std::move(batch)), m_nID(descriptorID), m_TermUnit(term), m_nTermHitCount(termHitCount),
      m_nNestedDescriptorCount(nestedDescriptorCount), m_bReliable(reliable)
{
    // Reads m_pBatch, since the batch parameter has been moved from by now and is empty. The
    // pointer is used unchecked, so callers must pass a batch; Create asserts that. Throwing here
    // destroys the members already built and releases the memory through operator delete.
    if (!m_pBatch->HasSection())
        Faulter::ThrowAssertException("!pIndexSection.IsEmpty()", kSource, __LINE__);
}

// Builds the term unit in place from the section, the text and the field type, for callers that do
// not have a finished TermUnit.
NetIndexDescriptor::NetIndexDescriptor(const std::shared_ptr<const NetIndexDescriptorBatch>& batch,
                                       int descriptorID,
                                       const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection,
                                       const String& term, KelmarDef::FieldTypeEnum type, int termHitCount,
                                       int nestedDescriptorCount, bool reliable)
    : m_pBatch(batch), m_nID(descriptorID), m_TermUnit(indexSection, term, type),
      m_nTermHitCount(termHitCount), m_nNestedDescriptorCount(nestedDescriptorCount), m_bReliable(reliable)
{
    if (!m_pBatch->HasSection())
        Faulter::ThrowAssertException("!pIndexSection.IsEmpty()", kSource, __LINE__);
}

// Makes a batch for this one descriptor, which costs a section lookup on each call. When creating
// many descriptors for the same location, build the batch once and use the overloads that take it.
Holdwell::CoPtr<NetIndexDescriptor> NetIndexDescriptor::Create(const NetIndex* index, int descriptorID,
                                                               const KelmarIdx::DescriptorLocation& location,
                                                               const KelmarIdx::TermUnit& term,
                                                               int termHitCount, int nestedDescriptorCount,
                                                               bool reliable)
{
    return Create(std::make_shared<const NetIndexDescriptorBatch>(index, location), descriptorID, term,
                  termHitCount, nestedDescriptorCount, reliable);
}

Holdwell::CoPtr<NetIndexDescriptor>
NetIndexDescriptor::Create(std::shared_ptr<const NetIndexDescriptorBatch> batch, int descriptorID,
                           const KelmarIdx::TermUnit& term, int termHitCount, int nestedDescriptorCount,
                           bool reliable)
{
    // Must run before the object is built, because the constructor dereferences the batch.
    FAULTER_ASSERT(batch != nullptr, kSource, __LINE__);
    return Holdwell::CoPtr<NetIndexDescriptor>(new Holdwell::UnknownImplT<NetIndexDescriptor>(
        std::move(batch), descriptorID, term, termHitCount, nestedDescriptorCount, reliable));
}

Holdwell::CoPtr<KelmarIdx::IDescriptor>
NetIndexDescriptor::Create(const std::shared_ptr<const NetIndexDescriptorBatch>& batch, int descriptorID,
                           const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection,
                           const String& term, KelmarDef::FieldTypeEnum type, int termHitCount,
                           int nestedDescriptorCount, bool reliable)
{
    FAULTER_ASSERT(batch != nullptr, kSource, __LINE__);
    // The pointer takes over the new object's count: no step up and down for a copy.
    return Holdwell::CoPtr<KelmarIdx::IDescriptor>(
        static_cast<KelmarIdx::IDescriptor*>(new Holdwell::UnknownImplT<NetIndexDescriptor>(
            batch, descriptorID, indexSection, term, type, termHitCount, nestedDescriptorCount, reliable)));
}

// Unpacks the other descriptor into location and term, so both overloads give the same order. The
// pointer must be set, as it is used without a check.
int NetIndexDescriptor::CompareContent(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                                       const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& other) const
{
    return CompareContent(language, comparisonCase, other->GetLocation(), other->GetTermUnit());
}

int NetIndexDescriptor::CompareContent(unsigned long language, KelmarIdx::ComparisonCaseEnum comparisonCase,
                                       const KelmarIdx::DescriptorLocation& location,
                                       const KelmarIdx::TermUnit& term) const
{
    // Location outranks the term. If the locations compare as -1, the result is -1 and the terms
    // are not looked at; only a 0 lets the term comparison decide. The comparison case is
    // therefore validated only when the locations are equal.
    const int byLocation = CompareLocation(language, location);
    return byLocation != 0 ? byLocation : SortCompareTermUnit(language, comparisonCase, term);
}

// The sign gives the order: ID 7 against 5 yields 2, 5 against 7 yields -2, and equal IDs yield 0.
int NetIndexDescriptor::CompareID(int id) const
{
    return m_nID - id;
}

int NetIndexDescriptor::CompareLocation(unsigned long language,
                                        const KelmarIdx::DescriptorLocation& location) const
{
    return m_pBatch->Location().Compare(language, location);
}

int NetIndexDescriptor::CompareSectionDisplayLabel(unsigned long language,
                                                   const Textura::LightStringT<char16_t>& label) const
{
    return m_pBatch->Location().CompareSectionDisplayLabel(language, label);
}

int NetIndexDescriptor::CompareSectionDisplayLabelPartial(unsigned long language,
                                                          const Textura::LightStringT<char16_t>& label) const
{
    return m_pBatch->Location().CompareSectionDisplayLabelPartial(language, label);
}

// The four term comparisons differ only in the TermUnit method they call. Each translates the
// comparison case into flags and adds the batch's reversed flag, so descriptors of one batch are
// compared under the same section setting.
int NetIndexDescriptor::SortCompareTermUnit(unsigned long language,
                                            KelmarIdx::ComparisonCaseEnum comparisonCase,
                                            const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SortCompareEx(language, CompareFlags(comparisonCase, __LINE__), m_pBatch->IsReversed(),
                                    term);
}

int NetIndexDescriptor::SortCompareTermUnitPartial(unsigned long language,
                                                   KelmarIdx::ComparisonCaseEnum comparisonCase,
                                                   const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SortComparePartialEx(language, CompareFlags(comparisonCase, __LINE__),
                                           m_pBatch->IsReversed(), term);
}

int NetIndexDescriptor::SearchCompareTermUnit(unsigned long language,
                                              KelmarIdx::ComparisonCaseEnum comparisonCase,
                                              const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SearchCompareEx(language, CompareFlags(comparisonCase, __LINE__),
                                      m_pBatch->IsReversed(), term);
}

int NetIndexDescriptor::SearchCompareTermUnitPartial(unsigned long language,
                                                     KelmarIdx::ComparisonCaseEnum comparisonCase,
                                                     const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SearchComparePartialEx(language, CompareFlags(comparisonCase, __LINE__),
                                             m_pBatch->IsReversed(), term);
}

// Shared by the begin and end getters, which differ only in the mode. The request has to be
// executed before its answer is read, and the cursor ID is taken only once IsCursorOpened has
// confirmed there is one.
static Holdwell::CoPtr<KelmarIdx::ITermHitCursor>
OpenTermHitCursor(const NetIndex& index, const KelmarIdx::DescriptorLocation& location,
                  const KelmarIdx::TermUnit& term, KelmarNet::OpenCursorModeEnum mode)
{
    Made<Requests::IndexTermHitCursorOpen::Request> request(&index, location, term, mode);
    request.Execute(true);
    // Callers get a usable cursor object even when none was opened, so they need not test for
    // null.
    if (!request.IsCursorOpened())
        return StubTermHitCursor::Create();
    return Holdwell::CoPtr<KelmarIdx::ITermHitCursor>(
        NetIndexTermHitCursor::Create(&index, request.GetCursorID()));
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> NetIndexDescriptor::GetTermHitsBegin() const
{
    return OpenTermHitCursor(m_pBatch->Link().Index(), m_pBatch->Location(), m_TermUnit, KelmarNet::ocmBegin);
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> NetIndexDescriptor::GetTermHitsEnd() const
{
    return OpenTermHitCursor(m_pBatch->Link().Index(), m_pBatch->Location(), m_TermUnit, KelmarNet::ocmEnd);
}

namespace {

// Opens the cursor over the descriptors below this one. The request identifies this descriptor by
// its location and term; the ID serves only to build the location of the nested ones.
Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> OpenNestedCursor(const NetIndex& index,
                                                               const KelmarIdx::DescriptorLocation& location,
                                                               const KelmarIdx::TermUnit& term, int id,
                                                               KelmarNet::OpenCursorModeEnum mode)
{
    Made<Requests::IndexNestedDescriptorsCursorOpen::Request> request(&index, location, term, mode);
    request.Execute(true);
    // Nested descriptors stay in the same section but sit under this descriptor's ID. For a
    // descriptor with ID 42 in section S, the nested location is made of S and 42. It is built
    // before the branch because the stub needs it as well.
    const KelmarIdx::DescriptorLocation nested(location.GetSectionSpec(), id);
    if (!request.IsCursorOpened())
        return StubDescriptorCursor::Create(nested);
    return Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>(
        NetIndexDescriptorCursor::Create(&index, nested, request.GetCursorID()));
}

} // namespace

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexDescriptor::GetNestedDescriptorsBegin() const
{
    return OpenNestedCursor(m_pBatch->Link().Index(), m_pBatch->Location(), m_TermUnit, m_nID,
                            KelmarNet::ocmBegin);
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexDescriptor::GetNestedDescriptorsEnd() const
{
    return OpenNestedCursor(m_pBatch->Link().Index(), m_pBatch->Location(), m_TermUnit, m_nID,
                            KelmarNet::ocmEnd);
}

Holdwell::CoPtr<KelmarIdx::IDescriptor> NetIndexDescriptor::GetParentDescriptor()
{
    Holdwell::CoPtr<KelmarIdx::IDescriptor> parent;
    // A parent ID of 0 means a top-level descriptor: no lookup is made and the returned pointer
    // stays null, so callers have to test it.
    if (m_pBatch->Location().GetParentDescriptorID() != 0)
        m_pBatch->Link().Index().FindDescriptorByID(m_pBatch->Location().GetParentDescriptorID(), parent);
    return parent;
}

// The cast selects the non-const overload; without it the call would resolve to this same method
// and recurse without end. The non-const version changes no member, and the result is handed out
// as a pointer to const.
Holdwell::CoPtrC<KelmarIdx::IDescriptor> NetIndexDescriptor::GetParentDescriptor() const
{
    return Holdwell::CoPtrC<KelmarIdx::IDescriptor>(
        const_cast<NetIndexDescriptor*>(this)->GetParentDescriptor());
}

// Looks the section up through the index by the location's section spec on each call. The batch
// keeps only flags about the section, not the section object.
Holdwell::CoPtr<KelmarIdx::ISection> NetIndexDescriptor::GetSection()
{
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    m_pBatch->Link().Index().FindSection(m_pBatch->Location().GetSectionSpec(), section);
    return section;
}

Holdwell::CoPtrC<KelmarIdx::ISection> NetIndexDescriptor::GetSection() const
{
    return Holdwell::CoPtrC<KelmarIdx::ISection>(const_cast<NetIndexDescriptor*>(this)->GetSection());
}

// The first interface that matches the ID fills in the object and ends the chain. The concrete
// class is offered as well, so code holding an interface pointer can get back to
// NetIndexDescriptor.
HRESULT NetIndexDescriptor::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::IDescriptor>(iid, this, object) ||
                   Holdwell::AnswerInterface<KelmarIdx::IReliableIndexItem>(iid, this, object) ||
                   Holdwell::AnswerInterface<NetIndexDescriptor>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

} // namespace KelmarNetCli
