// What the move requests of the descriptor, section and term-hit cursors share: the
// body they write as text and the reading of their "...Moved" answer. Each kind keeps
// its own element names and its module's name in the assertion.
//
//   request body   <Element ID="<cursor>" MoveType="First|Prev|Next|Last" [Count="<n>"]
//                   [Extra="<text>"]/>          Count when 0 or more, the extra attribute
//                                               when its value is not empty
//   response       <ElementMoved EndEdgeStatus="<ces>" StartEdgeStatus="<ces>"
//                   ActualMoveCount="<n>"/>     the root; success once read
#pragma once

#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>

#include <Holdwell_AutoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmltoken.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::Private {

struct CursorMoveBody
{
    Textura::LightStringT<char> element;
    KelmarNet::CursorMoveEnum moveType;
    const Textura::StringT<char16_t>& cursorID;
    int count;
    // The module whose assertion a move type outside the four fails.
    const char* source;
    Textura::LightStringT<char> extraName = {};
    Textura::StringT<char16_t> extraValue = {};
};

// Writes the body; a move type outside the four fails "m_MoveType == KelmarNet::cmvLast"
// before anything is written.
void WriteCursorMove(ClientRequest& request, const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                     const CursorMoveBody& body);

struct CursorMoved
{
    KelmarNet::CursorEdgeStatusEnum endEdge = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum startEdge = KelmarNet::cesUnknown;
    int actualMoveCount = 0;
};

// Reads the answer's root element: any other element, a place below the root or a
// missing or unreadable attribute raises; the element joins the open ones.
CursorMoved ReadCursorMoved(const Markwell::XMLView& qName, const Markwell::XMLElementAttributes& attributes,
                            vosk::ArrayT<Markwell::XMLToken>& open,
                            const Textura::LightStringT<char16_t>& element);

} // namespace KelmarNetCli::Requests::Private
