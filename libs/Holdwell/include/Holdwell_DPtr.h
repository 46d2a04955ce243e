// DPtr<T, Traits>: the sole owner of an object, deleted through its traits
// (DefaultDeleteTraits: delete; ArrayDeleteTraits: delete[]; DeleteFunc: a function). Access through an empty
// pointer raises "Attempt to dereference null pointer <T*>." (file Holdwell_DPtr).
#pragma once

#include "Holdwell_PtrBase.h"

namespace Holdwell {

template <class T>
struct DefaultDeleteTraits
{
    static void Delete(T* p) { delete p; }
};

template <class T>
struct ArrayDeleteTraits
{
    static void Delete(T* p) { delete[] p; }
};

// Deletes through a function of the library that made the object, so that a holder in
// another library frees it where it was allocated.
template <class T, void (*Func)(const T*)>
struct DeleteFunc
{
    static void Delete(T* p) { Func(p); }
};

template <class T, class Traits = DefaultDeleteTraits<T>>
class DPtr : public Private::HeldPtrBase<T, DPtr<T, Traits>>
{
    using Base = Private::HeldPtrBase<T, DPtr<T, Traits>>;
    using Base::m_p;

public:
    DPtr() noexcept = default;
    DPtr(std::nullptr_t) noexcept {}
    explicit DPtr(T* p) noexcept : Base(p) {}
    DPtr(DPtr&& other) noexcept { this->Swap(other); }
    DPtr(const DPtr&) = delete;
    DPtr& operator=(const DPtr&) = delete;
    ~DPtr()
    {
        if (m_p)
            Traits::Delete(m_p);
    }

    DPtr& operator=(DPtr&& other) noexcept
    {
        DPtr(static_cast<DPtr&&>(other)).Swap(*this);
        return *this;
    }

    // The old object is deleted after the pointer no longer refers to it.
    void Reset() noexcept { DPtr().Swap(*this); }
    void Reset(T* p) noexcept { DPtr(p).Swap(*this); }
    // Gives up ownership without deleting.
    T* Detach() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

    T* operator->() const
    {
        if (!m_p)
            Private::NullData<T*>("Holdwell_DPtr", 65);
        return m_p;
    }
    T& operator*() const
    {
        if (!m_p)
            Private::NullData<T*>("Holdwell_DPtr", 81);
        return *m_p;
    }
};

} // namespace Holdwell
