// "IndexQueryCursorGetEdgeStatus": whether a query cursor of the client stands at its
// end.
//
//   request body   <IndexQueryCursorGetEdgeStatus ID="{...}"/>
//   answer         <IndexQueryCursorEdgeStatus AtEnd="true"/>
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
namespace IndexQueryCursorGetEdgeStatus {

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
    bool m_bAtEnd = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexQueryCursorGetEdgeStatus
} // namespace Responses
} // namespace KelmarNetSrv
