// zunt::Pointers::RefPtr: the unchecked counted pointer through which the error
// library and its callers hold the error interfaces.
//
// The target needs nothing but AddRef() and Release(); there is no QueryInterface
// and no null check on access, so the error library depends on no other part of
// the system. Each non-empty pointer owns one reference.
#pragma once

#include <cstddef>
#include <type_traits>

namespace zunt {
namespace Pointers {

template <class I>
class RefPtr
{
public:
    using Interface = I;

    constexpr RefPtr() noexcept = default;
    constexpr RefPtr(std::nullptr_t) noexcept {}

    // Without `addRef` the pointer adopts the caller's reference: a freshly created
    // object (count 1) handed over here is owned by the pointer alone.
    explicit RefPtr(I* p, bool addRef = false) noexcept : m_p(p)
    {
        if (m_p && addRef)
            m_p->AddRef();
    }

    RefPtr(const RefPtr& other) noexcept : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }

    RefPtr(RefPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }

    // From a pointer to another interface: a static conversion where one exists,
    // otherwise a run-time cross-cast of the same object. A failed cast gives an
    // empty pointer and raises nothing.
    template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
    explicit(!std::is_convertible_v<J*, I*>) RefPtr(const RefPtr<J>& other) noexcept : m_p(Cast(other.Get()))
    {
        if (m_p)
            m_p->AddRef();
    }

    ~RefPtr()
    {
        if (m_p)
            m_p->Release();
    }

    // Copy and swap: the new target gains its reference before the old one loses its own.
    RefPtr& operator=(const RefPtr& other) noexcept
    {
        RefPtr(other).Swap(*this);
        return *this;
    }

    RefPtr& operator=(RefPtr&& other) noexcept
    {
        RefPtr(static_cast<RefPtr&&>(other)).Swap(*this);
        return *this;
    }

    template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
    RefPtr& operator=(const RefPtr<J>& other) noexcept
    {
        RefPtr(other).Swap(*this);
        return *this;
    }

    RefPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    void Reset() noexcept { RefPtr().Swap(*this); }

    void Swap(RefPtr& other) noexcept
    {
        I* p = m_p;
        m_p = other.m_p;
        other.m_p = p;
    }

    bool IsNull() const noexcept { return m_p == nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    I* Get() const noexcept { return m_p; }
    I* operator->() const noexcept { return m_p; }
    I& operator*() const noexcept { return *m_p; }

    template <class J>
    bool operator==(const RefPtr<J>& other) const noexcept
    {
        return m_p == other.Get();
    }
    bool operator==(const I* p) const noexcept { return m_p == p; }
    bool operator==(std::nullptr_t) const noexcept { return m_p == nullptr; }

private:
    template <class J>
    static I* Cast(J* p) noexcept
    {
        if constexpr (std::is_convertible_v<J*, I*>)
            return p;
        else
            return dynamic_cast<I*>(p);
    }

    I* m_p = nullptr;
};

} // namespace Pointers
} // namespace zunt
