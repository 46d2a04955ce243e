#include "Holdwell_AutoPtr.h"

#include "Holdwell_RefObject.h"

#include <cstdint>
#include <cstring>

namespace Holdwell {
namespace Private {

// The counting of a RefObject reached at a fixed offset (kPlainCounting): the word is
// changed first, with nothing of the object read before, and only an object that
// asked for its functions (kThroughFunctions in the word the change returns) has the
// change undone and its functions called, in the order of the general routine.
struct PlainCounting
{
    static std::int32_t Word(const RefObject* object)
    {
        return object->m_count.load(std::memory_order_relaxed);
    }
    static bool Called(std::int32_t word) { return word & RefObject::kThroughFunctions; }
    static bool Overrides(std::int32_t word) { return word & RefObject::kOverrides; }

    // Adds the reference in place and returns true, or returns false with the change
    // undone and the word in `word`.
    static bool AddRef(RefObject* object, std::int32_t& word)
    {
        word = object->m_count.fetch_add(1, std::memory_order_relaxed);
        if (!Called(word)) [[likely]]
            return true;
        object->m_count.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }

    static void AddRefCalled(RefObject* object, std::int32_t word)
    {
        if (Overrides(word))
            object->AddRef_();
        else
            object->AddRefCalled_();
    }

    // Detaches and releases: in place, or through the functions. The undone change
    // leaves the count where it was (it lies in m_calledCount), and this pointer's
    // reference keeps the object alive until the functions release it.
    static void Release(RefObject* object, void* slot)
    {
        const std::int32_t word = object->m_count.fetch_sub(1, std::memory_order_acq_rel);
        if (!Called(word)) [[likely]] {
            if (word == 1)
                object->Destroy_();
            return;
        }
        object->m_count.fetch_add(1, std::memory_order_relaxed);
        if (Overrides(word)) {
            object->DetachedFromPointer_(slot);
            object->Release_();
        } else {
            object->ReleaseCalled_();
        }
    }

    static void Attached(RefObject* object, void* slot, std::int32_t word)
    {
        if (Overrides(word))
            object->AttachedToPointer_(slot);
    }
    static void Detached(RefObject* object, void* slot, std::int32_t word)
    {
        if (Overrides(word))
            object->DetachedFromPointer_(slot);
    }

    static void MarkOverrides(RefObject* object) { object->CallCountingOverrides_(); }

#ifndef NDEBUG
    // The address in the table of `object` for RefObject's virtual function `function`
    // (the member pointer holds the entry's offset, as the Itanium C++ ABI lays it out).
    template <class F>
    static const void* TableEntry(const RefObject* object, F RefObject::*function)
    {
        struct
        {
            std::uintptr_t ptr;
            std::ptrdiff_t adj;
        } bits;
        static_assert(sizeof bits == sizeof function);
        std::memcpy(&bits, &function, sizeof bits);
#if defined(__arm__) || defined(__aarch64__)
        const std::uintptr_t offset = bits.ptr;
#else
        const std::uintptr_t offset = bits.ptr - 1;
#endif
        const char* table;
        std::memcpy(&table, static_cast<const void*>(object), sizeof table);
        const void* entry;
        std::memcpy(&entry, table + offset, sizeof entry);
        return entry;
    }

    // An object whose counting the pointers skip must not override what they skip.
    // (RefObject's own functions are out of line, so every table holds one address.)
    static void CheckSkipped(const RefObject* object)
    {
        if (!object || Overrides(Word(object)))
            return;
        // Never destroyed: pointers let go of objects during the exit too.
        static const RefObject* const plain = new RefObject;
        if (TableEntry(object, &RefObject::AddRef_) != TableEntry(plain, &RefObject::AddRef_) ||
            TableEntry(object, &RefObject::Release_) != TableEntry(plain, &RefObject::Release_) ||
            TableEntry(object, &RefObject::AttachedToPointer_) !=
                TableEntry(plain, &RefObject::AttachedToPointer_) ||
            TableEntry(object, &RefObject::DetachedFromPointer_) !=
                TableEntry(plain, &RefObject::DetachedFromPointer_))
            DbgHelpers::ThrowError_UndeclaredOverrides(GetClassName_(object), "Holdwell_AutoPtr", 131);
    }
#else
    static void CheckSkipped(const RefObject*) {}
#endif
};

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

// As AutoPtrChangeObject_, for objects reached at a fixed offset: a reference of an
// object that needs no calls is added or dropped in place, and nothing else happens to
// it (its notifications are RefObject's, which do nothing).
void AutoPtrChangePlain_(void* held, void* slot, RefObject* old, void* target, RefObject* object, bool addRef)
{
    PlainCounting::CheckSkipped(old);
    PlainCounting::CheckSkipped(object);
    const bool early = object && addRef && old;
    std::int32_t word = 0;
    if (early && !PlainCounting::AddRef(object, word))
        PlainCounting::AddRefCalled(object, word);
    if (old) {
        StoreHeld(held, nullptr);
        PlainCounting::Release(old, slot);
    }
    StoreHeld(held, target);
    if (!object)
        return;
    if (addRef && !early) {
        if (PlainCounting::AddRef(object, word))
            return;
        PlainCounting::Attached(object, slot, word);
        PlainCounting::AddRefCalled(object, word);
    } else {
        if (!early)
            word = PlainCounting::Word(object);
        PlainCounting::Attached(object, slot, word);
    }
}

void AutoPtrPassPlain_(void* held, void* slot, RefObject* old, void* from, void* fromSlot, void* target,
                       RefObject* object)
{
    PlainCounting::CheckSkipped(old);
    PlainCounting::CheckSkipped(object);
    const std::int32_t word = object ? PlainCounting::Word(object) : 0;
    if (object) {
        StoreHeld(from, nullptr);
        PlainCounting::Detached(object, fromSlot, word);
    }
    if (old) {
        StoreHeld(held, nullptr);
        PlainCounting::Release(old, slot);
    }
    StoreHeld(held, target);
    if (object)
        PlainCounting::Attached(object, slot, word);
}

void AutoPtrAdoptOverriding_(RefObject* object)
{
    PlainCounting::MarkOverrides(object);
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
