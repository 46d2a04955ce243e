// "DeleteDocument": a client deletes a stored document by its key.
//
//   request body   <Document Key="DOC     00000007"/>
//   answer         nothing: the "Response" element stays empty
//
// The session's document service refuses a key that no document has, a document
// locked by another user and a client without the delete right, each with its own
// error; otherwise the rows go in one transaction, the document leaves the pool and
// the session announces the deletion.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarDef_Keys.h>

namespace KelmarNetSrv {
namespace Responses {
namespace DeleteDocument {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // "!m_DocKey.IsEmpty()" and "!pClientToken.IsEmpty()" are asserted; an unknown
    // type part raises the document layer's unknown-definition error.
    void Execute() override;
    // Writes nothing, not even an XML writer's state.
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }

private:
    KelmarDef::DocKey m_DocKey;
};

// Reads "Document" with its "Key" into the response.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace DeleteDocument
} // namespace Responses
} // namespace KelmarNetSrv
