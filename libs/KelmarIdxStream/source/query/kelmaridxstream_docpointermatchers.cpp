/*
 * Decides for one doc pointer at a time whether a filtered sequence keeps it, by three tests: its
 * document key against key ranges, the terms of its document against an expression, or its
 * document ID against a sorted exclusion list. Each Match casts the untyped item to the
 * doc-pointer type it needs and then works on keys or IDs. The expression test goes from record to
 * doc info to the document's descriptors, and remembers sections and terms in mutable caches
 * although Match is const. The other two tests change no state after construction. All three share
 * one interface answer.
 */
#include "kelmaridxstream_docpointermatchers.h"

#include "core/kelmaridxstream_indeximpl.h"

#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Laddera_Cursors.h>
#include <vosk_HashTraits.h>

#include <algorithm>

namespace KelmarIdxStream {

namespace {

// Shared by the matchers' QueryInterface_ overrides. On refusal the out pointer is cleared, since
// COM callers expect null together with E_NOINTERFACE.
HRESULT AnswerMatch(vosk::_IMatch* matcher, REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::_IMatch>(iid, matcher, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace

// ---- key-range sets ---------------------------------------------------------------------

CoDocPointer_MatchByKeyRangeSet::CoDocPointer_MatchByKeyRangeSet(
    vosk::IteratorT_<KelmarDoc::KeyRangeSetPtrC> sets, const KelmarIdxStream_QueryLanguage::Context& context)
    : m_Context(context)
{
    // The iterator is used up here, so every later test runs on the matcher's own array and can be
    // repeated for any number of items.
    for (; !sets.AtEnd(); sets.Next())
        m_Ranges.Add(sets.c_At());
}

Holdwell::CoPtr<CoDocPointer_MatchByKeyRangeSet>
CoDocPointer_MatchByKeyRangeSet::Create(vosk::IteratorT_<KelmarDoc::KeyRangeSetPtrC> sets,
                                        const KelmarIdxStream_QueryLanguage::Context& context)
{
    return Holdwell::CoPtr<CoDocPointer_MatchByKeyRangeSet>(
        new Holdwell::UnknownImplT<CoDocPointer_MatchByKeyRangeSet>(std::move(sets), context));
}

bool CoDocPointer_MatchByKeyRangeSet::Match(Holdwell::CoPtrC<IUnknown> item) const
{
    const Holdwell::CoPtrC<IDocPointer> docPointer(item);
    // The sets are asked with block keys, so the document key is converted first. Doc pointers of
    // different blocks in one document therefore get the same answer.
    return Contains(KelmarDef::BlockKey(docPointer->GetDocInfo()->GetDocKey()));
}

bool CoDocPointer_MatchByKeyRangeSet::Contains(const KelmarDef::BlockKey& key) const
{
    for (int i = 0; i < m_Ranges.Count(); ++i)
        if (m_Ranges[i]->Contains(key))
            return true;
    return false;
}

HRESULT CoDocPointer_MatchByKeyRangeSet::QueryInterface_(REFIID iid, void** object)
{
    return AnswerMatch(this, iid, object);
}

// ---- conditions on the terms of a document ---------------------------------------------

CoDocPointer_MatchByExpression::CoDocPointer_MatchByExpression(
    const KelmarIdxStream_QueryLanguage::Context& context, const Textura::StringT<char16_t>& sectionID,
    const Holdwell::CoPtrC<KelmarIdxStream_QueryLanguage::IContextMatch>& expression)
    : m_pIndex(context.GetIndex()), m_pDefinitionSet(m_pIndex->GetDefinitionSet()), m_Context(context),
      m_SectionID(sectionID), m_pExpression(expression)
{}

Holdwell::CoPtr<CoDocPointer_MatchByExpression> CoDocPointer_MatchByExpression::Create(
    const KelmarIdxStream_QueryLanguage::Context& context, const Textura::StringT<char16_t>& sectionID,
    const Holdwell::CoPtrC<KelmarIdxStream_QueryLanguage::IContextMatch>& expression)
{
    // The constructor takes the definition set from the index member it has just filled. Members
    // initialise in declaration order, so the index must stay declared before the definition set.
    return Holdwell::CoPtr<CoDocPointer_MatchByExpression>(
        new Holdwell::UnknownImplT<CoDocPointer_MatchByExpression>(context, sectionID, expression));
}

bool CoDocPointer_MatchByExpression::Match(Holdwell::CoPtrC<IUnknown> item) const
{
    // The concrete class is needed here, not just IDocPointer, because the test works on the
    // stored record and its index.
    const Holdwell::CoPtrC<CoDocPointer> docPointer(item);
    return Match(Holdwell::CoPtrC<Index>(docPointer->GetIndex()), docPointer->GetRecord());
}

Holdwell::AutoPtrC<KelmarDef::IndexSection>
CoDocPointer_MatchByExpression::GetBlockTypeSection(const Textura::StringT<char16_t>& type) const
{
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    // An empty section is stored as well, so a type without the field also counts as known and is
    // not searched again.
    if (m_SectionsByBlockType.Lookup(type, section))
        return section;
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    if (m_pDefinitionSet->FindSegment(type, segment)) {
        Holdwell::AutoPtrC<KelmarDef::IndexEntry> entry;
        if (segment->FindIndexEntry(m_SectionID, entry)) {
            // An index entry settles the answer: the virtual terms are searched only when the
            // segment has no entry for the section ID.
            section = entry->GetIndexSection();
        } else {
            for (auto terms = segment->GetVirtualIndexTermsIterator(); !terms.AtEnd(); terms.Next()) {
                const Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm> term(terms.c_At());
                if (term->GetName() == m_SectionID) {
                    section = term->GetIndexSection();
                    break;
                }
            }
        }
    }
    m_SectionsByBlockType.Set(type, section);
    return section;
}

bool CoDocPointer_MatchByExpression::Match(const Holdwell::CoPtrC<Index>& index,
                                           const DocPointer& docPointer) const
{
    // The record is packed: its fields are read by value.
    const int blockInfoID = docPointer.BlockInfoID;
    const int docInfoID = docPointer.DocInfoID;

    // Whether the doc pointer's block type carries the field is kept per type; it does
    // not decide. A block type without the field says nothing about the document's
    // other blocks, and a document without any term in the section is kept.
    // The doc pointers of one block come one after the other: the last block's look-up
    // serves them all.
    if (index.Get() != m_LastIndex || blockInfoID != m_nLastBlockInfoID) {
        // Block IDs 5, 5, 9 on one index cost two look-ups, one for the first 5 and one for 9. The
        // remembered index and block are set last, so an error on the way leaves the earlier pair
        // in place and the same block is looked up again next time.
        Holdwell::CoPtr<IBlockInfo> blockInfo;
        index->FindBlockInfoByID(blockInfoID, blockInfo);
        GetBlockTypeSection(KelmarDef::BlockKey(blockInfo->GetBlockKey()).GetType());
        m_LastIndex = index.Get();
        m_nLastBlockInfoID = blockInfoID;
    }

    Holdwell::CoPtr<IBlockInfo> docInfo;
    index->FindDocInfoByID(docInfoID, docInfo);
    const int id = docInfo->GetID();
    // The range covers just the entries filed under this doc info ID. Say a document has "red" in
    // the section and "blue" in another: "blue" comes back as null and is skipped, and the
    // document is dropped only if the expression accepts "red". An empty range falls through to
    // true.
    for (auto entries = m_pIndex->GetImpl().GetDescriptorsByDocInfoID().GetRangeFirst(
             DescriptorsByDocInfoID::DocInfoIDKey{id});
         entries.IsInRange(); entries.MoveNext()) {
        const String* text = TermInSection(entries.GetElement());
        if (text && m_pExpression->MatchText(m_Context, *text))
            return false;
    }
    return true;
}

const Textura::StringT<char16_t>*
CoDocPointer_MatchByExpression::TermInSection(const vosk::BinaryKey& descriptorKey) const
{
    // A view over the caller's bytes allows the look-up without building a string. The bytes are
    // copied into an owned string only when a new entry is stored, because the view does not
    // outlive the call.
    const std::string_view bytes(descriptorKey.GetBytes(), static_cast<std::size_t>(descriptorKey.Length()));
    auto known = m_TermsInSection.find(bytes);
    if (known == m_TermsInSection.end()) {
        DescriptorPtr descriptor;
        std::optional<String> term;
        // The descriptor is read only after it was found. One that is not found, or lies in
        // another section, leaves the term empty, and that result is cached too.
        if (m_pIndex->GetImpl().GetDescriptors().FindElement(descriptorKey, descriptor) &&
            vosk::HashTableTraits_Default<char16_t>::Equal(descriptor->GetSectionSpec().GetID(), m_SectionID))
            term = descriptor->GetTermUnitText();
        known = m_TermsInSection.emplace(std::string(bytes), std::move(term)).first;
    }
    // The pointer leads into the map's own entry. Entries are never erased and rehashing does not
    // move them, so it stays valid as the cache grows.
    return known->second ? &*known->second : nullptr;
}

HRESULT CoDocPointer_MatchByExpression::QueryInterface_(REFIID iid, void** object)
{
    return AnswerMatch(this, iid, object);
}

// ---- documents left out -------------------------------------------------------------------

Holdwell::CoPtr<CoDocPointer_MatchOutsideDocuments>
CoDocPointer_MatchOutsideDocuments::Create(OutsideDocumentsSequence::DocumentIDs excluded)
{
    return Holdwell::CoPtr<CoDocPointer_MatchOutsideDocuments>(
        new Holdwell::UnknownImplT<CoDocPointer_MatchOutsideDocuments>(std::move(excluded)));
}

bool CoDocPointer_MatchOutsideDocuments::Match(Holdwell::CoPtrC<IUnknown> item) const
{
    const int id = Holdwell::CoPtrC<IDocPointer>(item)->GetDocInfoID();
    // Binary search relies on ascending IDs; an unsorted array would let excluded documents
    // through. With 3, 8, 12 excluded, ID 8 is found and rejected, while 9 is kept. An empty array
    // keeps everything.
    return !std::binary_search(m_pExcluded->begin(), m_pExcluded->end(), id);
}

HRESULT CoDocPointer_MatchOutsideDocuments::QueryInterface_(REFIID iid, void** object)
{
    return AnswerMatch(this, iid, object);
}

} // namespace KelmarIdxStream
