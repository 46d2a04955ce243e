// Asks the server to write the SQL destination values of every document of one
// definition again, as a task of the client; the answer names the task at once and
// the caller follows it with "TaskStatus".
//
//   request body   <DocumentUpdater DocumentDefID="<id>"/>   an empty id sent empty
//   response       <Task ID="<task id>"/>                     "ID" required
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::UpdateSqlDests {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using WStr = Textura::StringT<char16_t>;

    Request(const NetConnection* pConnection, const WStr& docDefID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // Empty until an answer gave one.
    Vexbind::COMID GetTaskID() const { return m_TaskID; }
    void SetTaskID(const WStr& text) { m_TaskID = Vexbind::COMID(text); }

    Holdwell::AutoPtr<Request> Self();

private:
    WStr m_strDocDefID;
    Vexbind::COMID m_TaskID;
};

using RequestPtr = Holdwell::AutoPtr<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace KelmarNetCli::Requests::UpdateSqlDests
