// Deletes the snapshots taken before a date.
//
//   request body   <ClearHistoryBeforeDate Date="<date>" TableName="<base table>"/>
//                  "TableName" left out when empty; the date in the language of the
//                  session's definition set (the one the server reads it in), the
//                  definition library's default without a session or a set
//   response       the envelope only
#pragma once

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli::Requests::ClearHistoryBeforeDate {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Chronel::DateTime& date,
            const Textura::StringT<char16_t>& tableName);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The language the date is written in (see above).
    unsigned long GetDateLanguage() const;

private:
    Chronel::DateTime m_Date;
    Textura::StringT<char16_t> m_strTableName;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::ClearHistoryBeforeDate
