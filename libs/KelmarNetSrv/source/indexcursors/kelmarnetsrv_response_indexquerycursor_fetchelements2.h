// "IndexQueryCursorFetchElements2": hands out hits a fetch task of the client has
// fetched, from where the last request stopped: "Count" 0 all that remain, n at most n,
// absent or negative none. A task id no task of this client has answers no hits,
// AtEnd="false" and "tsAllRequestedRange"; a task still fetching answers no hits and
// AtEnd="true".
//
//   request body   <IndexQueryCursorFetchElements2 TaskID="{...}" Count="3"/>
//   answer         <DocumentHits AtEnd="false" TruncateStatus="tsAllRequestedRange">
//                      <DocumentHit .../> ...
//                  </DocumentHits>
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexQueryCursorFetchElements2 {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String taskID;
        int count = -1;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> m_Hits;
    bool m_bAtEnd = false;
    KelmarIdx::TruncateStatusEnum m_TruncateStatus = KelmarIdx::tsAllRequestedRange;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexQueryCursorFetchElements2
} // namespace Responses
} // namespace KelmarNetSrv
