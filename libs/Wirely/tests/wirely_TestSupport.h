// Loopback socket pairs for the tests: two connected TCP streams on 127.0.0.1, made
// without the library's listener.
#pragma once

#include "sockets/wirely_tcpsocket.h"

#include <Faulter_Exceptions.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

} // namespace WirelyTest
