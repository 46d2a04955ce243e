// "IndexTermHitCursorFetchElements": the hits from the cursor on, forward or backward;
// "cfmGet" moves the registered cursor behind the last one handed over, "cfmPeek"
// leaves it where it is. With "ReliableDescriptorsOnly" true only reliable hits are
// taken and counted. A client that is no administrator is handed, and counted, only
// the hits of documents it may read.
//
//   request body   <IndexTermHitCursorFetchElements ID="{...}" Direction="cdiForward"
//                      FetchMode="cfmGet" Count="10" ReliableDescriptorsOnly="false"/>
//   answer         <TermHits EdgeStatus="cesBeforeEdge">
//                      <TermHit DocInfoID="3" BlockInfoID="0" ZoneID="1" DocKey="..."
//                          BlockKey="..." DisplayLabel="..." Reliable="false"/> ...
//                  </TermHits>
//
// "ID" and "Direction" are required; "FetchMode" has no default (absent, it is the
// invalid empty value). One answer holds at most the server's MaxElementsPerFetch
// hits, whatever the count asks (-1, the default, asks for all to the edge); the edge
// status says whether more remain.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorFetchElements {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String cursorID;
        KelmarNet::CursorDirectionEnum direction = KelmarNet::cdiForward;
        KelmarNet::CursorFetchModeEnum fetchMode = KelmarNet::cfmGet;
        int count = -1;
        bool reliableOnly = false;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>> m_Hits;
    KelmarNet::CursorEdgeStatusEnum m_EdgeStatus = KelmarNet::cesUnknown;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexTermHitCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
