// XMLDocument: a thin wrapper of a DOM document. It creates or adopts a document,
// loads it from a file or a text, builds trees of elements, text nodes and
// processing instructions, finds child elements and saves the document.
//
// Nodes are platform::xml::Node values; each keeps its tree alive, so a node stays
// valid after the wrapper that made it is gone. Copies of a wrapper share the
// document. Loading drops text nodes that hold only white space, and loads no
// DTD or external entity unless resolveExternals is set (for the user's own files).
//
// XMLCoToken pairs an element name with an element.
#pragma once

#include "markwell_xmlspec.h"

#include <Textura_String.h>
#include <platform/xmldom.h>

#include <optional>
#include <vector>

namespace Markwell {

namespace DOM {

using Node = platform::xml::Node;

class XMLDocument
{
public:
    // A new empty document.
    XMLDocument();
    // Shares `document`.
    explicit XMLDocument(const platform::xml::Document& document);
    // A document loaded from `source` (file name or text). Raises "Couldn't open xml
    // file %s" for a missing file, "Unsupported XMLSpec type: %u for XML input." for
    // another kind and "Couldn't load XML file" when the input does not parse.
    XMLDocument(const XMLSpec& source, bool resolveExternals);

    Node CreateElement(const Textura::StringT<char16_t>& name);
    Node CreateTextNode(const Textura::StringT<char16_t>& text);
    Node CreateProcessingInstruction(const Textura::StringT<char16_t>& target,
                                     const Textura::StringT<char16_t>& data);
    // type: 1 element, 2 attribute; the name may carry a prefix.
    Node CreateNode(int type, const Textura::StringT<char16_t>& name,
                    const Textura::StringT<char16_t>& namespaceURI);

    // The new node becomes the last child of `parent`, which must be an element.
    Node AddChildElement(const Node& parent, const Textura::StringT<char16_t>& name);
    Node AddTextNode(const Node& parent, const Textura::StringT<char16_t>& text);
    // Appended at the document's top level.
    Node AddProcessingInstruction(const Textura::StringT<char16_t>& target,
                                  const Textura::StringT<char16_t>& data);

    void SetRootElement(const Node& element);
    std::optional<Node> GetRootElement() const;
    // The first node `name` selects relative to `parent` (an XPath; a plain name is
    // the first child element of that name). Raises "Element %s does not contain
    // child element %s" when nothing is selected.
    Node GetChildElement(const Node& parent, const Textura::StringT<char16_t>& name) const;
    std::vector<Node> GetChildNodes(const Node& node) const;
    platform::xml::Document GetDocument() const { return m_document; }
    const platform::xml::DomParseError& GetParseError() const { return m_document.LastParseError(); }

    // Loads the file into this document with its settings. When the load fails
    // and raiseOnError is set, raises the parse error with URL, code, line,
    // position and reason; otherwise returns false.
    bool ReadFromFile(const Textura::StringT<char16_t>& fileName, bool raiseOnError);
    // Saves as UTF-8 with a declaration; the file is replaced only once complete.
    void WriteToFile(const Textura::StringT<char16_t>& fileName) const;

    Textura::StringT<char16_t> GetText_() const;
    void SetText_(const Textura::StringT<char16_t>& text);
    Textura::StringT<char16_t> GetXML_() const;
    // Kept for the callers that set it; documents are checked for being well formed
    // only, never against a DTD.
    bool GetValidateOnParse_() const { return m_validateOnParse; }
    void SetValidateOnParse_(bool validate) { m_validateOnParse = validate; }
    // "SelectionNamespaces" ("xmlns:p='urn:p' ...") and "SelectionLanguage" ("XPath").
    void SetProperty_(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& value);

private:
    platform::xml::Document m_document;
    platform::xml::LoadOptions m_options;
    bool m_validateOnParse = false;
};

} // namespace DOM

class XMLCoToken
{
public:
    XMLCoToken() = default;
    explicit XMLCoToken(const Textura::StringT<char16_t>& name) : m_strName(name) {}
    XMLCoToken(const Textura::StringT<char16_t>& name, const std::optional<DOM::Node>& element)
        : m_strName(name), m_pElement(element)
    {}

    void Copy(const XMLCoToken& other) { *this = other; }
    void Empty();
    Textura::StringT<char16_t> GetName() const { return m_strName; }
    std::optional<DOM::Node> GetElement() const { return m_pElement; }
    void SetElement(const std::optional<DOM::Node>& element) { m_pElement = element; }
    // By UTF-16 code unit, the shorter name first on a common prefix; case counts.
    int CompareName(const Textura::LightStringT<char16_t>& name) const;

private:
    Textura::StringT<char16_t> m_strName;
    std::optional<DOM::Node> m_pElement;
};

} // namespace Markwell
