// "GetHistoryBlob": the snapshot of one document taken at exactly "Date".
//
//   request body   <GetHistoryBlob DocKey="DOC     00000001" Date="1/2/2027 10:00:00:125"/>
//   answer         <GetHistoryBlob Found="true"><Blob ID="8F0C...-..." .../></GetHistoryBlob>
//
// The "Blob" is in the id form; no snapshot of that date answers "Found" "false" alone.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_interfaces.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetHistoryBlob {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    void SetDate(const Chronel::DateTime& date) { m_Date = date; }
    const Chronel::DateTime& GetDate() const { return m_Date; }
    bool GetFound() const { return m_bFound; }

private:
    KelmarDef::DocKey m_DocKey;
    Chronel::DateTime m_Date;
    Holdwell::AutoPtr<KelmarDoc::HistoryBlob> m_pHistoryBlob;
    bool m_bFound = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetHistoryBlob
} // namespace Responses
} // namespace KelmarNetSrv
