#include "kelmarnetcli_request_lookuparray.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::LookupArray {
namespace {

namespace RQ = KelmarNet::RequestConstants::LookupArray;
namespace RS = KelmarNet::ResponseConstants::LookupArray;
using Text = Textura::LightStringT<char16_t>;
using String = Textura::StringT<char16_t>;

constexpr const char* kSource = "source\\kelmarnetcli_request_lookuparray";

// The value of the attribute, or an empty text when the element has none.
Text ValueOf(const Markwell::XMLElementAttributes& attributes, const Text& name)
{
    const int at = attributes.Find(name);
    return at < 0 ? Text() : attributes.GetValue(at);
}

} // namespace

Request::Request(const NetConnection* pConnection, const String& foreignKey,
                 Holdwell::AutoPtrC<KelmarDef::FieldDef> pFieldDef, int lcid,
                 Holdwell::CoPtrC<Askwell::IQuery> pQuery)
    : ClientRequest(pConnection), m_pFieldDef(std::move(pFieldDef)), m_nLCID(lcid),
      m_strForeignKey(foreignKey), m_pQuery(std::move(pQuery)), m_pValues(new StringArray),
      m_pColumnNames(new StringArray)
{
    if (m_pFieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_LOOKUPARRAY);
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
    if (m_pFieldDef.IsNull())
        Faulter::ThrowAssertException("!m_pFieldDef.IsEmpty()", kSource, __LINE__);
    stream.BeginWriteElement(RQ::XML_ELEM_W_FIELD, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_FIELDDEF_PATH, m_pFieldDef->GetPath());
    // "0x" and hexadecimal digits: the server reads the number with automatic radix.
    stream.WriteAttributeHex(RQ::XML_ATTR_W_LCID, m_nLCID);
    stream.WriteAttribute(RQ::XML_ATTR_W_FOREIGN_KEY, m_strForeignKey);
    if (!m_pQuery.IsNull())
        m_pQuery->WriteToXML(stream, ZEPT::PropertyMap());
    stream.EndWriteElement();
}

void Request::GetResult(bool& result, StringArray& values, StringArray& columnNames) const
{
    result = m_bResult;
    values = *m_pValues;
    columnNames = *m_pColumnNames;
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
    const RequestPtr request = GetRequest();
    const int open = m_ElementStack.Count();
    if (SameName(qName, RS::XML_ELEM_W_DATA)) {
        if (open != 0)
            Markwell::ErrMustBeRootElement(qName);
        const Text result = ValueOf(*attributes, RS::XML_ATTR_W_RESULT);
        if (result.IsEmpty())
            Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_RESULT);
        // A text that is no boolean counts as false.
        bool value = false;
        if (!ResponseAttributeReader::ToBool(result, value))
            value = false;
        request->m_bResult = value;
    } else if (SameName(qName, RS::XML_ELEM_W_ROW)) {
        if (open == 0)
            Markwell::ErrInvalidRootElement(qName);
        const Markwell::XMLToken& parent = m_ElementStack[open - 1];
        const bool values = parent == Text(RS::XML_ELEM_W_VALUES);
        if (!values && !(parent == Text(RS::XML_ELEM_W_COLUMN_NAMES)))
            Markwell::ErrParentElementExpected(qName, RS::XML_ELEM_W_VALUES, RS::XML_ELEM_W_COLUMN_NAMES);
        const String value(ValueOf(*attributes, RS::XML_ATTR_W_VALUE));
        (values ? request->m_pValues : request->m_pColumnNames)->Add(value);
    } else if (SameName(qName, RS::XML_ELEM_W_VALUES) || SameName(qName, RS::XML_ELEM_W_COLUMN_NAMES)) {
        if (open == 0)
            Markwell::ErrInvalidRootElement(qName);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(String(qName)));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    const int open = m_ElementStack.Count();
    if (open > 0) {
        const Markwell::XMLToken& top = m_ElementStack[open - 1];
        if (!(top == qName))
            Markwell::ErrElementNotClosed(top.GetName());
        if (top == Text(RS::XML_ELEM_W_DATA))
            SetSuccessStatus(true);
    }
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::LookupArray
