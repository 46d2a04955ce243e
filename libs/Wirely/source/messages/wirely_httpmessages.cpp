#include "wirely_httpmessages.h"
#include "wirely_httprequestreader.h"

#include <Faulter_Errors.h>
#include <Squeezel_Compressor.h>
#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>
#include <Textura_Functions.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>

namespace Wirely_HttpMessages_Impl {

using Wirely::HttpMessageLimits;
using Wirely::INetSocket;
using Str = Textura::StringT<char>;

constexpr const char* kUnit = "wirely_httpmessages";
constexpr int kMinReceive = 2048;
constexpr int kMaxReceive = 1048576;
constexpr int kDeflateLevel = 3;
// Longer bodies go out as they are. Deflating costs about 25 ms a MiB at level 3 while
// loopback and a local network carry a MiB in well under that; the long bodies of the
// system's peers are bulk data (file chunks as hexadecimal text, downloads) whose
// deflating took three quarters of a file transfer's time. A peer reads a plain body
// whatever it announced.
constexpr int kMaxDeflatedBody = 1048576;
// A response body this long goes out after its head, not copied behind it first.
constexpr int kBodySentApart = 65536;
// The room made for a response's head before it is written (it grows if need be), and
// the most a thread keeps for the next answer's text.
constexpr std::size_t kHeadRoom = 512;
constexpr std::size_t kKeptTextRoom = 16 * 1024;

bool StartsWithIC(const std::string& s, const char* prefix)
{
    const int n = static_cast<int>(std::char_traits<char>::length(prefix));
    return static_cast<int>(s.size()) >= n && Textura::StrCompareIC(s.c_str(), n, prefix, n) == 0;
}

// A header name against a lower-case ASCII one, as cheaply as a header line allows.
bool IsAsciiIC(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

bool EqualsIC(const std::string& s, const char* other)
{
    const int n = static_cast<int>(std::char_traits<char>::length(other));
    return Textura::StrCompareIC(s.c_str(), static_cast<int>(s.size()), other, n) == 0;
}

// Walks a start line: whitespace, tokens up to the next whitespace (that one is consumed).
class LineScanner
{
public:
    explicit LineScanner(const std::string& line) : m_line(line) {}

    void SkipSpace()
    {
        while (m_pos < m_line.size() && Textura::IsSpace(m_line[m_pos]))
            ++m_pos;
    }
    std::string Token()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && !Textura::IsSpace(m_line[m_pos]))
            ++m_pos;
        std::string token = m_line.substr(start, m_pos - start);
        if (m_pos < m_line.size())
            ++m_pos;
        return token;
    }
    bool Integer(int& value)
    {
        std::size_t p = m_pos;
        bool negative = false;
        if (p < m_line.size() && (m_line[p] == '-' || m_line[p] == '+'))
            negative = m_line[p++] == '-';
        long long v = 0;
        const std::size_t digits = p;
        while (p < m_line.size() && m_line[p] >= '0' && m_line[p] <= '9' &&
               v <= std::numeric_limits<int>::max())
            v = v * 10 + (m_line[p++] - '0');
        if (p == digits || v > std::numeric_limits<int>::max())
            return false;
        m_pos = p;
        value = static_cast<int>(negative ? -v : v);
        return true;
    }
    std::string Rest()
    {
        std::string rest = m_line.substr(m_pos);
        while (!rest.empty() && rest.back() == '\r')
            rest.pop_back();
        m_pos = m_line.size();
        return rest;
    }

private:
    const std::string& m_line;
    std::size_t m_pos = 0;
};

