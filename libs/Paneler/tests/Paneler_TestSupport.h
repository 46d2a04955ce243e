// Blocks as the Paneler tests fill and compare them.
#pragma once

#include "Paneler_GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace PanelerTest {

// `memory` becomes an owned block holding `bytes`.
inline void Fill(Paneler::GlobalMemory& memory, const std::string& bytes)
{
    ASSERT_TRUE(memory.Alloc(Paneler::kClipboardBlockFlags, bytes.size()));
    const Paneler::GlobalMemoryLock lock(memory);
    if (!bytes.empty())
        std::memcpy(lock.Get(), bytes.data(), bytes.size());
}

inline std::string Bytes(const Paneler::GlobalMemory& memory)
{
    const Paneler::GlobalMemoryLock lock(memory);
    return memory.IsEmpty() ? std::string() : std::string(lock.As<const char>(), memory.GetSize());
}

} // namespace PanelerTest
