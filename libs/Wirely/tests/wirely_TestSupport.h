// Loopback socket pairs for the tests: two connected TCP streams on 127.0.0.1, made
// without the library's listener.
#pragma once

#include "sockets/wirely_tcpsocket.h"

#include <Faulter_ExceptionInfo.h>
#include <Faulter_Exceptions.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace WirelyTest {

using SocketPtr = Holdwell::CoPtr<Wirely::INetSocket>;

inline SocketPtr WrapHandle(int handle)
{
    return SocketPtr(new Holdwell::UnknownImplT<Wirely::TcpSocket>(nullptr, handle, Wirely::odBoth, true));
}

// A listening descriptor on 127.0.0.1 at a port the platform picks; `address` gets
// where it listens.
inline int ListenOnLoopback(sockaddr_in& address, int backlog)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    EXPECT_EQ(0, ::listen(listener, backlog));
    EXPECT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size));
    return listener;
}

// Connected blocking sockets: first the "client", second the "server" end.
inline std::pair<SocketPtr, SocketPtr> MakeSocketPair()
{
    sockaddr_in address;
    const int listener = ListenOnLoopback(address, 1);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(0, ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address));
    const int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return {WrapHandle(client), WrapHandle(server)};
}

// A raw client connected to 127.0.0.1:`port`, from the loopback address `from` when it
// is given (any of 127.0.0.0/8); -1 when the connect fails (errno tells why).
inline int ConnectLoopback(int port, const char* from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        EXPECT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source)) << from;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

inline void SendText(int fd, const std::string& text)
{
    ASSERT_EQ(static_cast<ssize_t>(text.size()), ::send(fd, text.data(), text.size(), MSG_NOSIGNAL));
}

// What arrives until the peer's end of stream, a reset, or `ms` without a byte; `ended`
// tells whether the stream ended (end of stream or reset) rather than went silent.
inline std::string ReadUntilEnd(int fd, bool* ended = nullptr, int ms = 5000)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) {
            if (ended)
                *ended = false;
            return text;
        }
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) {
            if (ended)
                *ended = true;
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// The message of the exception `f` raises; fails the test when it raises none.
template <class F>
std::string RaisedMessage(F&& f)
{
    try {
        f();
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

// What an exception raised by `f` carries: its message and code.
struct Raised
{
    std::string message;
    int code = 0;
    bool hasCode = false;
    bool abort = false;
};

template <class F>
Raised RaisedBy(F&& f)
{
    try {
        f();
    } catch (const Faulter::InformativeException& e) {
        Raised raised{e.what()};
        zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> coded(e.GetExceptionInfo());
        raised.hasCode = static_cast<bool>(coded);
        raised.code = coded ? coded->GetErrorCode() : 0;
        raised.abort = e.GetExceptionInfo()->IsAbortException();
        return raised;
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

} // namespace WirelyTest
