#include "kelmarnetcli_request_taskterminate.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::TaskTerminate {
namespace {

namespace RQ = KelmarNet::RequestConstants::TaskTerminate;

constexpr const char* kSource = "source\\kelmarnetcli_request_taskterminate";

} // namespace

Request::Request(const NetConnection* pConnection, const Vexbind::COMID& taskID)
    : ClientRequest(pConnection), m_TaskID(taskID)
{
    if (taskID.IsEmpty())
        Faulter::ThrowAssertException("!taskID.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_TASKTERMINATE);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_TASK, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TASK_ID, m_TaskID.GetString());
    stream.EndWriteElement();
}

void Request::SetTaskID(const Vexbind::COMID& id)
{
    if (id.IsEmpty())
        Faulter::ThrowAssertException("!id.IsEmpty()", kSource, __LINE__);
    m_TaskID = id;
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli::Requests::TaskTerminate
