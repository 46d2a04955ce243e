// CoPtr<I> and CoPtrC<I>: counted pointers to COM-style interfaces.
//
// The interface has QueryInterface, AddRef and Release first in its table and an
// identifier given by uuidT<I>::uuid() (platform/com.h). Conversion to another
// interface asks the object with QueryInterface; a refusal raises "Could not cast
// from <source pointer class> to <target pointer class>". Access through an empty
// pointer raises "Attempt to dereference null pointer <I*>.". Both errors name
// the file Holdwell_CoPtr and the line of the check.
#pragma once

#include "Holdwell_PtrBase.h"

#include <platform/com.h>

namespace Holdwell {

template <class I>
class CoPtr;
template <class I>
class CoPtrC;

namespace Private {

// The target interface of a conversion from any COM pointer: a static conversion
// where one exists, else QueryInterface. The result carries its own reference.
template <class To, class Target, class From, class Source>
Target* QueryInterfaceFor(Source* source, int line)
{
    if (!source)
        return nullptr;
    if constexpr (std::is_convertible_v<Source*, Target*>) {
        Mutable(source)->AddRef();
        return source;
    } else {
        void* object = nullptr;
        if (Mutable(source)->QueryInterface(uuidT<std::remove_const_t<Target>>::uuid(), &object) < 0 ||
            !object)
            InvalidCast<From, To>("Holdwell_CoPtr", line);
        return static_cast<Target*>(object);
    }
}

} // namespace Private

template <class I>
class CoPtr : public Private::CountedPtrBase<I, CoPtr<I>>
{
    using Base = Private::CountedPtrBase<I, CoPtr<I>>;

public:
    CoPtr() noexcept = default;
    CoPtr(std::nullptr_t) noexcept {}
    // Without `addRef` the pointer adopts the caller's reference.
    explicit CoPtr(I* p, bool addRef = false) noexcept : Base(p, addRef) {}
    CoPtr(const CoPtr& other) noexcept : Base(other.Get(), true) {}
    CoPtr(CoPtr&& other) noexcept { this->Swap(other); }

    template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
    explicit(!std::is_convertible_v<J*, I*>) CoPtr(const CoPtr<J>& other)
        : Base(Private::QueryInterfaceFor<CoPtr, I, CoPtr<J>>(other.Get(), 512), false)
    {}

    CoPtr& operator=(const CoPtr& other) noexcept { return this->Assign(CoPtr(other)); }
    CoPtr& operator=(CoPtr&& other) noexcept { return this->Assign(CoPtr(static_cast<CoPtr&&>(other))); }
    template <class J>
    CoPtr& operator=(const CoPtr<J>& other)
    {
        return this->Assign(CoPtr(other));
    }
    CoPtr& operator=(std::nullptr_t) noexcept
    {
        this->Reset();
        return *this;
    }

    I* operator->() const
    {
        if (!this->m_p)
            Private::NullData<I*>("Holdwell_CoPtr", 505);
        return this->m_p;
    }
    I& operator*() const { return *operator->(); }
};

// The const form: holds a const I*; the plain form converts to it.
template <class I>
class CoPtrC : public Private::CountedPtrBase<const I, CoPtrC<I>>
{
    using Base = Private::CountedPtrBase<const I, CoPtrC<I>>;

public:
    CoPtrC() noexcept = default;
    CoPtrC(std::nullptr_t) noexcept {}
    explicit CoPtrC(const I* p, bool addRef = false) noexcept : Base(p, addRef) {}
    CoPtrC(const CoPtrC& other) noexcept : Base(other.Get(), true) {}
    CoPtrC(CoPtrC&& other) noexcept { this->Swap(other); }
    CoPtrC(const CoPtr<I>& other) noexcept : Base(other.Get(), true) {}

    template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
    explicit(!std::is_convertible_v<J*, I*>) CoPtrC(const CoPtrC<J>& other)
        : Base(Private::QueryInterfaceFor<CoPtrC, const I, CoPtrC<J>>(other.Get(), 1073), false)
    {}
    template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
    explicit(!std::is_convertible_v<J*, I*>) CoPtrC(const CoPtr<J>& other)
        : Base(Private::QueryInterfaceFor<CoPtrC, const I, CoPtr<J>>(other.Get(), 1073), false)
    {}

    CoPtrC& operator=(const CoPtrC& other) noexcept { return this->Assign(CoPtrC(other)); }
    CoPtrC& operator=(CoPtrC&& other) noexcept { return this->Assign(CoPtrC(static_cast<CoPtrC&&>(other))); }
    template <class Other>
    CoPtrC& operator=(const Other& other)
    {
        return this->Assign(CoPtrC(other));
    }
    CoPtrC& operator=(std::nullptr_t) noexcept
    {
        this->Reset();
        return *this;
    }

    const I* operator->() const
    {
        if (!this->m_p)
            Private::NullData<const I*>("Holdwell_CoPtr", 1066);
        return this->m_p;
    }
    const I& operator*() const { return *operator->(); }
};

// The tentative conversion: the target lets go of what it held and becomes empty; a
// non-empty source (any CoPtr or CoPtrC) is asked for I. Answers the query's result,
// S_OK for an empty source, and raises nothing: on a refusal the target stays empty.
template <class I, class P>
HRESULT TryQueryInterface(CoPtr<I>& target, const P& source)
{
    target.Reset();
    if (!source)
        return S_OK;
    void* object = nullptr;
    const HRESULT result = Private::Mutable(source.Get())->QueryInterface(uuidT<I>::uuid(), &object);
    if (result >= 0 && object)
        target.Attach(static_cast<I*>(object), false);
    return result;
}

// Whether the object behind `source` answers I (an empty source does).
template <class I, class P>
bool Supports(const P& source)
{
    CoPtr<I> probe;
    return TryQueryInterface(probe, source) >= 0;
}

} // namespace Holdwell
