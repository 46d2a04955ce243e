// The two process-wide log hooks of the helper library. The log library installs its
// own writers when it is loaded; until then (and when it is unloaded) they are null
// and whatever would be written through them is dropped.
#pragma once

#include <platform/format.h>

namespace vosk {

// Writes one narrow, zero-terminated text.
using WriteLogFunc = void (*)(const char* text);
// Writes a narrow printf format with its packed arguments.
using WriteLogVFunc = void (*)(const char* format, platform::FormatArgs args);

extern WriteLogFunc g_WriteLog;
extern WriteLogVFunc g_WriteLogV;

} // namespace vosk
