#include "wirely_serverconnection.h"

#include "sockets/wirely_tcpsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Wirely {

namespace {

bool IsLoopbackAddress(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
    if (address.ss_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&ip) || (IN6_IS_ADDR_V4MAPPED(&ip) && ip.s6_addr[12] == 127);
    }
    return false;
}

Textura::StringT<char> AddressText(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* ip = nullptr;
    if (address.ss_family == AF_INET)
        ip = &reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    else if (address.ss_family == AF_INET6)
        ip = &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (!ip || !::inet_ntop(address.ss_family, ip, text, sizeof text))
        return Textura::StringT<char>();
    return Textura::StringT<char>(text);
}

} // namespace

ServerConnection::ServerConnection(Holdwell::CoPtr<INetSocket> socket, int headerTimeout, int idleTimeout,
                                   int sendTimeout)
    : m_pSocket(std::move(socket)), m_nHeaderTimeout(headerTimeout), m_nIdleTimeout(idleTimeout),
      m_nSendTimeout(sendTimeout), m_nShutHandle(-1)
{}

void ServerConnection::Prepare()
{
    m_pSocket->SetBlocking(true);
    if (m_nSendTimeout > 0)
        m_pSocket->SetSendTimeout(m_nSendTimeout);
    const std::lock_guard<std::mutex> lock(m_ShutMutex);
    if (const auto* tcp = dynamic_cast<const TcpSocket*>(m_pSocket.Get()); tcp && tcp->GetHandle() >= 0) {
        m_nShutHandle = ::fcntl(tcp->GetHandle(), F_DUPFD_CLOEXEC, 0);
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(tcp->GetHandle(), reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
            m_bLoopbackPeer = IsLoopbackAddress(peer);
            m_sPeerAddress = AddressText(peer);
        }
    }
    if (m_bShut && m_nShutHandle >= 0) // shut before it was prepared
        ::shutdown(m_nShutHandle, SHUT_RDWR);
}

ServerConnection::~ServerConnection()
{
    Close();
}

HRESULT ServerConnection::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<INetSocket>(iid, this, object))
        return S_OK;
    return E_NOINTERFACE;
}

void ServerConnection::BeginRequest()
{
    m_bInHeaders = true;
    m_bAtLineStart = true;
    m_nLines = 0;
    m_HeaderDeadline = Clock::now() + std::chrono::milliseconds(m_nHeaderTimeout);
}

void ServerConnection::Shut()
{
    const std::lock_guard<std::mutex> lock(m_ShutMutex);
    m_bShut = true;
    if (m_nShutHandle >= 0)
        ::shutdown(m_nShutHandle, SHUT_RDWR);
}

bool ServerConnection::IsShut()
{
    const std::lock_guard<std::mutex> lock(m_ShutMutex);
    return m_bShut;
}

void ServerConnection::Close()
{
    {
        const std::lock_guard<std::mutex> lock(m_ShutMutex);
        if (m_nShutHandle >= 0)
            ::close(m_nShutHandle);
        m_nShutHandle = -1;
    }
    m_pSocket->Close();
}

int ServerConnection::Receive(char* buffer, int bufferLength, int flags)
{
    int wait = 0;
    if (m_bInHeaders && m_nHeaderTimeout > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_HeaderDeadline - Clock::now()).count();
        wait = left > 0 ? static_cast<int>(left) : 0;
        if (!m_pSocket->WaitForData(wait))
            ThrowNetError(10060);
    } else if (!m_bInHeaders && m_nIdleTimeout > 0) {
        if (!m_pSocket->WaitForData(m_nIdleTimeout))
            ThrowNetError(10060);
    }
    const int count = m_pSocket->Receive(buffer, bufferLength, flags);
    if (m_bInHeaders && count > 0)
        ScanHeaders_(buffer, count);
    return count;
}

void ServerConnection::ScanHeaders_(const char* data, int count)
{
    // Lines end with LF (a CR before it is part of the line end); the first empty line
    // after the request line ends the headers.
    for (int i = 0; i < count && m_bInHeaders; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (m_bAtLineStart && m_nLines > 0)
                m_bInHeaders = false;
            ++m_nLines;
            m_bAtLineStart = true;
        } else if (c != '\r') {
            m_bAtLineStart = false;
        }
    }
}

} // namespace Wirely
