#include "kelmarnetcli_request_gethistoryblobbytes.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_historyrecords.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <ZEPT_TextUtils.h>

namespace KelmarNetCli::Requests::GetHistoryBlobBytes {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetHistoryBlobBytes;
namespace RS = KelmarNet::ResponseConstants::GetHistoryBlobBytes;
using Attributes = ResponseAttributeReader;
using Text = Textura::LightStringT<char16_t>;

constexpr const char* kSource = "source\\kelmarnetcli_request_gethistoryblobbytes";

} // namespace

Request::Request(const NetConnection* pConnection, const NetHistoryBlobTablePtrC& table,
                 const Vexbind::COMID& id, vosk::ArrayT<unsigned char>& bytes)
    : ClientRequest(pConnection), m_pTable(table), m_ID(id), m_pBytes(&bytes)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_HISTORY_BLOB_BYTES);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GET_HISTORY_BLOB_BYTES, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_BASE_TABLE_NAME, m_pTable->GetBaseTableName());
    stream.WriteAttribute(RQ::XML_ATTR_W_ID, m_ID.GetString());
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
    if (SameName(qName, RS::XML_ELEM_W_GET_HISTORY_BLOB_BYTES)) {
        request->m_bResult = HistoryRecords::ReadFound(qName, *attributes, m_ElementStack);
    } else if (SameName(qName, RS::XML_ELEM_W_BYTES)) {
        if (!request->m_bResult)
            Faulter::ThrowAssertException("GetRequest()->m_bResult", kSource, __LINE__);
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_GET_HISTORY_BLOB_BYTES, m_ElementStack);
        Textura::StringT<char16_t> value;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_VALUE, value)};
        Attributes::Read(qName, *attributes, slots);
        // Decoded aside, so that a text that does not decode leaves the caller's bytes.
        vosk::ArrayT<unsigned char> bytes;
        ZEPT::DecodeHex(value, bytes);
        request->m_pBytes->Swap(bytes);
        SetSuccessStatus(true);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetHistoryBlobBytes
