// The class library's buttons unit: the speed button (vcl_speedbutton.h).
#pragma once

#include "platform/vcl/vcl_speedbutton.h"
