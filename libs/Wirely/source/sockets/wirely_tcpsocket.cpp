#include "wirely_tcpsocket.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Wirely {

namespace {

constexpr const char* kUnit = "wirely_tcpsocket";
constexpr int kWouldBlock = 10035;
constexpr int kInProgress = 10036;
constexpr int kNoBuffers = 10055;
constexpr int kTimedOut = 10060;
// A peer that never closes its side does not hold SendEOF longer than this.
constexpr int kDrainLimitMs = 5000;
// The most a receive of bytes known to come waits to have queued before it takes them
// (see ReceiveInPieces_).
constexpr int kLowWaterBytes = 4 * 1024 * 1024;

} // namespace

int SocketErrorFromErrno(int errnoValue)
{
    return static_cast<int>(platform::WinSockErrorFromErrno(errnoValue));
}

void CheckSocketResult(int result, bool allowWouldBlock)
{
    if (result != -1)
        return;
    const int code = SocketErrorFromErrno(errno);
    if (allowWouldBlock && (code == kWouldBlock || code == kInProgress))
        return;
    ThrowNetError(code);
}

int CreateSocketHandle()
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle == -1)
        Faulter::ThrowSysError(static_cast<std::uint32_t>(SocketErrorFromErrno(errno)));
    return handle;
}

TcpSocket::TcpSocket(IUnknown* outer, int handle, OpenDirectionEnum direction, bool blocking)
    : AggregatableUnknownImplBase(outer), m_Socket(handle), m_OpenDirection(direction), m_bBlocking(blocking)
{
    FAULTER_ASSERT(m_Socket != kInvalidSocket, kUnit, __LINE__);
    const int one = 1;
    if (::setsockopt(m_Socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == -1) {
        const int code = SocketErrorFromErrno(errno);
        ::close(m_Socket);
        ThrowNetError(code);
    }
}

TcpSocket::TcpSocket(int handle, const TcpSocket& listener)
    : AggregatableUnknownImplBase(nullptr), m_Socket(handle), m_OpenDirection(odBoth), m_bBlocking(true),
      m_nSendTimeoutAsked(listener.m_nSendTimeoutAsked), m_nSendTimeoutSet(listener.m_nSendTimeoutSet)
{
    FAULTER_ASSERT(m_Socket != kInvalidSocket, kUnit, __LINE__);
}

TcpSocket::~TcpSocket()
{
    try {
        Close();
    } catch (...) {
        // A destructor raises nothing; the descriptor is released either way.
    }
}

HRESULT TcpSocket::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<INetSocket>(iid, this, object) ? S_OK : E_NOINTERFACE;
}

void TcpSocket::Close()
{
    if (m_Socket == kInvalidSocket)
        return;
    int old = kInvalidSocket;
    {
        const std::lock_guard<std::mutex> lock(m_CloseMutex);
        old = m_Socket;
        m_Socket = kInvalidSocket;
    }
    m_OpenDirection = odNone;
    // Outside the lock: no Shut uses the number any more.
    CheckSocketResult(::close(old));
}

void TcpSocket::Shut(int how)
{
    const std::lock_guard<std::mutex> lock(m_CloseMutex);
    if (m_Socket != kInvalidSocket)
        ::shutdown(m_Socket, how);
}

int TcpSocket::GetSocketError(int lastErrno) const
{
    const int last = SocketErrorFromErrno(lastErrno);
    if (m_Socket == kInvalidSocket)
        return last;
    int pending = 0;
    socklen_t size = sizeof pending;
    if (::getsockopt(m_Socket, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending != 0)
        return SocketErrorFromErrno(pending);
    return last;
}

int TcpSocket::GetTimeout_(int option)
{
    FAULTER_ASSERT(m_Socket != kInvalidSocket, kUnit, __LINE__);
    timeval tv{};
    socklen_t size = sizeof tv;
    CheckSocketResult(::getsockopt(m_Socket, SOL_SOCKET, option, &tv, &size));
    return static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

int TcpSocket::SetTimeout_(int option, int ms)
{
    FAULTER_ASSERT(m_Socket != kInvalidSocket, kUnit, __LINE__);
    if (ms < 0)
        ms = 0;
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    CheckSocketResult(::setsockopt(m_Socket, SOL_SOCKET, option, &tv, sizeof tv));
    return GetTimeout_(option);
}

int TcpSocket::GetReceiveTimeout()
{
    return GetTimeout_(SO_RCVTIMEO);
}
int TcpSocket::GetSendTimeout()
{
    return GetTimeout_(SO_SNDTIMEO);
}
int TcpSocket::SetReceiveTimeout(int ms)
{
    return SetTimeout_(SO_RCVTIMEO, ms);
}
int TcpSocket::SetSendTimeout(int ms)
{
    // A server sets the same time-out on every connection.
    if (ms < 0)
        ms = 0;
    if (ms != m_nSendTimeoutAsked) {
        m_nSendTimeoutSet = SetTimeout_(SO_SNDTIMEO, ms);
        m_nSendTimeoutAsked = ms;
    }
    return m_nSendTimeoutSet;
}

void TcpSocket::SetBlocking(bool blocking)
{
    FAULTER_ASSERT(m_Socket != kInvalidSocket, kUnit, __LINE__);
    // A server switches every accepted connection to the mode it has already.
    if (blocking == m_bBlocking)
        return;
    const int flags = ::fcntl(m_Socket, F_GETFL);
    CheckSocketResult(flags);
    CheckSocketResult(::fcntl(m_Socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK));
    m_bBlocking = blocking;
}

int TcpSocket::FailedTransfer_(int lastErrno)
{
    int code = GetSocketError(lastErrno);
    if (code == kWouldBlock) {
        if (!m_bBlocking)
            return -1;
        // A blocking socket reports its passed time-out as would-block.
        code = kTimedOut;
    }
    Close();
    ThrowNetError(code);
}

int TcpSocket::Receive(char* buffer, int bufferLength, int flags)
{
    FAULTER_ASSERT(bufferLength >= 0, kUnit, __LINE__);
    if (!IsReceiveDirectionOpen())
        Faulter::ThrowException(
            u"Attempt to read from socket which is either not connected or has received EOF already.");
    if ((flags & MSG_WAITALL) != 0) {
        flags &= ~MSG_WAITALL;
        if (m_bBlocking && bufferLength > 1)
            return ReceiveInPieces_(buffer, bufferLength, flags);
    }
    SetLowWater_(1);
    return Receive_(buffer, bufferLength, flags);
}

int TcpSocket::ReceiveInPieces_(char* buffer, int bufferLength, int flags)
{
    // The wait is a poll, which wakes once the mark's bytes are queued: a receive that
    // had taken a part already would wait for the mark's count of further bytes.
    const int timeout = GetReceiveTimeout();
    SetLowWater_(std::min(bufferLength, kLowWaterBytes));
    pollfd fd{m_Socket, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&fd, 1, timeout > 0 ? timeout : -1);
    } while (ready == -1 && errno == EINTR);
    // What came within the time-out is taken, however little (a slow peer's bytes are
    // progress, as they always were); nothing at all is a plain receive's time-out.
    const int count = Receive_(buffer, bufferLength, ready > 0 ? flags : flags | MSG_DONTWAIT);
    // The mark goes back to 1 once the bytes are all there, so that no later wait (a
    // poll included) waits for more than one.
    if (count <= 0 || count == bufferLength)
        SetLowWater_(1);
    return count;
}

int TcpSocket::Receive_(char* buffer, int bufferLength, int flags)
{
    for (;;) {
        const ssize_t count = ::recv(m_Socket, buffer, static_cast<std::size_t>(bufferLength), flags);
        if (count > 0)
            return static_cast<int>(count);
        if (count == 0) {
            if (m_OpenDirection == odBoth) {
                m_OpenDirection = odSend;
            } else {
                FAULTER_ASSERT(m_OpenDirection == odReceive, kUnit, __LINE__);
                m_OpenDirection = odNone;
            }
            return 0;
        }
        const int lastErrno = errno;
        if (lastErrno == EINTR)
            continue;
        if (GetSocketError(lastErrno) == kNoBuffers && bufferLength > 1) {
            // Never down to 0: a receive of 0 bytes would read as the end of stream.
            bufferLength /= 2;
            continue;
        }
        return FailedTransfer_(lastErrno);
    }
}

int TcpSocket::Send(const char* data, int len, int flags)
{
    FAULTER_ASSERT(len >= 0, kUnit, __LINE__);
    if (!IsSendDirectionOpen())
        Faulter::ThrowException("Socket is either closed or has already sent EOF.");
    for (;;) {
        const ssize_t count = ::send(m_Socket, data, static_cast<std::size_t>(len), flags | MSG_NOSIGNAL);
        if (count >= 0)
            return static_cast<int>(count);
        const int lastErrno = errno;
        if (lastErrno == EINTR)
            continue;
        return FailedTransfer_(lastErrno);
    }
}

void TcpSocket::SendEOF()
{
    if (!IsSendDirectionOpen())
        Faulter::ThrowException(u"Socket is either closed or has already sent EOF.");
    CheckSocketResult(::shutdown(m_Socket, SHUT_WR));
    if (m_OpenDirection == odBoth) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDrainLimitMs);
        char drain[2048];
        for (;;) {
            if (m_bBlocking) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0 || !WaitForData(static_cast<int>(left)))
                    break;
            }
            const ssize_t count = ::recv(m_Socket, drain, sizeof drain, 0);
            if (count == -1 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
        }
        m_OpenDirection = odReceive;
    } else {
        FAULTER_ASSERT(m_OpenDirection == odSend, kUnit, __LINE__);
        m_OpenDirection = odNone;
    }
}

void TcpSocket::SetLowWater_(int bytes)
{
    bytes = std::max(bytes, 1);
    if (bytes == m_nLowWater)
        return;
    // A socket that refuses the mark wakes for every segment, as it always did.
    if (::setsockopt(m_Socket, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0)
        m_nLowWater = bytes;
}

bool TcpSocket::WaitForData(int ms)
{
    if (m_Socket == kInvalidSocket)
        return false;
    pollfd fd{m_Socket, POLLIN, 0};
    for (;;) {
        const int result = ::poll(&fd, 1, ms < 0 ? 0 : ms);
        if (result == -1 && errno == EINTR)
            continue;
        return result > 0;
    }
}

} // namespace Wirely
