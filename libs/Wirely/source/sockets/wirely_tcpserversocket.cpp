#include "wirely_tcpsocket.h"

#include <Faulter_Errors.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Wirely_TcpServerSocket_Impl {

using namespace Wirely;

class TcpServerSocket : public Holdwell::UnknownImplBase, public INetServerSocket
{
public:
    TcpServerSocket()
        : m_pSocket(new Holdwell::UnknownImplT<TcpSocket>(GetUnknown_(), CreateSocketHandle(), odNone, true))
    {}

    Holdwell::CoPtr<INetSocket> Accept() override
    {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        int handle;
        do {
            handle =
                ::accept4(m_pSocket->GetHandle(), reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        } while (handle == -1 && errno == EINTR && !m_bClosed.load());
        const int lastErrno = errno;
        if (m_bClosed.load()) {
            if (handle != -1)
                ::close(handle);
            return {};
        }
        if (handle == -1)
            Faulter::ThrowSysError(static_cast<std::uint32_t>(m_pSocket->GetSocketError(lastErrno)));
        return Holdwell::CoPtr<INetSocket>(
            new Holdwell::UnknownImplT<TcpSocket>(nullptr, handle, odBoth, true));
    }

    void Close() override
    {
        m_bClosed.store(true);
        // Closing a descriptor does not end an accept blocked on it on Linux; shutting
        // the listener down does.
        if (m_pSocket->GetHandle() != kInvalidSocket)
            ::shutdown(m_pSocket->GetHandle(), SHUT_RDWR);
        m_pSocket->Close();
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

    void Listen(int port) override
    {
        const int handle = m_pSocket->GetHandle();
        // A port held only by closing connections binds again at once; a live
        // listener on it still makes bind fail with "address in use".
        const int one = 1;
        CheckSocketResult(::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one));
        m_Address = sockaddr_in{};
        m_Address.sin_family = AF_INET;
        m_Address.sin_addr.s_addr = htonl(INADDR_ANY);
        m_Address.sin_port = htons(static_cast<std::uint16_t>(port));
        CheckSocketResult(::bind(handle, reinterpret_cast<const sockaddr*>(&m_Address), sizeof m_Address));
        CheckSocketResult(::listen(handle, 0x7FFFFFFF));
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
    // Set by Close on another thread while Accept may be blocked.
    std::atomic<bool> m_bClosed{false};
    TcpSocket* m_pSocket; // owned, aggregated with this object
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
