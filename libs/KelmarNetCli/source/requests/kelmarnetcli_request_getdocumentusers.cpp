#include "kelmarnetcli_request_getdocumentusers.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocumentClients {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDocumentClients;
namespace RS = KelmarNet::ResponseConstants::GetDocumentClients;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumentusers";

} // namespace

Request::Request(const NetConnection* pConnection, const DocKey& docKey,
                 KelmarDoc::DocumentClientType clientType)
    : ClientRequest(pConnection), m_DocKey(docKey), m_ClientType(clientType)
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDOCUMENTCLIENTS);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    m_UserIDs.RemoveAll();
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_KEY, m_DocKey.GetText());
    stream.WriteAttribute(RQ::XML_ATTR_W_CLIENT_TYPE, KelmarDoc::EnumToStringW(m_ClientType));
    stream.EndWriteElement();
}

vosk::IteratorT_<KelmarUser::UserID> Request::GetUserIDs() const
{
    return vosk::IteratorT_<KelmarUser::UserID>(vosk::ArrayIteratorT<KelmarUser::UserID>(&m_UserIDs));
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
    if (SameName(qName, RS::XML_ELEM_W_USERS)) {
        // Taken where it stands, its attributes unexamined.
    } else if (SameName(qName, RS::XML_ELEM_W_USER)) {
        Textura::StringT<char16_t> id;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_ID, id)};
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->m_UserIDs.Add(KelmarUser::UserID(id));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    if (!m_ElementStack.IsEmpty() && m_ElementStack.GetLast() == RS::XML_ELEM_W_USERS)
        SetSuccessStatus(true);
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::GetDocumentClients
