// The service environment of a session or server: services are looked up by
// interface id at each use and not kept by the caller. A class that implements
// GetService(iid, service) hides the typed look-ups below from its own name lookup;
// it brings them back with `using vosk::IServiceEnvironment::GetService;`.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>
#include <platform/typename.h>

#include <utility>

namespace vosk {

// Raises "Service '<typeName>' is not supported."; never returns.
[[noreturn]] void ThrowException_UnsupportedService(const char* typeName);

// A service looked up for the length of one call (IServiceEnvironment::UseService):
// lent by the environment without a reference, or held with one where the
// environment lends none. Not to be kept beyond the call that looked it up.
template <class T>
class UsedService
{
public:
    UsedService() = default;
    explicit UsedService(T* lent) : m_pService(lent) {}
    explicit UsedService(Holdwell::CoPtr<T> held) : m_pService(held.Get()), m_pHeld(std::move(held)) {}

    T* Get() const { return m_pService; }
    T* operator->() const { return m_pService; }
    explicit operator bool() const { return m_pService != nullptr; }
    bool IsNull() const { return m_pService == nullptr; }

private:
    T* m_pService = nullptr;
    Holdwell::CoPtr<T> m_pHeld;
};

struct IServiceEnvironment : public IUnknown
{
    // S_OK and the service with a reference added in *service, or E_NOINTERFACE and
    // a null *service. Raises nothing.
    virtual HRESULT GetService(REFIID iid, void** service) = 0;

    // The service of iid with no reference added, as GetService would answer it, or
    // null. An environment lends only a service it keeps unchanged from its making to
    // its end, so that the pointer is good while the environment lives (as it does
    // for the whole of any request or call made through it); for every other service,
    // and by default, null: the caller asks GetService. Raises nothing.
    virtual void* LendService(REFIID) { return nullptr; }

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

    // The service T for the length of the calling function, lent where the environment
    // lends it: the shared reference count of a service every request uses is left
    // alone. Raises the unsupported-service error as GetService does.
    template <class T>
    UsedService<T> UseService() const
    {
        if (void* lent = const_cast<IServiceEnvironment*>(this)->LendService(uuidT<T>::uuid()))
            return UsedService<T>(static_cast<T*>(lent));
        return UsedService<T>(GetService<T>());
    }

protected:
    ~IServiceEnvironment() = default;
};

using IServiceEnvironmentPtr = Holdwell::CoPtr<IServiceEnvironment>;

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IServiceEnvironment, 0x5D0C2E71, 0x84A3, 0x4B6F, 0x9E, 0x12, 0x7C, 0x3A, 0xD0,
                     0x58, 0x21, 0x94);
