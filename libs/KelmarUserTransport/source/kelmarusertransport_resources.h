// The string table of the user-service transport.
#pragma once

#include <Textura_String.h>

namespace KelmarUserTransport {
namespace Private {

enum : unsigned
{
    // "Request %s of Kelmar/UserService needs a logged-on client."
    IDS_REQUEST_NEEDS_LOGON = 1001,
    // "Request %s of Kelmar/UserService needs an administrator."
    IDS_REQUEST_NEEDS_ADMINISTRATOR = 1002,
};

// The text of an entry in the current language; a missing entry raises the
// descriptive resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarUserTransport
