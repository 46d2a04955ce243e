// "GetDocumentClients": the users whose clients have registered a document as a
// document client of a kind.
//
//   request body   <Document Key="DOC     00000007" ClientType="dctEdit"/>
//   answer         <Users><User ID="U-KIM"/><User ID="U-ADMIN"/></Users>
//
// "dctAny" matches every registration, the caller's own included. Each user is
// listed once, in the order first found, however many sessions registered the key;
// a key nobody registered answers an empty "Users". A "ClientType" that is absent or
// no text form is an invalid value. A client that may not read the document is
// refused with the reason of "GetDocument" (code 4).
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_enums.h>

#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentClients {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    void SetClientType(KelmarDoc::DocumentClientType type) { m_ClientType = type; }
    KelmarDoc::DocumentClientType GetClientType() const { return m_ClientType; }
    const vosk::ArrayT<KelmarUser::UserID>& GetUsers() const { return m_Users; }

private:
    KelmarDef::DocKey m_DocKey;
    KelmarDoc::DocumentClientType m_ClientType = KelmarDoc::dctAny;
    vosk::ArrayT<KelmarUser::UserID> m_Users;
};

// "Document" with "Key" and "ClientType"; any other attribute is refused.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetDocumentClients
} // namespace Responses
} // namespace KelmarNetSrv
