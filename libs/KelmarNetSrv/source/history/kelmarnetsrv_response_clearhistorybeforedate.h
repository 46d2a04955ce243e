// "ClearHistoryBeforeDate": an administrator deletes the snapshots taken before
// "Date" (one taken exactly then stays) of one document table, or of every document
// table when "TableName" is omitted or empty.
//
//   request body   <ClearHistoryBeforeDate Date="1/2/2027 10:00:00" TableName="KNS_DEEDS"/>
//   answer         nothing inside the envelope's Response
//
// "Date" is read in the date form of the definition set's language.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Chronel_DateTime.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ClearHistoryBeforeDate {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;

    void SetDate(const Chronel::DateTime& date) { m_Date = date; }
    const Chronel::DateTime& GetDate() const { return m_Date; }
    void SetTableName(const Textura::StringT<char16_t>& name) { m_TableName = name; }
    const Textura::StringT<char16_t>& GetTableName() const { return m_TableName; }

private:
    Chronel::DateTime m_Date;
    Textura::StringT<char16_t> m_TableName;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace ClearHistoryBeforeDate
} // namespace Responses
} // namespace KelmarNetSrv
