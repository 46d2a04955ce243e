// Doc-pointer cursors: a walk over one descriptor's doc pointers in both directions,
// in its record (the inline cursor) or in its page chain of the DocPointers file (the
// stream cursor). One template holds the logic; the two differ in their iterator.
//
// A position is before the first record (at start), on a record, or behind the last
// (at end). A record counts only while it is not marked removed, the cursor still has
// its index and the index has not deleted its document; reads never stop on another
// record and moves pass over them.
//
// The cursor lets go of its index when the index broadcasts
// MID_KELMARIDXSTREAM_INDEX_CLOSED. From then on it is an empty cursor: at start and
// at end, on no first or last record, fetching nothing and never touching the index
// or its files again.
#pragma once

#include "KelmarIdxStream_CursorLinks.h"
#include "KelmarIdxStream_Descriptors.h"
#include "KelmarIdxStream_DocPointerObjects.h"
#include "KelmarIdxStream_DocPointers.h"
#include "KelmarIdxStream_Index.h"

#include <KelmarIdx_IndexInterfaces.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_Match.h>

namespace KelmarIdxStream {

struct IDocPointerCursor : public IUnknown
{
    // On a valid record with none before (after) it; false at start and at end.
    virtual bool AtFirst() const = 0;
    // No valid record at or after the position.
    virtual bool AtEnd() const = 0;
    virtual bool AtLast() const = 0;
    // No valid record at or before the position.
    virtual bool AtStart() const = 0;
    // At the same place, moving on its own.
    virtual Holdwell::CoPtr<IDocPointerCursor> CreateClone() const = 0;
    // Empty once the index has closed.
    virtual Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const = 0;
    // The valid records from the position on, at most `capacity` of them, copied to
    // the buffer; the cursor stands behind the last record examined. A walk begun
    // before the first record starts on it.
    virtual int GetNextElements(DocPointer* buffer, int capacity) = 0;
    // Only records the matcher accepts (shown to it as reliable items) are taken.
    virtual int GetNextElements(DocPointer* buffer, const Holdwell::CoPtrC<vosk::_IMatch>& matcher,
                                int capacity) = 0;
    // Backward from the position; the records taken stand at the buffer's start in
    // forward order, the cursor before the last record examined.
    virtual int GetPrevElements(DocPointer* buffer, int capacity) = 0;
    virtual int GetPrevElements(DocPointer* buffer, const Holdwell::CoPtrC<vosk::_IMatch>& matcher,
                                int capacity) = 0;
    // As GetPrevElements, the records in the order met: the last first.
    virtual int GetPrevElementsLastFirst(DocPointer* buffer, int capacity) = 0;
    // Moves onto the first valid record at or after (before) the position and reads
    // it; raises the position-beyond message when there is none.
    virtual DocPointerObjectPtr GetThisOrNextDocPointer() = 0;
    virtual void GetThisOrNextDocPointer(DocPointer& record) = 0;
    virtual DocPointerObjectPtr GetThisOrPrevDocPointer() = 0;
    virtual void GetThisOrPrevDocPointer(DocPointer& record) = 0;
    virtual bool IsThreadSafe() const = 0;
    // Onto the first (last) valid record, or at end (start) when there is none.
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    // Each step passes one valid record; the steps made. A count of 0 does nothing.
    virtual int MoveNext(int count) = 0;
    virtual int MovePrev(int count) = 0;
    // The records the reads would give, without moving.
    virtual DocPointerObjectPtr PeekThisOrNextDocPointer() const = 0;
    virtual void PeekThisOrNextDocPointer(DocPointer& record) const = 0;
    virtual DocPointerObjectPtr PeekThisOrPrevDocPointer() const = 0;
    virtual void PeekThisOrPrevDocPointer(DocPointer& record) const = 0;

protected:
    ~IDocPointerCursor() = default;
};

using DocPointerCursorPtr = Holdwell::CoPtr<IDocPointerCursor>;
using DocPointerCursorPtrC = Holdwell::CoPtrC<IDocPointerCursor>;

// How a cursor moves its iterator. Both kinds have the same ends: before the first
// record the inline cursor is at its start only, as the stream cursor is.
template <class IteratorT>
struct DocPointerCursorSteps;

template <>
struct DocPointerCursorSteps<DocPointerArrayIterator>
{
    using It = DocPointerArrayIterator;
    static bool AtEnd(const It& it) { return it.AtEnd() && !it.AtBegin(); }
    static bool AtStart(const It& it) { return it.AtBegin(); }
    static void Next(It& it) { it.Next(); }
    static void Prev(It& it) { it.Prev(); }
    static void ResetToFirst(It& it) { it.ResetToFirst(); }
    static void ResetToLast(It& it) { it.ResetToLast(); }
    static const DocPointer& Current(const It& it) { return it.CurrentRef(); }
};

template <>
struct DocPointerCursorSteps<DocPointerStreamListIterator>
{
    using It = DocPointerStreamListIterator;
    static bool AtEnd(const It& it) { return it.AtEnd(); }
    static bool AtStart(const It& it) { return it.AtBegin(); }
    static void Next(It& it) { it.Next(); }
    static void Prev(It& it) { it.Prev(); }
    static void ResetToFirst(It& it) { it.ResetToFirst(); }
    static void ResetToLast(It& it) { it.ResetToLast(); }
    static const DocPointer& Current(const It& it) { return it.cref_At(); }
};

template <class Derived, class IteratorT>
class DocPointerCursorBase : public Holdwell::UnknownImplBase, public IDocPointerCursor
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    bool AtFirst() const override;
    bool AtEnd() const override;
    bool AtLast() const override;
    bool AtStart() const override;
    int GetNextElements(DocPointer* buffer, int capacity) override;
    int GetNextElements(DocPointer* buffer, const Holdwell::CoPtrC<vosk::_IMatch>& matcher,
                        int capacity) override;
    int GetPrevElements(DocPointer* buffer, int capacity) override;
    int GetPrevElements(DocPointer* buffer, const Holdwell::CoPtrC<vosk::_IMatch>& matcher,
                        int capacity) override;
    int GetPrevElementsLastFirst(DocPointer* buffer, int capacity) override;
    DocPointerObjectPtr GetThisOrNextDocPointer() override;
    void GetThisOrNextDocPointer(DocPointer& record) override;
    DocPointerObjectPtr GetThisOrPrevDocPointer() override;
    void GetThisOrPrevDocPointer(DocPointer& record) override;
    DocPointerCursorPtr CreateClone() const override;
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override;
    bool IsThreadSafe() const override { return true; }
    void MoveFirst() override;
    void MoveLast() override;
    int MoveNext(int count) override;
    int MovePrev(int count) override;
    DocPointerObjectPtr PeekThisOrNextDocPointer() const override;
    void PeekThisOrNextDocPointer(DocPointer& record) const override;
    DocPointerObjectPtr PeekThisOrPrevDocPointer() const override;
    void PeekThisOrPrevDocPointer(DocPointer& record) const override;

