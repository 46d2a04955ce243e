// Whether a table of the given name exists in the server's database.
//
//   request body   <TableExists TableName="<name>"/>
//   response       <Result Value="<bool>"/>, "Value" required, no other attribute
#pragma once

#include <Holdwell_AutoPtr.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::TableExists {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& tableName);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // False until an answer was read.
    bool GetResult() const { return m_bResult; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strTableName;
    bool m_bResult = false;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl();
    explicit ResponseReaderImpl(XMLResponseReader* reader);
    ~ResponseReaderImpl() override;

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::TableExists
