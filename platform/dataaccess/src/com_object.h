// The IUnknown of the objects this layer hands out: a thread-safe count and
// QueryInterface for IUnknown and the one interface I the object implements.
#pragma once

#include "platform/com.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>
#include <utility>

namespace platform::dataaccess {

template <class I>
class ObjectT : public I
{
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != uuidT<I>::uuid()) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }

    // Whether the caller's reference is the only one: nobody else can then take
    // another.
    bool IsSoleReference() const { return m_refs.load(std::memory_order_acquire) == 1; }

protected:
    virtual ~ObjectT() = default;

private:
    std::atomic<std::uint32_t> m_refs{1};
};

// The object of exactly class C behind `object`, or null for any other object (a
// caller's own implementation of the interface): a comparison of the class, where a
// dynamic_cast walks the class tree on every call.
template <class C, class I>
C* ExactlyOurs(I* object)
{
    return object && typeid(*object) == typeid(C) ? static_cast<C*>(object) : nullptr;
}

// A counted reference to one of these objects (or any interface).
template <class I>
class Ref
{
public:
    Ref() = default;
    explicit Ref(I* p, bool addRef = false) : m_p(p)
    {
        if (m_p && addRef)
            m_p->AddRef();
    }
    Ref(const Ref& o) : Ref(o.m_p, true) {}
    Ref(Ref&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Ref& operator=(Ref o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~Ref()
    {
        if (m_p)
            m_p->Release();
    }
    I* Get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Hands out the reference held, leaving this one empty.
    I* Detach() { return std::exchange(m_p, nullptr); }
    // Hands out a new reference.
    I* AddRefOut() const
    {
        if (m_p)
            m_p->AddRef();
        return m_p;
    }

private:
    I* m_p = nullptr;
};

// The tail of every getter: E_POINTER for a null out-parameter, else the value.
template <class T, class V>
HRESULT PutOut(T* out, V&& value)
{
    if (!out)
        return E_POINTER;
    *out = std::forward<V>(value);
    return S_OK;
}

} // namespace platform::dataaccess
