#include "kelmarnetcli_request_selectdocumentsphase1.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::SelectDocumentsPhase1 {
namespace {

namespace RS = KelmarNet::ResponseConstants::SelectDocumentsPhase1;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_selectdocumentsphase1";

} // namespace

Request::Request(const NetConnection* pConnection, const QueryPtrC& pQuery)
    : ClientRequest(pConnection), m_pQuery(pQuery)
{
    if (pQuery.IsNull())
        Faulter::ThrowAssertException("!pQuery.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_SELECTDOCUMENTSPHASE1);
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
    if (m_pQuery.IsNull())
        Faulter::ThrowAssertException("!m_pQuery.IsEmpty()", kSource, __LINE__);
    const ZEPT::PropertyMap none;
    m_pQuery->WriteToXML(stream, none);
}

void Request::SetTaskID(const Vexbind::COMID& taskID)
{
    if (taskID.IsEmpty())
        Faulter::ThrowAssertException("!taskID.IsEmpty()", kSource, __LINE__);
    m_TaskID = taskID;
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

// A "Task" anywhere in the body names the task.
void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_TASK))
        Markwell::ErrUnrecognizedElement(qName);
    Textura::StringT<char16_t> id;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_TASK_ID, id)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->SetTaskID(Vexbind::COMID(id));
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::SelectDocumentsPhase1
