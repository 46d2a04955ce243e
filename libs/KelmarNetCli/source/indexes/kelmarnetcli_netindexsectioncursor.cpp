/*
 * Walks the sections of a remote index through a cursor that lives on the server, where each find,
 * fetch, move and clone is one or more requests under the cursor's ID. The object itself holds
 * just that ID, its index and two edge statuses, which serve as a cache of what the server last
 * said about the cursor's position. Whatever moves the cursor must therefore refresh these
 * statuses or reset them to unknown; peeks leave them alone. The public methods are thin fronts
 * for Find_, Fetch_ and Move_, which keep that rule.
 */
#include <kelmarnetcli_netindexsectioncursor.h>

#include "indexes/kelmarnetcli_remotecursor.h"

#include <kelmarnetcli_request_indexsectioncursor_clone.h>
#include <kelmarnetcli_request_indexsectioncursor_close.h>
#include <kelmarnetcli_request_indexsectioncursor_fetchelements.h>
#include <kelmarnetcli_request_indexsectioncursor_find.h>
#include <kelmarnetcli_request_indexsectioncursor_getedgestatus.h>
#include <kelmarnetcli_request_indexsectioncursor_move.h>

#include <vosk_Arrays.h>

namespace KelmarNetCli {
namespace {

using Private::Made;
namespace R = Requests;

} // namespace

NetIndexSectionCursor::NetIndexSectionCursor(const NetIndex* index, const String& cursorID)
    : m_pIndex(const_cast<NetIndex*>(index), true), m_strCursorID(cursorID)
{}

// Used by CreateClone: the clone has a server cursor and an ID of its own but starts at the same
// position, so the edge statuses known for the original hold for it too.
NetIndexSectionCursor::NetIndexSectionCursor(const NetIndexSectionCursor& other, const String& cursorID)
    : m_pIndex(other.m_pIndex), m_strCursorID(cursorID), m_StartEdgeStatus(other.m_StartEdgeStatus),
      m_EndEdgeStatus(other.m_EndEdgeStatus)
{}

NetIndexSectionCursor::~NetIndexSectionCursor()
{
    // The session check stands inside the try as well, since nothing may be thrown out of a
    // destructor. With no valid session there is no close request to send.
    try {
        if (IndexConnectedToValidSession(m_pIndex.Get())) {
            Made<R::IndexSectionCursorClose::Request> request(m_pIndex.Get(), m_strCursorID);
            request.Execute(true);
        }
    } catch (...) {
    }
}

Holdwell::CoPtr<NetIndexSectionCursor> NetIndexSectionCursor::Create(const NetIndex* index,
                                                                     const String& cursorID)
{
    return Holdwell::CoPtr<NetIndexSectionCursor>(
        new Holdwell::UnknownImplT<NetIndexSectionCursor>(index, cursorID));
}

// One request brings both statuses, so asking about one edge also answers the next question about
// the other. The method is const because it changes the cached statuses and not the position.
void NetIndexSectionCursor::FetchEdges_() const
{
    const NetConnectionPtr connection = m_pIndex->GetConnection();
    Made<R::IndexSectionCursorGetEdgeStatus::Request> request(connection.Get(), m_strCursorID);
    request.Execute(true);
    m_StartEdgeStatus = request.GetStartEdgeStatus();
    m_EndEdgeStatus = request.GetEndEdgeStatus();
}

// AtFirst and AtStart look at the same start status, as AtLast and AtEnd look at the same end
// status. The last argument tells the pairs apart: true for AtStart and AtEnd, which mean the edge
// itself, false for AtFirst and AtLast. FetchEdges_ goes along as a callback for getting the
// statuses from the server.
bool NetIndexSectionCursor::AtFirst() const
{
    return Private::EdgeReached(
        m_StartEdgeStatus, [this] { FetchEdges_(); }, false);
}

bool NetIndexSectionCursor::AtEnd() const
{
    return Private::EdgeReached(
        m_EndEdgeStatus, [this] { FetchEdges_(); }, true);
}

bool NetIndexSectionCursor::AtLast() const
{
    return Private::EdgeReached(
        m_EndEdgeStatus, [this] { FetchEdges_(); }, false);
}

bool NetIndexSectionCursor::AtStart() const
{
    return Private::EdgeReached(
        m_StartEdgeStatus, [this] { FetchEdges_(); }, true);
}

// The clone closes its own server cursor when it goes, so neither object depends on how long the
// other lives.
Holdwell::CoPtr<KelmarIdx::ISectionCursor> NetIndexSectionCursor::CreateClone() const
{
    Made<R::IndexSectionCursorClone::Request> request(m_pIndex.Get(), m_strCursorID);
    request.Execute(true);
    return Holdwell::CoPtr<KelmarIdx::ISectionCursor>(
        new Holdwell::UnknownImplT<NetIndexSectionCursor>(*this, request.GetCloneCursorID()));
}

bool NetIndexSectionCursor::Find_(const KelmarIdx::SectionSpec& spec,
                                  KelmarNet::CursorDirectionEnum direction)
{
    Made<R::IndexSectionCursorFind::Request> request(m_pIndex.Get(), m_strCursorID, spec, direction);
    request.Execute(true);
    // The answer to a find carries no edge statuses, so both are forgotten whether or not the
    // section was found. The next edge question then goes to the server.
    m_StartEdgeStatus = KelmarNet::cesUnknown;
    m_EndEdgeStatus = KelmarNet::cesUnknown;
    return request.GetFound();
}

bool NetIndexSectionCursor::FindNext(const KelmarIdx::SectionSpec& spec)
{
    return Find_(spec, KelmarNet::cdiForward);
}

bool NetIndexSectionCursor::FindPrev(const KelmarIdx::SectionSpec& spec)
{
    return Find_(spec, KelmarNet::cdiBackward);
}

// Serves all four get and peek methods. It is const for the sake of the peeks, yet in get mode it
// moves the server's cursor and updates the cached statuses.
void NetIndexSectionCursor::Fetch_(Inserter& inserter, int count, KelmarNet::CursorFetchModeEnum mode,
                                   KelmarNet::CursorDirectionEnum direction) const
{
    // Sends one fetch into the given target and returns the edge status the server reports for it;
    // GetAll calls this for the get mode.
    const auto send = [&](Inserter* target) {
        Made<R::IndexSectionCursorFetchElements::Request> request(m_pIndex.Get(), m_strCursorID, target,
                                                                  count, mode, direction);
        request.Execute(true);
        return request.GetEdgeStatus();
    };
    if (mode == KelmarNet::cfmPeek) {
        send(&inserter); // a peek does not move: a second one would bring the same
        return;
    }
    const KelmarNet::CursorEdgeStatusEnum status = Private::GetAll(inserter, count, send);
    // The status returned concerns the edge the fetch was heading for. The opposite edge is set to
    // unknown, since the cursor may have moved away from it: after a forward get, an earlier "at
    // start" may no longer hold.
    if (direction == KelmarNet::cdiForward) {
        m_StartEdgeStatus = KelmarNet::cesUnknown;
        m_EndEdgeStatus = status;
    } else {
        m_StartEdgeStatus = status;
        m_EndEdgeStatus = KelmarNet::cesUnknown;
    }
}

void NetIndexSectionCursor::GetNextElements(Inserter& inserter, int count)
{
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward);
}

