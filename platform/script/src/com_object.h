// The IUnknown of the COM objects this library hands out: a thread-safe reference
// count and QueryInterface for IUnknown and the listed interfaces, all answered by
// the one interface I the object implements.
#pragma once

#include "platform/dispatch.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace platform::script {

template <class I>
class UnknownImpl : public I
{
public:
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        std::uint32_t r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }

protected:
    virtual ~UnknownImpl() = default;

    HRESULT Answer(REFIID iid, void** out, std::initializer_list<const IID*> ids)
    {
        if (!out)
            return E_POINTER;
        bool known = iid == IID_IUnknown;
        for (const IID* id : ids)
            known = known || iid == *id;
        if (!known) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }

private:
    std::atomic<std::uint32_t> m_refs{1};
};

// An IDispatch without type information, for objects whose members are reached
// by name only.
template <class I>
class NoTypeInfoImpl : public UnknownImpl<I>
{
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ti) override
    {
        if (ti)
            *ti = nullptr;
        return DISP_E_BADINDEX;
    }
};

} // namespace platform::script
