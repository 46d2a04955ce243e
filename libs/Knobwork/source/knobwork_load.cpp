// The library's load step: the module handle that every window creation passes.
#include "knobwork_control.h"

#include <platform/resources.h>

namespace Knobwork {

namespace {

platform::HINSTANCE LoadModuleInstance()
{
    return PLATFORM_THIS_MODULE();
}

// Taken when the library loads; the module stays the same for its life.
const platform::HINSTANCE g_hInstance = LoadModuleInstance();

} // namespace

platform::HINSTANCE GetModuleInstance()
{
    return g_hInstance;
}

} // namespace Knobwork
