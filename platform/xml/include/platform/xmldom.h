// DOM documents on the libxml2 tree, shaped after the free-threaded DOM of the
// original platform.
//
// A Document and its Nodes share one reference-counted tree: a Node keeps the
// tree alive, so a Node is never left dangling. Nodes that are created and never
// placed, or removed from the tree (RemoveChild, SetText on an element), are
// kept until the last Document or Node of the tree goes.
// Loading into a Document starts a new tree; Nodes of the old one keep working
// on it but no longer belong to the document.
//
// Defaults as the original's: white-space-only text is dropped while loading
// unless LoadOptions::preserveWhiteSpace is set or xml:space="preserve" is in
// scope; no DTD or external entity is loaded unless LoadOptions::allowExternals.
// XPath queries see the prefixes of the "SelectionNamespaces" property.
//
// Every text put into the tree has the characters XML 1.0 forbids replaced by
// U+FFFD. Invalid names, expressions and uses raise XmlError; a failed load returns
// false and leaves its details in LastParseError().
#pragma once

#include "platform/xmlerror.h"
#include "platform/xmlsax.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml {

// The DOM node types, numbered as the W3C DOM numbers them.
enum class NodeType
{
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    EntityReference = 5,
    Entity = 6,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    DocumentFragment = 11,
    Notation = 12
};

struct LoadOptions
{
    bool preserveWhiteSpace = false;
    bool allowExternals = false; // as ReadOptions::allowExternals
};

struct DocumentState;

class Node
{
public:
    NodeType Type() const;
    std::u16string Name() const;     // qualified name; "#text", "#cdata-section", "#comment", "#document"
    std::u16string BaseName() const; // without the prefix
    std::u16string NamespaceUri() const;
    std::u16string Value() const; // text, CDATA, comment, PI data and attribute values; empty otherwise
    void SetValue(std::u16string_view value);
    std::u16string Text() const;            // the text of the node and all its descendants
    void SetText(std::u16string_view text); // elements: replaces the children by one text node
    std::u16string Xml() const;             // the node serialised, no declaration

    // Attributes of an element, by qualified name.
    std::optional<std::u16string> GetAttribute(std::u16string_view name) const;
    void SetAttribute(std::u16string_view name, std::u16string_view value);
    bool RemoveAttribute(std::u16string_view name);
    std::vector<Node> Attributes() const;

    std::optional<Node> Parent() const;
    std::vector<Node> ChildNodes() const;
    // Appends child as the last child, moving it from where it was.
    Node AppendChild(const Node& child);
    // Detaches child from this node; it stays valid and can be placed again.
    void RemoveChild(const Node& child);

    // XPath 1.0 relative to this node.
    std::optional<Node> SelectSingleNode(std::u16string_view xpath) const;
    std::vector<Node> SelectNodes(std::u16string_view xpath) const;

    bool operator==(const Node& other) const { return m_node == other.m_node; }

    // For this layer's own units.
    Node(std::shared_ptr<DocumentState> state, void* node) : m_state(std::move(state)), m_node(node) {}
    void* Handle() const { return m_node; }
    const std::shared_ptr<DocumentState>& State() const { return m_state; }

private:
    std::shared_ptr<DocumentState> m_state;
    void* m_node;
};

struct DomParseError
{
    int code = 0;
    int line = 0;
    int column = 0;
    std::u16string url;
    std::u16string reason;
};

class Document
{
public:
    Document(); // empty
    ~Document();
    Document(const Document&) = default; // copies share the document
    Document& operator=(const Document&) = default;

    // Replace the content. Return false on failure, with LastParseError() set.
    bool LoadFile(std::u16string_view path, const LoadOptions& options = {});
    bool LoadXml(std::u16string_view text, const LoadOptions& options = {});
    bool LoadBytes(std::string_view bytes, const LoadOptions& options = {});
    const DomParseError& LastParseError() const;
    // The encoding named by the loaded document's declaration, empty when none.
    std::u16string DeclaredEncoding() const;

    Node AsNode() const;
    std::optional<Node> DocumentElement() const;
    void SetDocumentElement(const Node& element);
    // Appends a top-level node (a processing instruction, a comment, the root).
    Node AppendChild(const Node& child);

    Node CreateElement(std::u16string_view name);
    // type Element or Attribute in a namespace; the name may carry a prefix.
    Node CreateNode(NodeType type, std::u16string_view name, std::u16string_view namespaceUri);
    Node CreateTextNode(std::u16string_view text);
    Node CreateCDataSection(std::u16string_view text);
    Node CreateComment(std::u16string_view text);
    Node CreateProcessingInstruction(std::u16string_view target, std::u16string_view data);

    // "SelectionNamespaces": "xmlns:a='urn:a' xmlns:b='urn:b'"; "SelectionLanguage":
    // "XPath" only. Anything else raises XmlError.
    void SetProperty(std::u16string_view name, std::u16string_view value);
    std::u16string GetProperty(std::u16string_view name) const;

    std::optional<Node> SelectSingleNode(std::u16string_view xpath) const;
    std::vector<Node> SelectNodes(std::u16string_view xpath) const;

    std::u16string Xml() const;
    std::u16string Text() const;
    // The document as bytes in the encoding given ("UTF-8", "UTF-16", "ISO-8859-1"
    // and whatever else the converter knows), with a declaration naming it; an
    // unknown encoding raises XmlError.
    std::string SaveToBytes(std::u16string_view encoding = u"UTF-8") const;
    // The same into a file, which is replaced only once the whole text is written.
    void Save(std::u16string_view path, std::u16string_view encoding = u"UTF-8") const;

    const std::shared_ptr<DocumentState>& State() const { return m_state; }

private:
    bool Load(struct LoadSource& source, const LoadOptions& options);
    std::shared_ptr<DocumentState> m_state;
};

} // namespace platform::xml
