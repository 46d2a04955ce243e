// Dirty locks: while an object's dirty lock is taken (nestable), its changes do not
// mark it modified; loaders take it while they fill an object.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

struct ILockDirty : public IUnknown
{
    virtual void LockDirty() = 0;
    virtual void UnlockDirty() = 0;

protected:
    ~ILockDirty() = default;
};

// Takes the dirty lock for its life; the lock is given back also when the scope is
// left by an exception.
class LockDirty
{
public:
    explicit LockDirty(ILockDirty* object) : m_pObject(object, true)
    {
        if (m_pObject)
            m_pObject->LockDirty();
    }
    explicit LockDirty(const Holdwell::CoPtr<ILockDirty>& object) : LockDirty(object.Get()) {}
    ~LockDirty()
    {
        if (m_pObject)
            m_pObject->UnlockDirty();
    }
    LockDirty(const LockDirty&) = delete;
    LockDirty& operator=(const LockDirty&) = delete;

private:
    Holdwell::CoPtr<ILockDirty> m_pObject;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::ILockDirty, 0x6CCB8696, 0x8BC5, 0x4B77, 0xAF, 0xF4, 0x08, 0x01, 0x29, 0x33, 0xBD,
                     0xE5);
