// The name of the user the process runs as, as GetUserNameW answers it on Windows:
// here the login name of the effective user from the password database, or $USER
// when the database has no entry for the user id, converted from UTF-8. And the
// user's own folders, as native (UTF-8) paths.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// `*size` is the room of `buffer` in UTF-16 units. When the name and its terminator
// fit: true, the name copied with its terminator and `*size` the units copied
// including it. Otherwise false and `*size` the room the name needs (terminator
// included) with the last error 122 (also for a null buffer: the call that asks for
// the length). When no name can be found: false, `*size` 0 and the last error 1332.
bool GetUserNameW(char16_t* buffer, std::uint32_t* size);

// The same name, empty when there is none.
std::u16string UserName();

// The home folder: $HOME when set and not empty, else the password database's entry
// for the real user id; empty when neither knows one. Read on every call.
std::string HomeFolder();

// The folder of the user's application data: $XDG_DATA_HOME when it is an absolute
// path (a relative one is ignored, as the XDG rule says), else HomeFolder() +
// "/.local/share"; empty when there is no home folder.
std::string UserDataFolder();

} // namespace platform
