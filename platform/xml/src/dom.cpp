// DOM documents and nodes on the libxml2 tree.
//
// libxml2 frees nodes in a few of its tree functions (merging adjacent text,
// replacing content); a Node must never dangle, so this unit links and unlinks
// nodes itself and keeps every detached node until the tree goes.
#include "dom.h"

#include "libxml.h"

#include "platform/xmlchars.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cerrno>

namespace platform::xml {

// Puts DOM handles on libxml2 trees: a Node pairs the shared DocumentState with a raw node
// pointer, so a held Node keeps the state, and with it the trees, alive. Nodes that are created,
// moved or taken out are noted in their tree's unplaced list, and this destructor frees those
// without a parent, then the document. Load parses into a fresh tree and swaps it in on success;
// the old tree goes to the retired list if the state is shared, where TreeOf still finds it.
// Selections reuse one XPath context per state, set up anew for each call.
DomTree::~DomTree()
{
    // Only roots of detached subtrees are freed: their descendants go with them.
    // The roots are chosen before anything is freed.
    std::vector<xmlNodePtr> roots;
    // A node is noted again each time it is moved or detached, so the list may hold it several
    // times; without this step it would be freed twice.
    std::sort(unplaced.begin(), unplaced.end());
    unplaced.erase(std::unique(unplaced.begin(), unplaced.end()), unplaced.end());
    // A node with a parent is freed through that parent. The test reads n->parent, which would
    // touch freed memory if the freeing had already begun.
    for (xmlNodePtr n : unplaced)
        if (!n->parent)
            roots.push_back(n);
    for (xmlNodePtr n : roots)
        xmlFreeNode(n); // attributes too: libxml2 frees them as attributes
    // The document goes last: xmlFreeNode looks at the node's document to learn which strings
    // belong to its dictionary.
    xmlFreeDoc(doc);
}

// Finds the tree whose document the node points to, the current one first, then those that Load
// retired while handles were held. A detached node keeps its doc pointer, so it is found as well.
// With no match the current tree is returned.
DomTree& DocumentState::TreeOf(xmlNodePtr node)
{
    if (tree->doc == node->doc)
        return *tree;
    for (auto& t : retired)
        if (t->doc == node->doc)
            return *t;
    return *tree;
}

namespace {

using detail::ToUtf16;
using detail::ToXmlUtf8;

using detail::LinkFirst;
using detail::LinkLast;

// Being [[noreturn]], it may end a function that has to return a value, as in GetProperty, and
// code after a failed check need not handle the bad case.
[[noreturn]] void Invalid(std::u16string message)
{
    detail::ThrowInvalid(std::move(message));
}

// Attributes and documents pass through here as xmlNodePtr too. libxml2 lays out the leading
// fields alike (type, name, children, parent, next, doc), but not ns, content, properties or
// nsDef, so the type must be checked before those are read.
xmlNodePtr N(const Node& node)
{
    return static_cast<xmlNodePtr>(node.Handle());
}

// The pointer is into the string: the string has to outlive the call it is passed to and stay
// unchanged.
const xmlChar* X(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// Checks the XML Name syntax, in which a colon is an ordinary character: "p:x" and "a:b:c" pass,
// "1a" and the empty name raise. CreateNode adds the rules for prefixes. xmlValidateName answers 0
// for a valid name, and its second argument of 0 forbids blanks around it.
std::string ValidName(std::u16string_view name)
{
    std::string utf8 = detail::ToUtf8(name);
    if (name.empty() || xmlValidateName(X(utf8), 0) != 0)
        Invalid(u"\"" + std::u16string(name) + u"\" is not a valid XML name");
    return utf8;
}

// Null and empty content count as white space too, so DropWhiteSpace also removes empty text
// nodes.
bool IsWhiteSpace(const xmlChar* s)
{
    for (; s && *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

// The name as written. An element made by CreateElement(u"p:x") has no namespace and holds "p:x"
// whole in its name, so it reads the same as one with prefix p and local name x.
std::u16string QualifiedName(xmlNodePtr n)
{
    std::u16string name;
    if (n->ns && n->ns->prefix) {
        name = ToUtf16(n->ns->prefix);
        name += u':';
    }
    name += ToUtf16(n->name);
    return name;
}

bool IsDocument(xmlNodePtr n)
{
    return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE;
}

// Takes the node out of its place and hands it to its tree's unplaced list, so that handles to it
// stay valid and the tree's destructor frees it. Works for attributes as well as for child nodes.
void Detach(DocumentState& state, xmlNodePtr node)
{
    xmlUnlinkNode(node);
    state.TreeOf(node).unplaced.push_back(node);
}

// XML forbids both forms: content "a-" would be written as <!--a--->, which is not well-formed.
void CheckComment(std::u16string_view text)
{
    if (text.find(u"--") != std::u16string_view::npos || (!text.empty() && text.back() == u'-'))
        Invalid(u"A comment may not contain \"--\" or end with \"-\"");
}

// The first "?>" would end the instruction, and the rest of the data would be read as document
// content.
void CheckPIData(std::u16string_view data)
{
    if (data.find(u"?>") != std::u16string_view::npos)
        Invalid(u"Processing instruction data may not contain \"?>\"");
}

// Drops white-space-only text outside xml:space="preserve", as the original's
// DOM does by default.
void DropWhiteSpace(xmlNodePtr parent, bool preserve)
{
    // Frees nodes outright instead of detaching them, which is allowed only while no Node can
    // refer to the tree: Load calls this before it publishes the new tree. CDATA sections have
    // another type and stay even when blank.
    xmlNodePtr child = parent->children;
    while (child) {
        // Taken before the child may be freed.
        xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE && !preserve && IsWhiteSpace(child->content)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            bool keep = preserve;
            if (xmlChar* space = xmlGetNsProp(child, BAD_CAST "space", XML_XML_NAMESPACE)) {
                // xml:space holds for the element's content until a descendant overrides it; a
                // value other than the two known ones leaves the inherited setting. In <a> <b
                // xml:space="preserve"> </b></a> the blank in a goes and the one in b stays.
                keep = xmlStrEqual(space, BAD_CAST "preserve")  ? true
                       : xmlStrEqual(space, BAD_CAST "default") ? false
                                                                : keep;
                // xmlGetNsProp returns a copy that the caller has to free.
                xmlFree(space);
            }
            DropWhiteSpace(child, keep);
        }
        child = next;
    }
}

// The serialised form of nodes, as UTF-8.
class Serialiser
{
public:
    // The destructor does not run when a constructor throws, so the buffer is freed by hand before
    // the error is raised. A null save context is taken to mean that libxml2 does not know the
    // encoding.
    explicit Serialiser(const char* encoding, int options)
    {
        m_buffer = xmlBufferCreate();
        if (!m_buffer)
            throw std::bad_alloc();
        m_ctxt = xmlSaveToBuffer(m_buffer, encoding, options);
        if (!m_ctxt) {
            xmlBufferFree(m_buffer);
            Invalid(u"Unknown encoding \"" + ToUtf16(std::string_view(encoding ? encoding : "")) + u"\"");
        }
    }
    ~Serialiser()
    {
        // Closing flushes what is left into the buffer, so the buffer has to be freed after it.
        if (m_ctxt)
            xmlSaveClose(m_ctxt);
        xmlBufferFree(m_buffer);
    }
    void Tree(xmlNodePtr node) { xmlSaveTree(m_ctxt, node); }
    void Doc(xmlDocPtr doc) { xmlSaveDoc(m_ctxt, doc); }
    // Returns what was written since the last Take. The save context holds output back, hence the
    // flush before reading; emptying the buffer lets NodeXml take one child at a time.
    std::string Take()
    {
        xmlSaveFlush(m_ctxt);
        std::string out(reinterpret_cast<const char*>(xmlBufferContent(m_buffer)),
                        static_cast<std::size_t>(xmlBufferLength(m_buffer)));
        xmlBufferEmpty(m_buffer);
        return out;
    }

private:
    xmlBufferPtr m_buffer;
    xmlSaveCtxtPtr m_ctxt;
};

// libxml2 writes every non-ASCII character of an attribute value as a character
// reference when the document names no encoding (one built in memory or loaded from
// text). The serialised text holds every character, so for the time of a
// serialisation such a document is taken as UTF-8, the encoding the text is made from.
class EncodingForSerialising
{
public:
    // m_doc is set only if there is something to undo: it stays null for a missing document and
    // for one that names its encoding. The document itself is changed meanwhile, even under const
    // methods such as Node::Xml, so one document must not be serialised by two threads at once.
    explicit EncodingForSerialising(xmlDocPtr doc) : m_doc(doc && !doc->encoding ? doc : nullptr)
    {
        if (m_doc) {
            m_doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
            if (!m_doc->encoding)
                throw std::bad_alloc();
        }
    }
    ~EncodingForSerialising()
    {
        // Puts back the null encoding, also when the serialisation throws, so that DOM users never
        // see the borrowed name and xmlFreeDoc does not free it again.
        if (m_doc) {
            xmlFree(const_cast<xmlChar*>(m_doc->encoding));
            m_doc->encoding = nullptr;
        }
    }
    // A copy would free the same encoding string a second time.
    EncodingForSerialising(const EncodingForSerialising&) = delete;
    EncodingForSerialising& operator=(const EncodingForSerialising&) = delete;

private:
    xmlDocPtr m_doc;
};

// For a document, each top-level child is serialised alone and followed by CR LF; the declaration
// is such a child, so <a/> with a declaration gives <?xml version="1.0"?>, a line end, <a/> and a
// line end. Any other node gives its own markup without a line end.
std::u16string NodeXml(xmlNodePtr node)
{
    detail::ErrorCollector collector;
    detail::OperationScope scope(false, collector);
    const EncodingForSerialising encoding(node->doc);
    Serialiser out("UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (IsDocument(node)) {
        std::u16string text;
        for (xmlNodePtr child = node->children; child; child = child->next) {
            // A DTD node without any declarations inside is left out of the text.
            if (child->type == XML_DTD_NODE && !child->children)
                continue;
            out.Tree(child);
            text += ToUtf16(out.Take());
            text += u"\r\n";
        }
        return text;
    }
    out.Tree(node);
    std::u16string text = ToUtf16(out.Take());
    // libxml2 writes an attribute with the blank that parts it from the element name; alone it
    // should read name="value".
    if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text.front() == u' ')
        text.erase(0, 1);
    return text;
}

struct XPathObjectFree
{
    void operator()(xmlXPathObjectPtr p) const { xmlXPathFreeObject(p); }
};
// Evaluates the expression with the given node as context and returns handles to the nodes
// selected. A bad expression, or one that gives a number, string or boolean such as count(//a),
// raises an error; no match gives an empty list. With first set, the list stops at one node,
// though the whole expression is still evaluated.
std::vector<Node> Select(const std::shared_ptr<DocumentState>& state, xmlNodePtr context,
                         std::u16string_view xpath, bool first)
{
    detail::EnsureInitialised();
    detail::ErrorCollector collector;
    detail::OperationScope scope(false, collector);
    // Made at the first selection and then kept with the state, which saves building a context,
    // with its function tables, for each call.
    if (!state->xpath) {
        state->xpath.reset(xmlXPathNewContext(context->doc));
        if (!state->xpath)
            throw std::bad_alloc();
    }
    // No error callback of the context: libxml2 fills in the message text only on
    // its general path, which the operation scope collects. The context starts each
    // selection as a new one would: the node's own tree (it may be one a load has
    // retired), no position, and the namespaces as they are set now.
    xmlXPathContextPtr x = state->xpath.get();
    // Has to be set each time: the context may still point to a tree that a later Load has freed.
    x->doc = context->doc;
    x->node = context;
    x->contextSize = -1;
    x->proximityPosition = -1;
    xmlResetError(&x->lastError);
    // Removes the prefixes of the previous call first; otherwise one dropped from
    // SelectionNamespaces would still resolve.
    xmlXPathRegisteredNsCleanup(x);
    for (const auto& [prefix, uri] : state->selectionNamespaces)
        xmlXPathRegisterNs(x, X(prefix), X(uri));
    // XPath does not see the declaration as a processing instruction.
    detail::DeclarationAside aside(context->doc);
    std::string expression = detail::ToUtf8(xpath);
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(xmlXPathEvalExpression(X(expression), x));
    if (!result || collector.HasErrors()) {
        // The parser's messages do not say which expression failed, so it is added to each of
        // them.
        for (ErrorInfo& e : collector.errors)
            e.message += u" in XPath expression \"" + std::u16string(xpath) + u"\"";
        detail::ThrowCollected(collector, kErrorInvalidArgument, "Invalid XPath expression");
    }
    if (result->type != XPATH_NODESET)
        Invalid(u"The XPath expression \"" + std::u16string(xpath) + u"\" does not select nodes");
    std::vector<Node> nodes;
    // libxml2 may leave the set null when nothing matched.
    if (xmlNodeSetPtr set = result->nodesetval) {
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNodePtr n = set->nodeTab[i];
            if (n->type == XML_NAMESPACE_DECL)
                continue; // namespace nodes are copies that die with the result
            nodes.emplace_back(state, n);
            if (first)
                break;
        }
    }
    return nodes;
}

// No match gives nullopt; an invalid expression still raises, as in Select.
std::optional<Node> SelectOne(const std::shared_ptr<DocumentState>& state, xmlNodePtr context,
                              std::u16string_view xpath)
{
    std::vector<Node> nodes = Select(state, context, xpath, true);
    if (nodes.empty())
        return std::nullopt;
    return nodes.front();
}

// Appends child to parent, moving it from where it was, within the rules of the tree.
void Append(DocumentState& state, xmlNodePtr parent, xmlNodePtr child)
{
    // Also refuses nodes of a tree that a later Load retired, since their document is no longer
    // the parent's. Mixing trees would break the rule that a tree frees its own nodes.
    if (child->doc != parent->doc)
        Invalid(u"The node belongs to another document");
    if (IsDocument(child) || child->type == XML_ATTRIBUTE_NODE)
        Invalid(u"This kind of node cannot be a child");
    // Walks from the parent up to the top. Finding the child on the way means that linking it
    // would close a cycle, which no tree walk would ever leave.
    for (xmlNodePtr a = parent; a; a = a->parent)
        if (a == child)
            Invalid(u"A node cannot be appended to itself or to one of its descendants");
    switch (parent->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        break;
    case XML_DOCUMENT_NODE:
        if (child->type == XML_ELEMENT_NODE) {
            xmlNodePtr root = xmlDocGetRootElement(parent->doc);
            // The present root may be appended again, which moves it behind the comments and
            // instructions that follow it.
            if (root && root != child)
                Invalid(u"Only one top level element is allowed in an XML document");
        } else if (child->type != XML_PI_NODE && child->type != XML_COMMENT_NODE) {
            Invalid(u"This kind of node cannot be at the top level of a document");
        }
        break;
    default:
        Invalid(u"This node cannot have children");
    }
    // A node without parent or siblings is linked nowhere, so there is nothing to take it out of.
    if (child->parent || child->prev || child->next)
        xmlUnlinkNode(child);
    state.TreeOf(child).unplaced.push_back(child); // harmless once placed; kept if it is detached again
    LinkLast(parent, child);
    // The moved element may use namespaces declared on its former ancestors. This declares them
    // anew within the moved subtree where they are not in scope at the new place, so that no node
    // points to a declaration of another subtree.
    if (child->type == XML_ELEMENT_NODE)
        xmlReconciliateNs(parent->doc, child);
}

// The joined text of the node and its descendants: <a>x<b>y</b></a> gives "xy". libxml2 returns an
// allocated copy, which the unique_ptr frees.
std::u16string Content(xmlNodePtr n)
{
    std::unique_ptr<xmlChar, detail::XmlCharFree> content(xmlNodeGetContent(n));
    return ToUtf16(content.get());
}

} // namespace

// ---- Node -------------------------------------------------------------------

NodeType Node::Type() const
{
    switch (N(*this)->type) {
    case XML_ELEMENT_NODE:
        return NodeType::Element;
    case XML_ATTRIBUTE_NODE:
        return NodeType::Attribute;
    case XML_TEXT_NODE:
        return NodeType::Text;
    case XML_CDATA_SECTION_NODE:
        return NodeType::CData;
    case XML_ENTITY_REF_NODE:
        return NodeType::EntityReference;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL:
        return NodeType::Entity;
    case XML_PI_NODE:
        return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE:
        return NodeType::Comment;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE:
        return NodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE:
        return NodeType::DocumentFragment;
    case XML_NOTATION_NODE:
        return NodeType::Notation;
    // Takes in XML and HTML documents and any type not listed above.
    default:
        return NodeType::Document;
    }
}

std::u16string Node::Name() const
{
    xmlNodePtr n = N(*this);
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return QualifiedName(n);
    case XML_TEXT_NODE:
        return u"#text";
    case XML_CDATA_SECTION_NODE:
        return u"#cdata-section";
    case XML_COMMENT_NODE:
        return u"#comment";
    case XML_DOCUMENT_FRAG_NODE:
        return u"#document-fragment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return u"#document";
    // For instructions this is the target, so the declaration is named "xml"; for a document type
    // it is the name of the DTD.
    default:
        return ToUtf16(n->name);
    }
}

