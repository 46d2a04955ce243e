// "IndexDescriptorCursorMove": moves a registered cursor.
//
//   request body   <IndexDescriptorCursorMove ID="{...}" MoveType="Next" Count="5"
//                      Filter=""/>
//   answer         <IndexDescriptorCursorMoved ActualMoveCount="2"
//                      StartEdgeStatus="cesBeforeEdge" EndEdgeStatus="cesAfterEdge"/>
//
// "MoveType" is one of the words "First", "Prev", "Next", "Last", exactly. "First" and
// "Last" answer -1 whatever "Count" and "Filter" say; "Next" and "Prev" answer the
// steps taken (the count defaults to -1: one step the other way, answered negated),
// counting only descriptors whose term holds the filter text when one is given.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorMove {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String cursorID;
        int moveType = 0;
        int count = -1;
        String filter;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    int m_nActualMoveCount = 0;
    KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexDescriptorCursorMove
} // namespace Responses
} // namespace KelmarNetSrv
