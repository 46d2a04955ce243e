#include "kelmarnetcli_request_getdocumentkey.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocumentKey {
namespace {

// The answer's names are those of the request's side of the vocabulary.
namespace RQ = KelmarNet::RequestConstants::GetDocumentKey;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumentkey";

} // namespace

RequestBase::RequestBase(const NetConnection* pConnection, const Textura::StringT<char16_t>& documentDefID,
                         const FilterPtrC& filter)
    : ClientRequest(pConnection), m_strDocumentDefID(documentDefID), m_pFilter(filter)
{
    if (documentDefID.IsEmpty())
        Faulter::ThrowAssertException("!documentDefID.IsEmpty()", kSource, __LINE__);
}

RequestBase::~RequestBase() = default;

bool RequestBase::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void RequestBase::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_GET_DOCUMENT_KEY, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCUMENT_DEF_ID, m_strDocumentDefID);
    if (!m_pFilter.IsNull() && !m_pFilter->IsEmpty())
        m_pFilter->WriteToXML(stream);
    stream.EndWriteElement();
}

Holdwell::AutoPtr<RequestBase> RequestBase::Self()
{
    Holdwell::AutoPtr<RequestBase> self;
    self.Attach(this, true);
    return self;
}

Textura::StringT<char> RequestMin::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_DOCUMENT_MIN_KEY);
}

Textura::StringT<char> RequestMax::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_DOCUMENT_MAX_KEY);
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<RequestBase>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<RequestBase>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RQ::XML_ELEM_W_GET_DOCUMENT_KEY))
        Markwell::ErrUnrecognizedElement(qName);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    // An empty key is the answer for a type without a matching document.
    Textura::StringT<char16_t> key;
    Attributes::Slot slots[] = {Attributes::Optional(RQ::XML_ATTR_W_DOCKEY, key)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_DocKey = key.IsEmpty() ? RequestBase::DocKey() : RequestBase::DocKey(key);
    SetSuccessStatus(true);
}

} // namespace KelmarNetCli::Requests::GetDocumentKey
