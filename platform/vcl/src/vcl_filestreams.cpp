/*
 * Implements streams over a POSIX file descriptor, with failures translated into Windows error
 * codes. THandleStream moves bytes and reports a failure by its return value and the last error,
 * except SetSize, which throws. TFileStream adds the opening by name and closes the descriptor in
 * its destructor; both constructors go through Open_, which throws when no usable file comes out.
 */
#include "platform/vcl/vcl_filestreams.h"

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Vcl {

// ---- THandleStream -------------------------------------------------------------------

TClass THandleStream::ClassInfo()
{
    static constexpr TClassInfo kClass = {"THandleStream", &TStream::ClassInfo};
    return &kClass;
}

TClass THandleStream::ClassType() const
{
    return ClassInfo();
}

// Short reads and writes go on until the count is done or the file ends.
std::int32_t THandleStream::Read(void* buffer, std::int32_t count)
{
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::read(m_handle, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
        // A signal came before any byte was moved; the same call is made again.
        if (n < 0 && errno == EINTR)
            continue;
        // An error gives 0 even after part of the data has arrived: with 100 bytes asked for and
        // 60 read before the failure, the result is 0 although the file position has moved by 60.
        if (n < 0) {
            platform::SetLastErrorFromErrno(errno);
            return 0;
        }
        if (n == 0)
            break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int32_t THandleStream::Write(const void* buffer, std::int32_t count)
{
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_handle, static_cast<const char*>(buffer) + done,
                                  static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a full disk; going on would repeat it without end.
        if (n <= 0) {
            platform::SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
            return 0;
        }
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(m_handle, static_cast<off_t>(offset), whence);
    if (position < 0) {
        platform::SetLastErrorFromErrno(errno);
        return -1;
    }
    return position;
}

void THandleStream::SetSize(std::int64_t newSize)
{
    // A negative size is refused before ftruncate runs, so errno says nothing about it and the
    // code is chosen here.
    if (newSize < 0 || ::ftruncate(m_handle, static_cast<off_t>(newSize)) != 0)
        RaiseLastOSError(newSize < 0 ? platform::err::NegativeSeek : platform::WinErrorFromErrno(errno));
    // ftruncate leaves the position alone. With the position at 80 and a new size of 50, the next
    // write would leave a gap of zero bytes, so the position goes back to 50.
    if (Position() > newSize)
        Seek(newSize, soBeginning);
}

// ---- TFileStream ---------------------------------------------------------------------

TClass TFileStream::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TFileStream", &THandleStream::ClassInfo};
    return &kClass;
}

TClass TFileStream::ClassType() const
{
    return ClassInfo();
}

TFileStream::TFileStream(const AnsiString& fileName, std::uint16_t mode)
    : THandleStream(-1), m_fileName(fileName)
{
    Open_(mode);
}

TFileStream::TFileStream(const WideString& fileName, std::uint16_t mode)
    : THandleStream(-1), m_fileName(fileName)
{
    Open_(mode);
}

TFileStream::~TFileStream()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

void TFileStream::Open_(std::uint16_t mode)
{
    // The create mode is told by the high byte; the access bits are then ignored and the file is
    // opened for both reading and writing, its old content cut off.
    const bool create = (mode & 0xFF00) == fmCreate;
    int flags = O_CLOEXEC;
    if (create)
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if ((mode & 3) == fmOpenWrite)
        flags |= O_WRONLY;
    else if ((mode & 3) == fmOpenReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    const std::string path = platform::ToUtf8(std::u16string_view(
        m_fileName.IsEmpty() ? u"" : m_fileName.c_str(), static_cast<std::size_t>(m_fileName.Length())));
    std::uint32_t code = 0;
    if (path.empty()) {
        code = platform::err::PathNotFound;
    } else {
        m_handle = ::open(path.c_str(), flags, 0666);
        if (m_handle < 0) {
            code = platform::WinErrorFromErrno(errno, path.c_str());
        } else {
            // POSIX lets a directory be opened for reading, so the success of open alone does not
            // prove that this is a file.
            struct stat info = {};
            if (::fstat(m_handle, &info) == 0 && S_ISDIR(info.st_mode)) {
                ::close(m_handle);
                m_handle = -1;
                code = platform::err::AccessDenied;
            }
        }
    }
    if (code == 0)
        return;
    // The text first: loading it may touch the last error, which keeps the cause.
    const AnsiString name(m_fileName);
    const AnsiString text = AnsiString::_Format(
        Private::ResText(create ? Private::IDS_FCREATE_ERROR : Private::IDS_FOPEN_ERROR).c_str(), name);
    platform::SetLastError(code);
    if (create)
        throw EFCreateError(text);
    throw EFOpenError(text);
}

} // namespace Vcl
