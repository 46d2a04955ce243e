/*
 * Writes the body of a cursor move as text and reads the answer to it, for several cursor kinds
 * that differ in their element names. The writer goes attribute by attribute, where each new
 * attribute first closes the value before it. The reader checks name and place of the element
 * before its attributes and records it as open last.
 */
#include "kelmarnetcli_cursormove.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli::Requests::Private {
namespace {

using Attributes = ResponseAttributeReader;

// The attribute names every move kind shares.
constexpr char kID[] = "ID";
constexpr char kMoveType[] = "MoveType";
constexpr char kCount[] = "Count";
constexpr char16_t kEndEdgeStatus[] = u"EndEdgeStatus";
constexpr char16_t kStartEdgeStatus[] = u"StartEdgeStatus";
constexpr char16_t kActualMoveCount[] = u"ActualMoveCount";

// The default branch serves cmvLast and asserts on other values, naming the caller's module as the
// source.
const char* MoveTypeText(KelmarNet::CursorMoveEnum moveType, const char* source)
{
    switch (moveType) {
    case KelmarNet::cmvFirst:
        return "First";
    case KelmarNet::cmvPrev:
        return "Prev";
    case KelmarNet::cmvNext:
        return "Next";
    default:
        if (moveType != KelmarNet::cmvLast)
            Faulter::ThrowAssertException("m_MoveType == KelmarNet::cmvLast", source, __LINE__);
        return "Last";
    }
}

// Starts with the quote that ends the previous value, so it may only follow a value still open.
void WriteAttributeStart(Streams::TextWriteStreamT<char>& stream, const Textura::LightStringT<char>& name)
{
    stream.WriteString("\" ");
    stream.WriteString(name);
    stream.WriteString("=\"");
}

} // namespace

void WriteCursorMove(ClientRequest& request, const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                     const CursorMoveBody& body)
{
    const char* moveType = MoveTypeText(body.moveType, body.source);
    stream->WriteChar('<');
    stream->WriteString(body.element);
    stream->WriteChar(' ');
    stream->WriteString(kID);
    stream->WriteString("=\"");
    // The cursor ID and the extra value are encoded because they are free text; the names and the
    // move type are written as they are.
    request.WriteEncoded(body.cursorID, stream, false);
    WriteAttributeStart(*stream, kMoveType);
    stream->WriteString(moveType);
    // Zero is written, a negative count is not: cmvNext with 5 gives MoveType="Next" Count="5",
    // with -1 only MoveType="Next".
    if (body.count >= 0) {
        WriteAttributeStart(*stream, kCount);
        stream->WriteNumber(body.count);
    }
    if (!body.extraName.IsEmpty() && !body.extraValue.IsEmpty()) {
        WriteAttributeStart(*stream, body.extraName);
        request.WriteEncoded(body.extraValue, stream, false);
    }
    // Closes the value left open by whichever attribute came last.
    stream->WriteString("\"/>");
}

CursorMoved ReadCursorMoved(const Markwell::XMLView& qName, const Markwell::XMLElementAttributes& attributes,
                            vosk::ArrayT<Markwell::XMLToken>& open,
                            const Textura::LightStringT<char16_t>& element)
{
    if (!SameName(qName, element))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, open);
    CursorMoved moved;
    Attributes::Slot slots[] = {
        Attributes::Required(kEndEdgeStatus, moved.endEdge),
        Attributes::Required(kStartEdgeStatus, moved.startEdge),
        Attributes::Required(kActualMoveCount, moved.actualMoveCount),
    };
    Attributes::Read(qName, attributes, slots);
    // Added only after a successful read, so an element that raised is not left among the open
    // ones.
    open.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    return moved;
}

} // namespace KelmarNetCli::Requests::Private
