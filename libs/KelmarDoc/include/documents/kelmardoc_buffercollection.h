// Buffer collections: an editable, row-indexed array of the elements of one
// collection a document keeps (its persistent index terms, its dynamic positive
// words or its dynamic stop words), for the index controls' grids. The document keeps
// these in hashed containers without rows; a buffer gives them rows and a stable
// order, edited in one of two modes fixed at construction:
//
//   | operation                   | buffered                  | unbuffered (live)            |
//   |-----------------------------|---------------------------|------------------------------|
//   | loading (QueryDocument)     | clones of the elements    | the document's own elements  |
//   | after Add(e)                | nothing more              | AddToDocument(e)             |
//   | after each removal of e     | nothing more              | RemoveFromDocument(e)        |
//   | Empty()                     | clears the buffer         | empties the document's       |
//   |                             |                           | collection; rows stay        |
//   | SetAt                       | the row only              | the row only                 |
//   | CopyCollectionToDocument()  | MergeBuffer()             | nothing                      |
//   | MergeBuffer()               | the whole buffer replaces the document's collection   |
//
// Elements are equal (Remove, RemoveAllElements(e), Contains) when terms are the
// same interface pointer, and when words compare 0 with Textura::StrCompare.
//
// Re-entry: in live mode a document operation announces its change before it
// returns, and a user may answer by reloading this very collection. So Add has
// appended and RemoveAt has removed before the document is told, every step reads the
// buffer afresh, and removals run from the highest index down.
//
// A collection belongs to one thread and takes no lock. The concrete collections are
// held by Holdwell::AutoPtr; an inserter holds a counted reference to its collection.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_indexterms.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_IndexDef.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_RefCount.h>

namespace KelmarDoc {

using IndexTermArray = vosk::ArrayT<IIndexTermPtr>;

namespace Private {

inline bool SameElement(const IIndexTermPtr& a, const IIndexTermPtr& b)
{
    return a.Get() == b.Get();
}
bool SameElement(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b);

// Textura::StrCompare as the comparator of the array's sort and sorted search.
struct WordOrder
{
    int Compare(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b) const;
};

} // namespace Private

template <class T>
class BufferCollectionBase : public virtual Holdwell::RefObjectBase
{
public:
    using Array = vosk::ArrayT<T>;

    // Every member but IsEmpty needs the buffer: without one they raise the null-data
    // error of the shared-data pointer.
    void Add(const T& element);
    T& At(int index);
    T c_At(int index) const;
    vosk::IteratorT_<T> Begin() const;
    // Clears the target, then inserts every element in buffer order.
    void CopyTo(vosk::InserterT<const T&>& inserter) const;
    void CopyTo(Array& array) const;
    int Count() const;
    // Each insertion is an Add, a clear is an Empty.
    vosk::InserterT_<const T&> GetInserter();
    bool IsEmpty() const { return m_pArray.IsNull() || m_pArray->IsEmpty(); }
    // The lowest equal element, if any.
    void Remove(const T& element);
    // One RemoveAt per index, the last first.
    void RemoveAllElements();
    // Every equal element, the highest index first.
    void RemoveAllElements(const T& element);
    void RemoveAt(int index) { RemoveAt(index, 1); }
    // Index and count are clamped to the buffer (a negative count removes nothing);
    // the range goes last element first, each one announced by OnRemoveElement while
    // it still stands in the buffer, then taken out, then AfterDeleteElement.
    void RemoveAt(int index, int count);
    // Grows the buffer with empty elements for an index at or beyond Count(). No hook
    // runs: in neither mode does the document learn of it.
    void SetAt(int index, const T& element);
    bool Contains(const T& element) const;
    // `out` emptied, then every element the pattern accepts, in buffer order.
    template <class Pattern>
    void CollectElements(const Pattern& pattern, Array& out) const
    {
        const Array& buffer = *m_pArray;
        out.Empty();
        for (int i = 0; i < buffer.Count(); ++i) {
            if (pattern(buffer[i]))
                out.Add(buffer[i]);
        }
    }

    virtual void Empty() = 0;
    virtual DocumentPtr GetDocument() = 0;
    virtual DocumentPtrC GetDocument() const = 0;
    virtual void MergeBuffer() = 0;
    virtual void AfterAddElement(const T& element) = 0;
    virtual void AfterDeleteElement(const T& element) = 0;
    virtual void QueryDocument() = 0;

    bool IsBuffered() const { return m_bBuffered; }

    // Fired before each element that RemoveAt takes out; unset at construction.
    vosk::ClosureT<void(const BufferCollectionBase*, const T&)> OnRemoveElement;

protected:
    explicit BufferCollectionBase(bool buffered) : m_bBuffered(buffered) {}
    ~BufferCollectionBase() = default;

    // A new empty buffer when there is none, else the buffer emptied.
    void ResetBuffer_();

    bool m_bBuffered;
    // Absent until the first load or filtering.
    Holdwell::RefDataPtr<Array> m_pArray;
};

// A buffer bound to a document; the concrete class says how to reach, clone, add,
// remove, empty and rewrite the document's collection.
template <class T>
class BufferCollection : public BufferCollectionBase<T>
{
public:
    // Another document (an empty pointer counts as one) is stored and loaded; the
    // held one again does nothing.
    void SetDocument(DocumentPtr document);

    void Empty() override;
    DocumentPtr GetDocument() override { return m_pDocument; }
    DocumentPtrC GetDocument() const override { return m_pDocument; }
    void AfterAddElement(const T& element) override;
    void AfterDeleteElement(const T& element) override;
    // Unmerged edits of a buffered collection are lost.
    void QueryDocument() override;

    virtual void AddToDocument(const T& element) = 0;
    virtual void CopyCollectionFromDocument();
    virtual void CopyCollectionToDocument();
    virtual T CreateElementClone(const T& element) const = 0;
    virtual void EmptyDocumentCollection() = 0;
    virtual vosk::IteratorT_<T> GetDocumentCollectionIterator() const = 0;
    virtual void RemoveFromDocument(const T& element) = 0;

protected:
    explicit BufferCollection(bool buffered) : BufferCollectionBase<T>(buffered) {}
    ~BufferCollection() = default;

    // Loading with the place of each element (or its clone) chosen by `place`.
    template <class Place>
    void CopyCollectionFromDocument_(Place place);

    DocumentPtr m_pDocument;
};

// Loads in StrCompare order when asked; Add still appends, and only loading and Sort
// establish the order.
template <class T>
class SortedBufferCollection : public BufferCollection<T>
{
public:
    // Takes effect at the next load.
    void SetSorted(bool sorted) { m_bSorted = sorted; }
    bool IsSorted() const { return m_bSorted; }
    // Sorts the buffer in place and keeps loading sorted.
    void Sort();

    void CopyCollectionFromDocument() override;

protected:
    explicit SortedBufferCollection(bool buffered) : BufferCollection<T>(buffered) {}
    ~SortedBufferCollection() = default;

    bool m_bSorted = false;
};

// A view over a full collection: its own buffer holds the elements the concrete view
// selects, and every change goes to the full collection, whose mode decides.
template <class T>
class Filtered_BufferCollection : public BufferCollectionBase<T>
{
public:
    // The view only; the full collection keeps its elements.
    void Empty() override;
    DocumentPtr GetDocument() override;
    DocumentPtrC GetDocument() const override;
    void MergeBuffer() override;
    // The full collection's Add.
    void AfterAddElement(const T& element) override;
    // Every equal element leaves the full collection.
    void AfterDeleteElement(const T& element) override;
    // The full collection reloads from the document, then the view is rebuilt.
    void QueryDocument() override;

    virtual void QueryFilter() = 0;

    Holdwell::AutoPtr<BufferCollection<T>> GetFullCollection() const { return m_pFullCollection; }

protected:
    explicit Filtered_BufferCollection(bool buffered) : BufferCollectionBase<T>(buffered) {}
    ~Filtered_BufferCollection() = default;

    const Holdwell::AutoPtr<BufferCollection<T>>& FullCollection_() const;

    Holdwell::AutoPtr<BufferCollection<T>> m_pFullCollection;
};

template <class T>
class BufferCollectionInserter : public vosk::Private::CountedT<vosk::InserterT<const T&>>
{
public:
    explicit BufferCollectionInserter(BufferCollectionBase<T>* collection)
    {
        m_pCollection.Attach(collection, true);
    }
    BufferCollectionInserter(const BufferCollectionInserter&) = default;

    void Add(const T& element) override { m_pCollection->Add(element); }
    int Count() const override { return m_pCollection->Count(); }
    Holdwell::RefPtr<vosk::InserterT<const T&>> CreateInserterClone() const override
    {
        return Holdwell::RefPtr<vosk::InserterT<const T&>>(new BufferCollectionInserter(*this));
    }
    void Empty() override { m_pCollection->Empty(); }

private:
    // Counted, so that an inserter kept after its collection was released still
    // reaches a live collection.
    Holdwell::AutoPtr<BufferCollectionBase<T>> m_pCollection;
};

extern template class BufferCollectionBase<IIndexTermPtr>;
extern template class BufferCollectionBase<Textura::StringT<char16_t>>;
extern template class BufferCollection<IIndexTermPtr>;
extern template class BufferCollection<Textura::StringT<char16_t>>;
extern template class SortedBufferCollection<Textura::StringT<char16_t>>;
extern template class Filtered_BufferCollection<IIndexTermPtr>;

// ---- the concrete collections

// The document's persistent index terms in the order of its list; buffered, each
// loaded term is the term's clone, which the document takes as its own at a merge.
class IndexTermsBufferCollection : public Holdwell::RefObject, public BufferCollection<IIndexTermPtr>
{
public:
    explicit IndexTermsBufferCollection(bool buffered) : BufferCollection(buffered) {}
    ~IndexTermsBufferCollection() override;

