/*
 * Registers the German and English texts for errors in parsing keys and in reading stored key
 * ranges, and loads them by id for the rest of the services code. The texts are returned as
 * templates, so filling in the placeholders is left to the caller.
 */
#include "kelmardoc_servicesresources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarDoc {
namespace Private {

namespace {

// Each row gives the id, the German text and the English text. Placeholders must agree in number,
// type and order between the two languages, because one argument list serves both: the invalid key
// range, for instance, takes two texts and then a byte position (%s, %s, %d).
constexpr platform::ResourceString kStrings[] = {
    {IDS_CANNOT_CREATE_KEYRANGE,
     u"KeyRange mit offenem Bereich kann nicht erzeugt werden (MinKey %s > MaxKey %s)",
     u"Cannot create a KeyRange with open range (MinKey %s > MaxKey %s)"},
    {IDS_LEADING_APO_EXPECTED, u"Führendes (') erwartet", u"Leading (') expected"},
    {IDS_KEYCODE_EXPECTED, u"Schlüsselcode erwartet", u"Key code is expected"},
    {IDS_KEYCODE_TOO_LONG, u"Schlüsselcode %s ist zu lang", u"Key code %s is too long"},
    {IDS_KEY_IS_NOT_VALID, u"Schlüssel %s ist ungültig", u"Key %s is not valid"},
    {IDS_TRAILING_APO_EXPECTED, u"Abschließendes (') erwartet", u"Trailing (') expected"},
    {IDS_DOCTYPE_EXPECTED, u"Dokumenttyp erwartet (z. B. \"(Typ)\")",
     u"Document type is expected (e.g. \"(type)\")"},
    {IDS_KEYTYPE_TOO_LONG, u"Schlüsseltyp %s ist zu lang", u"Key type %s is too long"},
    {IDS_ERR_STORED_KEY_INVALID,
     u"Der gespeicherte Schlüssel %s vor Byte %d hat nicht die Form eines Schlüssels.",
     u"The stored key %s before byte %d does not have the form of a key."},
    {IDS_ERR_STORED_KEYRANGE_INVALID,
     u"Der gespeicherte Schlüsselbereich von %s bis %s vor Byte %d ist ungültig.",
     u"The stored key range from %s to %s before byte %d is not valid."},
    {IDS_ERR_STORED_KEYRANGE_COUNT,
     u"Die gespeicherte Anzahl von %d Schlüsselbereichen vor Byte %d passt nicht zu den Daten.",
     u"The stored count of %d key ranges before byte %d does not fit the data."},
    {IDS_ERR_STORED_KEYRANGE_ORDER,
     u"Der gespeicherte Schlüsselbereich von %s bis %s vor Byte %d hat einen anderen Typ als die Menge, "
     u"überschneidet oder berührt den vorigen Bereich oder steht vor ihm.",
     u"The stored key range from %s to %s before byte %d is of another type than the set, overlaps or "
     u"touches "
     u"the range before it, or stands before it."},
    {IDS_ERR_STORED_KEYRANGESET_STATE,
     u"Die gespeicherten Grenzen oder die Schlüsselzahl der Schlüsselbereichsmenge vor Byte %d passen nicht "
     u"zu "
     u"ihren Bereichen.",
     u"The stored bounds or key count of the key-range set before byte %d do not agree with its ranges."},
};
// The constexpr table exists before any constructor runs at start-up, so this registration does
// not depend on the order of initialization.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

// Returns the text with its %s and %d still in place. The file and line passed on are those of
// this function, not of its caller; idText is what tells one request from another.
Textura::StringT<char16_t> LoadServicesString(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, __FILE__, __LINE__);
}

} // namespace Private
} // namespace KelmarDoc
