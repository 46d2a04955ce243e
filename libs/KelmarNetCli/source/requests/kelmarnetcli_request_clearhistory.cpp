#include "kelmarnetcli_request_clearhistory.h"

#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::ClearHistory {
namespace {

namespace RQ = KelmarNet::RequestConstants::ClearHistory;

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& tableName)
    : ClientRequest(pConnection), m_strTableName(tableName)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_CLEAR_HISTORY);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_CLEAR_HISTORY, false);
    if (!m_strTableName.IsEmpty())
        stream.WriteAttribute(RQ::XML_ATTR_W_TABLE_NAME, m_strTableName);
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::ClearHistory
