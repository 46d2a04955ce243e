#include "kelmarnetcli_request_keepalive.h"

#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>

namespace KelmarNetCli::Requests::KeepAlive {

Request::~Request() = default;

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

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
