// The graphics unit's texts, a table of their own beside the core's in the stand-in's
// module.
#include "vcl_resources.h"

#include <platform/resources.h>

namespace Vcl::Private {
namespace {

// Supplies the wording of the graphics unit's messages in two languages, looked up by identifier.
// Each row holds the identifier, then the German text, then the English one. A %s has to appear in
// both texts of a row, since whoever formats the message does not know which language it got.
constexpr platform::ResourceString kStrings[] = {
    {IDS_INVALID_INTEGER, u"'%s' ist kein g\u00FCltiger Integerwert", u"'%s' is not a valid integer value"},
    {IDS_NO_CANVAS_HANDLE, u"Leinwand gestattet kein Zeichnen", u"Canvas does not allow drawing"},
    {IDS_OUT_OF_RESOURCES, u"Zu wenig Systemressourcen", u"Out of system resources"},
    {IDS_INVALID_BITMAP, u"Bitmap ist ung\u00FCltig", u"Bitmap image is not valid"},
    {IDS_INVALID_ICON, u"Symbol ist ung\u00FCltig", u"Icon image is not valid"},
    {IDS_UNKNOWN_EXTENSION, u"Unbekannte Bilddateierweiterung (.%s)",
     u"Unknown picture file extension (.%s)"},
    {IDS_CHANGE_ICON_SIZE, u"Die Gr\u00F6\u00DFe eines Symbols kann nicht ge\u00E4ndert werden",
     u"Cannot change the size of an icon"},
    {IDS_SCANLINE_INDEX, u"Zeilenindex au\u00DFerhalb des zul\u00E4ssigen Bereichs",
     u"Scan line index out of range"},
    {IDS_BITMAPS, u"Bitmaps", u"Bitmaps"},
    {IDS_ICONS, u"Symbole", u"Icons"},
};
// The object exists for what its constructor does with the table during static initialisation;
// nothing else here uses the name.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Vcl::Private
