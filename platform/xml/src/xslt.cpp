// XSLT on libxslt: the process-wide setup (error routing, the document loader
// that keeps stylesheets off the network, the security preferences, the
// msxsl:node-set function) and the transformer.
#include "platform/xslt.h"

#include "dom.h"
#include "libxml.h"

#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/extra.h>
#include <libxslt/functions.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <iconv.h>
#include <mutex>

namespace platform::xml {

// Owns the compiled stylesheet and, through it, the document it was built from, which
// xsltFreeStylesheet releases too. Copying is ruled out because two owners would free the same
// pointer twice.
struct XslTransformer::Compiled
{
    explicit Compiled(xsltStylesheetPtr s) : style(s) {}
    ~Compiled() { xsltFreeStylesheet(style); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    xsltStylesheetPtr style; // read-only once compiled
};

namespace {

constexpr const char* kMsxslNamespace = "urn:schemas-microsoft-com:xslt";

xsltSecurityPrefsPtr g_security = nullptr;

using detail::ThrowInvalid;

// msxsl:node-set(x): a result tree fragment or node-set as a node-set; any other
// value as a text node of its string value in a new fragment.
void NodeSetFunction(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (nargs != 1) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    if (xmlXPathStackIsNodeSet(ctxt)) {
        xsltFunctionNodeSet(ctxt, nargs);
        return;
    }
    xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt);
    xmlChar* value = xmlXPathPopString(ctxt);
    xmlDocPtr fragment = transform ? xsltCreateRVT(transform) : nullptr;
    // The popped string belongs to this function, so it is freed on this way out as well as below.
    // Without a transformation context nothing could own a fragment, and that ends like a failed
    // allocation.
    if (!fragment) {
        xmlFree(value);
        xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    // From here the transformation context frees the fragment, which is why the failure branch
    // below does not.
    xsltRegisterLocalRVT(transform, fragment);
    xmlNodePtr text = xmlNewDocText(fragment, value);
    xmlFree(value);
    if (!text) {
        xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    xmlAddChild(reinterpret_cast<xmlNodePtr>(fragment), text);
    // The set holds the text node, not the fragment above it: node-set(5) gives one text node "5".
    valuePush(ctxt, xmlXPathNewNodeSet(text));
}

// Parses a document for libxslt from a local file. Stylesheets (imports and
// includes) follow the loading policy of the operation; documents read through
// document() never load a DTD or external entity.
xmlDocPtr ParseLocal(const std::string& path, const char* name, xmlDictPtr dict, int options)
{
    xmlParserInputBufferPtr buffer = detail::OpenFileBuffer(path);
    if (!buffer) {
        // libxslt reaches this function through its loader callback, and an exception must not
        // unwind through C code. The error is thrown and caught here only to become an entry in
        // the collector; the caller sees null.
        try {
            detail::ThrowFileError(errno, path, "Cannot open file");
        } catch (const XmlError& e) {
            if (detail::OperationScope* scope = detail::OperationScope::Current())
                scope->collector.Add(e.Info());
        }
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = detail::NewParserContext(buffer, name);
    if (dict) {
        // The stylesheet's names are compared by their interned pointers: a loaded
        // document must use the same dictionary.
        xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    ctxt->sax->serror = detail::StructuredError;
    xmlCtxtUseOptions(ctxt, options);
    bool refused = false;
    if (detail::OperationScope* scope = detail::OperationScope::Current()) {
        bool before = scope->refusedExternal;
        xmlParseDocument(ctxt);
        refused = scope->refusedExternal && !before;
    } else {
        xmlParseDocument(ctxt);
    }
    // Freeing the parser context does not free its document, so the tree is taken out first. The
    // caller owns what is returned.
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    // The parser may leave a partial tree for text that is not well-formed. It is dropped, as is a
    // tree whose parse raised the refusedExternal flag.
    if (doc && (!ctxt->wellFormed || refused)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

// libxslt calls this for xsl:import, xsl:include and document(), and type tells stylesheets from
// other documents. Null means not loaded; the reason goes to the current operation's collector, if
// there is one.
xmlDocPtr SafeDocumentLoader(const xmlChar* uri, xmlDictPtr dict, int options, void*, xsltLoadType type)
{
    detail::OperationScope* scope = detail::OperationScope::Current();
    std::string path;
    const char* url = reinterpret_cast<const char*>(uri);
    if (!url || !detail::LocalPathOf(url, path)) {
        if (scope)
            scope->collector.Add(ErrorInfo{kErrorExternalRefused,
                                           0,
                                           0,
                                           false,
                                           u"\"" + detail::ToUtf16(std::string_view(url ? url : "")) +
                                               u"\" is not a local file and is not loaded",
                                           {}});
        return nullptr;
    }
    // document() arrives with another type, so it does not get the wider options even where the
    // operation allows externals.
    bool trusted = type == XSLT_LOAD_STYLESHEET && scope && scope->allowExternals;
    // libxslt's default options ask for DTD loading. Those bits are cleared first so that
    // ParseOptions alone decides on them.
    int flags =
        (options & ~(XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE)) |
        detail::ParseOptions(trusted) | XML_PARSE_NOCDATA;
    return ParseLocal(path, url, dict, flags);
}

// libxml2 is set up before libxslt, which builds on it. Reading local files is not forbidden,
// since imports and document() need it; SafeDocumentLoader turns away a URI that names no local
// path.
void InitialiseXslt()
{
    detail::EnsureInitialised();
    xsltInit();
    xsltSetGenericErrorFunc(nullptr, detail::GenericError);
    xsltSetLoaderFunc(SafeDocumentLoader);
    xsltRegisterExtModuleFunction(BAD_CAST "node-set", BAD_CAST kMsxslNamespace, NodeSetFunction);
    g_security = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(g_security, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(g_security, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(g_security, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(g_security, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetDefaultSecurityPrefs(g_security);
}

void EnsureXslt()
{
    static std::once_flag once;
    std::call_once(once, InitialiseXslt);
    detail::EnsureInitialised();
}

// Takes ownership of doc whether it succeeds or fails: the stylesheet owns it once there is one,
// otherwise it is freed here. A stylesheet with counted errors is treated like none.
// ThrowCollected must not return, as style is null or freed by then.
std::shared_ptr<const XslTransformer::Compiled> Compile(xmlDocPtr doc, detail::ErrorCollector& collector)
{
    xsltStylesheetPtr style = doc ? xsltParseStylesheetDoc(doc) : nullptr;
    if (!style || style->errors > 0) {
        if (style)
            xsltFreeStylesheet(style); // frees doc with it
        else if (doc)
            xmlFreeDoc(doc);
        detail::ThrowCollected(collector, 0, "The stylesheet could not be compiled");
    }
    return std::make_shared<const XslTransformer::Compiled>(style);
}

std::string ValidParameterName(std::u16string_view name)
{
    std::string utf8 = detail::ToUtf8(name);
    // xmlValidateQName returns 0 for a valid name, and its own argument 0 rules out blanks around
    // it: "size" and "p:size" pass, " size" and "1a" do not.
    if (name.empty() || xmlValidateQName(BAD_CAST utf8.c_str(), 0) != 0)
        ThrowInvalid(u"\"" + std::u16string(name) + u"\" is not a valid parameter name");
    return utf8;
}

// An XPath expression for a number: XPath 1.0 has no exponent notation and no
// literal for infinity or NaN.
std::string NumberExpression(double value)
{
    if (std::isnan(value))
        return "number('NaN')";
    if (std::isinf(value))
        return value > 0 ? "1 div 0" : "-1 div 0";
    // Fixed notation writes every digit: 1e21 becomes a 1 with 21 zeros, 1e-7 becomes 0.0000001.
    // Even 5e-324, with its 326 characters, fits the buffer.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::u16string Decode(const std::string& bytes, const char* encoding)
{
    std::string_view name(encoding ? encoding : "UTF-8");
    if (xmlStrcasecmp(BAD_CAST std::string(name).c_str(), BAD_CAST "UTF-8") == 0 ||
        xmlStrcasecmp(BAD_CAST std::string(name).c_str(), BAD_CAST "UTF8") == 0)
        return detail::ToUtf16(bytes);
    iconv_t cd = iconv_open("UTF-16LE", std::string(name).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        ThrowInvalid(u"Unknown output encoding \"" + detail::ToUtf16(name) + u"\"");
    std::u16string out;
    std::string in = bytes;
    char* src = in.data();
    std::size_t left = in.size();
    char16_t chunk[4096];
    // iconv moves src, left and dst itself, so the units written are kept before its result is
    // looked at. With US-ASCII and the bytes a, E9, b, the first call writes a and stops at E9,
    // U+FFFD stands in for that byte, and the next call converts b. A full chunk only means
    // another round.
    while (left > 0) {
        char* dst = reinterpret_cast<char*>(chunk);
        std::size_t room = sizeof chunk;
        std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(chunk, static_cast<std::size_t>(reinterpret_cast<char16_t*>(dst) - chunk));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            out.push_back(u'\xFFFD'); // EILSEQ or a cut-off sequence
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    if (!out.empty() && out.front() == u'\xFEFF')
        out.erase(0, 1);
    return out;
}

struct TransformContextFree
{
    void operator()(xsltTransformContextPtr p) const { xsltFreeTransformContext(p); }
};
struct DocFree
{
    void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};

} // namespace

// The file is parsed and compiled under one scope, so options.allowExternals also holds for the
// stylesheets it imports or includes, and the errors of both steps meet in one collector.
XslTransformer XslTransformer::FromFile(std::u16string_view path, const LoadOptions& options)
{
    EnsureXslt();
    std::string file = detail::ToUtf8(path);
    detail::ErrorCollector collector;
    detail::OperationScope scope(options.allowExternals, collector);
    xmlDocPtr doc = ParseLocal(file, file.c_str(), nullptr,
                               detail::ParseOptions(options.allowExternals) | XML_PARSE_NOCDATA);
    if (!doc)
        detail::ThrowCollected(collector, 0, "The stylesheet could not be loaded");
    return XslTransformer(Compile(doc, collector));
}

// The options govern only the parsing of the text. FromDocument compiles under a scope of its own
// with externals off, and that covers imported stylesheets too.
XslTransformer XslTransformer::FromText(std::u16string_view stylesheet, const LoadOptions& options)
{
    EnsureXslt();
    Document parsed;
    LoadOptions keep = options;
    keep.preserveWhiteSpace = true; // white space in xsl:text counts
    if (!parsed.LoadXml(stylesheet, keep)) {
        const DomParseError& e = parsed.LastParseError();
        throw XmlError(ErrorInfo{e.code, e.line, e.column, false, e.reason, {}});
    }
    return FromDocument(parsed);
}

XslTransformer XslTransformer::FromDocument(const Document& stylesheet)
{
    EnsureXslt();
    detail::ErrorCollector collector;
    detail::OperationScope scope(false, collector);
    xmlDocPtr source = stylesheet.State()->tree->doc;
    detail::DeclarationAside aside(source);
    // libxslt takes the document over and changes it: it gets a copy.
    xmlDocPtr copy = xmlCopyDoc(source, 1);
    if (!copy)
        throw std::bad_alloc();
    return XslTransformer(Compile(copy, collector));
}

// The name is checked before the list is touched, so a refused one changes nothing. Setting a name
// again replaces its value; Run therefore hands each name over once.
void XslTransformer::SetParameter(std::u16string_view name, std::variant<std::u16string, double> value)
{
    std::string key = ValidParameterName(name);
    for (auto& p : m_parameters)
        if (p.first == key) {
            p.second = std::move(value);
            return;
        }
    m_parameters.emplace_back(std::move(key), std::move(value));
}

void XslTransformer::SetStringParameter(std::u16string_view name, std::u16string_view value)
{
    SetParameter(name, std::u16string(value));
}

void XslTransformer::SetNumberParameter(std::u16string_view name, double value)
{
    SetParameter(name, value);
}

void XslTransformer::ClearParameters()
{
    m_parameters.clear();
}

// Does the work of the three Transform methods and returns the result in the stylesheet's output
// encoding. The context is new for each run, while the stylesheet is shared. Security preferences,
// error function and parse options are set before the parameters, because evaluating a parameter
// already runs XPath in this context.
std::string XslTransformer::Run(const Document& input) const
{
    EnsureXslt();
    detail::ErrorCollector collector;
    detail::OperationScope scope(false, collector);
    xmlDocPtr doc = input.State()->tree->doc;
    detail::DeclarationAside aside(doc);
    xsltStylesheetPtr style = m_compiled->style;
    std::unique_ptr<xsltTransformContext, TransformContextFree> ctxt(xsltNewTransformContext(style, doc));
    if (!ctxt)
        throw std::bad_alloc();
    xsltSetCtxtSecurityPrefs(g_security, ctxt.get());
    xsltSetTransformErrorFunc(ctxt.get(), nullptr, detail::GenericError);
    xsltSetCtxtParseOptions(ctxt.get(), detail::ParseOptions(false) | XML_PARSE_NOCDATA);
    for (const auto& [name, value] : m_parameters) {
        int failed;
        // Text goes over as a literal value, so quotes or XPath syntax in it mean nothing. A
        // number is evaluated as an expression, which is why NumberExpression must give valid
        // XPath: infinity goes over as "1 div 0".
        if (const auto* text = std::get_if<std::u16string>(&value))
            failed = xsltQuoteOneUserParam(ctxt.get(), BAD_CAST name.c_str(),
                                           BAD_CAST detail::ToXmlUtf8(*text).c_str());
        else
            failed = xsltEvalOneUserParam(ctxt.get(), BAD_CAST name.c_str(),
                                          BAD_CAST NumberExpression(std::get<double>(value)).c_str());
        if (failed != 0)
            detail::ThrowCollected(collector, kErrorInvalidArgument, "A stylesheet parameter was refused");
    }
    std::unique_ptr<xmlDoc, DocFree> result(
        xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt.get()));
    // libxslt can return a tree even when the run failed or xsl:message stopped it with
    // terminate="yes", so the state is checked as well.
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        detail::ThrowCollected(collector, kErrorTransformFailed, "The transformation failed");
    xmlChar* bytes = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&bytes, &length, result.get(), style) != 0)
        detail::ThrowCollected(collector, kErrorTransformFailed, "The result could not be written");
    std::unique_ptr<xmlChar, detail::XmlCharFree> owned(bytes);
    // An empty result tree is a success with null bytes and gives an empty string.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
                 : std::string();
}

std::string XslTransformer::TransformToBytes(const Document& input) const
{
    return Run(input);
}

std::u16string XslTransformer::TransformToText(const Document& input) const
{
    return Decode(Run(input), reinterpret_cast<const char*>(m_compiled->style->encoding));
}

void XslTransformer::TransformToFile(const Document& input, std::u16string_view path) const
{
    // The transformation is finished before the file is touched, so a failed one leaves an
    // existing file as it was.
    std::string bytes = Run(input);
    detail::WriteFileReplacing(detail::ToUtf8(path), bytes);
}

std::u16string XslTransformer::OutputEncoding() const
{
    // Decode falls back to UTF-8 as well; the two defaults have to agree.
    const xmlChar* encoding = m_compiled->style->encoding;
    return encoding ? detail::ToUtf16(encoding) : std::u16string(u"UTF-8");
}

} // namespace platform::xml
