// Any bytes as the body of a key, field-value, lookup or document-count request, read by that request's body
// reader on a stopped server (see bodyreader.h).
#include "bodyreader.h"

#include <kelmarnetsrv_response_fieldvalues.h>
#include <kelmarnetsrv_response_getdocumentcountex.h>
#include <kelmarnetsrv_response_getdocumentkey.h>
#include <kelmarnetsrv_response_getkeyrange.h>
#include <kelmarnetsrv_response_lookuparray.h>
#include <kelmarnetsrv_response_mergeuserkeyranges.h>

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::GetDocumentKey::ResponseMax, R::GetDocumentKey::RequestReaderImpl>,
    &Begin<R::GetKeyRange::Response, R::GetKeyRange::RequestReaderImpl>,
    &Begin<R::MergeUserKeyRanges::Response, R::MergeUserKeyRanges::RequestReaderImpl>,
    &Begin<R::FieldValues::Response, R::FieldValues::RequestReaderImpl>,
    &Begin<R::LookupArray::Response, R::LookupArray::RequestReaderImpl>,
    &Begin<R::GetDocumentCountEx::Response, R::GetDocumentCountEx::RequestReaderImpl>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
