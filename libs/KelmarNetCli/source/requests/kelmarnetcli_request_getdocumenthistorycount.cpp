#include "kelmarnetcli_request_getdocumenthistorycount.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_historyrecords.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocumentHistoryCount {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDocumentHistoryCount;
namespace RS = KelmarNet::ResponseConstants::GetDocumentHistoryCount;
using Attributes = ResponseAttributeReader;
using Text = Textura::LightStringT<char16_t>;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumenthistorycount";

} // namespace

Request::Request(const NetConnection* pConnection, const KelmarDef::DocKey& docKey)
    : ClientRequest(pConnection), m_DocKey(docKey)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_HISTORY_COUNT);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GET_HISTORY_COUNT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCKEY, m_DocKey.GetText());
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
    if (!SameName(qName, RS::XML_ELEM_W_GET_HISTORY_COUNT))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    int count = 0;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_COUNT, count)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_nCount = count;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetDocumentHistoryCount
