// "IndexTermHitCursorMove": moves a registered cursor.
//
//   request body   <IndexTermHitCursorMove ID="{...}" MoveType="Next" Count="5"/>
//   answer         <IndexTermHitCursorMoved ActualMoveCount="1"
//                      StartEdgeStatus="cesBeforeEdge" EndEdgeStatus="cesAfterEdge"/>
//
// "MoveType" is one of the words "First", "Prev", "Next", "Last", exactly. "First" and
// "Last" answer -1; "Next" and "Prev" hand the count to the cursor as it came (-1 when
// absent: one step the other way) and answer the steps that landed on a hit.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorMove {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String cursorID;
        KelmarNet::CursorMoveEnum moveType = KelmarNet::cmvFirst;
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
    KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
    int m_nActualMoveCount = 0;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexTermHitCursorMove
} // namespace Responses
} // namespace KelmarNetSrv
