// The service environment of a session or server: services are looked up by
// interface id at each use and not kept by the caller. A class that implements
// GetService(iid, service) hides the typed look-ups below from its own name lookup;
// it brings them back with `using vosk::IServiceEnvironment::GetService;`.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>
#include <platform/typename.h>

namespace vosk {

// Raises "Service '<typeName>' is not supported."; never returns.
[[noreturn]] void ThrowException_UnsupportedService(const char* typeName);

struct IServiceEnvironment : public IUnknown
{
    // S_OK and the service with a reference added in *service, or E_NOINTERFACE and
    // a null *service. Raises nothing.
    virtual HRESULT GetService(REFIID iid, void** service) = 0;

    // The service T; an environment without it raises the unsupported-service error
    // naming Holdwell::CoPtr<T>.
    template <class T>
    Holdwell::CoPtr<T> GetService() const
    {
        Holdwell::CoPtr<T> service = FindService<T>();
        if (!service)
            ThrowException_UnsupportedService(platform::TypeName<Holdwell::CoPtr<T>>().c_str());
        return service;
    }

    // The service T, or an empty pointer when the environment lacks it.
    template <class T>
    Holdwell::CoPtr<T> FindService() const
    {
        void* service = nullptr;
        if (FAILED(const_cast<IServiceEnvironment*>(this)->GetService(uuidT<T>::uuid(), &service)) ||
            !service)
            return Holdwell::CoPtr<T>();
        return Holdwell::CoPtr<T>(static_cast<T*>(service));
    }

protected:
    ~IServiceEnvironment() = default;
};

using IServiceEnvironmentPtr = Holdwell::CoPtr<IServiceEnvironment>;

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IServiceEnvironment, 0x5D0C2E71, 0x84A3, 0x4B6F, 0x9E, 0x12, 0x7C, 0x3A, 0xD0,
                     0x58, 0x21, 0x94);
