#include "kelmarnetcli_request_indexsectioncursor_open.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_CursorEnums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexSectionCursorOpen {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexSectionCursorOpen;
namespace RS = KelmarNet::ResponseConstants::IndexSectionCursorOpen;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexsectioncursor_open";

} // namespace

Request::Request(const NetIndex* pIndex, KelmarNet::OpenCursorModeEnum mode)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_Mode(mode)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_SECTION_CURSOR_OPEN);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_SECTION_CURSOR_OPEN, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_INDEX_ID, m_pIndex->GetID());
    stream.WriteAttribute(RQ::XML_ATTR_W_MODE, KelmarNet::EnumToStringW(m_Mode));
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX_SECTION_CURSOR))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    Textura::StringT<char16_t> id;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_ID, id)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_strCursorID = id;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexSectionCursorOpen
