// Readable (demangled) C++ type names for messages.
#pragma once

#include <string>
#include <typeinfo>

namespace platform {

// "Holdwell::CoPtr<Foo>" for the type's mangled name; the mangled name itself when
// it cannot be demangled.
std::string DemangleTypeName(const char* mangledName);

inline std::string TypeName(const std::type_info& type)
{
    return DemangleTypeName(type.name());
}

template <class T>
std::string TypeName()
{
    return DemangleTypeName(typeid(T).name());
}

} // namespace platform
