// Module handles are the base addresses of loaded ELF objects, as dladdr reports them.
#include "platform/codepage.h"
#include "platform/resources.h"
#include "platform/syserror.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace platform {

namespace {

std::string ExecutablePath()
{
    std::string path(256, '\0');
    while (true) {
        ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The module's path in UTF-8, or empty with the last error set.
std::string ModulePath(HMODULE module)
{
    if (!module || module == ExecutableModule()) {
        std::string path = ExecutablePath();
        if (path.empty())
            SetLastErrorFromErrno(errno);
        return path;
    }
    Dl_info info{};
    if (::dladdr(module, &info) == 0 || info.dli_fbase != static_cast<void*>(module) || !info.dli_fname ||
        !*info.dli_fname) {
        SetLastError(err::ModNotFound);
        return {};
    }
    std::string path = info.dli_fname;
    if (path.front() != '/') { // loaded by a relative name: make it full, as Windows gives it
        if (char* full = ::realpath(path.c_str(), nullptr)) {
            path = full;
            std::free(full);
        }
    }
    return path;
}

} // namespace

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE ExecutableModule()
{
    // The program headers lie in the executable's first loaded segment.
    static const HMODULE executable = ModuleFromAddress(reinterpret_cast<const void*>(::getauxval(AT_PHDR)));
    return executable;
}

std::u16string ModuleFileName(HMODULE module)
{
    std::string path = ModulePath(module);
    return path.empty() ? std::u16string() : FromUtf8(path);
}

std::uint32_t GetModuleFileName(HMODULE module, char16_t* buffer, std::uint32_t size)
{
    if (!buffer && size) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::u16string name = ModuleFileName(module);
    if (name.empty())
        return 0;
    if (name.size() + 1 > size) {
        if (size) {
            std::copy_n(name.begin(), size - 1, buffer);
            buffer[size - 1] = u'\0';
        }
        SetLastError(err::InsufficientBuffer);
        return size;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    return static_cast<std::uint32_t>(name.size());
}

} // namespace platform
