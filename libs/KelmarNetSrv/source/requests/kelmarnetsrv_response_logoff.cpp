#include <kelmarnetsrv_response_logoff.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <Tablora_ConnectionPool.h>

namespace KelmarNetSrv::Responses::Logoff {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_logoff";

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

void Response::Execute()
{
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        GetSession_()->GetServices()->GetService<Tablora::IConnectionProvider>());
    GetServer()->RemoveClientToken(pClientToken, false);
}

void Response::DoWriteResponse(const TextWriteStreamPtr&) {}

} // namespace KelmarNetSrv::Responses::Logoff
