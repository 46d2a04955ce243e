// The string table of the document exporters, loaded as the services' table is, and
// their assertion.
#pragma once

#include "sessions/kelmardoc_servicesresources.h"

namespace KelmarDoc {
namespace Private {

enum : unsigned
{
    IDS_MSG_ERROR_WRONG_FIELD_VIEW = 1025,
    IDS_EXPORT_ERROR_DEFSET_IS_EMPTY = 1054,
    IDS_EXPORT_ERROR_DBSESSION_IS_EMPTY = 1055,
    IDS_CANNOT_FIND_DOCDEF_WITH_TYPE = 1056,
    IDS_PREPARING_KEY_RANGES = 1057,
    IDS_EXPORT_SAVING_DOCS = 1058,
    IDS_EXPORT_IS_FINISHED = 1059,
    IDS_CSV_FIELDS_WITHOUT_COLUMN = 1940,
};

// Raises the assertion failure naming the exporters' module.
inline void CheckExporter(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, "kelmardoc_exporters", line);
}

} // namespace Private
} // namespace KelmarDoc

// The entry `id` of the table in the current language, named by its identifier.
#define KELMARDOC_EXPORTERS_STRING(id) ::KelmarDoc::Private::LoadServicesString(::KelmarDoc::Private::id, #id)
