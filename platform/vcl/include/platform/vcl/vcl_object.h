// The root of the class library's classes, its sets, and how objects are made and
// ended.
//
// Class records. C++ has no published sections, so every class of the stand-in and
// of the packages carries one class record (vcl_classinfo.h), written once in its
// source as a table inside the class's static ClassInfo(), and returns it from the
// virtual ClassType(); a class that declares neither answers with its parent's
// record and is, to form files, scripts and the designer, its parent.
//
// Making objects. C++ calls a virtual function of the class under construction, not
// of the most derived one, so every component, control and collection item is made
// through a factory, Create<T> (or its class record's, for the reader), which runs
// AfterConstruction once the most derived constructor has finished. An object that
// nothing else owns is made by CreateOwned<T> into the one TOwnedPtr that ends it.
//
// Ending objects. Free runs, while the whole object still exists, the class
// library's destruction protocol: the object is marked as going, BeforeDestruction
// runs, then the virtual Destroy, the class library's destructor: an override does
// its own part and calls its base's Destroy last, and the base classes' part comes
// at the end of the chain (a component notifies its partners, destroys what it owns
// and leaves its owner; an item leaves its collection). Only then is the object
// deleted. So every override a notification reaches is still the most derived one,
// and a class's Destroy still sees what it owns, as a destructor of the class
// library does before it calls the inherited one. A C++ destructor body runs after
// all that, when what the object owned is gone: it only releases the object's own
// members. new and delete of these objects appear only inside the factories and
// Free.
#pragma once

#include "platform/vcl/vcl_sysutils.h"

#include <platform/com.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace Vcl {

struct TClassInfo;
using TClass = const TClassInfo*;
class TObject;
struct TMessage;

namespace Private {
// Runs AfterConstruction of a new object (freeing it and passing the failure on when
// that raises) and checks, as Faulter assertions, that the object answers with its
// class's own record and, for Create, that something owns it.
void Constructed(TObject* object, TClass expected, bool owned);
[[noreturn]] void ErrInvalidCast();
} // namespace Private

// A set of an enumeration of at most 32 values: bit n for value n, so that
// [akLeft, akBottom] of (akLeft, akTop, akRight, akBottom) is 9.
template <class E>
class Set
{
public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> values)
    {
        for (E value : values)
            Include(value);
    }
    static constexpr Set FromBits(std::uint32_t bits)
    {
        Set s;
        s.m_bits = bits;
        return s;
    }

    constexpr std::uint32_t Bits() const { return m_bits; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr bool Contains(E value) const { return (m_bits & Bit(value)) != 0; }
    constexpr Set& Include(E value)
    {
        m_bits |= Bit(value);
        return *this;
    }
    constexpr Set& Exclude(E value)
    {
        m_bits &= ~Bit(value);
        return *this;
    }

    friend constexpr Set operator+(Set a, Set b) { return FromBits(a.m_bits | b.m_bits); }
    friend constexpr Set operator*(Set a, Set b) { return FromBits(a.m_bits & b.m_bits); }
    friend constexpr Set operator-(Set a, Set b) { return FromBits(a.m_bits & ~b.m_bits); }
    friend constexpr bool operator==(Set a, Set b) = default;

private:
    static constexpr std::uint32_t Bit(E value)
    {
        const auto n = static_cast<unsigned>(value);
        return n < 32 ? std::uint32_t(1) << n : 0;
    }

    std::uint32_t m_bits = 0;
};

class TObject
{
public:
    TObject() = default;
    virtual ~TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // This class's record, and the record of the object's own class.
    static TClass ClassInfo();
    virtual TClass ClassType() const;
    AnsiString ClassName() const;
    TClass ClassParent() const;
    bool InheritsFrom(TClass ancestor) const;

    // The face of an interface that the class records (most derived first) list for
    // `iid`, with a reference added; false and a null *out when none does.
    bool GetInterface(const IID& iid, void** out);

    // Run by the factories after the most derived constructor, and by Free before the
    // object goes. Overrides call their base's.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

    // Message dispatch: the handler the class records' message tables give the
    // message number, most derived class first, else DefaultHandler. A handler that
    // wants its base's handling calls Inherited; an override of Dispatch calls its
    // base's for what it does not take.
    virtual void Dispatch(TMessage& message);
    // What no table handles. Nothing here.
    virtual void DefaultHandler(TMessage& message) {}
    // Dispatches from the tables of the classes above `cls` (the handler's class).
    void Inherited(TClass cls, TMessage& message);

    // Ends the object (see the top of this file). Never call it on an object that an
    // owner or a TOwnedPtr still holds without that holder letting go.
    void Free();

protected:
    // The class library's destructor (see the top of this file): overrides do their
    // part, then call their base's Destroy last.
    virtual void Destroy() {}

private:
    friend void Private::Constructed(TObject*, TClass, bool);

    // True when something other than a TOwnedPtr ends the object: a component's owner,
    // an item's collection.
    virtual bool HasOwner_() const { return false; }

    // Free's step before BeforeDestruction: marking the object as going.
    virtual void BeginFree_() {}
    // True when Free is to end the object later instead (a form whose own handling is
    // still running); Free then does nothing now.
    virtual bool DeferFree_() { return false; }
};

bool InheritsFrom(TClass cls, TClass ancestor);

// Owns one object that has no other owner and ends it with Free.
template <class T>
class TOwnedPtr
{
public:
    TOwnedPtr() = default;
    explicit TOwnedPtr(T* object) noexcept : m_object(object) {}
    TOwnedPtr(TOwnedPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    TOwnedPtr(TOwnedPtr<U>&& other) noexcept : m_object(other.release())
    {}
    TOwnedPtr& operator=(TOwnedPtr&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~TOwnedPtr() { reset(); }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    operator T*() const noexcept { return m_object; }

    // Hands the object over without ending it.
    T* release() noexcept { return std::exchange(m_object, nullptr); }
    void reset(T* object = nullptr)
    {
        if (T* old = std::exchange(m_object, object))
            old->Free();
    }

private:
    T* m_object = nullptr;
};

// Makes an object that its owner ends: a component with an owner (the first
// argument), a collection item in a collection.
template <class T, class... A>
T* Create(A&&... args)
{
    T* object = new T(std::forward<A>(args)...);
    Private::Constructed(object, T::ClassInfo(), true);
    return object;
}

// Makes an object that nothing else owns: a component without owner, a string list.
template <class T, class... A>
TOwnedPtr<T> CreateOwned(A&&... args)
{
    T* object = new T(std::forward<A>(args)...);
    Private::Constructed(object, T::ClassInfo(), false);
    return TOwnedPtr<T>(object);
}

// Ends the object and clears the pointer first, so that nothing reached while it goes
// sees it.
template <class T>
void FreeAndNil(T*& object)
{
    if (T* old = std::exchange(object, nullptr))
        old->Free();
}

// The checked cast: null stays null, an object of another class raises EInvalidCast
// "Invalid class typecast". dynamic_cast is the quiet test.
template <class T>
T* As(TObject* object)
{
    if (!object)
        return nullptr;
    if (T* cast = dynamic_cast<T*>(object))
        return cast;
    Private::ErrInvalidCast();
}

} // namespace Vcl
