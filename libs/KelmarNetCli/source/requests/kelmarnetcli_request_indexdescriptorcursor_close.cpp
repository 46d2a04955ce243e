#include "kelmarnetcli_request_indexdescriptorcursor_close.h"

#include <kelmarnetcli_netindex.h>

#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexDescriptorCursorClose {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexDescriptorCursorClose;

} // namespace

Request::Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID)
    : ClientRequest(pIndex->GetConnection().Get()), m_strCursorID(cursorID)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_DESCRIPTOR_CURSOR_CLOSE);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_CLOSE, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_ID, m_strCursorID);
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorClose
