// The result of an index query: one entry per document, handed out as document hits
// in batches. The cursor holds only the result sequence (never null; a query without
// hits gives an empty one) and an identifier of its own, a new GUID's text; its
// position is the sequence's. It stays usable after the query has returned for as
// long as its holder keeps it and the index is open.
#pragma once

#include "KelmarIdxStream_CursorLinks.h"

#include <KelmarIdx_IndexInterfaces.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_QueryTerminateStatus.h>
#include <vosk_Sequence.h>

namespace KelmarIdxStream {

class QueryCursor : public Holdwell::UnknownImplBase, public KelmarIdx::IQueryCursor, public CursorIdentity
{
public:
    // The sequence yields doc-pointer objects (IDocPointer), one per document.
    static Holdwell::CoPtr<QueryCursor> Create(const Holdwell::CoPtr<vosk::ISequence>& sequence);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    bool AtEnd() const override;
    // Each doc pointer's document hit into the inserter, up to count; false when none
    // came or the terminate status (also handed to the sequence) asks to stop.
    bool GetElements(KelmarIdx::DocumentHitInserter& inserter, int count,
                     Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus) override;

protected:
    explicit QueryCursor(const Holdwell::CoPtr<vosk::ISequence>& sequence) : m_pSequence(sequence) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<vosk::ISequence> m_pSequence;
};

} // namespace KelmarIdxStream
