// The doc-pointer sequences and the gathering of one doc pointer per document.
#include <KelmarIdxStream_DocPointerSequences.h>

#include <KelmarIdxStream_Descriptors.h>
#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_DocPointerObjects.h>

#include <Faulter_Errors.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace KelmarIdxStream {
namespace {

// Gives out doc pointer records through pull sequences that can be read one COM element at a time
// or in blocks by GetNextRecords, so that phrase tests, merges and filters can be stacked on plain
// sources. The plain sources walk a cursor or an array from its end to its start, and the
// intersection further up counts on that falling order. The merges and filters share a base that
// can hold one record read ahead: Peek fills it, GetNext uses it up, and a block read has to give
// it out first. A clone or swap must carry such read-ahead state along, because the input has
// already moved past it. The functions at the end work outside the sequences: they read cursors
// forward and collect their records, or one record per document.
constexpr const char kSourceFile[] = "source\\kelmaridxstream_docpointersequences";

// Moves the records that `keep` keeps to the front, in order; how many. The test is
// called directly, once per record in turn.
template <class Keep>
int KeepWhere(DocPointer* records, int count, Keep keep)
{
    // The count kept never passes the place being read, so a write here cannot overwrite a record
    // that has not been tested yet.
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (keep(records[i]))
            records[kept++] = records[i];
    return kept;
}

// The first place in the sorted values whose value is not below the given one (by
// `below`), searched from the hint outwards in growing steps: the values asked for by a
// sorted input lie next to the last one found, so each costs a step or two instead of a
// search through the whole array, and any other order finds the same place.
template <class T, class Below>
std::size_t LowerBoundNear(const std::vector<T>& values, std::size_t hint, const T& value, Below below)
{
    // The hint may be at most the size of the array, since the backward branch reads just below
    // it. With the values 10 to 70 in tens, hint 1 and value 55, the steps try 20, 30 and 50, and
    // the search is left with places 5 and 6, giving 5. With hint 5 and value 15 they try 60, 50
    // and 30, and the search covers places 0 and 1, giving 1.
    const std::size_t count = values.size();
    std::size_t low = 0;
    std::size_t high = 0;
    std::size_t step = 1;
    if (hint < count && below(values[hint], value)) {
        // After the hint: values[low - 1] stays below the value.
        low = hint + 1;
        high = low;
        while (high < count && below(values[high], value)) {
            low = high + 1;
            high = low + step;
            step *= 2;
        }
        // The last step may have jumped past the end of the array, so the range is cut back before
        // iterators are made from it.
        high = std::min(high, count);
    } else {
        // At the hint or before it: values[high] (when there) stays not below the value.
        high = hint;
        low = high;
        while (low > 0 && !below(values[low - 1], value)) {
            high = low - 1;
            // The subtraction is unsigned, so a step that would pass the front goes to 0 instead
            // of wrapping round.
            low = high > step ? high - step : 0;
            step *= 2;
        }
    }
    // Both branches leave the answer between low and high, with high itself a possible answer: the
    // binary search returns it when everything in the range is below the value.
    return static_cast<std::size_t>(std::lower_bound(values.begin() + static_cast<std::ptrdiff_t>(low),
                                                     values.begin() + static_cast<std::ptrdiff_t>(high),
                                                     value, below) -
                                    values.begin());
}

} // namespace

// Shared by the QueryInterface_ of the concrete sequences, which differ here only in the class ID
// they pass. Answering that ID as well lets a holder of an interface pointer ask for the concrete
// class.
HRESULT DocPointerSequenceBase::AnswerInterfaces(REFIID iid, REFIID classID, void** object)
{
    if (Holdwell::AnswerInterface<vosk::ISequence>(iid, this, object) ||
        Holdwell::AnswerInterface<IDocPointerRecords>(iid, this, object) ||
        Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, classID)) {
        // By COM's rule the pointer given out carries a reference that belongs to the caller, so
        // it is counted here before it is stored.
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
    // A new sequence starts without a terminate status; one is given to it later by
    // SetTerminateStatus.
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<DocPointerSequence>(cursor, nullptr));
}

HRESULT DocPointerSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<DocPointerSequence>::uuid(), object);
}

// GetNext gives the last first: the cursor's block is read backward, in the order met.
int DocPointerSequence::GetNextRecords(DocPointer* buffer, int capacity, Index*& index)
{
    // The index is cleared first and set only when records were taken, so a caller must not use it
    // after a return of 0.
    index = nullptr;
    if (IsTerminated() || capacity <= 0)
        return 0;
    const int taken = m_pCursor->GetPrevElementsLastFirst(buffer, capacity);
    if (taken > 0) {
        // The cast to the concrete index is made at the first block that yields records and kept
        // for the later ones.
        if (!m_pIndex)
            m_pIndex = dynamic_cast<Index*>(m_pCursor->GetIndex().Get());
        index = m_pIndex;
    }
    return taken;
}

// The clone gets a cursor of its own, so reading one sequence does not move the other, while the
// terminate status is shared and stops both. The cached index is left out and looked up again at
// the clone's first block.
Holdwell::CoPtr<vosk::ISequence> DocPointerSequence::Clone() const
{
    return Holdwell::CoPtr<vosk::ISequence>(
        new Holdwell::UnknownImplT<DocPointerSequence>(m_pCursor->CreateClone(), m_pTerminateStatus));
}

bool DocPointerSequence::GetNext(Holdwell::CoPtr<IUnknown>& element)
{
    // The element is fetched before the cursor steps back, and when nothing was given the cursor
    // stays where it is.
    if (!Peek(element))
        return false;
    m_pCursor->MovePrev(1);
    return true;
}

bool DocPointerSequence::Peek(Holdwell::CoPtr<IUnknown>& element) const
{
    // A stop leaves the element untouched, while reaching the start clears it below. Both return
    // false.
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
    // The other sequence has to be of this same class, since the members are exchanged directly.
    // The cached index must go with the cursor it was taken from.
    const Holdwell::CoPtr<DocPointerSequence> that(other);
    m_pCursor.Swap(that->m_pCursor);
    std::swap(m_pIndex, that->m_pIndex);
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
    // Reading starts at the last record and runs down to 0: three records start at 2. A null or
    // empty array gives -1, which the range tests of the reading methods take as the end.
    const int last = records.IsNull() ? -1 : records->Count() - 1;
    return Holdwell::CoPtr<vosk::ISequence>(
        new Holdwell::UnknownImplT<ArrayDocPointerSequence>(index, records, last, nullptr));
}

HRESULT ArrayDocPointerSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<ArrayDocPointerSequence>::uuid(), object);
}

int ArrayDocPointerSequence::GetNextRecords(DocPointer* buffer, int capacity, Index*& index)
{
    // Here the index is given even when no records are, unlike in DocPointerSequence.
    index = m_pIndex;
    if (IsTerminated() || m_pRecords.IsNull())
        return 0;
    int taken = 0;
    // The place moves down with each record copied, so the next call goes on from there. Of five
    // records a capacity of 2 takes places 4 and 3 and leaves the place at 2. The count is asked
    // each time, so a place beyond the array's end yields nothing.
    for (; taken < capacity && m_nCurrent >= 0 && m_nCurrent < m_pRecords->Count(); --m_nCurrent)
        buffer[taken++] = (*m_pRecords)[m_nCurrent];
    return taken;
}

Holdwell::CoPtr<vosk::ISequence> ArrayDocPointerSequence::Clone() const
{
    // The array is handed on by pointer, not copied record by record; the clone's own state is its
    // place in it.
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
    // Each call creates a new element object, and GetNext comes through here too. Reading by
    // blocks avoids that object per record.
    element = Holdwell::CoPtr<IUnknown>(CoDocPointer::Create(m_pIndex, (*m_pRecords)[m_nCurrent]));
    return true;
}

void ArrayDocPointerSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    // Place and array are exchanged together, because the place has a meaning only in its own
    // array.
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
    // Section and descriptor cursor are both checked up front, since the phrase test later clones
    // the cursor without looking at it again.
    if (section.IsNull())
        Faulter::ThrowAssertException("!m_pSection.IsEmpty()", kSourceFile, __LINE__);
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = section->GetDescriptorsBegin();
    if (cursor.IsNull())
        Faulter::ThrowAssertException("!m_pCachedDescriptorCursor.IsEmpty()", kSourceFile, __LINE__);
    // One slot per word of the phrase, each unfilled until a test first needs that word's places.
    // Slot 0 stays unfilled, because the tests begin at the second word.
    auto places = std::make_shared<WordPlaces>(static_cast<std::size_t>(words.Count()));
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<AdjacentDocPointerSequence>(
        std::move(cursor), input, comparisonCase, words, section, nullptr, std::move(places)));
}

// The search hints are sized from the member m_Words, not from the parameter, so the class must
// declare m_Words before m_Near. They start at 0, which affects the speed of the first searches
// but not their results.
AdjacentDocPointerSequence::AdjacentDocPointerSequence(Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor,
                                                       Holdwell::CoPtr<vosk::ISequence> input,
                                                       KelmarIdx::ComparisonCaseEnum comparisonCase,
                                                       const PhraseWords& words,
                                                       Holdwell::CoPtrC<KelmarIdx::ISection> section,
                                                       Holdwell::CoPtr<vosk::IQueryTerminateStatus> status,
                                                       std::shared_ptr<WordPlaces> places)
    : DocPointerSequenceBase(std::move(status)), m_pCachedDescriptorCursor(std::move(cursor)),
      m_pInput(std::move(input)), m_Case(comparisonCase), m_Words(words), m_pSection(std::move(section)),
      m_pPlaces(std::move(places)), m_Near(static_cast<std::size_t>(m_Words.Count()), 0)
{}

HRESULT AdjacentDocPointerSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<AdjacentDocPointerSequence>::uuid(), object);
}

bool AdjacentDocPointerSequence::AtEnd() const
{
    // This speaks for the input and not for the matches: it can be false while none of the
    // occurrences left passes the phrase test, so GetNext may still find nothing.
    return m_pInput.IsNull() || m_pInput->AtEnd();
}

Holdwell::CoPtr<vosk::ISequence> AdjacentDocPointerSequence::Clone() const
{
    if (m_pCachedDescriptorCursor.IsNull())
        Faulter::ThrowAssertException("!seq.m_pCachedDescriptorCursor.IsEmpty()", kSourceFile, __LINE__);
    // The clone reads from its own copies of the input and the descriptor cursor, but shares the
    // word places, so a list that either of them reads serves both. Its search hints start again
    // at 0.
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<AdjacentDocPointerSequence>(
        m_pCachedDescriptorCursor->CreateClone(), m_pInput.IsNull() ? m_pInput : m_pInput->Clone(), m_Case,
        m_Words, m_pSection, m_pTerminateStatus, m_pPlaces));
}

