/*
 * Keeps an in-memory array of a document's index terms or words and carries edits to the document
 * in one of two ways. Unbuffered, an addition or removal goes on at once through the
 * AfterAddElement and AfterDeleteElement hooks; buffered, edits stay in the array until
 * MergeBuffer hands the whole array over as the document's new set. SetDocument fills the array
 * through QueryDocument, and a later QueryDocument discards what was not merged. A filtered
 * collection holds the matching part of a full collection and sends its additions and removals
 * through that one.
 */
#include "kelmardoc_buffercollection.h"

#include "documents/kelmardoc_nodehelpers.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

constexpr const char kFile[] = "source\\kelmardoc_buffercollection";

// The line is a parameter because __LINE__ written in here would report this helper instead of the
// check that failed.
void Require(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kFile, line);
}

// A copy of the buffer to hand to the document: a reload answering the document's
// announcement may refill the buffer while the document still reads.
template <class T>
Holdwell::RefDataPtr<vosk::ArrayT<T>> Snapshot(const Holdwell::RefDataPtr<vosk::ArrayT<T>>& buffer)
{
    return Holdwell::RefDataPtr<vosk::ArrayT<T>>(new vosk::ArrayT<T>(*buffer));
}

} // namespace

// Rests on the same comparison as WordOrder, so words that count as equal for a search or removal
// also stand next to each other in a sorted buffer.
bool Private::SameElement(const String& a, const String& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

int Private::WordOrder::Compare(const String& a, const String& b) const
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

// ---- BufferCollectionBase

template <class T>
void BufferCollectionBase<T>::Add(const T& element)
{
    // The array takes the element first, then the hook passes it on: to the document when
    // unbuffered, to the full collection in a filtered one. No sort order is kept here; order
    // comes from Sort or from a sorted load.
    m_pArray->Add(element);
    AfterAddElement(element);
}

// Hands out the array's own slot. Assigning through it runs no hook, so such a change reaches the
// document with the next MergeBuffer, not at once.
template <class T>
T& BufferCollectionBase<T>::At(int index)
{
    return (*m_pArray)[index];
}

// Answers a copy, which stays usable when a reload empties or refills the buffer; a reference from
// At does not.
template <class T>
T BufferCollectionBase<T>::c_At(int index) const
{
    return m_pArray->Get(index);
}

template <class T>
vosk::IteratorT_<T> BufferCollectionBase<T>::Begin() const
{
    (void)*m_pArray; // no buffer: the null-data error
    return Private::IterateShared(m_pArray);
}

template <class T>
void BufferCollectionBase<T>::CopyTo(vosk::InserterT<const T&>& inserter) const
{
    const Array& buffer = *m_pArray;
    // Emptied first, so the target ends up with this buffer's elements in buffer order instead of
    // gaining them on top of what it held.
    inserter.Empty();
    for (int i = 0; i < buffer.Count(); ++i)
        inserter.Add(buffer[i]);
}

template <class T>
void BufferCollectionBase<T>::CopyTo(Array& array) const
{
    array = *m_pArray;
}

template <class T>
int BufferCollectionBase<T>::Count() const
{
    return m_pArray->Count();
}

template <class T>
vosk::InserterT_<const T&> BufferCollectionBase<T>::GetInserter()
{
    return vosk::InserterT_<const T&>(
        Holdwell::RefPtr<vosk::InserterT<const T&>>(new BufferCollectionInserter<T>(this)));
}

// Takes out the first equal element and leaves later ones: a buffered "a", "b", "a" without "a"
// becomes "b", "a". The work goes through RemoveAt, so the event and the hook run as for a removal
// by index.
template <class T>
void BufferCollectionBase<T>::Remove(const T& element)
{
    const Array& buffer = *m_pArray;
    for (int i = 0; i < buffer.Count(); ++i) {
        if (Private::SameElement(buffer[i], element)) {
            RemoveAt(i);
            // The search must end here: RemoveAt may have led to a reload, after which i says
            // nothing about the rows that follow.
            return;
        }
    }
}

template <class T>
void BufferCollectionBase<T>::RemoveAllElements()
{
    // Walks from the back, so a removal does not shift the rows still to come. If a reload
    // shortens the buffer on the way, say to 3 rows while i is 5, RemoveAt clamps the index to 3
    // and the count to 0 and does nothing.
    for (int i = Count() - 1; i >= 0; --i)
        RemoveAt(i);
}

template <class T>
void BufferCollectionBase<T>::RemoveAllElements(const T& element)
{
    // Copied: the argument may be a row of this very buffer.
    const T target(element);
    for (int i = Count() - 1; i >= 0; --i) {
        // The count is asked again for each row, since the previous RemoveAt may have let a reload
        // shorten the buffer below i, and Get needs an existing row.
        if (i < m_pArray->Count() && Private::SameElement(m_pArray->Get(i), target))
            RemoveAt(i);
    }
}

// Removes up to count rows from index on, last one first, after fitting the range to the buffer.
// With 5 rows, RemoveAt(3, 10) becomes index 3, count 2 and removes rows 4 and 3. A negative index
// becomes 0 without reducing count, so RemoveAt(-2, 2) removes rows 1 and 0.
template <class T>
void BufferCollectionBase<T>::RemoveAt(int index, int count)
{
    const int n = Count();
    if (count <= 0)
        return;
    index = index < 0 ? 0 : index;
    index = index < n ? index : n;
    // Compared with n - index, not as index + count against n, because that sum could overflow for
    // a very large count.
    count = count < n - index ? count : n - index;
    for (int i = index + count - 1; i >= index; --i) {
        // A reload inside the event or the document's announcement may have shortened
        // the buffer.
        if (i >= m_pArray->Count())
            continue;
        // Copied out of the array because the hook below still needs the element when its row is
        // gone.
        const T element = m_pArray->Get(i);
        // Listeners hear of the removal while the row is still in place. They may change the
        // buffer, hence the second look at the count afterwards.
        OnRemoveElement(this, element);
        if (i >= m_pArray->Count())
            continue;
        // The row goes before the hook runs, so whatever the document or the full collection sets
        // off in turn meets an array without it.
        m_pArray->RemoveAt(i);
        AfterDeleteElement(element);
    }
}

// Runs neither the event nor a hook: an unbuffered document is not told, and a buffered one gets
// the new value with MergeBuffer.
template <class T>
void BufferCollectionBase<T>::SetAt(int index, const T& element)
{
    m_pArray->SetAtGrow(index, element);
}

template <class T>
bool BufferCollectionBase<T>::Contains(const T& element) const
{
    // A linear scan, because even a sorted collection may hold rows that Add or SetAt put out of
    // order.
    const Array& buffer = *m_pArray;
    for (int i = 0; i < buffer.Count(); ++i) {
        if (Private::SameElement(buffer[i], element))
            return true;
    }
    return false;
}

// An existing array is emptied, not replaced, so whoever shares the counted pointer sees the
// reloaded contents. This is also why MergeBuffer hands the document a separate copy.
template <class T>
void BufferCollectionBase<T>::ResetBuffer_()
{
    if (m_pArray.IsNull())
        m_pArray = Holdwell::RefDataPtr<Array>(new Array);
    else
        m_pArray->Empty();
}

// ---- BufferCollection

template <class T>
void BufferCollection<T>::SetDocument(DocumentPtr document)
{
    // Setting the document it already has reloads nothing and so keeps unmerged edits. Any other
    // one, null included, replaces the buffer's contents; with null the load finds no elements and
    // the buffer ends empty.
    if (document.Get() == m_pDocument.Get())
        return;
    m_pDocument = document;
    QueryDocument();
}

// Buffered, the document keeps its set until MergeBuffer hands it the empty array. Unbuffered, the
// document's set is cleared, and this method does not touch the array itself.
template <class T>
void BufferCollection<T>::Empty()
{
    if (this->m_bBuffered)
        this->m_pArray->Empty();
    else
        EmptyDocumentCollection();
}

template <class T>
void BufferCollection<T>::AfterAddElement(const T& element)
{
    // A buffered edit needs no record of its own: MergeBuffer hands over the array as it then
    // stands, not a list of changes.
    if (!this->m_bBuffered)
        AddToDocument(element);
}

template <class T>
void BufferCollection<T>::AfterDeleteElement(const T& element)
{
    if (!this->m_bBuffered)
        RemoveFromDocument(element);
}

template <class T>
void BufferCollection<T>::QueryDocument()
{
    // Must come before the copy, which asserts that an array exists and adds to what it holds;
    // without the emptying, a second load would list the elements twice.
    this->ResetBuffer_();
    CopyCollectionFromDocument();
}

// Walks the document's elements once and lets `place` decide where each one goes in the buffer, so
// the plain load and the sorted load share the walk and the cloning.
template <class T>
template <class Place>
void BufferCollection<T>::CopyCollectionFromDocument_(Place place)
{
    Require(!this->m_pArray.IsNull(), "!m_pArray.IsEmpty()", __LINE__);
    for (vosk::IteratorT_<T> it = GetDocumentCollectionIterator(); !it.AtEnd(); it.Next()) {
        const T element = it.c_At();
        // A buffered collection takes what CreateElementClone gives; for index terms that is a
        // clone, so changing a buffered term leaves the document's own term alone until the merge.
        // Unbuffered, the buffer holds the document's elements themselves.
        place(*this->m_pArray, this->m_bBuffered ? CreateElementClone(element) : element);
    }
}

template <class T>
void BufferCollection<T>::CopyCollectionFromDocument()
{
    CopyCollectionFromDocument_([](vosk::ArrayT<T>& buffer, const T& element) { buffer.Add(element); });
}

template <class T>
void BufferCollection<T>::CopyCollectionToDocument()
{
    // Nothing is left to do when unbuffered, as the hooks have already passed additions and
    // removals on.
    if (this->m_bBuffered)
        this->MergeBuffer();
}

// ---- SortedBufferCollection

template <class T>
void SortedBufferCollection<T>::Sort()
{
    Require(!this->m_pArray.IsNull(), "!m_pArray.IsEmpty()", __LINE__);
    // The flag outlasts this call: later loads insert in order, while the line below orders what
    // the buffer holds now.
    m_bSorted = true;
    this->m_pArray->Sort(Private::WordOrder());
}

template <class T>
void SortedBufferCollection<T>::CopyCollectionFromDocument()
{
    if (!m_bSorted) {
        BufferCollection<T>::CopyCollectionFromDocument();
        return;
    }
    // A duplicate goes in front of the equal element the bisection stopped at.
    this->CopyCollectionFromDocument_([](vosk::ArrayT<T>& buffer, const T& element) {
        // The insertion expects a buffer already in order, which holds because QueryDocument
        // empties it before the load. Loading "pear", "apple", "fig" gives "pear", then "apple",
        // "pear", then "apple", "fig", "pear".
        buffer.InsertSorted(Private::WordOrder(), element);
    });
}

// ---- Filtered_BufferCollection

template <class T>
const Holdwell::AutoPtr<BufferCollection<T>>& Filtered_BufferCollection<T>::FullCollection_() const
{
    // The pointer is filled in the body of the derived constructor, so a use before that point
    // ends in this assertion.
    Require(!m_pFullCollection.IsNull(), "!m_pFullCollection.IsEmpty()", __LINE__);
    return m_pFullCollection;
}

// Clears the filtered rows alone; the full collection and the document keep theirs.
// RemoveAllElements, in contrast, goes through RemoveAt and so reaches both.
template <class T>
void Filtered_BufferCollection<T>::Empty()
{
    this->m_pArray->Empty();
}

template <class T>
DocumentPtr Filtered_BufferCollection<T>::GetDocument()
{
    return FullCollection_()->GetDocument();
}

template <class T>
DocumentPtrC Filtered_BufferCollection<T>::GetDocument() const
{
    return const_cast<Filtered_BufferCollection*>(this)->GetDocument();
}

template <class T>
void Filtered_BufferCollection<T>::MergeBuffer()
{
    // The full collection merges, not this one: a merge replaces the document's whole set, so
    // merging the filtered rows would drop the terms the filter hides.
    m_pFullCollection->MergeBuffer();
}

template <class T>
void Filtered_BufferCollection<T>::AfterAddElement(const T& element)
{
    // The full collection runs its own hook in turn, and there its own buffered flag decides
    // whether the document hears of the element now or at the merge.
    FullCollection_()->Add(element);
}

template <class T>
void Filtered_BufferCollection<T>::AfterDeleteElement(const T& element)
{
    // Takes out all equal elements of the full collection, even when the filtered one lost a
    // single row.
    FullCollection_()->RemoveAllElements(element);
}

template <class T>
void Filtered_BufferCollection<T>::QueryDocument()
{
    // Held here: a reload may run while the full collection is being changed.
    const Holdwell::AutoPtr<BufferCollection<T>> full = FullCollection_();
    // The full collection reloads first because the filter picks from its array; in the other
    // order the filtered rows would show the state before the reload.
    full->QueryDocument();
    QueryFilter();
}

// The member bodies live in this source, so other sources can link only against the instantiations
// named here. A new element type needs its own lines.
template class BufferCollectionBase<IIndexTermPtr>;
template class BufferCollectionBase<String>;
template class BufferCollection<IIndexTermPtr>;
template class BufferCollection<String>;
template class SortedBufferCollection<String>;
template class Filtered_BufferCollection<IIndexTermPtr>;

// ---- IndexTermsBufferCollection

IndexTermsBufferCollection::~IndexTermsBufferCollection() = default;

Holdwell::AutoPtr<IndexTermsBufferCollection> IndexTermsBufferCollection::Create(DocumentPtr document,
                                                                                 bool buffered)
{
    Holdwell::AutoPtr<IndexTermsBufferCollection> collection(new IndexTermsBufferCollection(buffered));
    // Loading calls methods that the concrete class implements, which a base constructor could not
    // reach. The document is therefore set once the object is complete.
    collection->SetDocument(document);
    return collection;
}

void IndexTermsBufferCollection::MergeBuffer()
{
    if (m_pDocument.IsNull())
        return;
    // Kept in a local so that the array lives until the document has finished reading through the
    // iterator.
    const Holdwell::RefDataPtr<IndexTermArray> terms = Snapshot(m_pArray);
    m_pDocument->SetPersistentIndexTerms(vosk::ArrayIteratorT<IIndexTermPtr>(terms.Get()));
}

void IndexTermsBufferCollection::AddToDocument(const IIndexTermPtr& term)
{
    // Without a document the term simply stays in the array.
    if (!m_pDocument.IsNull())
        m_pDocument->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(term));
}

IIndexTermPtr IndexTermsBufferCollection::CreateElementClone(const IIndexTermPtr& term) const
{
    return term->CreateClone();
}

void IndexTermsBufferCollection::EmptyDocumentCollection()
{
    if (!m_pDocument.IsNull())
        m_pDocument->RemovePersistentIndexTerms();
}

vosk::IteratorT_<IIndexTermPtr> IndexTermsBufferCollection::GetDocumentCollectionIterator() const
{
    // An iterator over nothing, so a load without a document leaves the buffer empty instead of
    // failing.
    if (m_pDocument.IsNull())
        return {};
    return m_pDocument->GetPersistentIndexTermsIterator();
}

void IndexTermsBufferCollection::RemoveFromDocument(const IIndexTermPtr& term)
{
    if (!m_pDocument.IsNull())
        m_pDocument->RemovePersistentIndexTerm(term);
}

// ---- the word collections

namespace {

// What the word collections do with their document's set.
struct WordSetAccess
{
    void (Document::*add)(const String&);
    void (Document::*remove)(const Textura::LightStringT<char16_t>&);
    void (Document::*removeAll)();
    void (Document::*set)(const vosk::IteratorT<String>&);
    vosk::IteratorT_<String> (Document::*iterate)() const;
};

// The entries are matched to the fields by position. The compiler catches a method in the wrong
// place, since the five signatures differ, but not a stop-word method among the positive ones:
// both tables have the same types.
constexpr WordSetAccess kPositiveWords = {
    &Document::AddDynamicPositiveWord, &Document::RemoveDynamicPositiveWord,
    &Document::RemoveAllDynamicPositiveWords, &Document::SetDynamicPositiveWords,
    &Document::GetDynamicPositiveWordsIterator};
constexpr WordSetAccess kStopWords = {&Document::AddDynamicStopWord, &Document::RemoveDynamicStopWord,
                                      &Document::RemoveAllDynamicStopWords, &Document::SetDynamicStopWords,
                                      &Document::GetDynamicStopWordsIterator};

constexpr const WordSetAccess& AccessTo(Private::WordSetKind kind)
{
    return kind == Private::WordSetKind::positive ? kPositiveWords : kStopWords;
}

} // namespace

template <class Base, Private::WordSetKind kind>
void Private::WordsBufferCollectionT<Base, kind>::MergeBuffer()
{
    if (this->m_pDocument.IsNull())
        return;
    // The set call replaces the document's words, so a word removed from the buffer since the load
    // disappears from the document without a removal of its own.
    const Holdwell::RefDataPtr<vosk::ArrayT<String>> words = Snapshot(this->m_pArray);
    ((*this->m_pDocument).*AccessTo(kind).set)(vosk::ArrayIteratorT<String>(words.Get()));
}

template <class Base, Private::WordSetKind kind>
void Private::WordsBufferCollectionT<Base, kind>::AddToDocument(const String& word)
{
    if (!this->m_pDocument.IsNull())
        ((*this->m_pDocument).*AccessTo(kind).add)(word);
}

template <class Base, Private::WordSetKind kind>
void Private::WordsBufferCollectionT<Base, kind>::EmptyDocumentCollection()
{
    if (!this->m_pDocument.IsNull())
        ((*this->m_pDocument).*AccessTo(kind).removeAll)();
}

template <class Base, Private::WordSetKind kind>
vosk::IteratorT_<Textura::StringT<char16_t>>
Private::WordsBufferCollectionT<Base, kind>::GetDocumentCollectionIterator() const
{
    if (this->m_pDocument.IsNull())
        return {};
    return ((*this->m_pDocument).*AccessTo(kind).iterate)();
}

