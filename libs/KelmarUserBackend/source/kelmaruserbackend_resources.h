// The string table of the SQL user store: the permission-log lines and the texts of
// its refusals.
#pragma once

#include <Textura_String.h>

namespace KelmarUserBackend {
namespace Private {

enum : unsigned
{
    IDS_REPRESENTED_USER_LINK_REMOVED = 100,
    IDS_TRUSTED_USER_LINK_REMOVED = 101,
    IDS_USER_GROUP_LINK_REMOVED = 102,
    IDS_USER_REMOVED = 103,
    IDS_GROUP_REMOVED = 104,
    IDS_USER_ADDED = 105,
    IDS_GROUP_ADDED = 106,
    IDS_USER_UPDATED = 107,
    IDS_GROUP_UPDATED = 108,
    IDS_USER_GROUP_LINK_ADDED = 109,
    IDS_TRUSTED_USER_LINK_ADDED = 110,
    IDS_REPRESENTED_USER_LINK_ADDED = 111,
    IDS_USER_PASSWORD_CHANGED = 112,
    IDS_USER_NOT_ADMINISTRATOR = 113,
    IDS_EMPTY_ROW_VALUE = 114,
};

// The text of an entry in the current language; a missing entry raises the
// descriptive resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarUserBackend
