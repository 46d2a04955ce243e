#include "kelmarnetcli_request_keepalive.h"

#include <KelmarNetBase_RequestConstants.h>

namespace KelmarNetCli::Requests::KeepAlive {

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_KEEPALIVE);
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli::Requests::KeepAlive
