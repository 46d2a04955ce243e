// The class library's grids unit: the grid base (vcl_grids.h).
#pragma once

#include "platform/vcl/vcl_grids.h"
