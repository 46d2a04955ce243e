// "SelectDocumentsPhase2": confirms that a selection task of the calling client has
// ended.
//
//   request body   <Task ID="..."/>   (root only; other attributes are skipped)
//   answer         no body at all
//
// Code 16, "Task is still running.", while the task runs. A task that ended, and an
// id that is not one of the client's selections, succeed alike.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Vexbind_COMID.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentsPhase2 {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // "!taskID.IsEmpty()" for an empty id.
    void SetTaskID(const Vexbind::COMID& taskID);
    const Vexbind::COMID& GetTaskID() const { return m_TaskID; }

    void Execute() override;
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;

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

} // namespace SelectDocumentsPhase2
} // namespace Responses
} // namespace KelmarNetSrv
