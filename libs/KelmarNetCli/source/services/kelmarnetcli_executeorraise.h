// What the client's services do with a request that reports no success.
#pragma once

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_clientrequest.h>

#include <KelmarNetBase_Errors.h>

namespace KelmarNetCli {
namespace Private {

// Raises what the request recorded (22 for a connection that is not open), or 11
// when it recorded nothing: a caller never gets the unset answer of a request that
// did not happen.
inline void ExecuteOrRaise(ClientRequest& request)
{
    if (request.Execute(true))
        return;
    request.ThrowLastError();
    ThrowClientError(11, KelmarNet::ERROR_SERVERDOESNOTANSWERPROPERLY);
}

} // namespace Private
} // namespace KelmarNetCli
