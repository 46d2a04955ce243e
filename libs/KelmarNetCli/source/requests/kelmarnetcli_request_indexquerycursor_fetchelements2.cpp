#include "kelmarnetcli_request_indexquerycursor_fetchelements2.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexQueryCursorFetchElements2 {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexQueryCursorFetchElements2;
namespace RS = KelmarNet::ResponseConstants::IndexQueryCursorFetchElements2;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexquerycursor_fetchelements2";

} // namespace

Request::Request(const NetConnection* pConnection, const Vexbind::COMID& taskID, int count,
                 Inserter* pInserter)
    : ClientRequest(pConnection), m_TaskID(taskID), m_nCount(count), m_pInserter(pInserter)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_QUERY_CURSOR_FETCH_ELEMENTS2);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_QUERY_CURSOR_FETCH_ELEMENTS2, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TASK_ID, m_TaskID.GetString());
    if (m_nCount >= 0)
        stream.WriteAttribute(RQ::XML_ATTR_W_COUNT, m_nCount);
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, RS::XML_ELEM_W_DOCUMENT_HITS)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        // Both presences are checked before either value converts.
        Textura::StringT<char16_t> atEnd, truncate;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_AT_END, atEnd),
            Attributes::Required(RS::XML_ATTR_W_TRUNCATE_STATUS, truncate),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        bool end = false;
        if (!Attributes::ToBool(atEnd, end))
            Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_AT_END, atEnd);
        request->m_bAtEnd = end;
        KelmarIdx::TruncateStatusEnum status = KelmarIdx::tsAllRequestedRange;
        if (!KelmarIdx::StringWToEnum(truncate, status))
            Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_TRUNCATE_STATUS, truncate);
        request->m_TruncateStatus = status;
        SetSuccessStatus(true);
    } else if (SameName(qName, RS::XML_ELEM_W_DOCUMENT_HIT)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_DOCUMENT_HITS, m_ElementStack);
        int docInfoID = 0;
        Textura::StringT<char16_t> docKey, blockKey, docTypeDescr, displayLabel, termPath;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_DOC_INFO_ID, docInfoID),
            Attributes::Optional(RS::XML_ATTR_W_DOCKEY, docKey),
            Attributes::Optional(RS::XML_ATTR_W_BLOCKKEY, blockKey),
            Attributes::Optional(RS::XML_ATTR_W_DOCTYPE_DESCR, docTypeDescr),
            Attributes::Optional(RS::XML_ATTR_W_DISPLAY_LABEL, displayLabel),
            Attributes::Optional(RS::XML_ATTR_W_TERM_PATH, termPath),
        };
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->m_pInserter->Add(
            KelmarIdx::CreateDocumentHit(docInfoID, docKey, blockKey, docTypeDescr, displayLabel, termPath));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexQueryCursorFetchElements2
