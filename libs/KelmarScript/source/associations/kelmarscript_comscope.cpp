// The library's COM scope: the thread that loads the library stays in an
// apartment-threaded scope until the library is unloaded. A refusal (the thread
// already runs in another model) is raised as a COM error, as the platform's
// own scope does.
#include <Vexbind_CoInit.h>

namespace KelmarScript {
namespace {

const Vexbind::CoInit kComScope(COINIT_APARTMENTTHREADED);

} // namespace
} // namespace KelmarScript
