#include "kelmarnetcli_request_indexsectioncursor_find.h"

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

namespace KelmarNetCli::Requests::IndexSectionCursorFind {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexSectionCursorFind;
namespace RS = KelmarNet::ResponseConstants::IndexSectionCursorFind;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexsectioncursor_find";

} // namespace

Request::Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID,
                 const KelmarIdx::SectionSpec& section, KelmarNet::CursorDirectionEnum direction)
    : ClientRequest(pIndex->GetConnection().Get()), m_strCursorID(cursorID), m_Section(section),
      m_Direction(direction)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_SECTION_CURSOR_FIND);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_SECTION_CURSOR_FIND, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_ID, m_strCursorID);
    stream.WriteAttribute(RQ::XML_ATTR_W_SECTION_ID, m_Section.GetID());
    stream.WriteAttribute(RQ::XML_ATTR_W_SECTION_DISPLAY_LABEL, m_Section.GetDisplayLabel());
    stream.WriteAttribute(RQ::XML_ATTR_W_DIRECTION, KelmarNet::EnumToStringW(m_Direction));
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX_SECTION_CURSOR_FIND_RESULT))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    bool found = false;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_FOUND, found)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_bFound = found;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexSectionCursorFind
