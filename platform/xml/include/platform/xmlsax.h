// Event-driven XML reading on libxml2, shaped after the SAX reader of the original
// platform:
//   - element and attribute names arrive as written (prefix:local), with the
//     namespace URI and local name beside them;
//   - namespace declarations are attributes ("xmlns", "xmlns:p"), before the
//     element's other attributes;
//   - all text, white space between elements included, arrives through
//     Characters, possibly in several pieces; CDATA sections arrive as text;
//     comments and processing instructions are dropped; entity references arrive
//     expanded;
//   - the first well-formedness error ends the parse; schema violations are
//     reported one by one and the parse goes on.
//
// Safety: nothing is fetched from the network. DTDs and external entities are
// loaded only with ReadOptions::allowExternals (for the user's own local files);
// otherwise a reference to an external entity fails the parse. Entity expansion is
// bounded, so a small document cannot expand into gigabytes.
//
// A handler may call Abort() to stop the parse (the parse then counts as aborted,
// not failed), and may throw: the parse stops and the exception comes back out of
// the Parse call as HandlerException, with the line and column where it was thrown.
#pragma once

#include "platform/xmlerror.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml {

enum class InputEncoding
{
    Auto,   // byte order mark, XML declaration, else UTF-8
    Utf8,   // UTF-8 whatever the declaration says
    Utf16LE // UTF-16 little endian whatever the declaration says; a leading mark is skipped
};

struct ReadOptions
{
    // Load DTDs and external entities, from local files only. For input that came
    // from the user's own files; never for input from outside.
    bool allowExternals = false;
};

// The attributes of one start element. Valid during the StartElement call only;
// copy what is needed later.
class Attributes
{
public:
    int Count() const { return m_count; }
    // An index outside 0 to Count() - 1 raises std::out_of_range.
    std::u16string_view QName(int index) const { return At(index).qName; }
    std::u16string_view LocalName(int index) const { return At(index).localName; }
    std::u16string_view Uri(int index) const { return At(index).uri; }
    // A value of kDeferredValueBytes and more is made into UTF-16 the first time it is
    // asked for: a handler that takes such a value as bytes (Utf8Value) never pays for
    // its UTF-16 form.
    std::u16string_view Value(int index) const
    {
        const Item& item = At(index);
        return item.deferred ? Widened(item) : item.value;
    }
    // The value as the parser's UTF-8 bytes, of which Value is the UTF-16 form.
    std::string_view Utf8Value(int index) const { return At(index).bytes; }
    // The index of the attribute with this qualified name, or -1.
    int Find(std::u16string_view qName) const;

    static constexpr std::size_t kDeferredValueBytes = 16 * 1024;

private:
    friend class SaxReader;
    friend class WidenedAttributes;
    struct Item
    {
        std::u16string_view qName, localName, uri;
        // Of a deferred value: empty, with the room that its UTF-16 form goes into.
        mutable std::u16string_view value;
        std::string_view bytes;
        char16_t* room = nullptr;
        mutable bool deferred = false;
    };
    // Makes the UTF-16 form of a deferred value.
    std::u16string_view Widened(const Item& item) const;
    const Item& At(int index) const
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_count))
            OutOfRange(index);
        return m_items[static_cast<std::size_t>(index)];
    }
    [[noreturn]] void OutOfRange(int index) const;

    // The room of the items, kept from element to element: the first m_count are this
    // element's.
    std::vector<Item> m_items;
    int m_count = 0;
};

// Which text a parse hands to Characters. A handler with no use for the layout
// between elements (a piece of text that is XML white space alone: space, tab, line
// feed, carriage return) or for any text says so, and such text is passed over
// before it is decoded. White space next to other characters in the same piece
// arrives as always; the parser may hand over a piece of white space inside a value
// (after a reference), so a handler that keeps values wants all text there.
//
// AllJoined is All with the pieces that stand between two other events joined: they
// arrive as one Characters call just before the start tag, end tag or end of the
// document that follows them, where the parser then stands. A handler that keeps the
// text of a value whole takes it in one call instead of one per piece (the parser
// starts a new piece after each reference and at letters beyond ASCII). Text that
// stands before a well-formedness error is not handed over.
//
// AllJoinedWithEnd is AllJoined, except that joined text that an end tag follows
// comes with that end tag, in one EndElementWithText call: a handler that makes a
// value of an element's text at its end takes both in one event.
enum class TextDelivery
{
    All,
    NoBlanks,
    None,
    AllJoined, // the joined deliveries last: the reader joins text from here on
    AllJoinedWithEnd
};

class ISaxHandler
{
public:
    virtual ~ISaxHandler() = default;
    // Asked at every piece of text, so that a handler may change it at any event for
    // the text that follows.
    TextDelivery GetTextDelivery() const { return m_textDelivery; }
    void SetTextDelivery(TextDelivery delivery) { m_textDelivery = delivery; }

    virtual void StartDocument() {}
    virtual void EndDocument() {}
    virtual void StartElement(std::u16string_view uri, std::u16string_view localName,
                              std::u16string_view qName, const Attributes& attributes)
    {}
    virtual void EndElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName)
    {}
    virtual void Characters(std::u16string_view text) {}
    // The joined text that an end tag follows, and that end tag (AllJoinedWithEnd);
    // by default Characters and then EndElement.
    virtual void EndElementWithText(std::u16string_view text, std::u16string_view uri,
                                    std::u16string_view localName, std::u16string_view qName)
    {
        Characters(text);
        EndElement(uri, localName, qName);
    }
    // Every error and warning, at the moment it is found. It may throw like the
    // other callbacks.
    virtual void Error(const ErrorInfo& error) {}

private:
    TextDelivery m_textDelivery = TextDelivery::All;
};

enum class ParseStatus
{
    Ok,
    Failed,
    Aborted
};

struct ParseResult
{
    ParseStatus status = ParseStatus::Ok;
    std::vector<ErrorInfo> errors; // errors and warnings in the order found
    // True when errors (not warnings) were found; with a schema the parse can end
    // normally and still have violations.
    bool HasErrors() const;
};

// A handler threw during a parse. The original exception is kept.
class HandlerException : public std::exception
{
public:
    HandlerException(std::exception_ptr original, int line, int column, std::string message);
    const char* what() const noexcept override { return m_message.c_str(); }
    std::exception_ptr Original() const { return m_original; }
    [[noreturn]] void RethrowOriginal() const { std::rethrow_exception(m_original); }
    int Line() const { return m_line; }
    int Column() const { return m_column; }

private:
    std::exception_ptr m_original;
    int m_line;
    int m_column;
    std::string m_message;
};

// XML schemas by target namespace. Each Add loads and compiles at once, so a
// broken schema is reported there (XmlError with the schema parser's messages).
// Readers take the compiled set as it is when they are given it.
class SchemaCache
{
public:
    SchemaCache();
    ~SchemaCache();
    SchemaCache(const SchemaCache&) = delete;
    SchemaCache& operator=(const SchemaCache&) = delete;

    // An empty namespace is the schema for elements in no namespace. Adding a
    // namespace again replaces its schema. Schema files are the user's own: they
    // may include and import further local files.
    void Add(std::u16string_view namespaceUri, std::u16string_view schemaPath);
    std::size_t Count() const;

    struct Compiled;
    std::shared_ptr<const Compiled> Get() const { return m_compiled; }

private:
    std::vector<std::pair<std::u16string, std::u16string>> m_schemas;
    std::shared_ptr<const Compiled> m_compiled;
};

class SaxReader
{
public:
    explicit SaxReader(ISaxHandler& handler, ReadOptions options = {});
    ~SaxReader();
    SaxReader(const SaxReader&) = delete;
    SaxReader& operator=(const SaxReader&) = delete;

    // Validate every following parse against the cache's schemas (as they are now).
    void SetSchemas(const SchemaCache& schemas);
    void ClearSchemas();

    // A file that cannot be opened raises XmlError (with the Windows code 2, 3 or 5)
    // before any event. Parse errors are returned, not raised.
    ParseResult ParseFile(std::u16string_view path);
    ParseResult ParseMemory(std::string_view bytes, InputEncoding encoding = InputEncoding::Auto);
    ParseResult ParseText(std::u16string_view text);
    // read fills up to room bytes and returns how many; 0 ends the input. An
    // exception from read ends the parse and leaves the Parse call unchanged.
    using ReadFunction = std::function<std::size_t(char* buffer, std::size_t room)>;
    ParseResult ParseStream(const ReadFunction& read, InputEncoding encoding = InputEncoding::Auto);

    // For handlers, during a parse: where the parser stands (in a start element at
    // the tag's closing '>' or '/>'; 0 outside a parse), and a stop that makes the
    // parse end as aborted.
    int Line() const;
    int Column() const;
    // Both in one call.
    struct Place
    {
        int line, column;
    };
    Place CurrentPlace() const;
    void Abort();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::xml
