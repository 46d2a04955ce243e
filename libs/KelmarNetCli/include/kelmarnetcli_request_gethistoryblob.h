// The snapshot of a document that belongs to a date.
//
//   request body   <GetHistoryBlob DocKey="<key>" Date="<date>"/>
//                  the date in the language of the table's definition set
//   response       <GetHistoryBlob Found="<bool>">   the root; "Found" required
//                    <Blob ID="<id>" .../>            only when found; a later one
//                  </GetHistoryBlob>                  replaces an earlier
//
// A "not found" answer completes without the success mark: Execute answers false,
// and GetResult is what the caller goes by.
#pragma once

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_interfaces.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::GetHistoryBlob {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const NetHistoryBlobTablePtr& table,
            const KelmarDef::DocKey& docKey, const Chronel::DateTime& date);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool GetResult() const { return m_bResult; }
    // Empty when not found.
    Holdwell::AutoPtr<KelmarDoc::HistoryBlob> GetBlob() const { return m_pBlob; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    NetHistoryBlobTablePtr m_pTable;
    KelmarDef::DocKey m_DocKey;
    Chronel::DateTime m_Date;
    Holdwell::AutoPtr<KelmarDoc::HistoryBlob> m_pBlob;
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

} // namespace KelmarNetCli::Requests::GetHistoryBlob
