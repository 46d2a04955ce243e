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
//
// The answer is recorded first (KelmarDoc's recording of a parse, by bytes) and an
// answer of the plain successful shape, a "Response" of this request's id holding
// "GetDocument" and a document that builds without a report, is built from the record
// as the document reader of a text builds it. Everything else (an "Error", an
// envelope fault, a document the recording gives up on, a text that does not parse)
// is read by the parse that hands the elements on one by one, which makes every report
// at its place: both readings end in the same document and the same errors.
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
    // Whether the answer may be built from its record (on at construction); off, it is
    // always parsed element by element.
    void SetRecordedReading(bool recorded) { m_bRecordedReading = recorded; }
    bool GetRecordedReading() const { return m_bRecordedReading; }

    Holdwell::AutoPtr<Request> Self();

private:
    bool m_bWorkWithPoolAllowed = true;
    bool m_bRecordedReading = true;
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
    // Reads an answer of the plain successful shape from its record, as the parse would
    // through the response reader (already bound, BeforeRead done); false, with
    // nothing built, for any other answer, which the caller then parses.
    bool ReadRecorded(const char* data, int length, Markwell::XMLEncoding encoding);
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoCharacters(const Markwell::XMLView& text) override;
    void DoStartDocument() override;
    void DoEndDocument() override;

    void DocReaderImpl_OnGotDocument(KelmarDoc::XMLDocReaderImpl* sender,
                                     const KelmarDoc::DocumentPtr& document);

private:
    bool m_bDelegating = false;
    std::unique_ptr<KelmarDoc::XMLDocReaderImpl> m_pDocReader;
    KelmarDoc::DocumentStatusEnum m_DocumentStatus = KelmarDoc::DocumentStatusEnum(0);
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetDocument
