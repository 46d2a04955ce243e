// The errors of the ServerXMLHTTP object: libcurl's results as the original's codes,
// and the English texts left in the thread's error information.
#pragma once

#include "platform/com.h"

#include <curl/curl.h>

#include <string_view>

namespace platform::xmlhttp {

// The code the original reports for a failed transfer.
HRESULT ErrorOfTransfer(CURLcode code);
// The English text of one of the object's codes; empty for others.
std::string_view TextOfError(HRESULT code);

// Leaves `text`, and `detail` after a line break when given, as the calling thread's
// error information; returns code.
HRESULT Fail(HRESULT code, std::string_view text, std::string_view detail = {});
// As Fail with the code's own text.
HRESULT Fail(HRESULT code);

} // namespace platform::xmlhttp
