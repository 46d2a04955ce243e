// Asking a COM-style object for an interface that it may lack, without the
// invalid-cast error of the pointer conversions.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace KelmarDoc::Private {

// The object's interface I; empty for an empty object or one that does not answer I.
template <class I, class P>
Holdwell::CoPtr<I> QueryOrEmpty(const P& object)
{
    if (!object)
        return Holdwell::CoPtr<I>();
    void* answer = nullptr;
    auto* unknown = const_cast<IUnknown*>(static_cast<const IUnknown*>(object.Get()));
    if (FAILED(unknown->QueryInterface(uuidT<I>::uuid(), &answer)) || !answer)
        return Holdwell::CoPtr<I>();
    return Holdwell::CoPtr<I>(static_cast<I*>(answer));
}

} // namespace KelmarDoc::Private