template <class Base, Private::WordSetKind kind>
void Private::WordsBufferCollectionT<Base, kind>::RemoveFromDocument(const String& word)
{
    if (!this->m_pDocument.IsNull())
        ((*this->m_pDocument).*AccessTo(kind).remove)(word);
}

// The positive words build on the sorted base and the stop words on the plain one; pairs not
// listed here have no bodies to link against.
template class Private::WordsBufferCollectionT<SortedBufferCollection<String>,
                                               Private::WordSetKind::positive>;
template class Private::WordsBufferCollectionT<BufferCollection<String>, Private::WordSetKind::stop>;

PositiveWordsBufferCollection::~PositiveWordsBufferCollection() = default;

Holdwell::AutoPtr<PositiveWordsBufferCollection>
PositiveWordsBufferCollection::Create(DocumentPtr document, bool buffered, bool sorted)
{
    Holdwell::AutoPtr<PositiveWordsBufferCollection> collection(new PositiveWordsBufferCollection(buffered));
    // Has to precede SetDocument, whose load looks at the sorted flag to choose between inserting
    // in order and appending.
    collection->SetSorted(sorted);
    collection->SetDocument(document);
    return collection;
}

StopWords_BufferCollection::~StopWords_BufferCollection() = default;

Holdwell::AutoPtr<StopWords_BufferCollection> StopWords_BufferCollection::Create(DocumentPtr document,
                                                                                 bool buffered)
{
    Holdwell::AutoPtr<StopWords_BufferCollection> collection(new StopWords_BufferCollection(buffered));
    collection->SetDocument(document);
    return collection;
}

// ---- IndexTerms_FilteredBufferCollection

bool IndexTerms_FilteredBufferCollection::Pattern_IndexDef::operator()(const IIndexTermPtr& term) const
{
    if (term.IsNull())
        return false;
    if (m_bAutomaticOnly && term->GetKind() != itkAutomatic)
        return false;
    if (m_pIndexDef.IsNull())
        return true;
    return term->ValidTargetIndex(m_pIndexDef);
}

IndexTerms_FilteredBufferCollection::IndexTerms_FilteredBufferCollection(DocumentPtr document,
                                                                         IndexDefPtrC indexDef, bool buffered)
    : Filtered_BufferCollection(buffered), m_pIndexDef(indexDef)
{
    // Must exist before QueryFilter, which reads from it. It gets the same buffered flag, so both
    // collections defer their edits or neither does.
    m_pFullCollection = IndexTermsBufferCollection::Create(document, buffered);
    QueryFilter();
}

IndexTerms_FilteredBufferCollection::~IndexTerms_FilteredBufferCollection() = default;

void IndexTerms_FilteredBufferCollection::QueryFilter()
{
    ResetBuffer_();
    // Collects from the full collection's array, not from the document, so terms added there but
    // not yet merged are shown too.
    m_pFullCollection->CollectElements(Pattern_IndexDef(m_pIndexDef, false), *m_pArray);
}

void IndexTerms_FilteredBufferCollection::SetIndexDef(IndexDefPtrC indexDef)
{
    if (indexDef.Get() == m_pIndexDef.Get())
        return;
    m_pIndexDef = indexDef;
    // Only the selection is made anew; the full collection is not reloaded, so its unmerged edits
    // survive a change of index.
    QueryFilter();
}

} // namespace KelmarDoc
