// "GetHistoryBlobs": every snapshot of one document, oldest first, or newest first
// with "ReverseOrder" true.
//
//   request body   <GetHistoryBlobs DocKey="DOC     00000001" ReverseOrder="yes"/>
//   answer         <HistoryBlobs><Blob ID="..." .../>...</HistoryBlobs>
//
// The "Blob" elements are in the id form and carry no content.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_interfaces.h>

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetHistoryBlobs {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    void SetReverseOrder(bool reverse) { m_bReverseOrder = reverse; }
    bool GetReverseOrder() const { return m_bReverseOrder; }

private:
    KelmarDef::DocKey m_DocKey;
    bool m_bReverseOrder = false;
    vosk::ArrayT<Holdwell::AutoPtr<KelmarDoc::HistoryBlob>> m_HistoryBlobs;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetHistoryBlobs
} // namespace Responses
} // namespace KelmarNetSrv
