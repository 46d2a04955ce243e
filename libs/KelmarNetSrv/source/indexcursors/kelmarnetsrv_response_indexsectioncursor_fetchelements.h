// "IndexSectionCursorFetchElements": the sections from the cursor on, forward or
// backward; "cfmGet" moves the registered cursor behind the last one handed over,
// "cfmPeek" leaves it where it is.
//
//   request body   <IndexSectionCursorFetchElements ID="{...}" Direction="cdiForward"
//                      FetchMode="cfmGet" Count="10"/>
//   answer         <Sections EdgeStatus="cesAfterEdge">
//                      <Section ID="TI" DisplayLabel="Title" Count="12"/> ...
//                  </Sections>
//
// One answer holds at most the server's MaxElementsPerFetch sections, whatever the
// count asks (-1, the default, asks for all to the edge); the edge status says whether
// more remain.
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
namespace IndexSectionCursorFetchElements {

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
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>> m_Sections;
    KelmarNet::CursorEdgeStatusEnum m_EdgeStatus = KelmarNet::cesUnknown;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexSectionCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
