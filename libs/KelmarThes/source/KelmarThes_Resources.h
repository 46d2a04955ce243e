// The string table of the thesaurus library and the errors raised with its texts.
#pragma once

#include <Textura_String.h>

namespace KelmarThes {
namespace Private {

enum : unsigned
{
    IDS_NOT_UNIQUE_DESC_NAME = 1000,
    IDS_INCONSISTENT_THES_DATA = 1001,
    IDS_THE_SAME_PARENT = 1002,
    IDS_LOOP_REFERENCE = 1003,
    IDS_NODE_DETACHED = 1004,
    IDS_THESAURUS_DETACHED = 1005,
    IDS_UNKNOWN_LINK_TYPE = 1006,
    IDS_PATH_TOO_LONG = 1007,
    IDS_TOO_MANY_PATHS = 1008,
};

// The text of an entry in the current language, narrow in the ANSI code page; a
// missing entry raises the resource error naming `idText`.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText);
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarThes

#define KELMARTHES_LOADSTRINGA(id) ::KelmarThes::Private::LoadStringA(::KelmarThes::Private::id, #id)
