#include "kelmarnetcli_request_indexquerycursor_open2.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexQueryCursorOpen2 {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexQueryCursorOpen2;
namespace RS = KelmarNet::ResponseConstants::IndexQueryCursorOpen2;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexquerycursor_open2";

} // namespace

Request::Request(const NetConnection* pConnection, const Vexbind::COMID& taskID)
    : ClientRequest(pConnection), m_TaskID(taskID)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_QUERY_CURSOR_OPEN2);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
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

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_QUERY_CURSOR_OPEN2, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TASK_ID, m_TaskID.GetString());
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX_QUERY_CURSOR))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    Textura::StringT<char16_t> id;
    bool result = true;
    // "ID" is checked after "Result", and only when the result is true.
    Attributes::Slot slots[] = {
        Attributes::Optional(RS::XML_ATTR_W_ID, id),
        Attributes::Required(RS::XML_ATTR_W_RESULT, result),
    };
    Attributes::Read(qName, *attributes, slots);
    if (result && id.IsEmpty())
        Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_ID);
    const RequestPtr request = GetRequest();
    request->m_strCursorID = id;
    request->m_bResult = result;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexQueryCursorOpen2
