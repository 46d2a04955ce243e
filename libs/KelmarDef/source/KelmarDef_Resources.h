// The string table of the definition library and the loaders of its texts.
#pragma once

#include <Textura_String.h>

namespace KelmarDef {
namespace Private {

enum : unsigned
{
    IDS_LCID = 1025,
    IDS_CANNOT_FIND_DOC_DEF = 1026,
    IDS_CANNOT_FIND_FIELD_DEF = 1027,
    IDS_CANNOT_FIND_SEGMENT = 1028,
};

// The text of an entry of this library's table in the current language; a
// missing entry raises the descriptive resource error naming `idText`.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText);
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarDef
