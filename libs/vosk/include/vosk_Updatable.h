// The updatable part: an object's change notification with update brackets.
//
// BeginUpdate counts up and, going from 0 to 1, runs the before-change hook;
// Changed outside a bracket runs the changed hook at once and inside one notes the
// change; EndUpdate at the outermost end runs the after-change hook and, when a
// change was noted, the changed hook once. The part is aggregated into its owner:
// its IUnknown operations go to the owner, which answers IUpdatable by asking the
// part (QueryInterface_).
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
    virtual bool IsUpdating() const = 0;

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
    bool IsUpdating() const override { return m_nCount > 0; }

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

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IUpdatable, 0x4E1D7E52, 0x0C7B, 0x4E5F, 0x9B, 0x88, 0x61, 0x3A, 0x2C, 0x17, 0xD4,
                     0x90);
