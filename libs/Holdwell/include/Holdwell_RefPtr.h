// RefPtr<T> and RefPtrC<T>: counted pointers to objects with AddRef() and Release()
// first in their table (RefCounted descendants, and the iterators, inserters and
// values of the container libraries).
//
// Conversion to another target type is a run-time cast of the same object; a null
// result from a non-empty source raises "Could not cast from ...". Access through an
// empty pointer raises "Attempt to dereference null pointer <T*>.". Both name the
// file Holdwell_RefPtr and the line of the check.
#pragma once

#include "Holdwell_PtrBase.h"

namespace Holdwell {

namespace Private {

// The target of a conversion between RefPtrs: a static conversion where one exists,
// else a dynamic cast that must succeed. The result carries its own reference.
template <class To, class Target, class From, class Source>
Target* RefCastFor(Source* source, const char* file, int line)
{
    if (!source)
        return nullptr;
    Target* target;
    if constexpr (std::is_convertible_v<Source*, Target*>)
        target = source;
    else
        target = dynamic_cast<Target*>(source);
    if (!target)
        InvalidCast<From, To>(file, line);
    Mutable(target)->AddRef();
    return target;
}

} // namespace Private

template <class T>
class RefPtr : public Private::CountedPtrBase<T, RefPtr<T>>
{
    using Base = Private::CountedPtrBase<T, RefPtr<T>>;

public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    // Without `addRef` the pointer adopts the caller's reference: a freshly created
    // object (count 1) is then owned by the pointer alone.
    explicit RefPtr(T* p, bool addRef = false) noexcept : Base(p, addRef) {}
    RefPtr(const RefPtr& other) noexcept : Base(other.Get(), true) {}
    RefPtr(RefPtr&& other) noexcept { this->Swap(other); }

    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    explicit(!std::is_convertible_v<U*, T*>) RefPtr(const RefPtr<U>& other)
        : Base(Private::RefCastFor<RefPtr, T, RefPtr<U>>(other.Get(), "Holdwell_RefPtr", 788), false)
    {}

    RefPtr& operator=(const RefPtr& other) noexcept { return this->Assign(RefPtr(other)); }
    RefPtr& operator=(RefPtr&& other) noexcept { return this->Assign(RefPtr(static_cast<RefPtr&&>(other))); }
    template <class U>
    RefPtr& operator=(const RefPtr<U>& other)
    {
        return this->Assign(RefPtr(other));
    }
    RefPtr& operator=(std::nullptr_t) noexcept
    {
        this->Reset();
        return *this;
    }

    T* operator->() const
    {
        if (!this->m_p)
            Private::NullData<T*>("Holdwell_RefPtr", 105);
        return this->m_p;
    }
    T& operator*() const
    {
        if (!this->m_p)
            Private::NullData<T*>("Holdwell_RefPtr", 121);
        return *this->m_p;
    }
};

template <class T>
class RefPtrC : public Private::CountedPtrBase<const T, RefPtrC<T>>
{
    using Base = Private::CountedPtrBase<const T, RefPtrC<T>>;

public:
    RefPtrC() noexcept = default;
    RefPtrC(std::nullptr_t) noexcept {}
    explicit RefPtrC(const T* p, bool addRef = false) noexcept : Base(p, addRef) {}
    RefPtrC(const RefPtrC& other) noexcept : Base(other.Get(), true) {}
    RefPtrC(RefPtrC&& other) noexcept { this->Swap(other); }
    RefPtrC(const RefPtr<T>& other) noexcept : Base(other.Get(), true) {}

    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    explicit(!std::is_convertible_v<U*, T*>) RefPtrC(const RefPtrC<U>& other)
        : Base(Private::RefCastFor<RefPtrC, const T, RefPtrC<U>>(other.Get(), "Holdwell_RefPtr", 788), false)
    {}
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    explicit(!std::is_convertible_v<U*, T*>) RefPtrC(const RefPtr<U>& other)
        : Base(Private::RefCastFor<RefPtrC, const T, RefPtr<U>>(other.Get(), "Holdwell_RefPtr", 788), false)
    {}

    RefPtrC& operator=(const RefPtrC& other) noexcept { return this->Assign(RefPtrC(other)); }
    RefPtrC& operator=(RefPtrC&& other) noexcept
    {
        return this->Assign(RefPtrC(static_cast<RefPtrC&&>(other)));
    }
    template <class Other>
    RefPtrC& operator=(const Other& other)
    {
        return this->Assign(RefPtrC(other));
    }
    RefPtrC& operator=(std::nullptr_t) noexcept
    {
        this->Reset();
        return *this;
    }

    const T* operator->() const
    {
        if (!this->m_p)
            Private::NullData<const T*>("Holdwell_RefPtr", 515);
        return this->m_p;
    }
    const T& operator*() const
    {
        if (!this->m_p)
            Private::NullData<const T*>("Holdwell_RefPtr", 523);
        return *this->m_p;
    }
};

} // namespace Holdwell
