// The class library's action-list unit: actions, action lists and the links of
// controls and menu items to them.
#pragma once

#include "platform/vcl/vcl_actionlinks.h"
#include "platform/vcl/vcl_actions.h"
