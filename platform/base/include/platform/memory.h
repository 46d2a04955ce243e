// Memory figures of the machine and the process, in bytes, and the local memory
// blocks that system calls hand out for their callers to free (LocalAlloc, LocalFree).
#pragma once

#include "platform/wintypes.h"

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

// A local block is its own handle: only fixed blocks exist, so the handle is the
// pointer to the memory (no locking). Calls that hand out memory for the caller to
// free (the data-protection calls) take it from here, and the caller gives it back
// with LocalFree.
using HLOCAL = void*;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;

// A block of `bytes` bytes (zeroed with LMEM_ZEROINIT; 0 bytes gives a valid block
// through which nothing may be read). Null with code 8 when it cannot be had, and with
// 87 for any other flag (movable blocks are not kept).
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Frees the block and answers null; a null handle frees nothing.
HLOCAL LocalFree(HLOCAL block);

} // namespace platform
