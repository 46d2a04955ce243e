// The tray icon component's unit.
#pragma once

#include "platform/vcl/vcl_trayicon.h"
