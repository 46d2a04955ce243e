// The class library's menus: TMenuItem, TMenu, TMainMenu, TPopupMenu and short-cuts.
#pragma once

#include "platform/vcl/vcl_menus.h"
