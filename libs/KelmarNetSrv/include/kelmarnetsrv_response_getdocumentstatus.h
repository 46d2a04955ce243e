// "GetDocumentStatus": the publication status of one document.
//
//   request body   <GetDocumentStatus DocKey="DOC     00000007"/>
//   answer         <DocumentStatus Value="dsUpdated"/>
//
// A key that no stored document has answers "dsNew".
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_enums.h>

#include <KelmarDef_Keys.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentStatus {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    KelmarDoc::DocumentStatusEnum GetStatus() const { return m_Status; }

private:
    KelmarDef::DocKey m_DocKey;
    KelmarDoc::DocumentStatusEnum m_Status = KelmarDoc::dsNew;
};

// "GetDocumentStatus" with "DocKey" (required); other attributes are skipped.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetDocumentStatus
} // namespace Responses
} // namespace KelmarNetSrv
