// The term inserter: what a document pours its index terms into when it is indexed
// into one index. Per document the caller runs BeginProcessing, an Add per term
// source (asking CanIndexField before it looks at a field) and EndProcessing; the
// inserter turns each source into no term, one or several:
//
//   - field text is cut into tokens by the section's delimiter rule (a ttTimeRange
//     value stays whole);
//   - stop words (static or the document's) are dropped, before anything else;
//   - a word below the section's minimum length passes only as a positive word;
//     one above its maximum is cut to the bounds and not expanded;
//   - a word of a synonym ring becomes every word of the ring, once each, in the
//     ring's spelling, then the words only the document's own ring adds;
//   - a generated term (kind 1), or one without a field, skips every filter;
//   - a term of the section "Document_Id" whose key names a document definition is
//     stored as the key of that document's root block.
//
// Every term that reaches the storage counts once in both counts; listeners hear
// of every 500th doc pointer and every 1000th term, and once more at the end.
// Around the document the inserter takes its earlier entries out of the index,
// holds the index's update bracket open, and stamps the index with the document's
// change date at the end.
//
// One thread drives an inserter, one document at a time; it takes no lock.
#pragma once

#include "KelmarIdxStream_Index.h"
#include "KelmarIdxStream_IndexTermStorage.h"

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_Synonyms.h>
#include <kelmardoc_document.h>
#include <kelmardoc_indexterms.h>

#include <KelmarDef_IndexSection.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefDataPtr.h>
#include <vosk_Closures.h>
#include <vosk_Updatable.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace KelmarDef {
struct IDefinitionSet;
}

namespace KelmarIdxStream {

class IndexTermStorage;
class ExtFileTermStorage;

class IndexTermInserter : public Holdwell::UnknownImplBase,
                          public KelmarDoc::IIndexTermInserter,
                          public KelmarIdx::IVirtualIndexTermsCollector
{
public:
    // Shared, read-only, case-insensitive; an empty pointer is no set.
    using WordSetPtrC = Holdwell::RefDataPtrC<KelmarDoc::WordSet>;
    // The sender and the count.
    using ProgressEvent = vosk::ClosureT<void(IndexTermInserter*, std::int32_t)>;

    static constexpr std::int32_t kDocPointerProgressStep = 500;
    static constexpr std::int32_t kTermProgressStep = 1000;

    // With a storage of CreateIndexTermStorage and no index.
    static Holdwell::CoPtr<IndexTermInserter> Create();
    static Holdwell::CoPtr<IndexTermInserter> Create(const IndexPtr& index);
    // An empty storage fails the assertion "!pStorage.IsEmpty()".
    static Holdwell::CoPtr<IndexTermInserter> Create(const IndexPtr& index,
                                                     const IndexTermStoragePtr& storage);

    // The one IUnknown of both interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarDoc::IIndexTermInserter ----

    // The item must answer KelmarDoc::IIndexTermSource.
    void Add(const Holdwell::CoPtrC<IUnknown>& item) override;
    // Takes the document's dynamic word sets and synonym set (replacing what an
    // earlier document left), opens the update bracket, starts the counts at 0 and
    // removes the document's earlier entries; when the removal fails, the bracket
    // is closed again before the error goes on.
    void BeginProcessing(const Holdwell::AutoPtrC<KelmarDoc::Document>& document) override;
    // Hierarchical fields only with SetIndexHierarchicalFields; reference fields by
    // their reference's relevance (index or index and data); the reference key always.
    bool CanIndexField(const Holdwell::AutoPtrC<KelmarDoc::Field>& field) const override;
    // The final progress reports, the time stamp, the bracket closed, the document
    // let go. The counts keep their values until the next BeginProcessing.
    void EndProcessing() override;
    // Empty without an index.
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const override;

    // ---- KelmarIdx::IVirtualIndexTermsCollector: to the index ----

    void AddVirtualIndexTerm(Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm> term) override;

    // ---- settings ----

    // The inserter's and the storage's index together.
    virtual void SetIndex(const IndexPtr& index);
    void SetCheckupIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index);
    void SetCheckupAllowedIndexSectionsOnly(bool allowedOnly);
    void SetCheckupReliableDescriptorsOnly(bool reliableOnly);
    bool isCandidateBuilding() const { return m_bCandidateBuilding; }
    void SetIndexHierarchicalFields(bool index) { m_bIndexHierarchicalFields = index; }
    bool GetIndexHierarchicalFields() const { return m_bIndexHierarchicalFields; }
    // Between BeginProcessing and EndProcessing.
    bool IsProcessing() const { return !m_pDocument.IsNull(); }
    void SetPositiveWords(const WordSetPtrC& words) { m_pPositiveWords = words; }
    void SetStopWords(const WordSetPtrC& words) { m_pStopWords = words; }
    void SetSynonyms(const KelmarIdx::SynonymSetPtrC& synonyms) { m_pSynonyms = synonyms; }

    std::int32_t GetDocPointerCount() const { return m_nDocPointerCount; }
    std::int32_t GetTermCount() const { return m_nTermCount; }

    ProgressEvent OnDocPointerProgress;
    ProgressEvent OnTermProgress;

    // ---- the three stages of a term ----

    // Stop words, length bounds and positive words.
    void AddFieldToken(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source);
    // Expansion by the synonym rings; no word twice in one call.
    void AddTermSynonyms(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source);
    // The only way to the storage: the "Document_Id" rewrite, then the storage,
    // the counts and the progress reports.
    void AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source);

    void DoDocPointerProgress();
    void DoTermProgress();

protected:
    IndexTermInserter(const IndexPtr& index, const IndexTermStoragePtr& storage);
    ~IndexTermInserter() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    vosk::IUpdatable& Updatable();
    bool IsStopWord(const Textura::StringT<char16_t>& word) const;
    bool IsPositiveWord(const Textura::StringT<char16_t>& word) const;
    // A section's term length bounds: its own, else its index definition's; 0 or
    // less is no bound. Found once for all the tokens of one value.
    struct TermBounds
    {
        int minimum;
        int maximum;
    };
    static TermBounds GetTermBounds(const KelmarDef::IndexSection& section);
    // `own`, when given, is the inserter's own source that carries `source`'s token,
    // one token after the other: a word cut to the bounds goes on in it, not a clone.
    void AddFieldToken(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                       const KelmarDef::IndexSection& section, const TermBounds& bounds,
                       KelmarDoc::IIndexTermSource* own = nullptr);
    // The document key as the key of its document's root block, or the value as it
    // is when no document definition has the key's type.
    // Whether the storage takes the section's terms as they come: AddTerm rewrites
    // those of the document ID section, and asks the definition set, which is null
    // here only in error, for that section until it knows it.
    bool TakesTermsAsTheyAre(const KelmarDef::IndexSection& section);
    // A term handed to the storage: the counts, their progress and the change.
    // Inline, by force, as every term comes here (left to itself the compiler calls
    // it); only a progress that is due and has a receiver is reported out of line.
    [[gnu::always_inline]] void CountTerm()
    {
        ++m_nDocPointerCount;
        if (m_nDocPointerCount >= m_nDocPointerMark + kDocPointerProgressStep &&
            !OnDocPointerProgress.IsEmpty())
            DoDocPointerProgress();
        (m_pUpdatable ? *m_pUpdatable : Updatable()).Changed();
        ++m_nTermCount;
        if (m_nTermCount >= m_nTermMark + kTermProgressStep && !OnTermProgress.IsEmpty())
            DoTermProgress();
    }
    void RewriteDocumentKey(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                            const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions) const;

    IndexPtr m_pIndex;
    // The index's update bracket, asked for once per index: every term reports a
    // change to it. Held through m_pIndex.
    vosk::IUpdatable* m_pUpdatable = nullptr;
    Holdwell::AutoPtrC<KelmarDoc::Document> m_pDocument;
    WordSetPtrC m_pPositiveWords;
    WordSetPtrC m_pDocumentPositiveWords;
    WordSetPtrC m_pStopWords;
    WordSetPtrC m_pDocumentStopWords;
    KelmarIdx::SynonymSetPtrC m_pSynonyms;
    KelmarIdx::SynonymSetPtrC m_pDocumentSynonyms;
    std::int32_t m_nDocPointerCount = 0;
    std::int32_t m_nDocPointerMark = 0;
    std::int32_t m_nTermCount = 0;
    std::int32_t m_nTermMark = 0;
    bool m_bIndexHierarchicalFields = false;
    bool m_bCandidateBuilding = false;
    IndexTermStoragePtr m_pStorage;
    // The storage when it is one of CreateIndexTermStorage's, held through
    // m_pStorage: it is told where each document's terms begin and end.
    IndexTermStorage* m_pOwnStorage = nullptr;
    // The storage when it is the bulk one, which may take a value's tokens as text.
    ExtFileTermStorage* m_pBulkStorage = nullptr;
    // Looked up once it exists; looked up again while the set has none.
    Holdwell::AutoPtrC<KelmarDef::IndexSection> m_pDocumentIDSection;
    // A token of a value and its number, read ahead of its term (Add); the room for a
    // run of them is kept from one value to the next, with their texts' blocks.
    using Token = std::pair<Textura::StringT<char16_t>, int>;
    static constexpr std::size_t kTokensAhead = 16;
    std::vector<Token> m_TokensAhead;
};

using IndexTermInserterPtr = Holdwell::CoPtr<IndexTermInserter>;

// Whether a field is to be indexed, from what CanIndexField reads of it: hierarchical
// fields only when they are wanted; a reference field (not its key) by the
// relevance type of its reference, 0 (index) and 2 (index and data) only.
bool CanIndexFieldOf(bool indexHierarchicalFields, bool hierarchical, bool reference, bool referenceKey,
                     int relevanceType);

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::IndexTermInserter, 0x6E5DAAF6, 0x1D91, 0x4870, 0x9B, 0x29, 0x66, 0x09, 0x8F, 0x2C, 0x41, 0x45);
// clang-format on
