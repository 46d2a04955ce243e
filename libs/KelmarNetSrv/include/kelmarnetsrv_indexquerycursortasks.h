// The client tasks of index queries: one runs a query text against an index and
// registers a query cursor on its result with the client, the other fetches document
// hits from such a cursor and keeps them for the collecting requests, which hand them
// out in portions. Both refuse to start while the server recovers an index, work at
// the idle priority, report progress 0, 1 and 2 out of 0 ... 2, and then keep their
// result, sleeping in steps of 500 ms, until they are asked to end.
//
// Before a task reports current 2 its collecting operations answer nothing (an empty
// cursor, false, no hits); the result is stored under the task's lock, and two
// collecting calls of one task take turns under it.
//
// The fetch task keeps only the hits of documents its client may read (the index
// holds every stored document); a fetch that left some out may hold fewer than it
// asked for and still have them all.
//
// Neither task holds a database connection while it waits: the open task ends its
// reservation once the cursor is stored, the fetch task once the hits are.
#pragma once

#include <kelmarnetsrv_clienttaskthread.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_Enums.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_QueryTerminateStatus.h>

#include <platform/com.h>

#include <cstdint>
#include <mutex>

namespace KelmarNetSrv {

// What the query engine asks while it works for a task: whether the task was asked to
// end. It refers to its task without owning it; the task detaches it once its query or
// fetch has ended, and at the latest when its thread ends. From then on it answers
// false (the work it belonged to ran to its end; later fetches come with a status of
// their own).
class QueryTerminateStatus : public Holdwell::UnknownImplBase, public vosk::IQueryTerminateStatus
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit QueryTerminateStatus(const Loomer::Thread* task) : m_pTask(task) {}
    bool IsTerminated() const override;
    void Detach();

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    mutable std::mutex m_Lock;
    const Loomer::Thread* m_pTask;
};

class OpenIndexQueryCursorTaskThread : public ClientTaskThread
{
public:
    using String = Textura::StringT<char16_t>;

    OpenIndexQueryCursorTaskThread(NetClientTokenPtr token, const String& indexID, const String& queryText,
                                   KelmarIdx::ComparisonCaseEnum comparisonCase);

    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     String& message) override;
    // The cursor registered with the client, empty when the query answered false.
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> GetCursor() const;
    // What the index's query answered.
    bool GetResult() const;

protected:
    ~OpenIndexQueryCursorTaskThread() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    void DoExecute() override;
    // Detaches the terminate status, then the base's.
    void DoAfterExecute() override;

private:
    bool Ready_() const { return m_nCurrent == m_nMaximum; }

    const String m_IndexID;
    const String m_QueryText;
    const KelmarIdx::ComparisonCaseEnum m_ComparisonCase;
    mutable std::mutex m_Lock;
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> m_pCursor;
    bool m_bResult = false;
    Holdwell::CoPtr<QueryTerminateStatus> m_pTerminateStatus;
    std::int64_t m_nCurrent = 0;
    std::int64_t m_nMinimum = 0;
    std::int64_t m_nMaximum = 2;
};

class IndexQueryCursorFetchElementsTaskThread : public ClientTaskThread
{
public:
    using String = Textura::StringT<char16_t>;

    // `count`: the hits to fetch, bounded by the server's MaxHitsPerFetch; 0 asks for
    // every hit that remains (up to that bound), a negative count is handed to the
    // cursor as it is. `index`: the index the cursor reads (the token's), whose lock
    // the fetch holds.
    IndexQueryCursorFetchElementsTaskThread(NetClientTokenPtr token,
                                            Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor,
                                            Holdwell::CoPtr<KelmarIdx::IIndex> index, int count);

    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     String& message) override;
    // Hands out fetched hits from where the last call stopped: at most `count` (none
    // for a negative count), all that remain for 0. Answers the fetch's truncate
    // status: "tsTruncated" too when the server's bound, not the end of the result,
    // stopped the fetch.
    KelmarIdx::TruncateStatusEnum TakeElements(KelmarIdx::DocumentHitInserter& inserter, int count);
    // Every fetched hit has been handed out (false before the fetch ended).
    bool IsAtEnd() const;

protected:
    ~IndexQueryCursorFetchElementsTaskThread() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    void DoExecute() override;
    // Detaches the terminate status, then the base's.
    void DoAfterExecute() override;

private:
    bool Ready_() const { return m_nCurrent == m_nMaximum; }

    Holdwell::CoPtr<KelmarIdx::IQueryCursor> m_pQueryCursor;
    Holdwell::CoPtr<KelmarIdx::IIndex> m_pIndex;
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> m_Hits;
    // The next hit to hand out.
    int m_nPosition = 0;
    KelmarIdx::TruncateStatusEnum m_TruncateStatus = KelmarIdx::tsTruncated;
    const int m_nCount;
    mutable std::mutex m_Lock;
    Holdwell::CoPtr<QueryTerminateStatus> m_pTerminateStatus;
    std::int64_t m_nCurrent = 0;
    std::int64_t m_nMinimum = 0;
    std::int64_t m_nMaximum = 2;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::OpenIndexQueryCursorTaskThread, 0xED40D5C4, 0x9609, 0x4EDC, 0xBC, 0x18,
                     0x51, 0xCD, 0x75, 0xD0, 0x0B, 0x23);
PLATFORM_DEFINE_UUID(KelmarNetSrv::IndexQueryCursorFetchElementsTaskThread, 0xC9B3B047, 0x2EE0, 0x4B9A, 0xAE,
                     0x07, 0x71, 0xEA, 0x6B, 0x6B, 0xCA, 0x07);
