/*
 * Answers a client's poll for the state of one of its tasks, and adds the status and terminate
 * requests to the request table. A row's set-up function pairs a response with its body reader;
 * the reader puts the id from the root element into the response, Execute looks the task up for
 * the calling client, and _DoWriteResponse writes the figures Execute left in the fields. The id
 * must therefore be set before Execute runs. The terminate request shares ReadTaskElement, so both
 * accept the same body.
 */
#include "tasks/kelmarnetsrv_response_taskstatus.h"
#include "tasks/kelmarnetsrv_response_taskterminate.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <string_view>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_taskstatus";

namespace RC = KelmarNet::RequestConstants;
namespace SC = KelmarNet::ResponseConstants;

// Compares length and code units, so case counts: "task" does not match "Task".
bool Is(const Textura::LightStringT<char16_t>& text, const Textura::LightStringT<char16_t>& name)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())) ==
           std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length()));
}

void TaskStatusSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<Responses::TaskStatus::Response, Responses::TaskStatus::RequestReaderImpl>(id, token);
}

void TaskTerminateSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<Responses::TaskTerminate::Response, Responses::TaskTerminate::RequestReaderImpl>(id,
                                                                                                       token);
}

} // namespace

// ---- the rows of this folder ---------------------------------------------------------------

void AddRequestRows_tasks(RequestTable& table)
{
    table.Add(RC::REQUEST_W_TASKSTATUS, &TaskStatusSetUp);
    table.Add(RC::REQUEST_W_TASKTERMINATE, &TaskTerminateSetUp);
}

namespace Responses::Tasks_ {

Vexbind::COMID ReadTaskElement(bool nested, const Markwell::XMLView& qName,
                               Markwell::XMLAttributesPtr attributes)
{
    // The name is checked before the nesting: another element inside "Task" is reported as
    // unrecognised, a second "Task" inside the first as not being the root.
    if (!Is(qName, RC::TaskStatus::XML_ELEM_W_TASK))
        Markwell::ErrUnrecognizedElement(qName);
    if (nested)
        Markwell::ErrMustBeRootElement(RC::TaskStatus::XML_ELEM_W_TASK);
    Markwell::XMLView id;
    // A null attribute list counts as empty. Attributes other than the id are passed over without
    // an error, and without an id the view goes to the COMID constructor empty.
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Is(name, RC::TaskStatus::XML_ATTR_W_TASK_ID))
            id = value;
    }
    return Vexbind::COMID(id);
}

} // namespace Responses::Tasks_

namespace Responses::TaskStatus {

void Response::SetTaskID(const Vexbind::COMID& id)
{
    if (id.IsEmpty())
        Faulter::ThrowAssertException("!id.IsEmpty()", kFile, __LINE__);
    m_TaskID = id;
}

// A task or message of another client is answered as an unknown id.
void Response::Execute()
{
    if (m_TaskID.IsEmpty())
        Faulter::ThrowAssertException("!m_TaskID.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtr<Authenticators::IClientTaskManager> manager = GetClientTaskManager(GetServer());
    const NetClientTokenPtr token = GetClientToken();
    ClientTaskThreadPtr task;
    // The running task is looked up first; a stored error message counts only when no such task is
    // found.
    if (manager->FindClientTask(token, m_TaskID, task)) {
        task->GetProgress(m_Min, m_Max, m_Current, m_Message);
        return;
    }
    Textura::StringT<char> message;
    if (manager->FindClientTaskErrorMessage(token, m_TaskID, message))
        ThrowServerError(4, message);
    // The other fields keep their initial values, so the client reads Min 0, Max 0, Current -1 and
    // an empty message.
    m_Current = -1;
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(SC::TaskStatus::XML_ELEM_W_PROGRESS, false);
    // std::int64_t is long on some platforms; the casts pass the same type on all of them.
    writer.WriteAttribute(SC::TaskStatus::XML_ATTR_W_MIN, static_cast<long long>(m_Min));
    writer.WriteAttribute(SC::TaskStatus::XML_ATTR_W_MAX, static_cast<long long>(m_Max));
    writer.WriteAttribute(SC::TaskStatus::XML_ATTR_W_CURRENT, static_cast<long long>(m_Current));
    writer.WriteAttribute(SC::TaskStatus::XML_ATTR_W_PROGRESS_MESSAGE, m_Message);
    writer.EndWriteElement();
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    // The stack of open elements is read before this element is pushed; the other way round, the
    // root itself would count as nested.
    const Vexbind::COMID id = Tasks_::ReadTaskElement(!m_OpenElements.empty(), qName, attributes);
    // The cast relies on TaskStatusSetUp, which pairs this reader with this Response type.
    static_cast<Response&>(*m_pResponse).SetTaskID(id);
    PushElement(qName);
}

} // namespace Responses::TaskStatus
} // namespace KelmarNetSrv
