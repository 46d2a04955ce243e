// "TaskTerminate": asks a running task of the calling client to end and answers the
// empty envelope, also for an id it does not find (an ended or unknown task, or one of
// another client, which is left running). The body is "Task" with the attribute "ID".
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Vexbind_COMID.h>

namespace KelmarNetSrv::Responses::TaskTerminate {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

    // "!id.IsEmpty()" for an empty id.
    void SetTaskID(const Vexbind::COMID& id);
    const Vexbind::COMID& GetTaskID() const { return m_TaskID; }

    void Execute() override;

private:
    Vexbind::COMID m_TaskID;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace KelmarNetSrv::Responses::TaskTerminate
