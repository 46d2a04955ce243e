// What the index-cursor requests share: the reading of their one body element (the
// attributes in document order, an unknown one refused first, the required ones then
// tested in the order the kind asks for, enumerations, counts and booleans converted
// with the element and attribute named in every error), the guards of their Execute
// (the indexing hold and the connection reservation, let go in reverse order on every
// way out), the edge statuses of a cursor and the bound of one fetch.
//
// Each kind keeps its own behaviour in its own module; this is only their frame.
#pragma once

#include "documents/kelmarnetsrv_bodyattributes.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_clienttaskthread.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmlhelpers.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace KelmarNetSrv {

// The rows of the index-cursor requests of this folder, added by the server object
// after those of the index service.
void AddRequestRows_indexcursors(RequestTable& table);

namespace IndexCursors {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

// The root element `element` of a cursor request. The constructor raises, in this
// order: the unrecognised-element error for another name, the must-be-root error
// inside an open element, the unrecognised-attribute error for the first attribute
// (in document order) not among `names`. The readers then test their attributes.
class CursorBody
{
public:
    CursorBody(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes,
               const LightString& element, std::initializer_list<LightString> names,
               const std::vector<String>& openElements);

    // Empty when absent.
    String Get(const LightString& name) const { return m_Attributes.Get(name); }
    // Absent or empty raises the missing-attribute error.
    String Required(const LightString& name) const { return m_Attributes.Required(m_Element, name); }
    [[noreturn]] void Invalid(const LightString& name, const String& value) const;

    // A text of the enumeration (any of the StringWToEnum overloads of the engine's and
    // the network's enumerations), else the invalid-value error; the empty text too.
    template <class E>
    E Enum(const LightString& name, const String& text) const
    {
        E value{};
        if (!StringWToEnum(LightString(text.c_str(), text.Length()), value))
            Invalid(name, text);
        return value;
    }
    // The required move word of a move request: "First", "Prev", "Next" or "Last"
    // (exactly; the network client writes these, not the enumeration's texts), else the
    // invalid-value error.
    KelmarNet::CursorMoveEnum MoveType(const LightString& name) const;
    // "true", "false" and the system's other boolean forms, else the invalid-value
    // error.
    bool Bool(const LightString& name, const String& text) const;
    // An optional boolean: `absent` when absent or empty.
    bool OptionalBool(const LightString& name, bool absent) const;
    // An integer at the start of the text (decimal, or hexadecimal after "0x"; what
    // follows is ignored), else the invalid-value error.
    int Int(const LightString& name, const String& text, int radix) const;
    // An optional "Count": -1 when absent or empty, read with the radix of its prefix.
    int Count(const LightString& name) const;

private:
    Private::BodyAttributes m_Attributes;
    LightString m_Element;
};

// The guards of one Execute. The indexing hold keeps the background indexer from
// starting on a document while the request reads the indexes; the index's own lock
// waits for the document it is writing and keeps every other writer out; the
// reservation gives the thread a database connection of its own. Each may start later
// than the scope (a fetch holds the indexer back once it has found its cursor), in
// this order: the hold, the reservation, the index's lock, which end the other way
// round. Under the index's lock a request may register a clone with the token, never
// open an index.
class CursorScope
{
public:
    CursorScope(Response& response, bool indexing, bool reserve);
    ~CursorScope();
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

    void HoldIndexing();
    void Reserve();
    // The lock of the index the request reads (the token's index of its cursor).
    void HoldIndex(const Holdwell::CoPtr<KelmarIdx::IIndex>& index);

private:
    Response& m_Response;
    std::optional<TempLockIndexing> m_Indexing;
    std::optional<Tablora::ReserveConnectionForThread> m_Reservation;
    std::optional<IndexReadLock> m_IndexLock;
};

// The task of that id when it is the client's own; empty for a text that is no task
// id, an id no task has and a task of another client (answered as no task).
ClientTaskThreadPtr FindOwnTask(Server& server, const NetClientTokenPtr& token, const String& taskID);

// The response's client token; an empty one fails "!pClientToken.IsEmpty()".
NetClientTokenPtr ClientTokenOf(AuthenticResponse& response, const char* file, int line);

// "cesAfterEdge" past the last element (or without index), "cesAtEdge" on the last,
// else "cesBeforeEdge"; the start status the same towards the first.
KelmarNet::CursorEdgeStatusEnum EndEdgeStatus(const KelmarIdx::IDescriptorCursor& cursor);
KelmarNet::CursorEdgeStatusEnum StartEdgeStatus(const KelmarIdx::IDescriptorCursor& cursor);
KelmarNet::CursorEdgeStatusEnum EndEdgeStatus(const KelmarIdx::ISectionCursor& cursor);
KelmarNet::CursorEdgeStatusEnum StartEdgeStatus(const KelmarIdx::ISectionCursor& cursor);
KelmarNet::CursorEdgeStatusEnum EndEdgeStatus(const KelmarIdx::ITermHitCursor& cursor);
KelmarNet::CursorEdgeStatusEnum StartEdgeStatus(const KelmarIdx::ITermHitCursor& cursor);

// Moves a cursor as a move request asks: to its first or last element (answering -1),
// else by the count forwards or backwards (answering how far it went).
template <class Cursor>
int MoveAsAsked(Cursor& cursor, KelmarNet::CursorMoveEnum moveType, int count)
{
    switch (moveType) {
    case KelmarNet::cmvFirst:
        cursor.MoveFirst();
        return -1;
    case KelmarNet::cmvLast:
        cursor.MoveLast();
        return -1;
    case KelmarNet::cmvNext:
        return cursor.MoveNext(count);
    default:
        return cursor.MovePrev(count);
    }
}

// The count one fetch hands to the engine: a negative count (every remaining
// element) or one above the server's MaxElementsPerFetch becomes that bound.
int BoundedFetchCount(const Server& server, int count);

// The section, label and parent of a location, as the fetch answers write them: the
// parent only when above 0.
void WriteLocation(Markwell::XMLWriteStream& writer, const KelmarIdx::DescriptorLocation& location);

} // namespace IndexCursors
} // namespace KelmarNetSrv
