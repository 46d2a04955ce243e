// A service environment for the tests of the request service: it answers the
// connection providers it is given.
#pragma once

#include <Tablora_DynamicRequests.h>

#include <Holdwell_ComObj.h>
#include <vosk_ServiceEnvironment.h>

namespace TabloraTest {

// Answers the connection services it is given.
class Environment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    HRESULT GetService(REFIID iid, void** service) override
    {
        if ((threadProvider &&
             Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, threadProvider.Get(), service)) ||
            (requestProvider && Holdwell::AnswerInterface<Tablora::IDynamicRequestConnectionProvider>(
                                    iid, requestProvider.Get(), service)))
            return S_OK;
        *service = nullptr;
        return E_NOINTERFACE;
    }

    Holdwell::CoPtr<Tablora::IConnectionProvider> threadProvider;
    Holdwell::CoPtr<Tablora::IDynamicRequestConnectionProvider> requestProvider;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

} // namespace TabloraTest