// A phrase tests each occurrence of its first word; asking the next words' descriptors
// each time would walk their whole page chains per occurrence, so their places are read
// once, at the first test that needs them. The occurrences come in the order of their
// documents, as the places are stored: each is searched from where the word's last one
// was found.
bool AdjacentDocPointerSequence::WordStandsAt(int word, const Place& place) const
{
    // The places are ordered by block, then zone, then position. Sorting and searching must use
    // this same order, or the binary search would miss places that are there.
    const auto below = [](const Place& a, const Place& b) {
        if (a.blockInfoID != b.blockInfoID)
            return a.blockInfoID < b.blockInfoID;
        if (a.zoneID != b.zoneID)
            return a.zoneID < b.zoneID;
        return a.termAdjacency < b.termAdjacency;
    };
    // An unfilled slot means the word has not been read yet, an empty list that it was read and
    // has no places. A word missing from the index is therefore looked up once and not at every
    // occurrence.
    std::optional<std::vector<Place>>& places = (*m_pPlaces)[static_cast<std::size_t>(word)];
    if (!places) {
        std::vector<Place> found;
        const auto add = [&](const DocPointer& d) {
            // The record is packed: its fields are read by value.
            found.push_back({d.BlockInfoID, d.ZoneID, d.TermAdjacency});
        };
        const KelmarIdx::TermUnit& term = *m_Words[word];
        // The search moves a cursor, so it runs on a clone and the cached cursor keeps its
        // position for later words and for clones of the sequence.
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = m_pCachedDescriptorCursor->CreateClone();
        // Under a case-ignoring comparison "Abbey" and "abbey" are two descriptors that
        // both equal the word, side by side in the list: the occurrence may be filed
        // under any of them.
        if (cursor->FindFirst(term, m_Case, false)) {
            do {
                const Holdwell::CoPtr<Descriptor> descriptor(cursor->PeekDescriptor());
                // Equal descriptors stand side by side, so the first one that differs from the
                // word ends the walk.
                if (descriptor->SearchCompareTermUnit(descriptor->GetIndex()->GetLanguage(), m_Case, term) !=
                    0)
                    break;
                // The stored doc pointers, pending ones not counted.
                if (descriptor->IsInline()) {
                    const DocPointerArray& inline_ = descriptor->GetInlineDocPointers();
                    for (int i = 0; i < inline_.Count(); ++i)
                        add(inline_[i]);
                } else if (descriptor->GetDocPointerStreamList().GetFirstPage() != -1) {
                    // The iterator wants a list it could change, hence the cast; the loop only
                    // reads through it. Lists whose first page is -1 have been passed over above,
                    // so no iterator is made for them.
                    auto* list = const_cast<DocPointerStreamList*>(&descriptor->GetDocPointerStreamList());
                    for (DocPointerStreamListIterator it(list, false); !it.AtEnd(); it.Next())
                        add(it.cref_At());
                }
            } while (cursor->MoveNext(1) == 1 && !cursor->AtEnd());
        }
        // A list stored in the order of its documents is mostly sorted already.
        if (!std::is_sorted(found.begin(), found.end(), below))
            std::sort(found.begin(), found.end(), below);
        // The slot is filled only after the whole list has been read and sorted. If an exception
        // interrupts the reading, it stays unfilled and the next test starts over instead of using
        // half a list.
        places = std::move(found);
    }
    // The hint belongs to the word and is updated even when the place is not found, since the next
    // occurrence is likely to lie close by.
    std::size_t& near = m_Near[static_cast<std::size_t>(word)];
    near = LowerBoundNear(*places, near, place, below);
    // The place found is the first one not below the wanted one, so the two are equal if the
    // wanted one is not below it either. With positions 4 and 9 stored in one zone, asking for 7
    // finds 9, and 7 is below 9, so the word does not stand there.
    return near < places->size() && !below(place, (*places)[near]);
}

AdjacentDocPointerSequence::Outcome AdjacentDocPointerSequence::TestNext(Holdwell::CoPtr<IUnknown>& candidate)
{
    // Stopped covers both a terminate request and an input that has run out; GetNext tells them
    // apart by asking IsTerminated again. The input is used without a null test, so AtEnd must
    // have been false before this is called.
    if (IsTerminated() || !m_pInput->GetNext(candidate))
        return Outcome::Stopped;
    return TestPlace(Holdwell::CoPtr<CoDocPointer>(candidate)->GetRecord());
}