    const DescriptorPtrC& GetDescriptor() const { return m_pDescriptor; }

protected:
    using Steps = DocPointerCursorSteps<IteratorT>;

    DocPointerCursorBase(Index* index, const DescriptorPtrC& descriptor, const IteratorT& iterator);
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    bool IsValid(const DocPointer& record) const;
    // Onto the first valid record at or after the position (from before the first,
    // onto the first record), or to the end; the mirror backward.
    void SkipForward(IteratorT& it) const;
    void SkipBackward(IteratorT& it) const;
    void Skip(IteratorT& it, bool forward) const;
    static bool AtItsEnd(const IteratorT& it, bool forward);
    [[noreturn]] static void ErrBeyond(bool forward, const char* operation);
    // The first valid record from the iterator's position in one direction, moving
    // the iterator onto it; the position-beyond message naming `operation` when none.
    void Read(IteratorT& it, DocPointer& record, bool forward, const char* operation) const;
    int Move(int count, bool forward, const char* operation);
    template <class Accept>
    int TakeNext(DocPointer* buffer, int capacity, Accept accept);
    // In the order met, or turned to forward order.
    template <class Accept>
    int TakePrev(DocPointer* buffer, int capacity, Accept accept, bool lastFirst = false);
    IndexLink m_Index;
    IteratorT m_Iterator;
    DescriptorPtrC m_pDescriptor;
};

// Over the doc pointers a descriptor keeps in its own record.
class DocPointerInlineCursor : public DocPointerCursorBase<DocPointerInlineCursor, DocPointerArrayIterator>
{
public:
    // On the array's last element.
    static DocPointerCursorPtr Create(Index* index, const DescriptorPtrC& descriptor);

protected:
    DocPointerInlineCursor(Index* index, const DescriptorPtrC& descriptor,
                           const DocPointerArrayIterator& iterator)
        : DocPointerCursorBase(index, descriptor, iterator)
    {}
};

// Over a descriptor's page chain in the DocPointers file.
class DocPointerStreamCursor
    : public DocPointerCursorBase<DocPointerStreamCursor, DocPointerStreamListIterator>
{
public:
    // On the first record of the chain's first page.
    static DocPointerCursorPtr Create(Index* index, const DescriptorPtrC& descriptor);

protected:
    DocPointerStreamCursor(Index* index, const DescriptorPtrC& descriptor,
                           const DocPointerStreamListIterator& iterator)
        : DocPointerCursorBase(index, descriptor, iterator)
    {}
};

extern template class DocPointerCursorBase<DocPointerInlineCursor, DocPointerArrayIterator>;
extern template class DocPointerCursorBase<DocPointerStreamCursor, DocPointerStreamListIterator>;

// What an index's GetDocPointersBegin and GetDocPointersEnd give: the inline cursor
// for a descriptor whose doc pointers are in its record, else the stream cursor, on
// the first (last) valid record. The index's members that hand cursors out are const:
// a cursor only links itself to the index's closing broadcast.
DocPointerCursorPtr CreateDocPointerCursor(const Index* index, const DescriptorPtrC& descriptor, bool atLast);

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::IDocPointerCursor, 0x5B93E0A4, 0x2C71, 0x4F8D, 0xB6, 0x0E, 0x93, 0x4A, 0x1D, 0x7C, 0xE2, 0x58);
// clang-format on
