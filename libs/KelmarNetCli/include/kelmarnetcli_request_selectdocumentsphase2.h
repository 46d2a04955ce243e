// Ends a document selection: tells the server that the client has fetched the
// selection task's result, and reads the fetched result file (not the server's
// answer) into documents, each handed to the inserter as soon as it is complete.
//
//   request body   <Task ID="<task id>"/>
//   response       not read; the result file instead:
//                  <Response RequestID="<this request's id>" Result="Success">
//                    <SelectDocuments>
//                      <AddDocument DocKey="<key>" DocumentStatus="<ds...>"
//                                   DocumentHasClients="<bool>" WarningMessage="<text>">
//                        the document in the document XML format
//                      </AddDocument>
//                      <SkipDocument DocKey="<key>"/>
//                    </SelectDocuments>
//                  </Response>
//                  "DocKey" required; "DocumentStatus" and "DocumentHasClients"
//                  required and converted; "WarningMessage" optional
//
// With adding to the pool allowed, a pooled document that is dirty or used outside
// the pool is handed on as it is (the server's copy skipped), a clean unused one
// takes the server's copy in place, and any other document is made new; without it
// every document is new and none carries insert information.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <Vexbind_COMID.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <cstddef>
#include <exception>
#include <memory>

namespace KelmarDoc {
class DocumentService;
class XMLDocReaderImpl;
} // namespace KelmarDoc

namespace KelmarNetCli::Requests::SelectDocumentsPhase2 {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>. The inserter is the
// caller's and outlives the request.
class Request : public ClientRequest
{
public:
    using WStr = Textura::StringT<char16_t>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using SessionPtr = Holdwell::AutoPtr<KelmarDoc::Session>;
    using NetDocumentPtr = Holdwell::AutoPtr<NetDocument>;

    // Asserts "!collectingTaskID.IsEmpty()", "!pDef.IsEmpty()", "!pSession.IsEmpty()".
    Request(const NetConnection* pConnection, KelmarDoc::DocumentInserter& inserter,
            const Vexbind::COMID& collectingTaskID, const DefinitionSetPtrC& pDef, const SessionPtr& pSession,
            bool allowAddToPool);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    // Reads the result file; the server's answer is passed over.
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The result file read; the temporary folder's "selectdocumentstmpfile.xml" unless
    // the caller names another.
    void SetResultFilePath(const WStr& path) { m_strResultFilePath = path; }
    // Whether the documents are built from a record of the file (on) or from its parse
    // alone; the results are the same.
    void SetRecordedReading(bool recorded) { m_bRecordedReading = recorded; }
    WStr GetResultFilePath() const;

    // One document to the inserter, or the abort error when it asks to stop.
    void InsertDocument(const NetDocumentPtr& pNetDocument, bool hasClients, const WStr& warningMessage);
    void SkipDocument(const WStr& strDocKey);

    KelmarDoc::DocumentInserter& GetInserter() const { return m_Inserter; }
    DefinitionSetPtrC GetDefinitionSet() const { return m_pDefinitionSet; }
    SessionPtr GetSession() const { return m_pSession; }
    bool GetAllowAddToPool() const { return m_bAllowAddToPool; }

    Holdwell::AutoPtr<Request> Self();

private:
    KelmarDoc::DocumentInserter& m_Inserter;
    Vexbind::COMID m_CollectingTaskID;
    DefinitionSetPtrC m_pDefinitionSet;
    SessionPtr m_pSession;
    bool m_bAllowAddToPool;
    WStr m_strResultFilePath;
    bool m_bTerminated = false; // the inserter asked to stop during the reading
    bool m_bRecordedReading = true;

public:
    bool Terminated() const { return m_bTerminated; }
};

using RequestPtr = Holdwell::AutoPtr<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl();
    explicit ResponseReaderImpl(XMLResponseReader* reader);
    ~ResponseReaderImpl() override;

    RequestPtr GetRequest();

