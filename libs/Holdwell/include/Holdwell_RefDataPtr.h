// RefDataPtr<T> and RefDataPtrC<T>: share a plain object through a counted adapter.
//
// Made from a raw pointer, the pointer creates an adapter that owns the object (none
// for null); copies share the adapter, and the object is deleted exactly when the
// last pointer sharing it goes. Access checks first for the adapter, then for its
// object, each raising "Attempt to dereference null pointer ..." (file
// Holdwell_RefDataPtr) with the adapter's or the object's pointer type.
#pragma once

#include "Holdwell_PtrBase.h"
#include "Holdwell_RefCounted.h"
#include "Holdwell_RefPtr.h"

namespace Holdwell {

namespace Private {

template <class T>
class RefAdapter : public RefCounted
{
public:
    explicit RefAdapter(T* object) noexcept : m_object(object) {}
    T* GetObject() const { return m_object; }

protected:
    ~RefAdapter() override { delete m_object; }

private:
    T* m_object;
};

// The object behind an adapter, checked at both steps.
template <class AdapterPtr, class ObjectPtr, class T>
T* CheckedObject(const RefAdapter<T>* adapter, const char* file, int adapterLine, int objectLine)
{
    if (!adapter)
        NullData<AdapterPtr>(file, adapterLine);
    if (!adapter->GetObject())
        NullData<ObjectPtr>(file, objectLine);
    return adapter->GetObject();
}

} // namespace Private

template <class T>
class RefDataPtrC;

template <class T>
class RefDataPtr
{
public:
    RefDataPtr() noexcept = default;
    RefDataPtr(std::nullptr_t) noexcept {}
    // Takes ownership of `object`. The adapter is created before anything else can
    // fail; if creating it fails the object is deleted.
    explicit RefDataPtr(T* object) : m_adapter(object ? NewAdapter(object) : nullptr) {}

    T* Get() const noexcept { return m_adapter ? m_adapter->GetObject() : nullptr; }
    bool IsNull() const noexcept { return Get() == nullptr; }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    void Reset() noexcept { m_adapter.Reset(); }
    void Swap(RefDataPtr& other) noexcept { m_adapter.Swap(other.m_adapter); }
    bool operator==(const RefDataPtr& other) const noexcept { return m_adapter == other.m_adapter.Get(); }

    T* operator->() const
    {
        using Adapter = Private::RefAdapter<T>;
        return Private::CheckedObject<Adapter*, T*>(m_adapter.Get(), "Holdwell_RefDataPtr", 69, 70);
    }
    T& operator*() const
    {
        using Adapter = Private::RefAdapter<T>;
        return *Private::CheckedObject<Adapter*, T*>(m_adapter.Get(), "Holdwell_RefDataPtr", 87, 88);
    }

private:
    static Private::RefAdapter<T>* NewAdapter(T* object)
    {
        try {
            return new Private::RefAdapter<T>(object);
        } catch (...) {
            delete object;
            throw;
        }
    }

    RefPtr<Private::RefAdapter<T>> m_adapter;

    friend class RefDataPtrC<T>;
};

template <class T>
class RefDataPtrC
{
public:
    RefDataPtrC() noexcept = default;
    RefDataPtrC(std::nullptr_t) noexcept {}
    explicit RefDataPtrC(T* object) : RefDataPtrC(RefDataPtr<T>(object)) {}
    RefDataPtrC(const RefDataPtr<T>& other) noexcept : m_adapter(other.m_adapter) {}

    const T* Get() const noexcept { return m_adapter ? m_adapter->GetObject() : nullptr; }
    bool IsNull() const noexcept { return Get() == nullptr; }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    void Reset() noexcept { m_adapter.Reset(); }
    void Swap(RefDataPtrC& other) noexcept { m_adapter.Swap(other.m_adapter); }
    bool operator==(const RefDataPtrC& other) const noexcept { return m_adapter == other.m_adapter.Get(); }

    const T* operator->() const
    {
        using Adapter = const Private::RefAdapter<T>;
        return Private::CheckedObject<Adapter*, const T*>(m_adapter.Get(), "Holdwell_RefDataPtr", 333, 334);
    }
    const T& operator*() const { return *operator->(); }

private:
    RefPtr<Private::RefAdapter<T>> m_adapter;
};

} // namespace Holdwell
