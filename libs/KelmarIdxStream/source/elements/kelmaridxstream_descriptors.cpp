// Descriptors: the element, its doc pointers and its traits.
#include <KelmarIdxStream_Descriptors.h>
#include <KelmarIdxStream_DocPointerCursors.h>
#include <KelmarIdxStream_DocPointerSequences.h>
#include <KelmarIdxStream_TermHitCursors.h>

#include "kelmaridxstream_elementkeys.h"

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>

#include <Faulter_Errors.h>
#include <Laddera_Records.h>

#include <cstring>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using StringA = Textura::StringT<char>;
using KelmarIdx::ComparisonCaseEnum;

constexpr const char kSourceFile[] = "source\\kelmaridxstream_descriptors";
// Doc pointers go into the record and the chain as the raw bytes of the struct, so a change to the
// layout of DocPointer changes the stored format too.
constexpr int kDocPointerSize = static_cast<int>(sizeof(DocPointer));

// SORT_STRINGSORT, with NORM_IGNORECASE when case is ignored.
unsigned long CompareFlags(ComparisonCaseEnum comparisonCase)
{
    // A value that is neither of the two cases throws, so a new enumerator has to be given its
    // flags here before any term compare can take it.
    if (comparisonCase == KelmarIdx::ccCaseInsensitive)
        return 0x1001;
    if (comparisonCase != KelmarIdx::ccCaseSensitive)
        Faulter::ThrowAssertException("comparisonCase == ccCaseSensitive", kSourceFile, __LINE__);
    return 0x1000;
}

StringA Decimal(std::int32_t value)
{
    StringA text;
    text.FromInt(value);
    return text;
}

void SkipPad(Streams::MemBinaryReadStream& stream, int count)
{
    // The buffer is as large as the whole doc-pointer area, so count must not exceed that. The
    // callers pass what is left of the area after its used bytes, and 0 reads nothing.
    char pad[Descriptor::kDocPointerAreaSize];
    if (count > 0)
        stream.Read(pad, count);
}

} // namespace

// ---- Descriptor ----

Descriptor::Descriptor(Index* index)
    : IndexElementBase(index, index->IsThreadSafe()), m_pIndexDef(index->GetIndexDef()),
      m_DocPointers(index->GetDocPointerStorage())
{}

Descriptor::Descriptor(Index* index, const KelmarIdx::DescriptorLocation& location,
                       const KelmarIdx::TermUnit& term)
    : Descriptor(index)
{
    // The location must be set before UpdateIsReversed, which looks the section up by the
    // location's section ID. The constructors without an index section all come through here and
    // throw if the definition does not yield that section.
    m_Location = location;
    m_TermUnit = term;
    UpdateIsReversed();
}

Descriptor::Descriptor(Index* index, const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                       const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent,
                       const KelmarIdx::TermUnit& term)
    : Descriptor(index, KelmarIdx::DescriptorLocation(section, parent), term)
{}

Descriptor::Descriptor(Index* index, const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                       const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent,
                       const KelmarIdx::TermUnit& term,
                       const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection)
    : Descriptor(index)
{
    m_Location = KelmarIdx::DescriptorLocation(section, parent);
    m_TermUnit = term;
    // The caller already has the index section, so the lookup in the index definition is spared. A
    // null section still throws.
    UpdateIsReversed(indexSection);
}

Descriptor::Descriptor(Index* index, const KelmarIdx::DescriptorLocation& location,
                       const KelmarIdx::TermUnit& term,
                       const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection)
    : Descriptor(index)
{
    m_Location = location;
    m_TermUnit = term;
    UpdateIsReversed(indexSection);
}

int Descriptor::CompareContent(unsigned long language, ComparisonCaseEnum comparisonCase,
                               const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& other) const
{
    return CompareContent(language, comparisonCase, other->GetLocation(), other->GetTermUnit());
}

int Descriptor::CompareContent(unsigned long language, ComparisonCaseEnum comparisonCase,
                               const KelmarIdx::DescriptorLocation& location,
                               const KelmarIdx::TermUnit& term) const
{
    // The location decides first and the term only breaks ties, the same precedence as in the
    // binary key, where the location's components are written before the term.
    const int result = CompareLocation(language, location);
    return result != 0 ? result : SortCompareTermUnit(language, comparisonCase, term);
}

int Descriptor::CompareID(int id) const
{
    // Compares by ID alone, independent of the content order above.
    return CompareElementIDs(m_nID, id);
}

int Descriptor::CompareLocation(unsigned long language, const KelmarIdx::DescriptorLocation& location) const
{
    return m_Location.Compare(language, location);
}

int Descriptor::CompareSectionDisplayLabel(unsigned long language,
                                           const Textura::LightStringT<char16_t>& label) const
{
    return m_Location.CompareSectionDisplayLabel(language, label);
}

int Descriptor::CompareSectionDisplayLabelPartial(unsigned long language,
                                                  const Textura::LightStringT<char16_t>& label) const
{
    return m_Location.CompareSectionDisplayLabelPartial(language, label);
}

int Descriptor::SortCompareTermUnit(unsigned long language, ComparisonCaseEnum comparisonCase,
                                    const KelmarIdx::TermUnit& term) const
{
    // The descriptor's own reversal flag goes into each term compare, as it does into its key. If
    // the two disagreed, a search would look for the term in a place where it was not filed.
    return m_TermUnit.SortCompareEx(language, CompareFlags(comparisonCase), m_bIsReversed, term);
}

int Descriptor::SortCompareTermUnitPartial(unsigned long language, ComparisonCaseEnum comparisonCase,
                                           const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SortComparePartialEx(language, CompareFlags(comparisonCase), m_bIsReversed, term);
}

int Descriptor::SearchCompareTermUnit(unsigned long language, ComparisonCaseEnum comparisonCase,
                                      const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SearchCompareEx(language, CompareFlags(comparisonCase), m_bIsReversed, term);
}

int Descriptor::SearchCompareTermUnitPartial(unsigned long language, ComparisonCaseEnum comparisonCase,
                                             const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SearchComparePartialEx(language, CompareFlags(comparisonCase), m_bIsReversed, term);
}

int Descriptor::CompareTermUnitPartialRightSide(unsigned long language, ComparisonCaseEnum comparisonCase,
                                                const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SortComparePartialRightEx(language, CompareFlags(comparisonCase), m_bIsReversed, term);
}

