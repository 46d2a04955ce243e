/*
 * Defines the kit's messages, picture format names and file dialog filter in two languages and
 * registers them while static objects are constructed, followed by the image formats. Later,
 * ResText fetches one text by its id from this module.
 */
#include "img_resources.h"
#include "platform/imaging/graphics.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace Imaging {
namespace Private {

namespace {

// Each row holds the id, the German text, then the English. Both texts need the same placeholders
// in the same order, because callers pass one argument list for either language. The dialog filter
// alternates label and patterns, separated by bars.
constexpr platform::ResourceString kStrings[] = {
    {IDS_INVALID_IMAGE_FILE, u"Die Bilddatei \u201E%s\u201C ist ung\u00FCltig",
     u"Image file \"%s\" is not valid"},
    {IDS_INVALID_IMAGE_DATA, u"Die %s-Bilddaten sind ung\u00FCltig", u"%s image data is not valid"},
    {IDS_NO_TIFF_READER, u"F\u00FCr TIFF-Bilder ist kein Leser installiert",
     u"No reader for TIFF images is installed"},
    {IDS_CHANGE_IMAGE_SIZE, u"Die Gr\u00F6\u00DFe eines %s-Bildes kann nicht ge\u00E4ndert werden",
     u"Cannot change the size of a %s image"},
    {IDS_JPEG_IMAGES, u"JPEG-Bilddatei", u"JPEG Image File"},
    {IDS_PNG_IMAGES, u"PNG-Bilddatei", u"Portable Network Graphics"},
    {IDS_GIF_IMAGES, u"GIF-Bilddatei", u"GIF Image"},
    {IDS_TIFF_IMAGES, u"TIFF-Bilddatei", u"TIFF Image"},
    {IDS_DIALOG_FILTER,
     u"Alle unterst\u00FCtzten "
     u"Dateien|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.wav;*.mid;*.rmi;*.avi;*.mpg|"
     u"Bilder|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff|Kl\u00E4nge und "
     u"Videos|*.wav;*.mid;*.rmi;*.avi;*.mpg|"
     u"Alle Dateien|*.*",
     u"All supported files|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.wav;*.mid;*.rmi;*.avi;*.mpg|"
     u"Images|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff|Sounds and videos|*.wav;*.mid;*.rmi;*.avi;*.mpg|"
     u"All files|*.*"},
    {IDS_PREVIEW, u"Vorschau", u"Preview"},
    {IDS_PREVIEW_SIZE, u"%d x %d Pixel", u"%d x %d pixels"},
    {IDS_NO_PREVIEW, u"Keine Vorschau", u"No preview"},
    {IDS_NOT_SUPPORTED, u"Die Datei \u201E%s\u201C wird nicht unterst\u00FCtzt.",
     u"The file \"%s\" is not a supported file."},
};
// Keep this above kFormatRegistration: objects at namespace scope in one source file are
// constructed from top to bottom.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// Loading the library registers the picture formats. It is done here, after the
// string table their descriptions come from: one file fixes the order of the two.
struct FormatRegistration
{
    // Runs during static initialization, so dynamically initialized objects of other source files
    // may not exist yet.
    FormatRegistration() { RegisterImageFormats(); }
} const kFormatRegistration;

} // namespace

// Placeholders come back unfilled: IDS_PREVIEW_SIZE (3011) gives "%d x %d pixels" in English, and
// the caller formats it.
Vcl::AnsiString ResText(ResourceId id)
{
    return Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id);
}

} // namespace Private
} // namespace Imaging
