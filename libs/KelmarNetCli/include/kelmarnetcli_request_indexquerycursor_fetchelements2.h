// Collects a batch of the document hits a fetch task has read, each handed to the
// caller's inserter as soon as its element is read.
//
//   request body   <IndexQueryCursorFetchElements2 TaskID="<task id>" [Count="<n>"]/>
//                                           Count when 0 or more
//   response       <DocumentHits AtEnd="<bool>" TruncateStatus="tsTruncated|tsAllRequestedRange">
//                    <DocumentHit DocInfoID="<n>" [DocKey="<key>"] [BlockKey="<key>"]
//                     [DocTypeDescr="<text>"] [DisplayLabel="<text>"] [TermPath="<text>"]/>
//                  </DocumentHits>          any number of hits; "DocumentHits" the
//                                           root; success once it has been read; hits
//                                           inserted before a failure stay
#pragma once

#include <KelmarIdx_Enums.h>
#include <KelmarIdx_Hits.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Vexbind_COMID.h>
#include <vosk_Inserters.h>

namespace KelmarNetCli::Requests::IndexQueryCursorFetchElements2 {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the inserter is the
// caller's and must outlive the request.
class Request : public ClientRequest
{
public:
    using Inserter = vosk::InserterT<const Holdwell::CoPtr<KelmarIdx::IDocumentHit>&>;

    Request(const NetConnection* pConnection, const Vexbind::COMID& taskID, int count, Inserter* pInserter);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool IsAtEnd() const { return m_bAtEnd; }
    KelmarIdx::TruncateStatusEnum GetTruncateStatus() const { return m_TruncateStatus; }

private:
    friend class ResponseReaderImpl;
    Vexbind::COMID m_TaskID;
    int m_nCount;
    Inserter* m_pInserter;
    bool m_bAtEnd = false;
    KelmarIdx::TruncateStatusEnum m_TruncateStatus = KelmarIdx::tsAllRequestedRange;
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

} // namespace KelmarNetCli::Requests::IndexQueryCursorFetchElements2
