// A document's index data: its persistent index terms, its dynamic positive and stop
// words and its dynamic synonym set, and how it hands its terms to an inserter.
//
// Every term in the list is owned by the document, and every term the document owns
// is in the list: a term joins and leaves through its SetOwnerDocument and re-files
// itself when its content changes, and the document releases the terms it drops.
#include <kelmardoc_document.h>

#include "documents/kelmardoc_interfacequery.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_persistentindexterm.h>

#include <Faulter_Errors.h>
#include <KelmarDef_IndexDef.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_document";

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using WordSetPtr = Holdwell::RefDataPtr<WordSet>;

// Archive and cross-archive indexes take the document's persistent terms; for the one other kind
// GetIndexTerms accepts, the terms are generated from the root block instead.
bool IsArchiveIndex(KelmarDef::IndexDefTypeEnum type)
{
    return type == KelmarDef::itArchive || type == KelmarDef::itCrossArchive;
}

// Whether the two sets hold the same words (ignoring case, as the sets compare).
bool SameWords(const WordSet& a, const WordSet& b)
{
    // A set holds no word twice, so equal counts plus every word of a found in b prove the sets
    // equal. {x, y} against {x, z} passes the count check with 2 and 2, then fails on y.
    if (a.GetCount() != b.GetCount())
        return false;
    for (auto it = a.GetFirst(); !it.AtEnd(); it.Next()) {
        if (!b.Contains(it.cref_At()))
            return false;
    }
    return true;
}

// The two sets must be different objects: the target is emptied before the source is read, so
// copying a set onto itself would lose its words.
void CopyWords(const WordSet& from, WordSet& to)
{
    to.RemoveAll();
    for (auto it = from.GetFirst(); !it.AtEnd(); it.Next())
        to.Add(it.cref_At());
}

// The word-set operations, the same for positive and stop words; each answers
// whether the document's words changed.
bool AddWord(WordSetPtr& set, const String& word)
{
    // A word already held leaves the set untouched, including the spelling it was first added
    // with, and the false result keeps the caller from marking the document dirty.
    if (!set.IsNull() && set->Contains(word))
        return false;
    if (set.IsNull())
        set = WordSetPtr(new WordSet);
    set->Add(word);
    return true;
}

bool RemoveWord(WordSetPtr& set, const LightString& word)
{
    // Taking out the last word leaves an empty set rather than a null one, so code that asks
    // whether there are words must test for both.
    return !set.IsNull() && set->RemoveByKey(word);
}

bool RemoveAllWords(WordSetPtr& set)
{
    if (set.IsNull() || set->IsEmpty())
        return false;
    set.Reset();
    return true;
}

// Replaces the words and reports whether anything changed. With {Tax} stored, passing TAX compares
// as the same set, so the result is false and the old spelling stays; passing nothing empties the
// set and gives true; passing nothing when the set is null gives false.
bool SetWords(WordSetPtr& set, const vosk::IteratorT<String>& words)
{
    // The new words are gathered before the stored set is touched, because they must be compared
    // with it first and the iterator may be reading from that very set.
    WordSet fresh;
    for (vosk::IteratorT_<String> it(words); !it.AtEnd(); it.Next())
        fresh.Add(it.c_At());
    if (set.IsNull() ? fresh.IsEmpty() : SameWords(*set, fresh))
        return false;
    if (set.IsNull())
        set = WordSetPtr(new WordSet);
    CopyWords(fresh, *set);
    return true;
}

void GetWords(const WordSetPtr& set, vosk::ArrayT<String>& out)
{
    out.RemoveAll();
    if (set.IsNull())
        return;
    for (auto it = set->GetFirst(); !it.AtEnd(); it.Next())
        out.Add(it.cref_At());
}

// The iterator walks an array filled here, so words added or removed afterwards neither disturb it
// nor show up in it.
vosk::IteratorT_<String> WordsIterator(const WordSetPtr& set)
{
    Holdwell::RefDataPtr<vosk::ArrayT<String>> words(new vosk::ArrayT<String>);
    GetWords(set, *words);
    return Private::IterateShared(words);
}

// Copies words, not the pointer: sharing one set would let a later edit in one document change the
// other. A null source makes the target null too.
void CopyWordSet(const WordSetPtr& from, WordSetPtr& to)
{
    if (from.IsNull()) {
        to.Reset();
        return;
    }
    if (to.IsNull())
        to = WordSetPtr(new WordSet);
    CopyWords(*from, *to);
}

} // namespace

// ---- persistent index terms ---------------------------------------------------------------

IIndexTermPtr Document::AddPersistentIndexTerm(const Holdwell::CoPtr<IUnknown>& term)
{
    // An object that already is an index term is taken as it is; anything else becomes the source
    // of a new PersistentIndexTerm. The returned term can therefore be a different object from the
    // one passed in, and callers should keep the returned one.
    IIndexTermPtr indexTerm = Private::QueryOrEmpty<IIndexTerm>(term);
    if (!indexTerm)
        PersistentIndexTerm::Create(indexTerm, Holdwell::CoPtrC<IUnknown>(term), IsThreadSafe());
    // Setting the owner is what files the term: the term calls back into the document, so adding
    // it to the list here as well would file it twice.
    indexTerm->SetOwnerDocument(this);
    return indexTerm;
}

// A term owned by another document, or by none, is left alone. For an own term, clearing the owner
// makes the term leave the list itself.
void Document::RemovePersistentIndexTerm(const IIndexTermPtr& term)
{
    if (term->GetOwnerDocument().Get() == this)
        term->SetOwnerDocument(nullptr);
}

void Document::AddPersistentIndexTerm_(const IIndexTermPtr& term)
{
    m_PersistentIndexTerms.AddTail(term);
    SetDirtyState();
    Notify_(MID_KELMARDOC_DOCUMENT_INDEXTERM_ADDED, term);
}

// The list is keyed by content, so a term has to be taken out while it still has the content it
// was filed under. If nothing is found, the document stays as it was and no listener is told.
void Document::RemovePersistentIndexTerm_(const IIndexTermPtr& term)
{
    if (!m_PersistentIndexTerms.Remove(term))
        return;
    SetDirtyState();
    Notify_(MID_KELMARDOC_DOCUMENT_INDEXTERM_REMOVED, term);
}

// Asks for this very object. The lookup finds an entry with equal content, and the pointer
// comparison then rejects a different term that merely looks the same; ContainsPersistentIndexTerm
// accepts such a term.
bool Document::HoldsPersistentIndexTerm_(const IIndexTerm* term) const
{
    IIndexTermPtr* stored = nullptr;
    return m_PersistentIndexTerms.Find(IIndexTermPtrC(term, true), stored) && stored->Get() == term;
}

void Document::DropPersistentIndexTerms_()
{
    // Swapping empties the document's list before any term is touched, so the list is already
    // consistent while the back pointers are cleared. The references to the terms go away with the
    // local list on return.
    vosk::HashListT<IIndexTermPtr, IndexTerm_HashTraits_ByContent> dropped;
    dropped.Swap(m_PersistentIndexTerms);
    for (auto it = dropped.GetFirst(); it.IsValid(); ++it) {
        // Plain back pointers only: nothing here may reach the document's count, which
        // is already spent when the document is being destroyed.
        PersistentIndexTerm* term = PersistentIndexTerm::From(it.cref_At());
        // A term that has since gone to another owner keeps that owner; only a back pointer to
        // this document is cleared.
        if (term && term->GetOwnerDocument_() == this)
            term->SetOwnerDocument_(nullptr);
    }
}

// Listeners get one message for the whole collection here, not one removal message per term,
// because the terms are dropped without passing through RemovePersistentIndexTerm_.
void Document::RemovePersistentIndexTerms()
{
    DropPersistentIndexTerms_();
    SetDirtyState();
    Notify_(MID_KELMARDOC_DOCUMENT_INDEXTERMS_COLLECTION_CHANGED);
}

// Replaces all terms by removing the old ones and adding the new ones one by one, with the
// broadcaster locked meanwhile. The collection message goes out after the unlock, when the list is
// complete.
void Document::SetPersistentIndexTerms(const vosk::IteratorT<IIndexTermPtr>& terms)
{
    m_Broadcaster.Lock(kFile, __LINE__);
    try {
        RemovePersistentIndexTerms();
        for (vosk::IteratorT_<IIndexTermPtr> it(terms); !it.AtEnd(); it.Next())
            AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(it.c_At()));
    } catch (...) {
        // The lock must be given back on the failure path too. Nothing here restores the list: the
        // old terms are gone, and terms added before the exception remain.
        m_Broadcaster.CancelAndUnLock();
        throw;
    }
    m_Broadcaster.UnLock();
    SetDirtyState();
    Notify_(MID_KELMARDOC_DOCUMENT_INDEXTERMS_COLLECTION_CHANGED);
}

// Compares by content through IIndexTermProperties, so a separate term with the same content also
// answers true. An object without that interface answers false.
bool Document::ContainsPersistentIndexTerm(const Holdwell::CoPtrC<IUnknown>& term) const
{
    const Holdwell::CoPtr<IIndexTermProperties> properties =
        Private::QueryOrEmpty<IIndexTermProperties>(term);
    return properties && m_PersistentIndexTerms.Contains(Holdwell::CoPtrC<IIndexTermProperties>(properties));
}

void Document::GetPersistentIndexTerms(vosk::InserterT<const IIndexTermPtr&>& out)
{
    out.Empty();
    for (auto it = m_PersistentIndexTerms.GetFirst(); it.IsValid(); ++it)
        out.Add(it.cref_At());
}

void Document::GetPersistentIndexTerms(vosk::InserterT<const IIndexTermPtrC&>& out) const
{
    out.Empty();
    for (auto it = m_PersistentIndexTerms.GetFirst(); it.IsValid(); ++it)
        out.Add(IIndexTermPtrC(it.cref_At()));
}

// Hands out a snapshot, which lets a caller add or remove terms while iterating; such changes do
// not appear in the walk.
vosk::IteratorT_<IIndexTermPtr> Document::GetPersistentIndexTermsIterator() const
{
    Holdwell::RefDataPtr<vosk::ArrayT<IIndexTermPtr>> terms(new vosk::ArrayT<IIndexTermPtr>);
    for (auto it = m_PersistentIndexTerms.GetFirst(); it.IsValid(); ++it)
        terms->Add(it.cref_At());
    return Private::IterateShared(terms);
}

// True when at least one active term may go into the given index. An unknown index, a document
// without a definition set and an index that is not of an archive kind all give false rather than
// an exception.
bool Document::ContainsActivePersistentIndexTerms(const String& indexDefID) const
{
    if (m_PersistentIndexTerms.IsEmpty())
        return false;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = GetDefinitionSet();
    Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
    if (set.IsNull() || !set->FindIndexDef(indexDefID, indexDef) || !IsArchiveIndex(indexDef->GetType()))
        return false;
    for (auto it = m_PersistentIndexTerms.GetFirst(); it.IsValid(); ++it) {
        const IIndexTermPtr& term = it.cref_At();
        if (term->GetActive() == itaActive && term->ValidTargetIndex(indexDef))
            return true;
    }
    return false;
}

void Document::GetIndexTerms(const IIndexTermInserterPtr& inserter) const
{
    // The walk's fields fill the definition asked for here, and are this document's.
    Field::IndexTermWalk_ walk;
    walk.document = Self();
    walk.documentOf = this;
    // The inserter is told about the document before it is asked for its index definition; the
    // definition is tested only after that call.
    inserter->BeginProcessing(walk.document);
    walk.indexDef = inserter->GetIndexDef();
    // This is a reference to the field inside walk, so the checks below and the root block's walk
    // use the same definition.
    const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef = walk.indexDef;
    if (indexDef.IsNull())
        Faulter::ThrowAssertException("!pIndexDef.IsEmpty()", kFile, __LINE__);
    const KelmarDef::IndexDefTypeEnum type = indexDef->GetType();
    if (IsArchiveIndex(type)) {
        // An index without root sections is refused only if the document has persistent terms;
        // with none to place, the loop below simply adds nothing.
        if (ContainsPersistentIndexTerms() && indexDef->GetRootIndexSectionsIterator().AtEnd())
            Faulter::ThrowAssertException("!pIndexSection.IsEmpty()", kFile, __LINE__);
        // The inserter may reach the document: the terms as they were at the start.
        for (vosk::IteratorT_<IIndexTermPtr> it = GetPersistentIndexTermsIterator(); !it.AtEnd(); it.Next()) {
            const IIndexTermPtr term = it.c_At();
            // Inactive terms and terms that do not fit this index are passed over silently. Of
            // three terms, one inactive and one meant for another index, the inserter receives
            // one.
            if (term->GetActive() == itaActive && term->ValidTargetIndex(indexDef))
                inserter->Add(Holdwell::CoPtrC<IUnknown>(term));
        }
    } else {
        if (type != KelmarDef::itKelmar)
            Faulter::ThrowAssertException("indexDefType == KelmarDef::itKelmar", kFile, __LINE__);
        m_pRootBlock->GenerateAutomaticIndexTerms_(inserter, true, walk);
    }
    inserter->EndProcessing();
}

// Unlike GetIndexTerms, this asks the inserter for no index definition and leaves out the
// persistent terms: the root block's automatic terms are all it delivers.
void Document::GenerateAutomaticIndexTerms(const IIndexTermInserterPtr& inserter) const
{
    inserter->BeginProcessing(Self());
    m_pRootBlock->GenerateAutomaticIndexTerms(inserter, true);
    inserter->EndProcessing();
}

// ---- dynamic words ------------------------------------------------------------------------

void Document::AddDynamicPositiveWord(const String& word)
{
    if (AddWord(m_pDynamicPositiveWords, word))
        SetDirtyState();
}

void Document::RemoveDynamicPositiveWord(const LightString& word)
{
    if (RemoveWord(m_pDynamicPositiveWords, word))
        SetDirtyState();
}

void Document::RemoveAllDynamicPositiveWords()
{
    if (RemoveAllWords(m_pDynamicPositiveWords))
        SetDirtyState();
}

void Document::SetDynamicPositiveWords(const vosk::IteratorT<String>& words)
{
    if (SetWords(m_pDynamicPositiveWords, words))
        SetDirtyState();
}

void Document::GetDynamicPositiveWords(vosk::ArrayT<String>& out) const
{
    GetWords(m_pDynamicPositiveWords, out);
}

vosk::IteratorT_<String> Document::GetDynamicPositiveWordsIterator() const
{
    return WordsIterator(m_pDynamicPositiveWords);
}

bool Document::ContainsDynamicPositiveWords() const
{
    // Both tests are needed: the set is null before the first word and after removing all words,
    // but empty after its last word was removed singly.
    return !m_pDynamicPositiveWords.IsNull() && !m_pDynamicPositiveWords->IsEmpty();
}

void Document::AddDynamicStopWord(const String& word)
{
    if (AddWord(m_pDynamicStopWords, word))
        SetDirtyState();
}

void Document::RemoveDynamicStopWord(const LightString& word)
{
    if (RemoveWord(m_pDynamicStopWords, word))
        SetDirtyState();
}

void Document::RemoveAllDynamicStopWords()
{
    if (RemoveAllWords(m_pDynamicStopWords))
        SetDirtyState();
}

void Document::SetDynamicStopWords(const vosk::IteratorT<String>& words)
{
    if (SetWords(m_pDynamicStopWords, words))
        SetDirtyState();
}

void Document::GetDynamicStopWords(vosk::ArrayT<String>& out) const
{
    GetWords(m_pDynamicStopWords, out);
}

vosk::IteratorT_<String> Document::GetDynamicStopWordsIterator() const
{
    return WordsIterator(m_pDynamicStopWords);
}

bool Document::ContainsDynamicStopWords() const
{
    return !m_pDynamicStopWords.IsNull() && !m_pDynamicStopWords->IsEmpty();
}

// ---- dynamic synonym set ------------------------------------------------------------------

KelmarIdx::SynonymRingPtr Document::CreateSynonymRing(const String& id)
{
    // The check comes first so that a refused ID does not leave an empty synonym set behind.
    if (id.IsEmpty())
        Faulter::ThrowException(u"Cannot create dynamic synonym ring with empty ID.");
    if (m_pDynamicSynonymSet.IsNull())
        m_pDynamicSynonymSet = KelmarIdx::SynonymSetPtr(new KelmarIdx::SynonymSet(IsThreadSafe()));
    return m_pDynamicSynonymSet->CreateSynonymRing(id);
}

void Document::AddSynonym(const LightString& word, const String& ringID)
{
    if (ringID.IsEmpty())
        Faulter::ThrowException(u"Cannot add dynamic synonym to ring with empty ID.");
    // Rings come from CreateSynonymRing, which also creates the set. Without a set no ring can
    // exist, so this reports the missing ring instead of creating one.
    if (m_pDynamicSynonymSet.IsNull())
        Faulter::ThrowException(u"Dynamic synonym ring with ID %s is not defined.", ringID);
    m_pDynamicSynonymSet->AddSynonym(word, ringID);
}

void Document::RemoveSynonym(const LightString& word)
{
    if (!m_pDynamicSynonymSet.IsNull())
        m_pDynamicSynonymSet->RemoveSynonym(word);
}

void Document::RemoveSynonymRing(const String& id)
{
    if (!m_pDynamicSynonymSet.IsNull())
        m_pDynamicSynonymSet->RemoveSynonymRing(id);
}

bool Document::FindRingBySynonym(const LightString& word, KelmarIdx::SynonymRingPtr& out)
{
    // Cleared up front, so a caller reusing the variable does not keep an earlier ring when there
    // is no set to search.
    out.Reset();
    return !m_pDynamicSynonymSet.IsNull() && m_pDynamicSynonymSet->FindRingBySynonym(word, out);
}

