/*
 * Helps block and field reproduction list the children to copy, apply the content filter and
 * announce the finished subtree once.
 */
#include "documents/kelmardoc_copyhelpers.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

namespace KelmarDoc {
namespace Private {

std::vector<DocNodePtr> ChildNodes(const DocNode& node)
{
    std::vector<DocNodePtr> children;
    children.reserve(static_cast<std::size_t>(node.GetChildren().GetCount()));
    for (auto it = node.GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        children.push_back(it.cref_At());
        // The reproduction reads each child's kind, children and content next: asked for
        // now, those lines arrive while the list is still walked, not one after another.
        const char* at = reinterpret_cast<const char*>(children.back().Get());
        // Hints for the first four 64-byte steps of the node. A prefetch does not fault, so
        // running past the end of a smaller node does no harm.
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + 128);
        __builtin_prefetch(at + 192);
    }
    return children;
}

bool Admits(const IDocumentContentFilterPtrC& filter, const DocNodePtr& node)
{
    return filter.IsNull() || filter->CanCopyDocNode(DocNodePtrC(node));
}

void AnnounceReproduction(Document* document, DocNode& parent, const DocNodePtr& node)
{
    if (!document)
        return;
    // A count of 1 means that only the caller's bracket is open. At 2 or more an enclosing
    // reproduction is still running and will announce the subtree that includes this node.
    if (document->GetUpdateCount() == 1) {
        if (Field* parentField = parent.AsField_()) {
            document->RecursiveFieldChildAdded(parentField->Self(), node);
        } else if (Block* parentBlock = parent.AsBlock_()) {
            document->RecursiveBlockChildAdding(parentBlock->Self(), node);
            document->RecursiveBlockChildAdded(parentBlock->Self(), node);
        }
    }
    document->Changed(true);
}

void AnnounceReproduction(Document* document, DocNode& parent, DocNode& node)
{
    if (!document)
        return;
    // Nested reproductions, where the count is above 1, skip the call to Self and with it the
    // counting.
    if (document->GetUpdateCount() == 1) {
        AnnounceReproduction(document, parent, node.Self());
        return;
    }
    document->Changed(true);
}

} // namespace Private
} // namespace KelmarDoc
