// The socket layer: a connected TCP stream, the listening socket, connecting, the
// splitting of "host:port" and the error information every failed socket call raises.
// IPv4 only. Error codes are the Windows Sockets numbers (10061 refused, 10060 timed
// out, ...), whatever the platform reports underneath.
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

#include <cstdint>

namespace Wirely {

enum OpenDirectionEnum : std::int32_t
{
    odNone = 0,    // not connected, closed, or both directions finished
    odReceive = 1, // the send direction has been shut down
    odSend = 2,    // the end of stream has been received
    odBoth = 3,
};

// A connected TCP stream. Time-outs are milliseconds. No operation takes a lock: a
// connection belongs to one thread at a time.
struct INetSocket : IUnknown
{
    // Closes the handle; a second call does nothing.
    virtual void Close() = 0;
    virtual int GetReceiveTimeout() = 0;
    virtual int GetSendTimeout() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsReceiveDirectionOpen() = 0;
    virtual bool IsSendDirectionOpen() = 0;
    // The count received; 0 at the peer's end of stream (once; later calls raise);
    // -1 on a non-blocking socket without data.
    virtual int Receive(char* buffer, int bufferLength, int flags) = 0;
    // One send; the count sent, which may be less than `len`; -1 on a non-blocking
    // socket that would block.
    virtual int Send(const char* data, int len, int flags) = 0;
    // Shuts the send direction; with both directions open, throws away what still
    // arrives until the peer's end of stream (at most 5 seconds on a blocking socket).
    virtual void SendEOF() = 0;
    virtual void SetBlocking(bool blocking) = 0;
    // Each returns the option's new value as read back.
    virtual int SetReceiveTimeout(int ms) = 0;
    virtual int SetSendTimeout(int ms) = 0;
    // True when input, the end of stream or an error can be read within `ms`; never raises.
    virtual bool WaitForData(int ms) = 0;

protected:
    ~INetSocket() = default;
};

// A listening socket on all local IPv4 addresses, or on one.
struct INetServerSocket : IUnknown
{
    // Blocks until a connection arrives (an accepted socket is blocking, both
    // directions open); an empty pointer once Close has been called on another thread.
    // Failures that concern only the pending connection (reset while it waited, network
    // errors, a signal) are skipped; an exhausted descriptor table pauses 100 ms and
    // tries again. Only a failure of the listening socket itself raises. Several
    // threads may wait in Accept at once: each connection goes to one of them, and
    // Close ends every wait.
    virtual Holdwell::CoPtr<INetSocket> Accept() = 0;
    // A connection waits to be accepted: a look, without waiting.
    virtual bool IsConnectionPending() = 0;
    virtual void Close() = 0;
    virtual bool IsListening() = 0;
    // Binds to `port` (0: the platform picks one) and listens with the maximal backlog.
    virtual void Listen(int port) = 0;
    // The port the socket is bound to, -1 when it is not bound.
    virtual int GetBoundPort() = 0;
    // As Listen, bound to the one local IPv4 address `address` (dotted); a text that is
    // no such address raises 10049.
    virtual void ListenOn(const Textura::StringT<char>& address, int port) = 0;

protected:
    ~INetServerSocket() = default;
};

// The error information of a failed socket call.
class NetworkErrorInfo
    : public Faulter::CountedImplT<Faulter::IExceptionInfo, Faulter::IExceptionWithCodeInfo>
{
public:
    NetworkErrorInfo(int code, const Textura::StringT<char>& message, const Textura::StringT<char>& context);

    int GetRefCount() const { return GetRefCount_(); }
    int GetErrorCode() const override { return m_nCode; }
    const char* GetMessage() const override { return m_sMessage.c_str(); }
    int GetMessage(char* buffer, int length) const override;
    int GetMessageLength() const override { return m_sMessage.Length(); }
    bool IsAbortException() const override { return false; }
    // "ErrCode='<code>' Msg='<message>' Context='<context>'", each value quoted with
    // single quotes (an inner one doubled), in one write.
    void Write(Faulter::WriteStreamPtr stream) const override;
    Textura::StringT<char> GetContext() const { return m_sContext; }
    Textura::StringT<char> GetMessage_() const { return m_sMessage; }

protected:
    ~NetworkErrorInfo() override = default;

private:
    int m_nCode;
    Textura::StringT<char> m_sMessage;
    Textura::StringT<char> m_sContext;
};

// Connects to host:port within `timeout` ms: a dotted address is taken as it is,
// anything else is looked up. The socket returned is connected and non-blocking.
Holdwell::CoPtr<INetSocket> CreateClientSocket(const char* host, int port, int timeout);
// A listening socket object, neither bound nor listening.
Holdwell::CoPtr<INetServerSocket> CreateServerSocket();

// "host:port" split at its first colon; no colon, or a colon first, gives the whole
// text as host and an empty port.
void SeparateHostAndPort(Textura::StringT<char> fullHostString, Textura::StringT<char>& host,
                         Textura::StringT<char>& port);

// The English text of a socket error code; empty for a code without one.
Textura::StringT<char> GetSysErrorMessage(int code);
[[noreturn]] void ThrowNetError(int code);
[[noreturn]] void ThrowNetError(int code, const Textura::StringT<char>& message);

// The name look-up behind CreateClientSocket: true and the IPv4 address in network
// byte order, or false when the name does not resolve. Replaceable so that tests
// answer it without a name server; a null resolver restores the platform's.
using HostResolver = bool (*)(const char* name, std::uint32_t& address);
HostResolver SetHostResolver(HostResolver resolver);

} // namespace Wirely

PLATFORM_DEFINE_UUID(Wirely::INetSocket, 0xCF0ECAB5, 0x1A0A, 0x4273, 0x9B, 0x67, 0x80, 0xD5, 0xE2, 0x95, 0x29,
                     0x07);
PLATFORM_DEFINE_UUID(Wirely::INetServerSocket, 0x24119CF0, 0xCF36, 0x4737, 0x8C, 0x12, 0x2A, 0xBD, 0x24, 0xFA,
                     0xE7, 0xE6);
