// The class library's dialogs unit: the common dialogs.
#pragma once

#include "platform/vcl/vcl_dialogs.h"
