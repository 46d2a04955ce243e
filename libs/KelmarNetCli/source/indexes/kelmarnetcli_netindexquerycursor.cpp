/*
 * Reads the hits of a query cursor that lives on the server and is known here by its ID. A read
 * has two stages: one request starts a fetch task for the cursor and the task is polled until it
 * finishes, then its hits are brought over in batches under the task's ID. A read also leaves an
 * end state behind, so AtEnd asks the server only while that state is unknown. The server's cursor
 * is closed by the destructor.
 */
#include <kelmarnetcli_netindexquerycursor.h>

#include "indexes/kelmarnetcli_netindextasks.h"
#include "indexes/kelmarnetcli_remotecursor.h"

#include <kelmarnetcli_request_indexquerycursor_close.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements2.h>
#include <kelmarnetcli_request_indexquerycursor_getedgestatus.h>

#include <algorithm>

namespace KelmarNetCli {
namespace {

using Private::Made;
namespace R = Requests;

constexpr int kAllBatch = 1000;  // a batch of a read of every hit
constexpr int kCountBatch = 500; // the largest batch of a read of a count

} // namespace

NetIndexQueryCursor::NetIndexQueryCursor(const NetIndex* index, const String& cursorID)
    : m_pIndex(const_cast<NetIndex*>(index), true), m_strCursorID(cursorID)
{}

NetIndexQueryCursor::~NetIndexQueryCursor()
{
    // An exception leaving a destructor would end the program, so a failed close is swallowed.
    try {
        Made<R::IndexQueryCursorClose::Request> request(m_pIndex.Get(), m_strCursorID);
        request.Execute(true);
    } catch (...) {
    }
}

Holdwell::CoPtr<NetIndexQueryCursor> NetIndexQueryCursor::Create(const NetIndex* index,
                                                                 const String& cursorID)
{
    return Holdwell::CoPtr<NetIndexQueryCursor>(
        new Holdwell::UnknownImplT<NetIndexQueryCursor>(index, cursorID));
}

bool NetIndexQueryCursor::AtEnd() const
{
    // The state is 0 while unknown, 1 when more may follow and 2 at the end. GetElements
    // overwrites it, so an answer kept here holds until the next read.
    if (m_nEndState == 0) {
        const NetConnectionPtr connection = m_pIndex->GetConnection();
        Made<R::IndexQueryCursorGetEdgeStatus::Request> request(connection.Get(), m_strCursorID);
        request.Execute(true);
        m_nEndState = request.IsAtEnd() ? 2 : 1;
    }
    return m_nEndState != 1;
}

bool NetIndexQueryCursor::GetElements(KelmarIdx::DocumentHitInserter& inserter, int count,
                                      Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus)
{
    // Without a terminate status the read cannot be stopped early.
    const auto stopped = [&] { return terminateStatus && terminateStatus->IsTerminated(); };
    inserter.Empty();

    Made<R::IndexQueryCursorFetchElements::Request> start(m_pIndex.Get(), m_strCursorID, count);
    start.Execute(true);
    const Vexbind::COMID taskID = start.GetTaskID();
    const NetConnectionPtr connection = m_pIndex->GetConnection();
    // Declared as soon as the task ID is known, so that it covers each later way out, exceptions
    // included.
    const TaskTerminator terminator(connection.Get(), taskID);

    KelmarIdx::TruncateStatusEnum result = KelmarIdx::tsAllRequestedRange;
    bool finished = false;
    for (;;) {
        if (stopped())
            break;
        int min = 0, max = 0, current = 0;
        if (PollTaskOnce(connection.Get(), taskID, min, max, current)) {
            finished = true;
            break;
        }
    }
    // Stopped before the task was done: no batch has been asked for, so the inserter stays empty
    // and the cursor counts as at its end.
    if (!finished) {
        m_nEndState = 2;
        return true;
    }

    bool atEnd = false;
    const auto batch = [&](int n) {
        Private::AppendingInserterT<const Holdwell::CoPtr<KelmarIdx::IDocumentHit>&> appending(&inserter);
        appending.AddRef(); // on the stack: the count never reaches zero
        Made<R::IndexQueryCursorFetchElements2::Request> request(connection.Get(), taskID, n, &appending);
        request.Execute(true);
        atEnd = request.IsAtEnd();
        // Each batch overwrites the status, so the last one decides the return value.
        result = request.GetTruncateStatus();
        // A batch that brings nothing and does not say the end came is the end all
        // the same: asking again would bring nothing either.
        if (appending.Added() == 0)
            atEnd = true;
    };
    if (count == 0) {
        while (!atEnd && !stopped())
            batch(kAllBatch);
    } else {
        // For a count of 1200 the batches ask for 500, 500 and 200; remaining then falls to -300
        // and the loop ends. A count of 0 took the branch above, which has no limit but the end or
        // a stop.
        for (int remaining = count; remaining > 0 && !atEnd && !stopped(); remaining -= kCountBatch)
            batch(std::min(remaining, kCountBatch));
    }
    m_nEndState = atEnd ? 2 : 1;
    return result == KelmarIdx::tsAllRequestedRange;
}

int NetIndexQueryCursor::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Private::CompareCursorID(m_strCursorID, id);
}

int NetIndexQueryCursor::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    const String id = other->GetID();
    return Private::CompareCursorID(m_strCursorID, Textura::LightStringT<char16_t>(id));
}

HRESULT NetIndexQueryCursor::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::IQueryCursor>(iid, this, object) ||
                   Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

} // namespace KelmarNetCli
