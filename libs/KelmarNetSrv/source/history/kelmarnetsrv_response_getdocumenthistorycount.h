// "GetDocumentHistoryCount": how many snapshots the history holds of one document.
//
//   request body   <GetDocumentHistoryCount DocKey="DOC     00000001"/>
//   answer         <GetDocumentHistoryCount Count="3"/>
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarDef_Keys.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentHistoryCount {

// Carries one request from reading to answer: SetDocKey supplies the input, Execute replaces the
// count, and _DoWriteResponse reports it. Without the key set first, Execute would ask about a
// default-constructed one.
class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    int GetCount() const { return m_nCount; }

private:
    KelmarDef::DocKey m_DocKey;
    // Stays 0 until Execute succeeds, so a 0 read earlier does not mean that the document has no
    // history.
    int m_nCount = 0;
};

// Fills in the key on a Response of this namespace, to which it casts without a check.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetDocumentHistoryCount
} // namespace Responses
} // namespace KelmarNetSrv
