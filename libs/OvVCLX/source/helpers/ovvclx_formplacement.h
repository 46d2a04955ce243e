// The arithmetic of FormPlacementHelpers::PositionForm, apart from the screen that
// gives its inputs.
#pragma once

#include <platform/gdi.h>

namespace orvBasePkg::Private {

// The new top-left corner of `form` (its screen rectangle) kept inside `area` (its
// size counts) placed at `origin`, within the desktop's `work` area.
platform::POINT BoundedFormPosition(const platform::RECT& work, const platform::RECT& area,
                                    platform::POINT origin, const platform::RECT& form);

} // namespace orvBasePkg::Private
