// One snapshot by its identifier.
//
//   request body   <FindHistoryBlobByID BaseTableName="<BASE>" ID="<id>"/>
//   response       <FindHistoryBlobByID Found="<bool>">  the root; "Found" required
//                    <Blob DocKey="<key>" .../>           only when found; "DocKey" in
//                  </FindHistoryBlobByID>                 place of "ID", "OwnerID"
//                                                         required
//
// A "not found" answer completes without the success mark, as GetHistoryBlob's.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::FindHistoryBlobByID {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const NetHistoryBlobTablePtr& table, const Vexbind::COMID& id);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool GetResult() const { return m_bResult; }
    // Empty when not found.
    NetHistoryBlobPtr GetBlob() const { return m_pBlob; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    NetHistoryBlobTablePtr m_pTable;
    Vexbind::COMID m_ID;
    NetHistoryBlobPtr m_pBlob;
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
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::FindHistoryBlobByID
