// The term inserter: tokens, word filters, synonym rings and the way to the storage.
#include <KelmarIdxStream_IndexTermInserter.h>

#include "core/kelmaridxstream_indeximpl.h"
#include "indexing/kelmaridxstream_extsortindexer.h"
#include "indexing/kelmaridxstream_indextermstorage.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_TermBounds.h>
#include <KelmarDef_VirtualIndexTerm.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <Streams_MemTypedStreams.h>

#include <optional>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using SourcePtr = Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>;

constexpr const char kSourceFile[] = "source\\kelmaridxstream_indexterminserter";
const char16_t kDocumentIDSection[] = u"Document_Id";

bool Contains(const IndexTermInserter::WordSetPtrC& words, const String& word)
{
    return !words.IsNull() && words->Contains(word);
}

// The section's bound, else its index definition's; 0 or less is no bound.
int Bound(int sectionBound, int indexDefBound)
{
    return sectionBound >= 0 ? sectionBound : indexDefBound;
}

// The change stamps of the block infos and the doc infos.
struct InfoStamps
{
    unsigned long long blockInfos = 0;
    unsigned long long docInfos = 0;
};

// Whether the key sorts after the list's last record, which is `atEnd`'s where that
// one's stamp is the list's: then without a look at the list, under its lock.
template <class K>
bool AboveLast(IndexImpl::BlockInfoList& list, unsigned long long stamp,
               const IndexTermStorage::RecordAtEnd* atEnd, const K& key)
{
    if (atEnd && atEnd->stamp != 0 && atEnd->stamp == stamp)
        return Laddera::CompareKeyWithKey<BlockInfoSkipListTraits>(key, atEnd->key) > 0;
    return IsAboveLast(list, key);
}

// Whether the open index surely holds no block info or doc info of the document:
// its key sorts after the last record of each list. False where that is not known:
// an index that is not open, or a look at a list's end that fails, is left to the
// removal, which fails there as it always did, with its own report. The lists'
// stamps as they stood before the look go to `stamps`. The own storage, where
// given, knows the last record of a list it put at the end last (RecordAtEnd).
bool HoldsNoRecordOf(IndexImpl& impl, const KelmarDef::DocKey& docKey, const IndexTermStorage* storage,
                     InfoStamps& stamps)
{
    IndexImpl::BlockInfoList* const blockInfos = impl.GetBlockInfos();
    IndexImpl::BlockInfoList* const docInfos = impl.GetDocInfos();
    if (!blockInfos || !docInfos)
        return false;
    stamps = {blockInfos->GetChangeStamp(), docInfos->GetChangeStamp()};
    try {
        // One key serves both lists: their keys begin alike.
        const auto above = [&](const auto& key) {
            return AboveLast(*blockInfos, stamps.blockInfos,
                             storage ? &storage->LastBlockInfoAtEnd() : nullptr, key) &&
                   AboveLast(*docInfos, stamps.docInfos, storage ? &storage->LastDocInfoAtEnd() : nullptr,
                             key);
        };
        const String& text = docKey.GetText();
        return BlockInfo_AsciiDocKey_Key::Takes(text) ? above(BlockInfo_AsciiDocKey_Key(text))
                                                      : above(BlockInfo_DocKey_Key(text));
    } catch (...) {
        return false;
    }
}

bool TakesChanges(const IndexImpl& impl)
{
    try {
        impl.CheckChangeable();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool CanIndexFieldOf(bool indexHierarchicalFields, bool hierarchical, bool reference, bool referenceKey,
                     int relevanceType)
{
    if (hierarchical && !indexHierarchicalFields)
        return false;
    if (!reference || referenceKey)
        return true;
    return relevanceType == KelmarDef::Reference::rtIndex ||
           relevanceType == KelmarDef::Reference::rtIndexData;
}

// ---- construction ----

IndexTermInserterPtr IndexTermInserter::Create()
{
    return Create(IndexPtr());
}

IndexTermInserterPtr IndexTermInserter::Create(const IndexPtr& index)
{
    auto* storage = new Holdwell::UnknownImplT<IndexTermStorage>();
    const IndexTermInserterPtr inserter = Create(index, IndexTermStoragePtr(storage));
    inserter->m_pOwnStorage = storage;
    return inserter;
}

IndexTermInserterPtr IndexTermInserter::Create(const IndexPtr& index, const IndexTermStoragePtr& storage)
{
    return IndexTermInserterPtr(new Holdwell::UnknownImplT<IndexTermInserter>(index, storage));
}

IndexTermInserter::IndexTermInserter(const IndexPtr& index, const IndexTermStoragePtr& storage)
    : m_pStorage(storage), m_pBulkStorage(dynamic_cast<ExtFileTermStorage*>(storage.Get()))
{
    if (storage.IsNull())
        Faulter::ThrowAssertException("!pStorage.IsEmpty()", kSourceFile, 62);
    if (!index.IsNull())
        IndexTermInserter::SetIndex(index);
}

IndexTermInserter::~IndexTermInserter() = default;

HRESULT IndexTermInserter::QueryInterface_(REFIID iid, void** object)
{
    // The document layer asks for the collector to report the virtual index terms
    // it produced; unanswered, the index would never learn them.
    if (Holdwell::AnswerInterface<KelmarDoc::IIndexTermInserter>(iid, this, object) ||
        Holdwell::AnswerInterface<IndexTermInserter>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarIdx::IVirtualIndexTermsCollector>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- settings ----

void IndexTermInserter::SetIndex(const IndexPtr& index)
{
    m_pIndex = index;
    m_pUpdatable = nullptr;
    m_pStorage->SetIndex(index);
}

void IndexTermInserter::SetCheckupIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index)
{
    m_bCandidateBuilding = !index.IsNull();
    m_pStorage->SetCheckupIndex(index);
}

void IndexTermInserter::SetCheckupAllowedIndexSectionsOnly(bool allowedOnly)
{
    m_pStorage->SetCheckupAllowedIndexSectionsOnly(allowedOnly);
}

void IndexTermInserter::SetCheckupReliableDescriptorsOnly(bool reliableOnly)
{
    m_pStorage->SetCheckupReliableDescriptorsOnly(reliableOnly);
}

Holdwell::AutoPtrC<KelmarDef::IndexDef> IndexTermInserter::GetIndexDef() const
{
    return m_pIndex.IsNull() ? Holdwell::AutoPtrC<KelmarDef::IndexDef>() : m_pIndex->GetIndexDef();
}

void IndexTermInserter::AddVirtualIndexTerm(Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm> term)
{
    const Holdwell::CoPtr<KelmarIdx::IVirtualIndexTermsCollector> collector(m_pIndex);
    collector->AddVirtualIndexTerm(term);
}

vosk::IUpdatable& IndexTermInserter::Updatable()
{
    if (!m_pUpdatable) {
        // Without an index this raises the null pointer's error, as every time.
        const Holdwell::CoPtr<vosk::IUpdatable> updatable(m_pIndex);
        m_pUpdatable = &*updatable;
    }
    return *m_pUpdatable;
}

// ---- one document ----

void IndexTermInserter::BeginProcessing(const Holdwell::AutoPtrC<KelmarDoc::Document>& document)
{
    m_pDocument = document;
    // Each document with its own sets: what an earlier one left must not filter
    // this one's words.
    m_pDocumentPositiveWords = document->GetDynamicPositiveWords();
    m_pDocumentStopWords = document->GetDynamicStopWords();
    m_pDocumentSynonyms = document->GetDynamicSynonymSet();
    vosk::IUpdatable& updatable = Updatable();
    updatable.BeginUpdate();
    m_nDocPointerCount = 0;
    m_nDocPointerMark = 0;
    m_nTermCount = 0;
    m_nTermMark = 0;
    InfoStamps stamps;
    try {
        // A document above the last record of both info lists (a new one, as
        // documents mostly come in key order) has none to remove: all that removing
        // it would do is the check that the index takes changes. Where that check
        // fails, the removal runs, meets the same failure and reports it as always.
        IndexImpl& impl = m_pIndex->GetImpl();
        if (!HoldsNoRecordOf(impl, document->GetKey(), m_pOwnStorage, stamps) || !TakesChanges(impl)) {
            stamps = InfoStamps();
            m_pIndex->RemoveDocument(document->GetKey());
        }
    } catch (...) {
        updatable.EndUpdate();
        throw;
    }
    if (m_pOwnStorage) {
        m_pOwnStorage->HoldDefinitions(true);
        // So that it makes the new document's records without looking for them.
        if (stamps.docInfos != 0)
            m_pOwnStorage->NoteNewDocument(document->GetKey().GetText(), stamps.blockInfos, stamps.docInfos);
    }
}

void IndexTermInserter::EndProcessing()
{
    if (m_pOwnStorage)
        m_pOwnStorage->HoldDefinitions(false);
    OnDocPointerProgress(this, m_nDocPointerCount);
    OnTermProgress(this, m_nTermCount);
    m_pIndex->GetImpl().UpdateTimeStamp(m_pDocument->GetDocumentDefID(), m_pDocument->GetChangeDate());
    Updatable().EndUpdate();
    m_pDocument.Reset();
}

bool IndexTermInserter::CanIndexField(const Holdwell::AutoPtrC<KelmarDoc::Field>& field) const
{
    const bool reference = field->IsReference();
    const bool referenceKey = reference && field->IsReferenceKey();
    const bool hierarchical = field->IsHierarchical();
    // The relevance is read only where it decides.
    const int relevance = reference && !referenceKey && (m_bIndexHierarchicalFields || !hierarchical)
                              ? field->GetFieldDef()->GetReference()->GetRelevanceType()
                              : 0;
    return CanIndexFieldOf(m_bIndexHierarchicalFields, hierarchical, reference, referenceKey, relevance);
}

// ---- terms ----

void IndexTermInserter::Add(const Holdwell::CoPtrC<IUnknown>& item)
{
    const SourcePtr source(item);
    // Asked once: the value's tokens are read through it below.
    Holdwell::AutoPtrC<KelmarDoc::Field> field;
    if (source->GetKind() == KelmarDoc::itkManual || (field = source->GetField()).IsNull()) {
        AddTerm(source);
        return;
    }
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = source->GetIndexSection();
    if (section->GetType() == KelmarDef::ttTimeRange) {
        AddFieldToken(source);
        return;
    }
    const String value = source->GetTermValue();
    Streams::MemTextReadStreamT<char16_t> stream(value);
    // Its delimiters are read in place, neither copied nor counted: the section, held
    // here, holds its rule while the definitions stand still for the document.
    const KelmarDef::DelimiterRule* const rule = section->GetDelimiterRule_();
    static const KelmarDef::DelimiterSetW kNoDelimiters;
    const KelmarDef::DelimiterSetW& delimiters = rule ? rule->GetDelimitersRef() : kNoDelimiters;
    const KelmarDef::DelimiterModeEnum mode = rule ? rule->GetDelimiterMode() : KelmarDef::dmNoBlank;
    const KelmarDef::TermReaderT<char16_t> reader = KelmarDoc::Field::MakeIndexTermReader(delimiters, mode);
    const TermBounds bounds = GetTermBounds(*section);
    // One clone, re-valued for every token that takes the source's way; made with the
    // first such token: the tokens the storage takes as text need none.
    Holdwell::CoPtr<KelmarDoc::IIndexTermSource> token;
    const auto valued = [&](const String& text, int position) {
        if (token.IsNull())
            token = source->CreateClone();
        token->SetTermAdjacency(position);
        token->SetTermValue(text);
    };
    // The bulk storage takes the tokens as text where no word set or synonym ring
    // filters or expands them and their section's terms are not rewritten (AddTerm).
    // Asked again for every token: a listener of the progress may change the sets.
    ExtFileTermStorage* bulk = m_pBulkStorage;
    const auto asText = [&] {
        return bulk->TakesValueTerms() && m_pStopWords.IsNull() && m_pDocumentStopWords.IsNull() &&
               m_pSynonyms.IsNull() && m_pDocumentSynonyms.IsNull();
    };
    // Both storages take the section's terms as they are unless AddTerm rewrites them.
    const bool asTheyAre = (bulk || m_pOwnStorage) && TakesTermsAsTheyAre(*section);
    if (!bulk || !asText() || !asTheyAre)
        bulk = nullptr;
    const auto throughSource = [&](const String& text, int position) {
        valued(text, position);
        AddFieldToken(SourcePtr(token), *section, bounds, token.Get());
    };
    if (!bulk) {
        // Without a word set or synonym ring (asked again for every token, as the
        // sets may change), a token within the bounds is a term of its own: it goes
        // to AddTerm, which AddFieldToken and AddTermSynonyms would hand it to
        // unchanged; a longer one is cut first. The own storage takes such a term as
        // text where AddTerm would hand it over as it is.
        // The value's terms share the source's block, term path and reliability,
        // which its clones keep.
        std::optional<IndexTermStorage::ValueTerms> own;
        if (asTheyAre && m_pOwnStorage)
            own.emplace(source, section);
        const auto addToken = [&](String& text, int position) {
            const int length = text.Length();
            const bool plain = m_pStopWords.IsNull() && m_pDocumentStopWords.IsNull() &&
                               m_pSynonyms.IsNull() && m_pDocumentSynonyms.IsNull();
            if (!plain || (bounds.minimum > 0 && length < bounds.minimum)) {
                throughSource(text, position);
                return;
            }
            const bool longer = bounds.maximum > 0 && length > bounds.maximum;
            if (!own) {
                if (longer) {
                    throughSource(text, position);
                    return;
                }
                valued(text, position);
                AddTerm(SourcePtr(token));
                return;
            }
            // Cut in the token's own text, which a later token replaces.
            if (longer)
                KelmarDef::CutTermToMaximum(text, bounds.maximum);
            m_pOwnStorage->AddValueTerm(*own, text, position);
            CountTerm();
        };
        int position = -1;
        if (!own) {
            String text;
            while (field->ReadIndexTerm(text, position, stream, reader))
                addToken(text, position);
            return;
        }
        // The own storage's tokens are read a run ahead of their terms, and the
        // storage is shown the run first: what it reads of each token's kept key
        // comes from memory while the tokens before it go in. Reading ahead changes no
        // term: the word sets and bounds are asked for each token as it goes in. The
        // room is taken for this value, and given back with the texts' blocks to be
        // written into again; a value added while this one's tokens go in (by a
        // listener) takes a room of its own.
        struct AheadRoom
        {
            std::vector<Token>& kept;
            std::vector<Token> tokens = std::move(kept);
            ~AheadRoom() { kept = std::move(tokens); }
        } room{m_TokensAhead};
        std::vector<Token>& tokens = room.tokens;
        tokens.resize(kTokensAhead);
        for (bool more = true; more;) {
            std::size_t count = 0;
            while (count < kTokensAhead &&
                   (more = field->ReadIndexTerm(tokens[count].first, position, stream, reader)))
                tokens[count++].second = position;
            m_pOwnStorage->PrefetchValueTerms(*own, tokens.data(), count);
            for (std::size_t i = 0; i < count; ++i)
                addToken(tokens[i].first, tokens[i].second);
        }
        return;
    }
    // A token within the bounds is one term, counted as AddTerm counts it. A shorter
    // one is dropped unless positive words may keep it; that one and a longer one go
    // the way above.
    token = source->CreateClone();
    ExtFileTermStorage::ValueTerms terms(token);
    String text;
    int position = -1;
    while (field->ReadIndexTerm(text, position, stream, reader)) {
        const int length = text.Length();
        const bool shorter = bounds.minimum > 0 && length < bounds.minimum;
        if (!asText() || shorter || (bounds.maximum > 0 && length > bounds.maximum)) {
            if (shorter && asText() && m_pPositiveWords.IsNull() && m_pDocumentPositiveWords.IsNull())
                continue;
            throughSource(text, position);
            continue;
        }
        bulk->AddValueTerm(terms, text, position);
        CountTerm();
    }
}

bool IndexTermInserter::TakesTermsAsTheyAre(const KelmarDef::IndexSection& section)
{
    // Once the document ID section is known, AddTerm asks no definition set either:
    // the two ways store any other section's terms alike.
    if (!m_pDocumentIDSection.IsNull())
        return m_pDocumentIDSection.Get() != &section;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = section.GetDefinitionSet();
    if (definitions.IsNull())
        return false;
    definitions->FindIndexSection(String(kDocumentIDSection), m_pDocumentIDSection);
    return m_pDocumentIDSection.Get() != &section;
}

bool IndexTermInserter::IsStopWord(const String& word) const
{
    return Contains(m_pStopWords, word) || Contains(m_pDocumentStopWords, word);
}

bool IndexTermInserter::IsPositiveWord(const String& word) const
{
    return Contains(m_pDocumentPositiveWords, word) || Contains(m_pPositiveWords, word);
}

IndexTermInserter::TermBounds IndexTermInserter::GetTermBounds(const KelmarDef::IndexSection& section)
{
    // The index definition as the section's tree holds it, for as long as the section
    // is in it: it is not counted for its two bounds. A section in no tree raises the
    // null-pointer error, as ever.
    const auto* tree = static_cast<const KelmarDef::IndexSectionTree*>(section.GetTree());
    if (const KelmarDef::IndexDef* indexDef = tree ? tree->GetIndexDef_() : nullptr)
        return {Bound(section.GetMinTermLength(), indexDef->GetMinTermLength()),
                Bound(section.GetMaxTermLength(), indexDef->GetMaxTermLength())};
    const Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef = section.GetIndexDef();
    return {Bound(section.GetMinTermLength(), indexDef->GetMinTermLength()),
            Bound(section.GetMaxTermLength(), indexDef->GetMaxTermLength())};
}

void IndexTermInserter::AddFieldToken(const SourcePtr& source)
{
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = source->GetIndexSection();
    AddFieldToken(source, *section, GetTermBounds(*section));
}

void IndexTermInserter::AddFieldToken(const SourcePtr& source, const KelmarDef::IndexSection& section,
                                      const TermBounds& bounds, KelmarDoc::IIndexTermSource* own)
{
    const String value = source->GetTermValue();
    // Stop words first: a word that is both is dropped.
    if (IsStopWord(value))
        return;
    if (bounds.minimum > 0 && value.Length() < bounds.minimum) {
        if (IsPositiveWord(value))
            AddTermSynonyms(source);
    } else if (bounds.maximum > 0 && value.Length() > bounds.maximum) {
        // A cut word is no word of a ring.
        const String cut = section.GetTermTrimmedToBounds(value);
        if (own) {
            own->SetTermValue(cut);
            AddTerm(source);
        } else {
            const Holdwell::CoPtr<KelmarDoc::IIndexTermSource> clone = source->CreateClone();
            clone->SetTermValue(cut);
            AddTerm(SourcePtr(clone));
        }
    } else {
        AddTermSynonyms(source);
    }
}

void IndexTermInserter::AddTermSynonyms(const SourcePtr& source)
{
    const String value = source->GetTermValue();
    // What the document's own ring adds, less what the static ring already gave.
    KelmarDoc::WordSet extra;
    if (!m_pDocumentSynonyms.IsNull()) {
        vosk::ArrayT<String> words;
        m_pDocumentSynonyms->FindSynonymsForWord(value, words);
        for (int i = 0; i < words.Count(); ++i)
            extra.Add(words[i]);
    }
    KelmarIdx::SynonymWordPtrC word;
    KelmarIdx::SynonymRingPtrC ring;
    if (!m_pSynonyms.IsNull() && m_pSynonyms->FindWordByValue(value, word))
        ring = word->GetRing();
    if (!ring.IsNull()) {
        vosk::ArrayT<String> words;
        ring->GetSynonyms(words);
        const Holdwell::CoPtr<KelmarDoc::IIndexTermSource> synonym = source->CreateClone();
        for (int i = 0; i < words.Count(); ++i) {
            synonym->SetTermValue(words[i]);
            AddTerm(SourcePtr(synonym));
            extra.Remove(words[i]);
        }
    } else {
        AddTerm(source);
        extra.Remove(value);
    }
    if (extra.IsEmpty())
        return;
    const Holdwell::CoPtr<KelmarDoc::IIndexTermSource> synonym = source->CreateClone();
    for (auto it = extra.GetFirst(); !it.AtEnd(); it.Next()) {
        synonym->SetTermValue(it.cref_At());
        AddTerm(SourcePtr(synonym));
    }
}

void IndexTermInserter::RewriteDocumentKey(
    const SourcePtr& source, const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions) const
{
    const KelmarDef::DocKey key(source->GetTermValue());
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    if (!definitions->FindDocumentDef(key.GetType_(), documentDef))
        return;
    const KelmarDef::BlockKey blockKey(documentDef->GetRootBlockDef()->GetSegmentID(), key.GetCode());
    // The caller's own source carries the block key on: the document layer reads it
    // back from there.
    const_cast<KelmarDoc::IIndexTermSource*>(source.Get())->SetTermValue(blockKey.GetText());
}

void IndexTermInserter::AddTerm(const SourcePtr& source)
{
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = source->GetIndexSection();
    // The definition set is asked for only while the document ID section is not
    // known, and for that section's terms: most terms need neither.
    if (m_pDocumentIDSection.IsNull())
        section->GetDefinitionSet()->FindIndexSection(String(kDocumentIDSection), m_pDocumentIDSection);
    if (!m_pDocumentIDSection.IsNull() && section.Get() == m_pDocumentIDSection.Get())
        RewriteDocumentKey(source, section->GetDefinitionSet());
    // The own storage takes the section as well, instead of asking the source again.
    if (m_pOwnStorage)
        m_pOwnStorage->AddTerm(source, section);
    else
        m_pStorage->AddTerm(source);
    CountTerm();
}

void IndexTermInserter::DoDocPointerProgress()
{
    if (OnDocPointerProgress.IsEmpty() || m_nDocPointerCount < m_nDocPointerMark + kDocPointerProgressStep)
        return;
    m_nDocPointerMark = m_nDocPointerCount;
    OnDocPointerProgress(this, m_nDocPointerCount);
}

void IndexTermInserter::DoTermProgress()
{
    if (OnTermProgress.IsEmpty() || m_nTermCount < m_nTermMark + kTermProgressStep)
        return;
    m_nTermMark = m_nTermCount;
    OnTermProgress(this, m_nTermCount);
}

} // namespace KelmarIdxStream
