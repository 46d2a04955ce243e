// The connection provider of the tests and the benchmark: every thread gets the one
// connection it holds.
#pragma once

#include <Tablora_Interfaces.h>

#include <Holdwell_ComObj.h>

namespace KelmarUserBackendTest {

class Provider : public Holdwell::UnknownImplBase, public Tablora::IConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    Holdwell::CoPtr<Tablora::IConnection> connection;
    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const override { return connection; }
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

} // namespace KelmarUserBackendTest