AdjacentDocPointerSequence::Outcome AdjacentDocPointerSequence::TestPlace(const DocPointer& occurrence) const
{
    // The first word is not looked up, because the occurrence is its place. Each further word must
    // stand one position on in the same block and zone: for three words and an occurrence at 12,
    // the second must be at 13 and the third at 14. A phrase of one word passes every occurrence.
    Place place{occurrence.BlockInfoID, occurrence.ZoneID, occurrence.TermAdjacency};
    for (int i = 1; i < m_Words.Count(); ++i) {
        // Asked before each word, since the test that follows may have to read that word's whole
        // list.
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
        // The candidate is held apart from the caller's element, so an occurrence that fails the
        // phrase test does not show through.
        Holdwell::CoPtr<IUnknown> candidate;
        switch (TestNext(candidate)) {
        case Outcome::Passed:
            element = std::move(candidate);
            return true;
        case Outcome::Failed:
            // Inside the switch this continues the surrounding loop, which goes on to the next
            // occurrence.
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

int AdjacentDocPointerSequence::GetNextRecords(DocPointer* buffer, int capacity, Index*& index)
{
    index = nullptr;
    Holdwell::CoPtr<IDocPointerRecords> records;
    // Whether the input can give blocks is asked on every call. If it cannot, records stays null
    // and the elements are read one at a time further down.
    if (!m_pInput.IsNull())
        Holdwell::TryQueryInterface(records, m_pInput);
    int taken = 0;
    if (!records.IsNull()) {
        // The input's records are read into the free part of the buffer and those that
        // pass moved down: no more are read than could pass.
        while (taken < capacity && !IsTerminated()) {
            Index* from = nullptr;
            // With a capacity of 10 and 3 records passed out of the first 10, the next read asks
            // for 7 and puts them at place 3, so a record that passes always has room.
            const int read = records->GetNextRecords(buffer + taken, capacity - taken, from);
            if (read == 0)
                break;
            // The start of the block is kept, because taken moves on while its records are tested.
            const int start = taken;
            for (int i = 0; i < read; ++i) {
                // The record is copied out first, as the place written to below lies in the same
                // buffer.
                const DocPointer candidate = buffer[start + i];
                const Outcome outcome = TestPlace(candidate);
                if (outcome == Outcome::Stopped)
                    return taken;
                if (outcome == Outcome::Passed) {
                    buffer[taken++] = candidate;
                    index = from;
                }
            }
        }
        return taken;
    }
    // The way for inputs without block reading: each element is unpacked to its record, tested in
    // the same way, and the index is taken from the element that passed.
    while (taken < capacity && !IsTerminated()) {
        Holdwell::CoPtr<IUnknown> element;
        if (m_pInput.IsNull() || !m_pInput->GetNext(element))
            break;
        const Holdwell::CoPtr<CoDocPointer> object(element);
        const DocPointer candidate = object->GetRecord();
        const Outcome outcome = TestPlace(candidate);
        if (outcome == Outcome::Stopped)
            break;
        if (outcome == Outcome::Passed) {
            buffer[taken++] = candidate;
            index = object->GetIndex().Get();
        }
    }
    return taken;
}

bool AdjacentDocPointerSequence::Peek(Holdwell::CoPtr<IUnknown>& element) const
{
    // Finding the next match means reading the input, so it is done on a clone and this sequence
    // does not move. The clone also clones the input, which makes a Peek dearer than a GetNext,
    // but any word lists it reads stay shared.
    return Clone()->GetNext(element);
}

void AdjacentDocPointerSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    // The places and the hints are numbered by word, so they have to change over together with the
    // words.
    const Holdwell::CoPtr<AdjacentDocPointerSequence> that(other);
    m_pCachedDescriptorCursor.Swap(that->m_pCachedDescriptorCursor);
    m_pInput.Swap(that->m_pInput);
    std::swap(m_Case, that->m_Case);
    m_Words.Swap(that->m_Words);
    m_pSection.Swap(that->m_pSection);
    m_pTerminateStatus.Swap(that->m_pTerminateStatus);
    m_pPlaces.swap(that->m_pPlaces);
    m_Near.swap(that->m_Near);
}

void AdjacentDocPointerSequence::SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status)
{
    // The input receives the status before the member takes it over by move; in the other order it
    // would be given an emptied pointer.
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

// ---- DocPointerRecordFilter ----

bool OffersDocPointerRecords(const Holdwell::CoPtr<vosk::ISequence>& sequence)
{
    // A null sequence offers no records. Otherwise the query has to succeed and also yield a
    // pointer.
    Holdwell::CoPtr<IDocPointerRecords> records;
    return !sequence.IsNull() && Holdwell::TryQueryInterface(records, sequence) >= 0 && !records.IsNull();
}

// ---- DocPointerRecordStream ----

void DocPointerRecordStream::CopyStreamState(const DocPointerRecordStream& other)
{
    // The record read ahead is copied as well: the input has already moved past it, so a clone
    // without it would lose one record.
    m_pTerminateStatus = other.m_pTerminateStatus;
    m_bAhead = other.m_bAhead;
    m_Ahead = other.m_Ahead;
    m_pAheadIndex = other.m_pAheadIndex;
}

void DocPointerRecordStream::SwapStreamState(DocPointerRecordStream& other)
{
    m_pTerminateStatus.Swap(other.m_pTerminateStatus);
    std::swap(m_bAhead, other.m_bAhead);
    std::swap(m_Ahead, other.m_Ahead);
    std::swap(m_pAheadIndex, other.m_pAheadIndex);
}

int DocPointerRecordStream::GetNextRecords(DocPointer* buffer, int capacity, Index*& index)
{
    index = nullptr;
    if (IsTerminated() || capacity <= 0)
        return 0;
    int taken = 0;
    // The record held ahead was read before anything still in the source, so it must come out
    // first. With a capacity of 4 it takes one place and leaves 3 to be read.
    if (m_bAhead) {
        buffer[taken++] = m_Ahead;
        index = m_pAheadIndex;
        m_bAhead = false;
    }
    if (taken < capacity) {
        Index* from = nullptr;
        const int read = ReadRecords_(buffer + taken, capacity - taken, from);
        // If the source names no index, the one that came with the record ahead stays in force.
        if (read > 0 && from)
            index = from;
        taken += read;
    }
    return taken;
}

bool DocPointerRecordStream::Peek(Holdwell::CoPtr<IUnknown>& element) const
{
    if (IsTerminated())
        return false;
    // Peek is const to its callers, since the order of records they get does not change, but it
    // may have to draw one record from the source and keep it.
    auto* self = const_cast<DocPointerRecordStream*>(this);
    if (!m_bAhead) {
        Index* index = nullptr;
        // When the source gives nothing the flag stays off, so a later Peek asks the source again.
        if (self->ReadRecords_(&self->m_Ahead, 1, index) == 0) {
            element.Reset();
            return false;
        }
        self->m_pAheadIndex = index;
        self->m_bAhead = true;
    }
    element = Holdwell::CoPtr<IUnknown>(CoDocPointer::Create(m_pAheadIndex, m_Ahead));
    return true;
}

bool DocPointerRecordStream::GetNext(Holdwell::CoPtr<IUnknown>& element)
{
    if (!Peek(element))
        return false;
    // The record was already drawn from the source by Peek, so dropping the flag is all it takes
    // to move on.
    m_bAhead = false;
    return true;
}

bool DocPointerRecordStream::AtEnd() const
{
    // The end can only be known by trying to read, so this may draw a record and hold it ahead for
    // the next call. It is also true once the sequence is terminated, because Peek then fails.
    Holdwell::CoPtr<IUnknown> element;
    return !Peek(element);
}

// ---- DocPointerRecordFilter ----

DocPointerRecordFilter::DocPointerRecordFilter(const Holdwell::CoPtr<vosk::ISequence>& input)
    : m_pInput(input), m_pRecords(input)
{}

void DocPointerRecordFilter::SwapFilterState(DocPointerRecordFilter& other)
{
    SwapStreamState(other);
    // Both pointers were made from the same input, one for its sequence methods and one for its
    // block reading, so they must change places together.
    m_pInput.Swap(other.m_pInput);
    m_pRecords.Swap(other.m_pRecords);
}

int DocPointerRecordFilter::ReadRecords_(DocPointer* buffer, int capacity, Index*& index)
{
    int kept = 0;
    // A filter may drop a whole block, and a return of 0 is taken as the end, so reading goes on
    // until something fills the buffer or the input itself gives 0. If a block of 100 keeps 30,
    // the next read asks for 70 and writes behind those 30.
    while (kept < capacity) {
        Index* from = nullptr;
        const int read = m_pRecords->GetNextRecords(buffer + kept, capacity - kept, from);
        if (read == 0)
            break;
        // One index answers for the whole buffer: the last one the input named.
        if (from)
            index = from;
        kept += KeepRecords(buffer + kept, read);
    }
    return kept;
}

void DocPointerRecordFilter::SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status)
{
    m_pInput->SetTerminateStatus(status);
    m_pTerminateStatus = std::move(status);
}

// ---- MergeOrRecordsSequence ----

bool GranularityOf(const Holdwell::CoPtrC<vosk::ICompare>& comparer, RecordGranularity& granularity)
{
    // The rule is recognised by its class. A null comparer fails every cast, so it ends in false
    // with the granularity left unset.
    const vosk::ICompare* rule = comparer.Get();
    if (dynamic_cast<const CoDocPointer_CompareByDocument*>(rule))
        granularity = RecordGranularity::Document;
    else if (dynamic_cast<const CoDocPointer_CompareByData*>(rule))
        granularity = RecordGranularity::Data;
    else if (dynamic_cast<const CoDocPointer_CompareByBlock*>(rule))
        granularity = RecordGranularity::Block;
    else if (dynamic_cast<const CoDocPointer_CompareByField*>(rule))
        granularity = RecordGranularity::Field;
    else
        return false;
    return true;
}

// ---- BlockRecordReader ----

BlockRecordReader::BlockRecordReader(const Holdwell::CoPtr<vosk::ISequence>& input)
    : m_pInput(input), m_pRecords(input)
{}

bool BlockRecordReader::Fill()
{
    constexpr int kBlock = 128;
    // Resized on every fill, because the block of a clone is only as long as the records that were
    // left in it. Records still unread would be overwritten, so this is for a block that has been
    // used up.
    m_Block.resize(kBlock);
    m_nAt = 0;
    m_nCount = m_pRecords->GetNextRecords(m_Block.data(), kBlock, m_pIndex);
    return m_nCount > 0;
}

int BlockRecordReader::Take(DocPointer* buffer, int capacity, Index*& index)
{
    // The records left in the block come first, then the rest is read straight into the caller's
    // buffer without passing through the block. With 8 left and a capacity of 50, 8 are copied and
    // up to 42 read. A capacity of 0 reads nothing and leaves the index as it was.
    int taken = std::min(capacity, m_nCount - m_nAt);
    if (taken > 0) {
        std::copy_n(m_Block.data() + m_nAt, taken, buffer);
        m_nAt += taken;
        index = m_pIndex;
    }
    if (taken < capacity) {
        Index* from = nullptr;
        const int read = m_pRecords->GetNextRecords(buffer + taken, capacity - taken, from);
        if (read > 0)
            index = from;
        taken += read;
    }
    return taken;
}

BlockRecordReader BlockRecordReader::Clone() const
{
    BlockRecordReader clone(m_pInput->Clone());
    // The input stands behind the whole block, so its clone would not give the unread records
    // again. They are copied, and the clone's block begins with the first of them.
    clone.m_Block.assign(m_Block.begin() + m_nAt, m_Block.begin() + m_nCount);
    clone.m_nCount = m_nCount - m_nAt;
    clone.m_pIndex = m_pIndex;
    return clone;
}

// ---- MergeOrRecordsSequence ----

Holdwell::CoPtr<vosk::ISequence>
MergeOrRecordsSequence::TryCreate(const Holdwell::CoPtrC<vosk::ICompare>& comparer,
                                  const std::vector<Holdwell::CoPtr<vosk::ISequence>>& inputs)
{
    // An empty result says that this merge cannot serve the comparer or the inputs. Both are
    // checked before the first record is drawn, so the caller still has its inputs unread and can
    // combine them in another way.
    RecordGranularity granularity;
    if (!GranularityOf(comparer, granularity))
        return {};
    for (const auto& input : inputs)
        if (!input.IsNull() && !OffersDocPointerRecords(input))
            return {};
    // The raw pointer serves to reach the members; the smart pointer made next owns the object,
    // also if filling it throws.
    auto* merge = new Holdwell::UnknownImplT<MergeOrRecordsSequence>(granularity);
    const Holdwell::CoPtr<vosk::ISequence> result(merge);
    // As the union sorts its inputs: each one's first element read in turn and pushed.
    merge->m_Inputs.reserve(inputs.size());
    for (const auto& sequence : inputs) {
        if (sequence.IsNull())
            continue;
        Input input{BlockRecordReader(sequence), DocPointer(), nullptr};
        // An input without a single record is left out of both the list and the heap.
        if (Advance(input)) {
            merge->m_Inputs.push_back(std::move(input));
            // The heap holds positions in m_Inputs, and Below is given such positions, so the
            // input must be in the list before it is pushed.
            merge->m_Heap.push_back(merge->m_Inputs.size() - 1);
            std::push_heap(merge->m_Heap.begin(), merge->m_Heap.end(),
                           [merge](std::size_t a, std::size_t b) { return merge->Below(a, b); });
        }
    }
    return result;
}

bool MergeOrRecordsSequence::Advance(Input& input)
{
    return input.reader.Next(input.head, input.index);
}

int MergeOrRecordsSequence::ReadRecords_(DocPointer* buffer, int capacity, Index*& index)
{
    const auto below = [this](std::size_t a, std::size_t b) { return Below(a, b); };
    int taken = 0;
    while (taken < capacity && !m_Heap.empty()) {
        // With one input left there is nothing to compare, so its head and then whole blocks are
        // passed on. The Advance that follows restores the rule that each input in the heap has a
        // valid head.
        if (m_Heap.size() == 1) {
            // The last input left: its records as they come.
            Input& only = m_Inputs[m_Heap.front()];
            buffer[taken++] = only.head;
            index = only.index;
            taken += only.reader.Take(buffer + taken, capacity - taken, index);
            if (!Advance(only))
                m_Heap.clear();
            break;
        }
        // This moves the front input to the back of the array, outside the heap order, where its
        // head may change. It is then pushed in again with its new head, or dropped if it has
        // ended. Equal records of different inputs all come out; this merge removes none.
        std::pop_heap(m_Heap.begin(), m_Heap.end(), below);
        Input& top = m_Inputs[m_Heap.back()];
        buffer[taken++] = top.head;
        index = top.index;
        if (Advance(top))
            std::push_heap(m_Heap.begin(), m_Heap.end(), below);
        else
            m_Heap.pop_back();
    }
    return taken;
}

HRESULT MergeOrRecordsSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<MergeOrRecordsSequence>::uuid(), object);
}

