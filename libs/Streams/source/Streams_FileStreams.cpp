#include "Streams_FileStreamCore.h"

#include "Streams_Errors.h"
#include "Streams_Resources.h"

#include <Textura_Resources.h>

#include <platform/codepage.h>
#include <platform/comapi.h>
#include <platform/syserror.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Streams {

using namespace Private;

namespace {

constexpr const char* kSourceFile = "Streams_FileStreams";

// The system's path for a name: UTF-8, '\' read as '/'. False for a name the system
// cannot hold (an embedded NUL).
bool SystemPath(const Textura::StringT<char16_t>& name, std::string& path)
{
    std::u16string text(name.c_str(), static_cast<std::size_t>(name.Length()));
    for (char16_t& ch : text) {
        if (ch == 0)
            return false;
        if (ch == u'\\')
            ch = u'/';
    }
    path = platform::ToUtf8(text);
    return true;
}

// The reason put into the open error: the library's text for the three common
// codes, else the system's.
Textura::StringT<char> OpenFailureReason(std::uint32_t code)
{
    switch (code) {
    case platform::err::FileNotFound:
        return TEXTURA_RES_STR_A(IDS_ERROR_FILE_NOT_FOUND);
    case platform::err::PathNotFound:
        return TEXTURA_RES_STR_A(IDS_ERROR_PATH_NOT_FOUND);
    case platform::err::InvalidName:
        return TEXTURA_RES_STR_A(IDS_ERROR_INVALID_NAME);
    default: {
        char text[Faulter::kMessageBufferSize];
        const int length = Faulter::GetSysMessage(text, sizeof text, code);
        return Textura::StringT<char>(text, length);
    }
    }
}

// The file name as the open errors show it, in single quotes. A NUL would end the
// message early: it is shown as '?', as a character the code page cannot hold.
Textura::StringT<char> QuotedName(const Textura::StringT<char16_t>& name)
{
    Textura::StringT<char> ansiName(name);
    ansiName.ReplaceAllOccurrences('\0', '?');
    return ansiName.SQuote();
}

} // namespace

FileStreamCore::~FileStreamCore()
{
    try {
        Close();
    } catch (...) {
        // A destructor never raises; the file is closed all the same.
    }
}

void FileStreamCore::Open(const Textura::StringT<char16_t>& name, std::uint32_t accessMode,
                          CreateMode creation, std::uint32_t shareMode, std::uint32_t flags)
{
    Open_(name, accessMode, creation, false);
}

void FileStreamCore::CreateTempFile(Textura::StringT<char16_t> folder, std::uint32_t accessMode,
                                    CreateMode creation, std::uint32_t shareMode)
{
    if (folder.Length() != 0 && folder[folder.Length() - 1] != u'/' && folder[folder.Length() - 1] != u'\\')
        folder += u'/';
    GUID guid;
    CoCreateGuid(&guid);
    char16_t text[39];
    StringFromGUID2(guid, text, 39);
    // The 36 characters between the braces.
    folder += Textura::LightStringT<char16_t>(text + 1, 36);
    folder += u".tmp";
    Open_(folder, accessMode, creation, true);
}

