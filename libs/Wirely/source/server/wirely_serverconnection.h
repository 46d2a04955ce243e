// The server's side of an accepted connection: the accepted socket with the server's
// time-outs, the bytes a head reader took from it before, its place in the counts of
// its peer address, and a way for another thread to shut it.
#pragma once

#include "wirely_netsocket.h"
#include "wirely_serverbounds.h"

#include <Holdwell_ComObj.h>
#include <Textura_String.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace Wirely {

class TcpSocket;

// Follows the bytes of a request until the empty line that ends its head. Lines end
// with LF (a CR before it belongs to the line end); an empty first line ends the head
// too (the reader takes it as no request).
class HeadScanner
{
public:
    // True once the head has ended; `count` is then where it ended (the bytes before
    // `data + count` belong to the head).
    bool Scan(const char* data, int& count)
    {
        for (int i = 0; i < count; ++i) {
            const char c = data[i];
            if (c == '\n') {
                if (m_bAtLineStart) {
                    m_bEnded = true;
                    count = i + 1;
                    return true;
                }
                m_bAtLineStart = true;
            } else if (c != '\r') {
                m_bAtLineStart = false;
            }
        }
        return false;
    }
    bool Ended() const { return m_bEnded; }
    void Reset() { *this = HeadScanner(); }

private:
    bool m_bAtLineStart = true;
    bool m_bEnded = false;
};

// Receives wait at most until the header deadline while a request line and its headers
// arrive (the deadline is set by BeginRequest, or by the head reader for the first
// request), and at most `idleTimeout` for each receive after the empty line that ends
// the headers; a longer wait raises 10060. Sends are bounded by the socket's send
// time-out. All other operations go to the socket.
//
// Shut may be called on any thread: it shuts both directions of the connection, so
// that a receive, a wait or a send in progress ends at once (TcpSocket::Shut, which
// never reaches a descriptor number given to another file).
class ServerConnection : public Holdwell::UnknownImplBase, public INetSocket
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using Clock = std::chrono::steady_clock;

    // `socket` must be the library's own socket object; times in ms, 0: no bound.
    ServerConnection(Holdwell::CoPtr<INetSocket> socket, int headerTimeout, int idleTimeout, int sendTimeout);
    // The first request began in a head reader, which took `received` from the socket
    // (they are received first) and whose deadline for the head stands; `address` is
    // the peer's IPv4 address (host byte order, 0: unknown).
    void TakeHead(std::string received, Clock::time_point headDeadline, std::uint32_t address,
                  AddressSlot slot);

    // On the thread that serves the connection, before its first use: blocking mode,
    // the send time-out and the peer's address.
    void Prepare();
    // The next bytes start a request: its headers must be complete within the header
    // time-out from now (for the first request that a head reader began, by its
    // deadline).
    void BeginRequest();
    // The request's body is left unread (the request is refused before it): Close
    // first takes in, for a moment, what of it has come, so that the peer reads the
    // answer instead of a reset.
    void LeaveBodyUnread() { m_bBodyUnread = true; }
    void Shut();
    // The answer is complete: the end of stream goes out now, with any bytes of it the
    // socket still holds (see WriteHttpResponseBeforeClose).
    void EndSending();
    bool IsShut();
    // The peer's address is on the loopback interface (127.0.0.0/8, ::1); known from
    // Prepare on.
    bool IsLoopbackPeer() const { return m_bLoopbackPeer; }
    // The peer's numeric address ("127.0.0.2", "::1"), empty when the socket gives
    // none; known from Prepare on.
    const Textura::StringT<char>& GetPeerAddress() const { return m_sPeerAddress; }

    void Close() override;
    int GetReceiveTimeout() override { return m_pSocket->GetReceiveTimeout(); }
    int GetSendTimeout() override { return m_pSocket->GetSendTimeout(); }
    bool IsConnected() override { return m_pSocket->IsConnected(); }
    bool IsReceiveDirectionOpen() override
    {
        return m_nReceivedPos < m_Received.size() || m_pSocket->IsReceiveDirectionOpen();
    }
    bool IsSendDirectionOpen() override { return m_pSocket->IsSendDirectionOpen(); }
    int Receive(char* buffer, int bufferLength, int flags) override;
    int Send(const char* data, int len, int flags) override { return m_pSocket->Send(data, len, flags); }
    void SendEOF() override { m_pSocket->SendEOF(); }
    void SetBlocking(bool blocking) override { m_pSocket->SetBlocking(blocking); }
    int SetReceiveTimeout(int ms) override { return m_pSocket->SetReceiveTimeout(ms); }
    int SetSendTimeout(int ms) override { return m_pSocket->SetSendTimeout(ms); }
    bool WaitForData(int ms) override
    {
        return m_nReceivedPos < m_Received.size() || m_pSocket->WaitForData(ms);
    }

protected:
    ~ServerConnection() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void ScanHeaders_(const char* data, int count);
    // Takes in what has come of an unread body, within a short time, before the close.
    void DrainUnread_();

    Holdwell::CoPtr<INetSocket> m_pSocket;
    const int m_nHeaderTimeout;
    const int m_nIdleTimeout;
    const int m_nSendTimeout;
    bool m_bInHeaders = false;
    bool m_bHeadBegun = false; // the head reader began the first request
    HeadScanner m_Scanner;
    Clock::time_point m_HeaderDeadline;
    std::string m_Received; // taken by the head reader, received first
    std::size_t m_nReceivedPos = 0;
    AddressSlot m_Slot;
    bool m_bBodyUnread = false;

    TcpSocket* m_pTcp; // m_pSocket's object, for Shut
    std::mutex m_ShutMutex;
    bool m_bShut = false; // under m_ShutMutex
    bool m_bLoopbackPeer = false;
    Textura::StringT<char> m_sPeerAddress;
    bool m_bPeerKnown = false;        // m_bLoopbackPeer is known from the head reader
    std::uint32_t m_nPeerAddress = 0; // the IPv4 peer's, host order, when known
};

} // namespace Wirely
