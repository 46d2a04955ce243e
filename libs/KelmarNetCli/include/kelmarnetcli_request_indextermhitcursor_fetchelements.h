// A batch of term hits from a term-hit cursor, each handed to the caller's inserter
// as soon as its element is read.
//
//   request body   <IndexTermHitCursorFetchElements ID="<cursor>" Direction="<cdi>"
//                   FetchMode="<cfm>" [Count="<n>"] [ReliableDescriptorsOnly="true"]/>
//                                          Count when 0 or more, the flag when set
//   response       <TermHits EdgeStatus="<ces>">
//                    <TermHit DocInfoID="<n>" BlockInfoID="<n>" ZoneID="<n>"
//                     [TermAdjacency="<n>"] DocKey="<key>" BlockKey="<key>"
//                     [DocTypeDescr="<text>"] [DisplayLabel="<text>"] [TermPath="<text>"]
//                     [Reliable="<bool>"]/>     TermAdjacency 0 and Reliable true when
//                                               absent
//                  </TermHits>             any number of hits; "TermHits" the root;
//                                          success once it has been read; hits
//                                          inserted before a failure stay
#pragma once

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_Hits.h>
#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Inserters.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexTermHitCursorFetchElements {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the inserter is the
// caller's and must outlive the request.
class Request : public ClientRequest
{
public:
    using Inserter = vosk::InserterT<const Holdwell::CoPtr<KelmarIdx::ITermHit>&>;

    // The inserter is emptied here.
    Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID, Inserter* pInserter,
            int count, KelmarNet::CursorFetchModeEnum fetchMode, KelmarNet::CursorDirectionEnum direction,
            bool reliableDescriptorsOnly);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    KelmarNet::CursorEdgeStatusEnum GetEdgeStatus() const { return m_EdgeStatus; }

private:
    friend class ResponseReaderImpl;
    const NetIndex* m_pIndex;
    Textura::StringT<char16_t> m_strCursorID;
    Inserter* m_pInserter;
    int m_nCount;
    KelmarNet::CursorFetchModeEnum m_FetchMode;
    KelmarNet::CursorDirectionEnum m_Direction;
    bool m_bReliableDescriptorsOnly;
    KelmarNet::CursorEdgeStatusEnum m_EdgeStatus = KelmarNet::cesUnknown;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::IndexTermHitCursorFetchElements
