// A session's service as the client class behind it.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_Errors.h>

#include <platform/typename.h>

namespace KelmarNetCli {
namespace Private {

// Empty for an empty service; a service of another class raises the invalid-cast
// error "Could not cast from <source pointer> to <target pointer>".
template <class T, class S>
Holdwell::AutoPtr<T> TypedService(const Holdwell::AutoPtr<S>& service)
{
    Holdwell::AutoPtr<T> typed;
    if (service.IsNull())
        return typed;
    T* const target = dynamic_cast<T*>(service.Get());
    if (!target)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<Holdwell::AutoPtr<S>>().c_str(),
                                          platform::TypeName<Holdwell::AutoPtr<T>>().c_str());
    typed.Attach(target, true);
    return typed;
}

} // namespace Private
} // namespace KelmarNetCli
