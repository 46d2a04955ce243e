#include "platform/typename.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace platform {

std::string DemangleTypeName(const char* mangledName)
{
    if (!mangledName)
        return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(mangledName);
}

} // namespace platform
