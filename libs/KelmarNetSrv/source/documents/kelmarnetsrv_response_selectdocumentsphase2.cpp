#include "tasks/kelmarnetsrv_response_taskstatus.h"
#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_response_selectdocumentsphase2.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentsPhase2 {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_selectdocumentsphase2";

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::SetTaskID(const Vexbind::COMID& taskID)
{
    if (taskID.IsEmpty())
        Faulter::ThrowAssertException("!taskID.IsEmpty()", kFile, __LINE__);
    m_TaskID = taskID;
}

// A task id travels in clear text: the task of another client is answered like one
// that ended, without a sign that it exists.
void Response::Execute()
{
    if (m_TaskID.IsEmpty())
        Faulter::ThrowAssertException("!m_TaskID.IsEmpty()", kFile, __LINE__);
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    if (!token->HasSelectionResult(m_TaskID))
        return;
    ClientTaskThreadPtr task;
    if (GetClientTaskManager(GetServer())->FindTask(m_TaskID, task))
        ThrowServerError(16, KelmarNet::ERROR_TASKSTILLRUNNING);
}

void Response::DoWriteResponse(const TextWriteStreamPtr&) {}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const Vexbind::COMID id = Tasks_::ReadTaskElement(!m_OpenElements.empty(), qName, attributes);
    static_cast<Response&>(*m_pResponse).SetTaskID(id);
    PushElement(qName);
}

} // namespace SelectDocumentsPhase2
} // namespace Responses
} // namespace KelmarNetSrv
