// MTRefObject: the reference-counted base of every object that more than one thread
// may hold. Created thread-safe, its count changes by interlocked operations;
// otherwise by plain arithmetic, and one thread at a time must use it.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>

#include <atomic>
#include <cstdint>

namespace Loomer {

class MTRefObject;
using MTRefObjectPtr = Holdwell::AutoPtr<MTRefObject>;
using MTRefObjectPtrC = Holdwell::AutoPtrC<MTRefObject>;

// The count starts at 1, the creator's reference. It keeps no count of the smart
// pointers attached to it.
class MTRefObject : public virtual Holdwell::RefObjectBase
{
public:
    explicit MTRefObject(bool threadSafe);
    MTRefObject(const MTRefObject&) = delete;
    MTRefObject& operator=(const MTRefObject&) = delete;
    virtual ~MTRefObject();

    int AddRef_() override;
    int GetRefCount_() const override;
    bool IsThreadSafe() const override { return m_bThreadSafe; }
    // At 0 the count is set to 0xFFFF before the object is destroyed, so references
    // taken and dropped by its destructor cannot reach 0 a second time. The hook
    // DoBeforeRelease_ runs first on every release, for objects that asked for it
    // (CallBeforeRelease_).
    int Release_() override;
    void AttachedToPointer_(void*) override {}
    void DetachedFromPointer_(void*) override {}
    void DoBeforeRelease_() override {}
    int GetPointerCount_() const override { return 0; }

    MTRefObjectPtr Self_();
    MTRefObjectPtrC Self_() const;

protected:
    // A class whose DoBeforeRelease_ does work asks for it here, in its constructor:
    // the releases of all other objects (most of them the nodes of documents) make
    // no call to a hook that does nothing.
    void CallBeforeRelease_() { m_bBeforeRelease = true; }

private:
    std::atomic<std::int32_t> m_nRefCount{1};
    const bool m_bThreadSafe;
    bool m_bBeforeRelease = false;
};

class ThreadSafeRefObject;
using ThreadSafeRefObjectPtr = Holdwell::AutoPtr<ThreadSafeRefObject>;
using ThreadSafeRefObjectPtrC = Holdwell::AutoPtrC<ThreadSafeRefObject>;

class ThreadSafeRefObject : public MTRefObject
{
public:
    ThreadSafeRefObject() : MTRefObject(true) {}
    ~ThreadSafeRefObject() override;

    ThreadSafeRefObjectPtr Self_();
    ThreadSafeRefObjectPtrC Self_() const;
};

} // namespace Loomer
