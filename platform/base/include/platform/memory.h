// Memory figures of the machine and the process, in bytes.
#pragma once

#include <cstdint>

namespace platform {

struct MemoryStatus
{
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
    std::uint64_t totalVirtual = 0;     // the user address space of the process
    std::uint64_t availableVirtual = 0; // what of it the process has not reserved
};

MemoryStatus GetMemoryStatus();

} // namespace platform
