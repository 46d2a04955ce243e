#include "wirely_tcpsocket.h"

#include <Faulter_Errors.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Wirely_TcpServerSocket_Impl {

using namespace Wirely;

// accept fails for these when the connection it was about to hand out went wrong (reset
// by its client while it waited in the backlog, a network error the platform reports
// through accept, a firewall rule against that peer, a signal): the listener itself is
// fine and the next one is taken.
bool IsPendingConnectionFailure(int errnoValue)
{
    switch (errnoValue) {
    case ECONNABORTED:
    case EINTR:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case ETIMEDOUT:
    case EPERM:
    case EAGAIN:
        return true;
    default:
        return false;
    }
}

// No descriptor or memory for the connection now; one may be free soon.
bool IsResourceExhaustion(int errnoValue)
{
    return errnoValue == EMFILE || errnoValue == ENFILE || errnoValue == ENOBUFS || errnoValue == ENOMEM;
}

class TcpServerSocket : public Holdwell::UnknownImplBase, public INetServerSocket
{
public:
    TcpServerSocket()
        : m_pSocket(new Holdwell::UnknownImplT<TcpSocket>(GetUnknown_(), CreateSocketHandle(), odNone, true))
    {}

    Holdwell::CoPtr<INetSocket> Accept() override
    {
        for (;;) {
            if (!Enter_())
                return {};
            sockaddr_in peer{};
            socklen_t size = sizeof peer;
            const int handle =
                ::accept4(m_pSocket->GetHandle(), reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
            const int lastErrno = errno;
            if (!Leave_()) {
                if (handle != -1)
                    ::close(handle);
                return {};
            }
            if (handle != -1) {
                auto* const accepted = new Holdwell::UnknownImplT<TcpSocket>(handle, *m_pSocket);
                const Holdwell::CoPtr<INetSocket> socket(accepted);
                if (peer.sin_family == AF_INET && size >= sizeof peer)
                    accepted->SetAcceptedPeer(ntohl(peer.sin_addr.s_addr));
                return socket;
            }
            if (IsPendingConnectionFailure(lastErrno))
                continue;
            if (IsResourceExhaustion(lastErrno)) {
                PauseUnlessClosed_();
                continue;
            }
            Faulter::ThrowSysError(static_cast<std::uint32_t>(m_pSocket->GetSocketError(lastErrno)));
        }
    }

    bool IsConnectionPending() override
    {
        if (!Enter_())
            return false;
        pollfd fd{m_pSocket->GetHandle(), POLLIN, 0};
        const bool pending = ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
        return Leave_() && pending;
    }

    void Close() override
    {
        const std::lock_guard<std::mutex> lock(m_CloseMutex);
        m_bClosed = true;
        // Closing a descriptor does not end an accept blocked on it on Linux; shutting
        // the listener down does, in every thread that waits.
        if (!m_bHandleClosed && m_pSocket->GetHandle() != kInvalidSocket)
            ::shutdown(m_pSocket->GetHandle(), SHUT_RDWR);
        if (m_nInAccept == 0)
            CloseHandleOnce_();
    }

    bool IsListening() override
    {
        if (m_pSocket->GetHandle() == kInvalidSocket)
            return false;
        int value = 0;
        socklen_t size = sizeof value;
        CheckSocketResult(::getsockopt(m_pSocket->GetHandle(), SOL_SOCKET, SO_ACCEPTCONN, &value, &size));
        return value == 1;
    }

    void Listen(int port) override { Bind_(htonl(INADDR_ANY), port); }

    void ListenOn(const Textura::StringT<char>& address, int port) override
    {
        in_addr parsed{};
        if (address.IsEmpty() || ::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
            ThrowNetError(10049); // "The requested address is not valid in its context."
        Bind_(parsed.s_addr, port);
    }

    int GetBoundPort() override
    {
        if (m_pSocket->GetHandle() == kInvalidSocket)
            return -1;
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        if (::getsockname(m_pSocket->GetHandle(), reinterpret_cast<sockaddr*>(&bound), &size) != 0)
            return -1;
        const int port = ntohs(bound.sin_port);
        return port == 0 ? -1 : port; // an unbound socket reads port 0
    }

protected:
    ~TcpServerSocket() override { m_pSocket->Destroy_(); }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<INetServerSocket>(iid, this, object))
            return S_OK;
        if (!IsEqualGUID(iid, uuidT<INetSocket>::uuid()))
            return E_NOINTERFACE;
        INetSocket* socket = m_pSocket;
        socket->AddRef();
        *object = socket;
        return S_OK;
    }

private:
    // `address` in network byte order.
    void Bind_(std::uint32_t address, int port)
    {
        const int handle = m_pSocket->GetHandle();
        // A port held only by closing connections binds again at once; a live
        // listener on it still makes bind fail with "address in use".
        const int one = 1;
        CheckSocketResult(::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one));
        m_Address = sockaddr_in{};
        m_Address.sin_family = AF_INET;
        m_Address.sin_addr.s_addr = address;
        m_Address.sin_port = htons(static_cast<std::uint16_t>(port));
        CheckSocketResult(::bind(handle, reinterpret_cast<const sockaddr*>(&m_Address), sizeof m_Address));
        CheckSocketResult(::listen(handle, 0x7FFFFFFF));
    }

    // Sleeps 100 ms in short steps so that Close ends the pause soon.
    void PauseUnlessClosed_()
    {
        for (int step = 0; step < 10; ++step) {
            {
                const std::lock_guard<std::mutex> lock(m_CloseMutex);
                if (m_bClosed)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // While a thread uses the descriptor (accept, a look), Close leaves it open and the
    // last thread to leave closes it on its way out: a descriptor number is never closed
    // under a call that may still use it (a new file could get the same number). Enter_
    // is false when the socket is closed (and then not entered), Leave_ when it was
    // closed meanwhile.
    bool Enter_()
    {
        const std::lock_guard<std::mutex> lock(m_CloseMutex);
        if (m_bClosed) {
            if (m_nInAccept == 0)
                CloseHandleOnce_();
            return false;
        }
        ++m_nInAccept;
        return true;
    }
    bool Leave_()
    {
        const std::lock_guard<std::mutex> lock(m_CloseMutex);
        --m_nInAccept;
        if (!m_bClosed)
            return true;
        if (m_nInAccept == 0)
            CloseHandleOnce_();
        return false;
    }

    // Under m_CloseMutex.
    void CloseHandleOnce_()
    {
        if (!m_bHandleClosed) {
            m_bHandleClosed = true;
            m_pSocket->Close();
        }
    }

    // Close may come on another thread while threads wait in Accept.
    std::mutex m_CloseMutex;
    bool m_bClosed = false;       // under m_CloseMutex
    int m_nInAccept = 0;          // threads using the descriptor (Enter_), under m_CloseMutex
    bool m_bHandleClosed = false; // under m_CloseMutex
    TcpSocket* m_pSocket;         // owned, aggregated with this object
    sockaddr_in m_Address{};
};

} // namespace Wirely_TcpServerSocket_Impl

namespace Wirely {

Holdwell::CoPtr<INetServerSocket> CreateServerSocket()
{
    return Holdwell::CoPtr<INetServerSocket>(
        new Holdwell::UnknownImplT<Wirely_TcpServerSocket_Impl::TcpServerSocket>);
}

} // namespace Wirely
