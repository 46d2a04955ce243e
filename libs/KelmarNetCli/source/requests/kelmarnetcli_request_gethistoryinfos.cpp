#include "kelmarnetcli_request_gethistoryinfos.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_historyrecords.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetHistoryInfos {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetHistoryInfos;
namespace RS = KelmarNet::ResponseConstants::GetHistoryInfos;
using Attributes = ResponseAttributeReader;
using Text = Textura::LightStringT<char16_t>;

constexpr const char* kSource = "source\\kelmarnetcli_request_gethistoryinfos";

} // namespace

Request::Request(const NetConnection* pConnection, Inserter& inserter, const NetHistoryBlobTablePtr& table,
                 const KelmarDef::DocKey& docKey, bool reverseOrder)
    : ClientRequest(pConnection), m_pTable(table), m_DocKey(docKey), m_bReverseOrder(reverseOrder),
      m_pInserter(&inserter)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_HISTORY_INFOS);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GET_HISTORY_INFOS, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCKEY, m_DocKey.GetText());
    stream.WriteAttribute(RQ::XML_ATTR_W_REVERSE_ORDER, m_bReverseOrder);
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
    const RequestPtr request = GetRequest();
    if (SameName(qName, RS::XML_ELEM_W_HISTORY_INFOS)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        request->m_pInserter->Empty();
    } else if (SameName(qName, RS::XML_ELEM_W_INFO)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_HISTORY_INFOS, m_ElementStack);
        const Holdwell::AutoPtr<KelmarDoc::HistoryInfo> info(
            HistoryRecords::ReadInfo(qName, *attributes, *request->m_pTable));
        request->m_pInserter->Add(info);
        request->m_bResult = true;
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
    if (SameName(qName, RS::XML_ELEM_W_HISTORY_INFOS))
        SetSuccessStatus(true);
}

} // namespace KelmarNetCli::Requests::GetHistoryInfos
