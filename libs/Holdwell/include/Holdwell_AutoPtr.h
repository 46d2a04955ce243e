// AutoPtr<T> and AutoPtrC<T>: owning pointers to RefObject descendants that tell the
// object whenever a pointer attaches to it or lets it go.
//
// A raw pointer is adopted (its creator's reference taken over) only while nothing
// else holds the object; an object already shared is passed between AutoPtrs or
// obtained through Self_(). A destroyed AutoPtr is left holding the all-ones address
// so that a use after destruction fails at a recognisable address; access tests only
// for null. The checks are assertions with the file Holdwell_AutoPtr.
#pragma once

#include "Holdwell_PtrBase.h"

#include <cstdint>
#include <type_traits>

namespace Holdwell {

class RefObjectBase;
class RefObject;

namespace Private {

// The changes of AutoPtrChange and AutoPtrPass for a target of the counting protocol
// (Holdwell_RefObject.h), one routine for every target class, so that the pointers of
// all classes run the same few lines of code: `held` and `from` are the addresses of
// the held addresses, whose bits the routine writes where the change takes them; each
// target comes with its protocol object, null for no target.
void AutoPtrChangeObject_(void* held, void* slot, RefObjectBase* old, void* target, RefObjectBase* object,
                          bool addRef);
void AutoPtrPassObject_(void* held, void* slot, RefObjectBase* old, void* from, void* fromSlot, void* target,
                        RefObjectBase* object);

// A class whose counting functions (AddRef_, Release_, AttachedToPointer_,
// DetachedFromPointer_) are final names itself FinalCountingProtocol: its pointers then
// call those functions directly, and the empty notifications vanish, instead of going
// through the object's table from the shared routine.
template <class P>
inline constexpr bool kFinalCounting = requires
{
    typename P::FinalCountingProtocol;
};

template <class P>
inline constexpr bool kCountedObject =
    std::is_convertible_v<P*, const RefObjectBase*> && !kFinalCounting<std::remove_const_t<P>>;

// A class that has RefObject as a non-virtual base, at an offset its type fixes, and
// shows no override of a counting function or a notification: its pointers change the
// count in place (AutoPtrChangePlain_, AutoPtrPassPlain_) and call the functions only
// for an object that asked for them (see RefObject).
template <class P>
inline constexpr bool kShowsPlainFunctions = requires
{
    requires std::is_same_v<decltype(&P::AddRef_), int (RefObject::*)()>;
    requires std::is_same_v<decltype(&P::Release_), int (RefObject::*)()>;
    requires std::is_same_v<decltype(&P::AttachedToPointer_), void (RefObject::*)(void*)>;
    requires std::is_same_v<decltype(&P::DetachedFromPointer_), void (RefObject::*)(void*)>;
};
template <class P>
inline constexpr bool kPlainCounting = kShowsPlainFunctions<P>&& requires(RefObject* object)
{
    static_cast<P*>(object); // only through a non-virtual base
};

void AutoPtrChangePlain_(void* held, void* slot, RefObject* old, void* target, RefObject* object,
                         bool addRef);
void AutoPtrPassPlain_(void* held, void* slot, RefObject* old, void* from, void* fromSlot, void* target,
                       RefObject* object);

template <class P>
RefObject* PlainOf(P* p)
{
    return Mutable(p); // a fixed offset; null stays null
}

template <class P>
void* HeldBits(P* p)
{
    return const_cast<void*>(static_cast<const void*>(p));
}
template <class P>
RefObjectBase* ProtocolOf(P* p)
{
    return Mutable(p); // null stays null
}

// The attach and detach routine behind construction, assignment, reset and
// destruction of both forms. `slot` is the address of the pointer itself. The old
// target is detached and released, then the new one attached and, with `addRef`,
// given a reference.
//
// When one target replaces another, the new target gains its reference first: in
// `p = p->next` the release of the old object can destroy the only other holder of
// the next one. The notifications keep their order (detach from the old target, its
// release, attach to the new one).
//
// AutoPtrChange does the work, out of line, for a target other than the held one;
// what is inlined at every pointer is the test that leaves a pointer as it is (an
// empty one emptied, a target set again), which is all that happens at the end of
// most moved-from or never-filled pointers.
template <class P>
[[gnu::noinline]] void AutoPtrChange(P*& held, void* slot, P* target, bool addRef)
{
    static_assert(sizeof(P*) == sizeof(void*));
    if constexpr (kPlainCounting<std::remove_const_t<P>>) {
        AutoPtrChangePlain_(&held, slot, PlainOf(held), HeldBits(target), PlainOf(target), addRef);
    } else if constexpr (kCountedObject<P>) {
        AutoPtrChangeObject_(&held, slot, ProtocolOf(held), HeldBits(target), ProtocolOf(target), addRef);
    } else {
        const bool early = target && addRef && held;
        if (early)
            Mutable(target)->AddRef_();
        if (P* old = held) {
            held = nullptr;
            Mutable(old)->DetachedFromPointer_(slot);
            Mutable(old)->Release_();
        }
        held = target;
        if (target) {
            Mutable(target)->AttachedToPointer_(slot);
            if (addRef && !early)
                Mutable(target)->AddRef_();
        }
    }
}

template <class P>
inline void AutoPtrSet(P*& held, void* slot, P* target, bool addRef)
{
    if (target != held)
        AutoPtrChange(held, slot, target, addRef);
}

// A move: the target passes from the pointer at `fromSlot` to the one at `slot` with
// the reference it had, so no count changes. Notifications: the target is detached
// from the source first, then the old target detached and released, then the target
// attached. The source is emptied before the old target goes, so that releasing the
// old target (which may own the source) leaves the moved target alone.
template <class P, class Q>
[[gnu::noinline]] void AutoPtrPass(P*& held, void* slot, Q*& from, void* fromSlot)
{
    Q* target = from;
    if (target == held) {
        if (target && fromSlot != slot) // two pointers to one object: the source's reference goes
            AutoPtrSet<Q>(from, fromSlot, nullptr, false);
        return;
    }
    if constexpr (kPlainCounting<std::remove_const_t<P>> && kPlainCounting<std::remove_const_t<Q>>) {
        static_assert(sizeof(P*) == sizeof(void*) && sizeof(Q*) == sizeof(void*));
        P* converted = target;
        AutoPtrPassPlain_(&held, slot, PlainOf(held), &from, fromSlot, HeldBits(converted), PlainOf(target));
    } else if constexpr (kCountedObject<P> && kCountedObject<Q>) {
        static_assert(sizeof(P*) == sizeof(void*) && sizeof(Q*) == sizeof(void*));
        P* converted = target;
        AutoPtrPassObject_(&held, slot, ProtocolOf(held), &from, fromSlot, HeldBits(converted),
                           ProtocolOf(target));
    } else {
        if (target) {
            from = nullptr;
            Mutable(target)->DetachedFromPointer_(fromSlot);
        }
        if (P* old = held) {
            held = nullptr;
            Mutable(old)->DetachedFromPointer_(slot);
            Mutable(old)->Release_();
        }
        held = target;
        if (target)
            Mutable(target)->AttachedToPointer_(slot);
    }
}

// Moving an empty pointer into an empty one changes nothing and is decided inline.
template <class P, class Q>
inline void AutoPtrMove(P*& held, void* slot, Q*& from, void* fromSlot)
{
    if (from || held)
        AutoPtrPass(held, slot, from, fromSlot);
}

// Marks an object whose class overrides counting functions or notifications, as its
// constructor may have done (RefObject::CallCountingOverrides_).
void AutoPtrAdoptOverriding_(RefObject* object);

// Adoption of a raw pointer: refused while the object is held elsewhere. A RefObject
// whose pointer class shows overrides is marked for them, so that pointers of its base
// classes call them too.
template <class PointerClass, class P>
void AutoPtrAdopt(P*& held, void* slot, P* target, int line)
{
    if (!target)
        return;
    if (target->GetRefCount_() > 1 || target->GetPointerCount_() > 0)
        DbgHelpers::ThrowError_AttachReferenced(
            GetClassName_(target), platform::TypeName<PointerClass>().c_str(), "Holdwell_AutoPtr", line);
    using Class = std::remove_const_t<P>;
    if constexpr (std::is_base_of_v<RefObject, Class> && !kShowsPlainFunctions<Class> &&
                  !kFinalCounting<Class>)
        AutoPtrAdoptOverriding_(Mutable(target));
    held = target;
    Mutable(target)->AttachedToPointer_(slot);
}

// The target of a conversion between AutoPtrs: a static conversion where one exists,
// else a dynamic cast that must succeed.
template <class To, class Target, class From, class Source>
Target* AutoCastFor(Source* source)
{
    if (!source)
        return nullptr;
    if constexpr (std::is_convertible_v<Source*, Target*>) {
        return source;
    } else {
        Target* target = dynamic_cast<Target*>(source);
        if (!target)
            __ThrowError_InvalidCast(platform::TypeName<From>().c_str(), platform::TypeName<To>().c_str(),
                                     "Holdwell_AutoPtr", 1023);
        return target;
    }
}

template <class PointerClass>
[[noreturn, gnu::noinline, gnu::cold]] void AutoPtrNullData(int line)
{
    DbgHelpers::ThrowError_NullData(platform::TypeName<PointerClass>().c_str(), "Holdwell_AutoPtr", line);
}

// Leaves the all-ones address in a destroyed pointer. The store is volatile so that
// it is not dropped as a dead store at the end of the pointer's life.
template <class P>
void MarkDestroyed(P*& held)
{
    static_cast<P* volatile&>(held) = reinterpret_cast<P*>(~std::uintptr_t(0));
}

} // namespace Private

template <class T>
class AutoPtr : public Private::HeldPtrBase<T, AutoPtr<T>>
{
    using Private::HeldPtrBase<T, AutoPtr<T>>::m_p;
    template <class>
    friend class AutoPtrC; // moves the target out of an AutoPtr

public:
    AutoPtr() noexcept = default;
    AutoPtr(std::nullptr_t) noexcept {}
    explicit AutoPtr(T* p) { Private::AutoPtrAdopt<AutoPtr>(m_p, this, p, 67); }
    AutoPtr(const AutoPtr& other) : Private::HeldPtrBase<T, AutoPtr<T>>()
    {
        Private::AutoPtrSet(m_p, this, other.m_p, true);
    }
    // Takes over the source's target and its reference; the source is left empty.
    AutoPtr(AutoPtr&& other) noexcept : Private::HeldPtrBase<T, AutoPtr<T>>()
    {
        Private::AutoPtrMove(m_p, this, other.m_p, &other);
    }

    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    explicit(!std::is_convertible_v<U*, T*>) AutoPtr(const AutoPtr<U>& other)
    {
        Private::AutoPtrSet(m_p, this, Private::AutoCastFor<AutoPtr, T, AutoPtr<U>>(other.Get()), true);
    }

    ~AutoPtr()
    {
        Private::AutoPtrSet<T>(m_p, this, nullptr, false);
        Private::MarkDestroyed(m_p);
    }

    AutoPtr& operator=(const AutoPtr& other)
    {
        Private::AutoPtrSet(m_p, this, other.m_p, true);
        return *this;
    }
    AutoPtr& operator=(AutoPtr&& other) noexcept
    {
        Private::AutoPtrMove(m_p, this, other.m_p, &other);
        return *this;
    }
    // Converts into a temporary, which is then swapped in.
    template <class U>
    AutoPtr& operator=(const AutoPtr<U>& other)
    {
        AutoPtr converted(other);
        this->Swap(converted);
        return *this;
    }
    AutoPtr& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    // Nothing happens for the current target; otherwise the old target is let go and
    // the new one attached, with a new reference when `addRef` is set.
    void Attach(T* p, bool addRef) { Private::AutoPtrSet(m_p, this, p, addRef); }
    void Reset() { Private::AutoPtrSet<T>(m_p, this, nullptr, false); }
    // Swap (from the base) exchanges the held pointers: no count changes and no
    // notifications.

    T* operator->() const
    {
        if (!m_p)
            Private::AutoPtrNullData<AutoPtr>(170);
        return m_p;
    }
    T& operator*() const
    {
        if (!m_p)
            Private::AutoPtrNullData<AutoPtr>(162);
        return *m_p;
    }
};

template <class T>
class AutoPtrC : public Private::HeldPtrBase<const T, AutoPtrC<T>>
{
    using Private::HeldPtrBase<const T, AutoPtrC<T>>::m_p;

public:
    AutoPtrC() noexcept = default;
    AutoPtrC(std::nullptr_t) noexcept {}
    explicit AutoPtrC(const T* p) { Private::AutoPtrAdopt<AutoPtrC>(m_p, this, p, 575); }
    AutoPtrC(const AutoPtrC& other) : Private::HeldPtrBase<const T, AutoPtrC<T>>()
    {
        Private::AutoPtrSet(m_p, this, other.m_p, true);
    }
    AutoPtrC(AutoPtrC&& other) noexcept : Private::HeldPtrBase<const T, AutoPtrC<T>>()
    {
        Private::AutoPtrMove(m_p, this, other.m_p, &other);
    }
    AutoPtrC(const AutoPtr<T>& other) { Private::AutoPtrSet<const T>(m_p, this, other.Get(), true); }
    AutoPtrC(AutoPtr<T>&& other) noexcept { Private::AutoPtrMove(m_p, this, other.m_p, &other); }

    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    explicit(!std::is_convertible_v<U*, T*>) AutoPtrC(const AutoPtrC<U>& other)
    {
        Private::AutoPtrSet(m_p, this, Private::AutoCastFor<AutoPtrC, const T, AutoPtrC<U>>(other.Get()),
                            true);
    }
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    explicit(!std::is_convertible_v<U*, T*>) AutoPtrC(const AutoPtr<U>& other)
    {
        Private::AutoPtrSet(m_p, this, Private::AutoCastFor<AutoPtrC, const T, AutoPtr<U>>(other.Get()),
                            true);
    }

