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
    IDS_INDEX_ERROR_MSG = 1038,
    IDS_WANT_TO_BREAK = 1039,
};

// The text of `id` in the thread's language; a missing id raises the loader's error.
Textura::StringT<char16_t> LoadLibraryString(unsigned id);

} // namespace orvBasePkg::Private
