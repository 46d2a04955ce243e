#include "kelmarnetcli_request_openindex.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::OpenIndex {
namespace {

namespace RQ = KelmarNet::RequestConstants::OpenIndex;
namespace RS = KelmarNet::ResponseConstants::OpenIndex;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_openindex";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& indexID)
    : ClientRequest(pConnection), m_strIndexID(indexID)
{}
Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_OPEN_INDEX);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_OPEN_INDEX, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_INDEX_ID, m_strIndexID);
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    int language = 0;
    Textura::StringT<char16_t> defID;
    Attributes::Slot slots[] = {
        Attributes::Required(RS::XML_ATTR_W_LCID, language),
        Attributes::Required(RS::XML_ATTR_W_INDEXDEF_ID, defID),
    };
    Attributes::Read(qName, *attributes, slots);
    const RequestPtr request = GetRequest();
    request->m_nLanguage = language;
    request->m_strIndexDefID = defID;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::OpenIndex
