// The slots alone: what fills them and raises through them is in Faulter_Errors.cpp,
// which calls into this file and never the other way.
#include "Faulter_Factory.h"

#include <mutex>

namespace Faulter {
namespace {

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

    // Installs `object` and returns the previous one.
    zunt::Pointers::RefPtr<I> Exchange(zunt::Pointers::RefPtr<I> object)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_object.Swap(object);
        }
        return object;
    }

private:
    std::mutex m_lock;
    union
    {
        zunt::Pointers::RefPtr<I> m_object;
    };
};

constinit Slot<IExceptionFactory> g_factorySlot;
constinit Slot<IExceptionGuard> g_guardSlot;
constinit Slot<IErrorLogger> g_loggerSlot;

} // namespace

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
