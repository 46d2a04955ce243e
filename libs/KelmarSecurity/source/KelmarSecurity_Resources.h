// The string table of the access-control library.
#pragma once

#include <Textura_String.h>

#include <cstddef>
#include <string>

namespace KelmarSecurity {
namespace Private {

enum : unsigned
{
    IDS_BAD_ACE_COLUMN = 1001,
    IDS_DOC_IS_NOT_FOUND = 1061,
    IDS_USER_NOT_FOUND = 1063,
    IDS_USER_CANNOT_READ_DOC = 1067,
    IDS_USER_CANNOT_WRITE_DOC = 1068,
    IDS_USER_CANNOT_DELETE_DOC = 1069,
    IDS_NO_USER_ID = 1071,
    IDS_NO_DOC_KEY = 1072,
    IDS_OUTDATED_TABLE = 1073,
    IDS_OUTDATED_TABLES = 1074,
};

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

// Raises "Column '<column>' of an access-control entry may not have value <value>."
[[noreturn]] void ThrowBadColumn(const char16_t* column, int value);
// Raises the outdated-format message for `count` tables, `names` quoted and joined.
[[noreturn]] void ThrowOutdatedTables(const std::u16string& names, std::size_t count);

} // namespace Private
} // namespace KelmarSecurity
