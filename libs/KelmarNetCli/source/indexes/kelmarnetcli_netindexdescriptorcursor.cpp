/*
 * Implements a descriptor cursor whose position is kept remotely and addressed by a cursor ID, so
 * moving, finding, fetching and cloning each go out as requests. Locally the object keeps a cached
 * status for the start edge and the end edge. Each operation that moves the cursor must either
 * store fresh statuses or reset them to unknown, because the edge tests rely on that cache and
 * query again through FetchEdges_ when needed. The object closes its remote cursor on destruction,
 * so one cursor ID must belong to one object.
 */
#include <kelmarnetcli_netindexdescriptorcursor.h>

#include "indexes/kelmarnetcli_remotecursor.h"

#include <kelmarnetcli_request_indexdescriptorcursor_clone.h>
#include <kelmarnetcli_request_indexdescriptorcursor_close.h>
#include <kelmarnetcli_request_indexdescriptorcursor_fetchelements.h>
#include <kelmarnetcli_request_indexdescriptorcursor_findbytermunit.h>
#include <kelmarnetcli_request_indexdescriptorcursor_getedgestatus.h>
#include <kelmarnetcli_request_indexdescriptorcursor_move.h>

#include <vosk_Arrays.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "kelmarnetcli_netindexdescriptorcursor";

using Private::Made;
namespace R = Requests;

} // namespace

NetIndexDescriptorCursor::NetIndexDescriptorCursor(const NetIndex* index,
                                                   const KelmarIdx::DescriptorLocation& location,
                                                   const String& cursorID)
    : m_Index(index), m_Location(location), m_strCursorID(cursorID)
{}

// Used for cloning: everything is taken over except the cursor ID. The cached edge statuses can be
// copied because the clone starts at the same position.
NetIndexDescriptorCursor::NetIndexDescriptorCursor(const NetIndexDescriptorCursor& other,
                                                   const String& cursorID)
    : m_Index(other.m_Index), m_Location(other.m_Location), m_strCursorID(cursorID),
      m_StartEdgeStatus(other.m_StartEdgeStatus), m_EndEdgeStatus(other.m_EndEdgeStatus),
      m_bFindBySortKey(other.m_bFindBySortKey)
{}

NetIndexDescriptorCursor::~NetIndexDescriptorCursor()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program. A
    // failed close is therefore swallowed. The session check avoids sending the request when the
    // index no longer has a valid connection.
    try {
        if (IndexConnectedToValidSession(m_Index.Get())) {
            Made<R::IndexDescriptorCursorClose::Request> request(m_Index.Get(), m_strCursorID);
            request.Execute(true);
        }
    } catch (...) {
    }
}

Holdwell::CoPtr<NetIndexDescriptorCursor>
NetIndexDescriptorCursor::Create(const NetIndex* index, const KelmarIdx::DescriptorLocation& location,
                                 const String& cursorID)
{
    return Holdwell::CoPtr<NetIndexDescriptorCursor>(
        new Holdwell::UnknownImplT<NetIndexDescriptorCursor>(index, location, cursorID));
}

// Refreshes both statuses with a single request, so asking about one edge also fills in the other.
// It is const because it only updates the cache, not the cursor's position.
void NetIndexDescriptorCursor::FetchEdges_() const
{
    // The request receives a raw pointer, so this local keeps the connection alive. Being declared
    // first, it is destroyed after the request.
    const NetConnectionPtr connection = m_Index.Index().GetConnection();
    Made<R::IndexDescriptorCursorGetEdgeStatus::Request> request(connection.Get(), m_strCursorID);
    request.Execute(true);
    m_StartEdgeStatus = request.GetStartEdgeStatus();
    m_EndEdgeStatus = request.GetEndEdgeStatus();
}

// The four edge tests share EdgeReached. AtFirst and AtStart look at the start status, AtLast and
// AtEnd at the end status; the final argument is true for AtStart and AtEnd and false for the
// other two. The lambda lets the helper fetch the statuses itself.
bool NetIndexDescriptorCursor::AtFirst() const
{
    return Private::EdgeReached(
        m_StartEdgeStatus, [this] { FetchEdges_(); }, false);
}

bool NetIndexDescriptorCursor::AtEnd() const
{
    return Private::EdgeReached(
        m_EndEdgeStatus, [this] { FetchEdges_(); }, true);
}

bool NetIndexDescriptorCursor::AtLast() const
{
    return Private::EdgeReached(
        m_EndEdgeStatus, [this] { FetchEdges_(); }, false);
}

bool NetIndexDescriptorCursor::AtStart() const
{
    return Private::EdgeReached(
        m_StartEdgeStatus, [this] { FetchEdges_(); }, true);
}

// The clone gets a cursor ID of its own from the reply. Reusing this object's ID would make both
// objects move the same remote cursor, and the first one destroyed would close it for the other.
Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexDescriptorCursor::CreateClone() const
{
    Made<R::IndexDescriptorCursorClone::Request> request(&m_Index.Index(), m_strCursorID);
    request.Execute(true);
    return Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>(
        new Holdwell::UnknownImplT<NetIndexDescriptorCursor>(*this, request.GetCloneCursorID()));
}

bool NetIndexDescriptorCursor::Find_(const KelmarIdx::TermUnit& term,
                                     KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial,
                                     KelmarNet::CursorDirectionEnum direction)
{
    Made<R::IndexDescriptorCursorFindByTermUnit::Request> request(&m_Index.Index(), m_strCursorID, term,
                                                                  comparisonCase, partial, direction);
    request.Execute(true);
    // A search may have moved the cursor and only the found flag is read from the reply, so both
    // cached statuses are dropped, even when nothing was found. The next edge test then asks
    // again.
    m_StartEdgeStatus = KelmarNet::cesUnknown;
    m_EndEdgeStatus = KelmarNet::cesUnknown;
    return request.GetFound();
}

bool NetIndexDescriptorCursor::FindFirst(const KelmarIdx::TermUnit& term,
                                         KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial)
{
    return Find_(term, comparisonCase, partial, KelmarNet::cdiForward);
}

bool NetIndexDescriptorCursor::FindLast(const KelmarIdx::TermUnit& term,
                                        KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial)
{
    return Find_(term, comparisonCase, partial, KelmarNet::cdiBackward);
}

// Carries the get and peek methods alike. Only a get touches the cached edge statuses; a peek
// leaves the cursor where it is, so what is cached remains true.
void NetIndexDescriptorCursor::Fetch_(Inserter& inserter, int count, KelmarNet::CursorFetchModeEnum mode,
                                      KelmarNet::CursorDirectionEnum direction, bool reliableOnly,
                                      const String& filter) const
{
    const NetIndex* index = &m_Index.Index();
    // Builds a new request on each call, so it can be run repeatedly with different targets. It
    // captures by reference and must not outlive this method.
    const auto send = [&](Inserter* target) {
        Made<R::IndexDescriptorCursorFetchElements::Request> request(index, m_strCursorID, target, count,
                                                                     mode, direction, reliableOnly, filter);
        request.Execute(true);
        return request.GetEdgeStatus();
    };
    if (mode == KelmarNet::cfmPeek) {
        send(&inserter); // a peek does not move: a second one would bring the same
        return;
    }
    const KelmarNet::CursorEdgeStatusEnum status = Private::GetAll(inserter, count, send);
    // The reply tells only about the edge in the direction of travel. After a forward get the end
    // status is known, while the start status describes the old position and is reset; a backward
    // get does the reverse.
    if (direction == KelmarNet::cdiForward) {
        m_StartEdgeStatus = KelmarNet::cesUnknown;
        m_EndEdgeStatus = status;
    } else {
        m_StartEdgeStatus = status;
        m_EndEdgeStatus = KelmarNet::cesUnknown;
    }
}

void NetIndexDescriptorCursor::GetNextElements(Inserter& inserter, int count)
{
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward, false, String());
}

void NetIndexDescriptorCursor::GetNextElements(Inserter& inserter, Match match, int count,
                                               const String& filter)
{
    // Rejects an unsuitable match before any request goes out. The match object itself is not
    // sent: Fetch_ receives only a flag for whether one is present, together with the filter text.
    Private::CheckReliableMatch(match, "pMatch.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()", kSource,
                                __LINE__);
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward, !match.IsNull(), filter);
}

void NetIndexDescriptorCursor::GetPrevElements(Inserter& inserter, Match match, int count,
                                               const String& filter)
{
    Private::CheckReliableMatch(match, "pMatch.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()", kSource,
                                __LINE__);
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiBackward, !match.IsNull(), filter);
}

// Unlike the overload with a filter, this one requests reliable items only without testing whether
// the match is null. GetPrevElements has the same pair of overloads.
void NetIndexDescriptorCursor::GetNextElements(Inserter& inserter, Match match, int count)
{
    Private::CheckReliableMatch(match, "match.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()", kSource,
                                __LINE__);
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward, true, String());
}

void NetIndexDescriptorCursor::GetPrevElements(Inserter& inserter, int count)
{
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiBackward, false, String());
}

void NetIndexDescriptorCursor::GetPrevElements(Inserter& inserter, Match match, int count)
{
    Private::CheckReliableMatch(match, "match.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()", kSource,
                                __LINE__);
    Fetch_(inserter, count, KelmarNet::cfmGet, KelmarNet::cdiBackward, true, String());
}

// Passes cfmPeek, which makes Fetch_ return before it changes any cached status, so peeking and
// then getting brings the same elements again.
void NetIndexDescriptorCursor::PeekNextElements(Inserter& inserter, int count) const
{
    Fetch_(inserter, count, KelmarNet::cfmPeek, KelmarNet::cdiForward, false, String());
}

void NetIndexDescriptorCursor::PeekPrevElements(Inserter& inserter, int count) const
{
    Fetch_(inserter, count, KelmarNet::cfmPeek, KelmarNet::cdiBackward, false, String());
}

// Peeks a single element ahead without moving. If nothing lies ahead the array stays empty, and
// the count test avoids indexing it; the caller then receives a null pointer.
Holdwell::CoPtr<KelmarIdx::IDescriptor> NetIndexDescriptorCursor::PeekDescriptor() const
{
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> peeked;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&peeked);
    PeekNextElements(inserter, 1);
    return peeked.Count() > 0 ? peeked[0] : Holdwell::CoPtr<KelmarIdx::IDescriptor>();
}

int NetIndexDescriptorCursor::Move_(KelmarNet::CursorMoveEnum move, int count, const String& filter)
{
    Made<R::IndexDescriptorCursorMove::Request> request(&m_Index.Index(), m_strCursorID, move, count, filter);
    request.Execute(true);
    // A move reply carries both edge statuses, so both are replaced together and later edge tests
    // can use them directly.
    m_StartEdgeStatus = request.GetStartEdgeStatus();
    m_EndEdgeStatus = request.GetEndEdgeStatus();
    // The count actually moved comes from the reply and can differ from the requested one, so
    // callers stepping by count should go by the returned value.
    return request.GetActualMoveCount();
}

void NetIndexDescriptorCursor::MoveFirst()
{
    // The target is given by the move kind, so the count is passed as 0 and the returned count is
    // ignored. MoveLast works the same way.
    Move_(KelmarNet::cmvFirst, 0, String());
}

void NetIndexDescriptorCursor::MoveLast()
{
    Move_(KelmarNet::cmvLast, 0, String());
}

int NetIndexDescriptorCursor::MoveNext(int count)
{
    return Move_(KelmarNet::cmvNext, count, String());
}

int NetIndexDescriptorCursor::MovePrev(int count)
{
    return Move_(KelmarNet::cmvPrev, count, String());
}

int NetIndexDescriptorCursor::MoveNext(Match, int count, const String& filter)
{
    return Move_(KelmarNet::cmvNext, count, filter);
}

int NetIndexDescriptorCursor::MovePrev(Match, int count, const String& filter)
{
    return Move_(KelmarNet::cmvPrev, count, filter);
}

int NetIndexDescriptorCursor::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Private::CompareCursorID(m_strCursorID, id);
}

// Cursors are compared by ID text, so this reads the other object's ID and uses the same helper as
// the overload above. The pointer must be set.
int NetIndexDescriptorCursor::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    const String id = other->GetID();
    return Private::CompareCursorID(m_strCursorID, Textura::LightStringT<char16_t>(id));
}

HRESULT NetIndexDescriptorCursor::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::IDescriptorCursor>(iid, this, object) ||
                   Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

// Gives callers a cursor object when no remote one was opened. It receives only the location and
// no cursor ID.
Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
StubDescriptorCursor::Create(const KelmarIdx::DescriptorLocation& location)
{
    return Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>(
        new Holdwell::UnknownImplT<StubDescriptorCursor>(location));
}

} // namespace KelmarNetCli
