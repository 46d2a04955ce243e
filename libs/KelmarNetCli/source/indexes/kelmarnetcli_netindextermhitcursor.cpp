/*
 * Forwards each operation on a term-hit cursor to its counterpart on the server, which is
 * addressed by an ID string. What is kept here besides the index and that ID is a cache of two
 * edge statuses. A move stores both from its answer, a get stores the one it went towards and
 * forgets the other, and a peek leaves both alone. The edge tests read the cache and ask the
 * server only while the status they need is unknown. A clone gets a server cursor ID of its own,
 * and destruction closes the ID again.
 */
#include <kelmarnetcli_netindextermhitcursor.h>

#include "indexes/kelmarnetcli_netindextasks.h"
#include "indexes/kelmarnetcli_remotecursor.h"

#include <kelmarnetcli_request_indextermhitcursor_clone.h>
#include <kelmarnetcli_request_indextermhitcursor_close.h>
#include <kelmarnetcli_request_indextermhitcursor_fetchelements.h>
#include <kelmarnetcli_request_indextermhitcursor_getedgestatus.h>
#include <kelmarnetcli_request_indextermhitcursor_move.h>

#include <KelmarIdx_Hits.h>
#include <ZEPT_Properties.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "kelmarnetcli_netindextermhitcursor";

using Private::Made;
namespace R = Requests;

} // namespace

NetIndexTermHitCursor::NetIndexTermHitCursor(const NetIndex* index, const String& cursorID)
    : m_Index(index), m_strCursorID(cursorID)
{}

// Takes over the statuses already known, so that a clone can answer the edge tests without a
// request wherever its source could.
NetIndexTermHitCursor::NetIndexTermHitCursor(const NetIndexTermHitCursor& other, const String& cursorID)
    : m_Index(other.m_Index), m_strCursorID(cursorID), m_StartEdgeStatus(other.m_StartEdgeStatus),
      m_EndEdgeStatus(other.m_EndEdgeStatus)
{}

NetIndexTermHitCursor::~NetIndexTermHitCursor()
{
    // A destructor must not let an exception out, as that would end the process; a close that
    // fails is therefore dropped.
    try {
        // The close is sent only while the index still has a valid session to send it through.
        if (IndexConnectedToValidSession(m_Index.Get())) {
            Made<R::IndexTermHitCursorClose::Request> request(m_Index.Get(), m_strCursorID);
            request.Execute(true);
        }
    } catch (...) {
    }
}

Holdwell::CoPtr<NetIndexTermHitCursor> NetIndexTermHitCursor::Create(const NetIndex* index,
                                                                     const String& cursorID)
{
    return Holdwell::CoPtr<NetIndexTermHitCursor>(
        new Holdwell::UnknownImplT<NetIndexTermHitCursor>(index, cursorID));
}

// Const although it writes: the statuses are a mutable cache, filled by the edge tests on demand.
void NetIndexTermHitCursor::FetchEdges_() const
{
    // Declared before the request, so that the connection is held until the request using its raw
    // pointer is gone.
    const NetConnectionPtr connection = m_Index.Index().GetConnection();
    Made<R::IndexTermHitCursorGetEdgeStatus::Request> request(connection.Get(), m_strCursorID);
    request.Execute(true);
    m_StartEdgeStatus = request.GetStartEdgeStatus();
    m_EndEdgeStatus = request.GetEndEdgeStatus();
}

// True on the first hit and also before it. With a start status of cesAtEdge this answers true and
// AtStart false; with cesAfterEdge both answer true. The status is passed by reference, so
// EdgeReached tests the value that FetchEdges_ has just written.
bool NetIndexTermHitCursor::AtFirst() const
{
    return Private::EdgeReached(
        m_StartEdgeStatus, [this] { FetchEdges_(); }, false);
}

// Only past the last hit: cesAtEdge, which satisfies AtLast, is not enough here.
bool NetIndexTermHitCursor::AtEnd() const
{
    return Private::EdgeReached(
        m_EndEdgeStatus, [this] { FetchEdges_(); }, true);
}

bool NetIndexTermHitCursor::AtLast() const
{
    return Private::EdgeReached(
        m_EndEdgeStatus, [this] { FetchEdges_(); }, false);
}

bool NetIndexTermHitCursor::AtStart() const
{
    return Private::EdgeReached(
        m_StartEdgeStatus, [this] { FetchEdges_(); }, true);
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> NetIndexTermHitCursor::CreateClone() const
{
    Made<R::IndexTermHitCursorClone::Request> request(&m_Index.Index(), m_strCursorID);
    request.Execute(true);
    return Holdwell::CoPtr<KelmarIdx::ITermHitCursor>(
        new Holdwell::UnknownImplT<NetIndexTermHitCursor>(*this, request.GetCloneCursorID()));
}

// The one path of all gets and peeks. A negative count gets every remaining element, in as many
// requests as the server's batches need: answers of cesBeforeEdge, cesAtEdge and cesAfterEdge make
// three requests, the last of which ends the loop in GetAll.
void NetIndexTermHitCursor::Fetch_(Inserter& inserter, int count, KelmarNet::CursorFetchModeEnum mode,
                                   KelmarNet::CursorDirectionEnum direction, bool reliableOnly) const
{
    const NetIndex* index = &m_Index.Index();
    // The target is a parameter because GetAll passes the caller's inserter first and an appending
    // one for the later answers.
    const auto send = [&](Inserter* target) {
        Made<R::IndexTermHitCursorFetchElements::Request> request(index, m_strCursorID, target, count, mode,
                                                                  direction, reliableOnly);
        request.Execute(true);
        return request.GetEdgeStatus();
    };
    if (mode == KelmarNet::cfmPeek) {
        send(&inserter); // a peek does not move: a second one would bring the same
        return;
    }
    const KelmarNet::CursorEdgeStatusEnum status = Private::GetAll(inserter, count, send);
    // An answer tells only about the edge it went towards. After a forward get that ends in
    // cesAfterEdge, AtEnd is true without a request, while AtFirst and AtStart have to ask the
    // server again.
    if (direction == KelmarNet::cdiForward) {
        m_StartEdgeStatus = KelmarNet::cesUnknown;
        m_EndEdgeStatus = status;
    } else {
        m_StartEdgeStatus = status;
        m_EndEdgeStatus = KelmarNet::cesUnknown;
    }
}

void NetIndexTermHitCursor::GetNextElements(Inserter& inserter, int count)
{
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
}

void NetIndexTermHitCursor::GetNextElements(Inserter& inserter, Match match, int count)
{
    // The check comes before the request, so a refused match leaves the server's cursor where it
    // was. The match itself is not sent: the flag in the fetch stands for it, and an empty match
    // goes out with that flag too.
    Private::CheckReliableMatch(match, "match.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()", kSource,
                                __LINE__);
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward, true);
}

void NetIndexTermHitCursor::GetPrevElements(Inserter& inserter, int count)
{
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiBackward, false);
}

void NetIndexTermHitCursor::GetPrevElements(Inserter& inserter, Match match, int count)
{
    Private::CheckReliableMatch(match, "match.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()", kSource,
                                __LINE__);
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiBackward, true);
}

void NetIndexTermHitCursor::PeekNextElements(Inserter& inserter, int count) const
{
    Fetch_(inserter, count, KelmarNet::cfmPeek, KelmarNet::cdiForward, false);
}

void NetIndexTermHitCursor::PeekPrevElements(Inserter& inserter, int count) const
{
    Fetch_(inserter, count, KelmarNet::cfmPeek, KelmarNet::cdiBackward, false);
}

Holdwell::CoPtr<KelmarIdx::IIndex> NetIndexTermHitCursor::GetIndex() const
{
    const NetIndex* index = m_Index.Get();
    return index ? Holdwell::CoPtr<KelmarIdx::IIndex>(index->Self()) : Holdwell::CoPtr<KelmarIdx::IIndex>();
}

// Takes both statuses from the answer, so no edge test needs a request right after a move. The
// result is the count the server reports, not the one asked for.
int NetIndexTermHitCursor::Move_(KelmarNet::CursorMoveEnum move, int count)
{
    Made<R::IndexTermHitCursorMove::Request> request(&m_Index.Index(), m_strCursorID, move, count);
    request.Execute(true);
    m_StartEdgeStatus = request.GetStartEdgeStatus();
    m_EndEdgeStatus = request.GetEndEdgeStatus();
    return request.GetActualMoveCount();
}

void NetIndexTermHitCursor::MoveFirst()
{
    // The 0 is still written as Count="0", since the shared body leaves the attribute out only for
    // negative counts.
    Move_(KelmarNet::cmvFirst, 0);
}

void NetIndexTermHitCursor::MoveLast()
{
    Move_(KelmarNet::cmvLast, 0);
}

int NetIndexTermHitCursor::MoveNext(int count)
{
    return Move_(KelmarNet::cmvNext, count);
}

int NetIndexTermHitCursor::MovePrev(int count)
{
    return Move_(KelmarNet::cmvPrev, count);
}

// Goes through the dynamic index service instead of a typed request and leaves the cached statuses
// untouched.
Holdwell::CoPtr<KelmarIdx::ITermHit> NetIndexTermHitCursor::PeekTermHit() const
{
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request =
        CreateIndexServiceRequest(m_Index.Index().GetEnvironment());
    request->SetName(String(u"TermHitCursor_PeekTermHit"));
    request->SetParam(String(u"CursorID"), Askwell::QueryValue(m_strCursorID));
    request->Execute();
    // The service answers without results when the cursor stands at neither hit
    // (before the first or after the last): the transport then hands over an empty set.
    const Holdwell::CoPtrC<ZEPT::IProperties> results = request->GetResults();
    if (results.IsNull() || results->PropertyCount() == 0)
        return {};
    return Holdwell::CoPtr<KelmarIdx::ITermHit>(KelmarIdx::CreateTermHit(results));
}

int NetIndexTermHitCursor::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Private::CompareCursorID(m_strCursorID, id);
}

// Expects an object. Its ID is kept in a local so that the characters outlive the light string
// made from them.
int NetIndexTermHitCursor::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    const String id = other->GetID();
    return Private::CompareCursorID(m_strCursorID, Textura::LightStringT<char16_t>(id));
}

// An interface not listed here is answered with E_NOINTERFACE, so a newly implemented one needs
// its own AnswerInterface term.
HRESULT NetIndexTermHitCursor::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::ITermHitCursor>(iid, this, object) ||
                   Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> StubTermHitCursor::Create()
{
    return Holdwell::CoPtr<KelmarIdx::ITermHitCursor>(new Holdwell::UnknownImplT<StubTermHitCursor>());
}

} // namespace KelmarNetCli
