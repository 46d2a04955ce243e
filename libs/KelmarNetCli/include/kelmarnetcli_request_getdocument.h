// Loading a stored document into a document the caller gives.
//
//   request body   <Document Key="<key>"/>
//   response       <GetDocument DocumentStatus="<dsNew|dsUpdated|dsReviewed|dsPublished>">
//                    one document in the document XML format
//                  </GetDocument>
//
// The document reader builds the document into the target, in the target's session
// and against the request's definition set; the status from the answer is set on it
// without changing whether it counts as modified. With the pool flag (on at
// construction) the read document goes through the session's document pool, and the
// session must not pool a document of the target's key already.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <memory>

namespace KelmarDoc {
class XMLDocReaderImpl;
}

namespace KelmarNetCli::Requests::GetDocument {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using DocumentPtr = Holdwell::AutoPtr<KelmarDoc::PersistentDocument>;

    // Asserts "!pDef.IsEmpty()".
    Request(const NetConnection* pConnection, const DefinitionSetPtrC& pDef);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    // Asserts "!m_DocKey.IsEmpty()".
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // Asserts "!docKey.IsEmpty()".
    void SetDocKey(const DocKey& docKey);
    void SetTargetDocument(const DocumentPtr& pDoc) { m_pTargetDocument = pDoc; }
    void SetWorkWithPoolAllowed(bool allowed) { m_bWorkWithPoolAllowed = allowed; }
    bool GetWorkWithPoolAllowed() const { return m_bWorkWithPoolAllowed; }
    DocKey GetDocKey() const { return m_DocKey; }
    DocumentPtr GetTargetDocument() const { return m_pTargetDocument; }
    DefinitionSetPtrC GetDefinitionSet() const { return m_pDefinitionSet; }

    Holdwell::AutoPtr<Request> Self();

private:
    bool m_bWorkWithPoolAllowed = true;
    DocKey m_DocKey;
    DocumentPtr m_pTargetDocument;
    DefinitionSetPtrC m_pDefinitionSet;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl();
    explicit ResponseReaderImpl(XMLResponseReader* reader);
    ~ResponseReaderImpl() override;

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;

    // Makes the document reader for the request's target (asserts "!pDoc.IsEmpty()"
    // and, with the pool flag, that the session pools no document of its key).
    void BeforeRead() override;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoCharacters(const Markwell::XMLView& text) override;
    void DoStartDocument() override;
    void DoEndDocument() override;

    void DocReaderImpl_OnGotDocument(KelmarDoc::XMLDocReaderImpl* sender, const KelmarDoc::DocumentPtr& document);

private:
    bool m_bDelegating = false;
    std::unique_ptr<KelmarDoc::XMLDocReaderImpl> m_pDocReader;
    KelmarDoc::DocumentStatusEnum m_DocumentStatus = KelmarDoc::DocumentStatusEnum(0);
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetDocument
