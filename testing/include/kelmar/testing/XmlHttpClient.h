// Test helpers: a ServerXMLHTTP object with calls that take plain text, the error text
// a failing call left, and a raw HTTP server on a loopback port for answers a real
// server will not give.
#pragma once

#include "platform/oleaut.h"
#include "platform/xmlhttp.h"

#include <kelmar/testing/OwnedVariant.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace XmlHttpTest {

using KelmarTest::OwnedVariant;
using namespace platform::xmlhttp;

// Lets tests drive a ServerXMLHTTP object with plain strings against a peer whose raw answers they
// script. Request turns its arguments into owned BSTRs and VARIANTs and makes synchronous calls:
// Open first, then Header, then Send, and only then the readers of the response. RawServer accepts
// connections on its own thread, passes each request to the handler and writes back the returned
// bytes unaltered. The test and that thread share the request log under a mutex and the flags as
// atomics.
struct Bstr
{
    explicit Bstr(std::u16string_view text = {})
        : b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {}
    // The destructor frees `b`, so a copy would free the same string twice.
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(b); }
    std::u16string Text() const { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
    BSTR* Out()
    {
        // The callee overwrites the pointer without freeing it, so the old string has to go first;
        // this also lets one Bstr be reused for several calls.
        SysFreeString(b);
        b = nullptr;
        return &b;
    }
    BSTR b;
};

// The description of the calling thread's error information (taken).
inline std::u16string LastErrorText()
{
    IErrorInfo* info = nullptr;
    // GetErrorInfo reports "nothing there" as S_FALSE, which is a success code, hence the
    // comparison with S_OK. Fetching also clears the thread's error, so a second call returns an
    // empty text.
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    Bstr text;
    info->GetDescription(text.Out());
    info->Release();
    return text.Text();
}

// Open, Header, Send and Get return the HRESULT, so tests can examine failures. The readers expect
// S_OK themselves and record a test failure otherwise, but still return a value.
class Request
{
public:
    Request()
    {
        EXPECT_EQ(CreateServerXMLHTTPRequest(CLSID_ServerXMLHTTP40, uuidT<IServerXMLHTTPRequest2>::uuid(),
                                             reinterpret_cast<void**>(&m_object)),
                  S_OK);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request()
    {
        if (m_object)
            m_object->Release();
    }
    IServerXMLHTTPRequest2* operator->() const { return m_object; }

    HRESULT Open(std::u16string_view method, const std::string& url, const OwnedVariant& user = {},
                 const OwnedVariant& password = {})
    {
        Bstr m(method);
        // Each byte becomes one char16_t without UTF-8 decoding, so the URL should be plain ASCII.
        std::u16string wide(url.begin(), url.end());
        Bstr u(wide);
        // With async false, send returns only when the response is there, so the readers can be
        // called right after it.
        OwnedVariant async;
        async.v.vt = VT_BOOL;
        async.v.boolVal = VARIANT_FALSE;
        return m_object->open(m.b, u.b, async.v, user.v, password.v);
    }
    HRESULT Header(std::u16string_view name, std::u16string_view value)
    {
        Bstr n(name);
        Bstr v(value);
        return m_object->setRequestHeader(n.b, v.b);
    }
    HRESULT Send(const OwnedVariant& body = {}) { return m_object->send(body.v); }
    // Open and send a GET.
    HRESULT Get(const std::string& url)
    {
        HRESULT hr = Open(u"GET", url);
        return FAILED(hr) ? hr : Send();
    }

    LONG Status()
    {
        LONG status = 0;
        EXPECT_EQ(m_object->get_status(&status), S_OK);
        return status;
    }
    std::u16string StatusText()
    {
        Bstr text;
        EXPECT_EQ(m_object->get_statusText(text.Out()), S_OK);
        return text.Text();
    }
    std::u16string Text()
    {
        Bstr text;
        EXPECT_EQ(m_object->get_responseText(text.Out()), S_OK);
        return text.Text();
    }
    std::u16string ResponseHeader(std::u16string_view name)
    {
        Bstr n(name);
        Bstr value;
        EXPECT_EQ(m_object->getResponseHeader(n.b, value.Out()), S_OK);
        return value.Text();
    }

private:
    IServerXMLHTTPRequest2* m_object = nullptr;
};

// A loopback HTTP server on a port of its own that reads one request per connection
// and answers what its handler makes of it; a handler that gives nullopt keeps the
// connection open and silent until the server goes. Every wait is bounded.
class RawServer
{
public:
    using Handler = std::function<std::optional<std::string>(const std::string& request)>;

    explicit RawServer(Handler handler) : m_handler(std::move(handler))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 makes the system pick a free port, so servers in parallel tests do not collide;
        // getsockname below finds out which one it was.
        address.sin_port = 0;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 8) != 0)
            ADD_FAILURE() << "the raw server cannot listen";
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because Serve uses the listener and the handler at once. The socket
        // already listens here, so a client may connect as soon as the constructor returns.
        m_thread = std::thread([this] { Serve(); });
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    ~RawServer()
    {
        // The order matters: the flag ends the loop, join waits for the thread, and only then are
        // the descriptors closed that it was using. A handler that does not return would block the
        // join.
        m_stop = true;
        m_thread.join();
        for (int fd : m_silent)
            close(fd);
        close(m_listener);
    }

    int Port() const { return m_port; }
    std::string Url(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }
    std::vector<std::string> Requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }
    // Whether the requests read are kept for Requests(), as they are unless told; a
    // server that answers without end (a fuzz target's) keeps none.
    void KeepRequests(bool keep) { m_keep = keep; }

    // A complete answer with a body and its length.
    static std::string Answer(std::string_view statusLine, std::string_view headers, std::string_view body)
    {
        // Each entry in `headers` must bring its own line end. Answer("200 OK", "X-A: 1\r\n",
        // "hi") puts "Content-Length: 2" after X-A.
        return "HTTP/1.1 " + std::string(statusLine) + "\r\n" + std::string(headers) +
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               std::string(body);
    }

private:
    void Serve()
    {
        while (!m_stop) {
            // Waits at most 50 ms at a time, so a stop request is noticed soon even when no client
            // connects.
            pollfd ready{m_listener, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            // Can be empty or partial if the client closes early or time runs out; it is logged
            // and handed to the handler all the same.
            std::string request = ReadRequest(connection);
            if (m_keep) {
                std::lock_guard lock(m_lock);
                m_requests.push_back(request);
            }
            // Runs on the server thread, one connection at a time, so state a handler shares with
            // the test needs its own synchronisation.
            std::optional<std::string> answer = m_handler(request);
            if (!answer) {
                m_silent.push_back(connection);
                continue;
            }
            std::size_t sent = 0;
            while (sent < answer->size()) {
                // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
                // client that hung up into an error return instead of a SIGPIPE that would end the
                // test program.
                ssize_t n = ::send(connection, answer->data() + sent, answer->size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            shutdown(connection, SHUT_WR);
            close(connection);
        }
    }

    // The header block and as much body as its Content-Length (or a chunked body's
    // end) says, within 5 seconds.
    std::string ReadRequest(int connection)
    {
        std::string bytes;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline && !m_stop) {
            // Searched afresh on each pass, since the header block may arrive in several pieces.
            std::size_t end = bytes.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::string head = bytes.substr(0, end + 4);
                std::string lower = head;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // Without a length header the request ends at the blank line. With the blank line
                // at offset 96 and a length of 5, reading stops once 96 + 4 + 5 = 105 bytes are
                // in.
                std::size_t length = 0;
                // The leading line break keeps a name such as X-Content-Length from matching; 17
                // is the length of the search text, so the number is parsed from just behind the
                // colon.
                if (std::size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
                    length = std::stoul(lower.substr(at + 17));
                if (lower.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
                    // The search starts at `end` so that, for an empty chunked body, the header
                    // block's last line break can serve as the one before the 0.
                    if (bytes.find("\r\n0\r\n\r\n", end) != std::string::npos)
                        break;
                } else if (bytes.size() >= end + 4 + length) {
                    break;
                }
            }
            pollfd ready{connection, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_keep{true};
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
    // Only the server thread touches this until join returns, so it needs no lock.
    std::vector<int> m_silent;
};

} // namespace XmlHttpTest