    void DoCharacters(const Markwell::XMLView& text) override;
    void DoEndDocument() override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoStartDocument() override;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void BeforeRead() override;

    // Builds and hands on the documents of the result file from a record of it, as its
    // parse would have, and answers true; or answers false at the first child of the
    // selection whose handling needs the parse at its place (an error, a warning, a
    // shape the record does not show), with `resumeAt` that child's number and
    // `failure` what its hand-over raised, if it raised. The children before it are
    // handed on: the parse that follows passes them over (ResumeAt).
    bool ReadRecorded(const Textura::StringT<char16_t>& path, std::size_t& resumeAt,
                      std::exception_ptr& failure);
    // The next parse passes over the first `child` children of the selection and, when
    // `failure` is set, raises it at the hand-over of the next one in place of it.
    void ResumeAt(std::size_t child, std::exception_ptr failure)
    {
        m_nResumeAt = child;
        m_Replay = std::move(failure);
    }

private:
    enum class Mode
    {
        Own,      // the answer's own elements
        Document, // every event to the document reader
        Skipping, // events dropped until the document's element ends
    };

    // The document being built, write-locked and inside its update bracket from its
    // start to its end (or the end of the read), as the document library's own read of
    // one document holds its target: each added child then marks the document changed
    // instead of making a message for the broadcaster, which the document reader's
    // lock drops anyway.
    class TargetBracket
    {
    public:
        TargetBracket() = default;
        ~TargetBracket();
        TargetBracket(const TargetBracket&) = delete;
        TargetBracket& operator=(const TargetBracket&) = delete;

        void Open(const KelmarDoc::DocumentPtr& document);
        // Ends the update (the document's one changed message, when it has changed and
        // is heard) and the lock; nothing when none is open.
        void Close();

    private:
        KelmarDoc::DocumentPtr m_pDocument;
        std::unique_ptr<KelmarDoc::Document::WriteLock> m_pLock;
    };

    // What an "AddDocument" start says.
    struct AddDocument
    {
        Textura::StringT<char16_t> key;
        KelmarDoc::DocumentStatusEnum status = KelmarDoc::DocumentStatusEnum(0);
        bool hasClients = false;
        Textura::StringT<char16_t> message;
    };

    void StartAddDocument(const Markwell::XMLView& qName, const Markwell::XMLElementAttributes& attributes);
    // Readies the document's target, or hands a pooled copy in use on and skips.
    void BeginAddDocument_(const AddDocument& add);
    // A hand-over to the request; a failure to replay is raised in its place.
    template <class Handing>
    void Hand_(Handing&& handing);
    // Clears what was kept of the document and readies the document reader for the next.
    void EndDocument_();
    void DocReader_OnGotDocument(KelmarDoc::XMLDocReaderImpl*, const KelmarDoc::DocumentPtr& document);

    // Before the document reader, which lets its target go first when the read fails.
    TargetBracket m_TargetBracket;
    std::unique_ptr<KelmarDoc::XMLDocReaderImpl> m_pDocReader;
    KelmarDoc::DocumentStatusEnum m_DocumentStatus = KelmarDoc::DocumentStatusEnum(0);
    bool m_bHasClients = false;
    Textura::StringT<char16_t> m_strWarningMessage;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> m_pDocumentService;
    Mode m_Mode = Mode::Own;
    // Children of the selection already handed on from a record, and the failure of
    // the next one's hand-over (ResumeAt).
    std::size_t m_nResumeAt = 0;
    std::size_t m_nChild = 0;
    std::exception_ptr m_Replay;
    bool m_bHanded = false; // a hand-over was begun (since ReadRecorded cleared it)
    // The document reader's target where the record stopped, for the parse's reader.
    KelmarDoc::DocumentPtr m_pResumeTarget;
    // From a record, a document built is kept here and handed on after the build.
    bool m_bFromRecording = false;
    KelmarDoc::DocumentPtr m_pBuilt;
};

} // namespace KelmarNetCli::Requests::SelectDocumentsPhase2
