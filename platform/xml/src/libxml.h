// Internal: libxml2's process-wide setup, the operation scope that carries the
// loading policy and the error collector of the running operation, and text
// conversions between libxml2's UTF-8 and the system's UTF-16.
#pragma once

#include "platform/xmlerror.h"
#include "platform/xmlsax.h"
#include "utf8decode.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml::detail {

// Initialises libxml2 and libxslt once per process (thread-safe) and installs this
// thread's error routing. Every entry point of the layer calls it first.
void EnsureInitialised();

// Collects the errors of one operation.
class ErrorCollector
{
public:
    virtual ~ErrorCollector() = default;
    virtual void Add(ErrorInfo info) { errors.push_back(std::move(info)); }
    bool HasErrors() const;
    std::vector<ErrorInfo> errors;
};

// The running operation on this thread. libxml2 calls back into process-wide hooks
// (the entity loader, the structured error handler of contexts it makes itself);
// they find the operation's policy and collector here. Scopes nest.
class OperationScope
{
public:
    OperationScope(bool allowExternals, ErrorCollector& collector);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    static OperationScope* Current();

    bool allowExternals;
    ErrorCollector& collector;
    bool refusedExternal = false; // an external entity or DTD was refused
    // The document's own parser context, when the first error is to end the
    // parse: libxml2 goes on after an error with its callbacks off, and in SAX
    // mode it would go on expanding entities whose text nobody receives.
    xmlParserCtxtPtr haltOnError = nullptr;

private:
    OperationScope* m_previous;
};

// Stops a parser context without freeing anything: safe from any callback,
// including error reports in the middle of libxml2's own code.
void Halt(xmlParserCtxtPtr ctxt);

// The structured error handler installed on every parser context the layer makes:
// routes to the current operation's collector.
void StructuredError(void* data, xmlErrorPtr error);
// The printf-style channel of libxml2 and libxslt: pieces joined into lines, each
// line an error of the current operation; libxslt's "... error: file F line N"
// context lines give the position of the message that follows.
void GenericError(void* data, const char* format, ...);
// "file:///a", "file://localhost/a" and plain paths give the local path; every
// other URL (a network scheme, a file URL naming a host) gives false.
bool LocalPathOf(const char* url, std::string& path);
ErrorInfo ToErrorInfo(const xmlError& error);

// The parser options the layer always uses, and the policy-dependent ones.
int ParseOptions(bool allowExternals);

// Moves a declaration node at the top of doc (kept as a node, as the original's
// DOM does) out of the way while libxml2 writes or transforms the document, which
// would otherwise see it as an ordinary processing instruction.
class DeclarationAside
{
public:
    explicit DeclarationAside(xmlDocPtr doc);
    ~DeclarationAside();
    DeclarationAside(const DeclarationAside&) = delete;
    DeclarationAside& operator=(const DeclarationAside&) = delete;

private:
    xmlDocPtr m_doc;
    xmlNodePtr m_node = nullptr;
};

// Reads a local file as a parser input for ctxt; null (with errno set) when it
// cannot be opened or is a folder. The name is kept as the input's file name.
xmlParserInputBufferPtr OpenFileBuffer(const std::string& path);

// A parser context reading from buffer, which it takes over; fileName (may be
// null) names the input in errors and is the base of relative references.
xmlParserCtxtPtr NewParserContext(xmlParserInputBufferPtr buffer, const char* fileName);
// Gives ctxt, which has no input, its input from buffer, which it takes over; fileName
// as for NewParserContext.
void PushInput(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr buffer, const char* fileName);
// Buffers over memory: a copy of the input in libxml2's own buffer, made and freed with
// the parse (beyond libxml2's int sizes a cursor over the caller's memory, which stays
// alive during the parse). An input shorter than kMemoryCopyLimit is copied into the
// kept buffer of the reader instead (sax.cpp), which keeps its room from parse to parse.
constexpr std::size_t kMemoryCopyLimit = 64 * 1024;
xmlParserInputBufferPtr MemoryBuffer(std::string_view bytes);
// After the options are set: read the input in the given encoding, whatever its
// declaration says (nothing for Auto).
void ForceEncoding(xmlParserCtxtPtr ctxt, InputEncoding encoding);

// Conversions (DecodeUtf8 in utf8decode.h). libxml2's text is valid UTF-8;
// anything else becomes U+FFFD.
void AppendUtf16(std::u16string& out, const char* utf8, std::size_t n);
std::u16string ToUtf16(const xmlChar* utf8);
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);
// For text going into a document: forbidden characters become U+FFFD first.
std::string ToXmlUtf8(std::u16string_view text);

// Writes bytes to path through a new file in the same folder and a rename, so that
// path is replaced only by complete content. Raises XmlError with the Windows code.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

// A Windows-coded error for a file operation that failed with errnoValue.
[[noreturn]] void ThrowFileError(int errnoValue, const std::string& path, const char* what);

// Raises XmlError with kErrorInvalidArgument: a name, expression or value the
// caller passed is not acceptable.
[[noreturn]] void ThrowInvalid(std::u16string message);

// Link a node as the first or last child of parent. libxml2's own xmlAddChild
// merges adjacent text nodes and frees the one it adds; these never free.
void LinkFirst(xmlNodePtr parent, xmlNodePtr child);
void LinkLast(xmlNodePtr parent, xmlNodePtr child);

// Raises XmlError from the collected errors, or with fallback when none were.
[[noreturn]] void ThrowCollected(ErrorCollector& collector, int code, const char* fallback);

// Frees libxml2 memory on scope exit.
struct XmlCharFree
{
    void operator()(void* p) const { xmlFree(p); }
};

} // namespace platform::xml::detail
