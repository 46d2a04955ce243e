// A file that must not exist yet: a new database or a saved record set.
#pragma once

#include "platform/oleerror.h"

#include <string>
#include <string_view>

namespace platform::dataaccess {

// Creates `path` for writing with O_EXCL|O_NOFOLLOW and mode 0600, so that neither an
// existing file nor a link planted in its place is ever written through. On success
// `fd` is the open descriptor (the caller closes it); otherwise the result is
// HRESULT_FROM_WIN32(80) for an existing file, E_ACCESSDENIED or
// HRESULT_FROM_WIN32(3), with `problem` naming the `what` and the path.
HRESULT CreateNewFile(std::u16string_view path, std::u16string_view what, int& fd, std::u16string& problem);

} // namespace platform::dataaccess
