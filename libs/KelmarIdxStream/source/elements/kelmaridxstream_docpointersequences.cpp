// The doc-pointer sequences and the gathering of one doc pointer per document.
#include <KelmarIdxStream_DocPointerSequences.h>

#include <KelmarIdxStream_Descriptors.h>
#include <KelmarIdxStream_DocPointerObjects.h>

#include <Faulter_Errors.h>

#include <algorithm>
#include <utility>

namespace KelmarIdxStream {
namespace {

constexpr const char kSourceFile[] = "source\\kelmaridxstream_docpointersequences";

} // namespace

HRESULT DocPointerSequenceBase::AnswerInterfaces(REFIID iid, REFIID classID, void** object)
{
    if (Holdwell::AnswerInterface<vosk::ISequence>(iid, this, object) ||
        Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, classID)) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- DocPointerSequence ----

Holdwell::CoPtr<vosk::ISequence> DocPointerSequence::Create(const DocPointerCursorPtr& cursor)
{
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<DocPointerSequence>(cursor, nullptr));
}

HRESULT DocPointerSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<DocPointerSequence>::uuid(), object);
}

Holdwell::CoPtr<vosk::ISequence> DocPointerSequence::Clone() const
{
    return Holdwell::CoPtr<vosk::ISequence>(
        new Holdwell::UnknownImplT<DocPointerSequence>(m_pCursor->CreateClone(), m_pTerminateStatus));
}

bool DocPointerSequence::GetNext(Holdwell::CoPtr<IUnknown>& element)
{
    if (!Peek(element))
        return false;
    m_pCursor->MovePrev(1);
    return true;
}

bool DocPointerSequence::Peek(Holdwell::CoPtr<IUnknown>& element) const
{
    if (IsTerminated())
        return false;
    // AtStart first: the cursor raises its position-beyond error on a read there.
    if (m_pCursor->AtStart()) {
        element.Reset();
        return false;
    }
    element = Holdwell::CoPtr<IUnknown>(m_pCursor->PeekThisOrPrevDocPointer());
    return true;
}

void DocPointerSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    const Holdwell::CoPtr<DocPointerSequence> that(other);
    m_pCursor.Swap(that->m_pCursor);
    m_pTerminateStatus.Swap(that->m_pTerminateStatus);
}

void DocPointerSequence::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("DocPointerSequence{}");
}

// ---- ArrayDocPointerSequence ----

Holdwell::CoPtr<vosk::ISequence> ArrayDocPointerSequence::Create(Index* index,
                                                                 const DocPointerArrayPtr& records)
{
    const int last = records.IsNull() ? -1 : records->Count() - 1;
    return Holdwell::CoPtr<vosk::ISequence>(
        new Holdwell::UnknownImplT<ArrayDocPointerSequence>(index, records, last, nullptr));
}

HRESULT ArrayDocPointerSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<ArrayDocPointerSequence>::uuid(), object);
}

Holdwell::CoPtr<vosk::ISequence> ArrayDocPointerSequence::Clone() const
{
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<ArrayDocPointerSequence>(
        m_pIndex, m_pRecords, m_nCurrent, m_pTerminateStatus));
}

bool ArrayDocPointerSequence::GetNext(Holdwell::CoPtr<IUnknown>& element)
{
    if (!Peek(element))
        return false;
    --m_nCurrent;
    return true;
}

bool ArrayDocPointerSequence::Peek(Holdwell::CoPtr<IUnknown>& element) const
{
    if (IsTerminated())
        return false;
    if (m_pRecords.IsNull() || m_nCurrent < 0 || m_nCurrent >= m_pRecords->Count()) {
        element.Reset();
        return false;
    }
    element = Holdwell::CoPtr<IUnknown>(CoDocPointer::Create(m_pIndex, (*m_pRecords)[m_nCurrent]));
    return true;
}

void ArrayDocPointerSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    const Holdwell::CoPtr<ArrayDocPointerSequence> that(other);
    std::swap(m_pIndex, that->m_pIndex);
    m_pRecords.Swap(that->m_pRecords);
    std::swap(m_nCurrent, that->m_nCurrent);
    m_pTerminateStatus.Swap(that->m_pTerminateStatus);
}

void ArrayDocPointerSequence::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("ArrayDocPointerSequence{}");
}

// ---- AdjacentDocPointerSequence ----

Holdwell::CoPtr<vosk::ISequence>
AdjacentDocPointerSequence::Create(const Holdwell::CoPtrC<KelmarIdx::ISection>& section,
                                   const Holdwell::CoPtr<vosk::ISequence>& input, const PhraseWords& words,
                                   KelmarIdx::ComparisonCaseEnum comparisonCase)
{
    if (section.IsNull())
        Faulter::ThrowAssertException("!m_pSection.IsEmpty()", kSourceFile, __LINE__);
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = section->GetDescriptorsBegin();
    if (cursor.IsNull())
        Faulter::ThrowAssertException("!m_pCachedDescriptorCursor.IsEmpty()", kSourceFile, __LINE__);
    auto places = std::make_shared<WordPlaces>(static_cast<std::size_t>(words.Count()));
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<AdjacentDocPointerSequence>(
        std::move(cursor), input, comparisonCase, words, section, nullptr, std::move(places)));
}

AdjacentDocPointerSequence::AdjacentDocPointerSequence(Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor,
                                                       Holdwell::CoPtr<vosk::ISequence> input,
                                                       KelmarIdx::ComparisonCaseEnum comparisonCase,
                                                       const PhraseWords& words,
                                                       Holdwell::CoPtrC<KelmarIdx::ISection> section,
                                                       Holdwell::CoPtr<vosk::IQueryTerminateStatus> status,
                                                       std::shared_ptr<WordPlaces> places)
    : DocPointerSequenceBase(std::move(status)), m_pCachedDescriptorCursor(std::move(cursor)),
      m_pInput(std::move(input)), m_Case(comparisonCase), m_Words(words), m_pSection(std::move(section)),
      m_pPlaces(std::move(places))
{}

HRESULT AdjacentDocPointerSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<AdjacentDocPointerSequence>::uuid(), object);
}

bool AdjacentDocPointerSequence::AtEnd() const
{
    return m_pInput.IsNull() || m_pInput->AtEnd();
}

Holdwell::CoPtr<vosk::ISequence> AdjacentDocPointerSequence::Clone() const
{
    if (m_pCachedDescriptorCursor.IsNull())
        Faulter::ThrowAssertException("!seq.m_pCachedDescriptorCursor.IsEmpty()", kSourceFile, __LINE__);
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<AdjacentDocPointerSequence>(
        m_pCachedDescriptorCursor->CreateClone(), m_pInput.IsNull() ? m_pInput : m_pInput->Clone(), m_Case,
        m_Words, m_pSection, m_pTerminateStatus, m_pPlaces));
}

// A phrase tests each occurrence of its first word; asking the next words' descriptors
// each time would walk their whole page chains per occurrence, so their places are read
// once, at the first test that needs them.
bool AdjacentDocPointerSequence::WordStandsAt(int word, const Place& place) const
{
    std::optional<std::vector<Place>>& places = (*m_pPlaces)[static_cast<std::size_t>(word)];
    if (!places) {
        std::vector<Place> found;
        const auto add = [&](const DocPointer& d) {
            // The record is packed: its fields are read by value.
            found.push_back({d.BlockInfoID, d.ZoneID, d.TermAdjacency});
        };
        const KelmarIdx::TermUnit& term = *m_Words[word];
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = m_pCachedDescriptorCursor->CreateClone();
        // Under a case-ignoring comparison "Abbey" and "abbey" are two descriptors that
        // both equal the word, side by side in the list: the occurrence may be filed
        // under any of them.
        if (cursor->FindFirst(term, m_Case, false)) {
            do {
                const Holdwell::CoPtr<Descriptor> descriptor(cursor->PeekDescriptor());
                if (descriptor->SearchCompareTermUnit(descriptor->GetIndex()->GetLanguage(), m_Case, term) !=
                    0)
                    break;
                // The stored doc pointers, pending ones not counted.
                if (descriptor->IsInline()) {
                    const DocPointerArray& inline_ = descriptor->GetInlineDocPointers();
                    for (int i = 0; i < inline_.Count(); ++i)
                        add(inline_[i]);
                } else if (descriptor->GetDocPointerStreamList().GetFirstPage() != -1) {
                    auto* list = const_cast<DocPointerStreamList*>(&descriptor->GetDocPointerStreamList());
                    for (DocPointerStreamListIterator it(list, false); !it.AtEnd(); it.Next())
                        add(it.cref_At());
                }
            } while (cursor->MoveNext(1) == 1 && !cursor->AtEnd());
        }
        std::sort(found.begin(), found.end());
        places = std::move(found);
    }
    return std::binary_search(places->begin(), places->end(), place);
}

