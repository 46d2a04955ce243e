// A raw HTTP client of the tests over loopback: it writes a request's bytes itself
// and reads the answer's status, headers and body as they were sent; with the headers
// and envelopes of the framework's requests. One connection per request
// ("Connection: close"), from 127.0.0.1 or another loopback address; every wait is
// bounded (10 s without a byte).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace KelmarTest::RawHttp {

struct Answer
{
    int status = 0;
    std::map<std::string, std::string> headers; // names as sent
    std::string body;

    bool Has(const std::string& name) const { return headers.count(name) != 0; }
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// `from`, when given, is the loopback address the connection comes from ("127.0.0.2"),
// for a test of what the server does per client address.
inline std::string Exchange(int port, const std::string& request, const std::string& from = std::string())
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!from.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd);
            return std::string();
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::string();
    }
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    // Read straight into the answer: once the head is in, its Content-Length sizes the
    // room for the rest, so that a large body is neither regrown nor copied.
    std::string received;
    std::size_t used = 0;
    bool sized = false;
    received.resize(65536);
    for (;;) {
        if (received.size() - used < 16384)
            received.resize(received.size() * 2);
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 10000) <= 0)
            break;
        const ssize_t n = ::recv(fd, received.data() + used, received.size() - used, 0);
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
        if (!sized) {
            const std::size_t head = received.find("\r\n\r\n");
            if (head < used) {
                sized = true;
                const std::size_t field = received.find("\r\nContent-Length: ");
                if (field < head) {
                    const std::size_t length = std::strtoull(received.c_str() + field + 18, nullptr, 10);
                    if (length < (std::size_t(1) << 31) && head + 4 + length + 1 > received.size())
                        received.resize(head + 4 + length + 1);
                }
            }
        }
    }
    ::close(fd);
    received.resize(used);
    return received;
}

inline Answer Post(int port, const std::string& uri,
                   const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
                   const std::string& from = std::string())
{
    std::string request = "POST /" + uri + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string raw = Exchange(port, request, from);
    Answer answer;
    const std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) {
        // Status 0: no connection, or no answer; the body is what came.
        answer.body = raw;
        return answer;
    }
    std::size_t line = raw.find("\r\n");
    answer.status = std::atoi(raw.substr(raw.find(' ') + 1, 3).c_str());
    while (line < end) {
        const std::size_t next = raw.find("\r\n", line + 2);
        const std::string header = raw.substr(line + 2, next - line - 2);
        const std::size_t colon = header.find(':');
        if (colon != std::string::npos)
            answer.headers[header.substr(0, colon)] = header.substr(colon + 2);
        line = next;
    }
    // The body takes the answer's own storage.
    raw.erase(0, end + 4);
    answer.body = std::move(raw);
    return answer;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

inline Headers Framework(const std::string& kind = "Kelmar-Request")
{
    return {{"X-Content-Kind", kind}, {"X-Kelmar-Protocol-Version", "1.0"}};
}

inline std::string Envelope(const std::string& type, const std::string& inside = std::string(),
                            const std::string& attributes = std::string())
{
    return "<Request Type=\"" + type + "\"" + attributes + ">" + inside + "</Request>";
}

} // namespace KelmarTest::RawHttp
