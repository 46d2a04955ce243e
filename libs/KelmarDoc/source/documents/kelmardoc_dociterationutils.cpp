/*
 * Walks a document's nodes one at a time from its first root, and builds collectors on that walk:
 * Run visits each node and lets VisitNode gather into a result array.
 */
#include "kelmardoc_dociterationutils.h"

#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_dociterationutils";

DocNodePtrC FirstNode(const Holdwell::AutoPtrC<Document>& document)
{
    return DocNodePtrC(document->GetDocNodes()->GetRootNode(0));
}

} // namespace

DocIterationUtils::Iterator Document::GetIterator() const
{
    return DocIterationUtils::Iterator(Self());
}

namespace DocIterationUtils {

Iterator::Iterator(const Holdwell::AutoPtrC<Document>& document)
    : m_pDocument(document), m_pNode(FirstNode(document))
{}

Iterator::Iterator(const Iterator& other) = default;
Iterator& Iterator::operator=(const Iterator& other) = default;
Iterator::~Iterator() = default;

// Positions are comparable within one document only; iterators of two documents raise an assertion
// instead of comparing unequal.
bool Iterator::operator==(const Iterator& it) const
{
    if (m_pDocument.Get() != it.m_pDocument.Get())
        Faulter::ThrowAssertException("m_pDocument == it.m_pDocument", kFile, 37);
    return m_pNode.Get() == it.m_pNode.Get();
}

bool Iterator::operator!=(const Iterator& it) const
{
    if (m_pDocument.Get() != it.m_pDocument.Get())
        Faulter::ThrowAssertException("m_pDocument == it.m_pDocument", kFile, 44);
    return m_pNode.Get() != it.m_pNode.Get();
}

void Iterator::Next()
{
    // Moves by one relative to the current node, so the iterator must not be at its end when this
    // is called.
    m_pNode = DocNodePtrC(m_pNode->GetRelativeNode(1));
}

Iterator& Iterator::operator++()
{
    Next();
    return *this;
}

Iterator Iterator::operator++(int)
{
    // The postfix form has to answer the old position, at the price of a copy; prefer the prefix
    // form in loops.
    Iterator before(*this);
    Next();
    return before;
}

void Iterator::Restart()
{
    // Asks the document again, so a root exchanged since the start is picked up.
    m_pNode = FirstNode(m_pDocument);
}

} // namespace DocIterationUtils

namespace DocCollectionUtils {

Collector::Collector() = default;
Collector::~Collector() = default;

void Collector::Run(const Holdwell::AutoPtrC<Document>& document)
{
    // A new array for each run, so a result handed out earlier is not changed by the next one.
    m_pResult = ItemsArrayPtr(new ItemsArray);
    for (DocIterationUtils::Iterator it(document); !it.AtEnd(); it.Next())
        VisitNode(it.c_At());
}

} // namespace DocCollectionUtils
} // namespace KelmarDoc
