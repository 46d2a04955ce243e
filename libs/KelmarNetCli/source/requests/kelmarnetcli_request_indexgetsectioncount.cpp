#include "kelmarnetcli_request_indexgetsectioncount.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexGetSectionCount {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexGetSectionCount;
namespace RS = KelmarNet::ResponseConstants::IndexGetSectionCount;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexgetsectioncount";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& indexID)
    : ClientRequest(pConnection), m_strIndexID(indexID)
{}
Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_GETSECTIONCOUNT);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_GETSECTIONCOUNT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_INDEX_ID, m_strIndexID);
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX_SECTION_COUNT))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    long long count = 0;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_VALUE, count)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_nCount = count;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexGetSectionCount
