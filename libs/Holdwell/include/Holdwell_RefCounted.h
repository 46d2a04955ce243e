// RefCounted: the base of small objects held through RefPtr. AddRef and Release come
// first in its table; the count starts at 1 (the creator's reference, adopted by the
// first RefPtr), changes atomically, and is overwritten with 0xFFFF just before the
// object deletes itself at 0, so an AddRef/Release pair made during destruction
// cannot destroy it twice.
#pragma once

#include <atomic>
#include <cstdint>

namespace Holdwell {

class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    virtual int AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

    virtual int Release()
    {
        const int count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            m_count.store(0xFFFF, std::memory_order_relaxed);
            delete this;
        }
        return count;
    }

    int GetRefCount() const { return m_count.load(std::memory_order_relaxed); }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<std::int32_t> m_count{1};
};

} // namespace Holdwell
