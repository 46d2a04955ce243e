// The IUnknown implementations under every COM-style object.
//
// A class declares the interfaces it implements as bases next to UnknownImplBase (or
// AggregatableUnknownImplBase) and answers them in its QueryInterface_;
// UnknownImplT<T> completes it into a concrete object:
//
//     class Part : public Holdwell::UnknownImplBase, public IPart, public IPrintable
//     {
//     protected:
//         HRESULT QueryInterface_(REFIID iid, void** object) override
//         {
//             if (Holdwell::AnswerInterface<IPart>(iid, this, object) ||
//                 Holdwell::AnswerInterface<IPrintable>(iid, this, object))
//                 return S_OK;
//             return E_NOINTERFACE;
//         }
//     };
//     Holdwell::CoPtr<IPart> part(new Holdwell::UnknownImplT<Part>);
//
// QueryInterface answers IID_IUnknown itself, always with the same pointer (the
// object's identity), and hands every other identifier to QueryInterface_.
//
// Inside T's destructor the interface bases no longer reach the count (their
// entries belonged to UnknownImplT); count through GetUnknown_() there.
#pragma once

#include "Holdwell_CoPtr.h"

#include <platform/com.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace Holdwell {

// Byte-wise comparison of the 16 bytes, as memcmp: negative, 0 or positive.
int CompareGUIDs(const GUID& a, const GUID& b);

// For QueryInterface_ implementations: when `iid` names I, stores `p` as I* in
// *object with a new reference and answers true.
template <class I, class C>
bool AnswerInterface(REFIID iid, C* p, void** object)
{
    if (!IsEqualGUID(iid, uuidT<I>::uuid()))
        return false;
    I* answer = static_cast<I*>(p);
    answer->AddRef();
    *object = answer;
    return true;
}

// The count starts at 1 (the creator's reference). When the last Release brings it to
// 0 it is set to 2 before Destroy_(), so an AddRef/Release pair made during
// destruction never reaches 0 again.
class UnknownImplBase : public IUnknown
{
public:
    using UnknownBase_ = UnknownImplBase;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    virtual void Destroy_() = 0;                                    // destroys the complete object
    virtual HRESULT QueryInterface_(REFIID iid, void** object) = 0; // the derived class's interfaces

    int GetRefCount() const { return m_count.load(std::memory_order_relaxed); }
    IUnknown* GetUnknown_() { return this; }
    const IUnknown* GetUnknown_() const { return this; }
    CoPtr<IUnknown> GetUnknown() { return CoPtr<IUnknown>(GetUnknown_(), true); }
    CoPtrC<IUnknown> GetUnknown() const { return CoPtrC<IUnknown>(GetUnknown_(), true); }
    bool IsAggregated() const { return false; }
    bool IsThreadSafe() const { return true; }

protected:
    UnknownImplBase() = default;
    UnknownImplBase(const UnknownImplBase&) : UnknownImplBase() {} // a copy is a new object
    UnknownImplBase& operator=(const UnknownImplBase&) { return *this; }
    virtual ~UnknownImplBase() = default;

private:
    std::atomic<std::int32_t> m_count{1};
};

// With an outer unknown, QueryInterface, AddRef and Release go to the outer object
// and the own count is not touched; the outer object ends this one with Destroy_().
// Without one it counts like UnknownImplBase, except that the count is set to 1
// before Destroy_().
class AggregatableUnknownImplBase : public IUnknown
{
public:
    using UnknownBase_ = AggregatableUnknownImplBase;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    virtual void Destroy_() = 0;
    virtual HRESULT QueryInterface_(REFIID iid, void** object) = 0;

    // With an outer object, its count (learnt by an AddRef/Release pair on it).
    int GetRefCount() const;
    IUnknown* GetUnknown_() { return m_pUnkOuter ? m_pUnkOuter : this; }
    const IUnknown* GetUnknown_() const { return m_pUnkOuter ? m_pUnkOuter : this; }
    CoPtr<IUnknown> GetUnknown() { return CoPtr<IUnknown>(GetUnknown_(), true); }
    CoPtrC<IUnknown> GetUnknown() const { return CoPtrC<IUnknown>(GetUnknown_(), true); }
    bool IsAggregated() const { return m_pUnkOuter != nullptr; }
    bool IsThreadSafe() const { return true; }

protected:
    explicit AggregatableUnknownImplBase(IUnknown* outer) : m_pUnkOuter(outer) {}
    AggregatableUnknownImplBase(const AggregatableUnknownImplBase&) = delete;
    AggregatableUnknownImplBase& operator=(const AggregatableUnknownImplBase&) = delete;
    virtual ~AggregatableUnknownImplBase() = default;

private:
    IUnknown* m_pUnkOuter;
    std::atomic<std::int32_t> m_count{1};
};

// Implements IUnknown by forwarding everything to the outer object.
class AggregatedUnknown : public IUnknown
{
public:
    explicit AggregatedUnknown(IUnknown* outer = nullptr) : m_pUnkOuter(outer) {}
    virtual ~AggregatedUnknown() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    int GetRefCount() const;
    IUnknown* GetUnknown_() { return m_pUnkOuter; }
    const IUnknown* GetUnknown_() const { return m_pUnkOuter; }
    CoPtr<IUnknown> GetUnknown() { return CoPtr<IUnknown>(GetUnknown_(), true); }
    CoPtrC<IUnknown> GetUnknown() const { return CoPtrC<IUnknown>(GetUnknown_(), true); }

protected:
    IUnknown* m_pUnkOuter;
};

// Completes T (derived from UnknownImplBase or AggregatableUnknownImplBase and from
// its interfaces) into a concrete object: the IUnknown operations of every interface
// base go to the one count, Destroy_() deletes the complete object, and
// QueryInterface_ is T's own. Constructor arguments go to T.
template <class T>
class UnknownImplT : public T
{
    using Impl = typename T::UnknownBase_;

public:
    template <class... A>
    explicit UnknownImplT(A&&... args) : T(std::forward<A>(args)...)
    {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return Impl::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return Impl::AddRef(); }
    std::uint32_t Release() override { return Impl::Release(); }
    void Destroy_() override { delete this; }
    HRESULT QueryInterface_(REFIID iid, void** object) override { return T::QueryInterface_(iid, object); }

protected:
    ~UnknownImplT() override = default;
};

} // namespace Holdwell
