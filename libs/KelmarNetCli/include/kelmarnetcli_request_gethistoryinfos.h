// The snapshots of a document, each as its identifier and date, in the order the
// server lists them (by date, or reversed).
//
//   request body   <GetHistoryInfos DocKey="<key>" ReverseOrder="<true|false>"/>
//   response       <HistoryInfos ...>     the root; its attributes not looked at
//                    <Info ID="<id>" Date="<date>"/>   both required
//                    ...
//                  </HistoryInfos>
//
// The caller's inserter is emptied at the root and takes each Info as it is read;
// GetResult tells whether one was. An empty list succeeds with GetResult false.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_interfaces.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Inserters.h>

namespace KelmarNetCli::Requests::GetHistoryInfos {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using Inserter = vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>;

    // The inserter is the caller's and must outlive the request.
    Request(const NetConnection* pConnection, Inserter& inserter, const NetHistoryBlobTablePtr& table,
            const KelmarDef::DocKey& docKey, bool reverseOrder);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool GetResult() const { return m_bResult; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    NetHistoryBlobTablePtr m_pTable;
    KelmarDef::DocKey m_DocKey;
    bool m_bReverseOrder;
    Inserter* m_pInserter;
    bool m_bResult = false;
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
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetHistoryInfos
