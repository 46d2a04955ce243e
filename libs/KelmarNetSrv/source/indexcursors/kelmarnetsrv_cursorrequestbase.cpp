/*
 * Registers the index-cursor requests and holds the steps their modules share. A row of the
 * request table leads to ModuleSetUp, which starts a matching reader and response. The reader
 * checks and converts the attributes of its root element through CursorBody, and the response's
 * Execute draws on ClientTokenOf, CursorScope and the count and edge-status helpers. Guards must
 * be taken in the order indexing hold, reservation, index lock, because the scope's destructor
 * lets them go in the opposite order. Bad request text ends in an error that names the element or
 * attribute, so a reader that gets past its conversions holds converted values.
 */
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_clone.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_findbytermunit.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_move.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexfinddescriptorbyid.h"
#include "indexcursors/kelmarnetsrv_response_indexgetsectioncount.h"
#include "indexcursors/kelmarnetsrv_response_indexnesteddescriptorscursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_fetchelements2.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_open2.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_clone.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_find.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_move.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_clone.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_move.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_open.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_response_getselectdocumentsfile.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverlimits.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Textura_NumberText.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {

namespace {

namespace RC = KelmarNet::RequestConstants;

// One instantiation serves one request kind, and its address is what the table stores. Both type
// arguments must come from the same request namespace: the readers cast the response to their own
// Response type with an unchecked static_cast, so a mixed pair would compile and then write
// parameters into the wrong object.
template <class ResponseT, class ReaderT>
void ModuleSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    // The id goes before the token here, the reverse of this function's own parameters.
    reader.BeginRead2<ResponseT, ReaderT>(id, token);
}

} // namespace

// Ties a request constant to the set-up function for its response and reader. A new request kind
// needs its header included above and a row here; without the row its module is compiled but not
// reachable through this table.
void AddRequestRows_indexcursors(RequestTable& table)
{
    namespace R = Responses;
    table.Add(RC::REQUEST_W_INDEX_DESCRIPTOR_CURSOR_OPEN,
              &ModuleSetUp<R::IndexDescriptorCursorOpen::Response,
                           R::IndexDescriptorCursorOpen::RequestReaderImpl>);
    // Nested descriptors have just this open row; the table holds no clone, move, fetch or close
    // under their name.
    table.Add(RC::REQUEST_W_INDEX_NESTEDDESCRIPTOR_CURSOR_OPEN,
              &ModuleSetUp<R::IndexNestedDescriptorsCursorOpen::Response,
                           R::IndexNestedDescriptorsCursorOpen::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_DESCRIPTOR_CURSOR_CLONE,
              &ModuleSetUp<R::IndexDescriptorCursorClone::Response,
                           R::IndexDescriptorCursorClone::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_DESCRIPTOR_CURSOR_CLOSE,
              &ModuleSetUp<R::IndexDescriptorCursorClose::Response,
                           R::IndexDescriptorCursorClose::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_DESCRIPTOR_CURSOR_GET_EDGE_STATUS,
              &ModuleSetUp<R::IndexDescriptorCursorGetEdgeStatus::Response,
                           R::IndexDescriptorCursorGetEdgeStatus::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_DESCRIPTOR_CURSOR_MOVE,
              &ModuleSetUp<R::IndexDescriptorCursorMove::Response,
                           R::IndexDescriptorCursorMove::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_DESCRIPTOR_CURSOR_FETCH_ELEMENTS,
              &ModuleSetUp<R::IndexDescriptorCursorFetchElements::Response,
                           R::IndexDescriptorCursorFetchElements::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_DESCRIPTOR_CURSOR_FIND_BY_TERM_UNIT,
              &ModuleSetUp<R::IndexDescriptorCursorFindByTermUnit::Response,
                           R::IndexDescriptorCursorFindByTermUnit::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_FINDDESCRIPTORBYID,
        &ModuleSetUp<R::IndexFindDescriptorByID::Response, R::IndexFindDescriptorByID::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_GETSECTIONCOUNT,
              &ModuleSetUp<R::IndexGetSectionCount::Response, R::IndexGetSectionCount::RequestReaderImpl>);
    // Query cursors have rows for open, fetch, edge status and close, but none for clone or move,
    // unlike the descriptor, section and term-hit cursors.
    table.Add(RC::REQUEST_W_INDEX_QUERY_CURSOR_CLOSE,
              &ModuleSetUp<R::IndexQueryCursorClose::Response, R::IndexQueryCursorClose::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_SECTION_CURSOR_OPEN,
        &ModuleSetUp<R::IndexSectionCursorOpen::Response, R::IndexSectionCursorOpen::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_SECTION_CURSOR_CLONE,
        &ModuleSetUp<R::IndexSectionCursorClone::Response, R::IndexSectionCursorClone::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_SECTION_CURSOR_CLOSE,
        &ModuleSetUp<R::IndexSectionCursorClose::Response, R::IndexSectionCursorClose::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_SECTION_CURSOR_GET_EDGE_STATUS,
              &ModuleSetUp<R::IndexSectionCursorGetEdgeStatus::Response,
                           R::IndexSectionCursorGetEdgeStatus::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_SECTION_CURSOR_MOVE,
        &ModuleSetUp<R::IndexSectionCursorMove::Response, R::IndexSectionCursorMove::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_SECTION_CURSOR_FETCH_ELEMENTS,
              &ModuleSetUp<R::IndexSectionCursorFetchElements::Response,
                           R::IndexSectionCursorFetchElements::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_SECTION_CURSOR_FIND,
        &ModuleSetUp<R::IndexSectionCursorFind::Response, R::IndexSectionCursorFind::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_TERM_HIT_CURSOR_OPEN,
        &ModuleSetUp<R::IndexTermHitCursorOpen::Response, R::IndexTermHitCursorOpen::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_TERM_HIT_CURSOR_CLONE,
        &ModuleSetUp<R::IndexTermHitCursorClone::Response, R::IndexTermHitCursorClone::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_TERM_HIT_CURSOR_CLOSE,
        &ModuleSetUp<R::IndexTermHitCursorClose::Response, R::IndexTermHitCursorClose::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_TERM_HIT_CURSOR_GET_EDGE_STATUS,
              &ModuleSetUp<R::IndexTermHitCursorGetEdgeStatus::Response,
                           R::IndexTermHitCursorGetEdgeStatus::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_INDEX_TERM_HIT_CURSOR_MOVE,
        &ModuleSetUp<R::IndexTermHitCursorMove::Response, R::IndexTermHitCursorMove::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_TERM_HIT_CURSOR_FETCH_ELEMENTS,
              &ModuleSetUp<R::IndexTermHitCursorFetchElements::Response,
                           R::IndexTermHitCursorFetchElements::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_QUERY_CURSOR_OPEN,
              &ModuleSetUp<R::IndexQueryCursorOpen::Response, R::IndexQueryCursorOpen::RequestReaderImpl>);
    // The second forms of open and fetch are requests in their own right, with their own reader
    // and response beside the first forms.
    table.Add(RC::REQUEST_W_INDEX_QUERY_CURSOR_OPEN2,
              &ModuleSetUp<R::IndexQueryCursorOpen2::Response, R::IndexQueryCursorOpen2::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_QUERY_CURSOR_FETCH_ELEMENTS,
              &ModuleSetUp<R::IndexQueryCursorFetchElements::Response,
                           R::IndexQueryCursorFetchElements::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_QUERY_CURSOR_FETCH_ELEMENTS2,
              &ModuleSetUp<R::IndexQueryCursorFetchElements2::Response,
                           R::IndexQueryCursorFetchElements2::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_INDEX_QUERY_CURSOR_GET_EDGE_STATUS,
              &ModuleSetUp<R::IndexQueryCursorGetEdgeStatus::Response,
                           R::IndexQueryCursorGetEdgeStatus::RequestReaderImpl>);
}

namespace IndexCursors {

// Wraps the attributes and runs the checks that do not depend on the request kind. All of them
// happen during construction, so a reader that has its body object can go straight to its values.
CursorBody::CursorBody(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes,
                       const LightString& element, std::initializer_list<LightString> names,
                       const std::vector<String>& openElements)
    : m_Attributes(attributes), m_Element(element)
{
    // The name is tested first, so a foreign element is reported as such and not by way of its
    // attributes, which would also fail the list below.
    if (!Private::IsName(qName, element))
        Markwell::ErrUnrecognizedElement(qName);
    // The readers push their element after a successful start, so the list is empty for the root
    // and filled for anything nested in it.
    if (!openElements.empty())
        Markwell::ErrMustBeRootElement(element);
    // Absent attributes pass this test; it refuses extra names only. Required and the conversions
    // deal with what is missing.
    m_Attributes.OnlyThese(element, names);
}

// Does not return, which lets the converting methods end on this call without a return value.
void CursorBody::Invalid(const LightString& name, const String& value) const
{
    Markwell::ErrInvalidAttributeValue(m_Element, name, LightString(value.c_str(), value.Length()));
}

// Compares the text with four fixed words and turns the position of the match into the enumeration
// value. "Next" matches at index 2 and gives the enumerator with value 2; "next" matches nothing
// and is refused, since case counts.
KelmarNet::CursorMoveEnum CursorBody::MoveType(const LightString& name) const
{
    // In the order of KelmarNet::CursorMoveEnum.
    static const char16_t* const kMoveTypes[] = {u"First", u"Prev", u"Next", u"Last"};
    const String text = Required(name);
    // The bound of 4 must equal the length of the word list, and the list must keep the
    // enumeration's order, because the cast relies on the index alone.
    for (int i = 0; i < 4; ++i)
        if (text == kMoveTypes[i])
            return static_cast<KelmarNet::CursorMoveEnum>(i);
    Invalid(name, text);
}

// Takes the text as well as the name: the caller has already read the attribute, and the name is
// needed here just for the error.
bool CursorBody::Bool(const LightString& name, const String& text) const
{
    bool value = false;
    if (!Private::ReadBool(text, value))
        Invalid(name, text);
    return value;
}

// Settles the empty case before Bool sees the text, so an attribute written as "" counts as absent
// and raises no error.
bool CursorBody::OptionalBool(const LightString& name, bool absent) const
{
    const String text = Get(name);
    return text.IsEmpty() ? absent : Bool(name, text);
}

// Reads the number through an iterator over the text. The iterator is not asked whether it reached
// the end, which is why trailing characters pass: "12abc" in decimal gives 12.
int CursorBody::Int(const LightString& name, const String& text, int radix) const
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    int value = 0;
    if (!it.GetInt(value, radix))
        Invalid(name, text);
    return value;
}

// The -1 for an absent count is a marker that BoundedFetchCount later turns into the server's
// largest fetch. Radix 0 leaves the choice of base to the prefix of the text.
int CursorBody::Count(const LightString& name) const
{
    const String text = Get(name);
    return text.IsEmpty() ? -1 : Int(name, text, 0);
}

// The flags take guards at once, the hold before the reservation. A request that must first find
// its cursor passes false and calls the methods itself, as the descriptor fetch does.
CursorScope::CursorScope(Response& response, bool indexing, bool reserve) : m_Response(response)
{
    if (indexing)
        HoldIndexing();
    if (reserve)
        Reserve();
}

// The index's lock goes first, then the reservation: each was taken inside the ones
// after it.
CursorScope::~CursorScope()
{
    // Resetting an optional that was never filled does nothing, so the same three lines serve
    // scopes that took one guard, several or none. Written out, the order does not hang on how the
    // members are declared.
    m_IndexLock.reset();
    m_Reservation.reset();
    m_Indexing.reset();
}

// Can be called again without effect: the guard is built once and lives until the scope ends. The
// service comes from the session of the response, which must therefore outlive the scope.
void CursorScope::HoldIndexing()
{
    if (!m_Indexing)
        m_Indexing.emplace(m_Response.GetSession_()->GetService<IIndexerThreadService>());
}

// Belongs after HoldIndexing and before HoldIndex when a request needs them all; like the hold, it
// is taken once per scope.
void CursorScope::Reserve()
{
    if (!m_Reservation)
        m_Reservation.emplace(m_Response.GetSession_()->GetService<Tablora::IConnectionProvider>());
}

// Call this last, once the cursor lookup has delivered its index. A scope locks one index: after
// the first call, a later one leaves the existing lock in place, whatever index it names.
void CursorScope::HoldIndex(const Holdwell::CoPtr<KelmarIdx::IIndex>& index)
{
    if (!m_IndexLock)
        m_IndexLock.emplace(index, "source\\kelmarnetsrv_cursorrequestbase", __LINE__);
}

// Gives back the task only after three tests: the form of the id, its existence and its owner. A
// failure at any of them yields the same empty pointer, so a caller cannot tell a task of another
// client from one that does not exist.
ClientTaskThreadPtr FindOwnTask(Server& server, const NetClientTokenPtr& token, const String& taskID)
{
    ClientTaskThreadPtr task;
    // The form is tested before the COMID is built, so the conversion below sees only text that
    // passed.
    if (!Responses::GetSelectDocumentsFile::Response::IsTaskIDText(taskID))
        return task;
    if (!GetClientTaskManager(&server)->FindTask(Vexbind::COMID(LightString(taskID.c_str(), taskID.Length())),
                                                 task))
        return ClientTaskThreadPtr();
    // Ownership is the identity of the token object, compared by pointer, and not equality of its
    // contents.
    if (task->GetClientToken().Get() != token.Get())
        return ClientTaskThreadPtr();
    return task;
}

// The caller passes its own file and line so that the assertion points at the request that lacked
// a token and not at this helper.
NetClientTokenPtr ClientTokenOf(AuthenticResponse& response, const char* file, int line)
{
    NetClientTokenPtr token = response.GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", file, line);
    return token;
}

namespace {

// Shared by the three cursor kinds, which need only offer AtEnd and AtLast. Being past the end is
// tested before being on the last element. On a cursor over three elements, standing on the third
// gives cesAtEdge, stepping beyond it cesAfterEdge, and standing on the first or second
// cesBeforeEdge.
template <class CursorT>
KelmarNet::CursorEdgeStatusEnum EndEdgeStatusOf(const CursorT& cursor)
{
    if (cursor.AtEnd())
        return KelmarNet::cesAfterEdge;
    return cursor.AtLast() ? KelmarNet::cesAtEdge : KelmarNet::cesBeforeEdge;
}

// The mirror image for walking backwards: cesAfterEdge here means the cursor has gone beyond the
// first element towards the start, not that it is past the last.
template <class CursorT>
KelmarNet::CursorEdgeStatusEnum StartEdgeStatusOf(const CursorT& cursor)
{
    if (cursor.AtStart())
        return KelmarNet::cesAfterEdge;
    return cursor.AtFirst() ? KelmarNet::cesAtEdge : KelmarNet::cesBeforeEdge;
}

} // namespace

// This and the five overloads below forward to the two templates, which can so stay private to
// this file; another cursor kind needs its own pair here and in the header.
KelmarNet::CursorEdgeStatusEnum EndEdgeStatus(const KelmarIdx::IDescriptorCursor& cursor)
{
    return EndEdgeStatusOf(cursor);
}

KelmarNet::CursorEdgeStatusEnum StartEdgeStatus(const KelmarIdx::IDescriptorCursor& cursor)
{
    return StartEdgeStatusOf(cursor);
}

KelmarNet::CursorEdgeStatusEnum EndEdgeStatus(const KelmarIdx::ISectionCursor& cursor)
{
    return EndEdgeStatusOf(cursor);
}

KelmarNet::CursorEdgeStatusEnum StartEdgeStatus(const KelmarIdx::ISectionCursor& cursor)
{
    return StartEdgeStatusOf(cursor);
}

KelmarNet::CursorEdgeStatusEnum EndEdgeStatus(const KelmarIdx::ITermHitCursor& cursor)
{
    return EndEdgeStatusOf(cursor);
}

KelmarNet::CursorEdgeStatusEnum StartEdgeStatus(const KelmarIdx::ITermHitCursor& cursor)
{
    return StartEdgeStatusOf(cursor);
}

// With a limit of 500, a count of -1 or 800 becomes 500, while 20 stays 20 and 0 stays 0.
int BoundedFetchCount(const Server& server, int count)
{
    const int bound = server.GetServerLimits().MaxElementsPerFetch;
    return count < 0 || count > bound ? bound : count;
}

// Writes attributes only, so the caller must have begun an element and not yet put any content in
// it. The names are those of the descriptor fetch answer.
void WriteLocation(Markwell::XMLWriteStream& writer, const KelmarIdx::DescriptorLocation& location)
{
    namespace AC = KelmarNet::ResponseConstants::IndexDescriptorCursorFetchElements;
    writer.WriteAttribute(AC::XML_ATTR_W_SECTION_ID, location.GetSectionSpec().GetID());
    writer.WriteAttribute(AC::XML_ATTR_W_SECTION_DISPLAY_LABEL, location.GetSectionSpec().GetDisplayLabel());
    // A location without a parent gets no attribute at all, instead of one with the value 0.
    if (location.GetParentDescriptorID() > 0)
        writer.WriteAttribute(AC::XML_ATTR_W_PARENT_DESCRIPTOR_ID, location.GetParentDescriptorID());
}

} // namespace IndexCursors
} // namespace KelmarNetSrv
