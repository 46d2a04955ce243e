#include "wirely_nethelpers.h"
#include "wirely_tcpsocket.h"

#include <Faulter_Errors.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace Wirely_TcpClientSocket_Impl {

using namespace Wirely;

constexpr int kWouldBlock = 10035;

// The client object: owns the aggregated TcpSocket and answers INetSocket with it,
// so that the socket lives as long as any reference to that interface.
class TcpClientSocket : public Holdwell::UnknownImplBase
{
public:
    TcpClientSocket()
        : m_pSocket(new Holdwell::UnknownImplT<TcpSocket>(GetUnknown_(), CreateSocketHandle(), odNone, true))
    {}

    void Connect(const char* host, int port, int timeout)
    {
        FAULTER_ASSERT(!m_pSocket->IsConnected(), "wirely_tcpclientsocket", __LINE__);
        m_pSocket->SetBlocking(false);
        m_Address = sockaddr_in{};
        m_Address.sin_family = AF_INET;
        m_Address.sin_addr.s_addr = ResolveAddress(host, true);
        m_Address.sin_port = htons(static_cast<std::uint16_t>(port));
        const int handle = m_pSocket->GetHandle();
        int result;
        do {
            result = ::connect(handle, reinterpret_cast<const sockaddr*>(&m_Address), sizeof m_Address);
        } while (result == -1 && errno == EINTR);
        if (result != 0) {
            CheckSocketResult(result, true);
            pollfd fd{handle, POLLOUT, 0};
            const int waited = ::poll(&fd, 1, timeout < 0 ? 0 : timeout);
            const int lastErrno = errno;
            // A refused or failed connect shows as writable with a pending error, so the
            // pending error decides; a time-out leaves the would-block of the connect.
            const int code =
                waited == 0 ? kWouldBlock : m_pSocket->GetSocketError(waited < 0 ? lastErrno : 0);
            if (waited <= 0 || code != 0) {
                m_pSocket->Close();
                ThrowNetError(code);
            }
        }
        m_pSocket->SetOpenDirection(odBoth);
    }

protected:
    ~TcpClientSocket() override { m_pSocket->Destroy_(); }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (!IsEqualGUID(iid, uuidT<INetSocket>::uuid()))
            return E_NOINTERFACE;
        INetSocket* socket = m_pSocket;
        socket->AddRef(); // counts on this object, the outer one
        *object = socket;
        return S_OK;
    }

private:
    sockaddr_in m_Address{};
    // Owned; aggregated with this object as its outer unknown, so it ends by Destroy_().
    TcpSocket* m_pSocket;
};

} // namespace Wirely_TcpClientSocket_Impl

namespace Wirely {

Holdwell::CoPtr<INetSocket> CreateClientSocket(const char* host, int port, int timeout)
{
    using Wirely_TcpClientSocket_Impl::TcpClientSocket;
    auto* client = new Holdwell::UnknownImplT<TcpClientSocket>;
    Holdwell::CoPtr<IUnknown> owner(client->GetUnknown_()); // takes the creator's reference
    client->Connect(host, port, timeout);
    return Holdwell::CoPtr<INetSocket>(owner);
}

} // namespace Wirely
