// The class library's extended controls unit: the panel and the bevel (vcl_extctrls.h).
#pragma once

#include "platform/vcl/vcl_extctrls.h"
