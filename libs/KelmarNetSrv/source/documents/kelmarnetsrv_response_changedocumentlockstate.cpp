#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_changedocumentlockstate.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>

#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace ChangeDocumentLockState {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_changedocumentlockstate";

namespace RC = KelmarNet::RequestConstants::ChangeDocumentLockState;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token)
    : KeyRangeBatchResponse(
          server, token, KelmarNet::RequestConstants::REQUEST_W_CHANGEDOCUMENTLOCKSTATE,
          KelmarNet::ResponseConstants::ChangeDocumentLockState::XML_ELEM_W_CHANGE_DOCUMENT_LOCKSTATE)
{}

Response::~Response() = default;

void Response::Execute()
{
    CheckRequest_(kFile);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> pProcessor =
        session->GetDocumentService()->CreateDocumentLockStateProcessor(m_LockState, m_bDetailedLog);
    if (pProcessor.IsNull())
        Faulter::ThrowAssertException("!pProcessor.IsEmpty()", kFile, __LINE__);
    RunProcessor_(pProcessor);
    // Locked documents leave the indexes and freed ones come back: the indexes are
    // rebuilt, unless a recovery runs already.
    if (const Holdwell::CoPtr<IServerIndexService> index = FindIndexService_())
        if (!index->GetRecoveringIndexes())
            index->RecoverIndexes();
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (ReadChildElement_(qName, attributes))
        return;
    if (!Private::IsName(qName, RC::XML_ELEM_W_CHANGE_DOCUMENTLOCKSTATE))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView stateText;
    Markwell::XMLView detailedText;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_USERID))
            continue;
        if (Private::IsName(name, RC::XML_ATTR_W_LOCKSTATE))
            stateText = value;
        else if (Private::IsName(name, RC::XML_ATTR_W_DETAILED_LOGFILE))
            detailedText = value;
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_CHANGE_DOCUMENTLOCKSTATE, name);
    }
    KelmarDoc::EnumLockState state = KelmarDoc::lsFree;
    if (!KelmarDoc::StringWToEnum(stateText, state))
        Markwell::ErrInvalidAttributeValue(RC::XML_ELEM_W_CHANGE_DOCUMENTLOCKSTATE, RC::XML_ATTR_W_LOCKSTATE,
                                           stateText);
    const bool detailed = ReadBoolAttribute_(RC::XML_ELEM_W_CHANGE_DOCUMENTLOCKSTATE,
                                             RC::XML_ATTR_W_DETAILED_LOGFILE, detailedText);
    Response& response = static_cast<Response&>(BatchResponse_());
    response.SetLockState(state);
    response.SetDetailedLog(detailed);
    PushElement(RC::XML_ELEM_W_CHANGE_DOCUMENTLOCKSTATE);
}

} // namespace ChangeDocumentLockState
} // namespace Responses
} // namespace KelmarNetSrv
