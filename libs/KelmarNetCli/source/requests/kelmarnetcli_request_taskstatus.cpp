#include "kelmarnetcli_request_taskstatus.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::TaskStatus {
namespace {

namespace RQ = KelmarNet::RequestConstants::TaskStatus;
namespace RS = KelmarNet::ResponseConstants::TaskStatus;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_taskstatus";

int ToProgress(const Request::WStr& text)
{
    int value = 0;
    if (!Attributes::ToInt(text, value))
        value = 0;
    return value;
}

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
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_TASKSTATUS);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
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

void Request::GetProgress(int& min, int& max, int& current) const
{
    min = m_Min;
    max = m_Max;
    current = m_Current;
}

void Request::GetProgress(int& min, int& max, int& current, WStr& message) const
{
    GetProgress(min, max, current);
    message = m_Message;
}

void Request::SetProgressData(const WStr& min, const WStr& max, const WStr& current, WStr message)
{
    m_Min = ToProgress(min);
    m_Max = ToProgress(max);
    m_Current = ToProgress(current);
    m_Message = std::move(message);
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_PROGRESS))
        Markwell::ErrUnrecognizedElement(qName);
    Request::WStr min, max, current, message;
    Attributes::Slot slots[] = {
        Attributes::Required(RS::XML_ATTR_W_MIN, min),
        Attributes::Required(RS::XML_ATTR_W_MAX, max),
        Attributes::Required(RS::XML_ATTR_W_CURRENT, current),
        Attributes::Optional(RS::XML_ATTR_W_PROGRESS_MESSAGE, message),
    };
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->SetProgressData(min, max, current, message);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    SetSuccessStatus(true);
}

} // namespace KelmarNetCli::Requests::TaskStatus
