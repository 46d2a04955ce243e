// The rows of the request table that the key requests of this folder serve.
#pragma once

#include <kelmarnetsrv_xmlrequestreader.h>

namespace KelmarNetSrv {

// "GetDocumentMaxKey", "GetDocumentMinKey", "GetKeyRange" and "MergeUserKeyRanges",
// added by the server object after the rows of the document folder.
void AddRequestRows_keys(RequestTable& table);

} // namespace KelmarNetSrv
