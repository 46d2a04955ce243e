// A request read in two steps, as the server reads one: the head, and then, once the
// server has judged what the head announces, the body. The bytes and rules are those
// of ReadHttpRequestFromSocket.
#pragma once

#include "wirely_httpmessages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Wirely_HttpMessages_Impl {
class HttpMessageReader;
}

namespace Wirely {

// As WriteHttpResponseToSocket, for a connection whose sending ends right after the
// answer: its last bytes wait in the socket (MSG_MORE) for the end of stream, which then
// goes out in the same segment, so that the peer is reached once, not twice. The caller
// shuts the sending direction next (a close alone is not enough: one that finds bytes
// of the peer unread resets the connection, and bytes still held are lost).
void WriteHttpResponseBeforeClose(const HttpResponse& response, INetSocket& socket);

class HttpRequestReader
{
public:
    // `room`: storage the reader uses for the bytes it holds and leaves, empty, for the
    // next reader (a server thread keeps one for the requests it reads).
    HttpRequestReader(Holdwell::CoPtr<INetSocket> socket, const HttpMessageLimits& limits,
                      std::string* room = nullptr);
    ~HttpRequestReader();
    HttpRequestReader(const HttpRequestReader&) = delete;
    HttpRequestReader& operator=(const HttpRequestReader&) = delete;

    // The request line and the headers into `request` (replaced whole, its body empty);
    // false, and an empty request, when the peer sent no request line. Read in place:
    // on a raise `request` is left empty, never with part of a head.
    bool ReadHead(HttpRequest& request);
    // Empty, or why the body of the head read cannot be delimited: two different
    // "Content-Length" values, or a "Transfer-Encoding".
    std::string FramingFault() const;
    // The length "Content-Length" announces; beyond `maxBody` raises.
    std::int64_t BodyLength(const HttpRequest& head, std::int64_t maxBody) const;
    // `length` bytes into the body of `request`, within `timeout` ms (0: no bound).
    void ReadBody(HttpRequest& request, std::int64_t length, int timeout);

private:
    std::unique_ptr<Wirely_HttpMessages_Impl::HttpMessageReader> m_pReader;
};

} // namespace Wirely
