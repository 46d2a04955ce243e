// The progress of a task that the server runs for the client.
//
//   request body   <Task ID="<task id>"/>
//   response       <Progress Min="<n>" Max="<n>" Current="<n>" Message="<text>"/>
//                  "Min", "Max" and "Current" required (an empty value counts as
//                  missing), "Message" optional; "Current" is negative once the server
//                  no longer knows the task
//
// One object may be sent again for another task (SetTaskID); the progress stays as
// read until the next answer is read into it.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::TaskStatus {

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

    // Aims the request at another task; the progress read before is kept.
    void SetTaskID(const Vexbind::COMID& id);
    Vexbind::COMID GetTaskID() const { return m_TaskID; }

    void GetProgress(int& min, int& max, int& current) const;
    void GetProgress(int& min, int& max, int& current, WStr& message) const;
    // The three texts read as integers with their own radix ("0x" hexadecimal, a
    // leading "0" octal); a text that does not begin with a number gives 0.
    void SetProgressData(const WStr& min, const WStr& max, const WStr& current, WStr message);

    Holdwell::AutoPtr<Request> Self();

private:
    Vexbind::COMID m_TaskID;
    int m_Min = 0;
    int m_Max = 0;
    int m_Current = 0;
    WStr m_Message;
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
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace KelmarNetCli::Requests::TaskStatus
