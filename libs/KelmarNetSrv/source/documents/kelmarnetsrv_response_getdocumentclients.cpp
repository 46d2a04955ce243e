#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_getdocumentclients.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>
#include <vosk_HashTables.h>

#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentClients {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocumentclients";

namespace RC = KelmarNet::RequestConstants::GetDocumentClients;
namespace AC = KelmarNet::ResponseConstants::GetDocumentClients;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    m_Users.RemoveAll();
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    // Who edits or reads a document tells of the document: refused as "GetDocument"
    // refuses it.
    CheckClientDocumentRight(*session, GetDocumentDef(m_DocKey.GetType_()), m_DocKey, token->GetUserID(),
                             false);
    vosk::ArrayInserterT<KelmarUser::UserID> users(&m_Users);
    GetServer()->GetDocumentClients(m_DocKey, users, m_ClientType);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_USERS);
    // A user with several sessions on the document is listed once.
    vosk::HashTableT<Textura::StringT<char16_t>> written;
    for (int i = 0; i < m_Users.Count(); ++i) {
        const Textura::StringT<char16_t>& id = m_Users[i].Get();
        if (!written.Add(id))
            continue;
        writer.BeginWriteElement(AC::XML_ELEM_W_USER);
        writer.WriteAttribute(AC::XML_ATTR_W_ID, id);
        writer.EndWriteElement(AC::XML_ELEM_W_USER);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_USERS);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RC::XML_ELEM_W_DOCUMENT))
        Markwell::ErrUnrecognizedElement(qName);
    PushElement(RC::XML_ELEM_W_DOCUMENT);
    Markwell::XMLView keyText;
    Markwell::XMLView typeText;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_KEY))
            keyText = value;
        else if (Private::IsName(name, RC::XML_ATTR_W_CLIENT_TYPE))
            typeText = value;
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_DOCUMENT, name);
    }
    if (keyText.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    KelmarDoc::DocumentClientType type = KelmarDoc::dctAny;
    if (!KelmarDoc::StringWToEnum(typeText, type))
        Markwell::ErrInvalidAttributeValue(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_CLIENT_TYPE, typeText);
    const KelmarDef::DocKey key(keyText);
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetDocKey(key);
    response.SetClientType(type);
}

} // namespace GetDocumentClients
} // namespace Responses
} // namespace KelmarNetSrv
