// The one implementation of INetSocket, over a POSIX socket descriptor, and the
// error helpers the socket objects share.
#pragma once

#include "wirely_netsocket.h"

#include <Holdwell_ComObj.h>

#include <cstdint>
#include <mutex>

namespace Wirely {

inline constexpr int kInvalidSocket = -1;

// The Windows Sockets code of an errno value a socket call left.
int SocketErrorFromErrno(int errnoValue);
// Raises ThrowNetError with the code of errno when `result` is -1; with
// `allowWouldBlock` the would-block and in-progress codes pass.
void CheckSocketResult(int result, bool allowWouldBlock = false);
// A new IPv4 stream descriptor; a failure raises a system error.
int CreateSocketHandle();

class TcpSocket : public Holdwell::AggregatableUnknownImplBase, public INetSocket
{
public:
    // Takes ownership of `handle` and switches the Nagle delay off. A descriptor is
    // blocking as the platform creates it; `blocking` tells the mode it is in.
    TcpSocket(IUnknown* outer, int handle, OpenDirectionEnum direction, bool blocking);
    // A connection that `listener` accepted: Linux copies the listening socket's Nagle
    // setting and send time-out to it, so neither is set again.
    TcpSocket(int handle, const TcpSocket& listener);

    void Close() override;
    int GetReceiveTimeout() override;
    int GetSendTimeout() override;
    bool IsConnected() override { return m_OpenDirection != odNone; }
    bool IsReceiveDirectionOpen() override
    {
        return m_OpenDirection == odBoth || m_OpenDirection == odReceive;
    }
    bool IsSendDirectionOpen() override { return m_OpenDirection == odBoth || m_OpenDirection == odSend; }
    // MSG_WAITALL in `flags` tells that all bufferLength bytes are on their way (the rest
    // of a body of known length); the receive still returns what has come (see
    // ReceiveInPieces_).
    int Receive(char* buffer, int bufferLength, int flags) override;
    int Send(const char* data, int len, int flags) override;
    void SendEOF() override;
    void SetBlocking(bool blocking) override;
    int SetReceiveTimeout(int ms) override;
    int SetSendTimeout(int ms) override;
    bool WaitForData(int ms) override;

    int GetHandle() const { return m_Socket; }
    // From any thread: shuts the connection's directions `how` (SHUT_RDWR, SHUT_WR) so
    // that a receive, a wait or a send in progress ends at once; nothing once closed.
    // Close takes the same lock to give the descriptor up, so that a shut never reaches
    // a number the system has given to another file.
    void Shut(int how);
    // The IPv4 peer (host order) as the accept that made the socket told it; 0 when
    // not known, which asks the system again.
    std::uint32_t GetAcceptedPeer() const { return m_nAcceptedPeer; }
    void SetAcceptedPeer(std::uint32_t address) { m_nAcceptedPeer = address; }
    void SetOpenDirection(OpenDirectionEnum direction) { m_OpenDirection = direction; }
    // The pending error of the descriptor when there is one, else the code of `lastErrno`.
    int GetSocketError(int lastErrno) const;

protected:
    ~TcpSocket() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    int GetTimeout_(int option);
    int SetTimeout_(int option, int ms);
    // A failure of recv or send: -1 for would-block on a non-blocking socket, else the
    // socket closes and the code is raised (a blocking socket's time-out as 10060).
    int FailedTransfer_(int lastErrno);
    // recv with its failures handled as Receive describes.
    int Receive_(char* buffer, int bufferLength, int flags);
    // A receive of bytes that are all on their way (MSG_WAITALL given to Receive): it
    // waits until all of them are queued (at most kLowWaterBytes), then takes them in
    // one copy. Woken for each segment instead, as a plain receive is, the receiver
    // copies while the sender still sends into the same socket: on loopback the two
    // then contend for it, and a 2.2-MB answer cost its sending thread 0.93 ms of CPU
    // instead of 0.67.
    int ReceiveInPieces_(char* buffer, int bufferLength, int flags);
    // The low-water mark of the receive queue: the kernel wakes a waiting receive once
    // this many bytes are there (1, its default, for every segment).
    void SetLowWater_(int bytes);

    // Changed only by the thread that uses the socket, under m_CloseMutex; read there
    // without it, elsewhere (Shut) under it.
    int m_Socket;
    std::mutex m_CloseMutex;
    OpenDirectionEnum m_OpenDirection;
    bool m_bBlocking; // the descriptor's mode: only SetBlocking changes it
    int m_nLowWater = 1;
    std::uint32_t m_nAcceptedPeer = 0;
    // The send time-out last asked for (-1: none yet) and what the platform made of it:
    // asked again, it costs no system call.
    int m_nSendTimeoutAsked = -1;
    int m_nSendTimeoutSet = 0;
};

} // namespace Wirely
