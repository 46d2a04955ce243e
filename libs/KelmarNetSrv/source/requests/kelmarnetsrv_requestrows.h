// The rows of the request table that the classes of this folder serve ("KeepAlive"
// and the four save types), added by the server object in the table's order.
#pragma once

#include <kelmarnetsrv_xmlrequestreader.h>

namespace KelmarNetSrv {

void AddRequestRows_requests(RequestTable& table);

} // namespace KelmarNetSrv
