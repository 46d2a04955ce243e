// Thread identity and the wait constants shared by every stand-in that waits.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0x00000000;
inline constexpr std::uint32_t WAIT_ABANDONED = 0x00000080;
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x00000102;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;

// The calling thread's id: the kernel's thread id, unique among running threads
// (an id may be reused once its thread has ended).
std::uint32_t GetCurrentThreadId();

} // namespace platform
