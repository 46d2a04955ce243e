// Term-hit cursors over doc-pointer cursors.
#include <KelmarIdxStream_TermHitCursors.h>

#include <algorithm>

namespace KelmarIdxStream {

TermHitCursor::TermHitCursor(const DocPointerCursorPtr& cursor) : m_pCursor(cursor) {}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> TermHitCursor::Create(const DocPointerCursorPtr& cursor)
{
    // The new cursor walks the very cursor handed in, with no clone made, so the caller should not
    // expect to go on moving that one independently.
    return Holdwell::CoPtr<KelmarIdx::ITermHitCursor>(new Holdwell::UnknownImplT<TermHitCursor>(cursor));
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> TermHitCursor::Create(const DocPointerCursorPtrC& cursor)
{
    // A const cursor may not be moved, so the hits are read through a clone and the caller's
    // position stays where it was.
    return Create(cursor->CreateClone());
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> TermHitCursor::CreateClone() const
{
    return Create(m_pCursor->CreateClone());
}

HRESULT TermHitCursor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarIdx::ITermHitCursor>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// The one walk behind all four Get methods. A null matcher takes every record, a negative count
// means all records up to the end in that direction, and zero takes none.
void TermHitCursor::Fetch(KelmarIdx::TermHitInserter& inserter,
                          const Holdwell::CoPtrC<vosk::_IMatch>* matcher, int count, bool forward)
{
    // Emptied before the early return, so a call with nothing to fetch also leaves no hits from an
    // earlier one.
    inserter.Empty();
    const auto atEnd = [&] { return forward ? m_pCursor->AtEnd() : m_pCursor->AtStart(); };
    if (count == 0 || atEnd())
        return;
    const Holdwell::CoPtr<Index> index(m_pCursor->GetIndex());
    DocPointer buffer[kBatchSize];
    // A backward batch leaves the cursor before its first record, where it is at its
    // start but not on its first: the walk ends there, and on a batch of nothing.
    while (count != 0 && !atEnd()) {
        // A count of 5 asks for 5 records or a full batch, whichever is smaller; a negative count
        // asks for full batches throughout.
        const int wanted = count < 0 ? kBatchSize : std::min(count, kBatchSize);
        int taken = 0;
        if (forward)
            taken = matcher ? m_pCursor->GetNextElements(buffer, *matcher, wanted)
                            : m_pCursor->GetNextElements(buffer, wanted);
        else
            taken = matcher ? m_pCursor->GetPrevElements(buffer, *matcher, wanted)
                            : m_pCursor->GetPrevElements(buffer, wanted);
        if (taken == 0)
            break;
        // With three records taken, a forward walk adds buffer[0], [1], [2] and a backward one
        // buffer[2], [1], [0].
        for (int i = 0; i < taken; ++i)
            inserter.Add(index->CreateTermHit(buffer[forward ? i : taken - 1 - i]));
        // Only records really taken are counted off, so a short batch is followed by another for
        // the rest. A negative count is left alone, and the loop then ends at the cursor's end or
        // on an empty batch.
        if (count > 0)
            count -= taken;
    }
}

void TermHitCursor::GetNextElements(KelmarIdx::TermHitInserter& inserter, int count)
{
    Fetch(inserter, nullptr, count, true);
}

void TermHitCursor::GetNextElements(KelmarIdx::TermHitInserter& inserter,
                                    Holdwell::CoPtrC<vosk::_IMatch> matcher, int count)
{
    Fetch(inserter, &matcher, count, true);
}

void TermHitCursor::GetPrevElements(KelmarIdx::TermHitInserter& inserter, int count)
{
    Fetch(inserter, nullptr, count, false);
}

void TermHitCursor::GetPrevElements(KelmarIdx::TermHitInserter& inserter,
                                    Holdwell::CoPtrC<vosk::_IMatch> matcher, int count)
{
    Fetch(inserter, &matcher, count, false);
}

void TermHitCursor::PeekNextElements(KelmarIdx::TermHitInserter& inserter, int count) const
{
    // The clone does the walking and is dropped afterwards, which keeps this cursor's position
    // unchanged and the method const.
    CreateClone()->GetNextElements(inserter, count);
}

void TermHitCursor::PeekPrevElements(KelmarIdx::TermHitInserter& inserter, int count) const
{
    CreateClone()->GetPrevElements(inserter, count);
}

Holdwell::CoPtr<KelmarIdx::ITermHit> TermHitCursor::PeekTermHit() const
{
    DocPointer record;
    // A single record needs no clone: the doc-pointer cursor has a peek of its own.
    m_pCursor->PeekThisOrNextDocPointer(record);
    return Holdwell::CoPtr<Index>(m_pCursor->GetIndex())->CreateTermHit(record);
}

} // namespace KelmarIdxStream
