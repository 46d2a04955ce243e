// Any bytes as the body of a lock-state, status, access-information or document-clients request, read by that
// request's body reader on a stopped server (see bodyreader.h).
#include "bodyreader.h"

#include <kelmarnetsrv_response_changedocumentlockstate.h>
#include <kelmarnetsrv_response_changedocumentstatus.h>
#include <kelmarnetsrv_response_getdocumentaccessinfo.h>
#include <kelmarnetsrv_response_getdocumentclients.h>
#include <kelmarnetsrv_response_getdocumentstatus.h>

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::ChangeDocumentLockState::Response, R::ChangeDocumentLockState::RequestReaderImpl>,
    &Begin<R::ChangeDocumentStatus::Response, R::ChangeDocumentStatus::RequestReaderImpl>,
    &Begin<R::GetDocumentStatus::Response, R::GetDocumentStatus::RequestReaderImpl>,
    &Begin<R::GetDocumentAccessInfo::Response, R::GetDocumentAccessInfo::RequestReaderImpl>,
    &Begin<R::GetDocumentClients::Response, R::GetDocumentClients::RequestReaderImpl>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
