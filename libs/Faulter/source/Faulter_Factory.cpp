// The slots alone: what fills them and raises through them is in Faulter_Errors.cpp,
// which calls into this file and never the other way.
#include "Faulter_Borrowed.h"

#include <atomic>
#include <mutex>

namespace Faulter {
namespace {

// How many borrowed looks at a slot the calling thread holds (see Borrowed).
thread_local int t_borrowing = 0;

// A thread's copy of a slot's object and the slot's generation it was taken at. Once
// the thread's copies are destroyed (at its end, before the program's static objects
// on the main thread) the slot is read under its lock again.
template <class I>
struct ThreadCopy
{
    ThreadCopy() = default;
    ~ThreadCopy()
    {
        gone = true;
        object.Reset();
    }
    ThreadCopy(const ThreadCopy&) = delete;
    ThreadCopy& operator=(const ThreadCopy&) = delete;

    unsigned generation = 0;
    bool gone = false;
    zunt::Pointers::RefPtr<I> object;
};

// One process-wide slot. Reading copies the pointer and adds its reference under
// the lock, so a concurrent replacement can never release the object between the
// two steps; the replaced object is released after the lock is left, since its
// destruction may run arbitrary code (even read this slot).
//
// The library's unload (an object in Faulter_Errors.cpp, beside the defaults it
// installs at load) empties every slot. The two files' objects are made in the order
// the files are linked and destroyed in reverse, so the unload may run after the slots'
// destructors: a slot therefore never destroys what it holds and stays usable until
// the process ends.
template <class I>
class Slot
{
public:
    constexpr Slot() : m_object() {}
    ~Slot() {}

    zunt::Pointers::RefPtr<I> Get()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_object;
    }

    // The object for a call on the calling thread, without a lock or a new reference
    // while the slot keeps the generation of the thread's copy. The copy's reference
    // keeps the object alive however the slot is replaced meanwhile; the copy is
    // renewed only when the thread borrows nothing else, since a renewal may release
    // an object that an outer call on the thread is running in. A stale copy inside
    // such a call gives way to a reference taken under the lock into `held`.
    I* Borrow(ThreadCopy<I>& copy, zunt::Pointers::RefPtr<I>& held)
    {
        if (copy.generation == m_generation.load(std::memory_order_acquire) && !copy.gone)
            return copy.object.Get();
        if (t_borrowing > 0 || copy.gone) {
            held = Get();
            return held.Get();
        }
        zunt::Pointers::RefPtr<I> renewed;
        unsigned generation = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            renewed = m_object;
            generation = m_generation.load(std::memory_order_relaxed);
        }
        // The replaced copy is released after the copy is whole again: its
        // destruction may run arbitrary code, this slot's reading included.
        copy.object.Swap(renewed);
        copy.generation = generation;
        return copy.object.Get();
    }

    // Installs `object` and returns the previous one.
    zunt::Pointers::RefPtr<I> Exchange(zunt::Pointers::RefPtr<I> object)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_object.Swap(object);
            m_generation.fetch_add(1, std::memory_order_release);
        }
        return object;
    }

private:
    std::mutex m_lock;
    // Changed with every Exchange, under the lock; a thread's copy of generation 0
    // stands for the empty slot of before the first Exchange.
    std::atomic<unsigned> m_generation{0};
    union
    {
        zunt::Pointers::RefPtr<I> m_object;
    };
};

constinit Slot<IExceptionFactory> g_factorySlot;
constinit Slot<IExceptionGuard> g_guardSlot;
constinit Slot<IErrorLogger> g_loggerSlot;

thread_local ThreadCopy<IExceptionFactory> t_factory;
thread_local ThreadCopy<IExceptionGuard> t_guard;

Slot<IExceptionFactory>& SlotOf(IExceptionFactory*)
{
    return g_factorySlot;
}

Slot<IExceptionGuard>& SlotOf(IExceptionGuard*)
{
    return g_guardSlot;
}

ThreadCopy<IExceptionFactory>& CopyOf(IExceptionFactory*)
{
    return t_factory;
}

ThreadCopy<IExceptionGuard>& CopyOf(IExceptionGuard*)
{
    return t_guard;
}

} // namespace

namespace Private {

template <class I>
Borrowed<I>::Borrowed()
    : m_object(SlotOf(static_cast<I*>(nullptr)).Borrow(CopyOf(static_cast<I*>(nullptr)), m_held))
{
    ++t_borrowing;
}

template <class I>
Borrowed<I>::~Borrowed()
{
    --t_borrowing;
}

template class Borrowed<IExceptionFactory>;
template class Borrowed<IExceptionGuard>;

} // namespace Private

ExceptionFactoryPtr GetExceptionFactory()
{
    return g_factorySlot.Get();
}

ExceptionGuardPtr GetExceptionGuard()
{
    return g_guardSlot.Get();
}

ErrorLoggerPtr GetErrorLogger()
{
    return g_loggerSlot.Get();
}

void SetExceptionFactory(ExceptionFactoryPtr factory)
{
    g_factorySlot.Exchange(static_cast<ExceptionFactoryPtr&&>(factory));
}

void SetExceptionGuard(ExceptionGuardPtr guard)
{
    g_guardSlot.Exchange(static_cast<ExceptionGuardPtr&&>(guard));
}

ErrorLoggerPtr SetErrorLogger(ErrorLoggerPtr logger)
{
    return g_loggerSlot.Exchange(static_cast<ErrorLoggerPtr&&>(logger));
}

} // namespace Faulter
