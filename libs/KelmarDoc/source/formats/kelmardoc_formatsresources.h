// The string table of the document formats.
#pragma once

#include <Textura_String.h>

namespace KelmarDoc {
namespace Private {

enum : unsigned
{
    IDS_FIELD_DEF_IS_NOT_FOUND_IN_SEGMENT = 1012,
    IDS_FIELD_DEF_IS_NOT_FOUND_IN_FIELD_DEF = 1013,
    IDS_ERR_CANNOT_DECOMPRESS_KZIP_FILE = 1020,
    IDS_DATE_TIME_NOT_READABLE = 1920,
};

// The entry's text in the current language; a missing entry raises the resource
// error naming `idText`.
Textura::StringT<char16_t> LoadFormatsString(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarDoc

#define KELMARDOC_FORMATS_STRING(id) ::KelmarDoc::Private::LoadFormatsString(id, #id)
