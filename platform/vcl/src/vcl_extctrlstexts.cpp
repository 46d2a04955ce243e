// The extended controls' texts, a table of their own beside the core's in the
// stand-in's module.
#include "vcl_resources.h"

#include <platform/resources.h>

namespace Vcl::Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_NO_TIMERS, u"Nicht gen\u00FCgend Timer verf\u00FCgbar", u"Not enough timers available"},
    {IDS_IMAGE_NOT_BITMAP, u"Ein Bild kann nur ge\u00E4ndert werden, wenn es ein Bitmap enth\u00E4lt",
     u"Can only modify an image if it contains a bitmap"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Vcl::Private
