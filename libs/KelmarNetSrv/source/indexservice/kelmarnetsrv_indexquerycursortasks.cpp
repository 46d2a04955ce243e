/*
 * Runs a client's index search and its hit fetches as background tasks whose results later
 * requests collect. Both tasks follow one course: refuse while the index recovers, set the
 * progress one above its minimum, do the work at idle priority, store the result, set the progress
 * to its maximum, then wait until termination is requested. The waiting task is what keeps the
 * cursor or the hits available between requests. Getters and task thread meet under m_Lock. A
 * query or cursor may ask about termination after the task has gone, so it holds a separate status
 * object that the task detaches from itself.
 */
#include <kelmarnetsrv_indexquerycursortasks.h>

#include "documents/kelmarnetsrv_clientchecks.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <KelmarNetSrv_ServerSessionInterfaces.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverlimits.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarThes_Interfaces.h>
#include <Ledgerly_LogFile.h>
#include <Tablora_ConnectionPool.h>
#include <vosk_Inserters.h>

#include <optional>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_indexquerycursortasks";
constexpr std::uint32_t kWaitStepMilliseconds = 500;

// Raises instead of returning a flag, so the caller's DoExecute ends here. Both tasks call it
// once, before their progress moves; a recovery that begins later is not noticed by it.
void RefuseWhileRecovering(ClientTaskThread& task)
{
    if (task.GetServer()->GetIndexRecovering())
        Faulter::ThrowException(
            "Cannot perform search while the server is recovering index. Please wait until "
            "the end of the recovery process.");
}

} // namespace

// ---- QueryTerminateStatus ----------------------------------------------------------------

bool QueryTerminateStatus::IsTerminated() const
{
    // The lock is held across the call into the task, so a Detach on another thread waits until
    // that call is over. Once detached, the answer is false for good.
    const std::lock_guard<std::mutex> lock(m_Lock);
    return m_pTask != nullptr && m_pTask->TerminateRequested();
}

// When this returns, no IsTerminated call is still inside the task, and later ones do not reach
// it. The task must therefore call it before it goes away. A second call changes nothing, which
// lets DoExecute and DoAfterExecute both detach.
void QueryTerminateStatus::Detach()
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_pTask = nullptr;
}

HRESULT QueryTerminateStatus::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IQueryTerminateStatus>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- OpenIndexQueryCursorTaskThread ------------------------------------------------------

OpenIndexQueryCursorTaskThread::OpenIndexQueryCursorTaskThread(NetClientTokenPtr token, const String& indexID,
                                                               const String& queryText,
                                                               KelmarIdx::ComparisonCaseEnum comparisonCase)
    : ClientTaskThread(token), m_IndexID(indexID), m_QueryText(queryText), m_ComparisonCase(comparisonCase)
{}

OpenIndexQueryCursorTaskThread::~OpenIndexQueryCursorTaskThread() = default;

// The progress text, the last parameter, is left as the caller passed it. The three numbers are
// read under one lock, so they belong together.
void OpenIndexQueryCursorTaskThread::GetProgress(std::int64_t& minimum, std::int64_t& maximum,
                                                 std::int64_t& current, String&)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    minimum = m_nMinimum;
    maximum = m_nMaximum;
    current = m_nCurrent;
}

// Gives an empty pointer until Ready_() holds, so a caller must test the result before using it.
Holdwell::CoPtr<KelmarIdx::IQueryCursor> OpenIndexQueryCursorTaskThread::GetCursor() const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    return Ready_() ? m_pCursor : Holdwell::CoPtr<KelmarIdx::IQueryCursor>();
}

// False can mean two things: the result is not ready yet, or the query has run and
// OpenIndexQueryCursor returned false.
bool OpenIndexQueryCursorTaskThread::GetResult() const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    return Ready_() && m_bResult;
}

// The class answers for itself first, which lets a holder of a general task pointer ask for this
// concrete type; other interfaces are left to the base.
HRESULT OpenIndexQueryCursorTaskThread::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<OpenIndexQueryCursorTaskThread>(iid, this, object))
        return S_OK;
    return ClientTaskThread::QueryInterface_(iid, object);
}

