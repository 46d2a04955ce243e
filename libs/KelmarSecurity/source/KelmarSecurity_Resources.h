// The string table of the access-control library.
#pragma once

#include <Textura_String.h>

namespace KelmarSecurity {
namespace Private {

enum : unsigned
{
    IDS_BAD_ACE_COLUMN = 1001,
};

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

// Raises "Column '<column>' of an access-control entry may not have value <value>."
[[noreturn]] void ThrowBadColumn(const char16_t* column, int value);

} // namespace Private
} // namespace KelmarSecurity
