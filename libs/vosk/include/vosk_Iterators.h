// The iterator interfaces every container hands out, the by-value handles in which
// functions return an iterator without naming its class, and the adapter that
// presents an iterator over one element type as one over another.
//
// Iterator objects are counted (vosk_RefCount.h). A clone is a fresh object at the
// same position with no link to the one it came from: advancing one never moves the
// other. A handle's copy clones, so copies never share a position. `c_At` is valid
// exactly when neither AtEnd nor AtBegin is true; what a container's iterator does
// after its container changed is the container's rule.
#pragma once

#include "vosk_Assert.h"
#include "vosk_RefCount.h"

#include <Holdwell_RefPtr.h>

#include <type_traits>
#include <utility>

namespace vosk {

template <class T>
class IteratorT
{
public:
    using ValueType = T;

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual bool AtEnd() const = 0;
    virtual bool AtLast() const = 0;
    virtual T c_At() const = 0;
    virtual Holdwell::RefPtr<IteratorT> CreateIteratorClone() const = 0;
    virtual void Next() = 0;
    virtual void Reset() = 0;

    // The current element, then one step on.
    T GetNext()
    {
        T value = c_At();
        Next();
        return value;
    }

protected:
    IteratorT() = default;
    IteratorT(const IteratorT&) = default;
    IteratorT& operator=(const IteratorT&) = default;
    ~IteratorT() = default; // objects are destroyed by their last Release
};

// The bidirectional interface. A container iterator implements both interfaces on
// one object, one count and one position.
template <class T>
class BiIteratorT
{
public:
    using ValueType = T;

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual bool AtBegin() const = 0;
    virtual bool AtEnd() const = 0;
    virtual bool AtFirst() const = 0;
    virtual bool AtLast() const = 0;
    virtual T c_At() const = 0;
    virtual Holdwell::RefPtr<BiIteratorT> CreateBiIteratorClone() const = 0;
    virtual void Next() = 0;
    virtual void Prev() = 0;
    virtual void ResetToFirst() = 0;
    virtual void ResetToLast() = 0;

protected:
    BiIteratorT() = default;
    BiIteratorT(const BiIteratorT&) = default;
    BiIteratorT& operator=(const BiIteratorT&) = default;
    ~BiIteratorT() = default;
};

namespace Private {

// The counting and the clone operation of a forward iterator class.
template <class Derived, class T>
class IteratorImplT : public CountedT<IteratorT<T>>
{
public:
    Holdwell::RefPtr<IteratorT<T>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<T>>(new Derived(static_cast<const Derived&>(*this)));
    }
};

// The counting and the two clone operations of a bidirectional iterator class.
template <class Derived, class T>
class BiIteratorImplT : public CountedT<IteratorT<T>, BiIteratorT<T>>
{
public:
    Holdwell::RefPtr<IteratorT<T>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<T>>(new Derived(static_cast<const Derived&>(*this)));
    }
    Holdwell::RefPtr<BiIteratorT<T>> CreateBiIteratorClone() const override
    {
        return Holdwell::RefPtr<BiIteratorT<T>>(new Derived(static_cast<const Derived&>(*this)));
    }
};

struct IteratorCloner
{
    template <class T>
    static Holdwell::RefPtr<IteratorT<T>> Clone(const IteratorT<T>& it)
    {
        return it.CreateIteratorClone();
    }
    template <class T>
    static Holdwell::RefPtr<BiIteratorT<T>> Clone(const BiIteratorT<T>& it)
    {
        return it.CreateBiIteratorClone();
    }
};

} // namespace Private

// The by-value handle: its own iterator (a clone of whatever it was made from) or
// nothing. An empty handle is an iterator over nothing.
template <class T>
class IteratorT_ : public Private::CountedT<IteratorT<T>>
{
public:
    IteratorT_() = default;
    IteratorT_(const IteratorT<T>& it) : m_pIt(it.CreateIteratorClone()) {}
    // Adopts an iterator that nobody else advances (a fresh clone).
    explicit IteratorT_(Holdwell::RefPtr<IteratorT<T>> it) noexcept : m_pIt(std::move(it)) {}
    IteratorT_(const IteratorT_&) = default;
    IteratorT_(IteratorT_&&) = default;
    IteratorT_& operator=(const IteratorT_&) = default;
    IteratorT_& operator=(IteratorT_&&) = default;

    bool IsEmpty() const noexcept { return m_pIt.IsNull(); }
    bool HasCurrent() const { return !m_pIt.IsNull() && !m_pIt->AtEnd(); }

    bool AtEnd() const override { return m_pIt.IsNull() || m_pIt->AtEnd(); }
    bool AtLast() const override { return !m_pIt.IsNull() && m_pIt->AtLast(); }
    T c_At() const override { return Checked(135)->c_At(); }
    Holdwell::RefPtr<IteratorT<T>> CreateIteratorClone() const override
    {
        if (m_pIt.IsNull())
            return Holdwell::RefPtr<IteratorT<T>>(new IteratorT_);
        return m_pIt->CreateIteratorClone();
    }
    void Next() override { Checked(153)->Next(); }
    void Reset() override
    {
        if (!m_pIt.IsNull())
            m_pIt->Reset();
    }

    IteratorT_& operator++()
    {
        Checked(303)->Next();
        return *this;
    }
    IteratorT_ operator++(int)
    {
        IteratorT<T>* it = Checked(312);
        IteratorT_ old(*this);
        it->Next();
        return old;
    }
    T operator*() const { return Checked(322)->c_At(); }

private:
    IteratorT<T>* Checked(int line) const
    {
        VOSK_ASSERT(!m_pIt.IsNull(), "!m_pIt.IsEmpty()", "vosk_Iterators", line);
        return m_pIt.Get();
    }

    Private::ClonedPtrT<IteratorT<T>, Private::IteratorCloner> m_pIt;
};

// The bidirectional handle, with the same rules.
template <class T>
class BiIteratorT_ : public Private::CountedT<IteratorT<T>, BiIteratorT<T>>
{
public:
    BiIteratorT_() = default;
    BiIteratorT_(const BiIteratorT<T>& it) : m_pIt(it.CreateBiIteratorClone()) {}
    explicit BiIteratorT_(Holdwell::RefPtr<BiIteratorT<T>> it) noexcept : m_pIt(std::move(it)) {}
    BiIteratorT_(const BiIteratorT_&) = default;
    BiIteratorT_(BiIteratorT_&&) = default;
    BiIteratorT_& operator=(const BiIteratorT_&) = default;
    BiIteratorT_& operator=(BiIteratorT_&&) = default;

    bool IsEmpty() const noexcept { return m_pIt.IsNull(); }
    bool HasCurrent() const { return !m_pIt.IsNull() && !m_pIt->AtEnd() && !m_pIt->AtBegin(); }

    bool AtBegin() const override { return m_pIt.IsNull() || m_pIt->AtBegin(); }
    bool AtEnd() const override { return m_pIt.IsNull() || m_pIt->AtEnd(); }
    bool AtFirst() const override { return !m_pIt.IsNull() && m_pIt->AtFirst(); }
    bool AtLast() const override { return !m_pIt.IsNull() && m_pIt->AtLast(); }
    T c_At() const override { return Checked(390)->c_At(); }
    Holdwell::RefPtr<IteratorT<T>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<IteratorT<T>>(new BiIteratorT_(*this));
    }
    Holdwell::RefPtr<BiIteratorT<T>> CreateBiIteratorClone() const override
    {
        if (m_pIt.IsNull())
            return Holdwell::RefPtr<BiIteratorT<T>>(new BiIteratorT_);
        return m_pIt->CreateBiIteratorClone();
    }
    void Next() override { Checked(408)->Next(); }
    void Prev() override { Checked(416)->Prev(); }
    void Reset() override { ResetToFirst(); }
    void ResetToFirst() override
    {
        if (!m_pIt.IsNull())
            m_pIt->ResetToFirst();
    }
    void ResetToLast() override
    {
        if (!m_pIt.IsNull())
            m_pIt->ResetToLast();
    }

    T operator*() const { return Checked(585)->c_At(); }

protected:
    // The held iterator, for handles that know its class (null when none is held).
    BiIteratorT<T>* GetIterator_() const noexcept { return m_pIt.Get(); }

private:
    BiIteratorT<T>* Checked(int line) const
    {
        VOSK_ASSERT(!m_pIt.IsNull(), "!m_pIt.IsEmpty()", "vosk_Iterators", line);
        return m_pIt.Get();
    }

    Private::ClonedPtrT<BiIteratorT<T>, Private::IteratorCloner> m_pIt;
};

// Converts one element with the converting constructor of the target type.
template <class From, class To>
struct DefaultIteratorAdapterTraitsT
{
    static To Convert(const From& from) { return To(from); }
};

namespace Private {
template <class It>
using IteratedType = std::decay_t<decltype(std::declval<const It&>().c_At())>;

// Adapter traits of the containers' own iterators: the element itself, or the
// `first` of a pair.
struct SameValue
{
    template <class V>
    static const V& Convert(const V& value)
    {
        return value;
    }
};
struct FirstOf
{
    template <class P>
    static auto Convert(const P& pair)
    {
        return pair.first;
    }
};
} // namespace Private

// Presents an iterator of class It (held by value) as an iterator over T; each
// element is converted once, when it is read.
template <class It, class T, class Traits = DefaultIteratorAdapterTraitsT<Private::IteratedType<It>, T>>
class IteratorAdapterT : public Private::IteratorImplT<IteratorAdapterT<It, T, Traits>, T>
{
public:
    IteratorAdapterT() = default;
    explicit IteratorAdapterT(const It& it) : m_It(it) {}
    IteratorAdapterT(const IteratorAdapterT&) = default;
    IteratorAdapterT& operator=(const IteratorAdapterT&) = default;

    bool AtEnd() const override { return m_It.AtEnd(); }
    bool AtLast() const override { return m_It.AtLast(); }
    T c_At() const override { return Traits::Convert(m_It.c_At()); }
    void Next() override { m_It.Next(); }
    void Reset() override { m_It.Reset(); }

protected:
    const It& GetIterator_() const { return m_It; }

private:
    It m_It{};
};

} // namespace vosk