// Buffers the bytes of one message from a socket; what arrives beyond the message
// goes with the reader. The limits' time-outs become deadlines: the head's at its first
// byte, the body's when the body starts (ReadBody).
class HttpMessageReader
{
public:
    // `room`: storage for the bytes held, lent for the reader's life (its bytes are
    // dropped), so that a reader made for each message allocates none.
    HttpMessageReader(Holdwell::CoPtr<INetSocket> socket, const HttpMessageLimits& limits,
                      std::string* room = nullptr)
        : m_pSocket(std::move(socket)), m_Limits(limits), m_pRoom(room)
    {
        if (m_pRoom) {
            m_Buffer.swap(*m_pRoom);
            m_Buffer.clear();
        }
    }
    ~HttpMessageReader()
    {
        if (m_pRoom) {
            m_Buffer.clear();
            m_Buffer.swap(*m_pRoom);
        }
        // A receive time-out lowered to meet a deadline goes back to the caller's.
        if (m_nLoweredTimeout >= 0 && m_pSocket->IsConnected()) {
            try {
                m_pSocket->SetReceiveTimeout(m_nCallersTimeout);
            } catch (...) {
                // The socket failed meanwhile; its owner learns that from its next call.
            }
        }
    }
    HttpMessageReader(const HttpMessageReader&) = delete;
    HttpMessageReader& operator=(const HttpMessageReader&) = delete;

    bool CanRead() { return !m_Buffer.empty() || m_pSocket->IsReceiveDirectionOpen(); }
    // The flags of the receives that read the rest of a body straight into it: MSG_WAITALL
    // where the reader waits for what the peer announced (see TcpSocket::Receive).
    void SetBodyReceiveFlags(int flags) { m_nBodyFlags = flags; }

    int Read(char* destination, int n)
    {
        int copied = 0;
        while (copied < n) {
            if (m_Buffer.empty()) {
                FAULTER_ASSERT(m_nBufPos == 0, kUnit, __LINE__);
                FAULTER_ASSERT(m_pSocket->IsReceiveDirectionOpen(), kUnit, __LINE__);
                const int wanted = n - copied;
                if (wanted >= kMinReceive) {
                    // A large read (a body) with nothing held goes straight to its
                    // destination: no byte beyond it is asked for, so none needs holding.
                    const int count = ReceiveSome_(destination + copied, wanted, m_nBodyFlags);
                    if (count == 0)
                        break;
                    copied += count;
                    continue;
                }
                if (!Fill_(wanted))
                    break;
                continue;
            }
            const int take = std::min(n - copied, static_cast<int>(m_Buffer.size()) - m_nBufPos);
            std::copy_n(m_Buffer.data() + m_nBufPos, take, destination + copied);
            copied += take;
            Consume_(take);
        }
        return copied;
    }

