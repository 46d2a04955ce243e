// Any bytes as the body of a history request, read by that request's body reader
// on a stopped server (see bodyreader.h).
#include "bodyreader.h"

#include "history/kelmarnetsrv_response_clearhistory.h"
#include "history/kelmarnetsrv_response_clearhistorybeforedate.h"
#include "history/kelmarnetsrv_response_findhistoryblobbyid.h"
#include "history/kelmarnetsrv_response_getdocumenthistorycount.h"
#include "history/kelmarnetsrv_response_gethistoryblob.h"
#include "history/kelmarnetsrv_response_gethistoryblobbytes.h"
#include "history/kelmarnetsrv_response_gethistoryblobs.h"
#include "history/kelmarnetsrv_response_gethistoryinfos.h"

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

// The position in this table is part of the input format: ReadBody takes (first byte >> 2) % 8, so
// byte 22 gives 5, GetHistoryBlobBytes, and its set bit 1 gives UTF-16. Reordering or adding
// entries makes saved inputs reach other readers.
const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::ClearHistory::Response, R::ClearHistory::RequestReaderImpl>,
    &Begin<R::ClearHistoryBeforeDate::Response, R::ClearHistoryBeforeDate::RequestReaderImpl>,
    &Begin<R::FindHistoryBlobByID::Response, R::FindHistoryBlobByID::RequestReaderImpl>,
    &Begin<R::GetDocumentHistoryCount::Response, R::GetDocumentHistoryCount::RequestReaderImpl>,
    &Begin<R::GetHistoryBlob::Response, R::GetHistoryBlob::RequestReaderImpl>,
    &Begin<R::GetHistoryBlobBytes::Response, R::GetHistoryBlobBytes::RequestReaderImpl>,
    &Begin<R::GetHistoryBlobs::Response, R::GetHistoryBlobs::RequestReaderImpl>,
    &Begin<R::GetHistoryInfos::Response, R::GetHistoryInfos::RequestReaderImpl>,
};

} // namespace

// The fuzzer's driver finds this entry by its unmangled name, hence extern "C".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input or one above 65536 bytes returns 0 unread; a single byte still runs the
    // chosen reader on a body of length 0.
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
