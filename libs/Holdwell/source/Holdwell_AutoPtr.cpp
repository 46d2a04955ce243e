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

} // namespace

// As AutoPtrChange: the new target gains its reference first when it replaces
// another; then the old one is detached and released, and the new one attached.
void AutoPtrChangeObject_(void* held, void* slot, RefObjectBase* old, void* target, RefObjectBase* object,
                          bool addRef)
{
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
