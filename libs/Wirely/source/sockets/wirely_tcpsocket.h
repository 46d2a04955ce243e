// The one implementation of INetSocket, over a POSIX socket descriptor, and the
// error helpers the socket objects share.
#pragma once

#include "wirely_netsocket.h"

#include <Holdwell_ComObj.h>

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

    void Close() override;
    int GetReceiveTimeout() override;
    int GetSendTimeout() override;
    bool IsConnected() override { return m_OpenDirection != odNone; }
    bool IsReceiveDirectionOpen() override
    {
        return m_OpenDirection == odBoth || m_OpenDirection == odReceive;
    }
    bool IsSendDirectionOpen() override { return m_OpenDirection == odBoth || m_OpenDirection == odSend; }
    int Receive(char* buffer, int bufferLength, int flags) override;
    int Send(const char* data, int len, int flags) override;
    void SendEOF() override;
    void SetBlocking(bool blocking) override;
    int SetReceiveTimeout(int ms) override;
    int SetSendTimeout(int ms) override;
    bool WaitForData(int ms) override;

    int GetHandle() const { return m_Socket; }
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

    int m_Socket;
    OpenDirectionEnum m_OpenDirection;
    bool m_bBlocking;
};

} // namespace Wirely
