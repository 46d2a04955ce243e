/*
 * Wraps the platform's XML document for callers that use the library's own strings and errors.
 * Text goes in through View and comes out through Str, and an XmlError caught here is raised again
 * by RaiseXmlError with the same message. LoadSpec turns a file name, a string or a byte stream
 * into a parsed document and reports a failed parse by returning false. XMLDocument keeps its
 * document together with the load options, which ReadFromFile uses again later. Nodes come from
 * the Create methods and are linked in by the Add methods and SetRootElement.
 */
#include "markwell_domdocument.h"

#include "markwell_domsupport.h"

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Pathwise_Files.h>
#include <platform/codepage.h>
#include <platform/stream.h>

namespace Markwell {

using platform::xml::NodeType;
using platform::xml::XmlError;
using Private::Str;
using Private::View;

namespace Private {

// Does not return. The catch blocks of the value-returning methods below rely on that, having no
// return of their own.
void RaiseXmlError(const XmlError& error)
{
    const std::u16string& message = error.Info().message;
    Faulter::ThrowException_(message.c_str(), static_cast<int>(message.size()));
}

// Everything a sequential stream gives, up to its end or its first failure.
std::string ReadWhole(const Holdwell::CoPtr<ISequentialStream>& stream)
{
    std::string bytes;
    char block[4096];
    for (;;) {
        ULONG done = 0;
        const HRESULT hr = stream->Read(block, sizeof block, &done);
        // Appended before the result is tested, because the last block may arrive together with
        // S_FALSE: 5000 bytes from a narrow MemSequentialStream come as 4096 with S_OK, then 904
        // with S_FALSE. Testing first would drop those 904.
        bytes.append(block, done);
        if (hr != S_OK || done == 0)
            return bytes;
    }
}

bool LoadSpec(platform::xml::Document& document, const XMLSpec& source,
              const platform::xml::LoadOptions& options, const char* what, bool acceptStream)
{
    const Textura::StringT<char16_t> value = source.GetValue();
    switch (source.GetType()) {
    case XMLSpec::tFileName:
        // Checked separately so that a missing file raises an error with its name, while an
        // existing file that does not parse makes the function return false.
        if (!Pathwise::FileExists(value))
            Faulter::ThrowException("Couldn't open %s file %s", what, value);
        return document.LoadFile(View(value), options);
    case XMLSpec::tString:
        return document.LoadXml(View(value), options);
    case XMLSpec::tSeqStream:
        if (acceptStream) {
            // The type tag alone justifies this cast, so only XMLSeqStreamSpec objects may carry
            // tSeqStream.
            const auto& spec = static_cast<const XMLSeqStreamSpec&>(source);
            const std::string bytes =
                ReadWhole(Holdwell::CoPtr<ISequentialStream>(spec.GetStreamInterface()));
            if (!spec.IsUnicode())
                return document.LoadBytes(bytes, options);
            // UTF-16 whatever the declaration says; the stream put a mark in front, and the
            // data may carry its own.
            std::u16string text(bytes.size() / 2, u'\0');
            // Low byte first: 0x41 0x00 becomes 0x0041. The casts to unsigned char keep a low byte
            // from 0x80 up from being sign-extended over the high one, and an odd last byte is
            // left out by the division above.
            for (std::size_t i = 0; i < text.size(); ++i)
                text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
            std::size_t marks = 0;
            // The bytes FF FE FF FE 3C 00 hold two marks and one character, so the parser gets the
            // text from index 2. A third mark would be left in as content.
            while (marks < 2 && marks < text.size() && text[marks] == u'\xFEFF')
                ++marks;
            return document.LoadXml(std::u16string_view(text).substr(marks), options);
        }
        break;
    }
    Faulter::ThrowException("Unsupported XMLSpec type: %u for %s input.",
                            static_cast<unsigned>(source.GetType()),
                            what == std::string_view("xml") ? "XML" : "XSL");
}

} // namespace Private

namespace DOM {

namespace {

// Passes an element through unchanged, so the check can stand inside an expression; other node
// types raise an invalid-cast error.
const Node& Element(const Node& node)
{
    if (node.Type() != NodeType::Element)
        Holdwell::ThrowError_InvalidCast_("IXMLDOMNode", "IXMLDOMElement");
    return node;
}

} // namespace

XMLDocument::XMLDocument() = default;

XMLDocument::XMLDocument(const platform::xml::Document& document) : m_document(document) {}

XMLDocument::XMLDocument(const XMLSpec& source, bool resolveExternals)
{
    // Set before loading, and kept for later ReadFromFile calls. A stream source raises in
    // LoadSpec, since acceptStream is passed as false.
    m_options.allowExternals = resolveExternals;
    if (!Private::LoadSpec(m_document, source, m_options, "xml", false))
        Faulter::ThrowException("Couldn't load XML file");
}

Node XMLDocument::CreateElement(const Textura::StringT<char16_t>& name)
try {
    return m_document.CreateElement(View(name));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

Node XMLDocument::CreateTextNode(const Textura::StringT<char16_t>& text)
{
    return m_document.CreateTextNode(View(text));
}

Node XMLDocument::CreateProcessingInstruction(const Textura::StringT<char16_t>& target,
                                              const Textura::StringT<char16_t>& data)
try {
    return m_document.CreateProcessingInstruction(View(target), View(data));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

Node XMLDocument::CreateNode(int type, const Textura::StringT<char16_t>& name,
                             const Textura::StringT<char16_t>& namespaceURI)
try {
    return m_document.CreateNode(static_cast<NodeType>(type), View(name), View(namespaceURI));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

Node XMLDocument::AddChildElement(const Node& parent, const Textura::StringT<char16_t>& name)
{
    Node element = Element(parent);
    return element.AppendChild(CreateElement(name));
}

Node XMLDocument::AddTextNode(const Node& parent, const Textura::StringT<char16_t>& text)
{
    Node element = Element(parent);
    return element.AppendChild(CreateTextNode(text));
}

Node XMLDocument::AddProcessingInstruction(const Textura::StringT<char16_t>& target,
                                           const Textura::StringT<char16_t>& data)
try {
    // Goes after the children the document already has, so an instruction meant to precede the
    // root must be added before the root.
    return m_document.AppendChild(CreateProcessingInstruction(target, data));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

void XMLDocument::SetRootElement(const Node& element)
try {
    m_document.SetDocumentElement(Element(element));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

std::optional<Node> XMLDocument::GetRootElement() const
{
    return m_document.DocumentElement();
}

Node XMLDocument::GetChildElement(const Node& parent, const Textura::StringT<char16_t>& name) const
{
    std::optional<Node> found;
    try {
        // The name is handed over as a selection query, not compared with the children's names
        // here, and a single match is taken.
        found = Element(parent).SelectSingleNode(View(name));
    } catch (const XmlError& e) {
        Private::RaiseXmlError(e);
    }
    if (!found)
        Faulter::ThrowException(u"Element %s does not contain child element %s",
                                Str(parent.BaseName()).SQuote(), name.SQuote());
    return *found;
}

std::vector<Node> XMLDocument::GetChildNodes(const Node& node) const
{
    return node.ChildNodes();
}

bool XMLDocument::ReadFromFile(const Textura::StringT<char16_t>& fileName, bool raiseOnError)
{
    const bool loaded = m_document.LoadFile(View(fileName), m_options);
    if (!loaded && raiseOnError) {
        // Read at once, before another load on the same document can replace it. With raiseOnError
        // false the caller learns only that the load failed.
        const platform::xml::DomParseError& error = m_document.LastParseError();
        Faulter::ThrowException(u"There was an error while parsing XML "
                                u"file:\r\n\r\nURL=%s\r\nErrorCode=0x%08X\r\nLine=%d\r\nPos=%d\r\n"
                                u"Reason: %s\r\n",
                                Str(error.url), static_cast<unsigned>(error.code), error.line, error.column,
                                Str(error.reason));
    }
    return loaded;
}

void XMLDocument::WriteToFile(const Textura::StringT<char16_t>& fileName) const
try {
    m_document.Save(View(fileName));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

Textura::StringT<char16_t> XMLDocument::GetText_() const
{
    return Str(m_document.Text());
}

// Without a root element nothing is set and no error is raised.
void XMLDocument::SetText_(const Textura::StringT<char16_t>& text)
{
    // A document's text is its root element's.
    if (std::optional<Node> root = m_document.DocumentElement())
        root->SetText(View(text));
}

Textura::StringT<char16_t> XMLDocument::GetXML_() const
{
    return Str(m_document.Xml());
}

void XMLDocument::SetProperty_(const Textura::StringT<char16_t>& name,
                               const Textura::StringT<char16_t>& value)
try {
    m_document.SetProperty(View(name), View(value));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

} // namespace DOM

void XMLCoToken::Empty()
{
    m_strName = Textura::StringT<char16_t>();
    m_pElement.reset();
}

int XMLCoToken::CompareName(const Textura::LightStringT<char16_t>& name) const
{
    return platform::Utf16Compare(m_strName.c_str(), static_cast<std::size_t>(m_strName.Length()),
                                  name.c_str(), static_cast<std::size_t>(name.Length()));
}

} // namespace Markwell
