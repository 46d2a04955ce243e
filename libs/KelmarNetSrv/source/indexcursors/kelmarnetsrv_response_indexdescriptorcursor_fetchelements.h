// "IndexDescriptorCursorFetchElements": descriptors from a registered cursor's place
// onwards (or backwards), moving it ("cfmGet") or not ("cfmPeek", on a private clone).
//
//   request body   <IndexDescriptorCursorFetchElements ID="{...}" Direction="cdiForward"
//                      FetchMode="cfmGet" Count="100" ReliableDescriptorsOnly="false"
//                      Filter=""/>
//   answer         <Descriptors SectionID="TI" SectionDisplayLabel="Titel"
//                      ParentDescriptorID="7" EdgeStatus="cesBeforeEdge">
//                    <Descriptor TermType="ttText" TermValue="river" DescriptorID="9"
//                        NestedDescriptorCount="3" TermHitCount="2" Reliable="false"/>
//                  </Descriptors>
//
// "ParentDescriptorID" stands only for a nested cursor, "NestedDescriptorCount" and
// "TermHitCount" only when not 0, "Reliable" only for an unreliable descriptor. The
// edge status is the end's after a forward fetch, the start's after a backward one.
// One answer holds at most the server's MaxElementsPerFetch descriptors, a missing or
// negative "Count" included; its edge status then tells that more remain.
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
namespace IndexDescriptorCursorFetchElements {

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
    KelmarIdx::DescriptorLocation m_Location;
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> m_Descriptors;
    KelmarNet::CursorEdgeStatusEnum m_EdgeStatus = KelmarNet::cesUnknown;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexDescriptorCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