void FileStreamCore::Open_(const Textura::StringT<char16_t>& name, std::uint32_t accessMode,
                           CreateMode creation, bool temporary)
{
    const bool creating = creation == crCreateNew || creation == crCreateAlways;
    if (name.Length() == 0)
        Faulter::ThrowException(
            (creating ? TEXTURA_RES_STR_A(IDS_ERROR_CREATE_1) : TEXTURA_RES_STR_A(IDS_ERROR_OPEN_1)).c_str(),
            TEXTURA_RES_STR_A(IDS_ERROR_FILENAME_EMPTY));

    int openFlags = O_CLOEXEC;
    switch (creation) {
    case crCreateNew:
        openFlags |= O_CREAT | O_EXCL;
        break;
    case crCreateAlways:
        openFlags |= O_CREAT | O_TRUNC;
        break;
    case crOpenExisting:
        break;
    case crOpenAlways:
        openFlags |= O_CREAT;
        break;
    default: {
        const CreateMode val = creation;
        STREAMS_CHECK(val == crTruncateExisting, kSourceFile);
        openFlags |= O_TRUNC;
    }
    }
    const bool writing = (accessMode & amWrite) != 0;
    openFlags |= writing ? ((accessMode & amRead) != 0 ? O_RDWR : O_WRONLY) : O_RDONLY;
    // Without write access nothing is truncated: "create always" only creates a
    // missing file, and an existing one is refused below.
    bool refuseExisting = false;
    if (!writing && (openFlags & O_TRUNC) != 0) {
        openFlags &= ~O_TRUNC;
        if (creation == crCreateAlways)
            openFlags |= O_EXCL;
        else
            refuseExisting = true;
    }
    mode_t permissions = 0666;
    if (temporary) {
        openFlags = (openFlags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NOFOLLOW;
        permissions = 0600;
    }

    Close();

    std::uint32_t code = NO_ERROR;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool positional = false;
    std::string path;
    if (!SystemPath(name, path)) {
        code = platform::err::InvalidName;
    } else {
        do
            handle = ::open(path.c_str(), openFlags, permissions);
        while (handle < 0 && errno == EINTR);
        if (handle < 0) {
            code = platform::WinErrorFromErrno(errno, path.c_str());
            if (code == platform::err::FileExists && !writing && creation == crCreateAlways)
                code = platform::err::AccessDenied;
        } else {
            struct stat st
            {};
            if (::fstat(handle, &st) != 0 || S_ISDIR(st.st_mode) || refuseExisting) {
                code = S_ISDIR(st.st_mode) || refuseExisting ? platform::err::AccessDenied
                                                             : platform::WinErrorFromErrno(errno);
                ::close(handle);
                handle = INVALID_HANDLE_VALUE;
            } else {
                positional = S_ISREG(st.st_mode);
            }
        }
    }

    m_hFile = handle;
    m_sFileName = name;
    m_dwAccessMode = accessMode;
    m_dwLastError = code;
    // A new open stands at the beginning.
    m_bPositional = positional;
    m_nSystemOffset = positional ? 0 : -1;
    m_nFileBytePos = positional ? 0 : -1;
    Refresh_();
    if (code == NO_ERROR || !m_bThrowExceptions)
        return;
    Faulter::ThrowSysError(
        code,
        (creating ? TEXTURA_RES_STR_A(IDS_ERROR_CREATE_2) : TEXTURA_RES_STR_A(IDS_ERROR_OPEN_2)).c_str(),
        QuotedName(name), OpenFailureReason(code));
}

void FileStreamCore::Close()
{
    if (!IsOpen())
        return;
    const int result = ::close(m_hFile);
    const std::uint32_t code =
        result == 0 || m_bIgnoreErrorsOnClose ? NO_ERROR : platform::WinErrorFromErrno(errno);
    // The handle is gone either way (Linux frees it even when close reports an error),
    // so the core is closed before a failure is raised, and the failure stays recorded.
    m_sFileName = Textura::StringT<char16_t>();
    m_dwAccessMode = 0;
    m_hFile = INVALID_HANDLE_VALUE;
    m_nFileBytePos = -1;
    m_nFileByteSize = -1;
    m_dwLastError = NO_ERROR;
    m_bPositional = false;
    m_nSystemOffset = -1;
    m_nAheadFill = 0;
    m_pAhead.reset();
    if (code != NO_ERROR)
        Fail_(code);
}

void FileStreamCore::Fail_(std::uint32_t code) const
{
    m_dwLastError = code;
    if (m_bThrowExceptions)
        Faulter::ThrowSysError(code);
}

void FileStreamCore::Refresh_() const
{
    if (!IsOpen()) {
        m_nFileBytePos = -1;
        m_nFileByteSize = -1;
        return;
    }
    // Where the system refuses to seek back, its offset is what gets reported; a
    // positional core's position is its own.
    DropAhead_();
    if (!m_bPositional)
        m_nFileBytePos = ::lseek(m_hFile, 0, SEEK_CUR);
    struct stat st
    {};
    m_nFileByteSize = ::fstat(m_hFile, &st) == 0 ? st.st_size : -1;
}

FileStreamCore::HANDLE FileStreamCore::Handle() const
{
    // Whoever works on the handle itself finds its offset where the core's position is,
    // and may move it.
    DropAhead_();
    InStep_();
    m_nSystemOffset = -1;
    return m_hFile;
}

std::uint32_t FileStreamCore::InStep_() const
{
    if (!m_bPositional || m_nSystemOffset == m_nFileBytePos)
        return NO_ERROR;
    if (::lseek(m_hFile, static_cast<off_t>(m_nFileBytePos), SEEK_SET) < 0) {
        m_nSystemOffset = -1;
        return platform::WinErrorFromErrno(errno);
    }
    m_nSystemOffset = m_nFileBytePos;
    return NO_ERROR;
}

void FileStreamCore::LeavePositional_(long long position)
{
    if (m_nSystemOffset != position)
        ::lseek(m_hFile, static_cast<off_t>(position), SEEK_SET);
    m_bPositional = false;
    m_nSystemOffset = -1;
}

std::uint32_t FileStreamCore::DropAhead_() const
{
    if (m_nAheadFill == 0)
        return NO_ERROR;
    const long long end = m_nAheadBegin + m_nAheadFill;
    m_nAheadFill = 0;
    if (m_bPositional || m_nFileBytePos == end ||
        ::lseek(m_hFile, static_cast<off_t>(m_nFileBytePos), SEEK_SET) >= 0)
        return NO_ERROR;
    return platform::WinErrorFromErrno(errno);
}

bool FileStreamCore::Resync_()
{
    const std::uint32_t code = DropAhead_();
    if (code == NO_ERROR)
        return true;
    Refresh_();
    Fail_(code);
    return false;
}

int FileStreamCore::TakeAhead_(char* pBytes, long long count)
{
    const long long offset = m_nFileBytePos - m_nAheadBegin;
    const long long available = m_nAheadFill - offset;
    if (m_nAheadFill == 0 || available <= 0)
        return 0;
    const int taken = static_cast<int>(count < available ? count : available);
    std::memcpy(pBytes, m_pAhead.get() + offset, static_cast<std::size_t>(taken));
    m_nFileBytePos += taken;
    return taken;
}

int FileStreamCore::PosByte32() const
{
    STREAMS_CHECK((sint64)(sint32)m_nFileBytePos == m_nFileBytePos, kSourceFile);
    return static_cast<int>(m_nFileBytePos);
}

int FileStreamCore::SeekByte32(int distance, SeekDir origin)
{
    return static_cast<int>(Seek_(distance, origin, true));
}

long long FileStreamCore::SeekByte64(long long distance, SeekDir origin)
{
    return Seek_(distance, origin, false);
}

long long FileStreamCore::Seek_(long long distance, SeekDir origin, bool low32)
{
    STREAMS_CHECK(m_dwLastError == NO_ERROR, kSourceFile);
    STREAMS_CHECK(m_hFile != INVALID_HANDLE_VALUE, kSourceFile);
    int whence = SEEK_SET;
    switch (origin) {
    case dirBegin:
        break;
    case dirCur:
        whence = SEEK_CUR;
        break;
    default: {
        const SeekDir val = origin;
        STREAMS_CHECK(val == dirEnd, kSourceFile);
        whence = SEEK_END;
    }
    }
    // A target inside the read-ahead block only moves the position.
    long long target = distance;
    if (m_nAheadFill != 0 && whence != SEEK_END &&
        (whence == SEEK_SET || !__builtin_add_overflow(m_nFileBytePos, distance, &target)) &&
        target >= m_nAheadBegin && target <= m_nAheadBegin + m_nAheadFill &&
        (!low32 || target < 0xFFFFFFFFLL)) {
        m_nFileBytePos = target;
        return low32 ? static_cast<int>(static_cast<std::uint32_t>(target)) : target;
    }
    // On a positional core a target from the beginning or the position, below 4 GiB,
    // only moves the position; anything else (past that, negative, from the end) is
    // left to the system, which decides the result and the error as it always does.
    if (m_bPositional && whence != SEEK_END &&
        (whence == SEEK_SET || !__builtin_add_overflow(m_nFileBytePos, distance, &target)) && target >= 0 &&
        target < 0xFFFFFFFFLL) {
        m_nAheadFill = 0;
        m_nFileBytePos = target;
        return low32 ? static_cast<int>(static_cast<std::uint32_t>(target)) : target;
    }
    const long long from = m_nFileBytePos;
    if (!Resync_()) {
        m_nFileBytePos = -1;
        return -1;
    }
    if (m_bPositional && (whence == SEEK_CUR || low32)) {
        const std::uint32_t code = InStep_();
        if (code != NO_ERROR) {
            m_bPositional = false;
            Refresh_();
            m_nFileBytePos = -1;
            Fail_(code);
            return -1;
        }
    }
    // Only a 32-bit seek may have to go back to where it started.
    const off_t before = low32 ? ::lseek(m_hFile, 0, SEEK_CUR) : 0;
    off_t pos = ::lseek(m_hFile, static_cast<off_t>(distance), whence);
    std::uint32_t code = NO_ERROR;
    if (pos < 0) {
        // The system refuses a negative target (and one beyond the largest file) with
        // EINVAL; Windows names the first a negative seek.
        code = errno == EINVAL && distance < 0 ? platform::err::NegativeSeek
                                               : platform::WinErrorFromErrno(errno);
    } else if (low32 && pos >= 0xFFFFFFFFLL) {
        // A 32-bit seek cannot name a position from 2^32 - 1 on.
        ::lseek(m_hFile, before, SEEK_SET);
        code = platform::err::InvalidParameter;
    }
    if (code != NO_ERROR) {
        // The system's offset stayed (or went back) where it was: a positional core
        // carries on from there at the system's offset, as any other would.
        if (m_bPositional)
            LeavePositional_(from);
        m_nFileBytePos = -1;
        Fail_(code);
        return -1;
    }
    m_nSystemOffset = m_bPositional ? pos : -1;
    m_nFileBytePos = pos;
    if (origin == dirEnd && distance == 0)
        m_nFileByteSize = pos;
    return low32 ? static_cast<int>(static_cast<std::uint32_t>(pos)) : pos;
}

void FileStreamCore::CheckTransfer_() const
{
    STREAMS_CHECK(m_dwLastError == NO_ERROR, kSourceFile);
    STREAMS_CHECK(m_hFile != INVALID_HANDLE_VALUE, kSourceFile);
}

template <class Call>
long FileStreamCore::Transfer_(Call call)
{
    ssize_t result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        // The failure stays recorded (and visible through Failed) also with
        // exceptions off; position and size are refreshed around it.
        const std::uint32_t code = platform::WinErrorFromErrno(errno);
        Refresh_();
        Fail_(code);
    }
    return result;
}

int FileStreamCore::SoftReadBytes(char* pBytes, int nByteCount)
{
    STREAMS_CHECK(nByteCount >= 0, kSourceFile);
    STREAMS_CHECK(pBytes != NULL || nByteCount == 0, kSourceFile);
    CheckTransfer_();
    STREAMS_CHECK((m_dwAccessMode & amRead) != 0, kSourceFile);
    const long long left = m_nFileByteSize - m_nFileBytePos;
    const long long wanted = nByteCount < left ? nByteCount : left;
    if (wanted <= 0)
        return 0;
    // Reading ahead pays only for sequential reads: a read that starts inside or at
    // the end of the one before continues a run, anything else (the record reads of
    // an index file) starts a new one and is served exactly.
    const long long start = m_nFileBytePos;
    m_nSequentialReads = start >= m_nLastReadBegin && start <= m_nLastReadEnd ? m_nSequentialReads + 1 : 0;
    const struct RememberRead
    {
        FileStreamCore& core;
        long long start;
        ~RememberRead()
        {
            core.m_nLastReadBegin = start;
            core.m_nLastReadEnd = core.m_nFileBytePos;
        }
    } remember{*this, start};
    int done = TakeAhead_(pBytes, wanted);
    if (done == wanted)
        return done;
    // The block is used up and the system's offset stands at the position. The rest
    // comes in one system call: straight into pBytes when it fills a block or the
    // reads are not sequential, else into a new block clipped to the cached size.
    m_nAheadFill = 0;
    const long long rest = wanted - done;
    if (rest >= kAheadSize || m_nSequentialReads < kSequentialReadsBeforeAhead) {
        const ssize_t got = Transfer_([&] {
            return m_bPositional ? ::pread(m_hFile, pBytes + done, static_cast<std::size_t>(rest),
                                           static_cast<off_t>(m_nFileBytePos))
                                 : ::read(m_hFile, pBytes + done, static_cast<std::size_t>(rest));
        });
        if (got < 0)
            return done;
        m_nFileBytePos += got;
        done += static_cast<int>(got);
    } else {
        if (!m_pAhead)
            m_pAhead = std::make_unique<char[]>(kAheadSize);
        const long long size = left - done < kAheadSize ? left - done : kAheadSize;
        const ssize_t got = Transfer_([&] {
            return m_bPositional ? ::pread(m_hFile, m_pAhead.get(), static_cast<std::size_t>(size),
                                           static_cast<off_t>(m_nFileBytePos))
                                 : ::read(m_hFile, m_pAhead.get(), static_cast<std::size_t>(size));
        });
        if (got < 0)
            return done;
        m_nAheadBegin = m_nFileBytePos;
        m_nAheadFill = static_cast<int>(got);
        done += TakeAhead_(pBytes + done, rest);
    }
    if (done < wanted)
        Refresh_();
    return done;
}

