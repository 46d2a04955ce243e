// "IndexTermHitCursorOpen": a cursor over the hits of one term of a section,
// registered with the client.
//
//   request body   <IndexTermHitCursorOpen IndexID="Main" SectionID="TI"
//                      SectionDisplayLabel="" TermType="ttText" TermValue="north"
//                      Mode="ocmBegin"/>
//   answer         <IndexTermHitCursor ID="{...}"/>  ("-1": no such section
//                                                              or term)
//
// Required, in the order of their checks: "IndexID", "SectionID", "TermType", "Mode".
// A found term beyond the client's bound of index cursors is refused (code 3) and
// nothing is registered; a term not found answers "-1" whatever the bound.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorOpen {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String indexID;
        KelmarIdx::DescriptorLocation location;
        KelmarIdx::TermUnit term;
        KelmarNet::OpenCursorModeEnum mode = KelmarNet::ocmBegin;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> m_pCursor;
    bool m_bOpened = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexTermHitCursorOpen
} // namespace Responses
} // namespace KelmarNetSrv
