// "GetDocument": a client opens a stored document by its key.
//
//   request body   <Document Key="DOC     00000007"/>
//   answer         <GetDocument DocumentStatus="dsUpdated">
//                    <kx:Document xmlns:kx="..." DocKey="...">...</kx:Document>
//                  </GetDocument>
//
// The document comes from the session's document service: the pooled object of the
// key while anybody holds it, else loaded and pooled, with the calling client's read
// right checked. A key that no document has answers code 5.
//
// Execute takes no lock of its own: the service finds a pooled document under the
// pool's mutex and loads one that is not pooled outside it, so the finds of different
// clients run side by side; the answer is written under the document's read lock.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>

namespace KelmarNetSrv {

class GetDocumentResponse : public AuthenticResponse
{
public:
    GetDocumentResponse(Server* server, NetClientTokenPtr token);
    ~GetDocumentResponse() override;

    // "!m_DocKey.IsEmpty()" and "!pClientToken.IsEmpty()" are asserted; an unknown
    // type part raises the document layer's unknown-definition error.
    void Execute() override;
    // "!m_pDocument.IsEmpty()" is asserted: only a response that executed is written.
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> GetDocument() const { return m_pDocument; }

private:
    KelmarDef::DocKey m_DocKey;
    // Keeps the pooled document alive until the answer is written and the response goes.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> m_pDocument;
};

// Reads "Document" with its "Key" into the response.
class GetDocumentRequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace KelmarNetSrv