int FileStreamCore::ReadBytes(char* pBytes, int nByteCount)
{
    const int got = SoftReadBytes(pBytes, nByteCount);
    if (got < nByteCount)
        ErrReadBeyondEndOfStream("FileStreamCore::ReadBytes", nByteCount - got);
    return nByteCount;
}

int FileStreamCore::SoftWriteBytes(const char* pBytes, int nByteCount)
{
    STREAMS_CHECK(nByteCount >= 0, kSourceFile);
    CheckTransfer_();
    STREAMS_CHECK((m_dwAccessMode & amWrite) != 0, kSourceFile);
    if (nByteCount == 0 || !Resync_())
        return 0;
    const ssize_t put = Transfer_([&] {
        return m_bPositional ? ::pwrite(m_hFile, pBytes, static_cast<std::size_t>(nByteCount),
                                        static_cast<off_t>(m_nFileBytePos))
                             : ::write(m_hFile, pBytes, static_cast<std::size_t>(nByteCount));
    });
    if (put < 0)
        return 0;
    m_nFileBytePos += put;
    if (m_nFileBytePos > m_nFileByteSize)
        m_nFileByteSize = m_nFileBytePos;
    if (put < nByteCount)
        Refresh_();
    return static_cast<int>(put);
}

int FileStreamCore::WriteBytes(const char* pBytes, int nByteCount)
{
    STREAMS_CHECK(nByteCount >= 0, kSourceFile);
    STREAMS_CHECK(pBytes != NULL || nByteCount == 0, kSourceFile);
    const int put = SoftWriteBytes(pBytes, nByteCount);
    if (put < nByteCount)
        Faulter::ThrowException("%s failed to write %d bytes to the stream", "FileStreamCore::WriteBytes",
                                nByteCount - put);
    return nByteCount;
}

void FileStreamCore::Flush()
{
    STREAMS_CHECK(m_hFile != INVALID_HANDLE_VALUE, kSourceFile);
    STREAMS_CHECK((m_dwAccessMode & amWrite) == amWrite, kSourceFile);
    if (!m_bFlushSyncs)
        return;
    // The data and what it takes to read it back (the size of a grown file), not the
    // times. A failure stays recorded also with exceptions off, so that a caller who
    // asks Failed after flushing learns that the data may not have reached the disk.
    if (::fdatasync(m_hFile) != 0)
        Fail_(platform::WinErrorFromErrno(errno));
}

void FileStreamCore::StartWriteback(long long position, long long count)
{
    STREAMS_CHECK(m_hFile != INVALID_HANDLE_VALUE, kSourceFile);
    if (m_bFlushSyncs && position >= 0 && count > 0)
        ::sync_file_range(m_hFile, position, count, SYNC_FILE_RANGE_WRITE);
}

void FileStreamCore::SetEndOfFile()
{
    STREAMS_CHECK(m_hFile != INVALID_HANDLE_VALUE, kSourceFile);
    STREAMS_CHECK((m_dwAccessMode & amWrite) != 0, kSourceFile);
    if (!Resync_())
        return;
    const off_t pos = m_bPositional ? static_cast<off_t>(m_nFileBytePos) : ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(m_hFile, pos) != 0) {
        // Refreshed without the seek that a recorded code would refuse, so that with
        // exceptions off the failure is recorded and nothing else is raised.
        const std::uint32_t code = platform::WinErrorFromErrno(errno);
        Refresh_();
        Fail_(code);
        return;
    }
    UpdateFileBytePos();
    UpdateFileByteSize();
}

void FileStreamCore::DenyWriteSharing()
{
    STREAMS_CHECK(m_hFile != INVALID_HANDLE_VALUE, kSourceFile);
    int result;
    do
        result = ::flock(m_hFile, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    const std::uint32_t code =
        errno == EWOULDBLOCK ? platform::err::SharingViolation : platform::WinErrorFromErrno(errno);
    const Textura::StringT<char> quoted = QuotedName(m_sFileName);
    Close();
    // Recorded as a failed open records its code; the error carries it too, so that a
    // caller can tell a held file from other failures.
    m_dwLastError = code;
    Faulter::ThrowExceptionWithCode(static_cast<int>(code), TEXTURA_RES_STR_A(IDS_ERROR_OPEN_2).c_str(),
                                    quoted, OpenFailureReason(code));
}

bool FileStreamCore::IsEmpty() const
{
    if (m_nFileByteSize < 0)
        UpdateFileByteSize();
    return m_nFileByteSize <= 0;
}

void FileStreamCore::UpdateFileBytePos() const
{
    if (!IsOpen()) {
        m_nFileBytePos = -1;
        return;
    }
    const_cast<FileStreamCore*>(this)->SeekByte64(0, dirCur);
}

void FileStreamCore::UpdateFileByteSize() const
{
    if (!IsOpen()) {
        m_nFileByteSize = -1;
        return;
    }
    // A refresh sees what others wrote since: the read-ahead block may hold their
    // bytes' old values.
    const std::uint32_t code = DropAhead_();
    struct stat st
    {};
    if (code != NO_ERROR || ::fstat(m_hFile, &st) != 0) {
        m_nFileByteSize = -1;
        Fail_(code != NO_ERROR ? code : platform::WinErrorFromErrno(errno));
        return;
    }
    m_dwLastError = NO_ERROR;
    m_nFileByteSize = st.st_size;
}

} // namespace Streams
