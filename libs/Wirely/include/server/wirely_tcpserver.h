// The TCP listener: one port, one accept thread, and every accepted connection handed
// to the attached sinks. It knows nothing of what the connections carry.
#pragma once

#include "wirely_netsocket.h"

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace Wirely {

// A sink of accepted connections. OnAccept runs on the accept thread, one connection at
// a time, under the listener's lock: the next connection waits until it returns. The
// socket is connected, blocking, both directions open; a sink that keeps no reference
// lets the connection close when the hand-over ends.
struct INetServerEvents : IUnknown
{
    virtual void OnAccept(Holdwell::CoPtr<INetSocket> socket) = 0;

protected:
    ~INetServerEvents() = default;
};

// Every operation takes the listener's lock; a sink detached here is never called
// afterwards. The listener keeps no reference to its sinks: an owner detaches its sink
// before it lets it go.
struct INetServer : IUnknown
{
    // true: adds the sink (once, however often it is attached); false: removes it.
    virtual void AttachEvents(Holdwell::CoPtr<INetServerEvents> events, bool attach) = 0;
    // The port given at creation (0 stays 0).
    virtual int GetPort() = 0;
    // The accept thread runs and has not ended.
    virtual bool IsStarted() = 0;
    // Binds, listens and starts accepting; returns once connections are handed over. A
    // failure to bind or listen (10048: the port is in use; 10049: the bind address is
    // no local IPv4 address) is raised here and leaves the listener stopped. Does
    // nothing when started.
    virtual void Start() = 0;
    // As Start, but the listener accepts nothing itself and calls no sink: the caller's
    // threads accept on the returned listening socket (several at once, see
    // INetServerSocket::Accept). Its send time-out is `sendTimeout` (ms, 0: none),
    // set before it listens, so that every accepted connection has it already. Stop
    // closes it, which ends their waits. Returns the running listener's socket when
    // started already; empty when that one was started by Start.
    virtual Holdwell::CoPtr<INetServerSocket> StartListening(int sendTimeout) = 0;
    // Closes the listening socket and returns once the accept thread has ended. Does
    // nothing when not started.
    virtual void Stop() = 0;
    // The port the listening socket is bound to (the platform's pick for port 0); -1
    // when not listening.
    virtual int GetBoundPort() = 0;

protected:
    ~INetServer() = default;
};

// A stopped listener for `port` on all local IPv4 addresses, or only on `bindAddress`
// (dotted IPv4) when that is not empty. Nothing is bound until Start.
Holdwell::CoPtr<INetServer> CreateNetServer(int port, const Textura::StringT<char>& bindAddress = {});

} // namespace Wirely

PLATFORM_DEFINE_UUID(Wirely::INetServer, 0x35EC771E, 0x0873, 0x4807, 0x98, 0x79, 0x6D, 0x5B, 0xC2, 0x1C, 0x5C,
                     0x04);
PLATFORM_DEFINE_UUID(Wirely::INetServerEvents, 0x7374156A, 0x52A5, 0x4482, 0x80, 0xCE, 0xA1, 0xF6, 0x57, 0xCC,
                     0xED, 0x80);
