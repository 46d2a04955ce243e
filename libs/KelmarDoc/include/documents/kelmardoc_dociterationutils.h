// Walks over every node of one document, blocks and fields alike, in document order:
// the pre-order of the node tree (a node, then its children in sibling order, a
// subtree finished before the next sibling of its top). A block lists its fields
// before its child blocks, so a block's own fields come right after it and each
// child block is followed at once by its own subtree.
//
// Collector is the visitor built on that walk: a derived collector looks at each node
// and appends result items to one shared array, which callers take as a counted
// holder.
#pragma once

#include <kelmardoc_docnode.h>
#include <kelmardoc_document.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <vosk_Arrays.h>

namespace KelmarDoc {
namespace DocIterationUtils {

// A position in a document's walk; an empty current node is the end. The document
// must not change while it is walked.
class Iterator
{
public:
    // On the document's first top-level node, or at the end for an empty tree.
    explicit Iterator(const Holdwell::AutoPtrC<Document>& document);
    Iterator(const Iterator& other);
    Iterator& operator=(const Iterator& other);
    ~Iterator();

    // Both must walk one document (asserted "m_pDocument == it.m_pDocument", also at
    // their ends); then the current nodes compare by identity.
    bool operator==(const Iterator& it) const;
    bool operator!=(const Iterator& it) const;

    explicit operator bool() const { return !AtEnd(); }
    bool AtEnd() const { return m_pNode.IsNull(); }
    // Empty at the end.
    DocNodePtrC operator*() const { return m_pNode; }
    DocNodePtrC c_At() const { return m_pNode; }

    // To the successor in document order, found by stepping over whole subtrees with
    // the tree's subtree counts. At the end the empty node is dereferenced: the
    // null-pointer error.
    void Next();
    Iterator& operator++();
    // Advances and returns the position it had before.
    Iterator operator++(int);
    void Restart();

private:
    Holdwell::AutoPtrC<Document> m_pDocument;
    DocNodePtrC m_pNode;
};

} // namespace DocIterationUtils

namespace DocCollectionUtils {

// A result item; the concrete item supplies the count.
class Item : public virtual Holdwell::RefObjectBase
{
public:
    virtual ~Item() = default;
};

using ItemPtr = Holdwell::AutoPtr<Item>;
using ItemsArray = vosk::ArrayT<ItemPtr>;
using ItemsArrayPtr = Holdwell::RefDataPtr<ItemsArray>;

class Collector
{
public:
    Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    // Virtual: a derived collector may be destroyed through this class.
    virtual ~Collector();

    // A new, empty result (holders of the previous one keep it), then VisitNode for
    // every node of the document in document order. An error raised by VisitNode ends
    // the walk; what was appended stays.
    void Run(const Holdwell::AutoPtrC<Document>& document);
    // A new holder of the result array; empty before the first Run.
    ItemsArrayPtr GetResult() { return m_pResult; }
    // Lets the collector's holder go; holders taken earlier keep the array.
    void EmptyResult() { m_pResult.Reset(); }
    bool ResultIsEmpty() const { return m_pResult.IsNull() || m_pResult->IsEmpty(); }

protected:
    // Whether the node yields items; they go into GetResult().
    virtual void VisitNode(DocNodePtrC node) = 0;

private:
    ItemsArrayPtr m_pResult;
};

} // namespace DocCollectionUtils
} // namespace KelmarDoc
