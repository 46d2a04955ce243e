// The string table of the block and field insert readers and the document clipboard, loaded as the services'
// table is.
#pragma once

#include "sessions/kelmardoc_servicesresources.h"

namespace KelmarDoc::Private {

enum : unsigned
{
    IDS_ERR_CANNOT_PASTE_KEY_FIELD = 1000,
    IDS_CANT_COPY_BLOCK_TO_ITSELF = 1009,
    IDS_NESTED_LEVEL_EXCEEDING = 1010,
    IDS_DOCUMENT = 1016,
    IDS_BLOCK = 1017,
    IDS_FIELD = 1018,
    IDS_REPEATED_GROUP = 1019,
    IDS_BLOCK_TYPE_NOT_DEFINED = 1960,
    IDS_FRAGMENT_ROOT_EXPECTED = 1961,
    IDS_FRAGMENT_HOLDS_SEVERAL_ROOTS = 1962,
};

} // namespace KelmarDoc::Private

// Raises the entry `id` of the table, a format, filled with the arguments.
#define KELMARDOC_INSERT_ERROR(id, ...) ::KelmarDoc::Private::ThrowServicesError(id, #id, ##__VA_ARGS__)
