#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_getdocumentaccessinfo.h>
#include <kelmarnetsrv_serversession.h>

#include <KelmarSecurity_Functions.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentAccessInfo {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocumentaccessinfo";

namespace RC = KelmarNet::RequestConstants::GetDocumentAccessInfo;
namespace AC = KelmarNet::ResponseConstants::GetDocumentAccessInfo;

KelmarDef::AccessType AccessOf(bool read, bool write)
{
    if (read && write)
        return KelmarDef::Full;
    if (write)
        return KelmarDef::Write;
    if (read)
        return KelmarDef::Read;
    return KelmarDef::None;
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = GetDocumentDef(m_DocKey.GetType_());
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const KelmarUser::UserID userID = pClientToken->GetUserID();
    // Without a lock record the info stays empty, which is a free document.
    service->FindDocumentLockInfo(documentDef, m_DocKey, m_LockInfo);
    const bool isNew = !service->DocumentExists(documentDef, m_DocKey, false);
    const Holdwell::CoPtr<vosk::IServiceEnvironment> environment = session->GetServices();
    vosk::IServiceEnvironment* const env = environment.Get();
    m_UserAccess = AccessOf(KelmarSecurity::CanReadDocument(env, m_DocKey, isNew, userID, nullptr),
                            KelmarSecurity::CanSaveDocument(env, m_DocKey, isNew, userID, nullptr));
    m_EveryoneAccess = AccessOf(KelmarSecurity::CanEveryoneReadDocument(env, m_DocKey),
                                KelmarSecurity::CanEveryoneSaveDocument(env, m_DocKey));
    m_bCanChangePermission =
        KelmarSecurity::CanChangeDocumentPermissions(env, m_DocKey, isNew, userID, nullptr);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_DOCUMENT_INFO);
    writer.BeginWriteElement(AC::XML_ELEM_W_LOCK_INFO);
    writer.WriteAttribute(AC::XML_ATTR_W_LOCK_STATE, KelmarDoc::EnumToStringW(m_LockInfo.GetLockState()));
    if (m_LockInfo.GetLockState() != KelmarDoc::lsFree) {
        writer.WriteAttribute(AC::XML_ATTR_W_DOCKEY, m_LockInfo.GetDocKey().GetText());
        writer.WriteAttribute(AC::XML_ATTR_W_USERID, m_LockInfo.GetUserID().Get());
        if (!m_LockInfo.GetCreationDate().IsEmpty())
            writer.WriteAttribute(AC::XML_ATTR_W_LOCK_DATE,
                                  static_cast<long long>(m_LockInfo.GetCreationDate().GetValue()));
    }
    writer.EndWriteElement(AC::XML_ELEM_W_LOCK_INFO);
    writer.BeginWriteElement(AC::XML_ELEM_W_SECURITY_INFO);
    writer.WriteAttribute(AC::XML_ATTR_W_USER_ACCESS, KelmarDef::EnumToStringW(m_UserAccess));
    writer.WriteAttribute(AC::XML_ATTR_W_EVERYONE_ACCESS, KelmarDef::EnumToStringW(m_EveryoneAccess));
    writer.WriteAttribute(AC::XML_ATTR_W_CAN_CHANGE_PERMISSION, m_bCanChangePermission);
    writer.EndWriteElement(AC::XML_ELEM_W_SECURITY_INFO);
    writer.EndWriteElement(AC::XML_ELEM_W_DOCUMENT_INFO);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RC::XML_ELEM_W_DOCUMENT))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView text;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_KEY))
            text = value;
    }
    if (text.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    const KelmarDef::DocKey key(text);
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    static_cast<Response&>(*m_pResponse).SetDocKey(key);
    PushElement(RC::XML_ELEM_W_DOCUMENT);
}

} // namespace GetDocumentAccessInfo
} // namespace Responses
} // namespace KelmarNetSrv
