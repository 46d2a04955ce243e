// The four save requests: a client sends a whole document in the document XML format
// and the server saves it through its document service.
//
//   request types  "SaveDocument" (0), "SaveNewDocument" (1), "SavePropertyDocument" (2),
//                  "SaveNewPropertyDocument" (3); the property kinds read the document
//                  against the property definition set, the "New" kinds insert it
//   request body   <SaveDocument DocumentStatus="dsNew|dsUpdated|dsReviewed|dsPublished">
//                    <kx:Document ...>...</kx:Document>      exactly one
//                  </SaveDocument>
//   answer         nothing: the "Response" element stays empty (no key, no stamps)
//
// This module is the shape every request module of the server's document requests
// follows:
//
//   1. a response derived from AuthenticResponse, made by the request reader from the
//      server and the client token of the request (only logged-on clients get one),
//      keeping what the body said;
//   2. a body reader derived from RequestReaderImplBase over that response: element
//      and attribute names compare exactly; an unknown element raises
//      Markwell::ErrUnrecognizedElement, an unknown attribute ErrUnrecognizedAttribute,
//      a required attribute absent or empty ErrAttributeMissing, an enumeration text
//      its conversion rejects ErrInvalidAttributeValue; each accepted element is pushed
//      on the base's element stack as the last step of its start;
//   3. Execute asserts the client token and works through the session's services
//      inside a Tablora::ReserveConnectionForThread scope on the session's connection
//      provider;
//   4. the body writer is _DoWriteResponse (or DoWriteResponse); no result, no body;
//   5. failures are raised, never written: the server core answers them with their
//      code, else 4;
//   6. rights and locks are the services' to check, unless the module says otherwise.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_enums.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmldocreaderimpl.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>

#include <memory>

namespace KelmarNetSrv {
namespace Responses {
namespace SaveDocumentResponse {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // "!m_pDocument.IsEmpty()" without a document read; the document never enters
    // the session's pool. "!pClientToken.IsEmpty()" without a client. Then SaveDocument
    // under a connection reserved for the thread.
    void Execute() override;
    // Under the document's write lock: new or stored as the request type says (a
    // stored one marked changed, so that an unchanged copy is written all the same),
    // the status set, then the session's document service saves it in UTF-8. A
    // document that is not one of the SQL store raises "Could not cast from ...".
    virtual void SaveDocument();

    void SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet)
    {
        m_pDefinitionSet = definitionSet;
    }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetSaveDefinitionSet() const { return m_pDefinitionSet; }
    // Keeps the document with its definition and key.
    void SetDocument(const Holdwell::AutoPtr<KelmarDoc::PersistentDocument>& document);
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> GetDocument() const { return m_pDocument; }
    void SetIsNewDocument(bool isNew) { m_bIsNewDocument = isNew; }
    bool GetIsNewDocument() const { return m_bIsNewDocument; }
    void SetDocumentStatus(KelmarDoc::DocumentStatusEnum status) { m_DocumentStatus = status; }
    KelmarDoc::DocumentStatusEnum GetDocumentStatus() const { return m_DocumentStatus; }

protected:
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> m_pDocument;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_pDocumentDef;
    KelmarDef::DocKey m_DocKey;
    KelmarDoc::DocumentStatusEnum m_DocumentStatus = KelmarDoc::dsNew;
    bool m_bIsNewDocument = false;
};

// Reads "SaveDocument" with its "DocumentStatus", then hands everything to a nested
// document reader on the request's parser until the first document has ended. A
// second document reaches this reader again and fails as an unrecognised element.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;
    ~RequestReaderImpl() override;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoCharacters(const Markwell::XMLView& text) override;
    void DoStartDocument() override;
    void DoEndDocument() override;
    // The body of one document, as the parse reads it, built from the record.
    bool ReadRecorded(KelmarDoc::Private::XMLRecording& recording, std::size_t first,
                      std::size_t last) override;

private:
    Response& SaveResponse_();
    // A document reader for the body, bound to this reader.
    std::unique_ptr<KelmarDoc::XMLDocReaderImpl> NewDocReader_();
    void DocReader_OnGotDocument(KelmarDoc::XMLDocReaderImpl* reader, const KelmarDoc::DocumentPtr& document);

    // From the "SaveDocument" start tag until the first document has ended.
    std::unique_ptr<KelmarDoc::XMLDocReaderImpl> m_pDocReaderImpl;
};

} // namespace SaveDocumentResponse
} // namespace Responses
} // namespace KelmarNetSrv
