// SyncString: a string slot that one thread fills and another empties.
#pragma once

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <Textura_String.h>

namespace Loomer {

struct ISyncString : public IUnknown
{
    virtual void Empty() = 0;
    virtual bool Get(Textura::StringT<char16_t>& output) = 0;
    virtual bool Peek(Textura::StringT<char16_t>& output) const = 0;
    virtual void Put(const Textura::StringT<char16_t>& value) = 0;

protected:
    ~ISyncString() = default;
};

// Values are copied in and out under the object's mutex, never shared. Get empties
// the stored value but leaves the slot marked as filled, so a later Peek or Get
// answers true with an empty text until Put or Empty.
class SyncString : public Holdwell::UnknownImplBase, public ISyncString
{
public:
    void Empty() override;
    bool Get(Textura::StringT<char16_t>& output) override;
    bool Peek(Textura::StringT<char16_t>& output) const override;
    void Put(const Textura::StringT<char16_t>& value) override;

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    mutable Holdwell::ThreadMutex m_Mutex{true};
    Textura::StringT<char16_t> m_Value;
    bool m_bHasValue = false;
};

} // namespace Loomer

PLATFORM_DEFINE_UUID(Loomer::ISyncString, 0x25FE4EBB, 0x77B1, 0x4946, 0x8B, 0xCD, 0x90, 0x41, 0x7E, 0x4B,
                     0xF3, 0x6E);
PLATFORM_DEFINE_UUID(Loomer::SyncString, 0xE3ABC8A7, 0xA99C, 0x4F33, 0xB9, 0xA3, 0x6C, 0x6A, 0x84, 0x62, 0x1B,
                     0xF8);
