// The document-information family: every question goes as one "DocumentInfo"
// element whose "Type" names it, under the request type "GetDocumentInfo", and the
// server answers with one
//
//   <DocumentInfo Value="<answer>"/>       "Value" required and the only attribute
//
// The value is kept as text; the getters convert it, so that an answer that is no
// number or boolean still reads successfully.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::DocumentInfoBase {

class Request : public ClientRequest
{
public:
    explicit Request(const NetConnection* pConnection) : ClientRequest(pConnection) {}
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;

    // The answer's text; empty until one was read.
    const Textura::StringT<char16_t>& GetValue() const { return m_strValue; }
    // The number the text starts with, in its own radix ("0x1F", "010"), whatever
    // follows it; 0 when it starts with none.
    int GetValueAsInt() const;
    // The text as a boolean ("true", "yes", "1" ...); false when it is none.
    bool GetValueAsBool() const;

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strValue;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::DocumentInfoBase
