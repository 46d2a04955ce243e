// The class library's clipboard unit: TClipboard and Clipboard().
#pragma once

#include "platform/vcl/vcl_clipbrd.h"
