#include "kelmarnetcli_request_fieldvalues.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::FieldValues {
namespace {

namespace RQ = KelmarNet::RequestConstants::FieldValues;
namespace RS = KelmarNet::ResponseConstants::FieldValues;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_fieldvalues";

// The parents a "Row" may have, named as one text in the parent-expected error.
constexpr char16_t kRowParents[] = u"Values, DefaultValues or PrimaryKeys";

// The value of the attribute `name` (the last one when repeated); empty when absent.
// Every other attribute is ignored.
Textura::StringT<char16_t> ValueOf(const Markwell::XMLElementAttributes& attributes,
                                   const Textura::LightStringT<char16_t>& name)
{
    Textura::StringT<char16_t> found;
    for (int i = 0; i < attributes.Count(); ++i) {
        Markwell::XMLView attribute, value;
        attributes.Get(i, attribute, value);
        if (SameName(attribute, name))
            found = Textura::StringT<char16_t>(value);
    }
    return found;
}

} // namespace

Request::Request(const NetConnection* pConnection, const FieldDefPtrC& pFieldDef, int lcid,
                 const QueryPtrC& pQuery)
    : ClientRequest(pConnection), m_pFieldDef(pFieldDef), m_nLCID(lcid), m_pQuery(pQuery)
{
    if (pFieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_FIELDVALUES);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_FIELD, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_FIELDDEF_PATH, m_pFieldDef->GetPath());
    stream.WriteAttributeHex(RQ::XML_ATTR_W_LCID, m_nLCID);
    if (!m_pQuery.IsNull())
        m_pQuery->WriteToXML(stream, ZEPT::PropertyMap());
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
    if (SameName(qName, RS::XML_ELEM_W_DATA)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        const Textura::StringT<char16_t> result = ValueOf(*attributes, RS::XML_ATTR_W_RESULT);
        if (result.IsEmpty())
            Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_RESULT);
        bool value = false;
        if (!Attributes::ToBool(result, value))
            value = false;
        GetRequest()->m_bResult = value;
    } else if (SameName(qName, RS::XML_ELEM_W_VALUES) || SameName(qName, RS::XML_ELEM_W_DEFAULT_VALUES) ||
               SameName(qName, RS::XML_ELEM_W_PRIMARY_KEYS)) {
        if (m_ElementStack.IsEmpty())
            Markwell::ErrInvalidRootElement(qName);
    } else if (SameName(qName, RS::XML_ELEM_W_ROW)) {
        if (m_ElementStack.IsEmpty())
            Markwell::ErrInvalidRootElement(qName);
        const Markwell::XMLToken& parent = m_ElementStack.GetLast();
        const RequestPtr request = GetRequest();
        Request::Strings* list = nullptr;
        if (parent == RS::XML_ELEM_W_VALUES)
            list = &request->m_Values;
        else if (parent == RS::XML_ELEM_W_DEFAULT_VALUES)
            list = &request->m_DefaultValues;
        else if (parent == RS::XML_ELEM_W_PRIMARY_KEYS)
            list = &request->m_PrimaryKeys;
        else
            Markwell::ErrParentElementExpected(qName, Textura::LightStringT<char16_t>(kRowParents));
        list->Add(ValueOf(*attributes, RS::XML_ATTR_W_VALUE));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    if (!m_ElementStack.IsEmpty() && !(m_ElementStack.GetLast() == qName))
        Markwell::ErrElementNotClosed(m_ElementStack.GetLast().GetName());
    if (SameName(qName, RS::XML_ELEM_W_DATA))
        SetSuccessStatus(true);
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::FieldValues
