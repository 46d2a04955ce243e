#include "kelmarnetcli_request_indextermhitcursor_close.h"

#include <kelmarnetcli_netindex.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_CursorEnums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexTermHitCursorClose {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexTermHitCursorClose;

} // namespace

Request::Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_strCursorID(cursorID)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_TERM_HIT_CURSOR_CLOSE);
}

void Request::DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream)
{
    stream->WriteChar('<');
    stream->WriteString(RQ::XML_ELEM_A_INDEX_TERM_HIT_CURSOR_CLOSE);
    stream->WriteChar(' ');
    stream->WriteString(RQ::XML_ATTR_A_ID);
    stream->WriteString("=\"");
    WriteEncoded(m_strCursorID, stream, false);
    stream->WriteString("\"/>");
}

} // namespace KelmarNetCli::Requests::IndexTermHitCursorClose
