// The schema cache: one compiled schema for all (namespace, file) pairs, built
// from a small in-memory schema that imports each namespace's file (or includes
// the file for elements in no namespace).
#include "schema.h"

#include "libxml.h"

#include "platform/xmldom.h"

#include <libxml/uri.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <unistd.h>

namespace platform::xml {

namespace {

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) + "/" + path : path;
}

std::string FileUri(const std::string& path)
{
    std::unique_ptr<xmlChar, detail::XmlCharFree> escaped(
        xmlURIEscapeStr(BAD_CAST AbsolutePath(path).c_str(), BAD_CAST "/"));
    return "file://" + std::string(reinterpret_cast<const char*>(escaped.get()));
}

std::string EscapeAttribute(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void OnSchemaError(void* data, xmlErrorPtr error)
{
    if (error)
        static_cast<detail::ErrorCollector*>(data)->Add(detail::ToErrorInfo(*error));
}

} // namespace

SchemaCache::SchemaCache()
{
    detail::EnsureInitialised();
}

SchemaCache::~SchemaCache() = default;

std::size_t SchemaCache::Count() const
{
    return m_schemas.size();
}

void SchemaCache::Add(std::u16string_view namespaceUri, std::u16string_view schemaPath)
{
    detail::EnsureInitialised();
    std::string file = detail::ToUtf8(schemaPath);
    // The schema parser only warns about a file it cannot load; the cache raises.
    if (xmlParserInputBufferPtr probe = detail::OpenFileBuffer(file))
        xmlFreeParserInputBuffer(probe);
    else
        detail::ThrowFileError(errno, file, "Cannot open schema file");

    // libxml2 passes over an imported schema whose target namespace differs from
    // the one it is imported for; the cache refuses it, as the original's did.
    Document document;
    if (!document.LoadFile(schemaPath, LoadOptions{true, true})) {
        const DomParseError& e = document.LastParseError();
        throw XmlError(ErrorInfo{e.code, e.line, e.column, false, e.reason, e.url});
    }
    std::optional<Node> root = document.DocumentElement();
    std::u16string target = root ? root->GetAttribute(u"targetNamespace").value_or(u"") : u"";
    if (target != namespaceUri)
        throw XmlError(ErrorInfo{kErrorInvalidArgument, 0, 0, false,
                                 u"The schema's target namespace \"" + target + u"\" is not \"" +
                                     std::u16string(namespaceUri) + u"\"",
                                 std::u16string(schemaPath)});

    auto schemas = m_schemas;
    bool replaced = false;
    for (auto& [ns, path] : schemas)
        if (ns == namespaceUri) {
            path = std::u16string(schemaPath);
            replaced = true;
        }
    if (!replaced)
        schemas.emplace_back(namespaceUri, schemaPath);

    std::string text = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    for (const auto& [ns, path] : schemas) {
        std::string location = EscapeAttribute(FileUri(detail::ToUtf8(path)));
        if (ns.empty())
            text += "<xs:include schemaLocation=\"" + location + "\"/>";
        else
            text += "<xs:import namespace=\"" + EscapeAttribute(detail::ToUtf8(ns)) + "\" schemaLocation=\"" +
                    location + "\"/>";
    }
    text += "</xs:schema>";

    detail::ErrorCollector collector;
    // Schema files are the user's own: their includes and imports are local files.
    detail::OperationScope scope(true, collector);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(text.c_str(), static_cast<int>(text.size()));
    if (!parser)
        throw std::bad_alloc();
    xmlSchemaSetParserStructuredErrors(parser, OnSchemaError, &collector);
    xmlSchemaPtr compiled = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!compiled || collector.HasErrors()) {
        if (compiled)
            xmlSchemaFree(compiled);
        detail::ThrowCollected(collector, 0, "The schema could not be compiled");
    }
    m_compiled = std::make_shared<const Compiled>(compiled);
    m_schemas = std::move(schemas);
}

} // namespace platform::xml
