#include "Holdwell_RefObject.h"

namespace Holdwell {

// The word is changed first: an object whose count lies in m_calledCount only sees its
// counting word pass through kThroughFunctions + 1 and back.
int RefObject::AddRef_()
{
    const std::int32_t word = m_count.fetch_add(1, std::memory_order_relaxed);
    if (!(word & kThroughFunctions)) [[likely]]
        return word + 1;
    m_count.fetch_sub(1, std::memory_order_relaxed);
    return AddRefCalled_();
}

int RefObject::AddRefCalled_()
{
    return m_calledCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int RefObject::GetRefCount_() const
{
    const std::int32_t word = m_count.load(std::memory_order_relaxed);
    return (word & kThroughFunctions) ? m_calledCount.load(std::memory_order_relaxed) : word;
}

int RefObject::Release_()
{
    if (m_throughFunctions)
        return ReleaseCalled_();
    const int count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        Destroy_();
    return count;
}

int RefObject::ReleaseCalled_()
{
    if (m_beforeRelease)
        return ReleaseWithHook_();
    const int count = m_calledCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        Destroy_();
    return count;
}

int RefObject::ReleaseWithHook_()
{
    if (m_releaseDepth.load(std::memory_order_acquire) != 0)
        return m_calledCount.fetch_sub(1, std::memory_order_acq_rel) - 1; // nested: never destroys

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
    const int count = m_calledCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        Destroy_();
    return count;
}

void RefObject::AttachedToPointer_(void*) {}

void RefObject::DetachedFromPointer_(void*) {}

// Only the constructors call this, before any other thread can reach the object: the
// count moves to m_calledCount, and the word keeps the kinds.
void RefObject::CountThroughFunctions_(std::int32_t kind)
{
    std::int32_t word = m_count.load(std::memory_order_relaxed);
    if (!(word & kThroughFunctions)) {
        m_calledCount.store(word, std::memory_order_relaxed);
        word = kThroughFunctions | kSpare;
    }
    m_count.store(word | kind, std::memory_order_relaxed);
    m_throughFunctions = true;
}

void RefObject::CallBeforeRelease_()
{
    m_beforeRelease = true;
    CountThroughFunctions_(kHook);
}

void RefObject::CallCountingOverrides_()
{
    CountThroughFunctions_(kOverrides);
}

// No one else holds it now. References the destructor takes and drops only count.
void RefObject::Destroy_()
{
    if (m_throughFunctions)
        m_calledCount.store(0xFFFF, std::memory_order_relaxed);
    else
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
