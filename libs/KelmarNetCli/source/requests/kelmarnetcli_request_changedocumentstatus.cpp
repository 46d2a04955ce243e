#include "kelmarnetcli_request_changedocumentstatus.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "kelmarnetcli_changeresponse.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::ChangeDocumentStatus {
namespace {

namespace RQ = KelmarNet::RequestConstants::ChangeDocumentStatus;
namespace RS = KelmarNet::ResponseConstants::ChangeDocumentStatus;

constexpr const char* kSource = "source\\kelmarnetcli_request_changedocumentstatus";

} // namespace

Request::Request(const NetConnection* pConnection, KelmarDoc::DocumentStatusEnum status, bool forcibly,
                 bool detailedLogFile, const KelmarDoc::KeyRange& keyRange, const FilterPtrC& pFilter)
    : ClientRequest(pConnection), m_Status(status), m_bForcibly(forcibly), m_KeyRange(keyRange),
      m_bDetailedLogFile(detailedLogFile), m_pFilter(pFilter)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_CHANGEDOCUMENTSTATUS);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_CHANGE_DOCUMENTSTATUS, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_STATUS, KelmarDoc::EnumToStringW(m_Status));
    stream.WriteAttribute(RQ::XML_ATTR_W_FORCIBLY, m_bForcibly);
    stream.WriteAttribute(RQ::XML_ATTR_W_DETAILED_LOGFILE, m_bDetailedLogFile);
    m_KeyRange.WriteToXML(stream);
    if (!m_pFilter.IsNull() && !m_pFilter->IsEmpty())
        m_pFilter->WriteToXML(stream);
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
    if (!SameName(qName, RS::XML_ELEM_W_CHANGE_DOCUMENT_STATUS))
        Markwell::ErrUnrecognizedElement(qName);
    ChangeCounts counts;
    ReadChangeCounts(qName, *attributes, counts);
    const RequestPtr request = GetRequest();
    request->m_nProcessedCount = counts.processed;
    request->m_nProblematicCount = counts.problematic;
    request->m_strLogMessage = counts.logMessage;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::ChangeDocumentStatus
