// The server's side of an accepted connection: the accepted socket with the server's
// time-outs, and a way for another thread to shut it.
#pragma once

#include "wirely_netsocket.h"

#include <Holdwell_ComObj.h>
#include <Textura_String.h>

#include <chrono>
#include <mutex>

namespace Wirely {

// Receives wait at most until the header deadline while a request line and its headers
// arrive (the deadline is set by BeginRequest), and at most `idleTimeout` for each
// receive after the empty line that ends the headers; a longer wait raises 10060. Sends
// are bounded by the socket's send time-out. All other operations go to the socket.
//
// Shut may be called on any thread: it shuts both directions of the connection, so
// that a receive, a wait or a send in progress ends at once. It works on a duplicate of
// the descriptor, which Close and the destructor close under the same mutex, so it
// never touches a descriptor number that has been given to another file.
class ServerConnection : public Holdwell::UnknownImplBase, public INetSocket
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // `socket` must be the library's own socket object; times in ms, 0: no bound.
    ServerConnection(Holdwell::CoPtr<INetSocket> socket, int headerTimeout, int idleTimeout, int sendTimeout);

    // On the thread that serves the connection, before its first use: blocking mode,
    // the send time-out and the duplicate for Shut (a Shut before it takes effect here).
    void Prepare();
    // The next bytes start a request: its headers must be complete within the header
    // time-out from now.
    void BeginRequest();
    void Shut();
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
    bool IsReceiveDirectionOpen() override { return m_pSocket->IsReceiveDirectionOpen(); }
    bool IsSendDirectionOpen() override { return m_pSocket->IsSendDirectionOpen(); }
    int Receive(char* buffer, int bufferLength, int flags) override;
    int Send(const char* data, int len, int flags) override { return m_pSocket->Send(data, len, flags); }
    void SendEOF() override { m_pSocket->SendEOF(); }
    void SetBlocking(bool blocking) override { m_pSocket->SetBlocking(blocking); }
    int SetReceiveTimeout(int ms) override { return m_pSocket->SetReceiveTimeout(ms); }
    int SetSendTimeout(int ms) override { return m_pSocket->SetSendTimeout(ms); }
    bool WaitForData(int ms) override { return m_pSocket->WaitForData(ms); }

protected:
    ~ServerConnection() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using Clock = std::chrono::steady_clock;

    // Follows the bytes received until the empty line that ends the headers.
    void ScanHeaders_(const char* data, int count);

    Holdwell::CoPtr<INetSocket> m_pSocket;
    const int m_nHeaderTimeout;
    const int m_nIdleTimeout;
    const int m_nSendTimeout;
    bool m_bInHeaders = false;
    bool m_bAtLineStart = true;
    int m_nLines = 0;
    Clock::time_point m_HeaderDeadline;

    std::mutex m_ShutMutex;
    int m_nShutHandle; // the duplicate; -1 once closed
    bool m_bShut = false;
    bool m_bLoopbackPeer = false;
    Textura::StringT<char> m_sPeerAddress;
};

} // namespace Wirely
