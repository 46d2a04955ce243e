#include "Holdwell_ComObj.h"

#include <Faulter_Errors.h>

#include <cstddef>
#include <cstring>

namespace Holdwell {

namespace {

// QueryInterface of an object that counts itself: IID_IUnknown is answered with the
// object's identity, everything else by the class.
template <class Object>
HRESULT QueryOwnInterface(Object& self, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown)) {
        self.AddRef();
        *object = self.GetUnknown_();
        return S_OK;
    }
    return self.QueryInterface_(iid, object);
}

std::uint32_t Increment(std::atomic<std::int32_t>& count)
{
    return static_cast<std::uint32_t>(count.fetch_add(1, std::memory_order_relaxed) + 1);
}

// At 0 the count is set to `parked` before the object is destroyed, so that a
// reference taken and dropped during destruction cannot reach 0 again. The last
// reference goes without an atomic step: while the count is 1 nobody else holds the
// object, so none can count it up or down, and the acquire load orders this release
// after theirs. Most objects end so (a set's tags as it is cleared, a made object
// dropped). The load costs a release that races others on the same count a second
// step on its cache line: RefObject's handles, which threads copy and drop at once,
// keep the single decrement.
template <class Object>
std::uint32_t Decrement(Object& self, std::atomic<std::int32_t>& count, std::int32_t parked)
{
    if (count.load(std::memory_order_acquire) != 1) {
        const std::int32_t result = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (result != 0)
            return static_cast<std::uint32_t>(result);
    }
    // Nobody else holds the object any more: a plain store parks the count.
    count.store(parked, std::memory_order_relaxed);
    self.Destroy_();
    return 0;
}

} // namespace

int CompareGUIDs(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID));
}

HRESULT UnknownImplBase::QueryInterface(REFIID iid, void** object)
{
    return QueryOwnInterface(*this, iid, object);
}

std::uint32_t UnknownImplBase::AddRef()
{
    return Increment(m_count);
}

std::uint32_t UnknownImplBase::Release()
{
    return Decrement(*this, m_count, 2);
}

HRESULT AggregatableUnknownImplBase::QueryInterface(REFIID iid, void** object)
{
    return m_pUnkOuter ? m_pUnkOuter->QueryInterface(iid, object) : QueryOwnInterface(*this, iid, object);
}

std::uint32_t AggregatableUnknownImplBase::AddRef()
{
    return m_pUnkOuter ? m_pUnkOuter->AddRef() : Increment(m_count);
}

std::uint32_t AggregatableUnknownImplBase::Release()
{
    return m_pUnkOuter ? m_pUnkOuter->Release() : Decrement(*this, m_count, 1);
}

int AggregatableUnknownImplBase::GetRefCount() const
{
    if (!m_pUnkOuter)
        return m_count.load(std::memory_order_relaxed);
    m_pUnkOuter->AddRef();
    return static_cast<int>(m_pUnkOuter->Release());
}

HRESULT AggregatedUnknown::QueryInterface(REFIID iid, void** object)
{
    FAULTER_ASSERT(m_pUnkOuter != NULL, "holdwell_comobj", 212);
    return m_pUnkOuter->QueryInterface(iid, object);
}

std::uint32_t AggregatedUnknown::AddRef()
{
    FAULTER_ASSERT(m_pUnkOuter != NULL, "holdwell_comobj", 219);
    return m_pUnkOuter->AddRef();
}

std::uint32_t AggregatedUnknown::Release()
{
    FAULTER_ASSERT(m_pUnkOuter != NULL, "holdwell_comobj", 226);
    return m_pUnkOuter->Release();
}

int AggregatedUnknown::GetRefCount() const
{
    AggregatedUnknown* self = const_cast<AggregatedUnknown*>(this);
    self->AddRef();
    return static_cast<int>(self->Release());
}

} // namespace Holdwell
