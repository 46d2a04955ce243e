/*
 * Passes a client's wish to end a task on to the task's thread. The body reader stores the id from
 * the root element in the response, and Execute then looks the task up by the calling client's
 * token and that id.
 */
#include "tasks/kelmarnetsrv_response_taskterminate.h"
#include "tasks/kelmarnetsrv_response_taskstatus.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>

namespace KelmarNetSrv::Responses::TaskTerminate {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_taskterminate";

} // namespace

void Response::SetTaskID(const Vexbind::COMID& id)
{
    if (id.IsEmpty())
        Faulter::ThrowAssertException("!id.IsEmpty()", kFile, __LINE__);
    m_TaskID = id;
}

// Only the calling client's own task is asked to end.
void Response::Execute()
{
    if (m_TaskID.IsEmpty())
        Faulter::ThrowAssertException("!m_TaskID.IsEmpty()", kFile, __LINE__);
    ClientTaskThreadPtr task;
    // An id that is not found is no error, so a client may repeat the request or send it after the
    // task has ended.
    if (GetClientTaskManager(GetServer())->FindClientTask(GetClientToken(), m_TaskID, task))
        task->Terminate();
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const Vexbind::COMID id = Tasks_::ReadTaskElement(!m_OpenElements.empty(), qName, attributes);
    static_cast<Response&>(*m_pResponse).SetTaskID(id);
    PushElement(qName);
}

} // namespace KelmarNetSrv::Responses::TaskTerminate
