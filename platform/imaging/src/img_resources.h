// The kit's string table: English texts with their German translations, compiled
// into the kit's own module.
#pragma once

#include <platform/vcl/sysutils.h>

namespace Imaging::Private {

enum ResourceId : unsigned
{
    IDS_INVALID_IMAGE_FILE = 3001,
    IDS_INVALID_IMAGE_DATA,
    IDS_NO_TIFF_READER,
    IDS_CHANGE_IMAGE_SIZE,
    IDS_JPEG_IMAGES,
    IDS_PNG_IMAGES,
    IDS_GIF_IMAGES,
    IDS_TIFF_IMAGES,
    IDS_DIALOG_FILTER,
    IDS_PREVIEW,
    IDS_PREVIEW_SIZE,
    IDS_NO_PREVIEW,
    IDS_NOT_SUPPORTED,
};

// The text in the current language.
Vcl::AnsiString ResText(ResourceId id);

// Raises E with the text of `id`, formatted with the arguments when there are any.
template <class E, class... A>
[[noreturn]] void ErrRes(ResourceId id, const A&... args)
{
    Vcl::RaiseText<E>(ResText(id), args...);
}

} // namespace Imaging::Private