// Cuts the written name at the first colon instead of taking the node's stored name, because an
// element from CreateElement(u"p:x") stores prefix and local part together.
std::u16string Node::BaseName() const
{
    std::u16string name = Name();
    xmlNodePtr n = N(*this);
    if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) {
        std::size_t colon = name.find(u':');
        if (colon != std::u16string::npos)
            name.erase(0, colon + 1);
    }
    return name;
}

std::u16string Node::NamespaceUri() const
{
    xmlNodePtr n = N(*this);
    // The type test comes first because a document or DTD node has no ns field at that place.
    if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns)
        return ToUtf16(n->ns->href);
    return {};
}

// An attribute keeps its value in text children, the character nodes in their own content.
// Elements and the remaining kinds have no value and give an empty string; Text reads their
// content.
std::u16string Node::Value() const
{
    xmlNodePtr n = N(*this);
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return ToUtf16(n->content);
    case XML_ATTRIBUTE_NODE:
        return Content(n);
    default:
        return {};
    }
}

// The checks run before anything changes, so a refused value leaves the node as it was.
void Node::SetValue(std::u16string_view value)
{
    xmlNodePtr n = N(*this);
    switch (n->type) {
    case XML_COMMENT_NODE:
        CheckComment(value);
        break;
    case XML_PI_NODE:
        CheckPIData(value);
        break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ATTRIBUTE_NODE:
        break;
    default:
        Invalid(u"The value of this kind of node cannot be set");
    }
    std::string text = ToXmlUtf8(value);
    // Attributes need their own path: xmlNodeSetContent would parse the value and take "&" as the
    // start of a reference, while a text node holds "a&b" literally.
    if (n->type == XML_ATTRIBUTE_NODE) {
        // Text children of an attribute are never handed out, so replacing them is safe.
        xmlFreeNodeList(n->children);
        n->children = n->last = nullptr;
        // An attribute without children reads as the empty string, so no text node is needed.
        if (!text.empty()) {
            xmlNodePtr t = xmlNewDocText(n->doc, X(text));
            if (!t)
                throw std::bad_alloc();
            LinkLast(n, t);
        }
        return;
    }
    xmlNodeSetContent(n, X(text)); // plain text nodes: only their content string changes
}

std::u16string Node::Text() const
{
    return Content(N(*this));
}

// Replaces all content of an element or fragment by one text node, or by nothing for empty text.
// For <a><b/>y</a> and "x", b and y are detached but remain usable through their handles, and a
// holds "x". Other kinds go to SetValue, which raises for those without a value, documents among
// them.
void Node::SetText(std::u16string_view text)
{
    xmlNodePtr n = N(*this);
    if (n->type != XML_ELEMENT_NODE && n->type != XML_DOCUMENT_FRAG_NODE) {
        SetValue(text);
        return;
    }
    // Each Detach unlinks the first child, so n->children moves on until the element is empty.
    while (n->children)
        Detach(*m_state, n->children);
    if (!text.empty()) {
        std::string utf8 = ToXmlUtf8(text);
        xmlNodePtr t = xmlNewDocTextLen(n->doc, X(utf8), static_cast<int>(utf8.size()));
        if (!t)
            throw std::bad_alloc();
        LinkLast(n, t);
    }
}

std::u16string Node::Xml() const
{
    return NodeXml(N(*this));
}

namespace {
// Compares the name as written, prefix included, not the namespace: two prefixes bound to the same
// URI are different names here.
xmlAttrPtr FindAttribute(xmlNodePtr n, std::u16string_view name)
{
    for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) == name)
            return a;
    return nullptr;
}

