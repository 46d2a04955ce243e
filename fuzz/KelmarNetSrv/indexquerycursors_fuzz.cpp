// Any bytes as the body of a query cursor request, read by each of the five body
// readers on a stopped server (see bodyreader.h).
#include "bodyreader.h"

#include "indexcursors/kelmarnetsrv_response_indexquerycursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_fetchelements2.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_open2.h"

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::IndexQueryCursorOpen::Response, R::IndexQueryCursorOpen::RequestReaderImpl>,
    &Begin<R::IndexQueryCursorOpen2::Response, R::IndexQueryCursorOpen2::RequestReaderImpl>,
    &Begin<R::IndexQueryCursorFetchElements::Response, R::IndexQueryCursorFetchElements::RequestReaderImpl>,
    &Begin<R::IndexQueryCursorFetchElements2::Response, R::IndexQueryCursorFetchElements2::RequestReaderImpl>,
    &Begin<R::IndexQueryCursorGetEdgeStatus::Response, R::IndexQueryCursorGetEdgeStatus::RequestReaderImpl>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
