#include "kelmarnetcli_request_getkeyrange.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetKeyRange {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetKeyRange;
namespace RS = KelmarNet::ResponseConstants::GetKeyRange;

constexpr const char* kSource = "source\\kelmarnetcli_request_getkeyrange";

} // namespace

Request::Request(const NetConnection* pConnection, int count) : ClientRequest(pConnection), m_nCount(count) {}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETKEYRANGE);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GET_KEY_RANGE, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TYPE, m_strType);
    stream.WriteAttribute(RQ::XML_ATTR_W_COUNT, m_nCount);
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
    // Accepted wherever it stands, unlike the index kinds' elements; attributes other
    // than the two keys are ignored.
    if (!SameName(qName, RS::XML_ELEM_W_KEY_RANGE))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView first;
    Markwell::XMLView last;
    for (int i = 0; i < attributes->Count(); ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (SameName(name, RS::XML_ATTR_W_VALUE))
            first = value;
        else if (SameName(name, RS::XML_ATTR_W_VALUE2))
            last = value;
    }
    if (first.IsEmpty())
        Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_VALUE);
    if (last.IsEmpty())
        Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_VALUE2);
    const RequestPtr request = GetRequest();
    request->m_FirstKey = Request::BlockKey(first);
    request->m_LastKey = Request::BlockKey(last);
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetKeyRange
