// Internal: the shared state behind Document and Node.
#pragma once

#include "platform/xmldom.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::xml {

struct XPathContextFree
{
    void operator()(xmlXPathContextPtr p) const { xmlXPathFreeContext(p); }
};

// One libxml2 document and the nodes of it that are not placed in its tree.
// Nodes are never freed while the tree lives (a Node may still refer to them);
// at the end those still unplaced are freed before the document.
struct DomTree
{
    explicit DomTree(xmlDocPtr d) : doc(d) {}
    ~DomTree();
    DomTree(const DomTree&) = delete;
    DomTree& operator=(const DomTree&) = delete;

    xmlDocPtr doc;
    std::vector<xmlNodePtr> unplaced;
};

struct DocumentState
{
    std::unique_ptr<DomTree> tree;
    // Trees replaced by a load while Nodes of them may still be alive.
    std::vector<std::unique_ptr<DomTree>> retired;
    std::vector<std::pair<std::string, std::string>> selectionNamespaces; // prefix, URI
    std::u16string selectionNamespacesText;
    DomParseError lastError;
    std::u16string declaredEncoding;
    // The XPath context of the selections, made by the first: making one registers
    // every XPath function anew, which costs more than most selections.
    std::unique_ptr<xmlXPathContext, XPathContextFree> xpath;

    DomTree& TreeOf(xmlNodePtr node);
};

} // namespace platform::xml