Holdwell::CoPtr<vosk::ISequence> MergeOrRecordsSequence::Clone() const
{
    auto* clone = new Holdwell::UnknownImplT<MergeOrRecordsSequence>(m_Granularity);
    const Holdwell::CoPtr<vosk::ISequence> result(clone);
    clone->CopyStreamState(*this);
    // Only the inputs still in the heap, at the same places in it.
    clone->m_Inputs.reserve(m_Heap.size());
    // The inputs are renumbered in heap order: if the heap holds 2 and 0, the clone's inputs are
    // those two and its heap holds 0 and 1. Each heap place keeps the same head, so the heap order
    // still holds without rebuilding.
    for (const std::size_t at : m_Heap) {
        const Input& input = m_Inputs[at];
        clone->m_Inputs.push_back({input.reader.Clone(), input.head, input.index});
        clone->m_Heap.push_back(clone->m_Inputs.size() - 1);
    }
    return result;
}

void MergeOrRecordsSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    const Holdwell::CoPtr<MergeOrRecordsSequence> that(other);
    SwapStreamState(*that);
    std::swap(m_Granularity, that->m_Granularity);
    // The heap's numbers point into the input list, so neither may be exchanged without the other.
    m_Inputs.swap(that->m_Inputs);
    m_Heap.swap(that->m_Heap);
}

