// The ids of the library's string table (ovvclx_resources.cpp), read through
// Textura from the library's own module.
#pragma once

#include <Textura_String.h>

namespace orvBasePkg::Private {

enum : unsigned
{
    IDS_PROGRESSBAR_CAPTION = 1006,
    IDS_MSGBOX_CAPTION_ERROR = 1018,
    IDS_MSGBOX_CAPTION_ATTENTION = 1020,
    IDS_UNDO = 1032, // the edit actions' captions
    IDS_CUT = 1033,
    IDS_COPY = 1034,
    IDS_PASTE = 1035,
    IDS_DELETE = 1036,
    IDS_SELECT_ALL = 1037,
    IDS_INDEX_ERROR_MSG = 1038,
    IDS_WANT_TO_BREAK = 1039,
};

// The edit actions' pictures among the library's bitmaps (16 x 16, magenta
// transparent).
enum : unsigned
{
    IDB_EDIT_DELETE = 1005,
    IDB_EDIT_SELECT_ALL = 1006,
    IDB_EDIT_UNDO = 1007,
    IDB_EDIT_CUT = 1008,
    IDB_EDIT_COPY = 1009,
    IDB_EDIT_PASTE = 1010,
};

// The text of `id` in the thread's language; a missing id raises the loader's error.
Textura::StringT<char16_t> LoadLibraryString(unsigned id);

} // namespace orvBasePkg::Private
