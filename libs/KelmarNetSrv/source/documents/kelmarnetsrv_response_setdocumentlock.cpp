#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_setdocumentlock.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarSecurity_Functions.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SetDocumentLock {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_setdocumentlock";

namespace RC = KelmarNet::RequestConstants::SetDocumentLock;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = GetDocumentDef(m_DocKey.GetType_());
    // The store alone lets any client lock any free document, even one it may not
    // read: changing a lock needs the save right as well.
    KelmarSecurity::AccessInfo access;
    if (!session->CanChangeDocumentLock(m_DocKey, false, session->GetClientUserID(), &access))
        Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
    service->SetDocumentLock(documentDef, m_DocKey, m_LockState);
    if (m_LockState == KelmarDoc::lsNoReadWrite)
        return;
    if (const Holdwell::CoPtr<IServerIndexService> index = GetServer()->FindServerIndexService())
        index->AsyncIndexDocument(m_DocKey);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream&) {}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RC::XML_ELEM_W_SETDOCUMENTLOCK))
        Markwell::ErrUnrecognizedElement(qName);
    if (!m_OpenElements.empty())
        Markwell::ErrMustBeRootElement(RC::XML_ELEM_W_SETDOCUMENTLOCK);
    Markwell::XMLView keyText;
    Markwell::XMLView userText;
    Markwell::XMLView stateText;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_KEY))
            keyText = value;
        else if (Private::IsName(name, RC::XML_ATTR_W_USER_ID))
            userText = value;
        else if (Private::IsName(name, RC::XML_ATTR_W_LOCKSTATE))
            stateText = value;
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_SETDOCUMENTLOCK, name);
    }
    if (keyText.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_SETDOCUMENTLOCK, RC::XML_ATTR_W_KEY);
    if (stateText.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_SETDOCUMENTLOCK, RC::XML_ATTR_W_LOCKSTATE);
    KelmarDoc::EnumLockState state = KelmarDoc::lsFree;
    if (!KelmarDoc::StringWToEnum(stateText, state))
        Markwell::ErrInvalidAttributeValue(RC::XML_ELEM_W_SETDOCUMENTLOCK, RC::XML_ATTR_W_LOCKSTATE,
                                           stateText);
    const KelmarDef::DocKey key(keyText);
    // A key of blanks names no document either.
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_SETDOCUMENTLOCK, RC::XML_ATTR_W_KEY);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetDocKey(key);
    response.SetUserID(KelmarUser::UserID(Textura::StringT<char16_t>(userText.c_str(), userText.Length())));
    response.SetLockState(state);
    PushElement(RC::XML_ELEM_W_SETDOCUMENTLOCK);
}

} // namespace SetDocumentLock
} // namespace Responses
} // namespace KelmarNetSrv
