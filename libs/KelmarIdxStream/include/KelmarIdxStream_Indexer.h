// The indexers: what puts whole documents into an index.
//
// IndexerBase holds the index, the four counts and the events a caller follows the
// work through; Indexer is the concrete one over a term inserter. Per document
// Indexer::IndexDocument
//
//   1. asks OnBeforeIndexDocument (a cleared flag only counts the document skipped),
//   2. configures the term inserter (word sets, synonyms, its progress events),
//   3. asks OnQueryIndexClone and works on a clone when told so,
//   4. locks the working document's two broadcasters and its dirty state, creates
//      the hierarchical fields when the term inserter wants them,
//   5. resolves the references of a persistent document through its session's
//      IDocumentReferenceService (not while candidates are built), collecting the
//      fields whose reference is broken when the set has the section "keymiss",
//   6. inside the index's update bracket and one transaction lets the document pour
//      its terms into the term inserter, adds one "keymiss" term ("<tag ID> <plain
//      value>") per broken reference when the index definition has that section,
//      and commits,
//   7. and on every path removes the hierarchical fields, unlocks the dirty state and
//      both broadcasters (dropping what they held back).
//
// Only a call that succeeds adds to the counts. IndexDocumentInserter is the
// document inserter of bulk loads over an indexer.
//
// An indexer is driven by one thread at a time and takes no lock.
#pragma once

#include "KelmarIdxStream_Index.h"
#include "KelmarIdxStream_IndexTermInserter.h"

#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <vosk_Closures.h>

#include <cstdint>
#include <vector>

namespace KelmarIdxStream {

class IndexerBase : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using DocumentPtrC = Holdwell::AutoPtrC<KelmarDoc::Document>;
    using FieldPtrC = Holdwell::AutoPtrC<KelmarDoc::Field>;

    // Every event has the indexer as its sender; an unset one does nothing.
    vosk::ClosureT<void(IndexerBase*, std::int64_t, std::int64_t, std::int64_t)> OnProgress;
    vosk::ClosureT<void(IndexerBase*, std::int32_t)> OnDocPointerProgress;
    vosk::ClosureT<void(IndexerBase*, std::int32_t)> OnTermProgress;
    vosk::ClosureT<void(IndexerBase*, std::int32_t, std::int32_t, const String&, const String&)>
        OnErrorDetailed;
    vosk::ClosureT<void(IndexerBase*, const String&, const String&)> OnError;
    // The flag arrives true; clearing it skips the document.
    vosk::ClosureT<void(IndexerBase*, DocumentPtrC, bool&)> OnBeforeIndexDocument;
    // The flag arrives false; setting it indexes a clone instead of the document.
    vosk::ClosureT<void(IndexerBase*, const KelmarDef::DocKey&, bool&)> OnQueryIndexClone;

    IndexerBase() = default;
    virtual ~IndexerBase() = default;
    IndexerBase(const IndexerBase&) = delete;
    IndexerBase& operator=(const IndexerBase&) = delete;

    virtual void IndexDocument(DocumentPtrC document) = 0;
    virtual void IndexField(FieldPtrC field, KelmarDoc::Field::GetIndexTermModeEnum mode,
                            std::int32_t offset) = 0;
    // All four counts back to 0.
    virtual void Reset();
    virtual void SetIndex(const IndexPtr& index) { m_pIndex = index; }

    const IndexPtr& GetIndex() const { return m_pIndex; }
    std::int32_t GetDocPointerCount() const { return m_nDocPointerCount; }
    std::int32_t GetTermCount() const { return m_nTermCount; }
    // Those OnBeforeIndexDocument refused and those a bulk load skipped.
    std::int32_t GetSkippedDocumentsCount() const { return m_nSkippedDocumentsCount; }
    // Documents a bulk load handed on; IndexDocument itself does not count them.
    std::int32_t GetIndexedDocumentsCount() const { return m_nIndexedDocumentsCount; }
    void AddSkippedDocument() { ++m_nSkippedDocumentsCount; }
    void AddIndexedDocument() { ++m_nIndexedDocumentsCount; }

    // Only stored: indexing reads the term inserter's own flag.
    void SetIndexHierarchicalFields(bool index) { m_bIndexHierarchicalFields = index; }
    bool GetIndexHierarchicalFields() const { return m_bIndexHierarchicalFields; }
    // The files DeleteIndexFiles deletes; empty (nothing deleted) unless set.
    void SetIndexBaseFileName(const String& name) { m_IndexBaseFileName = name; }

    // Index::RemoveDocument on the index (the null-pointer error without one).
    void UnindexDocument(const KelmarDef::DocKey& key);
    void DeleteIndexFiles();

    void DoProgress(std::int64_t a, std::int64_t b, std::int64_t c) { OnProgress(this, a, b, c); }
    void DoError(const String& a, const String& b) { OnError(this, a, b); }
    void DoError(std::int32_t a, std::int32_t b, const String& c, const String& d)
    {
        OnErrorDetailed(this, a, b, c, d);
    }

protected:
    void AddCounts(std::int32_t docPointers, std::int32_t terms)
    {
        m_nDocPointerCount += docPointers;
        m_nTermCount += terms;
    }

private:
    String m_IndexBaseFileName;
    IndexPtr m_pIndex;
    std::int32_t m_nDocPointerCount = 0;
    std::int32_t m_nTermCount = 0;
    std::int32_t m_nSkippedDocumentsCount = 0;
    std::int32_t m_nIndexedDocumentsCount = 0;
    bool m_bIndexHierarchicalFields = false;
};

