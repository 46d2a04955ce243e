// The string table of the security service's transport.
#pragma once

#include <Textura_String.h>

namespace KelmarSecurityTransport {
namespace Private {

enum : unsigned
{
    IDS_NEEDS_LOGGED_ON_CLIENT = 1001,
    IDS_TABLE_NEEDS_ADMINISTRATOR = 1002,
    IDS_CANNOT_CHANGE_PERMISSIONS = 1003,
    IDS_OTHER_USER_NEEDS_ADMINISTRATOR = 1004,
};

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarSecurityTransport
