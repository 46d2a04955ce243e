// "TableExists": whether the server's database holds a table of the name.
//
//   request body   <TableExists TableName="DOCS"/>
//   answer         <Result Value="true"/>
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace TableExists {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetTableName(const Textura::StringT<char16_t>& name) { m_TableName = name; }
    const Textura::StringT<char16_t>& GetTableName() const { return m_TableName; }
    bool GetResult() const { return m_bResult; }

private:
    Textura::StringT<char16_t> m_TableName;
    bool m_bResult = false;
};

// "TableExists" with "TableName" (required); any other attribute or element is refused.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace TableExists
} // namespace Responses
} // namespace KelmarNetSrv