// Used where an attribute is to be changed. The reading methods do not raise for other nodes; they
// answer nullopt or an empty list.
void RequireElement(xmlNodePtr n)
{
    if (n->type != XML_ELEMENT_NODE)
        Invalid(u"Attributes belong to elements only");
}
} // namespace

// nullopt means that the attribute is missing; one that is present but empty gives an empty
// string.
std::optional<std::u16string> Node::GetAttribute(std::u16string_view name) const
{
    xmlNodePtr n = N(*this);
    if (n->type != XML_ELEMENT_NODE)
        return std::nullopt;
    if (xmlAttrPtr a = FindAttribute(n, name))
        return Content(reinterpret_cast<xmlNodePtr>(a));
    // Namespace declarations read as attributes.
    if (name.substr(0, 5) == u"xmlns" && (name.size() == 5 || name[5] == u':')) {
        // "xmlns" asks for the default namespace, that is an empty prefix; "xmlns:p" gives "p"
        // from position 6. Only declarations on this very element are looked at, not those
        // inherited from its ancestors.
        std::u16string_view prefix = name.size() == 5 ? std::u16string_view() : name.substr(6);
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
            if ((ns->prefix ? ToUtf16(ns->prefix) : std::u16string()) == prefix)
                return ToUtf16(ns->href);
    }
    return std::nullopt;
}

void Node::SetAttribute(std::u16string_view name, std::u16string_view value)
{
    xmlNodePtr n = N(*this);
    RequireElement(n);
    std::string qName = ValidName(name);
    std::string text = ToXmlUtf8(value);
    // An existing attribute is changed in place, so that a Node held for it shows the new value.
    if (xmlAttrPtr a = FindAttribute(n, name)) {
        Node(m_state, a).SetValue(value);
        return;
    }
    // For a name like "p:x", xmlSetProp looks up the prefix among the namespaces in scope and uses
    // it when found; otherwise the attribute keeps the whole name and has no namespace.
    // FindAttribute matches either form under the same spelling.
    if (!xmlSetProp(n, X(qName), X(text)))
        throw std::bad_alloc();
}

// Returns false if there is no such attribute. A removed one is kept by the tree, so a Node held
// for it can still be read.
bool Node::RemoveAttribute(std::u16string_view name)
{
    xmlNodePtr n = N(*this);
    RequireElement(n);
    xmlAttrPtr a = FindAttribute(n, name);
    if (!a)
        return false;
    Detach(*m_state, reinterpret_cast<xmlNodePtr>(a));
    return true;
}

// Namespace declarations are not in this list, although GetAttribute answers for them. The list is
// a snapshot and does not follow later changes.
std::vector<Node> Node::Attributes() const
{
    std::vector<Node> out;
    xmlNodePtr n = N(*this);
    if (n->type == XML_ELEMENT_NODE)
        for (xmlAttrPtr a = n->properties; a; a = a->next)
            out.emplace_back(m_state, a);
    return out;
}

// The root element's parent is the document node, and an attribute's is its element. Documents and
// detached nodes have none.
std::optional<Node> Node::Parent() const
{
    xmlNodePtr n = N(*this);
    if (!n->parent)
        return std::nullopt;
    return Node(m_state, n->parent);
}

std::vector<Node> Node::ChildNodes() const
{
    std::vector<Node> out;
    xmlNodePtr n = N(*this);
    // The text nodes inside an attribute must not get out: SetValue frees them, and a Node to one
    // would dangle.
    if (n->type == XML_ATTRIBUTE_NODE)
        return out;
    for (xmlNodePtr c = n->children; c; c = c->next)
        out.emplace_back(m_state, c);
    return out;
}

Node Node::AppendChild(const Node& child)
{
    Append(*m_state, N(*this), N(child));
    return child;
}

void Node::RemoveChild(const Node& child)
{
    // libxml2 gives an attribute its element as parent, so the parent test alone would let
    // attributes through; those go by RemoveAttribute.
    if (N(child)->parent != N(*this) || N(child)->type == XML_ATTRIBUTE_NODE)
        Invalid(u"The node is not a child of this node");
    Detach(*m_state, N(child));
}

std::optional<Node> Node::SelectSingleNode(std::u16string_view xpath) const
{
    return SelectOne(m_state, N(*this), xpath);
}

std::vector<Node> Node::SelectNodes(std::u16string_view xpath) const
{
    return Select(m_state, N(*this), xpath, false);
}

// ---- Document ---------------------------------------------------------------

namespace {
std::unique_ptr<DomTree> NewTree()
{
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    if (!doc)
        throw std::bad_alloc();
    return std::make_unique<DomTree>(doc);
}
} // namespace

// The state exists before the tree, which is an empty document: no declaration node and no root,
// so DocumentElement gives nullopt until one is set or loaded.
Document::Document() : m_state(std::make_shared<DocumentState>())
{
    detail::EnsureInitialised();
    m_state->tree = NewTree();
}

Document::~Document() = default;

// A file name that is not empty selects the file; otherwise the bytes are parsed. They are a view,
// so the caller's buffer has to live until Load returns.
struct LoadSource
{
    std::string file; // for files
    std::string_view bytes;
    InputEncoding encoding = InputEncoding::Auto;
};

