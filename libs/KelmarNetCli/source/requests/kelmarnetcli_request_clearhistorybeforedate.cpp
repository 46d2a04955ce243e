#include "kelmarnetcli_request_clearhistorybeforedate.h"

#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_sessionbase.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::ClearHistoryBeforeDate {
namespace {

namespace RQ = KelmarNet::RequestConstants::ClearHistoryBeforeDate;

} // namespace

Request::Request(const NetConnection* pConnection, const Chronel::DateTime& date,
                 const Textura::StringT<char16_t>& tableName)
    : ClientRequest(pConnection), m_Date(date), m_strTableName(tableName)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_CLEAR_HISTORY_BEFORE_DATE);
}

unsigned long Request::GetDateLanguage() const
{
    // The server reads the date in its definition set's language, which is the set
    // the session downloaded from it.
    if (const Holdwell::AutoPtrC<NetConnection> connection = GetConnection())
        if (const Holdwell::AutoPtrC<SessionBase> session = connection->GetSession())
            if (const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = session->GetDefinitionSet())
                return set->GetLanguage();
    return GetLanguage();
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_CLEAR_HISTORY_BEFORE_DATE, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DATE, m_Date.ToStringW(GetDateLanguage()));
    if (!m_strTableName.IsEmpty())
        stream.WriteAttribute(RQ::XML_ATTR_W_TABLE_NAME, m_strTableName);
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::ClearHistoryBeforeDate
