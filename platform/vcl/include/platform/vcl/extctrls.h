// The class library's extended controls unit: the panel and the bevel (vcl_extctrls.h)
// and the control bar (vcl_controlbar.h).
#pragma once

#include "platform/vcl/vcl_controlbar.h"
#include "platform/vcl/vcl_extctrls.h"
