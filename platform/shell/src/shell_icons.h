// The icons compiled into the stand-in (made by the build from icons/*.bmp).
#pragma once

#include "platform/gdi.h"
#include "platform/resources.h"

#include <cstddef>

namespace platform::shell {

extern const ResourceData kIcons[];
extern const std::size_t kIconCount;

} // namespace platform::shell
