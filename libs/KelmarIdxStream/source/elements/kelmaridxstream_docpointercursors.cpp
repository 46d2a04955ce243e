// The doc-pointer cursors: one walk over a descriptor's doc pointers, in its record
// or in its page chain.
#include <KelmarIdxStream_DocPointerCursors.h>

#include <Faulter_Errors.h>
#include <vosk_Assert.h>

#include <algorithm>

namespace KelmarIdxStream {
namespace {

constexpr const char kSourceFile[] = "source\\kelmaridxstream_docpointercursors";

[[noreturn]] void ErrBeyondEnd(const char* operation)
{
    Faulter::ThrowException("%s: position beyond end of valid data", operation);
}

[[noreturn]] void ErrBeyondBeginning(const char* operation)
{
    Faulter::ThrowException("%s: position beyond beginning of valid data", operation);
}

#define KELMARIDXSTREAM_CURSOR_OPERATION(name) "DocPointerCursorBase<Derived,IteratorT>::" #name

// A record shown to the matcher, for the moment of one question.
bool Accepted(const Holdwell::CoPtrC<vosk::_IMatch>& matcher, const DocPointer& record)
{
    const Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> item = ReliableIndexItemAdapter::Create(&record);
    return matcher->Match(Holdwell::CoPtrC<IUnknown>(item));
}

} // namespace

template <class Derived, class IteratorT>
DocPointerCursorBase<Derived, IteratorT>::DocPointerCursorBase(Index* index, const DescriptorPtrC& descriptor,
                                                               const IteratorT& iterator)
    : m_Iterator(iterator), m_pDescriptor(descriptor), m_pIndex(index)
{
    if (!m_pIndex)
        return; // a clone of a cursor whose index has closed
    ZEPT::Notifications::MessageHandler handler;
    handler.template Bind<DocPointerCursorBase, &DocPointerCursorBase::Index_Closed>(this);
    m_Receiver.RegisterMessageHandler(MID_KELMARIDXSTREAM_INDEX_CLOSED, handler, true);
    m_pIndex->RegisterReceiver_Changed(&m_Receiver, true);
}

template <class Derived, class IteratorT>
DocPointerCursorBase<Derived, IteratorT>::~DocPointerCursorBase()
{
    if (m_pIndex)
        m_pIndex->RegisterReceiver_Changed(&m_Receiver, false);
    m_Receiver.RegisterMessageHandler(MID_KELMARIDXSTREAM_INDEX_CLOSED, ZEPT::Notifications::MessageHandler(),
                                      false);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::Index_Closed(const ZEPT::Notifications::Message&)
{
    if (!m_pIndex)
        return;
    m_pIndex->RegisterReceiver_Changed(&m_Receiver, false);
    m_pIndex = nullptr;
}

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
    return record.IsRemoved == 0 && m_pIndex && !m_pIndex->DocInfoIsDeleted(record.DocInfoID);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::SkipForward(IteratorT& it) const
{
    while (Steps::AtStart(it) && !Steps::AtEnd(it))
        Steps::Next(it);
    while (!Steps::AtEnd(it) && !IsValid(Steps::Current(it)))
        Steps::Next(it);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::SkipBackward(IteratorT& it) const
{
    while (Steps::AtEnd(it) && !Steps::AtStart(it))
        Steps::Prev(it);
    while (!Steps::AtStart(it) && !IsValid(Steps::Current(it)))
        Steps::Prev(it);
}

// ---- tests ----

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtEnd() const
{
    if (!m_pIndex || Steps::AtEnd(m_Iterator))
        return true;
    IteratorT it(m_Iterator);
    SkipForward(it);
    return Steps::AtEnd(it);
}

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtStart() const
{
    if (!m_pIndex || Steps::AtStart(m_Iterator))
        return true;
    IteratorT it(m_Iterator);
    SkipBackward(it);
    return Steps::AtStart(it);
}

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtFirst() const
{
    if (!m_pIndex || Steps::AtStart(m_Iterator) || Steps::AtEnd(m_Iterator) ||
        !IsValid(Steps::Current(m_Iterator)))
        return false;
    IteratorT it(m_Iterator);
    Steps::Prev(it);
    SkipBackward(it);
    return Steps::AtStart(it);
}

template <class Derived, class IteratorT>
bool DocPointerCursorBase<Derived, IteratorT>::AtLast() const
{
    if (!m_pIndex || Steps::AtStart(m_Iterator) || Steps::AtEnd(m_Iterator) ||
        !IsValid(Steps::Current(m_Iterator)))
        return false;
    IteratorT it(m_Iterator);
    Steps::Next(it);
    SkipForward(it);
    return Steps::AtEnd(it);
}

// ---- reading one ----

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::GetThisOrNextDocPointer(DocPointer& record)
{
    if (m_pIndex)
        SkipForward(m_Iterator);
    if (!m_pIndex || Steps::AtEnd(m_Iterator))
        ErrBeyondEnd(KELMARIDXSTREAM_CURSOR_OPERATION(GetThisOrNextDocPointer));
    record = Steps::Current(m_Iterator);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::GetThisOrPrevDocPointer(DocPointer& record)
{
    if (m_pIndex)
        SkipBackward(m_Iterator);
    if (!m_pIndex || Steps::AtStart(m_Iterator))
        ErrBeyondBeginning(KELMARIDXSTREAM_CURSOR_OPERATION(GetThisOrPrevDocPointer));
    record = Steps::Current(m_Iterator);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::PeekThisOrNextDocPointer(DocPointer& record) const
{
    static constexpr const char* kName = KELMARIDXSTREAM_CURSOR_OPERATION(PeekThisOrNextDocPointer);
    if (!m_pIndex || Steps::AtEnd(m_Iterator))
        ErrBeyondEnd(kName);
    IteratorT it(m_Iterator);
    SkipForward(it);
    if (Steps::AtEnd(it))
        ErrBeyondEnd(kName);
    record = Steps::Current(it);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::PeekThisOrPrevDocPointer(DocPointer& record) const
{
    static constexpr const char* kName = KELMARIDXSTREAM_CURSOR_OPERATION(PeekThisOrPrevDocPointer);
    if (!m_pIndex || Steps::AtStart(m_Iterator))
        ErrBeyondBeginning(kName);
    IteratorT it(m_Iterator);
    SkipBackward(it);
    if (Steps::AtStart(it))
        ErrBeyondBeginning(kName);
    record = Steps::Current(it);
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::GetThisOrNextDocPointer()
{
    DocPointer record;
    GetThisOrNextDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_pIndex, record));
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::GetThisOrPrevDocPointer()
{
    DocPointer record;
    GetThisOrPrevDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_pIndex, record));
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::PeekThisOrNextDocPointer() const
{
    DocPointer record;
    PeekThisOrNextDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_pIndex, record));
}

template <class Derived, class IteratorT>
DocPointerObjectPtr DocPointerCursorBase<Derived, IteratorT>::PeekThisOrPrevDocPointer() const
{
    DocPointer record;
    PeekThisOrPrevDocPointer(record);
    return DocPointerObjectPtr(CoDocPointer::Create(m_pIndex, record));
}

// ---- moving ----

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::MoveFirst()
{
    if (!m_pIndex)
        return;
    Steps::ResetToFirst(m_Iterator);
    SkipForward(m_Iterator);
}

template <class Derived, class IteratorT>
void DocPointerCursorBase<Derived, IteratorT>::MoveLast()
{
    if (!m_pIndex)
        return;
    Steps::ResetToLast(m_Iterator);
    SkipBackward(m_Iterator);
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::MoveNext(int count)
{
    VOSK_ASSERT(count >= 0, "count >= 0", kSourceFile, __LINE__);
    if (count == 0)
        return 0;
    if (!m_pIndex || Steps::AtEnd(m_Iterator))
        ErrBeyondEnd(KELMARIDXSTREAM_CURSOR_OPERATION(MoveNext));
    int steps = 0;
    while (steps < count) {
        SkipForward(m_Iterator);
        if (Steps::AtEnd(m_Iterator))
            break;
        Steps::Next(m_Iterator);
        ++steps;
    }
    return steps;
}

template <class Derived, class IteratorT>
int DocPointerCursorBase<Derived, IteratorT>::MovePrev(int count)
{
    VOSK_ASSERT(count >= 0, "count >= 0", kSourceFile, __LINE__);
    if (count == 0)
        return 0;
    if (!m_pIndex || Steps::AtStart(m_Iterator))
        ErrBeyondBeginning(KELMARIDXSTREAM_CURSOR_OPERATION(MovePrev));
    int steps = 0;
    while (steps < count) {
        SkipBackward(m_Iterator);
        if (Steps::AtStart(m_Iterator))
            break;
        Steps::Prev(m_Iterator);
        ++steps;
    }
    return steps;
}

// ---- batches ----

template <class Derived, class IteratorT>
template <class Accept>
int DocPointerCursorBase<Derived, IteratorT>::TakeNext(DocPointer* buffer, int capacity, Accept accept)
{
    if (!m_pIndex || capacity <= 0)
        return 0;
    if (Steps::AtStart(m_Iterator) && !Steps::AtEnd(m_Iterator))
        Steps::Next(m_Iterator);
    int taken = 0;
    while (taken < capacity && !Steps::AtEnd(m_Iterator)) {
        const DocPointer& record = Steps::Current(m_Iterator);
        if (IsValid(record) && accept(record))
            buffer[taken++] = record;
        Steps::Next(m_Iterator);
    }
    return taken;
}

template <class Derived, class IteratorT>
template <class Accept>
int DocPointerCursorBase<Derived, IteratorT>::TakePrev(DocPointer* buffer, int capacity, Accept accept)
{
    if (!m_pIndex || capacity <= 0)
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

// ---- the cursor itself ----

template <class Derived, class IteratorT>
DocPointerCursorPtr DocPointerCursorBase<Derived, IteratorT>::CreateClone() const
{
    return DocPointerCursorPtr(new Holdwell::UnknownImplT<Derived>(m_pIndex, m_pDescriptor, m_Iterator));
}

template <class Derived, class IteratorT>
Holdwell::CoPtr<KelmarIdx::IIndex> DocPointerCursorBase<Derived, IteratorT>::GetIndex() const
{
    return Holdwell::CoPtr<KelmarIdx::IIndex>(m_pIndex, true);
}

template class DocPointerCursorBase<DocPointerInlineCursor, DocPointerArrayIterator>;
template class DocPointerCursorBase<DocPointerStreamCursor, DocPointerStreamListIterator>;

DocPointerCursorPtr DocPointerInlineCursor::Create(Index* index, const DescriptorPtrC& descriptor)
{
    const DocPointerArray& records = descriptor->GetInlineDocPointers();
    return DocPointerCursorPtr(new Holdwell::UnknownImplT<DocPointerInlineCursor>(
        index, descriptor, DocPointerArrayIterator(&records, records.Count() - 1)));
}

DocPointerCursorPtr DocPointerStreamCursor::Create(Index* index, const DescriptorPtrC& descriptor)
{
    return DocPointerCursorPtr(new Holdwell::UnknownImplT<DocPointerStreamCursor>(
        index, descriptor, DocPointerStreamListIterator(&descriptor->GetDocPointerStreamList(), false)));
}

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