// Parse and file errors are not raised but give false, with the details in lastError. The tree is
// swapped at the very end, so a failed load leaves the current document as it was.
bool Document::Load(LoadSource& source, const LoadOptions& options)
{
    detail::EnsureInitialised();
    DomParseError& error = m_state->lastError;
    error = DomParseError{};
    error.url = detail::ToUtf16(source.file);

    xmlParserInputBufferPtr buffer;
    if (!source.file.empty()) {
        buffer = detail::OpenFileBuffer(source.file);
        if (!buffer) {
            // ThrowFileError is used for its mapping of errno to a code and a text; the exception
            // is caught on the spot and turned into the parse error.
            try {
                detail::ThrowFileError(errno, source.file, "Cannot open file");
            } catch (const XmlError& e) {
                error.code = e.Info().code;
                error.reason = e.Info().message;
            }
            return false;
        }
    } else {
        buffer = detail::MemoryBuffer(source.bytes);
    }
    xmlParserCtxtPtr ctxt =
        detail::NewParserContext(buffer, source.file.empty() ? nullptr : source.file.c_str());
    // xmlFreeParserCtxt does not free the document being built, so a failed parse would leak it
    // without this guard.
    struct Free
    {
        xmlParserCtxtPtr ctxt;
        ~Free()
        {
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            xmlFreeParserCtxt(ctxt);
        }
    } owner{ctxt};
    ctxt->sax->serror = detail::StructuredError;
    // A forced encoding must win over the declaration: text passed to LoadXml is UTF-16 even if it
    // says encoding="UTF-8", and following that would garble it.
    int flags = detail::ParseOptions(options.allowExternals);
    if (source.encoding != InputEncoding::Auto)
        flags |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt, flags);
    detail::ForceEncoding(ctxt, source.encoding);

    detail::ErrorCollector collector;
    bool refused;
    {
        detail::OperationScope scope(options.allowExternals, collector);
        scope.haltOnError = ctxt;
        xmlParseDocument(ctxt);
        // Copied out because the scope ends with this block, while the verdict below still needs
        // it.
        refused = scope.refusedExternal;
    }
    // Warnings alone do not fail the load. The first real error is reported; the general text
    // stands in when the parse failed without a collected one.
    if (!ctxt->wellFormed || refused || collector.HasErrors() || !ctxt->myDoc) {
        ErrorInfo first{0, 0, 0, false, u"The document is not well-formed", {}};
        for (const ErrorInfo& e : collector.errors)
            if (!e.warning) {
                first = e;
                break;
            }
        error.code = first.code;
        error.line = first.line;
        error.column = first.column;
        error.reason = first.message;
        return false;
    }
    xmlDocPtr doc = ctxt->myDoc;
    // Hands the document over to the DomTree; otherwise the guard above would free it as well.
    ctxt->myDoc = nullptr;
    auto tree = std::make_unique<DomTree>(doc);
    if (!options.preserveWhiteSpace)
        DropWhiteSpace(reinterpret_cast<xmlNodePtr>(doc), false);
    // The declaration is a node of the tree, as in the original's DOM; its encoding
    // is left out, since the tree's text has none until it is saved.
    std::u16string encoding = doc->encoding ? ToUtf16(doc->encoding) : std::u16string();
    // libxml2 sets standalone to -1 when there is no XML declaration and to -2 when there is one
    // without a standalone attribute. So -1 adds no node, and -2 gives a node with the version
    // alone.
    if (ctxt->standalone != -1) {
        std::string data = "version=\"1.0\"";
        if (doc->standalone == 1)
            data += " standalone=\"yes\"";
        else if (doc->standalone == 0)
            data += " standalone=\"no\"";
        xmlNodePtr pi = xmlNewDocPI(doc, BAD_CAST "xml", X(data));
        if (!pi)
            throw std::bad_alloc();
        // The declaration has to be the first child, as XML allows nothing before it.
        LinkFirst(reinterpret_cast<xmlNodePtr>(doc), pi);
    }
    // Nodes of the old tree may still be held; without holders it goes now.
    if (m_state.use_count() > 1)
        m_state->retired.push_back(std::move(m_state->tree));
    // Without other holders of the state, this assignment destroys the old tree with all its
    // nodes. A retired tree stays until the state itself goes.
    m_state->tree = std::move(tree);
    m_state->declaredEncoding = std::move(encoding);
    return true;
}

bool Document::LoadFile(std::u16string_view path, const LoadOptions& options)
{
    LoadSource source;
    source.file = detail::ToUtf8(path);
    // An empty name has to be caught here, since Load would take it as a request to parse memory
    // and find no bytes.
    if (source.file.empty()) {
        m_state->lastError = DomParseError{2, 0, 0, {}, u"No file name given"};
        return false;
    }
    return Load(source, options);
}

bool Document::LoadXml(std::u16string_view text, const LoadOptions& options)
{
    LoadSource source;
    // A view of the text as bytes, two per unit: "<a/>" gives 8. Nothing is copied, and it relies
    // on the machine being little endian, as the forced encoding says.
    source.bytes = std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    source.encoding = InputEncoding::Utf16LE;
    return Load(source, options);
}

bool Document::LoadBytes(std::string_view bytes, const LoadOptions& options)
{
    LoadSource source;
    source.bytes = bytes;
    return Load(source, options);
}

// The reference is into the shared state; the next load overwrites what it shows.
const DomParseError& Document::LastParseError() const
{
    return m_state->lastError;
}

std::u16string Document::DeclaredEncoding() const
{
    return m_state->declaredEncoding;
}

// Stands for the tree of this moment: after a later Load, the Node still shows the old document.
Node Document::AsNode() const
{
    return Node(m_state, m_state->tree->doc);
}

std::optional<Node> Document::DocumentElement() const
{
    xmlNodePtr root = xmlDocGetRootElement(m_state->tree->doc);
    if (!root)
        return std::nullopt;
    return Node(m_state, root);
}

// Puts the element in the place of the current root, or last in a document without one. An element
// of another document, or of a tree retired by Load, raises.
void Document::SetDocumentElement(const Node& element)
{
    xmlNodePtr n = N(element);
    xmlDocPtr doc = m_state->tree->doc;
    if (n->doc != doc || n->type != XML_ELEMENT_NODE)
        Invalid(u"The document element must be an element of this document");
    xmlNodePtr old = xmlDocGetRootElement(doc);
    // Going on would unlink the root and then try to replace it by itself.
    if (old == n)
        return;
    if (n->parent || n->prev || n->next)
        xmlUnlinkNode(n);
    m_state->tree->unplaced.push_back(n);
    if (old) {
        // Replacing keeps the position among the comments and instructions around the root;
        // appending would put the new root behind them.
        xmlReplaceNode(old, n); // old is unlinked, not freed
        m_state->tree->unplaced.push_back(old);
    } else {
        LinkLast(reinterpret_cast<xmlNodePtr>(doc), n);
    }
    // As in Append, namespaces declared on former ancestors are declared anew where needed.
    xmlReconciliateNs(doc, n);
}

Node Document::AppendChild(const Node& child)
{
    return AsNode().AppendChild(child);
}

namespace {
// The one way new nodes get out: they are noted as unplaced at once, so a node that is never put
// anywhere is freed with the tree.
Node Created(const std::shared_ptr<DocumentState>& state, xmlNodePtr n)
{
    if (!n)
        throw std::bad_alloc();
    state->tree->unplaced.push_back(n);
    return Node(state, n);
}
} // namespace

// The name is kept whole: "p:x" gives an element of that literal name in no namespace. CreateNode
// with a URI makes a properly qualified one.
Node Document::CreateElement(std::u16string_view name)
{
    std::string utf8 = ValidName(name);
    return Created(m_state, xmlNewDocNode(m_state->tree->doc, nullptr, X(utf8), nullptr));
}

// Name and URI matter for elements only; the other kinds start out empty and ignore both.
Node Document::CreateNode(NodeType type, std::u16string_view name, std::u16string_view namespaceUri)
{
    switch (type) {
    case NodeType::Element:
        break;
    case NodeType::Text:
        return CreateTextNode(u"");
    case NodeType::CData:
        return CreateCDataSection(u"");
    case NodeType::Comment:
        return CreateComment(u"");
    default:
        Invalid(u"CreateNode makes elements, text, CDATA sections and comments only");
    }
    std::string qName = ValidName(name);
    std::size_t colon = qName.find(':');
    std::string prefix = colon == std::string::npos ? std::string() : qName.substr(0, colon);
    std::string local = colon == std::string::npos ? qName : qName.substr(colon + 1);
    // "p:x" without a URI, "p:" and "a:b:c" raise; "p:x" with a URI is split into p and x.
    if (!prefix.empty() && (namespaceUri.empty() || local.empty() || local.find(':') != std::string::npos))
        Invalid(u"\"" + std::u16string(name) + u"\" needs a namespace and one prefix");
    if (namespaceUri.empty())
        return CreateElement(name);
    Node node = Created(m_state, xmlNewDocNode(m_state->tree->doc, nullptr, X(local), nullptr));
    std::string uri = detail::ToUtf8(namespaceUri);
    // The declaration is stored on the element itself and goes with it, so the element carries its
    // namespace wherever it is appended. A null prefix declares the default namespace.
    xmlNsPtr ns = xmlNewNs(N(node), X(uri), prefix.empty() ? nullptr : X(prefix));
    if (!ns)
        throw std::bad_alloc();
    // xmlNewNs merely declares the namespace; this puts the element into it.
    xmlSetNs(N(node), ns);
    return node;
}

// The text is taken literally and escaped when saved. The length is in UTF-8 bytes, not in UTF-16
// units.
Node Document::CreateTextNode(std::u16string_view text)
{
    std::string utf8 = ToXmlUtf8(text);
    return Created(m_state, xmlNewDocTextLen(m_state->tree->doc, X(utf8), static_cast<int>(utf8.size())));
}

Node Document::CreateCDataSection(std::u16string_view text)
{
    // Text holding "]]>" is written as several sections when saved.
    std::string utf8 = ToXmlUtf8(text);
    return Created(m_state, xmlNewCDataBlock(m_state->tree->doc, X(utf8), static_cast<int>(utf8.size())));
}

Node Document::CreateComment(std::u16string_view text)
{
    CheckComment(text);
    std::string utf8 = ToXmlUtf8(text);
    return Created(m_state, xmlNewDocComment(m_state->tree->doc, X(utf8)));
}