AdjacentDocPointerSequence::Outcome AdjacentDocPointerSequence::TestNext(Holdwell::CoPtr<IUnknown>& candidate)
{
    if (IsTerminated() || !m_pInput->GetNext(candidate))
        return Outcome::Stopped;
    const Holdwell::CoPtr<CoDocPointer> occurrence(candidate);
    Place place{occurrence->GetBlockInfoID(), occurrence->GetZoneID(), occurrence->GetTermAdjacency()};
    for (int i = 1; i < m_Words.Count(); ++i) {
        if (IsTerminated())
            return Outcome::Stopped;
        ++place.termAdjacency;
        if (!WordStandsAt(i, place))
            return Outcome::Failed;
    }
    return Outcome::Passed;
}

bool AdjacentDocPointerSequence::GetNext(Holdwell::CoPtr<IUnknown>& element)
{
    // A stop leaves the element as it was: it only changes once an element passes
    // or the input runs out.
    while (!AtEnd()) {
        Holdwell::CoPtr<IUnknown> candidate;
        switch (TestNext(candidate)) {
        case Outcome::Passed:
            element = std::move(candidate);
            return true;
        case Outcome::Failed:
            continue;
        case Outcome::Stopped:
            if (IsTerminated())
                return false;
            element.Reset();
            return false;
        }
    }
    element.Reset();
    return false;
}

bool AdjacentDocPointerSequence::Peek(Holdwell::CoPtr<IUnknown>& element) const
{
    return Clone()->GetNext(element);
}

void AdjacentDocPointerSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    const Holdwell::CoPtr<AdjacentDocPointerSequence> that(other);
    m_pCachedDescriptorCursor.Swap(that->m_pCachedDescriptorCursor);
    m_pInput.Swap(that->m_pInput);
    std::swap(m_Case, that->m_Case);
    m_Words.Swap(that->m_Words);
    m_pSection.Swap(that->m_pSection);
    m_pTerminateStatus.Swap(that->m_pTerminateStatus);
    m_pPlaces.swap(that->m_pPlaces);
}

void AdjacentDocPointerSequence::SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status)
{
    if (!m_pInput.IsNull())
        m_pInput->SetTerminateStatus(status);
    m_pTerminateStatus = std::move(status);
}

void AdjacentDocPointerSequence::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("AdjacentDocPointerSequence{");
    stream->Indent();
    stream->WriteEndOfLine();
    Streams::dbg_WriteTo(stream, Holdwell::CoPtrC<IUnknown>(m_pInput));
    stream->Unindent();
    stream->WriteEndOfLine();
    stream->WriteString("}");
}

// ---- gathering ----

void AddDocPointersByDocument(DocPointerCursorPtr cursor, HashTable_DocPointers_ByDocInfoID& set)
{
    while (!cursor->AtEnd()) {
        DocPointer record;
        cursor->PeekThisOrNextDocPointer(record);
        set.Add(record);
        cursor->MoveNext(1);
    }
    cursor.Reset();
}

} // namespace KelmarIdxStream
