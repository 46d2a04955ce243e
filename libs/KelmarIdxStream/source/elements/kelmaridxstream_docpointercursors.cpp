// The doc-pointer cursors: one walk over a descriptor's doc pointers, in its record
// or in its page chain.
#include <KelmarIdxStream_DocPointerCursors.h>

#include <Faulter_Errors.h>
#include <vosk_Assert.h>

#include <algorithm>

namespace KelmarIdxStream {
namespace {

// Walks the doc pointers of one descriptor in both directions and shows callers just the valid
// ones: not removed, and of a document that is not deleted. The walk is written once, in a
// template over the iterator, and is instantiated for records held in the descriptor and for those
// in its page chain. The iterator may rest on an invalid record or outside the records, so reads
// and moves first skip to a valid one. Gets, moves and batches change the cursor's own iterator,
// while tests and peeks work on a copy. CreateDocPointerCursor picks the kind of cursor and places
// it.
constexpr const char kSourceFile[] = "source\\kelmaridxstream_docpointercursors";

[[noreturn]] void ErrBeyondEnd(const char* operation)
{
    Faulter::ThrowException("%s: position beyond end of valid data", operation);
}

[[noreturn]] void ErrBeyondBeginning(const char* operation)
{
    Faulter::ThrowException("%s: position beyond beginning of valid data", operation);
}

// The class part is fixed text, not the real template arguments, so both kinds of cursor report
// alike: "DocPointerCursorBase<Derived,IteratorT>::MoveNext: position beyond end of valid data".
#define KELMARIDXSTREAM_CURSOR_OPERATION(name) "DocPointerCursorBase<Derived,IteratorT>::" #name

// A record shown to the matcher, for the moment of one question.
bool Accepted(const Holdwell::CoPtrC<vosk::_IMatch>& matcher, const DocPointer& record)
{
    // The adapter gets the record's address, so the record must stay in place until Match returns;
    // the batch loops step their iterator only after this.
    const Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> item = ReliableIndexItemAdapter::Create(&record);
    return matcher->Match(Holdwell::CoPtrC<IUnknown>(item));
}

} // namespace

// Takes the position as given, without skipping: a new cursor may stand on an invalid record until
// a read or a move skips it.
template <class Derived, class IteratorT>
DocPointerCursorBase<Derived, IteratorT>::DocPointerCursorBase(Index* index, const DescriptorPtrC& descriptor,
                                                               const IteratorT& iterator)
    : m_Index(index), m_Iterator(iterator), m_pDescriptor(descriptor)
{}

template <class Derived, class IteratorT>
HRESULT DocPointerCursorBase<Derived, IteratorT>::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocPointerCursor>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::IsValid(const DocPointer& record) const
{
    // The order matters: the index is asked about the document only after the link to it is known
    // to be open. With a closed index no record is valid.
    return record.IsRemoved == 0 && !m_Index.IsClosed() && !m_Index.Get()->DocInfoIsDeleted(record.DocInfoID);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::SkipForward(IteratorT& it) const
{
    // Leaves the position before the first record, where there is none to read. In an empty list
    // both tests can hold at once, and the second one keeps the loop from stepping.
    while (Steps::AtStart(it) && !Steps::AtEnd(it))
        Steps::Next(it);
    // The end test comes first, since Current may be asked only on a record. A valid current
    // record stops the loop at once, so skipping twice moves nothing.
    while (!Steps::AtEnd(it) && !IsValid(Steps::Current(it)))
        Steps::Next(it);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::SkipBackward(IteratorT& it) const
{
    // The mirror of SkipForward: steps back from behind the last record before any record is read.
    while (Steps::AtEnd(it) && !Steps::AtStart(it))
        Steps::Prev(it);
    while (!Steps::AtStart(it) && !IsValid(Steps::Current(it)))
        Steps::Prev(it);
}

// ---- tests ----

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtEnd() const
{
    // A closed index counts as the end, and in AtStart as the start too, so loops in either
    // direction stop.
    if (m_Index.IsClosed() || Steps::AtEnd(m_Iterator))
        return true;
    // Looks ahead on a copy, so the test leaves the cursor where it is. With nothing but removed
    // records left, the answer is true although the iterator itself is not at its end.
    IteratorT it(m_Iterator);
    SkipForward(it);
    return Steps::AtEnd(it);
}

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtStart() const
{
    if (m_Index.IsClosed() || Steps::AtStart(m_Iterator))
        return true;
    IteratorT it(m_Iterator);
    SkipBackward(it);
    return Steps::AtStart(it);
}

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtFirst() const
{
    // Just a cursor standing on a valid record can be at the first one; one resting on an invalid
    // record gets false, even if the next valid record is the first.
    if (m_Index.IsClosed() || Steps::AtStart(m_Iterator) || Steps::AtEnd(m_Iterator) ||
        !IsValid(Steps::Current(m_Iterator)))
        return false;
    IteratorT it(m_Iterator);
    // Steps off the current record before skipping, or the skip would stop on it at once. With
    // records removed, valid, valid and the cursor on the second, the skip runs over the removed
    // one to the start: true.
    Steps::Prev(it);
    SkipBackward(it);
    return Steps::AtStart(it);
}

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtLast() const
{
    if (m_Index.IsClosed() || Steps::AtStart(m_Iterator) || Steps::AtEnd(m_Iterator) ||
        !IsValid(Steps::Current(m_Iterator)))
        return false;
    IteratorT it(m_Iterator);
    // As in AtFirst, the step must come before the skip, which would otherwise stay on the current
    // valid record.
    Steps::Next(it);
    SkipForward(it);
    return Steps::AtEnd(it);
}

// ---- reading one ----

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtItsEnd(const IteratorT& it, bool forward)
{
    return forward ? Steps::AtEnd(it) : Steps::AtStart(it);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::Skip(IteratorT& it, bool forward) const
{
    if (forward)
        SkipForward(it);
    else
        SkipBackward(it);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::ErrBeyond(bool forward, const char* operation)
{
    if (forward)
        ErrBeyondEnd(operation);
    ErrBeyondBeginning(operation);
}

// Reads the nearest valid record at or beyond the position and leaves the iterator on it, not past
// it, so a repeated get returns the same record. On failure it throws and leaves the caller's
// record unwritten.
template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::Read(IteratorT& it, DocPointer& record, bool forward,
                                                    const char* operation) const
{
    if (m_Index.IsClosed() || AtItsEnd(it, forward))
        ErrBeyond(forward, operation);
    Skip(it, forward);
    // Asked again because the skip may have run over invalid records to the end. A get then throws
    // with its cursor already moved there; a peek has moved just its copy.
    if (AtItsEnd(it, forward))
        ErrBeyond(forward, operation);
    record = Steps::Current(it);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::GetThisOrNextDocPointer(DocPointer& record)
{
    Read(m_Iterator, record, true, KELMARIDXSTREAM_CURSOR_OPERATION(GetThisOrNextDocPointer));
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::GetThisOrPrevDocPointer(DocPointer& record)
{
    Read(m_Iterator, record, false, KELMARIDXSTREAM_CURSOR_OPERATION(GetThisOrPrevDocPointer));
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::PeekThisOrNextDocPointer(DocPointer& record) const
{
    // Read moves the iterator it is given, so a peek hands it a copy.
    IteratorT it(m_Iterator);
    Read(it, record, true, KELMARIDXSTREAM_CURSOR_OPERATION(PeekThisOrNextDocPointer));
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::PeekThisOrPrevDocPointer(DocPointer& record) const
{
    IteratorT it(m_Iterator);
    Read(it, record, false, KELMARIDXSTREAM_CURSOR_OPERATION(PeekThisOrPrevDocPointer));
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::GetThisOrNextDocPointer()
{
    DocPointer record;
    GetThisOrNextDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_Index.Get(), record));
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::GetThisOrPrevDocPointer()
{
    DocPointer record;
    GetThisOrPrevDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_Index.Get(), record));
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::PeekThisOrNextDocPointer() const
{
    DocPointer record;
    PeekThisOrNextDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_Index.Get(), record));
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::PeekThisOrPrevDocPointer() const
{
    DocPointer record;
    PeekThisOrPrevDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_Index.Get(), record));
}

// ---- moving ----

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::MoveFirst()
{
    // On a closed index the cursor stays where it was and nothing is thrown, unlike the reads.
    if (m_Index.IsClosed())
        return;
    Steps::ResetToFirst(m_Iterator);
    SkipForward(m_Iterator);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::MoveLast()
{
    if (m_Index.IsClosed())
        return;
    Steps::ResetToLast(m_Iterator);
    SkipBackward(m_Iterator);
}

// Steps over up to count valid records and returns how many it passed; invalid ones are not
// counted. With records valid, removed, valid, valid and the cursor on the first, a move by 2
// passes the first and third, stops on the fourth and returns 2; a move by 5 returns 3.
template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::Move(int count, bool forward, const char* operation)
{
    VOSK_ASSERT(count >= 0, "count >= 0", kSourceFile, __LINE__);
    // Comes before the position test, so a move by 0 never throws, even at the end or on a closed
    // index.
    if (count == 0)
        return 0;
    // Throws just when the iterator is already at its end. If invalid records alone remain, the
    // move runs over them and returns 0 instead.
    if (m_Index.IsClosed() || AtItsEnd(m_Iterator, forward))
        ErrBeyond(forward, operation);
    int steps = 0;
    while (steps < count) {
        Skip(m_Iterator, forward);
        if (AtItsEnd(m_Iterator, forward))
            break;
        if (forward)
            Steps::Next(m_Iterator);
        else
            Steps::Prev(m_Iterator);
        ++steps;
    }
    return steps;
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::MoveNext(int count)
{
    return Move(count, true, KELMARIDXSTREAM_CURSOR_OPERATION(MoveNext));
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::MovePrev(int count)
{
    return Move(count, false, KELMARIDXSTREAM_CURSOR_OPERATION(MovePrev));
}

// ---- batches ----

template <class Derived, class IteratorT>
template <class Accept>
int DocPointerCursorBase<Derived, IteratorT>::TakeNext(DocPointer* buffer, int capacity, Accept accept)
{
    // Nothing to take is not an error for a batch: it returns 0 where a single read would throw.
    if (m_Index.IsClosed() || capacity <= 0)
        return 0;
    if (Steps::AtStart(m_Iterator) && !Steps::AtEnd(m_Iterator))
        Steps::Next(m_Iterator);
    int taken = 0;
    while (taken < capacity && !Steps::AtEnd(m_Iterator)) {
        const DocPointer& record = Steps::Current(m_Iterator);
        // Validity is tested first, so a matcher is never shown a removed record or one of a
        // deleted document.
        if (IsValid(record) && accept(record))
            buffer[taken++] = record;
        // Steps over taken and refused records alike, so the next call goes on behind them. With
        // capacity 2 and records a, removed, c, d, the first call takes a and c, and the second
        // takes d and returns 1.
        Steps::Next(m_Iterator);
    }
    return taken;
}

template <class Derived, class IteratorT>
template <class Accept>
int DocPointerCursorBase<Derived, IteratorT>::TakePrev(DocPointer* buffer, int capacity, Accept accept,
                                                       bool lastFirst)
{
    if (m_Index.IsClosed() || capacity <= 0)
        return 0;
    if (Steps::AtEnd(m_Iterator) && !Steps::AtStart(m_Iterator))
        Steps::Prev(m_Iterator);
    int taken = 0;
    while (taken < capacity && !Steps::AtStart(m_Iterator)) {
        const DocPointer& record = Steps::Current(m_Iterator);
        if (IsValid(record) && accept(record))
            buffer[taken++] = record;
        Steps::Prev(m_Iterator);
    }
    // The walk fills the buffer backwards. From d in a, b, c, d with capacity 3 it collects d, c,
    // b; the reversal gives b, c, d, the order of the list, unless the caller wants the last one
    // first.
    if (!lastFirst)
        std::reverse(buffer, buffer + taken);
    return taken;
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::GetNextElements(DocPointer* buffer, int capacity)
{
    return TakeNext(buffer, capacity, [](const DocPointer&) { return true; });
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::GetNextElements(DocPointer* buffer,
                                                              const Holdwell::CoPtrC<vosk::_IMatch>& matcher,
                                                              int capacity)
{
    return TakeNext(buffer, capacity, [&](const DocPointer& record) { return Accepted(matcher, record); });
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::GetPrevElements(DocPointer* buffer, int capacity)
{
    return TakePrev(buffer, capacity, [](const DocPointer&) { return true; });
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::GetPrevElements(DocPointer* buffer,
                                                              const Holdwell::CoPtrC<vosk::_IMatch>& matcher,
                                                              int capacity)
{
    return TakePrev(buffer, capacity, [&](const DocPointer& record) { return Accepted(matcher, record); });
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::GetPrevElementsLastFirst(DocPointer* buffer, int capacity)
{
    return TakePrev(
        buffer, capacity, [](const DocPointer&) { return true; }, true);
}

// ---- the cursor itself ----

template <class Derived, class IteratorT>
DocPointerCursorPtr DocPointerCursorBase<Derived, IteratorT>::CreateClone() const
{
    // The clone starts at the same position with its own iterator, so moving one cursor does not
    // move the other.
    return DocPointerCursorPtr(new Holdwell::UnknownImplT<Derived>(m_Index.Get(), m_pDescriptor, m_Iterator));
}

template <class Derived, class IteratorT>
Holdwell::CoPtr<KelmarIdx::IIndex> DocPointerCursorBase<Derived, IteratorT>::GetIndex() const
{
    return Holdwell::CoPtr<KelmarIdx::IIndex>(m_Index.Get(), true);
}

// The template's members are defined in this source file, so other sources can link just to the
// instantiations named here; a cursor over another iterator needs its own line.
template class DocPointerCursorBase<DocPointerInlineCursor, DocPointerArrayIterator>;
template class DocPointerCursorBase<DocPointerStreamCursor, DocPointerStreamListIterator>;

DocPointerCursorPtr DocPointerInlineCursor::Create(Index* index, const DescriptorPtrC& descriptor)
{
    // The iterator points into the descriptor's own array and is usable just while that array
    // lives; the cursor stores the descriptor beside it.
    const DocPointerArray& records = descriptor->GetInlineDocPointers();
    return DocPointerCursorPtr(new Holdwell::UnknownImplT<DocPointerInlineCursor>(
        index, descriptor, DocPointerArrayIterator(&records, records.Count() - 1)));
}

DocPointerCursorPtr DocPointerStreamCursor::Create(Index* index, const DescriptorPtrC& descriptor)
{
    return DocPointerCursorPtr(new Holdwell::UnknownImplT<DocPointerStreamCursor>(
        index, descriptor, DocPointerStreamListIterator(&descriptor->GetDocPointerStreamList(), false)));
}

// Returns a cursor already on the first valid record, or on the last one if atLast is set. If
// there is no valid record, it stands at the end of the records, or at their start for atLast.
DocPointerCursorPtr CreateDocPointerCursor(const Index* index, const DescriptorPtrC& descriptor, bool atLast)
{
    Index* linked = const_cast<Index*>(index);
    const DocPointerCursorPtr cursor = descriptor->IsInline()
                                           ? DocPointerInlineCursor::Create(linked, descriptor)
                                           : DocPointerStreamCursor::Create(linked, descriptor);
    if (atLast)
        cursor->MoveLast();
    else
        cursor->MoveFirst();
    return cursor;
}

} // namespace KelmarIdxStream