class Indexer : public IndexerBase
{
public:
    using WordSetPtrC = IndexTermInserter::WordSetPtrC;

    // An empty term inserter fails the assertion "!pIndexTermInserter.IsEmpty()".
    explicit Indexer(const IndexTermInserterPtr& pIndexTermInserter);
    // Gives a reference service it took its caching setting back.
    ~Indexer() override;

    // Also the term inserter's index.
    void SetIndex(const IndexPtr& index) override;
    void IndexDocument(DocumentPtrC document) override;
    void IndexField(FieldPtrC field, KelmarDoc::Field::GetIndexTermModeEnum mode,
                    std::int32_t offset) override;

    // Handed to the term inserter again before every document and field.
    void SetPositiveWords(const WordSetPtrC& words) { m_pPositiveWords = words; }
    const WordSetPtrC& GetPositiveWords() const { return m_pPositiveWords; }
    void SetStopWords(WordSetPtrC words) { m_pStopWords = words; }
    const WordSetPtrC& GetStopWords() const { return m_pStopWords; }
    void SetSynonyms(const KelmarIdx::SynonymSetPtrC& synonyms) { m_pSynonyms = synonyms; }
    const KelmarIdx::SynonymSetPtrC& GetSynonyms() const { return m_pSynonyms; }
    const IndexTermInserterPtr& GetIndexTermInserter() const { return m_pIndexTermInserter; }

    // What the reference service calls for a reference it cannot resolve.
    void Document_GotBrokenReference(DocumentPtrC document, FieldPtrC field);
    void IndexTermInserter_DocPointerProgress(IndexTermInserter* sender, std::int32_t count);
    void IndexTermInserter_TermProgress(IndexTermInserter* sender, std::int32_t count);
    virtual void DoTermProgress(std::int32_t count);

private:
    void ConfigureTermInserter();
    // Closes a processing bracket a failed walk left open, dropping its errors.
    void CloseProcessing();
    // The "keymiss" section of the document's set, when the term inserter's index
    // definition has it as well; empty otherwise.
    Holdwell::AutoPtrC<KelmarDef::IndexSection> KeyMissSection(const DocumentPtrC& document) const;
    // Resolves the references of the working document through its session's reference
    // service, collecting the broken ones where its set has the "keymiss" section.
    void ResolveReferences(const DocumentPtrC& document, const Holdwell::AutoPtr<KelmarDoc::Document>& working);
    void AddKeyMissTerms(const Holdwell::AutoPtr<KelmarDoc::Document>& working,
                         const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);
    // The reference service's callback, in its argument order.
    void BrokenReference(FieldPtrC field, DocumentPtrC document);

    IndexTermInserterPtr m_pIndexTermInserter;
    WordSetPtrC m_pPositiveWords;
    KelmarIdx::SynonymSetPtrC m_pSynonyms;
    WordSetPtrC m_pStopWords;
    std::vector<FieldPtrC> m_BrokenReferences;
    Holdwell::CoPtr<KelmarDoc::IDocumentReferenceService> m_pReferenceService;
    bool m_bSavedCachingEnabled = false;
};

using IndexerPtr = Holdwell::AutoPtr<IndexerBase>;

// Hands every document of a bulk load to an indexer. In incremental mode only
// documents that need it are indexed: dirty ones, those changed after the index's
// stamp for their definition (no stamp counts as changed), and those neither in a
// key-range set of the index nor known to it; the others only count. The counts
// live in the indexer. An error for one document goes to OnAddError when it is set
// and the load goes on; a user cancel always reaches the caller.
class IndexDocumentInserter : public KelmarDoc::DocumentInserter
{
public:
    using PersistentDocumentPtr = KelmarDoc::PersistentDocumentPtr;
    using String = Textura::StringT<char16_t>;

    IndexDocumentInserter(IndexerPtr indexer, bool incremental);
    ~IndexDocumentInserter() override;

    void Add(PersistentDocumentPtr document, DocumentInfoPtr info) override;
    virtual void Add_(PersistentDocumentPtr document, DocumentInfoPtr info);
    void Alloc(int) override {}
    void BytesLoaded(int bytes) override { OnBytesLoaded(this, bytes); }
    void Reset() override {}
    // Counts the document skipped, then raises OnDocumentSkipped.
    void Skip(const String& reason) const override;

    // In incremental mode the index collects its time stamps until the outermost
    // bracket closes, so that every document compares against the stamps from
    // before the load.
    void BeginProcessing();
    void EndProcessing();

    std::int32_t GetNumberOfDocumentsIndexed() const;
    std::int32_t GetSkippedDocumentsCount() const;

    vosk::ClosureT<void(IndexDocumentInserter*, std::int32_t)> OnBytesLoaded;
    vosk::ClosureT<void(IndexDocumentInserter*, PersistentDocumentPtr)> OnBeforeAddDocument;
    vosk::ClosureT<void(IndexDocumentInserter*, PersistentDocumentPtr, const String&)> OnAddError;
    vosk::ClosureT<void(IndexDocumentInserter*, PersistentDocumentPtr, std::int32_t)> OnDocumentAdded;
    vosk::ClosureT<void(IndexDocumentInserter*, const String&)> OnInsertWarning;

private:
    bool NeedsIndexing(const PersistentDocumentPtr& document) const;

    IndexerPtr m_pIndexer;
    PersistentDocumentPtr m_pCurrentDocument;
    bool m_bIncremental;
    std::int32_t m_nProcessingDepth = 0;
};

} // namespace KelmarIdxStream
