// The reference count shared by the layer's own COM objects.
#pragma once

#include "platform/com.h"

#include <atomic>
#include <cstdint>

namespace platform::oleaut {

// Counts references from 1 (the creator's). Release destroys the object through
// the deleter the owning class gives, so no interface needs a virtual destructor.
class RefCount
{
public:
    std::uint32_t AddRef() { return ++m_count; }
    // True when this was the last reference.
    bool Release(std::uint32_t& remaining)
    {
        remaining = --m_count;
        return remaining == 0;
    }

private:
    std::atomic<std::uint32_t> m_count{1};
};

} // namespace platform::oleaut