// The target is checked for syntax alone, so "xml" passes and makes a declaration node.
Node Document::CreateProcessingInstruction(std::u16string_view target, std::u16string_view data)
{
    std::string name = ValidName(target);
    CheckPIData(data);
    std::string utf8 = ToXmlUtf8(data);
    return Created(m_state, xmlNewDocPI(m_state->tree->doc, X(name), X(utf8)));
}

// SelectionLanguage accepts the one value already in force. A SelectionNamespaces value replaces
// the whole earlier set, an empty one clears it, and an invalid one raises before anything is
// stored. The bindings take effect at the next selection, which registers them anew.
void Document::SetProperty(std::u16string_view name, std::u16string_view value)
{
    if (name == u"SelectionLanguage") {
        if (value != u"XPath")
            Invalid(u"SelectionLanguage \"" + std::u16string(value) + u"\" is not supported");
        return;
    }
    if (name != u"SelectionNamespaces")
        Invalid(u"Unknown property \"" + std::u16string(name) + u"\"");
    // xmlns:p='uri' or xmlns:p="uri", separated by white space. A default namespace
    // (xmlns='uri') is accepted and has no effect: XPath 1.0 names without a prefix
    // are in no namespace.
    std::vector<std::pair<std::string, std::string>> namespaces;
    std::string text = detail::ToUtf8(value);
    std::size_t i = 0;
    auto bad = [&] { Invalid(u"Invalid SelectionNamespaces value \"" + std::u16string(value) + u"\""); };
    auto space = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
    };
    // One declaration per round. For xmlns:p='u', i goes to 5 after the keyword and to 6 after the
    // colon; "=" is found at 7, so the prefix is "p"; the quote is at 8, the URI runs from 9 to
    // the closing quote at 10, and i ends at 11.
    for (space(); i < text.size(); space()) {
        if (text.compare(i, 5, "xmlns") != 0)
            bad();
        i += 5;
        std::string prefix;
        if (i < text.size() && text[i] == ':') {
            std::size_t end = text.find('=', ++i);
            if (end == std::string::npos)
                bad();
            prefix = text.substr(i, end - i);
            // The prefix is all text up to the "=", so a blank before the sign or a second colon
            // makes it invalid here.
            if (prefix.empty() || xmlValidateNCName(X(prefix), 0) != 0)
                bad();
            i = end;
        }
        if (i >= text.size() || text[i] != '=')
            bad();
        ++i;
        if (i >= text.size() || (text[i] != '\'' && text[i] != '"'))
            bad();
        char quote = text[i++];
        std::size_t end = text.find(quote, i);
        if (end == std::string::npos)
            bad();
        if (!prefix.empty())
            namespaces.emplace_back(prefix, text.substr(i, end - i));
        i = end + 1;
    }
    m_state->selectionNamespaces = std::move(namespaces);
    // Kept as given, so that GetProperty returns the caller's own text and not a rebuilt one.
    m_state->selectionNamespacesText = std::u16string(value);
}

std::u16string Document::GetProperty(std::u16string_view name) const
{
    if (name == u"SelectionLanguage")
        return u"XPath";
    if (name == u"SelectionNamespaces")
        return m_state->selectionNamespacesText;
    Invalid(u"Unknown property \"" + std::u16string(name) + u"\"");
}

std::optional<Node> Document::SelectSingleNode(std::u16string_view xpath) const
{
    return SelectOne(m_state, reinterpret_cast<xmlNodePtr>(m_state->tree->doc), xpath);
}

std::vector<Node> Document::SelectNodes(std::u16string_view xpath) const
{
    return Select(m_state, reinterpret_cast<xmlNodePtr>(m_state->tree->doc), xpath, false);
}

std::u16string Document::Xml() const
{
    return NodeXml(reinterpret_cast<xmlNodePtr>(m_state->tree->doc));
}

std::u16string Document::Text() const
{
    return Content(reinterpret_cast<xmlNodePtr>(m_state->tree->doc));
}

// Unlike Xml, which returns text, this gives bytes in the encoding asked for, with a declaration
// that names it. An encoding that libxml2 does not know raises.
std::string Document::SaveToBytes(std::u16string_view encoding) const
{
    detail::EnsureInitialised();
    detail::ErrorCollector collector;
    detail::OperationScope scope(false, collector);
    std::string name = detail::ToUtf8(encoding);
    Serialiser out(name.c_str(), XML_SAVE_AS_XML);
    // libxml2 writes the declaration itself, naming the encoding.
    xmlDocPtr doc = m_state->tree->doc;
    detail::DeclarationAside aside(doc);
    out.Doc(doc);
    // Take flushes the output, so conversion errors have been collected by the time of the check
    // below.
    std::string bytes = out.Take();
    if (collector.HasErrors())
        detail::ThrowCollected(collector, 0, "The document could not be saved");
    return bytes;
}

void Document::Save(std::u16string_view path, std::u16string_view encoding) const
{
    // The bytes are complete before the file is touched, so a failed serialisation leaves an
    // existing file alone.
    std::string bytes = SaveToBytes(encoding);
    detail::WriteFileReplacing(detail::ToUtf8(path), bytes);
}

} // namespace platform::xml
