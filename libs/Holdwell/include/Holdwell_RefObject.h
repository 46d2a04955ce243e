// Reference-counted plain objects: RefObjectBase (the abstract protocol), RefObject
// (its implementation) and the templates that complete a class into a concrete
// object. They are held through AutoPtr (Holdwell_AutoPtr.h), which tells the object
// whenever a pointer attaches to it or lets it go.
#pragma once

#include "Holdwell_AutoPtr.h"
#include "Holdwell_Errors.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace Holdwell {

class RefObject;

namespace Private {
struct PlainCounting;
}

// The counting protocol, in this order. A class that declares its own abstract
// operations derives virtually from it; RefObject then supplies the implementation
// (see AutoObject).
class RefObjectBase
{
public:
    virtual int AddRef_() = 0;
    virtual int GetRefCount_() const = 0;
    virtual bool IsThreadSafe() const = 0;
    virtual int Release_() = 0;
    virtual void AttachedToPointer_(void* pointerSlot) = 0; // the pointer stored at pointerSlot holds it now
    virtual void DetachedFromPointer_(void* pointerSlot) = 0; // ... and no longer
    virtual void DoBeforeRelease_() = 0;
    virtual int GetPointerCount_() const = 0;

protected:
    ~RefObjectBase() = default; // objects are destroyed by their last release
};

// The count starts at 1, the creator's reference, which the first AutoPtr adopts.
//
// A class whose DoBeforeRelease_ does work asks for it in its constructor
// (CallBeforeRelease_); the releases of every other object are one interlocked
// decrement, and the last of them deletes the object. For an object that asked,
// Release_ runs DoBeforeRelease_ before every outermost release; references taken and
// dropped inside it only count (the release depth marks the nesting), so the hook may
// use the object freely and keep it alive by keeping a reference. At 0 the count is
// overwritten with 0xFFFF and the object deleted through its virtual destructor.
//
// A class that overrides AddRef_, Release_, AttachedToPointer_ or DetachedFromPointer_
// says so in its constructor (CallCountingOverrides_). Pointers of a class with RefObject
// as a non-virtual base add or subtract first, without the object's table, and see in the
// changed word (below) whether the object asked for a hook or said it overrides: only then
// do they call its functions. A pointer whose own class shows an override always calls
// them; an object that overrides without saying so, held through a pointer of a class
// that does not show it, is an assertion in the debug build.
//
// Not thread-safe for an object with a hook: the release depth is shared by all
// threads, so concurrent releases of one object may take the nested path (no hook,
// and a last release there leaves the object alive). Counting itself stays exact, and
// no release touches an object another thread may already have destroyed. Objects
// without a hook may be released from any thread. Threads share the multi-threaded
// variant.
class RefObject : public virtual RefObjectBase
{
public:
    RefObject() = default;
    RefObject(const RefObject&) : RefObject() {} // a copy is a new object with its own count
    RefObject& operator=(const RefObject&) { return *this; }
    virtual ~RefObject() = default;

    int AddRef_() override;
    int GetRefCount_() const override;
    bool IsThreadSafe() const override { return false; }
    int Release_() override;
    void AttachedToPointer_(void*) override;   // nothing: out of line, one address for
    void DetachedFromPointer_(void*) override; // all libraries' tables (see PlainCounting)
    void DoBeforeRelease_() override {}
    int GetPointerCount_() const override { return 0; }

    // A pointer holding this object, with a new reference.
    AutoPtr<RefObject> Self_();
    AutoPtrC<RefObject> Self_() const;

protected:
    // Called by the constructor of a class whose DoBeforeRelease_ does work.
    void CallBeforeRelease_();
    // Called by the constructor of a class that overrides a counting function or a
    // notification, so that every pointer calls them.
    void CallCountingOverrides_();

private:
    friend struct Private::PlainCounting;

    // The counting word: the count itself while the object needs no call of its
    // functions; otherwise kThroughFunctions, the kinds of calls it needs and kSpare,
    // with the count in m_calledCount. A pointer that added or subtracted 1 there and
    // sees kThroughFunctions in the word it changed undoes its change and calls the
    // functions; kSpare keeps those passing changes away from the bits above it.
    static constexpr std::int32_t kThroughFunctions = 1 << 30;
    static constexpr std::int32_t kOverrides = 1 << 29; // counting or notifications overridden
    static constexpr std::int32_t kHook = 1 << 28;      // DoBeforeRelease_ asked for
    static constexpr std::int32_t kSpare = 1 << 20;

    void CountThroughFunctions_(std::int32_t kind);
    int AddRefCalled_();
    int ReleaseCalled_();
    int ReleaseWithHook_();
    void Destroy_();

    std::atomic<std::int32_t> m_count{1};
    std::atomic<std::int32_t> m_calledCount{0};
    // The nesting of releases inside the hook (and the threads releasing at once): a
    // few; 16 bits keep the data within the room a class derived from RefObject took
    // its first members after before the second count came.
    std::atomic<std::int16_t> m_releaseDepth{0};
    bool m_throughFunctions = false; // as kThroughFunctions, set before the object is shared
    bool m_beforeRelease = false;
};

// A pointer to any plain reference-counted object, for holders that do not know its
// class.
using RefObjectPtr = AutoPtr<RefObject>;

// Completes T, a class that derives virtually from RefObjectBase and declares its own
// operations, with the implementation of Base (RefObject or a class derived from it):
//     class IDocumentPart : public virtual RefObjectBase { ... };
//     new AutoObject<DocumentPart, RefObject>(...)
// Constructor arguments go to T.
template <class T, class Base = RefObject>
class AutoObject : public T, public Base
{
public:
    template <class... A>
    explicit AutoObject(A&&... args) : T(std::forward<A>(args)...)
    {}
    ~AutoObject() override = default;
};

// Completes T, a class already derived from RefObject, into a concrete object.
template <class T>
class AutoObjectBase : public T
{
public:
    template <class... A>
    explicit AutoObjectBase(A&&... args) : T(std::forward<A>(args)...)
    {}
    ~AutoObjectBase() override = default;
};

} // namespace Holdwell