    // Loaded from the document; without one there is no buffer.
    static Holdwell::AutoPtr<IndexTermsBufferCollection> Create(DocumentPtr document, bool buffered);

    void MergeBuffer() override;
    void AddToDocument(const IIndexTermPtr& term) override;
    IIndexTermPtr CreateElementClone(const IIndexTermPtr& term) const override;
    void EmptyDocumentCollection() override;
    vosk::IteratorT_<IIndexTermPtr> GetDocumentCollectionIterator() const override;
    void RemoveFromDocument(const IIndexTermPtr& term) override;
};

namespace Private {

// Which of the document's two word sets a word collection buffers.
enum class WordSetKind
{
    positive,
    stop,
};

// The document side of the word collections. Without a document a live word stays in
// the buffer only.
template <class Base, WordSetKind kind>
class WordsBufferCollectionT : public Holdwell::RefObject, public Base
{
public:
    using String = Textura::StringT<char16_t>;

    void MergeBuffer() override;
    void AddToDocument(const String& word) override;
    String CreateElementClone(const String& word) const override { return word; }
    void EmptyDocumentCollection() override;
    vosk::IteratorT_<String> GetDocumentCollectionIterator() const override;
    void RemoveFromDocument(const String& word) override;

protected:
    explicit WordsBufferCollectionT(bool buffered) : Base(buffered) {}
    ~WordsBufferCollectionT() override = default;
};

extern template class WordsBufferCollectionT<SortedBufferCollection<Textura::StringT<char16_t>>,
                                             WordSetKind::positive>;
extern template class WordsBufferCollectionT<BufferCollection<Textura::StringT<char16_t>>, WordSetKind::stop>;

} // namespace Private

// The document's dynamic positive words, in the order of its set or sorted.
class PositiveWordsBufferCollection
    : public Private::WordsBufferCollectionT<SortedBufferCollection<Textura::StringT<char16_t>>,
                                             Private::WordSetKind::positive>
{
public:
    explicit PositiveWordsBufferCollection(bool buffered) : WordsBufferCollectionT(buffered) {}
    ~PositiveWordsBufferCollection() override;

    // Sorted before the first load when asked.
    static Holdwell::AutoPtr<PositiveWordsBufferCollection> Create(DocumentPtr document, bool buffered,
                                                                   bool sorted);
};

// The document's dynamic stop words, in the order of its set.
class StopWords_BufferCollection
    : public Private::WordsBufferCollectionT<BufferCollection<Textura::StringT<char16_t>>,
                                             Private::WordSetKind::stop>
{
public:
    explicit StopWords_BufferCollection(bool buffered) : WordsBufferCollectionT(buffered) {}
    ~StopWords_BufferCollection() override;

    static Holdwell::AutoPtr<StopWords_BufferCollection> Create(DocumentPtr document, bool buffered);
};

// The document's persistent index terms that suit one index definition (all of them
// without one): the same term objects as its own full collection, in its order. It
// follows the document only through QueryDocument and a new definition only through
// SetIndexDef.
class IndexTerms_FilteredBufferCollection : public Holdwell::RefObject,
                                            public Filtered_BufferCollection<IIndexTermPtr>
{
public:
    using IndexDefPtrC = Holdwell::AutoPtrC<KelmarDef::IndexDef>;

    // Accepts a non-empty term that, with `automaticOnly`, is of kind 0 (not entered
    // by hand) and suits the definition (any, without one): ValidTargetIndex.
    class Pattern_IndexDef
    {
    public:
        Pattern_IndexDef(const IndexDefPtrC& indexDef, bool automaticOnly)
            : m_pIndexDef(indexDef), m_bAutomaticOnly(automaticOnly)
        {}
        bool operator()(const IIndexTermPtr& term) const;

    private:
        IndexDefPtrC m_pIndexDef;
        bool m_bAutomaticOnly;
    };

    // Builds and loads the full collection, then filters it; an empty document has
    // nothing to filter and raises the null-data error.
    IndexTerms_FilteredBufferCollection(DocumentPtr document, IndexDefPtrC indexDef, bool buffered);
    ~IndexTerms_FilteredBufferCollection() override;

    // The view rebuilt from the full collection, which is not reloaded.
    void QueryFilter() override;
    // Another definition (an empty pointer counts as one) is stored and filtered by;
    // the held one again does nothing.
    virtual void SetIndexDef(IndexDefPtrC indexDef);
    IndexDefPtrC GetIndexDef() const { return m_pIndexDef; }

private:
    IndexDefPtrC m_pIndexDef;
};

} // namespace KelmarDoc
