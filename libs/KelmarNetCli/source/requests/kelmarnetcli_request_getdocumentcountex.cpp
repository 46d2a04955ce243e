#include "kelmarnetcli_request_getdocumentcountex.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocumentCountEx {
namespace {

// The answer's names are those of the request's side of the vocabulary.
namespace RQ = KelmarNet::RequestConstants::GetDocumentCountEx;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumentcountex";

// Like GetValueAsInt of the information family: no number is 0, never an error.
bool ToCount(const Attributes::Text& text, int& count)
{
    if (!Attributes::ToInt(text, count))
        count = 0;
    return true;
}

} // namespace

Request::Request(const NetConnection* pConnection, const QueryPtrC& pDocQuery)
    : ClientRequest(pConnection), m_pDocQuery(pDocQuery)
{
    if (pDocQuery.IsNull())
        Faulter::ThrowAssertException("!pDocQuery.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_DOCUMENT_COUNT_EX);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GET_DOCUMENT_COUNT_EX, false);
    const ZEPT::PropertyMap none;
    m_pDocQuery->WriteToXML(stream, none);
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
    if (!SameName(qName, RQ::XML_ELEM_W_GET_DOCUMENT_COUNT_EX))
        Markwell::ErrUnrecognizedElement(qName);
    int count = 0;
    Attributes::Slot slots[] = {Attributes::With<int, ToCount>(RQ::XML_ATTR_W_COUNT, false, count)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_nCount = count;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetDocumentCountEx
