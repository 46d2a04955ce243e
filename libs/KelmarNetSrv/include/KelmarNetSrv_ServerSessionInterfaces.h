// The server session as its service environment offers it to the server's own code:
// the connection pool of the server's connection service, the server object and the
// stop of the whole server from inside.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Tablora_ConnectionPool.h>

#include <platform/com.h>

namespace KelmarNetSrv {

class Server;

struct IServerSession : public IUnknown
{
    virtual Holdwell::CoPtr<Tablora::IConnectionPool> GetConnectionPool() const = 0;
    virtual Holdwell::CoPtr<Server> GetServer() const = 0;
    virtual void StopServerAsyncronously() = 0;

protected:
    ~IServerSession() = default;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IServerSession, 0x15C105B7, 0x6444, 0x4E05, 0x8C, 0xAB, 0x49, 0x1F, 0x13,
                     0x74, 0x91, 0x36);
