#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_changedocumentstatus.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_batchprocessors.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>

#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace ChangeDocumentStatus {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_changedocumentstatus";

namespace RC = KelmarNet::RequestConstants::ChangeDocumentStatus;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token)
    : KeyRangeBatchResponse(
          server, token, KelmarNet::RequestConstants::REQUEST_W_CHANGEDOCUMENTSTATUS,
          KelmarNet::ResponseConstants::ChangeDocumentStatus::XML_ELEM_W_CHANGE_DOCUMENT_STATUS)
{}

Response::~Response() = default;

void Response::Execute()
{
    CheckRequest_(kFile);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtr<KelmarDB::DocumentStatusProcessor> pProcessor(
        session->GetDocumentService()->CreateDocumentStatusProcessor(m_Status, m_bForcibly, m_bDetailedLog));
    if (pProcessor.IsNull())
        Faulter::ThrowAssertException("!pProcessor.IsEmpty()", kFile, __LINE__);
    RunProcessor_(Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>(pProcessor));
    if (const Holdwell::CoPtr<IServerIndexService> index = FindIndexService_())
        for (auto keys = pProcessor->GetProcessedDocuments(); !keys.AtEnd(); keys.Next())
            index->AsyncIndexDocument(keys.c_At());
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (ReadChildElement_(qName, attributes))
        return;
    if (!Private::IsName(qName, RC::XML_ELEM_W_CHANGE_DOCUMENTSTATUS))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView statusText;
    Markwell::XMLView forciblyText;
    Markwell::XMLView detailedText;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_USERID))
            continue;
        if (Private::IsName(name, RC::XML_ATTR_W_STATUS))
            statusText = value;
        else if (Private::IsName(name, RC::XML_ATTR_W_FORCIBLY))
            forciblyText = value;
        else if (Private::IsName(name, RC::XML_ATTR_W_DETAILED_LOGFILE))
            detailedText = value;
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_CHANGE_DOCUMENTSTATUS, name);
    }
    KelmarDoc::DocumentStatusEnum status = KelmarDoc::dsNew;
    if (!KelmarDoc::StringWToEnum(statusText, status))
        Markwell::ErrInvalidAttributeValue(RC::XML_ELEM_W_CHANGE_DOCUMENTSTATUS, RC::XML_ATTR_W_STATUS,
                                           statusText);
    const bool forcibly =
        ReadBoolAttribute_(RC::XML_ELEM_W_CHANGE_DOCUMENTSTATUS, RC::XML_ATTR_W_FORCIBLY, forciblyText);
    const bool detailed = ReadBoolAttribute_(RC::XML_ELEM_W_CHANGE_DOCUMENTSTATUS,
                                             RC::XML_ATTR_W_DETAILED_LOGFILE, detailedText);
    Response& response = static_cast<Response&>(BatchResponse_());
    response.SetStatus(status);
    response.SetForcibly(forcibly);
    response.SetDetailedLog(detailed);
    PushElement(RC::XML_ELEM_W_CHANGE_DOCUMENTSTATUS);
}

} // namespace ChangeDocumentStatus
} // namespace Responses
} // namespace KelmarNetSrv
