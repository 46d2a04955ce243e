// libxml2's global state, the entity loader that keeps every input away from the
// network and from files it may not read, and the routing of libxml2's errors into
// the running operation instead of standard error.
#include "libxml.h"

#include "platform/codepage.h"
#include "platform/syserror.h"
#include "platform/xmlchars.h"

#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xml {

XmlError::XmlError(ErrorInfo info) : XmlError(std::vector<ErrorInfo>{std::move(info)}) {}

namespace {
std::string Describe(const ErrorInfo& info)
{
    std::string text = platform::ToUtf8(info.message);
    if (info.line > 0)
        text += " (line " + std::to_string(info.line) + ", column " + std::to_string(info.column) + ")";
    return text;
}
} // namespace

XmlError::XmlError(std::vector<ErrorInfo> errors)
    : std::runtime_error(errors.empty() ? std::string("XML error") : Describe(errors.front())),
      m_errors(std::move(errors))
{
    if (m_errors.empty())
        m_errors.push_back(ErrorInfo{0, 0, 0, false, u"XML error", {}});
}

} // namespace platform::xml

namespace platform::xml::detail {

namespace {

thread_local OperationScope* t_scope = nullptr;
thread_local bool t_threadReady = false;
thread_local std::string t_genericPending;

void AddToScope(ErrorInfo info)
{
    if (OperationScope* scope = OperationScope::Current())
        scope->collector.Add(std::move(info));
}

struct PendingContext
{
    int line = 0;
    std::u16string file;
};
thread_local PendingContext t_pendingContext;

void AddGenericLine(const std::string& line)
{
    // libxslt announces each message with a line such as
    // "compilation error: file /a/b.xsl line 4 element template".
    for (const char* kind : {"compilation error", "runtime error", "error"}) {
        if (line.rfind(kind, 0) != 0)
            continue;
        std::size_t k = std::strlen(kind);
        bool bare = line.size() == k || line.compare(k, 10, ": element ") == 0;
        std::size_t file = line.find(": file ");
        if (!bare && file != k)
            continue;
        PendingContext context;
        if (!bare) {
            std::size_t at = line.find(" line ");
            if (at != std::string::npos)
                context.line = std::atoi(line.c_str() + at + 6);
            file += 7;
            std::size_t end = line.find(' ', file);
            context.file =
                ToUtf16(std::string_view(line).substr(file, end == std::string::npos ? end : end - file));
        }
        t_pendingContext = std::move(context);
        return;
    }
    ErrorInfo info{0, t_pendingContext.line, 0, false, ToUtf16(line), std::move(t_pendingContext.file)};
    t_pendingContext = PendingContext{};
    AddToScope(std::move(info));
}

} // namespace

void GenericError(void*, const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    t_genericPending.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    std::size_t eol;
    while ((eol = t_genericPending.find('\n')) != std::string::npos) {
        std::string line = t_genericPending.substr(0, eol);
        t_genericPending.erase(0, eol + 1);
        if (!line.empty())
            AddGenericLine(line);
    }
}

bool LocalPathOf(const char* url, std::string& path)
{
    std::string_view u(url);
    if (u.size() >= 7 && xmlStrncasecmp(reinterpret_cast<const xmlChar*>(url), BAD_CAST "file://", 7) == 0) {
        std::string_view rest = u.substr(7);
        if (rest.substr(0, 9) == "localhost")
            rest.remove_prefix(9);
        if (rest.empty() || rest.front() != '/')
            return false;
        std::unique_ptr<char, XmlCharFree> unescaped(
            xmlURIUnescapeString(rest.data(), static_cast<int>(rest.size()), nullptr));
        if (!unescaped)
            return false;
        path = unescaped.get();
        return true;
    }
    std::size_t colon = u.find(':');
    if (colon != std::string_view::npos && colon > 1) {
        bool scheme = true;
        for (std::size_t i = 0; i < colon; ++i) {
            char c = u[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
                scheme = false;
        }
        if (scheme)
            return false;
    }
    path = std::string(u);
    return true;
}

namespace {

// Every DTD and external entity of every parse comes through here, as do schema
// documents. Only an operation that allows externals may load them, and only
// from local files; the network is never used.
xmlParserInputPtr SafeEntityLoader(const char* url, const char*, xmlParserCtxtPtr ctxt)
{
    OperationScope* scope = OperationScope::Current();
    std::string path;
    if (url && scope && scope->allowExternals && LocalPathOf(url, path)) {
        xmlParserInputBufferPtr buffer = OpenFileBuffer(path);
        if (!buffer)
            return nullptr; // the parser reports the failed load
        xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
        if (!input) {
            xmlFreeParserInputBuffer(buffer);
            return nullptr;
        }
        input->filename = reinterpret_cast<const char*>(xmlStrdup(BAD_CAST url));
        return input;
    }
    if (scope) {
        ErrorInfo info;
        info.code = kErrorExternalRefused;
        if (ctxt && ctxt->input) {
            info.line = ctxt->input->line;
            info.column = ctxt->input->col;
        }
        info.message =
            u"External entity or DTD \"" + ToUtf16(std::string_view(url ? url : "")) +
            (scope->allowExternals ? u"\" is not a local file and is not loaded"
                                   : u"\" is not loaded: this input may not load external entities");
        scope->refusedExternal = true;
        if (scope->haltOnError) {
            Halt(ctxt);
            Halt(scope->haltOnError);
        }
        scope->collector.Add(std::move(info));
    }
    return nullptr;
}

// An open file and the bytes read ahead of libxml2. libxml2 asks for some kilobytes at
// a time (4,000 bytes, as a rule); read in blocks of up to kFileBlock bytes instead, a
// file of megabytes (a selection's result) takes a system call for every block rather
// than for every request. A file smaller than a block gets a buffer of its size.
constexpr std::size_t kFileBlock = 64 * 1024;

struct FileReader
{
    int fd;
    std::unique_ptr<char[]> block;
    std::size_t room;
    std::size_t at = 0;   // the first byte of the block not yet handed over
    std::size_t held = 0; // the bytes in the block
};

// Fills up to `len` bytes from the file's own descriptor; 0 at the end, -1 on an error.
ssize_t ReadSome(int fd, char* buffer, std::size_t len)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, len);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Fills the whole request unless the input ends: libxml2 counts on full reads
// (pipes and other special files deliver less).
int ReadFd(void* context, char* buffer, int len)
{
    auto* file = static_cast<FileReader*>(context);
    const auto wanted = static_cast<std::size_t>(len);
    std::size_t total = 0;
    while (total < wanted) {
        if (file->at == file->held) {
            // A request as large as the block goes straight into libxml2's buffer.
            if (wanted - total >= file->room) {
                const ssize_t n = ReadSome(file->fd, buffer + total, wanted - total);
                if (n < 0)
                    return -1;
                if (n == 0)
                    break;
                total += static_cast<std::size_t>(n);
                continue;
            }
            const ssize_t n = ReadSome(file->fd, file->block.get(), file->room);
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            file->at = 0;
            file->held = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(wanted - total, file->held - file->at);
        std::memcpy(buffer + total, file->block.get() + file->at, n);
        file->at += n;
        total += n;
    }
    return static_cast<int>(total);
}

int CloseFd(void* context)
{
    const std::unique_ptr<FileReader> file(static_cast<FileReader*>(context));
    return ::close(file->fd);
}

void InitialiseProcess()
{
    xmlInitParser();
    xmlSetExternalEntityLoader(&SafeEntityLoader);
    // Defaults for threads that start using libxml2 later.
    xmlThrDefSetStructuredErrorFunc(nullptr, &StructuredError);
    xmlThrDefSetGenericErrorFunc(nullptr, &GenericError);
}

} // namespace

void EnsureInitialised()
{
    static std::once_flag once;
    std::call_once(once, &InitialiseProcess);
    if (!t_threadReady) {
        // libxml2 keeps its error handlers per thread.
        xmlSetStructuredErrorFunc(nullptr, &StructuredError);
        xmlSetGenericErrorFunc(nullptr, &GenericError);
        t_threadReady = true;
    }
}

bool ErrorCollector::HasErrors() const
{
    for (const ErrorInfo& e : errors)
        if (!e.warning)
            return true;
    return false;
}

OperationScope::OperationScope(bool allowExternals_, ErrorCollector& collector_)
    : allowExternals(allowExternals_), collector(collector_), m_previous(t_scope)
{
    t_scope = this;
}

OperationScope::~OperationScope()
{
    t_scope = m_previous;
}

OperationScope* OperationScope::Current()
{
    return t_scope;
}

ErrorInfo ToErrorInfo(const xmlError& error)
{
    ErrorInfo info;
    info.code = error.code;
    info.line = error.line;
    info.column = error.int2;
    info.warning = error.level == XML_ERR_WARNING;
    if (error.message) {
        std::string_view text(error.message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        info.message = ToUtf16(text);
    }
    if (error.file)
        info.file = ToUtf16(std::string_view(error.file));
    return info;
}

void Halt(xmlParserCtxtPtr ctxt)
{
    if (ctxt) {
        ctxt->instate = XML_PARSER_EOF;
        ctxt->disableSAX = 1;
    }
}

void StructuredError(void*, xmlErrorPtr error)
{
    if (!error)
        return;
    OperationScope* scope = OperationScope::Current();
    ErrorInfo info = ToErrorInfo(*error);
    if (scope && scope->haltOnError &&
        (error->domain == XML_FROM_PARSER || error->domain == XML_FROM_NAMESPACE)) {
        auto* from = static_cast<xmlParserCtxtPtr>(error->ctxt);
        if (error->level >= XML_ERR_ERROR) {
            Halt(from);
            Halt(scope->haltOnError);
        }
        // An internal entity's text is parsed in a context of its own, whose
        // positions count from the start of that text: the error is placed at the
        // reference in the document instead.
        xmlParserCtxtPtr document = scope->haltOnError;
        if (from && from != document && document->input) {
            info.line = document->input->line;
            info.column = document->input->col;
        }
    }
    AddToScope(std::move(info));
}

int ParseOptions(bool allowExternals)
{
    int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_BIG_LINES;
    if (allowExternals)
        options |= XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR;
    return options;
}

xmlParserInputBufferPtr OpenFileBuffer(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    // Room for the whole of a small file and its end (the read that gives 0), at
    // most a block.
    const std::size_t room =
        S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<std::size_t>(st.st_size) < kFileBlock
            ? static_cast<std::size_t>(st.st_size) + 1
            : kFileBlock;
    std::unique_ptr<FileReader> file;
    try {
        file =
            std::make_unique<FileReader>(FileReader{fd, std::make_unique_for_overwrite<char[]>(room), room});
    } catch (const std::bad_alloc&) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    // The buffer owns the reader from here on: its close callback frees it.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateIO(&ReadFd, &CloseFd, file.get(), XML_CHAR_ENCODING_NONE);
    if (!buffer) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    file.release();
    return buffer;
}

void AppendUtf16(std::u16string& out, const char* utf8, std::size_t n)
{
    std::size_t start = out.size();
    out.resize(start + n);
    std::size_t written = DecodeUtf8(utf8, n, out.data() + start);
    out.resize(start + written);
}

std::u16string ToUtf16(std::string_view utf8)
{
    std::u16string out;
    AppendUtf16(out, utf8.data(), utf8.size());
    return out;
}

std::u16string ToUtf16(const xmlChar* utf8)
{
    if (!utf8)
        return {};
    return ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8)));
}

std::string ToUtf8(std::u16string_view text)
{
    return platform::ToUtf8(text);
}

std::string ToXmlUtf8(std::u16string_view text)
{
    if (!HasForbiddenChars(text))
        return platform::ToUtf8(text);
    return platform::ToUtf8(ReplaceForbiddenChars(text));
}

void ThrowFileError(int errnoValue, const std::string& path, const char* what)
{
    ErrorInfo info;
    info.code = static_cast<int>(platform::WinErrorFromErrno(errnoValue, path.c_str()));
    const char* text = platform::SysErrorText(static_cast<std::uint32_t>(info.code));
    info.message =
        ToUtf16(std::string(what) + " \"" + path + "\": " + (text ? text : std::strerror(errnoValue)));
    info.file = ToUtf16(path);
    throw XmlError(std::move(info));
}

void ThrowCollected(ErrorCollector& collector, int code, const char* fallback)
{
    std::vector<ErrorInfo> errors = std::move(collector.errors);
    if (errors.empty())
        errors.push_back(ErrorInfo{code, 0, 0, false, ToUtf16(std::string_view(fallback)), {}});
    // The leading error is the first error proper, not a warning before it.
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (!errors[i].warning) {
            std::rotate(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(i),
                        errors.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            break;
        }
    }
    throw XmlError(std::move(errors));
}

void WriteFileReplacing(const std::string& path, std::string_view bytes)
{
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        ThrowFileError(EISDIR, path, "Cannot write file");

    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        unsigned char random[8];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            ThrowFileError(errno, path, "Cannot write file");
        char suffix[17];
        for (int i = 0; i < 8; ++i)
            std::snprintf(suffix + 2 * i, 3, "%02x", random[i]);
        temporary =
            (slash == std::string::npos ? std::string() : folder) + "." + name + "." + suffix + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            ThrowFileError(errno, path, "Cannot write file");
    }
    if (fd < 0)
        ThrowFileError(EEXIST, path, "Cannot write file");

    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        ThrowFileError(error, path, "Cannot write file");
    };
    // A file that is replaced keeps its permissions.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fdatasync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        ThrowFileError(error, path, "Cannot write file");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        ThrowFileError(error, path, "Cannot write file");
    }
}

} // namespace platform::xml::detail

namespace platform::xml::detail {

DeclarationAside::DeclarationAside(xmlDocPtr doc) : m_doc(doc)
{
    xmlNodePtr first = doc->children;
    if (first && first->type == XML_PI_NODE && xmlStrEqual(first->name, BAD_CAST "xml")) {
        xmlUnlinkNode(first);
        m_node = first;
    }
}

DeclarationAside::~DeclarationAside()
{
    if (m_node)
        LinkFirst(reinterpret_cast<xmlNodePtr>(m_doc), m_node);
}

void LinkFirst(xmlNodePtr parent, xmlNodePtr child)
{
    child->parent = parent;
    child->prev = nullptr;
    child->next = parent->children;
    if (parent->children)
        parent->children->prev = child;
    else
        parent->last = child;
    parent->children = child;
}

void LinkLast(xmlNodePtr parent, xmlNodePtr child)
{
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
        parent->last->next = child;
    else
        parent->children = child;
    parent->last = child;
}

void ThrowInvalid(std::u16string message)
{
    throw XmlError(ErrorInfo{kErrorInvalidArgument, 0, 0, false, std::move(message), {}});
}

void PushInput(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr buffer, const char* fileName)
{
    if (!buffer)
        throw std::bad_alloc();
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        throw std::bad_alloc();
    }
    if (fileName)
        input->filename = reinterpret_cast<const char*>(xmlStrdup(BAD_CAST fileName));
    inputPush(ctxt, input);
}

xmlParserCtxtPtr NewParserContext(xmlParserInputBufferPtr buffer, const char* fileName)
{
    if (!buffer)
        throw std::bad_alloc();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        xmlFreeParserInputBuffer(buffer);
        throw std::bad_alloc();
    }
    try {
        PushInput(ctxt, buffer, fileName);
    } catch (...) {
        xmlFreeParserCtxt(ctxt);
        throw;
    }
    return ctxt;
}

namespace {
struct MemoryCursor
{
    const char* data;
    std::size_t left;
};

int ReadMemory(void* context, char* buffer, int len)
{
    auto* cursor = static_cast<MemoryCursor*>(context);
    std::size_t n = std::min(cursor->left, static_cast<std::size_t>(len));
    std::memcpy(buffer, cursor->data, n);
    cursor->data += n;
    cursor->left -= n;
    return static_cast<int>(n);
}

int CloseMemory(void* context)
{
    delete static_cast<MemoryCursor*>(context);
    return 0;
}
} // namespace

xmlParserInputBufferPtr MemoryBuffer(std::string_view bytes)
{
    // libxml2's own memory buffer, which copies the whole input first, wherever its
    // int sizes reach; beyond them only the cursor works. A cursor is read in pieces
    // of some kilobytes, and libxml2 reads an attribute value in its fast loop only
    // when the whole value already stands in its buffer as the value starts: a value
    // longer than a piece (a Base64 chunk of a download) falls to its per-character
    // path, about ten times slower than the copy (some 0.1 ms per megabyte).
    if (bytes.size() < static_cast<std::size_t>(INT_MAX))
        return xmlParserInputBufferCreateMem(bytes.empty() ? "" : bytes.data(),
                                             static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    auto* cursor = new MemoryCursor{bytes.data(), bytes.size()};
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateIO(ReadMemory, CloseMemory, cursor, XML_CHAR_ENCODING_NONE);
    if (!buffer)
        delete cursor;
    return buffer;
}

void ForceEncoding(xmlParserCtxtPtr ctxt, InputEncoding encoding)
{
    if (encoding == InputEncoding::Utf8)
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    else if (encoding == InputEncoding::Utf16LE)
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF16LE);
}

} // namespace platform::xml::detail
