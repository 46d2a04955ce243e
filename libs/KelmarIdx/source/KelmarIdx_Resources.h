// The string table of the index term library and the loader of its texts.
#pragma once

#include <Textura_String.h>

namespace KelmarIdx {
namespace Private {

enum : unsigned
{
    IDS_ERR_RING_DUPLICATE_SYNONYM_WORD = 1001,
    IDS_ERR_GLOBAL_DUPLICATE_SYNONYM_WORD = 1002,
    IDS_ERR_DUPLICATE_STOPWORD = 1003,
    IDS_ERR_DUPLICATE_POSITIVEWORD = 1004,
    IDS_NO_INDEX_SECTION_ID = 1005,
    IDS_ERR_DATE_EXPECTED = 1006,
};

// The text of an entry in the current language; a missing entry raises the
// descriptive resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarIdx
