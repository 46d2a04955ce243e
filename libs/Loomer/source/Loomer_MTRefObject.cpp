#include "Loomer_MTRefObject.h"

namespace Loomer {

MTRefObject::MTRefObject(bool threadSafe) : m_bThreadSafe(threadSafe) {}

MTRefObject::~MTRefObject() = default;

int MTRefObject::AddRef_()
{
    if (m_bThreadSafe)
        return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
    const int count = m_nRefCount.load(std::memory_order_relaxed) + 1;
    m_nRefCount.store(count, std::memory_order_relaxed);
    return count;
}

int MTRefObject::GetRefCount_() const
{
    return m_nRefCount.load(std::memory_order_relaxed);
}

int MTRefObject::Release_()
{
    if (m_bBeforeRelease)
        DoBeforeRelease_();
    int count;
    if (m_bThreadSafe) {
        // The last reference goes without an atomic step: while the count is 1 nobody
        // else holds the object to count it up or down, and the acquire load orders
        // this release after theirs.
        count = m_nRefCount.load(std::memory_order_acquire) == 1
                    ? 0
                    : m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    } else {
        count = m_nRefCount.load(std::memory_order_relaxed) - 1;
        m_nRefCount.store(count, std::memory_order_relaxed);
    }
    if (count == 0) {
        // The last reference is gone: a plain store parks the count, the decrement
        // that reached 0 having ordered every earlier release before it.
        m_nRefCount.store(0xFFFF, std::memory_order_relaxed);
        delete this;
    }
    return count;
}

MTRefObjectPtr MTRefObject::Self_()
{
    MTRefObjectPtr self;
    self.Attach(this, true);
    return self;
}

MTRefObjectPtrC MTRefObject::Self_() const
{
    MTRefObjectPtrC self;
    self.Attach(this, true);
    return self;
}

ThreadSafeRefObject::~ThreadSafeRefObject() = default;

ThreadSafeRefObjectPtr ThreadSafeRefObject::Self_()
{
    ThreadSafeRefObjectPtr self;
    self.Attach(this, true);
    return self;
}

ThreadSafeRefObjectPtrC ThreadSafeRefObject::Self_() const
{
    ThreadSafeRefObjectPtrC self;
    self.Attach(this, true);
    return self;
}

} // namespace Loomer
