// The SAX reader: libxml2's SAX2 callbacks turned into ISaxHandler events with
// UTF-16 views, errors routed into the reader, and schema validation plugged in
// between the parser and the handler.
#include "platform/xmlsax.h"

#include "libxml.h"
#include "schema.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <climits>
#include <cstring>
#include <unordered_map>

namespace platform::xml {

int Attributes::Find(std::u16string_view qName) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].qName == qName)
            return static_cast<int>(i);
    return -1;
}

bool ParseResult::HasErrors() const
{
    for (const ErrorInfo& e : errors)
        if (!e.warning)
            return true;
    return false;
}

HandlerException::HandlerException(std::exception_ptr original, int line, int column, std::string message)
    : m_original(std::move(original)), m_line(line), m_column(column), m_message(std::move(message))
{}

namespace {

// Converted names by the parser's interned strings. The parser hands out the same
// pointer for the same name during a parse, so a lookup is one hash of a pointer
// pair; the stored source text guards against an address reused by another string.
class NameCache
{
public:
    // prefix may be null; the result is "prefix:local" or "local".
    const std::u16string& QName(const xmlChar* prefix, const xmlChar* local)
    {
        return Lookup(prefix, local, [&](std::u16string& out) {
            if (prefix) {
                out = detail::ToUtf16(prefix);
                out += u':';
            }
            out += detail::ToUtf16(local);
        });
    }
    const std::u16string& Plain(const xmlChar* text)
    {
        return Lookup(nullptr, text, [&](std::u16string& out) { out = detail::ToUtf16(text); });
    }
    // "xmlns" or "xmlns:prefix"
    const std::u16string& Xmlns(const xmlChar* prefix)
    {
        static const xmlChar kMarker[] = "xmlns";
        return Lookup(kMarker, prefix, [&](std::u16string& out) {
            out = u"xmlns";
            if (prefix) {
                out += u':';
                out += detail::ToUtf16(prefix);
            }
        });
    }
    void Clear() { m_entries.clear(); }

private:
    struct Key
    {
        const void* a;
        const void* b;
        bool operator==(const Key& o) const { return a == o.a && b == o.b; }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const
        {
            auto x = reinterpret_cast<std::uintptr_t>(k.a) * 0x9E3779B97F4A7C15ULL;
            return static_cast<std::size_t>(x ^ (reinterpret_cast<std::uintptr_t>(k.b) >> 3));
        }
    };
    struct Entry
    {
        std::string a, b;
        std::u16string value;
    };
    static const char* Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

    template <class Make>
    const std::u16string& Lookup(const xmlChar* a, const xmlChar* b, Make make)
    {
        auto it = m_entries.find(Key{a, b});
        if (it != m_entries.end() && it->second.a == Text(a) && it->second.b == Text(b))
            return it->second.value;
        Entry entry{Text(a), Text(b), {}};
        make(entry.value);
        auto& slot = m_entries[Key{a, b}];
        slot = std::move(entry);
        return slot.value;
    }

    std::unordered_map<Key, Entry, KeyHash> m_entries;
};

// Entity expansion may deliver at most this much text: ten times the input
// consumed so far, plus a fixed allowance. libxml2 catches recursive blow-ups
// itself but, without a tree, not one large entity referenced many times.
constexpr std::uint64_t kExpansionFactor = 10;
constexpr std::uint64_t kExpansionAllowance = 4u << 20;

} // namespace

struct SaxReader::Impl
{
    class Collector : public detail::ErrorCollector
    {
    public:
        explicit Collector(Impl& impl) : m_impl(impl) {}
        void Add(ErrorInfo info) override { m_impl.OnError(std::move(info)); }

    private:
        Impl& m_impl;
    };

    Impl(ISaxHandler& h, ReadOptions o) : handler(h), options(o), collector(*this) {}

    ISaxHandler& handler;
    ReadOptions options;
    std::shared_ptr<const SchemaCache::Compiled> schema;

    // State of the running parse.
    xmlParserCtxtPtr ctxt = nullptr;    // the document's own context
    xmlParserCtxtPtr current = nullptr; // the context of the running callback (entities have their own)
    Collector collector;
    bool stopped = false; // no further event reaches the handler
    bool failed = false;
    bool aborted = false;
    std::exception_ptr handlerError;
    int handlerLine = 0, handlerColumn = 0;
    std::exception_ptr readError;
    const ReadFunction* read = nullptr;
    std::uint64_t delivered = 0;

    NameCache names;
    std::u16string text;
    std::u16string values;
    Attributes attributes;
    std::vector<std::size_t> valueEnds;

    int Line() const { return ctxt && ctxt->input ? xmlSAX2GetLineNumber(ctxt) : 0; }
    int Column() const { return ctxt && ctxt->input ? xmlSAX2GetColumnNumber(ctxt) : 0; }

    void Stop()
    {
        stopped = true;
        if (current)
            xmlStopParser(current);
    }

    template <class F>
    void Call(F&& f)
    {
        try {
            f();
        } catch (...) {
            if (!handlerError) {
                handlerError = std::current_exception();
                handlerLine = Line();
                handlerColumn = Column();
            }
            Stop();
        }
    }

    // Entry of every content callback: false when the event is not to be delivered.
    static Impl* Enter(void* ctx)
    {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* impl = static_cast<Impl*>(c->_private);
        impl->current = c;
        if (impl->stopped) {
            xmlStopParser(c);
            return nullptr;
        }
        return impl;
    }

    void OnError(ErrorInfo info)
    {
        if (stopped && (aborted || handlerError || failed))
            return; // the parse is over; what libxml2 says while winding down is noise
        if (info.line == 0 || (info.column == 0 && info.line == Line())) {
            info.line = Line();
            info.column = Column();
        }
        // Schema violations let the parse go on; warnings are only reported; every
        // other error (well-formedness, namespaces, refused entities) ends it.
        bool ends = !info.warning && !recoverable;
        collector.errors.push_back(info);
        Call([&] { handler.Error(info); });
        if (ends) {
            failed = true;
            stopped = true; // libxml2 stops itself; the next callback makes sure
        }
    }

    bool recoverable = false; // set around schema validity errors

    bool Delivered(std::size_t bytes)
    {
        delivered += bytes;
        const xmlParserInput* in = ctxt->inputNr > 0 ? ctxt->inputTab[0] : ctxt->input;
        std::uint64_t consumed = in ? in->consumed + static_cast<std::uint64_t>(in->cur - in->base) : 0;
        if (delivered <= consumed * kExpansionFactor + kExpansionAllowance)
            return true;
        ErrorInfo info;
        info.code = kErrorExpansionLimit;
        info.message = u"Entity expansion exceeds the limit for this document";
        OnError(std::move(info));
        Stop();
        return false;
    }

    ParseResult Run(xmlParserCtxtPtr parser, InputEncoding encoding);
};

namespace {

using Impl = SaxReader::Impl;

void OnStartDocument(void* ctx)
{
    // The document node holds the DTD's entity and attribute declarations.
    xmlSAX2StartDocument(ctx);
    if (Impl* impl = Impl::Enter(ctx))
        impl->Call([&] { impl->handler.StartDocument(); });
}

void OnEndDocument(void* ctx)
{
    if (Impl* impl = Impl::Enter(ctx))
        impl->Call([&] { impl->handler.EndDocument(); });
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                    const xmlChar** attributes)
{
    Impl* impl = Impl::Enter(ctx);
    if (!impl)
        return;
    // Values first into one buffer, views after it: the buffer may move while it grows.
    std::size_t bytes = 0;
    impl->values.clear();
    impl->valueEnds.clear();
    for (int i = 0; i < nbNamespaces; ++i) {
        const xmlChar* ns = namespaces[2 * i + 1];
        std::size_t n = ns ? std::strlen(reinterpret_cast<const char*>(ns)) : 0;
        detail::AppendUtf16(impl->values, reinterpret_cast<const char*>(ns), n);
        impl->valueEnds.push_back(impl->values.size());
        bytes += n;
    }
    for (int i = 0; i < nbAttributes; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        std::size_t n = static_cast<std::size_t>(a[4] - a[3]);
        detail::AppendUtf16(impl->values, reinterpret_cast<const char*>(a[3]), n);
        impl->valueEnds.push_back(impl->values.size());
        bytes += n;
    }
    if (!impl->Delivered(bytes))
        return;

    auto& items = impl->attributes.m_items;
    items.clear();
    std::u16string_view all(impl->values);
    std::size_t start = 0, k = 0;
    auto next = [&] {
        std::u16string_view v = all.substr(start, impl->valueEnds[k] - start);
        start = impl->valueEnds[k++];
        return v;
    };
    for (int i = 0; i < nbNamespaces; ++i) {
        const xmlChar* nsPrefix = namespaces[2 * i];
        std::u16string_view qName = impl->names.Xmlns(nsPrefix);
        std::u16string_view local = nsPrefix ? qName.substr(6) : qName;
        items.push_back({qName, local, u"http://www.w3.org/2000/xmlns/", next()});
    }
    for (int i = 0; i < nbAttributes; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        std::u16string_view qName = impl->names.QName(a[1], a[0]);
        std::u16string_view local = a[1] ? impl->names.Plain(a[0]) : qName;
        std::u16string_view attrUri =
            a[2] ? std::u16string_view(impl->names.Plain(a[2])) : std::u16string_view();
        items.push_back({qName, local, attrUri, next()});
    }

    std::u16string_view qName = impl->names.QName(prefix, localname);
    std::u16string_view local = prefix ? impl->names.Plain(localname) : qName;
    std::u16string_view elementUri =
        uri ? std::u16string_view(impl->names.Plain(uri)) : std::u16string_view();
    impl->Call([&] { impl->handler.StartElement(elementUri, local, qName, impl->attributes); });
    items.clear();
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    Impl* impl = Impl::Enter(ctx);
    if (!impl)
        return;
    std::u16string_view qName = impl->names.QName(prefix, localname);
    std::u16string_view local = prefix ? impl->names.Plain(localname) : qName;
    std::u16string_view elementUri =
        uri ? std::u16string_view(impl->names.Plain(uri)) : std::u16string_view();
    impl->Call([&] { impl->handler.EndElement(elementUri, local, qName); });
}

void OnCharacters(void* ctx, const xmlChar* ch, int len)
{
    Impl* impl = Impl::Enter(ctx);
    if (!impl || len <= 0)
        return;
    if (!impl->Delivered(static_cast<std::size_t>(len)))
        return;
    impl->text.clear();
    detail::AppendUtf16(impl->text, reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    impl->Call([&] { impl->handler.Characters(impl->text); });
}

// Schema violations come through the same error routing as parser errors; they
// are marked so that the parse goes on.
void OnValidityError(void* data, xmlErrorPtr error)
{
    auto* impl = static_cast<Impl*>(data);
    if (!error)
        return;
    impl->recoverable = true;
    impl->OnError(detail::ToErrorInfo(*error));
    impl->recoverable = false;
}

int ReadStream(void* context, char* buffer, int len)
{
    auto* impl = static_cast<Impl*>(context);
    if (impl->readError)
        return -1;
    // libxml2 counts on full reads until the end of the input: short reads of the
    // caller's function are joined here.
    try {
        std::size_t total = 0;
        while (total < static_cast<std::size_t>(len)) {
            std::size_t n = (*impl->read)(buffer + total, static_cast<std::size_t>(len) - total);
            if (n == 0)
                break;
            total += std::min(n, static_cast<std::size_t>(len) - total);
        }
        return static_cast<int>(total);
    } catch (...) {
        impl->readError = std::current_exception();
        return -1;
    }
}

} // namespace

ParseResult SaxReader::Impl::Run(xmlParserCtxtPtr parser, InputEncoding encoding)
{
    struct FreeContext
    {
        xmlParserCtxtPtr ctxt;
        ~FreeContext()
        {
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
            xmlFreeParserCtxt(ctxt);
        }
    } owner{parser};

    auto* sax = static_cast<xmlSAXHandler*>(xmlMalloc(sizeof(xmlSAXHandler)));
    if (!sax)
        throw std::bad_alloc();
    std::memset(sax, 0, sizeof *sax);
    sax->initialized = XML_SAX2_MAGIC;
    // The DTD callbacks are libxml2's own, so that entities and default attributes work.
    sax->internalSubset = xmlSAX2InternalSubset;
    sax->externalSubset = xmlSAX2ExternalSubset;
    sax->isStandalone = xmlSAX2IsStandalone;
    sax->hasInternalSubset = xmlSAX2HasInternalSubset;
    sax->hasExternalSubset = xmlSAX2HasExternalSubset;
    sax->resolveEntity = xmlSAX2ResolveEntity;
    sax->getEntity = xmlSAX2GetEntity;
    sax->getParameterEntity = xmlSAX2GetParameterEntity;
    sax->entityDecl = xmlSAX2EntityDecl;
    sax->attributeDecl = xmlSAX2AttributeDecl;
    sax->elementDecl = xmlSAX2ElementDecl;
    sax->notationDecl = xmlSAX2NotationDecl;
    sax->unparsedEntityDecl = xmlSAX2UnparsedEntityDecl;
    sax->startDocument = OnStartDocument;
    sax->endDocument = OnEndDocument;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->characters = OnCharacters;
    sax->ignorableWhitespace = OnCharacters;
    sax->cdataBlock = OnCharacters;
    sax->serror = detail::StructuredError;
    if (parser->sax)
        xmlFree(parser->sax);
    parser->sax = sax;
    parser->userData = parser;
    parser->_private = this;

    int flags = detail::ParseOptions(options.allowExternals) | XML_PARSE_NOCDATA;
    if (encoding != InputEncoding::Auto)
        flags |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(parser, flags);
    detail::ForceEncoding(parser, encoding);

    ctxt = parser;
    current = parser;
    stopped = failed = aborted = false;
    handlerError = nullptr;
    readError = nullptr;
    delivered = 0;
    collector.errors.clear();
    names.Clear();
    struct ResetState
    {
        Impl& impl;
        ~ResetState()
        {
            impl.ctxt = nullptr;
            impl.current = nullptr;
        }
    } reset{*this};

    detail::OperationScope scope(options.allowExternals, collector);

    xmlSchemaValidCtxtPtr validator = nullptr;
    xmlSchemaSAXPlugPtr plug = nullptr;
    if (schema) {
        validator = xmlSchemaNewValidCtxt(schema->schema);
        if (!validator)
            throw std::bad_alloc();
        xmlSchemaSetValidStructuredErrors(validator, OnValidityError, this);
        plug = xmlSchemaSAXPlug(validator, &parser->sax, &parser->userData);
        if (!plug) {
            xmlSchemaFreeValidCtxt(validator);
            throw std::bad_alloc();
        }
    }
    xmlParseDocument(parser);
    if (plug)
        xmlSchemaSAXUnplug(plug);
    if (validator)
        xmlSchemaFreeValidCtxt(validator);

    if (handlerError)
        throw HandlerException(handlerError, handlerLine, handlerColumn, [&] {
            try {
                std::rethrow_exception(handlerError);
            } catch (const std::exception& e) {
                return std::string(e.what());
            } catch (...) {
                return std::string("unknown exception");
            }
        }());
    if (readError)
        std::rethrow_exception(readError);

    ParseResult result;
    result.errors = std::move(collector.errors);
    if (aborted)
        result.status = ParseStatus::Aborted;
    else if (failed || scope.refusedExternal || !parser->wellFormed)
        result.status = ParseStatus::Failed;
    if (result.status == ParseStatus::Failed && !result.HasErrors())
        result.errors.push_back(ErrorInfo{0, 0, 0, false, u"The document is not well-formed", {}});
    return result;
}

SaxReader::SaxReader(ISaxHandler& handler, ReadOptions options)
    : m_impl(std::make_unique<Impl>(handler, options))
{
    detail::EnsureInitialised();
}

SaxReader::~SaxReader() = default;

void SaxReader::SetSchemas(const SchemaCache& schemas)
{
    m_impl->schema = schemas.Get();
}

void SaxReader::ClearSchemas()
{
    m_impl->schema.reset();
}

ParseResult SaxReader::ParseFile(std::u16string_view path)
{
    detail::EnsureInitialised();
    std::string file = detail::ToUtf8(path);
    xmlParserInputBufferPtr buffer = detail::OpenFileBuffer(file);
    if (!buffer)
        detail::ThrowFileError(errno, file, "Cannot open file");
    return m_impl->Run(detail::NewParserContext(buffer, file.c_str()), InputEncoding::Auto);
}

ParseResult SaxReader::ParseMemory(std::string_view bytes, InputEncoding encoding)
{
    detail::EnsureInitialised();
    return m_impl->Run(detail::NewParserContext(detail::MemoryBuffer(bytes), nullptr), encoding);
}

ParseResult SaxReader::ParseText(std::u16string_view text)
{
    return ParseMemory(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2),
                       InputEncoding::Utf16LE);
}

ParseResult SaxReader::ParseStream(const ReadFunction& read, InputEncoding encoding)
{
    detail::EnsureInitialised();
    m_impl->read = &read;
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateIO(ReadStream, nullptr, m_impl.get(), XML_CHAR_ENCODING_NONE);
    return m_impl->Run(detail::NewParserContext(buffer, nullptr), encoding);
}

int SaxReader::Line() const
{
    return m_impl->Line();
}

int SaxReader::Column() const
{
    return m_impl->Column();
}

void SaxReader::Abort()
{
    if (!m_impl->ctxt)
        return;
    m_impl->aborted = true;
    m_impl->Stop();
}

} // namespace platform::xml