    // One line without its LF and a CR before it; the end of stream ends it too.
    std::string ReadLine()
    {
        std::string line;
        ReadLine(line);
        return line;
    }
    // The same into `line`, whose storage serves line after line. The bytes held are
    // taken up to the line end at once; no more than a line's bound is kept.
    void ReadLine(std::string& line)
    {
        line.clear();
        while (!m_Buffer.empty() || (CanRead() && Fill_(1))) {
            const char* from = m_Buffer.data() + m_nBufPos;
            const std::size_t held = m_Buffer.size() - static_cast<std::size_t>(m_nBufPos);
            const auto* end = static_cast<const char*>(std::memchr(from, '\n', held));
            const std::size_t take = end ? static_cast<std::size_t>(end - from) : held;
            // One byte beyond the limit may still be the CR of the line end.
            if (line.size() + take > static_cast<std::size_t>(m_Limits.maxLineBytes) + 1)
                LineTooLong();
            line.append(from, take);
            Consume_(static_cast<int>(end ? take + 1 : take));
            if (end)
                break;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (static_cast<int>(line.size()) > m_Limits.maxLineBytes)
            LineTooLong();
    }

    void ReadHeaders(Wirely::HttpMessageBase& message)
    {
        auto inserter = message.GetHeadersInserter();
        inserter.Empty();
        int count = 0;
        long long bytes = 0;
        std::string line;
        while (CanRead()) {
            ReadLine(line);
            if (line.empty())
                break;
            bytes += static_cast<long long>(line.size());
            if (bytes > m_Limits.maxHeaderBytes)
                Faulter::ThrowException("Http message headers exceed %s bytes",
                                        std::to_string(m_Limits.maxHeaderBytes).c_str());
            if (++count > m_Limits.maxHeaders)
                Faulter::ThrowException("Http message has more than %s headers",
                                        std::to_string(m_Limits.maxHeaders).c_str());
            const std::size_t colon = line.find(':');
            const std::string_view all(line);
            const std::string_view name = TrimBlanks(colon == std::string::npos ? all : all.substr(0, colon));
            const std::string_view value =
                TrimBlanks(colon == std::string::npos ? std::string_view() : all.substr(colon + 1));
            const Str storedName = LowerName(name);
            const Str storedValue(value.data(), static_cast<int>(value.size()));
            // The map keeps one value a name; a second length that differs would leave
            // the body's end to whichever reader of the bytes takes which one.
            Str earlier;
            if (IsAsciiIC(name, "content-length") && message.FindHeader(storedName, earlier) &&
                earlier != storedValue)
                m_bLengthsDiffer = true;
            if (IsAsciiIC(name, "transfer-encoding"))
                m_TransferCoding = std::string(value);
            inserter.Add(Wirely::HttpHeaderPair(storedName, storedValue));
        }
    }

    // Why the body of the head read cannot be delimited as the system delimits it, or
    // empty: two different lengths, or a transfer coding (whose chunks would stay in
    // the stream as the next message's bytes).
    std::string FramingFault() const
    {
        if (m_bLengthsDiffer)
            return "Http message has two different Content-Length headers";
        if (m_TransferCoding)
            return "Http message has a transfer coding, which is not supported: Transfer-Encoding: " +
                   *m_TransferCoding;
        return std::string();
    }
    void CheckFraming() const
    {
        const std::string fault = FramingFault();
        if (!fault.empty())
            Faulter::ThrowException("%s", fault.c_str());
    }

    // The body length "Content-Length" announces: its leading digits, 0 without any
    // (or for a negative value); beyond `maxBody` raises before anything is kept.
    std::int64_t BodyLength(const Wirely::HttpMessageBase& message) const
    {
        return BodyLength(message, m_Limits.maxBodyBytes);
    }
    std::int64_t BodyLength(const Wirely::HttpMessageBase& message, std::int64_t maxBody) const
    {
        Str value;
        if (!message.FindHeader("Content-Length", value))
            return 0;
        // An empty value has no text at all.
        const char* p = value.IsEmpty() ? "" : value.c_str();
        if (*p == '-')
            return 0;
        if (*p == '+')
            ++p;
        std::uint64_t length = 0;
        bool tooLarge = false;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (length > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
                tooLarge = true;
            else
                length = length * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        if (tooLarge || length > static_cast<std::uint64_t>(std::max<std::int64_t>(maxBody, 0)))
            Faulter::ThrowException("Http body of %s bytes exceeds the limit of %s bytes", value.c_str(),
                                    std::to_string(maxBody).c_str());
        return static_cast<std::int64_t>(length);
    }

    // `timeout`: the most the whole body may take, in ms (0: no bound).
    Str ReadBody(std::int64_t length, int timeout)
    {
        StartDeadline_(timeout);
        Str body;
        body.Alloc(static_cast<int>(length));
        int done = 0;
        while (done < length && CanRead()) {
            const int count = Read(body.str() + done, static_cast<int>(length) - done);
            if (count == 0)
                break;
            done += count;
        }
        if (done < length)
            Faulter::ThrowException(u"Could not read http body");
        return body;
    }

    int BodyTimeout() const { return m_Limits.bodyTimeout; }

private:
    using Clock = std::chrono::steady_clock;

    void StartDeadline_(int timeout)
    {
        m_bDeadline = timeout > 0;
        if (m_bDeadline)
            m_Deadline = Clock::now() + std::chrono::milliseconds(timeout);
    }

    // At most n bytes from the socket at `to`, waiting for the first; 0 at its end. A
    // passed deadline raises the time-out 10060, as a receive's own time-out does.
    int ReceiveSome_(char* to, int n, int flags = 0)
    {
        for (;;) {
            if (m_bDeadline) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(m_Deadline - Clock::now()).count();
                if (left <= 0 || !m_pSocket->WaitForData(static_cast<int>(
                                     std::min<long long>(left, std::numeric_limits<int>::max()))))
                    Wirely::ThrowNetError(10060);
                if ((flags & MSG_WAITALL) != 0)
                    BoundWaitAll_(
                        static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
            }
            const int count = m_pSocket->Receive(to, n, flags);
            if (count >= 0)
                return count;
            m_pSocket->WaitForData(1000); // a non-blocking socket without data yet
        }
    }

    // A receive of bytes known to come waits within the socket's receive time-out until
    // all of them are there; a peer that sends a byte at a time would hold it that long
    // past the deadline, so the time-out is lowered to what is left.
    void BoundWaitAll_(int left)
    {
        if (m_nLoweredTimeout < 0)
            m_nCallersTimeout = m_pSocket->GetReceiveTimeout();
        const int callers = m_nCallersTimeout > 0 ? m_nCallersTimeout : std::numeric_limits<int>::max();
        const int wanted = std::max(1, std::min(left, callers));
        if (wanted != (m_nLoweredTimeout < 0 ? m_nCallersTimeout : m_nLoweredTimeout))
            m_nLoweredTimeout = m_pSocket->SetReceiveTimeout(wanted);
    }

    static std::string_view TrimBlanks(std::string_view s)
    {
        const std::size_t first = s.find_first_not_of(' ');
        if (first == std::string_view::npos)
            return {};
        return s.substr(first, s.find_last_not_of(' ') - first + 1);
    }
    // The name as the map keeps it, in lower case: ASCII lowered in the one copy made,
    // any other byte as the string's own lowering has it.
    static Str LowerName(std::string_view name)
    {
        Str lowered(name.data(), static_cast<int>(name.size()));
        if (name.empty())
            return lowered;
        for (const char c : name)
            if (static_cast<unsigned char>(c) >= 0x80)
                return lowered.LowerCase();
        char* out = lowered.str();
        for (std::size_t i = 0; i < name.size(); ++i)
            if (out[i] >= 'A' && out[i] <= 'Z')
                out[i] = static_cast<char>(out[i] - 'A' + 'a');
        return lowered;
    }
    // With nothing held: the next bytes into the buffer, at least for `wanted` of them
    // (within the receive bounds); false at the end of the stream.
    bool Fill_(int wanted)
    {
        FAULTER_ASSERT(m_Buffer.empty() && m_nBufPos == 0, kUnit, __LINE__);
        FAULTER_ASSERT(m_pSocket->IsReceiveDirectionOpen(), kUnit, __LINE__);
        m_Buffer.resize(static_cast<std::size_t>(std::min(std::max(wanted, kMinReceive), kMaxReceive)));
        const int count = ReceiveSome_(m_Buffer.data(), static_cast<int>(m_Buffer.size()));
        m_Buffer.resize(static_cast<std::size_t>(count));
        if (count == 0)
            return false;
        if (!m_bStarted) {
            m_bStarted = true;
            StartDeadline_(m_Limits.headTimeout);
        }
        return true;
    }
    // `count` bytes of those held are taken.
    void Consume_(int count)
    {
        m_nBufPos += count;
        if (m_nBufPos == static_cast<int>(m_Buffer.size())) {
            m_Buffer.clear();
            m_nBufPos = 0;
        }
    }
    [[noreturn]] void LineTooLong() const
    {
        Faulter::ThrowException("Http message line exceeds %s bytes",
                                std::to_string(m_Limits.maxLineBytes).c_str());
    }

    Holdwell::CoPtr<INetSocket> m_pSocket;
    HttpMessageLimits m_Limits;
    std::string m_Buffer;
    int m_nBufPos = 0;
    int m_nBodyFlags = 0;
    bool m_bLengthsDiffer = false;
    std::optional<std::string> m_TransferCoding; // the last "Transfer-Encoding" read
    bool m_bStarted = false;                     // a byte of the message has come
    bool m_bDeadline = false;
    Clock::time_point m_Deadline;
    int m_nCallersTimeout = 0;
    int m_nLoweredTimeout = -1; // -1: the caller's receive time-out stands
    std::string* const m_pRoom;
};

void ReadHeadersAndBody(HttpMessageReader& reader, Wirely::HttpMessageBase& message)
{
    reader.ReadHeaders(message);
    reader.CheckFraming();
    message.SetBody(reader.ReadBody(reader.BodyLength(message), reader.BodyTimeout()));
}

// The request line up to the headers: method, URI and version into `read`; false when
// the peer sent no request line.
bool ReadRequestLine(HttpMessageReader& reader, Wirely::HttpRequest& read)
{
    if (!reader.CanRead())
        Faulter::ThrowException("Could not read http request message");
    const std::string line = reader.ReadLine();
    if (line.empty())
        return false;
    LineScanner scan(line);
    scan.SkipSpace();
    const std::string method = scan.Token();
    if (!EqualsIC(method, "POST") && !EqualsIC(method, "GET"))
        Faulter::ThrowException("'POST' or 'GET' http method expected at the start line: %s", line.c_str());
    scan.SkipSpace();
    std::string token = scan.Token();
    std::string uri;
    if (!StartsWithIC(token, "HTTP/1.")) {
        uri = token;
        if (uri.size() >= 2 && uri[0] == '/')
            uri.erase(0, 1);
        token = scan.Token(); // exactly one blank before the version
        if (!StartsWithIC(token, "HTTP/1."))
            Faulter::ThrowException("'HTTP/1.x' expected");
    }
    read.SetMethod(Str(method.c_str(), static_cast<int>(method.size())));
    if (!uri.empty())
        read.SetURI(Wirely::UrlUnescape(Str(uri.c_str(), static_cast<int>(uri.size()))));
    read.SetProtocolVersion(Str(token.c_str(), static_cast<int>(token.size())));
    return true;
}

// Hands the whole text to the socket; each send may take part of it.
void SendAll(INetSocket& socket, const char* data, int left, int flags = 0)
{
    while (left > 0) {
        const int sent = socket.Send(data, left, flags);
        if (sent <= 0)
            Wirely::ThrowNetError(10060); // no progress within the send time-out
        data += sent;
        left -= sent;
    }
}

void SendAll(INetSocket& socket, const Str& text, int flags = 0)
{
    SendAll(socket, text.c_str(), text.Length(), flags);
}

bool IsUnsafeUriByte(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return true;
    for (const char* p = "\"#%<>\\^`{|}"; *p; ++p)
        if (c == static_cast<unsigned char>(*p))
            return true;
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void AppendStr(std::string& text, const Str& s)
{
    text.append(s.c_str(), static_cast<std::size_t>(s.Length()));
}

// The header lines and the empty line after them, appended to `lines`.
void AppendHeaderLines(std::string& lines, const Wirely::HttpHeaderMap& headers)
{
    for (auto it = headers.GetFirst(); it.IsValid(); ++it) {
        AppendStr(lines, it.cref_At().first);
        lines += ": ";
        AppendStr(lines, it.cref_At().second);
        lines += "\r\n";
    }
    lines += "\r\n";
}

// A response's first line with its line end, then its header lines and the empty line:
// written into one string, with no string made for each piece.
void AppendResponseHead(std::string& text, const Wirely::HttpResponse& response)
{
    const Str version = response.GetProtocolVersion();
    if (version.IsEmpty())
        text += "HTTP/1.0";
    else
        AppendStr(text, version);
    if (response.GetStatusCode() == 0) {
        text += " 200 OK";
    } else {
        char digits[16];
        const char* const end = std::to_chars(digits, digits + sizeof digits, response.GetStatusCode()).ptr;
        text += ' ';
        text.append(digits, static_cast<std::size_t>(end - digits));
        text += ' ';
        AppendStr(text, response.GetStatusExplanation());
    }
    text += "\r\n";
    AppendHeaderLines(text, response.GetHeaders());
}

void WriteText(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, const Str& text)
{
    stream->Write(text.c_str(), text.Length());
}

// `lastFlags`: of the send that ends the answer.
void WriteResponse(const Wirely::HttpResponse& response, INetSocket& socket, int lastFlags)
{
    const Str body = response.GetBody();
    const bool apart = body.Length() >= kBodySentApart;
    // The thread's room for the text, kept from answer to answer: an answer of about a
    // KiB was an allocation large enough to make the allocator sort its free lists.
    thread_local std::string room;
    struct Kept
    {
        std::string& text;
        ~Kept()
        {
            text.clear();
            if (text.capacity() > kKeptTextRoom)
                std::string().swap(text);
        }
    } kept{room};
    std::string& text = kept.text;
    text.clear();
    text.reserve(kHeadRoom + (apart ? 0 : static_cast<std::size_t>(body.Length())));
    AppendResponseHead(text, response);
    if (!apart) {
        AppendStr(text, body);
        SendAll(socket, text.data(), static_cast<int>(text.size()), lastFlags);
        return;
    }
    // The same bytes without the copy of the body behind its head: the head waits in
    // the socket (MSG_MORE) for the body's first bytes.
    SendAll(socket, text.data(), static_cast<int>(text.size()), MSG_MORE);
    SendAll(socket, body, lastFlags);
}

} // namespace Wirely_HttpMessages_Impl

namespace Wirely {

using namespace Wirely_HttpMessages_Impl;

Str UrlEscape(const Str& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<std::size_t>(text.Length()) * 3);
    for (int i = 0; i < text.Length(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsUnsafeUriByte(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return Str(out.c_str(), static_cast<int>(out.size()));
}

Str UrlUnescape(const Str& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.Length()));
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] == '%' && i + 2 < text.Length() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return Str(out.c_str(), static_cast<int>(out.size()));
}

// ---- headers and body ----------------------------------------------------------------

void HttpMessageBase::SetBody(const Str& body)
{
    m_sBody = body;
    Str length;
    length.FromInt(body.Length());
    m_Headers.Set("Content-Length", length);
}

void HttpMessageBase::SetHeader(const Str& name, const Str& value)
{
    m_Headers.Set(name, value);
}

Str HttpMessageBase::GetHeader(const Str& name) const
{
    return m_Headers.Get(name);
}

bool HttpMessageBase::FindHeader(const Str& name, Str& value) const
{
    return m_Headers.Lookup(name, value);
}

bool HttpMessageBase::ContainsHeader(const Str& name) const
{
    return m_Headers.Contains(name);
}

void HttpMessageBase::SetHeaderInPlace_(const Str& name, const Str& value)
{
    HttpHeaderPair* present;
    if (m_Headers.GetList().Find(name, present))
        present->second = value;
    else
        m_Headers.Set(name, value);
}

void HttpMessageBase::SetHeaderFirst_(const Str& name, const Str& value)
{
    HttpHeaderPair* present;
    HttpHeaderMap reordered;
    reordered.Set(m_Headers.GetList().Find(name, present) ? present->first : name, value);
    for (auto it = m_Headers.GetFirst(); it.IsValid(); ++it)
        if (!reordered.Contains(it.cref_At().first))
            reordered.Set(it.cref_At());
    m_Headers = reordered;
}

void HttpMessageBase::SwapBase_(HttpMessageBase& other)
{
    m_sVersion.Swap(other.m_sVersion);
    std::swap(m_Headers, other.m_Headers);
    m_sBody.Swap(other.m_sBody);
}

void HttpMessageBase::CompressBody()
{
    if (m_sBody.IsEmpty() || m_sBody.Length() > kMaxDeflatedBody)
        return;
    Str compressed = m_sBody;
    if (!Squeezel::Compressor().Compress(compressed, kDeflateLevel) ||
        compressed.Length() >= m_sBody.Length())
        return;
    m_sBody = compressed;
    Str length;
    length.FromInt(compressed.Length());
    SetHeaderInPlace_("Content-Length", length);
    SetHeaderFirst_("Content-Encoding", "deflate");
}

bool HttpMessageBase::DecompressBody(std::int64_t maxBody, bool roomForAll)
{
    Str encoding;
    if (!FindHeader("Content-Encoding", encoding))
        return true;
    if (encoding.CompareIC("deflate") != 0)
        return false;
    const auto in = Streams::MemReadStream::Create(m_sBody.c_str(), m_sBody.c_str() + m_sBody.Length());
    const auto limit = static_cast<std::uint64_t>(maxBody < 0 ? 0 : maxBody);
    const auto out = roomForAll
                         ? Streams::DynamicMemWriteStream::Create(static_cast<int>(
                               std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(Str::kMaxLength))))
                         : Streams::DynamicMemWriteStream::Create();
    if (!Squeezel::Compressor().Decompress(Streams::IReadStreamPtr(in), Streams::IWriteStreamPtr(out),
                                           limit)) {
        // Output beyond the limit is never written, so a stream stopped by the limit
        // has written within one output buffer of it; a broken one stops anywhere.
        const auto written = static_cast<std::uint64_t>(out->GetByteSize());
        if (written + Squeezel::ZCompressor::kOutBufferSize > limit)
            Faulter::ThrowException("Http body inflates beyond the limit of %s bytes",
                                    std::to_string(limit).c_str());
        Faulter::ThrowException("Could not inflate http body");
    }
    m_sBody = out->GetBuffer();
    Str length;
    length.FromInt(m_sBody.Length());
    SetHeaderInPlace_("Content-Length", length);
    m_Headers.Remove(Str("Content-Encoding"));
    return true;
}

Markwell::XMLEncoding HttpMessageBase::GetXMLEncodingFromContentType() const
{
    Markwell::XMLEncoding result = Markwell::XMLUTF8;
    Str header;
    if (!FindHeader("Content-Type", header))
        return result;
    const std::string value(header.c_str(), static_cast<std::size_t>(header.Length()));
    const auto isSeparator = [](char c) { return Textura::IsSpace(c) || c == ':' || c == ';' || c == '='; };
    const auto token = [&](std::size_t& pos) {
        const std::size_t start = pos;
        while (pos < value.size() && !isSeparator(value[pos]))
            ++pos;
        return value.substr(start, pos - start);
    };
    std::size_t pos = 0;
    while (pos < value.size()) {
        while (pos < value.size() && Textura::IsSpace(value[pos]))
            ++pos;
        if (EqualsIC(token(pos), "charset")) {
            while (pos < value.size() && isSeparator(value[pos]))
                ++pos;
            std::string charset = token(pos);
            const std::size_t first = charset.find_first_not_of(' ');
            charset = first == std::string::npos
                          ? std::string()
                          : charset.substr(first, charset.find_last_not_of(' ') - first + 1);
            result = EqualsIC(charset, "unicode-1-1") ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
        }
        if (pos < value.size())
            ++pos;
        while (pos < value.size() && Textura::IsSpace(value[pos]))
            ++pos;
    }
    return result;
}

void HttpMessageBase::AppendRest_(Str& text) const
{
    std::string head;
    AppendHeaderLines(head, m_Headers);
    // The body is copied once, into room made for all of it.
    text.PreAlloc(text.Length() + static_cast<int>(head.size()) + m_sBody.Length());
    text += Textura::LightStringT<char>(head.c_str(), static_cast<int>(head.size()));
    text += m_sBody;
}

// ---- requests and responses ----------------------------------------------------------

Str HttpRequest::ToString() const
{
    Str text;
    text.PreAlloc(m_sBody.Length() + 256);
    text += m_sMethod.IsEmpty() ? Str("POST") : m_sMethod;
    if (!m_sURI.IsEmpty()) {
        const Str escaped = UrlEscape(m_sURI);
        text += ' ';
        if (std::string(escaped.c_str(), static_cast<std::size_t>(escaped.Length())).find("://") ==
            std::string::npos)
            text += '/';
        text += escaped;
    }
    text += m_sVersion.IsEmpty() ? Str(" HTTP/1.0") : " " + m_sVersion;
    text += "\r\n";
    AppendRest_(text);
    return text;
}

void HttpRequest::WriteToStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const
{
    WriteText(stream, ToString());
}

void HttpRequest::Swap(HttpRequest& other)
{
    m_sMethod.Swap(other.m_sMethod);
    m_sURI.Swap(other.m_sURI);
    m_sPeerAddress.Swap(other.m_sPeerAddress);
    SwapBase_(other);
}

Str HttpResponse::ToString() const
{
    std::string head;
    AppendResponseHead(head, *this);
    Str text;
    text.PreAlloc(static_cast<int>(head.size()) + m_sBody.Length());
    text += Textura::LightStringT<char>(head.c_str(), static_cast<int>(head.size()));
    text += m_sBody;
    return text;
}

void HttpResponse::WriteToStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const
{
    WriteText(stream, ToString());
}

void HttpResponse::Swap(HttpResponse& other)
{
    std::swap(m_nStatusCode, other.m_nStatusCode);
    m_sExplanation.Swap(other.m_sExplanation);
    SwapBase_(other);
}

// ---- reading and writing -------------------------------------------------------------

bool ReadHttpRequestFromSocket(HttpRequest& request, Holdwell::CoPtr<INetSocket> socket)
{
    return ReadHttpRequestFromSocket(request, std::move(socket), HttpMessageLimits());
}

bool ReadHttpRequestFromSocket(HttpRequest& request, Holdwell::CoPtr<INetSocket> socket,
                               const HttpMessageLimits& limits)
{
    HttpMessageReader reader(std::move(socket), limits);
    HttpRequest read;
    if (ReadRequestLine(reader, read))
        ReadHeadersAndBody(reader, read);
    request.Swap(read);
    return !request.GetMethod().IsEmpty();
}

void ReadHttpResponseFromSocket(HttpResponse& response, Holdwell::CoPtr<INetSocket> socket)
{
    ReadHttpResponseFromSocket(response, std::move(socket), HttpMessageLimits());
}

void ReadHttpResponseFromSocket(HttpResponse& response, Holdwell::CoPtr<INetSocket> socket,
                                const HttpMessageLimits& limits)
{
    HttpMessageReader reader(std::move(socket), limits);
    // A client waits for its answer with its own time-out, so an answer's body is taken
    // once it is all there; the server reads its requests in pieces that each restart
    // its idle time-out.
    reader.SetBodyReceiveFlags(MSG_WAITALL);
    if (!reader.CanRead())
        Faulter::ThrowException("Could not read http response message");
    const std::string line = reader.ReadLine();
    LineScanner scan(line);
    scan.SkipSpace();
    const std::string version = scan.Token();
    if (!EqualsIC(version, "HTTP/1.0") && !EqualsIC(version, "HTTP/1.1"))
        Faulter::ThrowException("'HTTP/1.x' expected at the start line: %s", line.c_str());
    scan.SkipSpace();
    int code = 0;
    if (!scan.Integer(code))
        Faulter::ThrowException("Status code expected at the start line: %s", line.c_str());
    scan.SkipSpace();
    const std::string explanation = scan.Rest();
    HttpResponse read;
    read.SetProtocolVersion(Str(version.c_str(), static_cast<int>(version.size())));
    read.SetStatusCode(code);
    read.SetStatusExplanation(Str(explanation.c_str(), static_cast<int>(explanation.size())));
    ReadHeadersAndBody(reader, read);
    response.Swap(read);
}

void WriteHttpRequestToSocket(const HttpRequest& request, Holdwell::CoPtr<INetSocket> socket)
{
    if (!socket->IsSendDirectionOpen())
        Faulter::ThrowException("Socket is either closed or has already sent EOF.");
    SendAll(*socket, request.ToString());
}

void WriteHttpResponseToSocket(const HttpResponse& response, Holdwell::CoPtr<INetSocket> socket)
{
    WriteResponse(response, *socket, 0);
}

void WriteHttpResponseBeforeClose(const HttpResponse& response, INetSocket& socket)
{
    WriteResponse(response, socket, MSG_MORE);
}

} // namespace Wirely

namespace Wirely {

HttpRequestReader::HttpRequestReader(Holdwell::CoPtr<INetSocket> socket, const HttpMessageLimits& limits,
                                     std::string* room)
    : m_pReader(std::make_unique<HttpMessageReader>(std::move(socket), limits, room))
{}

HttpRequestReader::~HttpRequestReader() = default;

bool HttpRequestReader::ReadHead(HttpRequest& request)
{
    // In place: a swap would copy the header map (which has no move) three times.
    request = HttpRequest();
    try {
        if (ReadRequestLine(*m_pReader, request))
            m_pReader->ReadHeaders(request);
    } catch (...) {
        request = HttpRequest();
        throw;
    }
    return !request.GetMethod().IsEmpty();
}

std::string HttpRequestReader::FramingFault() const
{
    return m_pReader->FramingFault();
}

std::int64_t HttpRequestReader::BodyLength(const HttpRequest& head, std::int64_t maxBody) const
{
    return m_pReader->BodyLength(head, maxBody);
}

void HttpRequestReader::ReadBody(HttpRequest& request, std::int64_t length, int timeout)
{
    request.SetBody(m_pReader->ReadBody(length, timeout));
}

} // namespace Wirely
