// Small COM-style interfaces and an object implementing two of them, for the tests.
#pragma once

#include "Holdwell_ComObj.h"

struct IFoo : public IUnknown
{
    virtual int Foo() const = 0;

protected:
    ~IFoo() = default;
};

struct IBar : public IUnknown
{
    virtual int Bar() const = 0;

protected:
    ~IBar() = default;
};

struct IMissing : public IUnknown
{
protected:
    ~IMissing() = default;
};

namespace HoldwellTest {
struct IOdd : public IUnknown
{
protected:
    ~IOdd() = default;
};
} // namespace HoldwellTest

PLATFORM_DEFINE_UUID(IFoo, 0x1C4A0F10, 0x0001, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
PLATFORM_DEFINE_UUID(IBar, 0x1C4A0F10, 0x0002, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 2);
PLATFORM_DEFINE_UUID(IMissing, 0x1C4A0F10, 0x0003, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 3);
PLATFORM_DEFINE_UUID(HoldwellTest::IOdd, 0x1C4A0F10, 0x0004, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 4);

namespace HoldwellTest {

// Implements IFoo and IBar; answers IOdd with E_NOTIMPL (an answer of its own) and
// counts its destructions. Its destructor takes and drops a reference, as cleanup
// code may.
class FooBar : public Holdwell::UnknownImplBase, public IFoo, public IBar
{
public:
    explicit FooBar(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    int Foo() const override { return 1; }
    int Bar() const override { return 2; }

protected:
    ~FooBar() override
    {
        // The interfaces' own entries are gone by now; the object's identity still counts.
        GetUnknown_()->AddRef();
        GetUnknown_()->Release();
        if (m_destroyed)
            ++*m_destroyed;
    }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IFoo>(iid, this, object) ||
            Holdwell::AnswerInterface<IBar>(iid, this, object))
            return S_OK;
        if (iid == uuidT<IOdd>::uuid())
            return E_NOTIMPL;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    int* m_destroyed;
};

} // namespace HoldwellTest
