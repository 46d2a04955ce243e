// Any bytes as the body of a key-range return, document-information, upload, bulk update, SQL-data or
// table-existence request, read by that request's body reader on a stopped server (see bodyreader.h).
#include "bodyreader.h"

#include <kelmarnetsrv_response_getdocumentinfo.h>
#include <kelmarnetsrv_response_getsqldata.h>
#include <kelmarnetsrv_response_returnkeyranges.h>
#include <kelmarnetsrv_response_tableexists.h>
#include <kelmarnetsrv_response_uploaddocument.h>
#include <kelmarnetsrv_updatedocumentstasks.h>

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::ReturnKeyRange::Response, R::ReturnKeyRange::RequestReaderImpl>,
    &Begin<R::GetDocumentInfo::Response, R::GetDocumentInfo::RequestReaderImpl>,
    &Begin<R::UploadDocument::Response, R::UploadDocument::RequestReaderImpl>,
    &Begin<KelmarNetSrv::UpdateDocumentsResponse, KelmarNetSrv::UpdateDocumentsRequestReaderImpl>,
    &Begin<KelmarNetSrv::UpdateSqlDestsResponse, KelmarNetSrv::UpdateSqlDestsRequestReaderImpl>,
    &Begin<KelmarNetSrv::SQLDataResponse, KelmarNetSrv::SQLDataRequestReaderImpl>,
    &Begin<R::TableExists::Response, R::TableExists::RequestReaderImpl>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
