// MemPtr<T>: a non-owning reference with a null test on access, for back pointers
// such as a node's pointer to its document (they break reference cycles). Access
// through an empty pointer raises "Attempt to dereference null pointer <T*>." (file
// Holdwell_MemPtr).
#pragma once

#include "Holdwell_PtrBase.h"

namespace Holdwell {

template <class T>
class MemPtr : public Private::HeldPtrBase<T, MemPtr<T>>
{
    using Base = Private::HeldPtrBase<T, MemPtr<T>>;
    using Base::m_p;

public:
    MemPtr() noexcept = default;
    MemPtr(std::nullptr_t) noexcept {}
    MemPtr(T* p) noexcept : Base(p) {}
    MemPtr(const MemPtr& other) noexcept : Base(other.Get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    MemPtr(const MemPtr<U>& other) noexcept : Base(other.Get())
    {}
    MemPtr& operator=(const MemPtr& other) noexcept
    {
        m_p = other.Get();
        return *this;
    }

    void Reset() noexcept { m_p = nullptr; }

    T* operator->() const { return &operator*(); }
    T& operator*() const
    {
        if (!m_p)
            Private::NullData<T*>("Holdwell_MemPtr", 163);
        return *m_p;
    }
};

} // namespace Holdwell

namespace Holdwell {

// The same for a pointee that is only read through the pointer.
template <class T>
using MemPtrC = MemPtr<const T>;

} // namespace Holdwell
