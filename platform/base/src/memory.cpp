#include "platform/memory.h"

#include "platform/syserror.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/sysinfo.h>

namespace platform {
namespace {

// Reads "<key>: <n> kB" from a /proc file; 0 when absent.
std::uint64_t ReadKiB(const char* path, const char* key)
{
    std::FILE* f = std::fopen(path, "re");
    if (!f)
        return 0;
    char line[256];
    std::uint64_t value = 0;
    std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            unsigned long long kib = 0;
            if (std::sscanf(line + keyLength + 1, "%llu", &kib) == 1)
                value = kib * 1024;
            break;
        }
    }
    std::fclose(f);
    return value;
}

} // namespace

MemoryStatus GetMemoryStatus()
{
    MemoryStatus m;
    struct sysinfo info
    {};
    if (sysinfo(&info) == 0) {
        m.totalPhysical = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
        m.availablePhysical = static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
    }
    if (std::uint64_t available = ReadKiB("/proc/meminfo", "MemAvailable"))
        m.availablePhysical = available; // counts reclaimable caches, as Windows does
    m.totalVirtual = 0x7FFFFFFFF000ull;  // the x86-64 user address space
    std::uint64_t used = ReadKiB("/proc/self/status", "VmSize");
    m.availableVirtual = used < m.totalVirtual ? m.totalVirtual - used : 0;
    return m;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    if (flags & ~(LMEM_FIXED | LMEM_ZEROINIT)) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    // One byte for an empty block, so that it is a distinct pointer that frees.
    const std::size_t room = bytes ? bytes : 1;
    void* block = (flags & LMEM_ZEROINIT) ? std::calloc(room, 1) : std::malloc(room);
    if (!block)
        SetLastError(err::NotEnoughMemory);
    return block;
}

HLOCAL LocalFree(HLOCAL block)
{
    std::free(block);
    return nullptr;
}

} // namespace platform
