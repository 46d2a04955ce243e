// The lock-free look at the factory and guard slots, for the library's own raising
// and SafeExecute_ (Faulter_Errors.cpp); the slots are in Faulter_Factory.cpp.
#pragma once

#include "Faulter_Factory.h"

namespace Faulter::Private {

// The current object of the factory or guard slot for calls made while this lives on
// the calling thread (null if the slot is empty), read without a lock and without a
// new reference: every error raised and every SafeExecute_ reads a slot, on every
// thread, and a shared lock and reference count there made the threads wait for each
// other. Every look after a replacement finds the new object, on every thread; the
// replaced one lives on until each thread that held it has looked again outside any
// other look (or has ended), since a call through it may still be running there.
template <class I>
class Borrowed
{
public:
    Borrowed();
    ~Borrowed();
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    I* Get() const { return m_object; }

private:
    zunt::Pointers::RefPtr<I> m_held; // only when the thread's copy could not be renewed
    I* m_object;
};

extern template class Borrowed<IExceptionFactory>;
extern template class Borrowed<IExceptionGuard>;

} // namespace Faulter::Private
