// The status of one stored document.
//
//   request body   <GetDocumentStatus DocKey="<key>"/>
//   response       <DocumentStatus Value="<dsNew|dsUpdated|dsReviewed|dsPublished>"/>
//                  "Value" required, one of the four texts
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::GetDocumentStatus {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    // The key is the only input; the status fields start from their member initialisers.
    Request(const NetConnection* pConnection, const DocKey& docKey);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // dsNew (0) until an answer gave a status.
    KelmarDoc::DocumentStatusEnum GetStatus() const { return m_Status; }
    // GetStatus alone can't tell an answered dsNew from the initial value, as both are 0, so ask
    // this first.
    bool IsStatusReceived() const { return m_bStatusReceived; }

    Holdwell::AutoPtr<Request> Self();

private:
    // Lets the reader below store into the private fields, which have no setters; it must stay in
    // this namespace for the name to match.
    friend class ResponseReaderImpl;
    DocKey m_DocKey;
    KelmarDoc::DocumentStatusEnum m_Status = KelmarDoc::dsNew;
    // None of the four statuses means "no answer", so code that stores m_Status has to set this as
    // well.
    bool m_bStatusReceived = false;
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
    // Through a const reader the request can only be read; storing a status takes the overload
    // above.
    RequestPtrC GetRequest() const;
    // The status arrives as an attribute of a single element, so the start event carries the whole
    // answer and no DoEndElement override is declared.
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetDocumentStatus
