/*
 * A document service that adds nothing here to NetDocumentServiceBase.
 */
#include <kelmarnetcli_netdocumentservice.h>

namespace KelmarNetCli {

NetDocumentService::NetDocumentService(SessionBase* session) : NetDocumentServiceBase(session) {}

NetDocumentService::~NetDocumentService() = default;

} // namespace KelmarNetCli
