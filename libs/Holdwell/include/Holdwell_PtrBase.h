// What the counted smart pointers share: the held address and its counting, and the
// out-of-line error paths that name the types involved.
//
// Every pointer holds just the address of its target; an empty pointer holds null.
// The checks cost one comparison on each access; the error paths build the readable
// type names only when they fire.
#pragma once

#include "Holdwell_Errors.h"

#include <platform/typename.h>

#include <cstddef>
#include <type_traits>

namespace Holdwell {
namespace Private {

template <class P>
std::remove_const_t<P>* Mutable(P* p)
{
    return const_cast<std::remove_const_t<P>*>(p);
}

// Raises the null-data error naming the type `Named`.
template <class Named>
[[noreturn, gnu::noinline, gnu::cold]] void NullData(const char* file, int line)
{
    ThrowError_NullData_(platform::TypeName<Named>().c_str(), file, line);
}

// Raises the invalid-cast error naming the two pointer classes.
template <class From, class To>
[[noreturn, gnu::noinline, gnu::cold]] void InvalidCast(const char* file, int line)
{
    ThrowError_InvalidCast_(platform::TypeName<From>().c_str(), platform::TypeName<To>().c_str(), file, line);
}

// Counting through AddRef()/Release() of the target, whatever its constness.
struct AddRefReleaseOps
{
    template <class P>
    static void AddRef(P* p)
    {
        Mutable(p)->AddRef();
    }
    template <class P>
    static void Release(P* p)
    {
        Mutable(p)->Release();
    }
};

// What every pointer template shares: the held address, its tests and comparisons,
// and Swap (which exchanges the addresses and changes no count). `Derived` is the
// pointer class itself.
template <class P, class Derived>
class HeldPtrBase
{
public:
    P* Get() const noexcept { return m_p; }
    bool IsNull() const noexcept { return m_p == nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    void Swap(Derived& other) noexcept
    {
        HeldPtrBase& base = other;
        P* p = m_p;
        m_p = base.m_p;
        base.m_p = p;
    }

    template <class Q>
    bool operator==(Q* p) const noexcept
    {
        return m_p == p;
    }
    bool operator==(std::nullptr_t) const noexcept { return m_p == nullptr; }
    template <class Q, class D>
    bool operator==(const HeldPtrBase<Q, D>& other) const noexcept
    {
        return m_p == other.Get();
    }

protected:
    HeldPtrBase() noexcept = default;
    explicit HeldPtrBase(P* p) noexcept : m_p(p) {}
    ~HeldPtrBase() = default;
    HeldPtrBase(const HeldPtrBase&) = delete;
    HeldPtrBase& operator=(const HeldPtrBase&) = delete;

    P* m_p = nullptr;
};

// The common part of CoPtr, RefPtr and their const forms. `Derived` is the pointer
// class itself; each non-empty pointer owns one reference.
template <class P, class Derived, class Ops = AddRefReleaseOps>
class CountedPtrBase : public HeldPtrBase<P, Derived>
{
    using Held = HeldPtrBase<P, Derived>;

public:
    // Nothing happens for the current target. Otherwise the new target gains its
    // reference (with `addRef`) before the old one loses its own, so that releasing an
    // object that holds the only other reference to the new one cannot destroy it.
    void Attach(P* p, bool addRef)
    {
        if (p == this->m_p)
            return;
        if (p && addRef)
            Ops::AddRef(p);
        P* old = this->m_p;
        this->m_p = p;
        if (old)
            Ops::Release(old);
    }

    void Reset() noexcept { Attach(nullptr, false); }
    // Hands the target and its reference to the caller; the pointer is left empty.
    [[nodiscard]] P* Detach() noexcept
    {
        P* p = this->m_p;
        this->m_p = nullptr;
        return p;
    }

protected:
    CountedPtrBase() noexcept = default;
    CountedPtrBase(P* p, bool addRef) noexcept : Held(p)
    {
        if (p && addRef)
            Ops::AddRef(p);
    }
    ~CountedPtrBase()
    {
        if (this->m_p)
            Ops::Release(this->m_p);
    }

    // Copy and swap: `other` is already a new pointer with its own reference.
    Derived& Assign(Derived other) noexcept
    {
        other.Swap(static_cast<Derived&>(*this));
        return static_cast<Derived&>(*this);
    }
};

} // namespace Private
} // namespace Holdwell
