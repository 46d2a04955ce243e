// Drawing the controls share beside their bevels.
#pragma once

#include <platform/gdi.h>

namespace Vcl::Private {

// The window's frame measured and drawn again (nothing for a null window).
void Reframe(platform::HWND window);

// The face of a button held down in its group (a checked tool or speed button): the
// button face and the highlight alternating pixel by pixel over `rect`, in the same
// phase whatever the rectangle's origin.
void FillDownPattern(platform::HDC dc, const platform::RECT& rect);

// An arrow button as the window scroll bar's: the face in a one-pixel shadow frame,
// and a small triangle pointing `direction` in the middle, in the button text colour
// (the shadow colour when `enabled` is false), moved by (1, 1) when `pushed`.
enum class ArrowDirection
{
    left,
    right,
    up,
    down
};
void DrawArrowButton(platform::HDC dc, const platform::RECT& rect, ArrowDirection direction, bool enabled,
                     bool pushed = false);

} // namespace Vcl::Private
