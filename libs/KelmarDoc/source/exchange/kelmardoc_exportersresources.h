// The string table of the document exporters, loaded as the services' table is.
#pragma once

#include "services/kelmardoc_servicesresources.h"

namespace KelmarDoc {
namespace Private {

enum : unsigned
{
    IDS_EXPORT_ERROR_DEFSET_IS_EMPTY = 1054,
    IDS_EXPORT_ERROR_DBSESSION_IS_EMPTY = 1055,
    IDS_CANNOT_FIND_DOCDEF_WITH_TYPE = 1056,
    IDS_PREPARING_KEY_RANGES = 1057,
    IDS_EXPORT_SAVING_DOCS = 1058,
    IDS_EXPORT_IS_FINISHED = 1059,
};

} // namespace Private
} // namespace KelmarDoc

// The entry `id` of the table in the current language, named by its identifier.
#define KELMARDOC_EXPORTERS_STRING(id) ::KelmarDoc::Private::LoadServicesString(::KelmarDoc::Private::id, #id)
