// The reference count shared by the layer's own COM objects.
#pragma once

#include "platform/com.h"

#include <atomic>
#include <cstdint>

namespace platform::oleaut {

// Counts references from 1 (the creator's). Release deletes the object as its own
// class, so no interface needs a virtual destructor.
class RefCount
{
public:
    std::uint32_t AddRef() { return ++m_count; }
    // Drops a reference and deletes the owner, which holds this count, with the
    // last one; returns the references left.
    template <class Owner>
    std::uint32_t Release(Owner* owner)
    {
        const std::uint32_t remaining = --m_count;
        if (remaining == 0)
            delete owner; // this count goes with it: only the local is read after
        return remaining;
    }

private:
    std::atomic<std::uint32_t> m_count{1};
};

} // namespace platform::oleaut
