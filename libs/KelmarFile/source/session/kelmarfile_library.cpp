#include "session/kelmarfile_library.h"

#include <Faulter_Errors.h>

#include <platform/comapi.h>

namespace KelmarFile {
namespace Private {

LibraryComScope::LibraryComScope()
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [this] { m_pScope = std::make_unique<Vexbind::CoInit>(COINIT_APARTMENTTHREADED); }, error);
    if (!error.IsNull())
        Faulter::LogException(error);
}

LibraryComScope::~LibraryComScope()
{
    m_pScope.reset();
}

namespace {

// Opened while the library loads, on the loading thread; closed when it unloads.
const LibraryComScope kComScope;

} // namespace
} // namespace Private
} // namespace KelmarFile
