// The Windows types of the automation layer's declarations, with the Windows
// names in the global namespace: the scalar and date types of platform/wintypes.h
// and the OLE text and status types.
//
// OLECHAR is char16_t, so every OLE text is UTF-16 as on Windows.
#pragma once

#include "platform/com.h"
#include "platform/wintypes.h"

#include <cstdint>

using SCODE = std::int32_t;

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
