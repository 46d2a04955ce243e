// What the reproductions of blocks and fields (clones, copies, generation copies)
// share: the child nodes they reproduce and the announcement of a new subtree.
#pragma once

#include <kelmardoc_docnode.h>

#include <vector>

namespace KelmarDoc {
namespace Private {

// The child nodes of `node` in tree order, taken before anything is reproduced, so
// that a reproduction made under the node itself, or below it, is not reproduced
// once more.
std::vector<DocNodePtr> ChildNodes(const DocNode& node);

// Whether the filter lets the node through; an empty filter takes every node.
bool Admits(const IDocumentContentFilterPtrC& filter, const DocNodePtr& node);

// The end of a reproduction under `parent`, inside its own update bracket: as the
// document's outermost bracket it announces the new node with its subtree (under a
// group field through RecursiveFieldChildAdded, under a block through
// RecursiveBlockChildAdding, then RecursiveBlockChildAdded), so that a reproduced
// subtree is announced once; then it reports the change. A parent outside any
// document (a copy into fields it holds already) has nobody to tell.
void AnnounceReproduction(Document* document, DocNode& parent, const DocNodePtr& node);
// The same for a node the caller holds: a counted pointer is made only to announce it.
void AnnounceReproduction(Document* document, DocNode& parent, DocNode& node);

} // namespace Private
} // namespace KelmarDoc
