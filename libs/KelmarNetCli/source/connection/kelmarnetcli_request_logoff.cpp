#include "kelmarnetcli_request_logoff.h"

#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>

namespace KelmarNetCli {

LogoffRequest::~LogoffRequest() = default;

bool LogoffRequest::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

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
