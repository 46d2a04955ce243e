/*
 * Registers the German and English texts of the formats' messages under their ids during static
 * initialisation, ready for a later load by id.
 */
#include "kelmardoc_formatsresources.h"

#include <platform/resources.h>

namespace KelmarDoc {
namespace Private {

namespace {

// The placeholders are filled by position, so both languages must keep the same number, types and
// order: the date-time text takes attribute, element, then value in each.
constexpr platform::ResourceString kStrings[] = {
    {IDS_FIELD_DEF_IS_NOT_FOUND_IN_SEGMENT,
     u"Felddefinition mit TagID=%s wurde im Segment %s nicht gefunden.",
     u"Field definition with TagID=%s is not found in segment %s."},
    {IDS_FIELD_DEF_IS_NOT_FOUND_IN_FIELD_DEF,
     u"Felddefinition mit TagID=%s wurde in der Felddefinition mit TagID=%s nicht gefunden.",
     u"Field definition with TagID=%s is not found in field definition with TagID=%s."},
    {IDS_ERR_CANNOT_DECOMPRESS_KZIP_FILE, u"Die 'kzip'-Datei %s konnte nicht entpackt werden",
     u"Failed to decompress 'kzip' file %s"},
    {IDS_DATE_TIME_NOT_READABLE,
     u"Das Attribut %s des Elements %s enthält kein lesbares Datum: %s. Es bleibt leer.",
     u"Attribute %s of element %s holds no readable date-time: %s. It is taken as empty."},
};
// Nothing reads this object; its construction does the work.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

} // namespace Private
} // namespace KelmarDoc
