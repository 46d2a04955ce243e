// The process's resident memory, for tests that pin that a refused size allocated nothing.
#pragma once

#include <cstdint>
#include <fstream>
#include <unistd.h>

namespace KelmarTest {

// Resident bytes of this process now (/proc/self/statm).
inline std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace KelmarTest
