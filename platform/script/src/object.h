// The engines' view of an automation object: IDispatch reduced to what a script
// needs, over the engines' own values. Script class instances, the built-in objects
// (Err, Dictionary, RegExp) and host objects (through the IDispatch bridge) all
// implement it, so that both languages reach every kind of object the same way.
#pragma once

#include "value.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::script {

using DispId = std::int32_t;

inline constexpr std::uint16_t kDispatchMethod = 1;
inline constexpr std::uint16_t kDispatchPropertyGet = 2;
inline constexpr std::uint16_t kDispatchPropertyPut = 4;
inline constexpr std::uint16_t kDispatchPropertyPutRef = 8;

inline constexpr DispId kDispIdValue = 0;
inline constexpr DispId kDispIdUnknown = -1;
inline constexpr DispId kDispIdNewEnum = -4;

class Enumerator;

// Runs `destroy(p)` for an object whose last reference went. Destroying an object
// releases what it holds, which may destroy more (a chain of class instances, an
// array of arrays of arrays): the outermost destruction on a thread runs those that
// follow from it one after another instead of nested as deep as the chain is long.
void DestroyFlat(void* p, void (*destroy)(void*)) noexcept;

class Object
{
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void AddRef() noexcept { ++m_refs; }
    void Release() noexcept
    {
        if (--m_refs == 0)
            LastRelease();
    }
    std::uint32_t RefCount() const noexcept { return m_refs; }

    // The member's id, the name compared ignoring case; kDispIdUnknown when there is none.
    virtual DispId GetIdOfName(std::u16string_view name) = 0;
    // Calls a member. `args` are in source order; a put has the new value last. The
    // result may be null when the caller does not use it. Failures raise ScriptError.
    virtual void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) = 0;
    // Whether a member is read (a property) or called (a method), where the object
    // knows: JScript needs to tell `o.name` from `o.name()` before the call is made.
    enum class MemberKind : std::uint8_t
    {
        Unknown,
        Property,
        Method,
    };
    virtual MemberKind KindOfMember(DispId) { return MemberKind::Unknown; }
    // The names of the members, where the object can list them (JScript makes the
    // members of a named object global names through this list).
    virtual std::vector<std::u16string> MemberNames() { return {}; }
    // What TypeName() answers for the object.
    virtual std::u16string TypeName() { return u"Object"; }
    // The elements for For Each; null when the object is no collection.
    virtual Enumerator* NewEnum() { return nullptr; }
    // What `Is` compares: the object itself, or for a wrapper the object it wraps
    // (two wrappers of one host object are the same object to a script).
    virtual const void* Identity() { return this; }
    // Drops every reference the object holds to other values: used to break cycles
    // between script objects when their engine is reset.
    virtual void ReleaseReferences() {}

protected:
    virtual ~Object() = default;
    // Destroys the object; a script class instance first runs Class_Terminate.
    virtual void LastRelease() { DestroyFlat(this, &DestroyObject); }
    static void DestroyObject(void* p) { delete static_cast<Object*>(p); }

    std::uint32_t m_refs = 1;
};

class ObjectTracker;

// An object that can hold references to other script values (a class instance, a
// Dictionary) and so take part in a reference cycle. Its engine's tracker knows it,
// and cuts every such object loose when the engine is reset or destroyed.
class TrackedObject : public Object
{
public:
    explicit TrackedObject(ObjectTracker* tracker);
    ObjectTracker* Tracker() const { return m_tracker; }

protected:
    ~TrackedObject() override;
    // Called once when the tracker lets the object go; it stays usable as far as it
    // can without its engine.
    virtual void OnUntracked() {}

private:
    friend class ObjectTracker;
    ObjectTracker* m_tracker;
    TrackedObject* m_prev = nullptr;
    TrackedObject* m_next = nullptr;
};

class ObjectTracker
{
public:
    ObjectTracker() = default;
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;
    ~ObjectTracker() { ReleaseAll(); }
    // Untracks every live object and drops the references it holds.
    void ReleaseAll();

private:
    friend class TrackedObject;
    void Link(TrackedObject* o);
    void Unlink(TrackedObject* o);
    TrackedObject* m_head = nullptr;
};

// A For Each cursor (IEnumVARIANT).
class Enumerator
{
public:
    virtual ~Enumerator() = default;
    // The next element; false at the end.
    virtual bool Next(Value& out) = 0;
};

// An owning pointer for Object and ArrayData-like counted types.
template <class T>
class RefPtr
{
public:
    RefPtr() noexcept = default;
    RefPtr(T* p) noexcept : m_p(p) {} // adopts a reference
    RefPtr(const RefPtr& o) noexcept : m_p(o.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    RefPtr(RefPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    RefPtr& operator=(RefPtr o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~RefPtr()
    {
        if (m_p)
            m_p->Release();
    }
    static RefPtr Share(T* p)
    {
        if (p)
            p->AddRef();
        return RefPtr(p);
    }
    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    T* release() noexcept { return std::exchange(m_p, nullptr); }

private:
    T* m_p = nullptr;
};

inline Value Value::Obj(Object* o)
{
    if (o)
        o->AddRef();
    return ObjNoAddRef(o);
}

// A member name and its id, for objects with a fixed member table.
struct NamedId
{
    std::u16string_view name;
    DispId id;
};
// The id of `name` in the table (ignoring case); kDispIdUnknown when absent.
DispId FindNamedId(std::span<const NamedId> table, std::u16string_view name);

// Reads the default member of an object (DISPID_VALUE, method or property get):
// how an object becomes a plain value in an expression. Nothing raises 91.
Value DefaultValue(Object* object);

} // namespace platform::script
