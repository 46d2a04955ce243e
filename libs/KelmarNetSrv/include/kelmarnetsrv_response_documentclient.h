// "RegisterDocumentClient" and "UnRegisterDocumentClient": a client tells the server
// which stored documents it has open, for editing or read-only; the records live in
// the client's token, where the requests that ask for a document's clients read them.
//
//   request bodies  <Document Key="DOC     00000007" ClientType="dctEdit"/>
//                   <Document Key="DOC     00000007"/>
//   answer          none
//
// "ClientType" is "dctEdit" or "dctReadOnly"; an absent one is the invalid value '',
// "dctAny" fails an assertion. Editing needs the save right on the document and
// read-only the read right (a refusal raises its reason and records nothing); a client
// holds at most ServerLimits::MaxDocumentClientsPerClient keys, beyond which a new key
// is refused with code 3. A key registered again takes its new type; unregistering a
// key that is not registered is no error.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_enums.h>

#include <KelmarDef_Keys.h>

namespace KelmarNetSrv {
namespace Responses {

namespace RegisterDocumentClient {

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

private:
    KelmarDef::DocKey m_DocKey;
    KelmarDoc::DocumentClientType m_ClientType = KelmarDoc::dctAny;
};

// "Document" with "Key" and "ClientType"; any other attribute is refused.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace RegisterDocumentClient

namespace UnRegisterDocumentClient {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }

private:
    KelmarDef::DocKey m_DocKey;
};

// "Document" with the one attribute "Key".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace UnRegisterDocumentClient

} // namespace Responses
} // namespace KelmarNetSrv
