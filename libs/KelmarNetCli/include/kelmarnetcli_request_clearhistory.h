// Deletes every snapshot of a history table, or of every history table.
//
//   request body   <ClearHistory TableName="<base table>"/>
//                  "TableName" left out when empty: the server clears every table
//   response       the envelope only
#pragma once

#include <Holdwell_AutoPtr.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli::Requests::ClearHistory {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& tableName);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

private:
    Textura::StringT<char16_t> m_strTableName;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::ClearHistory