void OpenIndexQueryCursorTaskThread::DoExecute()
{
    // A task terminated before it began leaves without opening a cursor, and its progress stays
    // where it was.
    if (TerminateRequested())
        return;
    RefuseWhileRecovering(*this);
    Ledgerly::WriteLog("OpenIndexQueryCursorTaskThread::DoExecuteTask begin");
    {
        // One step above the minimum marks the work as begun; no finer progress is reported until
        // it is done.
        const std::lock_guard<std::mutex> lock(m_Lock);
        m_nCurrent = m_nMinimum + 1;
    }
    if (GetSession().IsNull())
        Faulter::ThrowAssertException("!pSession.IsEmpty()", kFile, __LINE__);
    SetPriority(Loomer::tpIdle);
    const NetClientTokenPtr token = GetClientToken();
    vosk::IServiceEnvironment* services = token->GetServices();
    // Gets the bare task pointer, so the query can keep the status without keeping the task. A
    // termination request reaches the running query through this object.
    const Holdwell::CoPtr<QueryTerminateStatus> status(
        new Holdwell::UnknownImplT<QueryTerminateStatus>(this));
    {
        // Kept in the member so that DoAfterExecute can still detach it when the query raises and
        // the Detach further down is not reached.
        const std::lock_guard<std::mutex> lock(m_Lock);
        m_pTerminateStatus = status;
    }
    const Holdwell::CoPtr<KelmarThes::IThesService> thesaurus =
        services->GetService<KelmarThes::IThesService>();
    const Holdwell::CoPtr<KelmarIdx::IndexQuery> query =
        KelmarIdx::IndexQuery::Create(m_QueryText, Holdwell::CoPtr<IUnknown>(thesaurus), m_ComparisonCase,
                                      Holdwell::CoPtr<vosk::IQueryTerminateStatus>(status), true);
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
    bool result = false;
    {
        // Given back before the wait: a waiting task must not hold a connection of the
        // pool that other requests wait for.
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        result =
            token->OpenIndexQueryCursor(m_IndexID, Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query), cursor);
    }
    {
        // Cursor, result and final progress change under one lock, so a reader that sees the
        // maximum also finds the cursor and the result in place.
        const std::lock_guard<std::mutex> lock(m_Lock);
        m_pCursor = cursor;
        m_bResult = result;
        m_nCurrent = m_nMaximum;
    }
    // The query ran to its end: a termination from now on must not empty the
    // fetches of the cursor, which the query's status may still be asked for.
    status->Detach();
    Ledgerly::WriteLog("OpenIndexQueryCursorTaskThread::DoExecuteTask switch to wait-loop");
    // Holds the cursor for later fetches. The loop looks at the termination request between sleeps
    // of 500 ms, so the end can lag behind the request by about that long.
    while (!TerminateRequested())
        Sleep(kWaitStepMilliseconds);
    Ledgerly::WriteLog("OpenIndexQueryCursorTaskThread::DoExecuteTask end");
}

// Takes the status out of the member under m_Lock but detaches it after letting go, so the task's
// lock and the status's lock are not held together here. The member is null if DoExecute left
// before creating a status, and then there is nothing to detach.
void OpenIndexQueryCursorTaskThread::DoAfterExecute()
{
    Holdwell::CoPtr<QueryTerminateStatus> status;
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        status = m_pTerminateStatus;
        m_pTerminateStatus = nullptr;
    }
    if (status)
        status->Detach();
    ClientTaskThread::DoAfterExecute();
}

// ---- IndexQueryCursorFetchElementsTaskThread ---------------------------------------------

IndexQueryCursorFetchElementsTaskThread::IndexQueryCursorFetchElementsTaskThread(
    NetClientTokenPtr token, Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor,
    Holdwell::CoPtr<KelmarIdx::IIndex> index, int count)
    : ClientTaskThread(token), m_pQueryCursor(std::move(cursor)), m_pIndex(std::move(index)), m_nCount(count)
{}

IndexQueryCursorFetchElementsTaskThread::~IndexQueryCursorFetchElementsTaskThread() = default;

void IndexQueryCursorFetchElementsTaskThread::GetProgress(std::int64_t& minimum, std::int64_t& maximum,
                                                          std::int64_t& current, String&)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    minimum = m_nMinimum;
    maximum = m_nMaximum;
    current = m_nCurrent;
}

// Hands out the next hits and moves the position past them, so repeated calls walk the list once.
// A count of 0 means all that are left and a negative one means none: with 10 hits and position 7,
// a count of 5 gives 3, a count of 0 also gives 3, and a count of -1 gives 0. Before the hits are
// ready nothing is added and the current status is returned.
KelmarIdx::TruncateStatusEnum
IndexQueryCursorFetchElementsTaskThread::TakeElements(KelmarIdx::DocumentHitInserter& inserter, int count)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    if (!Ready_())
        return m_TruncateStatus;
    const int left = m_Hits.Count() - m_nPosition;
    const int taken = count == 0 ? left : count < 0 ? 0 : std::min(count, left);
    for (int i = 0; i < taken; ++i)
        inserter.Add(m_Hits[m_nPosition++]);
    return m_TruncateStatus;
}

// False while the fetch is still running, so a caller does not take an unfinished task for an
// empty result. A finished fetch with no hits is at its end at once, since 0 >= 0.
bool IndexQueryCursorFetchElementsTaskThread::IsAtEnd() const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    return Ready_() && m_nPosition >= m_Hits.Count();
}