int Descriptor::CompareTermUnitPartialBothSides(unsigned long language, ComparisonCaseEnum comparisonCase,
                                                const KelmarIdx::TermUnit& term) const
{
    return m_TermUnit.SortComparePartialBothSidesEx(language, CompareFlags(comparisonCase), m_bIsReversed,
                                                    term);
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> Descriptor::GetTermHitsBegin() const
{
    // Term hits have no storage of their own here: their cursor is laid over a doc-pointer cursor,
    // so its start and end are those of the doc pointers.
    return TermHitCursor::Create(GetDocPointersBegin());
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> Descriptor::GetTermHitsEnd() const
{
    return TermHitCursor::Create(GetDocPointersEnd());
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> Descriptor::GetNestedDescriptorsBegin() const
{
    // Nested descriptors are those of the same section whose parent ID is this descriptor's ID, so
    // the ID must have been set before this gives a meaningful range.
    return GetIndex()->GetDescriptorsBegin(m_Location.GetSectionSpec(), m_nID);
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> Descriptor::GetNestedDescriptorsEnd() const
{
    return GetIndex()->GetDescriptorsEnd(m_Location.GetSectionSpec(), m_nID);
}

Holdwell::CoPtr<KelmarIdx::IDescriptor> Descriptor::GetParentDescriptor()
{
    const int parent = m_Location.GetParentDescriptorID();
    // A parent ID of 0 means a top-level descriptor: the answer is null and the index is not
    // asked.
    return parent == 0 ? Holdwell::CoPtr<KelmarIdx::IDescriptor>() : GetIndex()->FindDescriptorByID(parent);
}

Holdwell::CoPtrC<KelmarIdx::IDescriptor> Descriptor::GetParentDescriptor() const
{
    // The lookup is written once, in the non-const overload, which changes nothing in the
    // descriptor; the result is handed out as const again.
    return Holdwell::CoPtrC<KelmarIdx::IDescriptor>(const_cast<Descriptor*>(this)->GetParentDescriptor());
}

Holdwell::CoPtr<KelmarIdx::ISection> Descriptor::GetSection()
{
    return GetIndex()->FindSection(m_Location.GetSectionSpec());
}

Holdwell::CoPtrC<KelmarIdx::ISection> Descriptor::GetSection() const
{
    return Holdwell::CoPtrC<KelmarIdx::ISection>(const_cast<Descriptor*>(this)->GetSection());
}

Textura::StringT<char16_t> Descriptor::GetSectionDisplayLabel() const
{
    return m_Location.GetSectionSpec().GetDisplayLabel();
}

// The ANSI code page is 1252.
void Descriptor::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString(
        StringA("Descriptor(ID=") + Decimal(m_nID) + ", SectionID=" + StringA(m_Location.GetSectionID()) +
        ", ParentID=" + Decimal(m_Location.GetParentDescriptorID()) + ", \"" + StringA(m_TermUnit.GetTerm()) +
        "\", " + Decimal(m_nDocPointersCount) + ", " + Decimal(m_nReliableDocPointersCount) + ", " +
        Decimal(m_nNestedDescriptorCount) + ")");
}

Holdwell::CoPtr<vosk::ISequence> Descriptor::GetDocPointerSequence() const
{
    return DocPointerSequence::Create(GetDocPointersEnd());
}

Holdwell::CoPtr<IDocPointerCursor> Descriptor::GetDocPointersBegin() const
{
    return GetIndex()->GetDocPointersBegin(Self());
}

Holdwell::CoPtr<IDocPointerCursor> Descriptor::GetDocPointersEnd() const
{
    return GetIndex()->GetDocPointersEnd(Self());
}

bool Descriptor::ContainsDocPointer(int blockInfoID, int zoneID, int termAdjacency) const
{
    const auto matches = [&](const DocPointer& d) {
        return d.BlockInfoID == blockInfoID && d.ZoneID == zoneID && d.TermAdjacency == termAdjacency;
    };
    // Looks only at stored doc pointers, inline or in the chain. Those still pending are not found
    // until StoreDocPointers has run, and those of a document passed to RemoveDocument are found
    // until then.
    if (m_bInline) {
        for (int i = 0; i < m_InlineDocPointers.Count(); ++i)
            if (matches(m_InlineDocPointers[i]))
                return true;
        return false;
    }
    // A first page of -1 means the chain has no page yet, so there is nothing to iterate.
    if (m_DocPointers.GetFirstPage() == -1)
        return false;
    // The iterator takes a non-const list, but the loop only reads through it.
    auto* list = const_cast<DocPointerStreamList*>(&m_DocPointers);
    for (DocPointerStreamListIterator it(list, false); !it.AtEnd(); it.Next())
        if (matches(it.cref_At()))
            return true;
    return false;
}

Holdwell::AutoPtrC<KelmarDef::IndexSection> Descriptor::GetIndexSection() const
{
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    // Without an index definition the result stays null, so callers have to test it before use.
    if (!m_pIndexDef.IsNull())
        m_pIndexDef->Find(m_Location.GetSectionID(), section);
    return section;
}

bool Descriptor::RemoveDocument(int docInfoID)
{
    // Only notes the document. Its doc pointers and their counts stay until the next
    // StoreDocPointers.
    return m_RemovedDocuments.Add(docInfoID);
}

void Descriptor::CountStored(int count, int reliable)
{
    // Both arguments are signed changes, negative for removals. The reliable flag is set when the
    // reliable count is above 0 but is not cleared here: going from 1 reliable doc pointer to 0
    // leaves it true.
    m_nDocPointersCount += count;
    m_nReliableDocPointersCount += reliable;
    if (m_nReliableDocPointersCount > 0)
        m_bReliable = true;
}

bool Descriptor::StoreDocPointers()
{
    // Removals are carried out before the pending doc pointers are added, in both forms of
    // storage. A document removed and indexed again in one transaction thus loses its old doc
    // pointers and keeps the new ones. False tells the caller that nothing changed.
    if (m_PendingDocPointers.IsEmpty() && m_RemovedDocuments.IsEmpty())
        return false;
    if (m_bInline) {
        if (!m_RemovedDocuments.IsEmpty()) {
            // Runs backward because RemoveAt shifts the elements behind the removed one, and a
            // forward walk would skip the next.
            for (int i = m_InlineDocPointers.Count() - 1; i >= 0; --i) {
                const DocPointer& d = m_InlineDocPointers[i];
                if (m_RemovedDocuments.Contains(static_cast<int>(d.DocInfoID))) {
                    // Counted before the removal, since d refers into the array and would denote
                    // another element afterwards.
                    CountStored(-1, d.IsReliable ? -1 : 0);
                    m_InlineDocPointers.RemoveAt(i);
                }
            }
            m_RemovedDocuments.RemoveAll();
        }
        // The stored count is already lowered by the removals above, so they can keep a descriptor
        // inline. If the limit were 4, then 3 stored less 1 removed plus 2 pending makes 4 and
        // stays; one more pending would move all of them to a chain. Nothing here moves a chain
        // back inline.
        if (m_PendingDocPointers.Count() + m_nDocPointersCount > kInlineDocPointers) {
            MoveInlineToChain();
        } else {
            // The room of every inline doc pointer at once: most descriptors take one
            // or two in a transaction, and each growth took a new block.
            m_InlineDocPointers.Reserve(kInlineDocPointers);
            m_InlineDocPointers.Append(m_PendingDocPointers);
            CountStored(m_PendingDocPointers.Count(), m_nPendingReliableCount);
        }
    } else {
        if (!m_RemovedDocuments.IsEmpty()) {
            // The predicate sees each page's doc pointers before the page is changed;
            // what it counted is taken only once the page is.
            int pageReliable = 0;
            m_DocPointers.RemoveAll(
                [&](const DocPointer& d) {
                    if (!m_RemovedDocuments.Contains(static_cast<int>(d.DocInfoID)))
                        return false;
                    pageReliable += d.IsReliable ? 1 : 0;
                    return true;
                },
                [&](int removed) {
                    // Called with the number taken from one page: 3 removed, 2 of them reliable,
                    // changes the counts by -3 and -2. The tally then restarts for the next page,
                    // so a failure there leaves the counts right for the pages already changed.
                    CountStored(-removed, -pageReliable);
                    pageReliable = 0;
                });
            // Cleared only when the whole chain has been walked. If the removal throws, the
            // documents stay noted and the next call goes on with them.
            m_RemovedDocuments.RemoveAll();
        }
        AppendPendingToChain();
    }
    // The room stays for the next transaction's doc pointers, which the commit
    // stores all: most descriptors take one or two in each, a frequent term many.
    if (m_PendingDocPointers.GetAllocatedCount() > kKeptPendingDocPointers)
        m_PendingDocPointers.RemoveAll();
    else
        m_PendingDocPointers.Empty();
    // This count describes the pending doc pointers, so it must go to 0 together with them, or the
    // next store would count reliable ones twice.
    m_nPendingReliableCount = 0;
    return true;
}

void Descriptor::MoveInlineToChain()
{
    // The new chain is built in a local list on the same storage, and the descriptor's own fields
    // stay untouched until it is complete.
    DocPointerStreamList chain(m_DocPointers.GetStorage());
    {
        DocPointerStreamListUpdate update(&chain, kSourceFile, __LINE__);
        // Reserve takes bytes: 3 inline and 2 pending doc pointers ask for 5 times the size of
        // one.
        update.Reserve((m_PendingDocPointers.Count() + m_nDocPointersCount) * kDocPointerSize);
        // The inline doc pointers are older and go in first, so the chain keeps the order in which
        // they were added.
        update.AddRange(m_InlineDocPointers.GetData(), m_InlineDocPointers.Count());
        update.AddRange(m_PendingDocPointers.GetData(), m_PendingDocPointers.Count());
        update.End();
    }
    // Pages written before a failure belong to no descriptor: the record still holds
    // every doc pointer.
    m_DocPointers = chain;
    m_InlineDocPointers.RemoveAll();
    m_bInline = false;
    // The inline doc pointers were counted when they were stored, so only the pending ones are
    // new: 3 inline and 2 pending take the count from 3 to 5.
    CountStored(m_PendingDocPointers.Count(), m_nPendingReliableCount);
}

void Descriptor::AppendPendingToChain()
{
    // Remembered so that a failure can tell how many of the pending doc pointers reached the
    // chain.
    const std::int32_t before = m_DocPointers.GetCount();
    // The update works on a copy of the list's state, which is taken over either after success or,
    // with what was achieved, in the handler.
    DocPointerStreamList chain = m_DocPointers;
    try {
        DocPointerStreamListUpdate update(&chain, kSourceFile, __LINE__);
        update.Reserve(m_PendingDocPointers.Count() * kDocPointerSize);
        update.AddRange(m_PendingDocPointers.GetData(), m_PendingDocPointers.Count());
        update.End();
    } catch (...) {
        // The pages that were written and linked are the chain's now: their doc
        // pointers are stored, the rest stay pending.
        const int stored = chain.GetCount() - before;
        int reliable = 0;
        for (int i = 0; i < stored; ++i)
            reliable += m_PendingDocPointers[i].IsReliable ? 1 : 0;
        m_DocPointers = chain;
        CountStored(stored, reliable);
        // Comes after the reliable ones were counted, because it drops the very elements that loop
        // reads. Without it a retry would store them a second time.
        m_PendingDocPointers.RemoveAt(0, stored);
        m_nPendingReliableCount -= reliable;
        // The caller still learns of the failure, but counts, chain and pending list agree, so
        // StoreDocPointers can be called again.
        throw;
    }
    m_DocPointers = chain;
    CountStored(m_PendingDocPointers.Count(), m_nPendingReliableCount);
}

void Descriptor::UpdateIsReversed()
{
    UpdateIsReversed(GetIndexSection());
}

void Descriptor::UpdateIsReversed(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    if (section.IsNull())
        Faulter::ThrowAssertException("!pIndexSection.IsEmpty()", kSourceFile, __LINE__);
    // A section that names a reversed section has its terms written and compared reversed. The
    // flag is kept in the descriptor so that compares need no lookup, and it has to be refreshed
    // if the location changes.
    m_bIsReversed = !section->GetReversedSectionID().IsEmpty();
}

HRESULT Descriptor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarIdx::IDescriptor>(iid, this, object) ||
        Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarIdx::IReliableIndexItem>(iid, this, object) ||
        Holdwell::AnswerInterface<IDescriptorEx>(iid, this, object) ||
        Holdwell::AnswerInterface<IDescriptorDocPointers>(iid, this, object))
        return S_OK;
    // Asking for the class's own ID yields the concrete object and not an interface, which lets
    // code of this library get from an interface back to the Descriptor. The reference is added by
    // hand, as the caller owns one on success.
    if (IsEqualGUID(iid, uuidT<Descriptor>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    return E_NOINTERFACE;
}

namespace {

// The key's first three components: label, ID and parent of the location.
void PutLocation(KelmarIdx::BinarySortKeyWriteStream& stream, const KelmarIdx::DescriptorLocation& location)
{
    // Both key functions below write the location through this one helper, which makes a location
    // key a true prefix of the keys of its descriptors. A change to the order or the flags here
    // alters the sort order of the list and needs stored keys to match.
    stream.PutString(location.GetSectionSpec().GetDisplayLabel(), false);
    stream.PutString(location.GetSectionID(), false);
    stream.Put(static_cast<std::int32_t>(location.GetParentDescriptorID()), true);
}

} // namespace

vosk::BinaryKey GetDescriptorKey(unsigned long language, const KelmarIdx::DescriptorLocation& location,
                                 const KelmarIdx::TermUnit& term, bool isReversed)
{
    KelmarIdx::BinarySortKeyWriteStream stream(language);
    // Set before the first string is written, so that it applies to the label and section ID as
    // well as to the term.
    stream.SetExcludeSymbols(term.GetExcludeSymbols());
    PutLocation(stream, location);
    // The term comes last, so descriptors of one section and parent lie next to each other in the
    // list, and a cursor can treat them as one range.
    term.WriteKey(&stream, isReversed);
    return stream.GetBinaryKey();
}

vosk::BinaryKey GetDescriptorLocationKey(unsigned long language,
                                         const KelmarIdx::DescriptorLocation& location,
                                         vosk::IteratorT_<char16_t> excludeSymbols)
{
    KelmarIdx::BinarySortKeyWriteStream stream(language);
    stream.SetExcludeSymbols(excludeSymbols);
    // Stops after the location. The caller supplies the exclude symbols, since there is no term
    // here to take them from.
    PutLocation(stream, location);
    return stream.GetBinaryKey();
}

std::string DebugText(const DescriptorPtr& element)
{
    if (element.IsNull())
        return "NULL";
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    element->dbg_WriteTo(Streams::ITextWriteStreamAPtr(stream));
    const StringA text = stream->GetString();
    // The length is passed along, so the text is not cut at a zero character.
    return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// ---- DescriptorSkipListTraits ----

DescriptorSkipListTraitsPtr DescriptorSkipListTraits::Create(Index* pIndex)
{
    return DescriptorSkipListTraitsPtr(new DescriptorSkipListTraits(pIndex));
}

DescriptorSkipListTraits::DescriptorSkipListTraits(Index* pIndex)
    : IndexElementTraitsT(pIndex, kSourceFile, __LINE__)
{}

DescriptorPtr DescriptorSkipListTraits::CreateElement(const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                                                      const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent,
                                                      const KelmarIdx::TermUnit& term)
{
    auto* descriptor = new Holdwell::UnknownImplT<Descriptor>(GetIndex(), section, parent, term);
    // The smart pointer takes the object over before an ID is generated, so a failure there
    // releases the descriptor. The ID comes after construction, so a constructor that throws uses
    // none up.
    DescriptorPtr element(descriptor);
    descriptor->SetID(GenerateID());
    return element;
}

DescriptorPtr
DescriptorSkipListTraits::CreateElement(const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                                        const Holdwell::CoPtrC<KelmarIdx::IDescriptor>& parent,
                                        const KelmarIdx::TermUnit& term,
                                        const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection)
{
    // The same steps as above, but the given index section spares the constructor its lookup in
    // the definition.
    auto* descriptor =
        new Holdwell::UnknownImplT<Descriptor>(GetIndex(), section, parent, term, indexSection);
    DescriptorPtr element(descriptor);
    descriptor->SetID(GenerateID());
    return element;
}

DescriptorPtr DescriptorSkipListTraits::CreateElement() const
{
    // Has neither ID, location nor term yet, and its reversal flag is not worked out; these are
    // for the caller to fill in.
    return DescriptorPtr(new Holdwell::UnknownImplT<Descriptor>(GetIndex()));
}

void DescriptorSkipListTraits::ReadElement_(Streams::MemBinaryReadStream& stream, Descriptor& d) const
{
    String label;
    String sectionID;
    std::int32_t parent = 0;
    std::uint8_t type = 0;
    String term;
    // The reads follow the field order of PutRecord_ exactly. The record has no tags, so a field
    // added or moved in one place must be changed in the other.
    Laddera::Records::Read(stream, d.m_nID);
    Laddera::Records::Read(stream, label);
    Laddera::Records::Read(stream, sectionID);
    Laddera::Records::Read(stream, parent);
    Laddera::Records::Read(stream, type);
    Laddera::Records::Read(stream, term);
    // Only the field types are terms' types: another byte is no value of the type.
    if (type > KelmarDef::ttTimeRange)
        Faulter::ThrowException("Descriptor element is corrupt: its term type %d is not a field type.",
                                static_cast<int>(type));
    d.m_Location = KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(label, sectionID), parent);
    d.m_TermUnit = KelmarIdx::TermUnit(term, static_cast<KelmarDef::FieldTypeEnum>(type));
    Laddera::Records::Read(stream, d.m_nNestedDescriptorCount);
    Laddera::Records::Read(stream, d.m_bInline);
    Laddera::Records::Read(stream, d.m_nDocPointersCount);
    Laddera::Records::Read(stream, d.m_nReliableDocPointersCount);
    Laddera::Records::Read(stream, d.m_bReliable);
    if (d.m_bInline) {
        // A damaged count is refused before it sizes anything.
        if (d.m_nDocPointersCount < 0)
            Faulter::ThrowAssertException("m_nDocPointersCount >= 0", kSourceFile, __LINE__);
        if (d.m_nDocPointersCount > Descriptor::kInlineDocPointers)
            Faulter::ThrowAssertException("byteSlack >= 0", kSourceFile, __LINE__);
        // The rest of the area is skipped, so the stream ends up at the same place however many
        // doc pointers are inline. With 2 stored, the slack is the area less twice the size of
        // one.
        const int byteSlack = Descriptor::kDocPointerAreaSize - d.m_nDocPointersCount * kDocPointerSize;
        d.m_InlineDocPointers.SetCount(d.m_nDocPointersCount);
        if (d.m_nDocPointersCount > 0)
            stream.Read(d.m_InlineDocPointers.GetData(), d.m_nDocPointersCount * kDocPointerSize);
        SkipPad(stream, byteSlack);
    } else {
        // A chained descriptor keeps no inline doc pointers; the record holds only the ends of the
        // chain, and the count read above completes its state.
        d.m_InlineDocPointers.RemoveAll();
        long long firstPage = -1;
        long long lastPage = -1;
        Laddera::Records::Read(stream, firstPage);
        Laddera::Records::Read(stream, lastPage);
        d.m_DocPointers.Restore(d.m_nDocPointersCount, firstPage, lastPage);
        // The two page numbers take 8 bytes each, so 16 are used and the rest of the area is
        // passed over.
        SkipPad(stream, Descriptor::kDocPointerAreaSize - 16);
    }
    // Without an index there is no definition to consult: the stored fields are complete, but
    // exclude symbols and reversal remain unset.
    if (!d.GetIndex())
        return;
    if (d.m_pIndexDef.IsNull())
        Faulter::ThrowAssertException("!indexDef.IsEmpty()", kSourceFile, __LINE__);
    // The symbols the term's keys were made with when it was filed.
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = d.GetIndexSection();
    if (!section.IsNull()) {
        // GetElementKey takes the symbols from the term, and the record does not hold them.
        // Without this step a descriptor read back could give a different key from the one it was
        // filed under.
        if (const KelmarDef::DelimiterRulePtrC rule = section->GetExcludeSymbols()) {
            const KelmarIdx::ExcludeSymbols symbols = rule->GetDelimiters();
            if (!symbols.IsEmpty())
                d.m_TermUnit.SetExludeSymbols(vosk::IteratorT_<char16_t>(symbols.GetFirst()));
        }
    }
    // A null section is tolerated for the symbols but not here: a descriptor whose section the
    // definition lacks fails to load with an exception.
    d.UpdateIsReversed(section);
}

// The record (host byte order, as the binary streams write it):
//
//   width      field
//   4          ID (sint32)
//   4 + 2n     section display label: count of UTF-16 units (sint32), the units
//   4 + 2n     section ID, the same way
//   4          parent descriptor ID (sint32)
//   1          term type
//   4 + 2n     term, the same way
//   4          nested descriptor count (sint32)
//   1          inline (0 or 1)
//   4          doc-pointer count (sint32)
//   4          reliable doc-pointer count (sint32)
//   1          reliable (0 or 1)
//   area       kDocPointerAreaSize bytes: the inline doc pointers, or the chain's
//              first and last page (sint64 each); zeros after them
//
// Its size follows from the three texts alone, so the bytes are written in place
// into a block of that size, and the skip list learns the size of a descriptor it
// files without its content, which it makes once, when it writes the record.
int DescriptorSkipListTraits::RecordLength_(int labelLength, int sectionIDLength, int termLength)
{
    // The fixed fields make 35 bytes besides the area. A label of 3 units, a section ID of 2 and a
    // term of 5 add 2 * 10 = 20, so the record is 55 bytes plus the area. The doc-pointer count
    // has no influence.
    return 4 + 3 * 4 + 4 + 1 + 4 + 1 + 4 + 4 + 1 + Descriptor::kDocPointerAreaSize +
           2 * (labelLength + sectionIDLength + termLength);
}

int DescriptorSkipListTraits::RecordLengthOf_(const Descriptor& d)
{
    const KelmarIdx::SectionSpec& spec = d.m_Location.GetSectionSpec();
    return RecordLength_(spec.GetDisplayLabelRef().Length(), spec.GetIDRef().Length(),
                         d.m_TermUnit.GetTerm().Length());
}

// Must agree with what PutElementContent writes: the record of the example above takes 59 bytes
// plus the area with its length in front.
int DescriptorSkipListTraits::ElementContentStreamSize(const Element& element) const
{
    // The record's bytes follow their length (sint32).
    return 4 + RecordLengthOf_(*element);
}

void DescriptorSkipListTraits::WriteRecord_(ElementContent& content, const Descriptor& d) const
{
    // Runs first because it can throw: an inconsistent descriptor is refused before the content is
    // touched.
    const int used = AreaUsed_(d);
    // Written over the content's own block where it holds one of the room (a node
    // rewritten keeps the record it had, of the same size): a block taken and let go
    // for each record costs more than the record's bytes.
    if (content.IsShared())
        content = ElementContent();
    // A shared block was let go just above, so other holders of the old content keep their bytes
    // while this one is overwritten.
    content.Alloc(RecordLengthOf_(d));
    PutRecord_(content.str(), d, used);
    content.Modified();
}

void DescriptorSkipListTraits::PutElementContent(char* out, const Element& element) const
{
    // The caller provides a buffer of at least ElementContentStreamSize bytes. As in WriteRecord_,
    // the check comes before the first byte is written.
    const int used = AreaUsed_(*element);
    const auto length = static_cast<std::int32_t>(RecordLengthOf_(*element));
    std::memcpy(out, &length, 4);
    PutRecord_(out + 4, *element, used);
}

int DescriptorSkipListTraits::AreaUsed_(const Descriptor& d)
{
    // A chain always uses 16 bytes of the area, its first and last page.
    if (!d.m_bInline)
        return 16;
    if (d.m_InlineDocPointers.Count() != d.m_nDocPointersCount)
        Faulter::ThrowAssertException("p->m_InlineDocPointers.Count() == p->m_nDocPointersCount", kSourceFile,
                                      __LINE__);
    // The inline array and the stored count have just been found equal, so the count can size the
    // copy. A total beyond the area throws, since PutRecord_ would otherwise write past the
    // record.
    const int used = d.m_nDocPointersCount * kDocPointerSize;
    if (Descriptor::kDocPointerAreaSize - used < 0)
        Faulter::ThrowAssertException("byteSlack >= 0", kSourceFile, __LINE__);
    return used;
}

// Writes exactly RecordLengthOf_ bytes and checks no bounds; used must come from AreaUsed_ for the
// same descriptor.
void DescriptorSkipListTraits::PutRecord_(char* out, const Descriptor& d, int used)
{
    const String& label = d.m_Location.GetSectionSpec().GetDisplayLabelRef();
    const String& sectionID = d.m_Location.GetSectionSpec().GetIDRef();
    const String& term = d.m_TermUnit.GetTerm();
    // The type of the value fixes the width written, which is why each call casts explicitly. The
    // bytes are copied because the one-byte fields and the texts leave later fields unaligned.
    const auto put = [&out](auto value) {
        std::memcpy(out, &value, sizeof value);
        out += sizeof value;
    };
    const auto putText = [&](const String& text) {
        // The length counts UTF-16 units, not bytes: a text of 3 units takes 4 + 6 = 10 bytes, an
        // empty one just the 4 of its length.
        put(static_cast<std::int32_t>(text.Length()));
        const std::size_t n = 2 * static_cast<std::size_t>(text.Length());
        if (n > 0)
            std::memcpy(out, text.c_str(), n);
        out += n;
    };
    put(static_cast<std::int32_t>(d.m_nID));
    putText(label);
    putText(sectionID);
    put(static_cast<std::int32_t>(d.m_Location.GetParentDescriptorID()));
    put(static_cast<std::uint8_t>(d.m_TermUnit.GetTermType()));
    putText(term);
    put(static_cast<std::int32_t>(d.m_nNestedDescriptorCount));
    put(static_cast<std::uint8_t>(d.m_bInline));
    put(static_cast<std::int32_t>(d.m_nDocPointersCount));
    put(static_cast<std::int32_t>(d.m_nReliableDocPointersCount));
    put(static_cast<std::uint8_t>(d.m_bReliable));
    if (!d.m_bInline) {
        // These two writes advance the output by the 16 bytes that AreaUsed_ reported, so the fill
        // below starts right behind them.
        put(static_cast<long long>(d.m_DocPointers.GetFirstPage()));
        put(static_cast<long long>(d.m_DocPointers.GetLastPage()));
    } else if (used > 0) {
        std::memcpy(out, d.m_InlineDocPointers.GetData(), static_cast<std::size_t>(used));
        out += used;
    }
    // Zeros fill the area to its fixed size, so no leftovers of a reused block get into the record
    // and equal descriptors give equal bytes.
    std::memset(out, 0, static_cast<std::size_t>(Descriptor::kDocPointerAreaSize - used));
}

void DescriptorSkipListTraits::PrefetchElement(const Element& element, int depth)
{
    const Descriptor* d = element.Get();
    if (!d)
        return;
    // The first stage fetches the object itself. The later stage reads its fields to learn where
    // its data lies, which would stall if the object were not in the cache yet.
    if (depth == 0) {
        const char* bytes = reinterpret_cast<const char*>(d);
        // One prefetch per 64 bytes: an object of 200 bytes would get four, at offsets 0, 64, 128
        // and 192.
        for (std::size_t line = 0; line < sizeof(Descriptor); line += 64)
            __builtin_prefetch(bytes + line);
        return;
    }
    if (d->m_PendingDocPointers.Count() > 0)
        __builtin_prefetch(d->m_PendingDocPointers.GetData());
    // Fetches the term's text, which key making and compares read. Like the others it is only a
    // hint and changes no state.
    __builtin_prefetch(d->m_TermUnit.GetTerm().c_str());
}

void DescriptorSkipListTraits::WriteElement_(Streams::DynamicMemBinaryWriteStream& stream,
                                             const Descriptor& d) const
{
    // The record is built in a temporary and written without a length in front, unlike in
    // PutElementContent.
    StringA bytes;
    WriteRecord_(bytes, d);
    stream.Write(bytes.c_str(), bytes.Length());
}

void DescriptorSkipListTraits::ReadElement(const ElementContent& content, Element& element) const
{
    auto* descriptor = new Holdwell::UnknownImplT<Descriptor>(GetIndex());
    // Owns the new descriptor while the record is read, so a corrupt record that throws does not
    // leak it.
    DescriptorPtr read(descriptor);
    Streams::MemBinaryReadStream stream(content);
    ReadElement_(stream, *descriptor);
    // Assigned only after a complete read; on an exception the caller's element stays what it was.
    element = read;
}

void DescriptorSkipListTraits::WriteElement(ElementContent& content, const Element& element) const
{
    WriteRecord_(content, *element);
}

vosk::BinaryKey DescriptorSkipListTraits::GetElementKey(const Element& element) const
{
    // Uses the index's language, as DescriptorLocationKey does for its prefix. Keys made with
    // another language would not sort together with these.
    return GetDescriptorKey(GetIndex()->GetLanguage(), element->GetLocation(), element->m_TermUnit,
                            element->IsReversed());
}

void DescriptorSkipListTraits::DebugWriteElementContent(Streams::ITextWriteStreamAPtr stream,
                                                        const Element& element) const
{
    // A null element is written as a word, because dbg_WriteTo needs an object to call.
    if (element.IsNull())
        stream->WriteString("NULL");
    else
        element->dbg_WriteTo(stream);
}

} // namespace KelmarIdxStream
