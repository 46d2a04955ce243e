#include "Holdwell_AutoPtr.h"

#include "Holdwell_RefObject.h"

#include <cstring>

namespace Holdwell {
namespace Private {

namespace {

// The held address of a pointer of any class, written as the bits it is made of.
void StoreHeld(void* held, void* target)
{
    std::memcpy(held, &target, sizeof target);
}

// Asks for the object's cache line to be owned by this core before its table is read:
// the count changes in the same line a moment later, and an object shared by threads
// would otherwise move to this core twice, once shared for the table and once owned
// for the count.
// (PREFETCHW; processors without it execute it as no operation.)
inline void OwnLine(const void* object)
{
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(object)));
#else
    __builtin_prefetch(object, 1, 3);
#endif
}

} // namespace

// As AutoPtrChange: the new target gains its reference first when it replaces
// another; then the old one is detached and released, and the new one attached.
void AutoPtrChangeObject_(void* held, void* slot, RefObjectBase* old, void* target, RefObjectBase* object,
                          bool addRef)
{
    if (old)
        OwnLine(old);
    if (object && addRef)
        OwnLine(object);
    const bool early = object && addRef && old;
    if (early)
        object->AddRef_();
    if (old) {
        StoreHeld(held, nullptr);
        old->DetachedFromPointer_(slot);
        old->Release_();
    }
    StoreHeld(held, target);
    if (object) {
        object->AttachedToPointer_(slot);
        if (addRef && !early)
            object->AddRef_();
    }
}

// As AutoPtrPass for a target other than the held one: the source is emptied and
// detached first, then the old target detached and released, then the target attached.
void AutoPtrPassObject_(void* held, void* slot, RefObjectBase* old, void* from, void* fromSlot, void* target,
                        RefObjectBase* object)
{
    if (object) {
        StoreHeld(from, nullptr);
        object->DetachedFromPointer_(fromSlot);
    }
    if (old) {
        StoreHeld(held, nullptr);
        old->DetachedFromPointer_(slot);
        old->Release_();
    }
    StoreHeld(held, target);
    if (object)
        object->AttachedToPointer_(slot);
}

} // namespace Private
} // namespace Holdwell
