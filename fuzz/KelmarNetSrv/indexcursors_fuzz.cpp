// Any bytes as the body of an index-cursor, descriptor-lookup, section-count or
// query-cursor-close request, read by that request's body reader on a stopped server
// (see bodyreader.h).
#include "bodyreader.h"

#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_clone.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_close.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_findbytermunit.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_move.h"
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexfinddescriptorbyid.h"
#include "indexcursors/kelmarnetsrv_response_indexgetsectioncount.h"
#include "indexcursors/kelmarnetsrv_response_indexnesteddescriptorscursor_open.h"
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_close.h"

namespace {

namespace R = KelmarNetSrv::Responses;
using KelmarNetSrvFuzz::Begin;

// Each entry pairs a response with the body reader from the same request's namespace, since Begin
// hands both types to one BeginRead2 call. The table's row, not the type named in the request,
// decides the reader: BodyReader ignores that type. With 11 entries, first byte 50 gives 50 >> 2 =
// 12 and 12 % 11 = 1, the nested-descriptors open, in UTF-16. The 64 selector values don't divide
// evenly by 11, so the last two entries get five each and the others six.
const KelmarNetSrvFuzz::BeginRead kReaders[] = {
    &Begin<R::IndexDescriptorCursorOpen::Response, R::IndexDescriptorCursorOpen::RequestReaderImpl>,
    &Begin<R::IndexNestedDescriptorsCursorOpen::Response,
           R::IndexNestedDescriptorsCursorOpen::RequestReaderImpl>,
    &Begin<R::IndexDescriptorCursorClone::Response, R::IndexDescriptorCursorClone::RequestReaderImpl>,
    &Begin<R::IndexDescriptorCursorClose::Response, R::IndexDescriptorCursorClose::RequestReaderImpl>,
    &Begin<R::IndexDescriptorCursorGetEdgeStatus::Response,
           R::IndexDescriptorCursorGetEdgeStatus::RequestReaderImpl>,
    &Begin<R::IndexDescriptorCursorMove::Response, R::IndexDescriptorCursorMove::RequestReaderImpl>,
    &Begin<R::IndexDescriptorCursorFetchElements::Response,
           R::IndexDescriptorCursorFetchElements::RequestReaderImpl>,
    &Begin<R::IndexDescriptorCursorFindByTermUnit::Response,
           R::IndexDescriptorCursorFindByTermUnit::RequestReaderImpl>,
    &Begin<R::IndexFindDescriptorByID::Response, R::IndexFindDescriptorByID::RequestReaderImpl>,
    &Begin<R::IndexGetSectionCount::Response, R::IndexGetSectionCount::RequestReaderImpl>,
    &Begin<R::IndexQueryCursorClose::Response, R::IndexQueryCursorClose::RequestReaderImpl>,
};

} // namespace

// Inputs share one server, which ReadBody creates on its first accepted input and keeps in a
// static for the whole process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Only InformativeException is swallowed here; an exception of another type leaves this
    // function and ends the run as a finding.
    return KelmarNetSrvFuzz::ReadBody(data, size, kReaders);
}
