#include "kelmarnetcli_request_indextermhitcursor_open.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarDef_Enums.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_CursorEnums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexTermHitCursorOpen {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexTermHitCursorOpen;
namespace RS = KelmarNet::ResponseConstants::IndexTermHitCursorOpen;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indextermhitcursor_open";

} // namespace

Request::Request(const NetIndex* pIndex, const KelmarIdx::DescriptorLocation& location,
                 const KelmarIdx::TermUnit& term, KelmarNet::OpenCursorModeEnum mode)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_Location(location), m_TermUnit(term),
      m_Mode(mode)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_TERM_HIT_CURSOR_OPEN);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_OPEN, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_INDEX_ID, m_pIndex->GetID());
    stream.WriteAttribute(RQ::XML_ATTR_W_SECTION_ID, m_Location.GetSectionSpec().GetID());
    stream.WriteAttribute(RQ::XML_ATTR_W_SECTION_DISPLAY_LABEL,
                          m_Location.GetSectionSpec().GetDisplayLabel());
    stream.WriteAttribute(RQ::XML_ATTR_W_TERM_TYPE, KelmarDef::EnumToStringW(m_TermUnit.GetTermType()));
    stream.WriteAttribute(RQ::XML_ATTR_W_TERM_VALUE, m_TermUnit.GetTerm());
    stream.WriteAttribute(RQ::XML_ATTR_W_MODE, KelmarNet::EnumToStringW(m_Mode));
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX_TERM_HIT_CURSOR))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    Textura::StringT<char16_t> id;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_ID, id)};
    Attributes::Read(qName, *attributes, slots);
    const RequestPtr request = GetRequest();
    if (id != u"-1") {
        request->m_strCursorID = id;
        request->m_bOpened = true;
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexTermHitCursorOpen
