// Published properties by name, over the class records.
#pragma once

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_typinfo.h"
