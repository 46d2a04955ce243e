#include "kelmarnetcli_request_discoverindexes.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::DiscoverIndexes {
namespace {

namespace RQ = KelmarNet::RequestConstants::DiscoverIndexes;
namespace RS = KelmarNet::ResponseConstants::DiscoverIndexes;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_discoverindexes";

} // namespace

Request::Request(const NetConnection* pConnection, Proxies* pProxies)
    : ClientRequest(pConnection), m_pProxies(pProxies)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_DISCOVER_INDEXES);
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
    stream.WriteElement(RQ::XML_ELEM_W_DISCOVER_INDEXES, Textura::LightStringT<char16_t>());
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
    if (SameName(qName, RS::XML_ELEM_W_INDEX_PROXIES)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
    } else if (SameName(qName, RS::XML_ELEM_W_INDEX_PROXY)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_INDEX_PROXIES, m_ElementStack);
        Textura::StringT<char16_t> id, defID, description;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_INDEX_ID, id),
            Attributes::Required(RS::XML_ATTR_W_INDEXDEF_ID, defID),
            Attributes::Optional(RS::XML_ATTR_W_DESCRIPTION, description),
        };
        Attributes::Read(qName, *attributes, slots);
        const Holdwell::CoPtr<KelmarIdx::IIndexProxy> proxy(
            KelmarIdx::IndexProxy::Create(id, defID, description));
        GetRequest()->m_pProxies->Add(proxy);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::DiscoverIndexes
