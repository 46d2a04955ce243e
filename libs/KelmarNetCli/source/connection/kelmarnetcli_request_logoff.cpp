#include "kelmarnetcli_request_logoff.h"

#include <KelmarNetBase_RequestConstants.h>

namespace KelmarNetCli {

Textura::StringT<char> LogoffRequest::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_LOGOFF);
}

Holdwell::AutoPtr<LogoffRequest> LogoffRequest::Self()
{
    Holdwell::AutoPtr<LogoffRequest> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli
