// The registry of dynamic services of a session's environment: services that code
// outside the back end registers by interface id and others look up. Entries are
// never removed; the registry lives as long as its environment and holds one
// reference to each service.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

struct IDynamicServices : public IUnknown
{
    // Stores the service under the id, replacing (and releasing) one stored before.
    // An empty service is an assertion failure.
    virtual void RegisterService(const GUID& iid, Holdwell::CoPtr<IUnknown> service) = 0;
    // True and the stored service, or false and an empty pointer; an unknown id is
    // no error. The caller converts the service to the interface it wants.
    virtual bool FindService(const GUID& iid, Holdwell::CoPtr<IUnknown>& service) = 0;

protected:
    ~IDynamicServices() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IDynamicServices, 0x43EC1D7D, 0x8002, 0x44BE, 0x98, 0x1C, 0xEE, 0x64, 0xB2, 0x92,
                     0x57, 0x89);
