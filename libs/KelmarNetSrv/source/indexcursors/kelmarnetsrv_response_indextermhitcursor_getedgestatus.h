// "IndexTermHitCursorGetEdgeStatus": where a registered cursor stands, towards both
// ends, without moving it.
//
//   request body   <IndexTermHitCursorGetEdgeStatus ID="{...}"/>
//   answer         <IndexTermHitCursorInfo StartEdgeStatus="cesAtEdge"
//                      EndEdgeStatus="cesBeforeEdge"/>
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorGetEdgeStatus {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String cursorID;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexTermHitCursorGetEdgeStatus
} // namespace Responses
} // namespace KelmarNetSrv
