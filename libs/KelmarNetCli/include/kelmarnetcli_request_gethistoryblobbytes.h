// The stored bytes of one snapshot (the document's XML, compressed or plain).
//
//   request body   <GetHistoryBlobBytes BaseTableName="<BASE>" ID="<id>"/>
//   response       <GetHistoryBlobBytes Found="<bool>">  the root; "Found" required
//                    <Bytes Value="<hex>"/>               only when found; "Value"
//                  </GetHistoryBlobBytes>                 required, two digits a byte
//
// The bytes go to the caller's array, which a "not found" answer leaves untouched
// and a later "Bytes" fills anew.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::GetHistoryBlobBytes {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    // The array is the caller's and must outlive the request.
    Request(const NetConnection* pConnection, const NetHistoryBlobTablePtrC& table, const Vexbind::COMID& id,
            vosk::ArrayT<unsigned char>& bytes);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool GetResult() const { return m_bResult; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    NetHistoryBlobTablePtrC m_pTable;
    Vexbind::COMID m_ID;
    vosk::ArrayT<unsigned char>* m_pBytes;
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

} // namespace KelmarNetCli::Requests::GetHistoryBlobBytes
