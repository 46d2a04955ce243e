// "SelectDocumentsPhase1": starts the selection task of the body's document query
// (SelectDocumentsTaskThread) for the calling client and answers its id.
//
//   request body   the document query (SelectDocumentsBase::RequestReaderImpl)
//   answer         <Task ID="0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"/>
//
// The client polls the task with "TaskStatus", downloads its result with
// "GetSelectDocumentsFile" once it has ended and confirms the end with
// "SelectDocumentsPhase2". The result is recorded with the client's token: no other
// client reaches it.
#pragma once

#include <kelmarnetsrv_response_selectdocumentsbase.h>

#include <Vexbind_COMID.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentsPhase1 {

class Response : public SelectDocumentsBase::Response
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // "m_pDocumentQuery" without a query.
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    const Vexbind::COMID& GetTaskID() const { return m_TaskID; }

private:
    Vexbind::COMID m_TaskID;
};

using RequestReaderImpl = SelectDocumentsBase::RequestReaderImpl;

} // namespace SelectDocumentsPhase1
} // namespace Responses
} // namespace KelmarNetSrv
