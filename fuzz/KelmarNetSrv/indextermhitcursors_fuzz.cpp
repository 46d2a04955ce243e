// Any bytes as the body of a term-hit cursor request, read by each of the six body
// readers on a stopped server (see bodyreader.h).
#include "bodyreader.h"

#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_clone.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_move.h"
#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_open.h"

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

// With six entries, first byte 21 gives 21 >> 2 = 5, the fetch of elements in UTF-8, while 26
// gives 6 % 6 = 0, the open request in UTF-16. A request type not listed here is not reached by
// this target, whatever the body says.
const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::IndexTermHitCursorOpen::Response, R::IndexTermHitCursorOpen::RequestReaderImpl>,
    &Begin<R::IndexTermHitCursorClone::Response, R::IndexTermHitCursorClone::RequestReaderImpl>,
    &Begin<R::IndexTermHitCursorClose::Response, R::IndexTermHitCursorClose::RequestReaderImpl>,
    &Begin<R::IndexTermHitCursorGetEdgeStatus::Response,
           R::IndexTermHitCursorGetEdgeStatus::RequestReaderImpl>,
    &Begin<R::IndexTermHitCursorMove::Response, R::IndexTermHitCursorMove::RequestReaderImpl>,
    &Begin<R::IndexTermHitCursorFetchElements::Response,
           R::IndexTermHitCursorFetchElements::RequestReaderImpl>,
};

} // namespace

// Ordinary outcomes return 0, including a body the reader refuses with an InformativeException.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A response that comes back is asked only for its server, and a different server than the one
    // that read it aborts the process.
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
