// The library's COM scope: the thread that loads the library stays in an
// apartment-threaded scope until the library is unloaded.
#include <Vexbind_CoInit.h>

namespace KelmarIdxStream {
namespace {

const Vexbind::CoInit kComScope(COINIT_APARTMENTTHREADED);

} // namespace
} // namespace KelmarIdxStream
