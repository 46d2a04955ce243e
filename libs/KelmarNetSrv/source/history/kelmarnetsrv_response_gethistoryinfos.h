// "GetHistoryInfos": the id and date of every snapshot of one document, oldest first,
// or newest first with "ReverseOrder" true.
//
//   request body   <GetHistoryInfos DocKey="DOC     00000001" ReverseOrder="yes"/>
//   answer         <HistoryInfos><Info ID="8F0C...-..." Date="1/2/2027 10:00:00:125"/>...
//                  </HistoryInfos>
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_interfaces.h>

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetHistoryInfos {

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
    vosk::ArrayT<Holdwell::AutoPtr<KelmarDoc::HistoryInfo>> m_HistoryInfos;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetHistoryInfos
} // namespace Responses
} // namespace KelmarNetSrv