    ~AutoPtrC()
    {
        Private::AutoPtrSet<const T>(m_p, this, nullptr, false);
        Private::MarkDestroyed(m_p);
    }

    AutoPtrC& operator=(const AutoPtrC& other)
    {
        Private::AutoPtrSet(m_p, this, other.m_p, true);
        return *this;
    }
    AutoPtrC& operator=(AutoPtrC&& other) noexcept
    {
        Private::AutoPtrMove(m_p, this, other.m_p, &other);
        return *this;
    }
    AutoPtrC& operator=(const AutoPtr<T>& other)
    {
        Private::AutoPtrSet<const T>(m_p, this, other.Get(), true);
        return *this;
    }
    AutoPtrC& operator=(AutoPtr<T>&& other) noexcept
    {
        Private::AutoPtrMove(m_p, this, other.m_p, &other);
        return *this;
    }
    template <class Other>
    AutoPtrC& operator=(const Other& other)
    {
        AutoPtrC converted(other);
        this->Swap(converted);
        return *this;
    }
    AutoPtrC& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    void Attach(const T* p, bool addRef) { Private::AutoPtrSet(m_p, this, p, addRef); }
    void Reset() { Private::AutoPtrSet<const T>(m_p, this, nullptr, false); }

    const T* operator->() const
    {
        if (!m_p)
            Private::AutoPtrNullData<AutoPtrC>(657);
        return m_p;
    }
    const T& operator*() const
    {
        if (!m_p)
            Private::AutoPtrNullData<AutoPtrC>(649);
        return *m_p;
    }
};

} // namespace Holdwell
