// The string table of the users library.
#pragma once

#include <Textura_String.h>

namespace KelmarUser {
namespace Private {

enum : unsigned
{
    IDS_DUPLICATE_GROUP_ID = 1001,
    IDS_DUPLICATE_GROUP_NAME = 1002,
    IDS_DUPLICATE_USER_ID = 1003,
    IDS_DUPLICATE_USER_NAME = 1004,
    IDS_CURRENT_USER = 1005,
    IDS_NAME_NOT_DIGESTIBLE = 1006,
    IDS_PASSWORD_NOT_DIGESTIBLE = 1007,
};

// The text of an entry in the current language; a missing entry raises the
// descriptive resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarUser
