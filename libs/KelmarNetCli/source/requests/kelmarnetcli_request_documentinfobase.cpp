#include "kelmarnetcli_request_documentinfobase.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli::Requests::DocumentInfoBase {
namespace {

namespace RS = KelmarNet::ResponseConstants::DocumentInfoBase;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_documentinfobase";

} // namespace

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDOCUMENTINFO);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

int Request::GetValueAsInt() const
{
    int value = 0;
    return Attributes::ToInt(m_strValue, value) ? value : 0;
}

bool Request::GetValueAsBool() const
{
    bool value = false;
    return Attributes::ToBool(m_strValue, value) && value;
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
    if (!SameName(qName, RS::XML_ELEM_W_DOCUMENT_INFO))
        Markwell::ErrUnrecognizedElement(qName);
    Textura::StringT<char16_t> value;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_VALUE, value)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_strValue = value;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::DocumentInfoBase