void MergeOrRecordsSequence::SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status)
{
    // Inputs that have dropped out of the heap are not read again, so they are passed over.
    for (const std::size_t at : m_Heap)
        m_Inputs[at].reader.GetInput()->SetTerminateStatus(status);
    m_pTerminateStatus = std::move(status);
}

void MergeOrRecordsSequence::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("MergeOrRecordsSequence{}");
}

// ---- MergeAndRecordsSequence ----

Holdwell::CoPtr<vosk::ISequence> MergeAndRecordsSequence::Create(RecordGranularity granularity,
                                                                 const Holdwell::CoPtr<vosk::ISequence>& a,
                                                                 const Holdwell::CoPtr<vosk::ISequence>& b)
{
    // Nothing is read yet. Both inputs must offer block reading, which is not tested here as the
    // union does, and both must come in falling order by the given granularity, or the merge would
    // skip matches.
    return Holdwell::CoPtr<vosk::ISequence>(new Holdwell::UnknownImplT<MergeAndRecordsSequence>(
        granularity, BlockRecordReader(a), BlockRecordReader(b)));
}

// An element of b stays until one of a is above it, so that every element of a equal
// to it passes.
// The granularity is chosen once per call, so that each comparison is the one it
// needs, and a's records are compared where they were read ahead.
int MergeAndRecordsSequence::ReadRecords_(DocPointer* buffer, int capacity, Index*& index)
{
    switch (m_Granularity) {
    case RecordGranularity::Document:
        return ReadIn<RecordGranularity::Document>(buffer, capacity, index);
    case RecordGranularity::Block:
        return ReadIn<RecordGranularity::Block>(buffer, capacity, index);
    case RecordGranularity::Field:
        return ReadIn<RecordGranularity::Field>(buffer, capacity, index);
    default:
        return ReadIn<RecordGranularity::Data>(buffer, capacity, index);
    }
}

template <RecordGranularity granularity>
int MergeAndRecordsSequence::ReadIn(DocPointer* buffer, int capacity, Index*& index)
{
    // Records of a pass when b has an equal one, and b's own are not given out. With a as 9, 7, 7,
    // 4 and b as 8, 7, 5: 9 is above 8 and dropped, 8 is above 7 and dropped from b, both 7s pass
    // against b's 7, and 4 outlasts the rest of b. The result is 7, 7.
    int taken = 0;
    const DocPointer* records = nullptr;
    int count = 0;
    // The records are looked at where they lie in a's block and count as read only when Pass is
    // called.
    while (taken < capacity && m_A.Ahead(records, count)) {
        int used = 0;
        while (used < count && taken < capacity) {
            const DocPointer& a = records[used];
            // The head of b is a member, so it lasts from one call to the next: if the buffer
            // fills within a run of equal records of a, the rest of the run still passes in the
            // next call.
            if (!m_bHaveB) {
                Index* ignored = nullptr;
                if (!(m_bHaveB = m_B.Next(m_HeadB, ignored))) {
                    // b has ended: a's record is taken as read, as it went.
                    m_A.Pass(used + 1);
                    return taken;
                }
            }
            const int c = CompareRecordsAs<granularity>(a, m_HeadB);
            if (c == 0) {
                buffer[taken++] = a;
                index = m_A.GetIndex();
                ++used;
            } else if (c > 0) {
                // a above b's head: no element of b left equals it.
                ++used;
            } else {
                // Only b moves on. The same record of a is compared again with b's next head in
                // the following turn.
                m_bHaveB = false;
            }
        }
        // If the buffer filled before the block was used up, only the records dealt with are
        // passed, and the next call sees the rest.
        m_A.Pass(used);
    }
    return taken;
}

HRESULT MergeAndRecordsSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<MergeAndRecordsSequence>::uuid(), object);
}

Holdwell::CoPtr<vosk::ISequence> MergeAndRecordsSequence::Clone() const
{
    auto* clone =
        new Holdwell::UnknownImplT<MergeAndRecordsSequence>(m_Granularity, m_A.Clone(), m_B.Clone());
    const Holdwell::CoPtr<vosk::ISequence> result(clone);
    clone->CopyStreamState(*this);
    // The reader of b has already moved past its head, so the head must be copied, or the clone
    // would miss matches with it.
    clone->m_bHaveB = m_bHaveB;
    clone->m_HeadB = m_HeadB;
    return result;
}

void MergeAndRecordsSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    const Holdwell::CoPtr<MergeAndRecordsSequence> that(other);
    SwapStreamState(*that);
    std::swap(m_Granularity, that->m_Granularity);
    std::swap(m_A, that->m_A);
    std::swap(m_B, that->m_B);
    std::swap(m_bHaveB, that->m_bHaveB);
    std::swap(m_HeadB, that->m_HeadB);
}

void MergeAndRecordsSequence::SetTerminateStatus(Holdwell::CoPtr<vosk::IQueryTerminateStatus> status)
{
    m_A.GetInput()->SetTerminateStatus(status);
    m_B.GetInput()->SetTerminateStatus(status);
    m_pTerminateStatus = std::move(status);
}

void MergeAndRecordsSequence::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("MergeAndRecordsSequence{}");
}

// ---- UniqueRecordsSequence ----

Holdwell::CoPtr<vosk::ISequence> UniqueRecordsSequence::Create(const Holdwell::CoPtr<vosk::ISequence>& input,
                                                               RecordGranularity granularity)
{
    // Each record is compared with the last one kept and no other, so the input must bring equal
    // records next to one another. Equal records that lie apart both come through.
    return Holdwell::CoPtr<vosk::ISequence>(
        new Holdwell::UnknownImplT<UniqueRecordsSequence>(input, granularity));
}

HRESULT UniqueRecordsSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<UniqueRecordsSequence>::uuid(), object);
}

// The granularity is chosen once per block, so that each record's comparison is the
// one it needs.
int UniqueRecordsSequence::KeepRecords(DocPointer* records, int count)
{
    switch (m_Granularity) {
    case RecordGranularity::Document:
        return KeepIn<RecordGranularity::Document>(records, count);
    case RecordGranularity::Block:
        return KeepIn<RecordGranularity::Block>(records, count);
    case RecordGranularity::Field:
        return KeepIn<RecordGranularity::Field>(records, count);
    default:
        return KeepIn<RecordGranularity::Data>(records, count);
    }
}

// The last record kept is held in locals through the block and stored once at its
// end: kept as a member, it was read and written again for every record, since the
// records written could alias it.
template <RecordGranularity granularity>
int UniqueRecordsSequence::KeepIn(DocPointer* records, int count)
{
    // The last record kept is carried from block to block, so a run cut by a block's end still
    // yields one record. Documents 5, 5, 3 followed by a block 3, 2 give 5, 3 and then 2.
    bool haveLast = m_bHaveLast;
    DocPointer last = m_Last;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const DocPointer record = records[i];
        if (haveLast && CompareRecordsAs<granularity>(record, last) == 0)
            continue;
        haveLast = true;
        last = record;
        records[kept++] = record;
    }
    m_bHaveLast = haveLast;
    m_Last = last;
    return kept;
}

Holdwell::CoPtr<vosk::ISequence> UniqueRecordsSequence::Clone() const
{
    auto* clone = new Holdwell::UnknownImplT<UniqueRecordsSequence>(m_pInput->Clone(), m_Granularity);
    const Holdwell::CoPtr<vosk::ISequence> result(clone);
    clone->CopyStreamState(*this);
    // Without the last record kept, the clone could give out another record of the run this
    // sequence is in the middle of.
    clone->m_bHaveLast = m_bHaveLast;
    clone->m_Last = m_Last;
    return result;
}

void UniqueRecordsSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    const Holdwell::CoPtr<UniqueRecordsSequence> that(other);
    SwapFilterState(*that);
    std::swap(m_Granularity, that->m_Granularity);
    std::swap(m_bHaveLast, that->m_bHaveLast);
    std::swap(m_Last, that->m_Last);
}

void UniqueRecordsSequence::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("UniqueRecordsSequence{}");
}

// ---- OutsideDocumentsSequence ----

Holdwell::CoPtr<vosk::ISequence>
OutsideDocumentsSequence::Create(const Holdwell::CoPtr<vosk::ISequence>& input, DocumentIDs excluded)
{
    // The excluded IDs must be sorted upwards: the first and last are taken as the bounds here,
    // and Keep's search needs the order too. If they lie close enough together a bit table is
    // built, otherwise Keep searches the list.
    BitsPtr bits;
    if (excluded && !excluded->empty()) {
        const std::int64_t lowest = excluded->front();
        // Counted in 64 bits, because the distance between two 32-bit IDs may not fit in 32. IDs
        // from 10 to 73 make a range of 64.
        const std::uint64_t range = static_cast<std::uint64_t>(std::int64_t{excluded->back()} - lowest) + 1;
        // Four words of bits per ID at most, beside the 32 bits of the ID itself.
        if (range / 64 <= 4 * excluded->size()) {
            auto made = std::make_shared<Bits>();
            made->lowest = lowest;
            made->range = range;
            // Rounded up, so that a range of 65 gets two words.
            made->words.assign(static_cast<std::size_t>((range + 63) / 64), 0);
            for (const std::int32_t id : *excluded) {
                // Bits are numbered from the lowest ID: with 100 as the lowest, ID 200 has offset
                // 100, which is bit 36 of word 1. An ID listed twice sets the same bit again.
                const auto offset = static_cast<std::uint64_t>(std::int64_t{id} - lowest);
                made->words[static_cast<std::size_t>(offset / 64)] |= std::uint64_t{1} << (offset % 64);
            }
            bits = std::move(made);
        }
    }
    return Holdwell::CoPtr<vosk::ISequence>(
        new Holdwell::UnknownImplT<OutsideDocumentsSequence>(input, std::move(excluded), std::move(bits)));
}

HRESULT OutsideDocumentsSequence::QueryInterface_(REFIID iid, void** object)
{
    return AnswerInterfaces(iid, uuidT<OutsideDocumentsSequence>::uuid(), object);
}

int OutsideDocumentsSequence::KeepRecords(DocPointer* records, int count)
{
    return KeepWhere(records, count, [this](const DocPointer& record) { return Keep(record); });
}

bool OutsideDocumentsSequence::Keep(const DocPointer& record)
{
    // The record is packed: its field is read by value.
    const std::int32_t id = record.DocInfoID;
    if (m_pBits) {
        const Bits& bits = *m_pBits;
        // An ID below the lowest wraps round to a huge unsigned offset, so the one test against
        // the range catches IDs on both sides. That test has to come before the words are read,
        // since such an offset lies outside them.
        const auto offset = static_cast<std::uint64_t>(std::int64_t{id} - bits.lowest);
        return offset >= bits.range ||
               (bits.words[static_cast<std::size_t>(offset / 64)] >> (offset % 64) & 1) == 0;
    }
    const std::vector<std::int32_t>& excluded = *m_pExcluded;
    // The place found becomes the hint for the next record. When the IDs come in order the search
    // moves a step or two; in another order it costs more but gives the same answer.
    m_nNear = LowerBoundNear(excluded, m_nNear, id, std::less<std::int32_t>());
    return m_nNear == excluded.size() || excluded[m_nNear] != id;
}

Holdwell::CoPtr<vosk::ISequence> OutsideDocumentsSequence::Clone() const
{
    // The list and the bits are shared with the clone, as they are only read once the sequence
    // exists. The hint is copied to spare the clone a longer first search.
    auto* clone =
        new Holdwell::UnknownImplT<OutsideDocumentsSequence>(m_pInput->Clone(), m_pExcluded, m_pBits);
    const Holdwell::CoPtr<vosk::ISequence> result(clone);
    clone->CopyStreamState(*this);
    clone->m_nNear = m_nNear;
    return result;
}

void OutsideDocumentsSequence::Swap(const Holdwell::CoPtr<vosk::ISequence>& other)
{
    const Holdwell::CoPtr<OutsideDocumentsSequence> that(other);
    SwapFilterState(*that);
    m_pExcluded.swap(that->m_pExcluded);
    m_pBits.swap(that->m_pBits);
    // The hint must go with its list: left behind, it could lie beyond the end of a shorter one.
    std::swap(m_nNear, that->m_nNear);
}

void OutsideDocumentsSequence::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString("OutsideDocumentsSequence{}");
}

// ---- gathering ----

void AppendDocPointerRecords(const DocPointerCursorPtr& cursor, std::vector<DocPointer>& records)
{
    constexpr int kBlock = 256;
    for (;;) {
        // The records are appended to those already there. The place is kept as a number, because
        // resizing may move the storage.
        const std::size_t at = records.size();
        records.resize(at + kBlock);
        const int read = cursor->GetNextElements(records.data() + at, kBlock);
        // Room for a full block is made first and cut back to what was read, also before leaving
        // the loop. A short block does not end the reading, only an empty one: 300 records come as
        // 256, 44 and 0.
        records.resize(at + static_cast<std::size_t>(read));
        if (read == 0)
            break;
    }
}

// The caller's vector is sorted in place and stays so. Picking one record per document relies on
// CompareDocPointers bringing the records of a document together.
DocPointerArrayPtr FirstOfEachDocument(std::vector<DocPointer>& records)
{
    // Stable: of the records of one document the first met leads its run.
    std::stable_sort(records.begin(), records.end(),
                     [](const DocPointer& a, const DocPointer& b) { return CompareDocPointers(a, b) < 0; });
    DocPointerArrayPtr first(new DocPointerArray);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::int32_t id = records[i].DocInfoID;
        // A record is taken when its document differs from the one before it, so documents 3, 3,
        // 5, 5, 5, 8 give the records at 0, 2 and 5. The test for the first record comes first, as
        // it has none before it.
        if (i == 0 || records[i - 1].DocInfoID != id)
            first->Add(records[i]);
    }
    return first;
}

void AddDocPointersByDocument(DocPointerCursorPtr cursor, HashTable_DocPointers_ByDocInfoID& set)
{
    // Reads forward from where the cursor stands, so records it has already passed are not added.
    // The end is tested before each read, and the cursor is left there.
    while (!cursor->AtEnd()) {
        DocPointer record;
        cursor->PeekThisOrNextDocPointer(record);
        set.Add(record);
        cursor->MoveNext(1);
    }
    cursor.Reset();
}

} // namespace KelmarIdxStream
