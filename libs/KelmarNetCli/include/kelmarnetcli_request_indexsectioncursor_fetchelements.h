// A batch of sections from a section cursor, each made into a section object over the
// request's index and handed to the caller's inserter as soon as it is read.
//
//   request body   <IndexSectionCursorFetchElements ID="<cursor>" Direction="<cdi>"
//                   FetchMode="<cfm>" [Count="<n>"]/>      Count when 0 or more
//   response       <Sections EdgeStatus="<ces>">
//                    <Section ID="<id>" [DisplayLabel="<label>"] [Count="<n>"]/>
//                  </Sections>             any number of sections; "Sections" the
//                                          root; success once it has been read;
//                                          sections inserted before a failure stay
#pragma once

#include <KelmarIdx_IndexInterfaces.h>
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

namespace KelmarNetCli::Requests::IndexSectionCursorFetchElements {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index and the
// inserter must outlive the request.
class Request : public ClientRequest
{
public:
    using Inserter = vosk::InserterT<const Holdwell::CoPtr<KelmarIdx::ISection>&>;

    // The inserter is the caller's, emptied here.
    Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID, Inserter* pInserter,
            int count, KelmarNet::CursorFetchModeEnum fetchMode, KelmarNet::CursorDirectionEnum direction);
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
    KelmarNet::CursorDirectionEnum m_Direction;
    KelmarNet::CursorFetchModeEnum m_FetchMode;
    int m_nCount;
    Inserter* m_pInserter;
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

} // namespace KelmarNetCli::Requests::IndexSectionCursorFetchElements
