// The string table of the document formats, loaded as the services' table is.
#pragma once

#include "sessions/kelmardoc_servicesresources.h"

namespace KelmarDoc {
namespace Private {

enum : unsigned
{
    IDS_FIELD_DEF_IS_NOT_FOUND_IN_SEGMENT = 1012,
    IDS_FIELD_DEF_IS_NOT_FOUND_IN_FIELD_DEF = 1013,
    IDS_ERR_CANNOT_DECOMPRESS_KZIP_FILE = 1020,
    IDS_DATE_TIME_NOT_READABLE = 1920,
};

} // namespace Private
} // namespace KelmarDoc

// The entry `id` of the table in the current language, named by its identifier.
#define KELMARDOC_FORMATS_STRING(id) ::KelmarDoc::Private::LoadServicesString(id, #id)
