#include "kelmarnetcli_request_getdocumentstatus.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocumentStatus {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDocumentStatus;
namespace RS = KelmarNet::ResponseConstants::GetDocumentStatus;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumentstatus";

} // namespace

Request::Request(const NetConnection* pConnection, const DocKey& docKey)
    : ClientRequest(pConnection), m_DocKey(docKey)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDOCUMENTSTATUS);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GETDOCUMENTSTATUS, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCKEY, m_DocKey.GetText());
    stream.EndWriteElement();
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

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_DOCUMENT_STATUS))
        Markwell::ErrUnrecognizedElement(qName);
    KelmarDoc::DocumentStatusEnum status = KelmarDoc::dsNew;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_VALUE, status)};
    Attributes::Read(qName, *attributes, slots);
    const RequestPtr request = GetRequest();
    request->m_Status = status;
    request->m_bStatusReceived = true;
    SetSuccessStatus(request->m_bStatusReceived);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetDocumentStatus
