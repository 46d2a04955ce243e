// Term-hit cursors: a doc-pointer cursor seen as term hits. Each doc pointer becomes
// a hit through the index (Index::CreateTermHit), fetched 512 doc pointers at a time,
// so a long fetch costs one doc-pointer-cursor call per 512 hits.
//
// The position is the doc-pointer cursor's. A cursor made from a const doc-pointer
// cursor walks a clone of it; one made from a plain cursor shares it, so that moving
// one moves the other. Every cursor, clones included, has an ID of its own.
#pragma once

#include "KelmarIdxStream_CursorLinks.h"
#include "KelmarIdxStream_DocPointerCursors.h"

#include <KelmarIdx_IndexInterfaces.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>

namespace KelmarIdxStream {

class TermHitCursor : public Holdwell::UnknownImplBase,
                      public KelmarIdx::ITermHitCursor,
                      public CursorIdentity
{
public:
    // Doc pointers converted per call of the doc-pointer cursor.
    static constexpr int kBatchSize = 512;

    static Holdwell::CoPtr<KelmarIdx::ITermHitCursor> Create(const DocPointerCursorPtr& cursor);
    static Holdwell::CoPtr<KelmarIdx::ITermHitCursor> Create(const DocPointerCursorPtrC& cursor);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::ITermHitCursor ----

    bool AtFirst() const override { return m_pCursor->AtFirst(); }
    bool AtEnd() const override { return m_pCursor->AtEnd(); }
    bool AtLast() const override { return m_pCursor->AtLast(); }
    bool AtStart() const override { return m_pCursor->AtStart(); }
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> CreateClone() const override;
    void GetNextElements(KelmarIdx::TermHitInserter& inserter, int count) override;
    void GetNextElements(KelmarIdx::TermHitInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                         int count) override;
    // Hits in backward order, the one before the position first.
    void GetPrevElements(KelmarIdx::TermHitInserter& inserter, int count) override;
    void GetPrevElements(KelmarIdx::TermHitInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch> matcher,
                         int count) override;
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override { return m_pCursor->GetIndex(); }
    void MoveFirst() override { m_pCursor->MoveFirst(); }
    void MoveLast() override { m_pCursor->MoveLast(); }
    int MoveNext(int count) override { return m_pCursor->MoveNext(count); }
    int MovePrev(int count) override { return m_pCursor->MovePrev(count); }
    void PeekNextElements(KelmarIdx::TermHitInserter& inserter, int count) const override;
    void PeekPrevElements(KelmarIdx::TermHitInserter& inserter, int count) const override;
    Holdwell::CoPtr<KelmarIdx::ITermHit> PeekTermHit() const override;

protected:
    explicit TermHitCursor(const DocPointerCursorPtr& cursor);
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Empties the inserter, then inserts the hits of the doc pointers in one direction
    // (`count` below 0: all of them), a batch at a time, until the doc-pointer cursor
    // is at that end or a batch brings nothing.
    void Fetch(KelmarIdx::TermHitInserter& inserter, const Holdwell::CoPtrC<vosk::_IMatch>* matcher,
               int count, bool forward);

    DocPointerCursorPtr m_pCursor;
};

} // namespace KelmarIdxStream
