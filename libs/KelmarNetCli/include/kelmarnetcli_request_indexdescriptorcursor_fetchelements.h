// A batch of descriptors from a descriptor cursor, made into descriptor proxies and
// handed to the caller's inserter in the answer's order while the answer is read.
//
//   request body   <IndexDescriptorCursorFetchElements ID="<cursor>" Direction="<cdi>"
//                   FetchMode="<cfm>" [Count="<n>"] [ReliableDescriptorsOnly="true"]
//                   [Filter="<text>"]/>       Count when 0 or more, the flag when set,
//                                             Filter when not empty
//   response       <Descriptors SectionID="<id>" [SectionDisplayLabel="<label>"]
//                   [ParentDescriptorID="<n>"] EdgeStatus="<ces>">
//                    <Descriptor TermType="<type>" [TermValue="<term>"] DescriptorID="<n>"
//                     [TermHitCount="<n>"] [NestedDescriptorCount="<n>"]
//                     [Reliable="<bool>"]/>         any number
//                  </Descriptors>
//                  success once "Descriptors" has been read; descriptors inserted
//                  before a failure stay with the caller
//
// An answer laid out exactly as the server writes it is taken without the XML parser,
// with the same results; any other goes to the parser.
#pragma once

#include <KelmarDef_Enums.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

#include <memory>

namespace KelmarNetCli {
class NetIndex;
class NetIndexDescriptorBatch;
} // namespace KelmarNetCli

namespace KelmarNetCli::Requests::IndexDescriptorCursorFetchElements {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;

    using Inserter = vosk::InserterT<const Holdwell::CoPtr<KelmarIdx::IDescriptor>&>;

    // The inserter is the caller's, emptied here, and must outlive the request.
    Request(const NetIndex* pIndex, const String& cursorID, Inserter* pInserter, int count,
            KelmarNet::CursorFetchModeEnum fetchMode, KelmarNet::CursorDirectionEnum direction,
            bool reliableDescriptorsOnly);
    Request(const NetIndex* pIndex, const String& cursorID, Inserter* pInserter, int count,
            KelmarNet::CursorFetchModeEnum fetchMode, KelmarNet::CursorDirectionEnum direction,
            bool reliableDescriptorsOnly, const String& filter);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    KelmarNet::CursorEdgeStatusEnum GetEdgeStatus() const { return m_EdgeStatus; }

    // Every answer through the parser (for comparing the two readings).
    void SetParserOnly(bool parserOnly) { m_bParserOnly = parserOnly; }
    // Whether the last answer was taken without the parser.
    bool WasReadWithoutParser() const { return m_bReadWithoutParser; }

private:
    friend class ResponseReaderImpl;
    // What either reading does with "Descriptors": the definition of the section's
    // term units into `indexSection`, and the edge status.
    void BeginAnswer(const String& sectionID, KelmarNet::CursorEdgeStatusEnum edge,
                     Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection);
    // What either reading does with a "Descriptor": its proxy, handed to the inserter.
    void AddDescriptor(const std::shared_ptr<const NetIndexDescriptorBatch>& batch,
                       const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection, int id,
                       const String& term, KelmarDef::FieldTypeEnum type, int termHitCount,
                       int nestedDescriptorCount, bool reliable);

    const NetIndex* m_pIndex;
    String m_strCursorID;
    Inserter* m_pInserter;
    int m_nCount;
    KelmarNet::CursorFetchModeEnum m_FetchMode;
    KelmarNet::CursorDirectionEnum m_Direction;
    bool m_bReliableDescriptorsOnly;
    String m_strFilter;
    KelmarNet::CursorEdgeStatusEnum m_EdgeStatus = KelmarNet::cesUnknown;
    bool m_bParserOnly = false;
    bool m_bReadWithoutParser = false;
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

private:
    // From "Descriptors", for every "Descriptor" inside it: the request (which outlives
    // its reader), the section's definition of their term units and what the answer's
    // descriptors share.
    Holdwell::AutoPtrC<KelmarDef::IndexSection> m_pIndexSection;
    Request* m_pRequest = nullptr;
    std::shared_ptr<const NetIndexDescriptorBatch> m_pBatch;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorFetchElements
