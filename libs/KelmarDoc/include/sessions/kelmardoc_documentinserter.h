// Document inserters: the receivers into which the producers of document selections
// (the back ends' document services, the network client, the server's selection
// task) pour their results. A producer never returns a collection; it is handed an
// inserter owned by its caller and keeps to this order, which the inserter does not
// enforce:
//
//   Reset()                      before the first document of a selection
//   Alloc(n)                     how many documents follow (an empty selection: Alloc(0))
//   per document:
//     TerminateRequested()       true: stop
//     BytesLoaded(bytes)         optional
//     Add(doc, info) or Skip(reason)
//   PreliminaryStageProgress     while a stage before any document runs
//
// `info` is null or a DocumentInsertWarningInfo; information of any other class is
// ignored. The event handlers are public members, empty after construction and
// assigned by the inserter's owner; the sender comes first. The documents the
// handlers receive are the ones passed to Add, seen as documents. An error raised by
// a handler or a writer leaves Add at once: the document is not counted and the
// later events of that call are not raised. No inserter takes a lock; a producer
// calls one inserter from one thread at a time.
//
// The concrete inserters count their references with Loomer::MTRefObject (the last
// constructor argument is its thread-safety flag); they live on their owner's stack
// or in Holdwell::AutoObjectBase.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_documentinsertinfo.h>
#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Holdwell_RefPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_String.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>

namespace KelmarDoc {

class XMLDocWriter;

class DocumentInserter : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using DocumentInfoPtr = Holdwell::CoPtr<IDocumentInsertInfo>;

    virtual ~DocumentInserter() = default;

    virtual void Add(PersistentDocumentPtr document, DocumentInfoPtr info) = 0;
    virtual void Alloc(int count) = 0;
    // Nothing by default.
    virtual void BytesLoaded(int bytes);
    virtual void Reset() = 0;
    // Raises OnDocumentSkipped when assigned.
    virtual void Skip(const String& reason) const;

    // Raises OnPreliminaryProgress when assigned.
    void PreliminaryStageProgress(int minimum, int maximum, int current) const;
    // False unless an OnQueryTerminateStatus handler sets the flag it is given.
    bool TerminateRequested() const;

    vosk::ClosureT<void(const DocumentInserter*, const String&)> OnDocumentSkipped;
    vosk::ClosureT<void(const DocumentInserter*, int, int, int)> OnPreliminaryProgress;
    vosk::ClosureT<void(const DocumentInserter*, bool&)> OnQueryTerminateStatus;
};

// Into the caller's array, which outlives the inserter. Add stores at the next index
// (growing the array to index + 1 when needed) and reports the array's count, which
// after Alloc(n) stays n while fewer than n documents have arrived. Alloc sets the
// count (vosk::ArrayT::SetCount); Reset only starts the index at 0 again.
class DocumentArrayInserter : public Loomer::MTRefObject, public DocumentInserter
{
public:
    using DocumentArray = vosk::ArrayT<PersistentDocumentPtr>;

    DocumentArrayInserter(DocumentArray& target, bool threadSafe);
    ~DocumentArrayInserter() override;

    void Add(PersistentDocumentPtr document, DocumentInfoPtr info) override;
    void Alloc(int count) override;
    void Reset() override;

    vosk::ClosureT<void(DocumentArrayInserter*, int)> OnProgress;

private:
    DocumentArray& m_Target;
    int m_nNextIndex = 0;
};

// Into the caller's pointer: the last document added wins; Reset empties it.
class SingleDocumentInserter : public Loomer::MTRefObject, public DocumentInserter
{
public:
    SingleDocumentInserter(PersistentDocumentPtr& target, bool threadSafe);
    ~SingleDocumentInserter() override;

    void Add(PersistentDocumentPtr document, DocumentInfoPtr info) override;
    void Alloc(int count) override;
    void Reset() override;

private:
    PersistentDocumentPtr& m_Target;
};

// Into a UTF-8 file of the document XML format, without a byte order mark. The
// writing phase runs from construction (which calls BeginWrite) to EndWrite or the
// destructor; BeginWrite again after EndWrite creates the file anew. With the
// envelope flag the file opens with the XML declaration and the format's opening and
// closes with its closing; without it the file holds the bare document elements and
// whatever the handlers write. Per accepted document:
//
//   OnAcceptDocument   may reject it: then Skip(key text), no write events
//   OnBeforeWriteDocument
//   OnWarning          when the information is a warning
//   the document element
//   OnAfterWriteDocument
//   OnProgress         the written count, for a rejected document too
//
// so that handlers can open an element of their own, give it attributes and close
// it around the document, through GetXMLStream.
class DocumentFileInserter : public Loomer::MTRefObject, public DocumentInserter
{
public:
    // Raises the stream's system error when the file cannot be created.
    DocumentFileInserter(const String& fileName, bool envelope, bool threadSafe);
    // Ends the writing phase; its errors are swallowed.
    ~DocumentFileInserter() override;

    void Add(PersistentDocumentPtr document, DocumentInfoPtr info) override;
    void Alloc(int count) override;
    // The written count goes back to 0; the file stays as it is.
    void Reset() override;

    // A new reference; asserts "!m_pXMLStream.IsEmpty()" outside the writing phase.
    Holdwell::RefPtr<Markwell::XMLWriteStream> GetXMLStream() const;
    void BeginWrite();
    // Closes the format (with the envelope) and the file; nothing outside the writing
    // phase. The file is closed also when closing the format fails.
    void EndWrite();
    // Takes effect on the open file at once and on every later one.
    void SetIgnoreIndents(bool value);

    vosk::ClosureT<void(DocumentFileInserter*, int)> OnProgress;
    vosk::ClosureT<void(DocumentFileInserter*, const DocumentPtr&, bool&)> OnAcceptDocument;
    vosk::ClosureT<void(DocumentFileInserter*, const DocumentPtr&)> OnBeforeWriteDocument;
    vosk::ClosureT<void(DocumentFileInserter*, const DocumentPtr&)> OnAfterWriteDocument;
    vosk::ClosureT<void(DocumentFileInserter*, const String&)> OnWarning;

private:
    String m_strFileName;
    bool m_bIgnoreIndents = false;
    const bool m_bEnvelope;
    int m_nWrittenCount = 0;
    Holdwell::RefPtr<Markwell::XMLWriteStream> m_pXMLStream;
    Holdwell::AutoPtr<XMLDocWriter> m_pDocWriter;
};

// To a handler: OnWarning (for a warning) and then OnAddDocument, both only when
// OnAddDocument is assigned. Every Add counts, with or without handlers. Its count of
// references is always thread-safe.
class DelegatingDocumentInserter : public Loomer::MTRefObject, public DocumentInserter
{
public:
    DelegatingDocumentInserter();
    ~DelegatingDocumentInserter() override;

    void Add(PersistentDocumentPtr document, DocumentInfoPtr info) override;
    void Alloc(int count) override;
    // The count goes back to 0.
    void Reset() override;

    int Count() const { return m_nCount; }

    vosk::ClosureT<void(DelegatingDocumentInserter*, const DocumentPtr&)> OnAddDocument;
    vosk::ClosureT<void(DelegatingDocumentInserter*, const String&)> OnWarning;

private:
    int m_nCount = 0;
};

} // namespace KelmarDoc
