// The counting protocol of the library's small heap objects (iterators, inserters,
// handles): the count starts at 1, the creator's reference, which the first
// Holdwell::RefPtr adopts; it changes only atomically; and it is overwritten with
// 0xFFFF just before the object deletes itself at 0, so that a reference taken and
// dropped during destruction cannot destroy it twice.
#pragma once

#include <Holdwell_RefPtr.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace vosk {
namespace Private {

class InterlockedRefCount
{
public:
    InterlockedRefCount() noexcept = default;
    // A copied object is a new object with its own count; assignment keeps the count.
    InterlockedRefCount(const InterlockedRefCount&) noexcept {}
    InterlockedRefCount& operator=(const InterlockedRefCount&) noexcept { return *this; }

    int Increment() noexcept { return m_nCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The new count; at 0 the count is parked at 0xFFFF and the caller deletes the object.
    int Decrement() noexcept
    {
        const int count = m_nCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            m_nCount.store(0xFFFF, std::memory_order_relaxed);
        return count;
    }
    int Get() const noexcept { return m_nCount.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_nCount{1};
};

// Implements AddRef and Release of every interface in `Interfaces` (each declares
// both first in its table) on one count, and gives the object the virtual destructor
// through which Release deletes it.
template <class... Interfaces>
class CountedT : public Interfaces...
{
public:
    int AddRef() override { return m_nRefCount.Increment(); }
    int Release() override
    {
        const int count = m_nRefCount.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    int GetRefCount() const noexcept { return m_nRefCount.Get(); }

    virtual ~CountedT() = default;

protected:
    CountedT() = default;
    CountedT(const CountedT&) = default;
    CountedT& operator=(const CountedT&) = default;

private:
    InterlockedRefCount m_nRefCount;
};

// A counted pointer whose copies clone its target (Cloner::Clone(target) makes the
// new object), so that copies never share what the pointer holds: the handles'
// rule for their inner iterator or inserter.
template <class I, class Cloner>
class ClonedPtrT
{
public:
    ClonedPtrT() = default;
    explicit ClonedPtrT(Holdwell::RefPtr<I> p) noexcept : m_p(std::move(p)) {}
    ClonedPtrT(const ClonedPtrT& other)
        : m_p(other.m_p.IsNull() ? Holdwell::RefPtr<I>() : Cloner::Clone(*other.m_p))
    {}
    ClonedPtrT(ClonedPtrT&& other) noexcept { m_p.Swap(other.m_p); }
    ClonedPtrT& operator=(const ClonedPtrT& other)
    {
        ClonedPtrT copy(other);
        m_p.Swap(copy.m_p);
        return *this;
    }
    ClonedPtrT& operator=(ClonedPtrT&& other) noexcept
    {
        m_p.Swap(other.m_p);
        return *this;
    }

    bool IsNull() const noexcept { return m_p.IsNull(); }
    I* Get() const noexcept { return m_p.Get(); }
    I* operator->() const noexcept { return m_p.Get(); }

private:
    Holdwell::RefPtr<I> m_p;
};

} // namespace Private
} // namespace vosk
