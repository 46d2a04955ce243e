/*
 * Wraps an accepted socket so that one deadline covers a whole request head and an idle bound
 * covers each receive after it. TakeHead, where a head reader came first, precedes Prepare, and
 * BeginRequest precedes each request. Receive hands out the bytes taken earlier, then reads the
 * socket, and scans both for the end of the head, which switches it from one bound to the other.
 * Shut sets a flag under a mutex for other threads to see, and Close may first drain an unread
 * body.
 */
#include "wirely_serverconnection.h"

#include "sockets/wirely_tcpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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
// What Close takes in of a body left unread: a peer still sending a large one is reset.
constexpr int kDrainMs = 500;
// The total is tested before each receive, so the drain may pass this by less than one buffer.
constexpr int kDrainBytes = 1 << 20;

} // namespace

// The cast reads the member because the parameter has been moved from by then, so m_pSocket must
// stay declared before m_pTcp. For a socket of another class m_pTcp is null, and Shut then only
// sets the flag.
ServerConnection::ServerConnection(Holdwell::CoPtr<INetSocket> socket, int headerTimeout, int idleTimeout,
                                   int sendTimeout)
    : m_pSocket(std::move(socket)), m_nHeaderTimeout(headerTimeout), m_nIdleTimeout(idleTimeout),
      m_nSendTimeout(sendTimeout), m_pTcp(dynamic_cast<TcpSocket*>(m_pSocket.Get()))
{}

void ServerConnection::TakeHead(std::string received, Clock::time_point headDeadline, std::uint32_t address,
                                AddressSlot slot)
{
    if (address != 0) {
        m_bPeerKnown = true;
        m_bLoopbackPeer = (address >> 24) == 127;
        m_nPeerAddress = address;
    }
    m_Received = std::move(received);
    m_nReceivedPos = 0;
    m_HeaderDeadline = headDeadline;
    m_bHeadBegun = true;
    m_Slot = std::move(slot);
}

void ServerConnection::Prepare()
{
    m_pSocket->SetBlocking(true);
    if (m_nSendTimeout > 0)
        m_pSocket->SetSendTimeout(m_nSendTimeout);
    if (const TcpSocket* tcp = m_pTcp; tcp && tcp->GetHandle() >= 0) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (m_nPeerAddress != 0) {
            // The accept path asked the system already: no second call a connection.
            auto& ipv4 = reinterpret_cast<sockaddr_in&>(peer);
            ipv4.sin_family = AF_INET;
            ipv4.sin_addr.s_addr = htonl(m_nPeerAddress);
            m_sPeerAddress = AddressText(peer);
        } else if (::getpeername(tcp->GetHandle(), reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
            if (!m_bPeerKnown)
                m_bLoopbackPeer = IsLoopbackAddress(peer);
            m_sPeerAddress = AddressText(peer);
        }
    }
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
    m_Scanner.Reset();
    // The flag serves one request; later ones on the connection get the full header time-out,
    // counted from here.
    if (m_bHeadBegun)
        m_bHeadBegun = false; // the head reader's deadline stands
    else
        m_HeaderDeadline = Clock::now() + std::chrono::milliseconds(m_nHeaderTimeout);
}

void ServerConnection::Shut()
{
    {
        // The flag is set before the socket is shut, so a thread woken by that finds IsShut true.
        const std::lock_guard<std::mutex> lock(m_ShutMutex);
        m_bShut = true;
    }
    if (m_pTcp)
        m_pTcp->Shut(SHUT_RDWR);
}

void ServerConnection::EndSending()
{
    if (m_pTcp)
        m_pTcp->Shut(SHUT_WR);
}

bool ServerConnection::IsShut()
{
    const std::lock_guard<std::mutex> lock(m_ShutMutex);
    return m_bShut;
}

void ServerConnection::Close()
{
    // Cleared first, so that the destructor's Close after an explicit one does not drain again.
    if (m_bBodyUnread) {
        m_bBodyUnread = false;
        DrainUnread_();
    }
    m_pSocket->Close();
}

void ServerConnection::DrainUnread_()
{
    if (!m_pSocket->IsConnected())
        return;
    if (IsShut() || !m_pTcp)
        return;
    // The answer goes out with the end of stream, before what the peer still sends.
    m_pTcp->Shut(SHUT_WR);
    const auto end = Clock::now() + std::chrono::milliseconds(kDrainMs);
    char discard[16384];
    for (int taken = 0; taken < kDrainBytes;) {
        // Worked out anew each turn, so a peer that trickles bytes cannot stretch the drain: after
        // 300 ms the next wait is at most 200.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || !m_pSocket->IsReceiveDirectionOpen() ||
            !m_pSocket->WaitForData(static_cast<int>(left)))
            return;
        try {
            const int count = m_pSocket->Receive(discard, sizeof discard, 0);
            if (count <= 0)
                return;
            taken += count;
        } catch (...) {
            return; // reset: nothing more to take
        }
    }
}

int ServerConnection::Receive(char* buffer, int bufferLength, int flags)
{
    // These bytes are handed out without a wait. With 10 left and a buffer of 4, three calls
    // return 4, 4 and 2, and the last one frees the string.
    if (m_nReceivedPos < m_Received.size()) {
        int count = static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(std::max(bufferLength, 0)), m_Received.size() - m_nReceivedPos));
        std::memcpy(buffer, m_Received.data() + m_nReceivedPos, static_cast<std::size_t>(count));
        m_nReceivedPos += static_cast<std::size_t>(count);
        if (m_nReceivedPos == m_Received.size()) {
            std::string().swap(m_Received);
            m_nReceivedPos = 0;
        }
        if (m_bInHeaders)
            ScanHeaders_(buffer, count);
        return count;
    }
    int wait = 0;
    if (m_bInHeaders && m_nHeaderTimeout > 0) {
        // Arriving bytes do not renew the deadline: with 5000 ms allowed and 3000 gone, this wait
        // is 2000. Once the deadline has passed the difference is negative, and the wait becomes
        // 0.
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

// Here count is a copy: the scanner sets it to where the head ended, but Receive still returns the
// full number of bytes, including those after the head.
void ServerConnection::ScanHeaders_(const char* data, int count)
{
    if (m_Scanner.Scan(data, count))
        m_bInHeaders = false;
}

} // namespace Wirely