void NetIndexSectionCursor::GetPrevElements(Inserter& inserter, int count)
{
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiBackward);
}

void NetIndexSectionCursor::PeekNextElements(Inserter& inserter, int count) const
{
    Fetch_(inserter, count, KelmarNet::cfmPeek, KelmarNet::cdiForward);
}

void NetIndexSectionCursor::PeekPrevElements(Inserter& inserter, int count) const
{
    Fetch_(inserter, count, KelmarNet::cfmPeek, KelmarNet::cdiBackward);
}

// Returns null when nothing lies ahead, for instance at the end. The cursor stays where it is, so
// repeated calls give the same section until something moves it.
Holdwell::CoPtr<KelmarIdx::ISection> NetIndexSectionCursor::PeekSection() const
{
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>> peeked;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&peeked);
    PeekNextElements(inserter, 1);
    return peeked.Count() > 0 ? peeked[0] : Holdwell::CoPtr<KelmarIdx::ISection>();
}

// The answer to a move carries both statuses, so they are stored and need no reset. The return
// value is the count the server reports, which callers should use in place of the count they asked
// for.
int NetIndexSectionCursor::Move_(KelmarNet::CursorMoveEnum move, int count)
{
    Made<R::IndexSectionCursorMove::Request> request(m_pIndex.Get(), m_strCursorID, move, count);
    request.Execute(true);
    m_StartEdgeStatus = request.GetStartEdgeStatus();
    m_EndEdgeStatus = request.GetEndEdgeStatus();
    return request.GetActualMoveCount();
}

void NetIndexSectionCursor::MoveFirst()
{
    // The move names its target, so the count is passed as 0 and the reported one is dropped.
    Move_(KelmarNet::cmvFirst, 0);
}

void NetIndexSectionCursor::MoveLast()
{
    Move_(KelmarNet::cmvLast, 0);
}

int NetIndexSectionCursor::MoveNext(int count)
{
    return Move_(KelmarNet::cmvNext, count);
}

int NetIndexSectionCursor::MovePrev(int count)
{
    return Move_(KelmarNet::cmvPrev, count);
}

int NetIndexSectionCursor::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Private::CompareCursorID(m_strCursorID, id);
}

// The other object must not be null, as its ID is read at once. Cursors compare by ID alone, not
// by position.
int NetIndexSectionCursor::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    const String id = other->GetID();
    return Private::CompareCursorID(m_strCursorID, Textura::LightStringT<char16_t>(id));
}

HRESULT NetIndexSectionCursor::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::ISectionCursor>(iid, this, object) ||
                   Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

} // namespace KelmarNetCli