bool Document::FindRingBySynonym(const LightString& word, KelmarIdx::SynonymRingPtrC& out) const
{
    out.Reset();
    // Going through a const pointer selects the lookup that fills a read-only ring, matching this
    // method's const promise.
    return !m_pDynamicSynonymSet.IsNull() &&
           KelmarIdx::SynonymSetPtrC(m_pDynamicSynonymSet)->FindRingBySynonym(word, out);
}

bool Document::FindRingByID(const LightString& id, KelmarIdx::SynonymRingPtr& out)
{
    out.Reset();
    return !m_pDynamicSynonymSet.IsNull() && m_pDynamicSynonymSet->FindRingByID(id, out);
}

bool Document::FindRingByID(const LightString& id, KelmarIdx::SynonymRingPtrC& out) const
{
    out.Reset();
    return !m_pDynamicSynonymSet.IsNull() &&
           KelmarIdx::SynonymSetPtrC(m_pDynamicSynonymSet)->FindRingByID(id, out);
}

bool Document::FindSynonymsForWord(const LightString& word, StringArray& out) const
{
    if (m_pDynamicSynonymSet.IsNull()) {
        out.RemoveAll();
        return false;
    }
    return m_pDynamicSynonymSet->FindSynonymsForWord(word, out);
}

int Document::GetRingCount() const
{
    return m_pDynamicSynonymSet.IsNull() ? 0 : m_pDynamicSynonymSet->GetRingCount();
}

void Document::GetRingIDs(StringArray& out) const
{
    out.RemoveAll();
    if (!m_pDynamicSynonymSet.IsNull())
        m_pDynamicSynonymSet->GetRingIDs(out);
}

// Takes over the contents, not the object, so later changes to the caller's set do not reach the
// document. Null removes the document's set, and doing that a second time does not mark the
// document dirty.
void Document::SetDynamicSynonymSet(const KelmarIdx::SynonymSetPtrC& set)
{
    if (set.IsNull()) {
        if (m_pDynamicSynonymSet.IsNull())
            return;
        m_pDynamicSynonymSet.Reset();
        SetDirtyState();
        return;
    }
    if (m_pDynamicSynonymSet.IsNull())
        m_pDynamicSynonymSet = KelmarIdx::SynonymSetPtr(new KelmarIdx::SynonymSet(IsThreadSafe()));
    // Copying the set onto itself would empty it.
    if (set.Get() != m_pDynamicSynonymSet.Get())
        m_pDynamicSynonymSet->Copy(*set);
    SetDirtyState();
}

// ---- copying ------------------------------------------------------------------------------

// The target receives clones of the source's terms, owned by itself: terms shared
// with the source could not be removed here (the source owns them) and, re-filed in
// the source's list only when their content changed, would stand in this list under
// stale content.
void Document::CopyDynamicIndexData(const Document& source)
{
    if (&source == this)
        return;
    // Words and synonyms replace what the target had, while the persistent terms further down are
    // added to those it already holds.
    CopyWordSet(source.m_pDynamicPositiveWords, m_pDynamicPositiveWords);
    CopyWordSet(source.m_pDynamicStopWords, m_pDynamicStopWords);
    if (source.m_pDynamicSynonymSet.IsNull()) {
        m_pDynamicSynonymSet.Reset();
    } else {
        // The new set is filled completely before it takes the old one's place, so a failing copy
        // leaves the target's synonyms as they were.
        KelmarIdx::SynonymSetPtr set(new KelmarIdx::SynonymSet(IsThreadSafe()));
        set->Copy(*source.m_pDynamicSynonymSet);
        m_pDynamicSynonymSet = set;
    }
    for (auto it = source.m_PersistentIndexTerms.GetFirst(); it.IsValid(); ++it) {
        const IIndexTermPtr& term = it.cref_At();
        // Contains compares content, so a target holding A that copies from a source with A and B
        // gains just a clone of B.
        if (m_PersistentIndexTerms.Contains(term))
            continue;
        IIndexTermPtr clone;
        PersistentIndexTerm* own =
            PersistentIndexTerm::Create(clone, Holdwell::CoPtrC<IUnknown>(term), IsThreadSafe());
        // The plain setter stores the back pointer without filing the term, so both steps are done
        // by hand here and must stay together: an owned term has to be in the list.
        own->SetOwnerDocument_(this);
        m_PersistentIndexTerms.AddTail(clone);
    }
}

} // namespace KelmarDoc
