// The string table of the index engine and the loader of its texts.
#pragma once

#include <Textura_String.h>

namespace KelmarIdxStream {
namespace Private {

enum : unsigned
{
    IDS_INDEX_SORT_DOC_KEYS = 1025,
    IDS_INDEX_SAVE_DOC_KEYS = 1026,
    IDS_INDEX_SORT_BLOCK_KEYS = 1027,
    IDS_INDEX_SAVE_BLOCK_KEYS = 1028,
    IDS_INDEX_SORT_DESCR = 1029,
    IDS_INDEX_SAVE_DESCR = 1030,
    IDS_INDEX_SORT_DESCR_BY_DOC = 1031,
    IDS_INDEX_SAVE_DESCR_BY_DOC = 1032,
};

// The text of an entry in the current language; a missing entry raises the
// descriptive resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarIdxStream
