#include "kelmarnetcli_request_gethistoryblob.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_historyrecords.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetHistoryBlob {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetHistoryBlob;
namespace RS = KelmarNet::ResponseConstants::GetHistoryBlob;
using Attributes = ResponseAttributeReader;
using Text = Textura::LightStringT<char16_t>;

constexpr const char* kSource = "source\\kelmarnetcli_request_gethistoryblob";

} // namespace

Request::Request(const NetConnection* pConnection, const NetHistoryBlobTablePtr& table,
                 const KelmarDef::DocKey& docKey, const Chronel::DateTime& date)
    : ClientRequest(pConnection), m_pTable(table), m_DocKey(docKey), m_Date(date)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_HISTORY_BLOB);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GET_HISTORY_BLOB, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCKEY, m_DocKey.GetText());
    // In the language the answers of the table are read in, which is the server's.
    stream.WriteAttribute(
        RQ::XML_ATTR_W_DATE,
        m_Date.ToStringW(m_pTable && m_pTable->GetDefinitionSet() ? m_pTable->GetLanguage() : GetLanguage()));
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
    if (SameName(qName, RS::XML_ELEM_W_GET_HISTORY_BLOB)) {
        request->m_bResult = HistoryRecords::ReadFound(qName, *attributes, m_ElementStack);
    } else if (SameName(qName, RS::XML_ELEM_W_BLOB)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_GET_HISTORY_BLOB, m_ElementStack);
        if (!request->m_bResult)
            Faulter::ThrowAssertException("GetRequest()->m_bResult", kSource, __LINE__);
        request->m_pBlob =
            HistoryRecords::ReadBlob(qName, *attributes, *request->m_pTable,
                                     HistoryRecords::BlobForm::Identifier, Text(request->m_DocKey.GetText()));
        SetSuccessStatus(true);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetHistoryBlob
