/*
 * Creates a file that must not exist yet and returns its open, write-only descriptor, or a result
 * code with a readable problem text.
 */
#include "newfile.h"

#include "platform/codepage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace platform::dataaccess {

HRESULT CreateNewFile(std::u16string_view path, std::u16string_view what, int& fd, std::u16string& problem)
{
    const std::string native = ToUtf8(path);
    do
        fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        return S_OK;
    // Saved at once, because building the message may change errno.
    const int error = errno;
    if (error == EEXIST) {
        problem = u"The " + std::u16string(what) + u" already exists: " + std::u16string(path);
        return HRESULT_FROM_WIN32(80);
    }
    problem = u"Cannot create the " + std::u16string(what) + u" " + std::u16string(path) + u": " +
              FromUtf8(std::strerror(error));
    return error == EACCES ? E_ACCESSDENIED : HRESULT_FROM_WIN32(3);
}

} // namespace platform::dataaccess
