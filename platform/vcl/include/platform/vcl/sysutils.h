// The class library's exception classes, string types and text functions.
#pragma once

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_sysutils.h"
