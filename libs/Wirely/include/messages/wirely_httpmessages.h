// HTTP/1.x messages as the system's client and server exchange them: one message per
// exchange, bodies delimited by "Content-Length" only, deflated bodies marked with
// "Content-Encoding: deflate". Header names compare ignoring case. A message read with
// two different "Content-Length" values or with any "Transfer-Encoding" is refused
// before its body: readers behind a proxy that took the other length, or the chunks,
// would see a different message.
#pragma once

#include "wirely_netsocket.h"

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <vosk_Inserters.h>
#include <vosk_OrderedMaps.h>
#include <vosk_Pairs.h>
#include <vosk_Strings.h>

#include <cstdint>

namespace Wirely {

using HttpHeaderMap = vosk::OrderedMapT<Textura::StringT<char>, Textura::StringT<char>,
                                        vosk::HashTableTraits_String<Textura::StringT<char>, 1>>;
using HttpHeaderPair = vosk::PairT<Textura::StringT<char>, Textura::StringT<char>>;

// Bounds of one message read from a peer; a message beyond one raises before its
// bytes are kept.
struct HttpMessageLimits
{
    int maxLineBytes = 8192;                            // a start or header line, without its line end
    int maxHeaders = 100;                               // header lines
    int maxHeaderBytes = 65536;                         // all header lines together, without their line ends
    std::int64_t maxBodyBytes = std::int64_t(64) << 20; // the body, inflated or not
    // Deadlines in ms (0: none); one passed raises the time-out 10060. Each receive
    // still waits within the socket's own time-out, which bounds the wait for the first
    // byte.
    int headTimeout = 0; // from the message's first byte to the end of its headers
    int bodyTimeout = 0; // from the end of the headers to the end of the body
};

// What requests and responses share: headers and body.
class HttpMessageBase
{
public:
    Textura::StringT<char> GetProtocolVersion() const { return m_sVersion; }
    void SetProtocolVersion(const Textura::StringT<char>& version) { m_sVersion = version; }
    Textura::StringT<char> GetBody() const { return m_sBody; }
    // Stores the body and sets "Content-Length" to its length (moving it to the end).
    void SetBody(const Textura::StringT<char>& body);
    void SetHeader(const Textura::StringT<char>& name, const Textura::StringT<char>& value);
    Textura::StringT<char> GetHeader(const Textura::StringT<char>& name) const;
    bool FindHeader(const Textura::StringT<char>& name, Textura::StringT<char>& value) const;
    bool ContainsHeader(const Textura::StringT<char>& name) const;
    // Empty() clears the headers; each pair added is set.
    vosk::OrderedMapInserterT<Textura::StringT<char>, Textura::StringT<char>,
                              vosk::HashTableTraits_String<Textura::StringT<char>, 1>>
    GetHeadersInserter()
    {
        return decltype(GetHeadersInserter())(&m_Headers);
    }
    const HttpHeaderMap& GetHeaders() const { return m_Headers; }

    // Deflates a body of at most 1 MiB at level 3 when that makes it smaller:
    // "Content-Length" takes the new length where it stands and "Content-Encoding:
    // deflate" becomes the first header. Otherwise (a longer body too) nothing changes.
    void CompressBody();
    // Without "Content-Encoding": true, nothing changes. Another encoding than
    // "deflate": false, nothing changes. Deflate: the body is inflated (at most
    // `maxBody` bytes), the mark removed, true; a body that does not inflate or
    // inflates beyond the limit raises and changes nothing. With `roomForAll` the room
    // for `maxBody` bytes is made before inflating, and nothing is allocated beyond it.
    bool DecompressBody(std::int64_t maxBody = HttpMessageLimits().maxBodyBytes, bool roomForAll = false);
    // XMLUTF16 when the last charset of "Content-Type" is "unicode-1-1", else XMLUTF8.
    Markwell::XMLEncoding GetXMLEncodingFromContentType() const;

protected:
    HttpMessageBase() = default;
    void SwapBase_(HttpMessageBase& other);
    // The header lines, the empty line and the body.
    void AppendRest_(Textura::StringT<char>& text) const;
    void SetHeaderInPlace_(const Textura::StringT<char>& name, const Textura::StringT<char>& value);
    void SetHeaderFirst_(const Textura::StringT<char>& name, const Textura::StringT<char>& value);

    Textura::StringT<char> m_sVersion;
    HttpHeaderMap m_Headers;
    Textura::StringT<char> m_sBody;
};

class HttpRequest : public HttpMessageBase
{
public:
    HttpRequest() = default;
    Textura::StringT<char> GetMethod() const { return m_sMethod; }
    void SetMethod(const Textura::StringT<char>& method) { m_sMethod = method; }
    // The URI unescaped; the writer escapes it.
    Textura::StringT<char> GetURI() const { return m_sURI; }
    void SetURI(const Textura::StringT<char>& uri) { m_sURI = uri; }
    // The numeric network address of the peer the request came from ("127.0.0.2",
    // "::1"): set by the server that read it, empty otherwise. Never written.
    Textura::StringT<char> GetPeerAddress() const { return m_sPeerAddress; }
    void SetPeerAddress(const Textura::StringT<char>& address) { m_sPeerAddress = address; }
    void WriteToStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const;
    Textura::StringT<char> ToString() const;
    void Swap(HttpRequest& other);

private:
    Textura::StringT<char> m_sMethod;
    Textura::StringT<char> m_sURI;
    Textura::StringT<char> m_sPeerAddress;
};

class HttpResponse : public HttpMessageBase
{
public:
    HttpResponse() = default;
    int GetStatusCode() const { return m_nStatusCode; }
    void SetStatusCode(int code) { m_nStatusCode = code; }
    Textura::StringT<char> GetStatusExplanation() const { return m_sExplanation; }
    void SetStatusExplanation(const Textura::StringT<char>& text) { m_sExplanation = text; }
    void WriteToStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const;
    Textura::StringT<char> ToString() const;
    void Swap(HttpResponse& other);

private:
    int m_nStatusCode = 0;
    Textura::StringT<char> m_sExplanation;
};

// True and the request read; false (and an empty request) when the peer closed before
// a request line. On a raise the caller's request stays as it was.
bool ReadHttpRequestFromSocket(HttpRequest& request, Holdwell::CoPtr<INetSocket> socket);
bool ReadHttpRequestFromSocket(HttpRequest& request, Holdwell::CoPtr<INetSocket> socket,
                               const HttpMessageLimits& limits);
void ReadHttpResponseFromSocket(HttpResponse& response, Holdwell::CoPtr<INetSocket> socket);
void ReadHttpResponseFromSocket(HttpResponse& response, Holdwell::CoPtr<INetSocket> socket,
                                const HttpMessageLimits& limits);
// Send the whole text, however many sends it takes; a send without progress raises
// the time-out 10060.
void WriteHttpRequestToSocket(const HttpRequest& request, Holdwell::CoPtr<INetSocket> socket);
void WriteHttpResponseToSocket(const HttpResponse& response, Holdwell::CoPtr<INetSocket> socket);

// Percent-encoding of URIs: bytes 0x00-0x20, 0x7F-0xFF and " # % < > \ ^ ` { | }
// become "%XX"; unescaping decodes every "%" with two hexadecimal digits.
Textura::StringT<char> UrlEscape(const Textura::StringT<char>& text);
Textura::StringT<char> UrlUnescape(const Textura::StringT<char>& text);

} // namespace Wirely
