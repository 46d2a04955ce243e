// "IndexSectionCursorFind": places a registered cursor on the first section whose key
// is not below the spec's (forward) or the last one not above it (backward) and says
// whether that section has the spec's key; the cursor stays there either way.
//
//   request body   <IndexSectionCursorFind ID="{...}" SectionID="TI"
//                      SectionDisplayLabel="" Direction="cdiForward"/>
//   answer         <IndexSectionCursorFindResult Found="true"/>
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexSectionCursorFind {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String cursorID;
        KelmarIdx::SectionSpec spec;
        KelmarNet::CursorDirectionEnum direction = KelmarNet::cdiForward;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    bool m_bFound = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexSectionCursorFind
} // namespace Responses
} // namespace KelmarNetSrv