HRESULT IndexQueryCursorFetchElementsTaskThread::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IndexQueryCursorFetchElementsTaskThread>(iid, this, object))
        return S_OK;
    return ClientTaskThread::QueryInterface_(iid, object);
}

void IndexQueryCursorFetchElementsTaskThread::DoExecute()
{
    if (TerminateRequested())
        return;
    RefuseWhileRecovering(*this);
    Ledgerly::WriteLog("IndexQueryCursorFetchElementsTaskThread::DoExecuteTask begin");
    // Checked on the task thread, not in the constructor, so a missing cursor shows up as a
    // failure of the task.
    if (m_pQueryCursor.IsNull())
        Faulter::ThrowAssertException("!m_pQueryCursor.IsEmpty()", kFile, __LINE__);
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        m_nCurrent = m_nMinimum + 1;
    }
    vosk::IServiceEnvironment* services = GetClientToken()->GetServices();
    const int bound = GetServer()->GetServerLimits().MaxHitsPerFetch;
    {
        // This block's locks and its pool connection are released in reverse order at its end,
        // before the wait loop, so a task that only keeps hits blocks neither indexing nor other
        // requests. Indexing is held off before the index is locked for reading, the same order as
        // in PeekTermHit_.
        const TempLockIndexing indexing(services->GetService<IIndexerThreadService>());
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        SetPriority(Loomer::tpIdle);
        const IndexReadLock read(m_pIndex, kFile, __LINE__);
        const Holdwell::CoPtr<QueryTerminateStatus> status(
            new Holdwell::UnknownImplT<QueryTerminateStatus>(this));
        {
            const std::lock_guard<std::mutex> lock(m_Lock);
            m_pTerminateStatus = status;
        }
        // The cursor appends up to the count it is given and nothing for 0, so "all
        // that remain" is asked for as the bound; every count is held to it.
        const int asked = m_nCount == 0 ? bound : m_nCount > bound ? bound : m_nCount;
        // The inserter writes straight into m_Hits, which the loops below then work on.
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&m_Hits);
        const bool delivered = m_pQueryCursor->GetElements(
            inserter, asked, Holdwell::CoPtr<vosk::IQueryTerminateStatus>(status));
        // A hit reads its texts from the index when first asked: asked here, under the
        // index's lock, not when a response thread writes it out.
        for (int i = 0; i < m_Hits.Count(); ++i)
            m_Hits[i]->GetDocKey();
        // Tells a fetch cut by the server's limit from one that got what it asked for. With a
        // limit of 200, counts of 0 and 500 are both asked as 200; if 200 hits come and the cursor
        // has more, the result is truncated. A count of exactly 200 is not, because the client
        // named that number itself. It must be worked out before the filter below shrinks m_Hits.
        const bool bounded =
            asked == bound && m_nCount != bound && m_Hits.Count() >= bound && !m_pQueryCursor->AtEnd();
        // Only hits of documents the client may read are handed out.
        if (const Holdwell::CoPtrC<vosk::_IMatch> readable = ReadableHitsMatch(*GetClientToken())) {
            // Keeps the order of the hits. Dropped ones are not replaced by further fetching: of
            // 10 asked and 10 delivered with 3 unreadable, 7 are handed out and the status still
            // says the whole range was served. Without a matcher the list stays as it is.
            vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> kept;
            for (int i = 0; i < m_Hits.Count(); ++i)
                if (readable->Match(Holdwell::CoPtrC<IUnknown>(m_Hits[i])))
                    kept.Add(m_Hits[i]);
            m_Hits = kept;
        }
        m_TruncateStatus = delivered && !bounded ? KelmarIdx::tsAllRequestedRange : KelmarIdx::tsTruncated;
        m_nPosition = 0;
        status->Detach();
    }
    {
        // The maximum is set last, after the hits are filtered and the status and position are
        // stored, so it does not announce a list still being worked on.
        const std::lock_guard<std::mutex> lock(m_Lock);
        m_nCurrent = m_nMaximum;
    }
    Ledgerly::WriteLog("IndexQueryCursorFetchElementsTaskThread::DoExecuteTask switch to wait-loop");
    while (!TerminateRequested())
        Sleep(kWaitStepMilliseconds);
    Ledgerly::WriteLog("IndexQueryCursorFetchElementsTaskThread::DoExecuteTask end");
}

// Same course as in the cursor task: it detaches a status that an exception left attached, before
// the base finishes the task.
void IndexQueryCursorFetchElementsTaskThread::DoAfterExecute()
{
    Holdwell::CoPtr<QueryTerminateStatus> status;
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        status = m_pTerminateStatus;
        m_pTerminateStatus = nullptr;
    }
    if (status)
        status->Detach();
    ClientTaskThread::DoAfterExecute();
}

} // namespace KelmarNetSrv
