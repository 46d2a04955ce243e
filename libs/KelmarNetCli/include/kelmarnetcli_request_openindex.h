// Opens a server index in the client's server session.
//
//   request body   <OpenIndex IndexID="<index>"/>
//   response       <Index LCID="<language>" IndexDefID="<definition id>"/>
//                  success once the element has been read; the language is checked
//                  and kept, but the index takes its language from the definition set
#pragma once

#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli::Requests::OpenIndex {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& indexID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;
    Holdwell::AutoPtr<Request> Self();

    Textura::StringT<char16_t> GetIndexDefID() const { return m_strIndexDefID; }

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strIndexID;
    Textura::StringT<char16_t> m_strIndexDefID;
    int m_nLanguage = 0;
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

} // namespace KelmarNetCli::Requests::OpenIndex
