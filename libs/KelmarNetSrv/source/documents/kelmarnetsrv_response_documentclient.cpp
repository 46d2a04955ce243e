#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"
#include "requests/kelmarnetsrv_resources.h"
#include <kelmarnetsrv_response_documentclient.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverlimits.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetSrv {
namespace Responses {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_documentclient";

using String = Textura::StringT<char16_t>;

} // namespace

namespace RegisterDocumentClient {

namespace RC = KelmarNet::RequestConstants::RegisterDocumentClient;

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    if (m_DocKey.IsEmpty())
        return;
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    // What a client registers decides what other clients see: it needs a right to the
    // document, and the token's table is bounded.
    // Editing needs the write right, reading the read right.
    CheckClientDocumentRight(*session, GetDocumentDef(m_DocKey.GetType_()), m_DocKey,
                             pClientToken->GetUserID(), m_ClientType == KelmarDoc::dctEdit);
    int count = 0;
    if (!pClientToken->RegisterDocumentClient(
            m_DocKey, m_ClientType, GetServer()->GetServerLimits().MaxDocumentClientsPerClient, count)) {
        String registered;
        registered.FromInt(count);
        const String text = String::_Format(
            Private::LoadStringW(Private::IDS_TOO_MANY_DOCUMENT_CLIENTS, "IDS_TOO_MANY_DOCUMENT_CLIENTS")
                .c_str(),
            registered);
        ThrowServerError(3, Textura::StringT<char>(text));
    }
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream&) {}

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
    if (type != KelmarDoc::dctEdit && type != KelmarDoc::dctReadOnly)
        Faulter::ThrowAssertException("type == dctEdit || type == dctReadOnly", kFile, __LINE__);
    const KelmarDef::DocKey key(keyText);
    // A key of blanks names no document either.
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetDocKey(key);
    response.SetClientType(type);
}

} // namespace RegisterDocumentClient

namespace UnRegisterDocumentClient {

namespace RC = KelmarNet::RequestConstants::UnRegisterDocumentClient;

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    if (m_DocKey.IsEmpty())
        return;
    const Tablora::ReserveConnectionForThread reservation(
        GetSession_()->GetService<Tablora::IConnectionProvider>());
    pClientToken->UnRegisterDocumentClient(m_DocKey);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream&) {}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RC::XML_ELEM_W_DOCUMENT))
        Markwell::ErrUnrecognizedElement(qName);
    PushElement(RC::XML_ELEM_W_DOCUMENT);
    Markwell::XMLView keyText;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_KEY))
            keyText = value;
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_DOCUMENT, name);
    }
    if (keyText.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    const KelmarDef::DocKey key(keyText);
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    static_cast<Response&>(*m_pResponse).SetDocKey(key);
}

} // namespace UnRegisterDocumentClient

} // namespace Responses
} // namespace KelmarNetSrv
