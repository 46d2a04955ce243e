// The updatable part: an object's change notification with update brackets.
//
// BeginUpdate counts up and, going from 0 to 1, runs the before-change hook;
// Changed outside a bracket runs the changed hook at once and inside one notes the
// change; EndUpdate at the outermost end runs the after-change hook and, when a
// change was noted, the changed hook once. DiscardChange forgets a noted change, so
// the bracket ends without the changed hook. The part is aggregated into its owner:
// its IUnknown operations go to the owner, which answers IUpdatable by asking the
// part (QueryInterface_).
//
// UpdatableLock is the bracket as a scope.
#pragma once

#include "vosk_Closures.h"

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

#include <memory>

namespace vosk {

struct IUpdatable : public IUnknown
{
    virtual void BeginUpdate() = 0;
    virtual void Changed() = 0;
    virtual void EndUpdate() = 0;
    virtual int GetUpdateCount() const = 0;
    virtual bool IsUpdating() const = 0;
    virtual void DiscardChange() = 0;

protected:
    ~IUpdatable() = default;
};

class UpdatablePart : public IUpdatable
{
public:
    explicit UpdatablePart(IUnknown* outer) : m_pOuter(outer) {}
    virtual ~UpdatablePart() = default;
    UpdatablePart(const UpdatablePart&) = delete;
    UpdatablePart& operator=(const UpdatablePart&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_pOuter->QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_pOuter->AddRef(); }
    std::uint32_t Release() override { return m_pOuter->Release(); }
    // For the owner's QueryInterface: answers IUpdatable.
    HRESULT QueryInterface_(REFIID iid, void** object);

    void BeginUpdate() override;
    void Changed() override;
    // An EndUpdate without BeginUpdate is ignored.
    void EndUpdate() override;
    int GetUpdateCount() const override { return m_nCount; }
    bool IsUpdating() const override { return m_nCount > 0; }
    void DiscardChange() override { m_bChanged = false; }

    ClosureT<void()> OnBeforeChange;
    ClosureT<void()> OnAfterChange;
    ClosureT<void()> OnChanged;

private:
    IUnknown* m_pOuter;
    int m_nCount = 0;
    bool m_bChanged = false;
};

// An updatable part for the object whose IUnknown is `outer`, owned by the caller.
std::unique_ptr<UpdatablePart> CreateUpdatable(IUnknown* outer);

// An update bracket over a scope, holding a reference to the object while it lives:
// BeginUpdate when made; when the scope ends, a failure passing through included,
// Changed (mode 1), DiscardChange (mode 2) or neither (mode 0), then EndUpdate.
// Another mode is an assertion, raised before anything is called.
class UpdatableLock
{
public:
    UpdatableLock(IUpdatable* pUpdatable, int nMode);
    // What the end calls may raise passes on, except while a failure is already
    // leaving the scope: that one goes on and the later one is dropped.
    ~UpdatableLock() noexcept(false);
    UpdatableLock(const UpdatableLock&) = delete;
    UpdatableLock& operator=(const UpdatableLock&) = delete;

private:
    Holdwell::CoPtr<IUpdatable> m_pUpdatable;
    int m_nMode;
    int m_nUncaught; // failures already in flight when the scope began
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IUpdatable, 0x63EE289B, 0x5DC7, 0x4806, 0xAC, 0x1F, 0x18, 0x83, 0x64, 0xCA, 0x59,
                     0x4D);
