// The ids of the library's string table (ovvclx_resources.cpp), read through
// Textura from the library's own module.
#pragma once

#include <Textura_String.h>

namespace orvBasePkg::Private {

enum : unsigned
{
    IDS_ASSERTION_FMT = 1001, // the error library's assertion layout and its two fixed pieces
    IDS_ASSERTION_SIGNATURE_1 = 1002,
    IDS_ASSERTION_SIGNATURE_2 = 1003,
    IDS_EXCEPTION_FMT = 1004,
    IDS_MEMORY_ACCESS_VIOLATION = 1005,
    IDS_PROGRESSBAR_CAPTION = 1006,
    IDS_UNKNOWN_ASSERTION = 1007,
    IDS_UNKNOWN_EXCEPTION = 1008,
    IDS_DONT_SHOW_CAPTION = 1016, // the message box's texts
    IDS_MSGBOX_CAPTION_WARNING = 1017,
    IDS_MSGBOX_CAPTION_ERROR = 1018,
    IDS_MSGBOX_CAPTION_INFORMATION = 1019,
    IDS_MSGBOX_CAPTION_ATTENTION = 1020,
    IDS_MSGBOX_CAPTION_CONFIRMATION = 1021,
    IDS_BUTTON_OK = 1022,
    IDS_BUTTON_CANCEL = 1023,
    IDS_BUTTON_ABORT = 1024,
    IDS_BUTTON_RETRY = 1025,
    IDS_BUTTON_IGNORE = 1026,
    IDS_BUTTON_YES = 1027,
    IDS_BUTTON_NO = 1028,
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
