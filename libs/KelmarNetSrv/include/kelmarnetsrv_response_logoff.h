// "Logoff": no body; the client's token leaves the registry (with its "USERSESSIONS"
// row) and the answer is the empty envelope. A later request with the old session id
// is refused with 17.
#pragma once

#include <kelmarnetsrv_responses.h>

namespace KelmarNetSrv::Responses::Logoff {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);

    void Execute() override;
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;
};

} // namespace KelmarNetSrv::Responses::Logoff
