// Fetches the next piece of a selection task's result file as Base64 text; an empty
// piece means that the whole file has been fetched. One object is executed once per
// piece, each answer replacing the content.
//
//   request body   <Content Value="<task id>"/>
//   response       <Content Value="<Base64 text>"/>   "Value" optional, empty when absent
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::GetSelectDocumentsFile {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using WStr = Textura::StringT<char16_t>;

    Request(const NetConnection* pConnection, const Vexbind::COMID& taskID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The piece read last; empty before the first answer.
    WStr GetContent() const { return m_Content; }

    Holdwell::AutoPtr<Request> Self();

private:
    WStr m_Content;
    Vexbind::COMID m_TaskID;
};

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    const Textura::StringT<char16_t>& GetText() const { return m_Text; }

private:
    Textura::StringT<char16_t> m_Text;
};

} // namespace KelmarNetCli::Requests::GetSelectDocumentsFile
