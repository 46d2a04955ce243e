#include "platform/user.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// The password database first: $USER may name someone else (su, sudo keep it).
std::u16string LoginName()
{
    long room = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (room < 1024)
        room = 1024;
    std::vector<char> scratch(static_cast<std::size_t>(room));
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = ::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found);
        if (rc == ERANGE && scratch.size() < (1u << 20)) {
            scratch.resize(scratch.size() * 2);
            continue;
        }
        break;
    }
    if (found && found->pw_name && *found->pw_name)
        return FromUtf8(found->pw_name);
    if (const char* user = std::getenv("USER"); user && *user)
        return FromUtf8(user);
    return std::u16string();
}

} // namespace

bool GetUserNameW(char16_t* buffer, std::uint32_t* size)
{
    if (!size) {
        SetLastError(err::InvalidParameter);
        return false;
    }
    const std::u16string name = LoginName();
    if (name.empty()) {
        *size = 0;
        SetLastError(err::NoneMapped);
        return false;
    }
    const auto needed = static_cast<std::uint32_t>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(err::InsufficientBuffer);
        return false;
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(char16_t));
    *size = needed;
    return true;
}

std::u16string UserName()
{
    return LoginName();
}

} // namespace platform
