// Any bytes as the body of a section-cursor request, read by each of the seven body
// readers on a stopped server (see bodyreader.h).
#include "bodyreader.h"

#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_clone.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_find.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_move.h"
#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_open.h"

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

// Seven entries, so the selector wraps at 7: first byte 28 gives 28 >> 2 = 7 and 7 % 7 = 0, the
// open request, in UTF-8 because bit 1 is clear. Bit 0 plays no part, so byte 29 does the same. A
// new entry changes the divisor and with it the reader that many saved inputs reach.
const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::IndexSectionCursorOpen::Response, R::IndexSectionCursorOpen::RequestReaderImpl>,
    &Begin<R::IndexSectionCursorClone::Response, R::IndexSectionCursorClone::RequestReaderImpl>,
    &Begin<R::IndexSectionCursorClose::Response, R::IndexSectionCursorClose::RequestReaderImpl>,
    &Begin<R::IndexSectionCursorGetEdgeStatus::Response,
           R::IndexSectionCursorGetEdgeStatus::RequestReaderImpl>,
    &Begin<R::IndexSectionCursorMove::Response, R::IndexSectionCursorMove::RequestReaderImpl>,
    &Begin<R::IndexSectionCursorFetchElements::Response,
           R::IndexSectionCursorFetchElements::RequestReaderImpl>,
    &Begin<R::IndexSectionCursorFind::Response, R::IndexSectionCursorFind::RequestReaderImpl>,
};

} // namespace

// The data belongs to the fuzzer and is only read; the body is a view into it starting at its
// second byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The table must be passed as an array, because ReadBody deduces the divisor N from its type.
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
