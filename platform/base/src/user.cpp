#include "platform/user.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// Calls `use` with the password database's entry for `uid`, or with null when it has
// none; the scratch room grows until the entry fits.
template <class Use>
auto WithPasswordEntry(uid_t uid, Use use)
{
    long room = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (room < 1024)
        room = 1024;
    std::vector<char> scratch(static_cast<std::size_t>(room));
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = ::getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found);
        if (rc == ERANGE && scratch.size() < (1u << 20)) {
            scratch.resize(scratch.size() * 2);
            continue;
        }
        break;
    }
    return use(static_cast<const passwd*>(found));
}

// The password database first: $USER may name someone else (su, sudo keep it).
std::u16string LoginName()
{
    std::u16string name = WithPasswordEntry(::geteuid(), [](const passwd* found) {
        return found && found->pw_name && *found->pw_name ? FromUtf8(found->pw_name) : std::u16string();
    });
    if (!name.empty())
        return name;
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

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    return WithPasswordEntry(::getuid(), [](const passwd* found) {
        return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
    });
}

std::string UserDataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return data;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

} // namespace platform
