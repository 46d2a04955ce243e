// "TaskStatus": the progress of a running task of the calling client ("Progress" with
// "Min", "Max", "Current" and "Message"); code 4 with the stored message of a task of
// the client that failed; "Current" -1 for a task that ended, is unknown or belongs to
// another client. The body is "Task" with the attribute "ID".
//
// Also the rows of this folder's requests in the request table.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Textura_String.h>
#include <Vexbind_COMID.h>

#include <cstdint>

namespace KelmarNetSrv {

void AddRequestRows_tasks(RequestTable& table);

namespace Responses::TaskStatus {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

    // "!id.IsEmpty()" for an empty id.
    void SetTaskID(const Vexbind::COMID& id);
    const Vexbind::COMID& GetTaskID() const { return m_TaskID; }

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Vexbind::COMID m_TaskID;
    std::int64_t m_Min = 0;
    std::int64_t m_Max = 0;
    std::int64_t m_Current = 0;
    Textura::StringT<char16_t> m_Message;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace Responses::TaskStatus

namespace Responses::Tasks_ {

// The task id of a "Task" element that must be the body's outermost one: the
// must-be-root error inside another element, the unrecognised-element error for any
// other element.
Vexbind::COMID ReadTaskElement(bool nested, const Markwell::XMLView& qName,
                               Markwell::XMLAttributesPtr attributes);

} // namespace Responses::Tasks_

} // namespace KelmarNetSrv
