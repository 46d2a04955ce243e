// The inserter interface through which a producer (a query, a reader, a copy
// routine) delivers elements into a collection the consumer chose, its by-value
// handle and the converting adapter.
//
// A is the argument type of Add, as a rule a const reference to the element type.
// Inserters hold the address of their target and never own it. Copies of a handle
// clone the inner inserter onto the same target, so a callee may copy a handle freely.
#pragma once

#include "vosk_Assert.h"
#include "vosk_RefCount.h"

#include <Holdwell_RefPtr.h>

#include <type_traits>
#include <utility>

namespace vosk {

template <class A>
class InserterT
{
public:
    using ArgumentType = A;

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void Add(A value) = 0;
    virtual int Count() const = 0; // elements now in the target
    virtual Holdwell::RefPtr<InserterT> CreateInserterClone() const = 0;
    virtual void Empty() = 0; // removes every element of the target

protected:
    InserterT() = default;
    InserterT(const InserterT&) = default;
    InserterT& operator=(const InserterT&) = default;
    ~InserterT() = default;
};

namespace Private {

// The counting and the clone operation of an inserter class, and the target it
// delivers into (not owned).
template <class Derived, class A, class Target>
class InserterImplT : public CountedT<InserterT<A>>
{
public:
    explicit InserterImplT(Target* pTarget) : m_pTarget(pTarget) {}

    Holdwell::RefPtr<InserterT<A>> CreateInserterClone() const override
    {
        return Holdwell::RefPtr<InserterT<A>>(new Derived(static_cast<const Derived&>(*this)));
    }

protected:
    Target* m_pTarget;
};

struct InserterCloner
{
    template <class A>
    static Holdwell::RefPtr<InserterT<A>> Clone(const InserterT<A>& ins)
    {
        return ins.CreateInserterClone();
    }
};

} // namespace Private

// The by-value handle: an inserter of its own onto the caller's target, or nothing.
// An empty handle refuses everything but cloning.
template <class A>
class InserterT_ : public Private::CountedT<InserterT<A>>
{
public:
    InserterT_() = default;
    InserterT_(const InserterT<A>& ins) : m_pIns(ins.CreateInserterClone()) {}
    explicit InserterT_(Holdwell::RefPtr<InserterT<A>> ins) noexcept : m_pIns(std::move(ins)) {}
    InserterT_(const InserterT_&) = default;
    InserterT_(InserterT_&&) = default;
    InserterT_& operator=(const InserterT_&) = default;
    InserterT_& operator=(InserterT_&&) = default;

    bool IsEmpty() const noexcept { return m_pIns.IsNull(); }

    void Add(A value) override { Checked(21)->Add(value); }
    int Count() const override { return Checked(29)->Count(); }
    Holdwell::RefPtr<InserterT<A>> CreateInserterClone() const override
    {
        if (m_pIns.IsNull())
            return Holdwell::RefPtr<InserterT<A>>(new InserterT_);
        return m_pIns->CreateInserterClone();
    }
    void Empty() override { Checked(47)->Empty(); }

private:
    InserterT<A>* Checked(int line) const
    {
        VOSK_ASSERT(!m_pIns.IsNull(), "!m_pIns.IsEmpty()", "vosk_Inserters", line);
        return m_pIns.Get();
    }

    Private::ClonedPtrT<InserterT<A>, Private::InserterCloner> m_pIns;
};

// Converts with the converting constructor of the target type.
template <class From, class To>
struct DefaultInserterAdapterTraitsT
{
    static To Convert(const From& from) { return To(from); }
};

// Accepts elements of type T and hands each one, converted by Traits, to the inner
// handle Ins (an InserterT_). A failed conversion delivers nothing.
template <class Ins, class T,
          class Traits =
              DefaultInserterAdapterTraitsT<std::decay_t<T>, std::decay_t<typename Ins::ArgumentType>>>
class InserterAdapterT : public Private::CountedT<InserterT<T>>
{
public:
    explicit InserterAdapterT(const Ins& ins) : m_Ins(ins) {}
    InserterAdapterT(const InserterAdapterT&) = default;

    void Add(T value) override { m_Ins.Add(Traits::Convert(value)); }
    int Count() const override { return m_Ins.Count(); }
    Holdwell::RefPtr<InserterT<T>> CreateInserterClone() const override
    {
        return Holdwell::RefPtr<InserterT<T>>(new InserterAdapterT(*this));
    }
    void Empty() override { m_Ins.Empty(); }

private:
    Ins m_Ins; // a handle: copying the adapter clones the inner inserter
};

} // namespace vosk
