// The automation part of the COM layer in one include.
#pragma once

#include "platform/bstr.h"
#include "platform/comapi.h"
#include "platform/dispatch.h"
#include "platform/errorinfo.h"
#include "platform/oleerror.h"
#include "platform/oletypes.h"
#include "platform/safearray.h"
#include "platform/stream.h"
#include "platform/variant.h"
