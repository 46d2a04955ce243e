#include "Holdwell_RefObject.h"

namespace Holdwell {

int RefObject::AddRef_()
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

int RefObject::GetRefCount_() const
{
    return m_count.load(std::memory_order_relaxed);
}

int RefObject::Release_()
{
    if (m_beforeRelease)
        return ReleaseWithHook_();
    const int count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        Destroy_();
    return count;
}

int RefObject::ReleaseWithHook_()
{
    if (m_releaseDepth.load(std::memory_order_acquire) != 0)
        return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; // nested: never destroys

    m_releaseDepth.fetch_add(1, std::memory_order_acq_rel);
    try {
        DoBeforeRelease_();
    } catch (...) {
        m_releaseDepth.fetch_sub(1, std::memory_order_acq_rel);
        throw;
    }
    // The depth is lowered before the count: once this reference is given up another
    // thread's release may destroy the object, so nothing of it is touched afterwards.
    m_releaseDepth.fetch_sub(1, std::memory_order_acq_rel);
    const int count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        Destroy_();
    return count;
}

// No one else holds it now. References the destructor takes and drops only count.
void RefObject::Destroy_()
{
    m_count.store(0xFFFF, std::memory_order_relaxed);
    m_releaseDepth.store(1, std::memory_order_relaxed);
    delete this;
}

AutoPtr<RefObject> RefObject::Self_()
{
    AutoPtr<RefObject> self;
    self.Attach(this, true);
    return self;
}

AutoPtrC<RefObject> RefObject::Self_() const
{
    AutoPtrC<RefObject> self;
    self.Attach(this, true);
    return self;
}

} // namespace Holdwell
