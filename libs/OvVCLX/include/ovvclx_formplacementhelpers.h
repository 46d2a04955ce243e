// Keeping a form inside the visible area (pop-up forms of the field and index
// controls).
//
// Threads: the user-interface thread only.
#pragma once

namespace Vcl {
class TForm;
} // namespace Vcl

namespace orvBasePkg::FormPlacementHelpers {

// Moves `form` into the allowed area without changing its size: the desktop's work
// area, or with a `parent` its client area on the screen. The lower bounds are the
// area's origin when positive, else 0 (a task bar on the left does not push the
// form); the upper bounds are the nearer of the work area's edge and the area's end.
// A form larger than the area ends with its right (bottom) edge on the bound. A null
// `form` fails the assertion "pForm != NULL".
void PositionForm(Vcl::TForm* parent, Vcl::TForm* form);

} // namespace orvBasePkg::FormPlacementHelpers
