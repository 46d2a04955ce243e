// Drawing the controls share beside their bevels.
#pragma once

#include <platform/gdi.h>

namespace Vcl::Private {

// The face of a button held down in its group (a checked tool or speed button): the
// button face and the highlight alternating pixel by pixel over `rect`, in the same
// phase whatever the rectangle's origin.
void FillDownPattern(platform::HDC dc, const platform::RECT& rect);

} // namespace Vcl::Private
