/*
 * Gives the process's standard descriptors stream cores with byte transfers, positions and Ctrl+C
 * detection, and sets up the shared StdIn, StdOut and StdErr. A seekable descriptor works at the
 * system's own offset. Other sources are read in chunks into m_History, from which reads are
 * served and within which seeks can go back. The first InitStdStreams object creates the streams,
 * installs the SIGINT handler and then binds StdIn's core to it; the last one undoes this.
 * Failures pass through Fail_, which records the code and raises only if exceptions are on.
 */
#include "Streams_ConsoleStreams.h"

#include "Streams_Errors.h"

#include <platform/syserror.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Streams {

ITextReadStreamAPtr StdIn;
ITextWriteStreamAPtr StdOut;
ITextWriteStreamAPtr StdErr;

namespace {

constexpr const char* kSourceFile = "Streams_ConsoleStreams";

// Reads from a source that cannot seek go in chunks of this size; the bytes kept
// behind the position for giving back are at least kHistory and at most twice that.
constexpr int kChunk = 4096;
constexpr std::size_t kHistory = 64 * 1024;

// ---- Ctrl+C --------------------------------------------------------------------------
//
// The signal handler only counts the event and writes a byte into a pipe; a console
// read waits on the terminal and on that pipe together, so an event that arrives
// just before the read begins still ends it. Every installation has its own
// generation number, so that a core bound to an earlier one is not ended by later
// events.

std::atomic<unsigned> g_nCtrlEvents{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted in a signal handler");
// Both ends are -1 while no handler is installed. The descriptors do not block, so a write from
// the handler cannot hang on a full pipe.
int g_CtrlPipe[2] = {-1, -1};
unsigned g_nCtrlGeneration = 0;
bool g_bCtrlInstalled = false;
struct sigaction g_PreviousSigInt;

extern "C" void OnCtrlBreak(int)
{
    const int saved = errno;
    g_nCtrlEvents.fetch_add(1, std::memory_order_relaxed);
    const char byte = 0;
    [[maybe_unused]] const ssize_t written =
        ::write(g_CtrlPipe[1], &byte, 1); // a full pipe is readable anyway
    errno = saved;
}

void InstallCtrlHandler()
{
    // The pipe must exist before sigaction, because the first signal may arrive at once and the
    // handler writes to it.
    if (::pipe2(g_CtrlPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        Faulter::ThrowSysError(platform::WinErrorFromErrno(errno));
    struct sigaction action
    {};
    action.sa_handler = OnCtrlBreak;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes elsewhere in the process resume by themselves; poll is not
    // restarted by this flag, so ReadAhead_ repeats it.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_PreviousSigInt);
    // The first installation gets 1, which leaves 0 free to mean that a core is not bound.
    ++g_nCtrlGeneration;
    g_bCtrlInstalled = true;
}

void RemoveCtrlHandler()
{
    // The last InitStdStreams and the guard below both end up here, so a second call must do
    // nothing. The old action is restored before the pipe is closed, or a late signal would write
    // to a closed or reused descriptor.
    if (!g_bCtrlInstalled)
        return;
    ::sigaction(SIGINT, &g_PreviousSigInt, nullptr);
    ::close(g_CtrlPipe[0]);
    ::close(g_CtrlPipe[1]);
    g_CtrlPipe[0] = g_CtrlPipe[1] = -1;
    // Removal counts too: a core bound at generation 1 stops matching at 2, and a new installation
    // gets 3.
    ++g_nCtrlGeneration;
    g_bCtrlInstalled = false;
}

// The handler goes before the library's code does, whatever owner is left.
struct CtrlHandlerGuard
{
    ~CtrlHandlerGuard() { RemoveCtrlHandler(); }
} g_CtrlHandlerGuard;

int StandardDescriptor(ConsoleStreamTypeEnum type)
{
    switch (type) {
    case cstStdIn:
        return STDIN_FILENO;
    case cstStdOut:
        return STDOUT_FILENO;
    case cstStdErr:
        return STDERR_FILENO;
    default:
        return ConsoleStreamCore::INVALID_HANDLE_VALUE;
    }
}

} // namespace

// ---- ConsoleStreamCore -------------------------------------------------------------------

ConsoleStreamCore::~ConsoleStreamCore()
{
    try {
        Close();
    } catch (...) {
        // A destructor never raises.
    }
}

void ConsoleStreamCore::Open(ConsoleStreamTypeEnum type)
{
    STREAMS_CHECK(type != cstUndefined, kSourceFile);
    if (IsOpen()) {
        // Opening the same stream again keeps its position, its kept bytes and any recorded error.
        if (m_Type == type)
            return;
        Close();
    }
    m_Handle = StandardDescriptor(type);
    if (m_Handle == INVALID_HANDLE_VALUE) {
        // With exceptions off this returns, and the core stays closed with the code recorded.
        Fail_(platform::err::InvalidHandle);
        return;
    }
    m_dwLastError = NO_ERROR;
    m_Type = type;
    // Probing the offset succeeds for a redirected regular file and fails for a pipe. The answer
    // decides whether positions come from the system or from m_nPos and m_History.
    m_bSeekable = ::lseek(m_Handle, 0, SEEK_CUR) >= 0;
    m_bEndSeen = false;
    m_History.clear();
    m_nHistoryStart = m_nPos = 0;
}

void ConsoleStreamCore::Close()
{
    if (!IsOpen())
        return;
    // The descriptor stays open: it is the process's, not this core's.
    m_Handle = INVALID_HANDLE_VALUE;
    m_dwLastError = NO_ERROR;
    m_History.clear();
}

bool ConsoleStreamCore::IsRedirected() const
{
    return IsOpen() && !::isatty(m_Handle);
}

bool ConsoleStreamCore::IsConsole_() const
{
    return IsOpen() && ::isatty(m_Handle);
}

// The result latches: once an event past the mark is seen, it stays true even after unbinding or
// removal of the handler.
bool ConsoleStreamCore::GetCtrlBreak() const
{
    if (!m_bCtrlBreak && m_nCtrlGeneration != 0 && m_nCtrlGeneration == g_nCtrlGeneration &&
        g_nCtrlEvents.load(std::memory_order_relaxed) != m_nCtrlMark)
        m_bCtrlBreak = true;
    return m_bCtrlBreak;
}

void ConsoleStreamCore::BindCtrlBreak_(bool bind)
{
    if (bind) {
        m_nCtrlGeneration = g_nCtrlGeneration;
        // Earlier events do not count: bound at a count of 3, the core reports a break once the
        // count reaches 4.
        m_nCtrlMark = g_nCtrlEvents.load(std::memory_order_relaxed);
    } else {
        GetCtrlBreak(); // what has arrived so far stays
        m_nCtrlGeneration = 0;
    }
}

// The code is stored before raising, so it can still be read after the exception. With exceptions
// off control comes back, and the caller must return its own failure value.
void ConsoleStreamCore::Fail_(std::uint32_t code) const
{
    m_dwLastError = code;
    if (m_bThrowExceptions)
        Faulter::ThrowSysError(code);
}

// A recorded error blocks further transfers and seeks until it is reset, for example by Close.
void ConsoleStreamCore::CheckTransfer_() const
{
    STREAMS_CHECK(m_dwLastError == NO_ERROR, kSourceFile);
    STREAMS_CHECK(m_Handle != INVALID_HANDLE_VALUE, kSourceFile);
}

// ---- positions ----

long long ConsoleStreamCore::Seek_(long long distance, SeekDir origin, bool low32) const
{
    CheckTransfer_();
    long long pos = -1;
    if (m_bSeekable) {
        // The origin goes to lseek unchanged, so the SeekDir values have to equal SEEK_SET,
        // SEEK_CUR and SEEK_END.
        pos = ::lseek(m_Handle, distance, origin);
        if (pos < 0) {
            const bool negative = errno == EINVAL && origin >= dirBegin && origin <= dirEnd;
            Fail_(negative ? platform::err::NegativeSeek : platform::WinErrorFromErrno(errno));
            return -1;
        }
    } else {
        // Only inside the bytes kept from the source.
        if (origin == dirBegin)
            pos = distance;
        else if (origin == dirCur)
            pos = m_nPos + distance;
        else {
            Fail_(origin == dirEnd ? platform::err::SeekOnDevice : platform::err::InvalidParameter);
            return -1;
        }
        if (pos < 0) {
            Fail_(platform::err::NegativeSeek);
            return -1;
        }
        // Both ends are allowed. With a start of 65536 and 70000 bytes kept, targets from 65536 to
        // 135536 work; the last is where the next chunk will begin.
        if (pos < m_nHistoryStart || pos > m_nHistoryStart + static_cast<long long>(m_History.size())) {
            Fail_(platform::err::SeekOnDevice);
            return -1;
        }
        m_nPos = pos;
    }
    // The low 32 bits are read as a signed number: position 3000000000 comes back as -1294967296.
    return low32 ? static_cast<int>(static_cast<std::uint32_t>(pos)) : pos;
}

int ConsoleStreamCore::SeekByte32(int distance, SeekDir origin)
{
    return static_cast<int>(Seek_(distance, origin, true));
}

long long ConsoleStreamCore::SeekByte64(long long distance, SeekDir origin)
{
    return Seek_(distance, origin, false);
}

int ConsoleStreamCore::PosByte32() const
{
    if (!IsOpen())
        return 0;
    return m_bSeekable ? static_cast<int>(Seek_(0, dirCur, true)) : static_cast<int>(m_nPos);
}

long long ConsoleStreamCore::PosByte64() const
{
    if (!IsOpen())
        return 0;
    return m_bSeekable ? Seek_(0, dirCur, false) : m_nPos;
}

long long ConsoleStreamCore::GetFileByteSize64() const
{
    if (!IsOpen() || !m_bSeekable)
        return -1;
    struct stat st
    {};
    if (::fstat(m_Handle, &st) != 0) {
        Fail_(platform::WinErrorFromErrno(errno));
        return -1;
    }
    // A successful query also clears an error recorded earlier.
    m_dwLastError = NO_ERROR;
    return st.st_size;
}

bool ConsoleStreamCore::AtEnd() const
{
    if (!IsOpen())
        return GetCtrlBreak();
    if (m_bSeekable)
        return PosByte64() == GetFileByteSize64();
    // Pending bytes are tested before m_bEndSeen, because a seek back after the end makes data
    // available again.
    if (Pending_() > 0)
        return false;
    if (m_bEndSeen)
        return true;
    if (IsConsole_())
        return GetCtrlBreak();
    // Only standard input is probed by reading; a pipe behind an output stream never reports its
    // end here.
    if (m_Type != cstStdIn)
        return false;
    // A pipe: wait for its next bytes or its end.
    return ReadAhead_() <= 0;
}

// ---- transfers ----

long ConsoleStreamCore::ReadAhead_() const
{
    const bool console = IsConsole_();
    if (console && GetCtrlBreak())
        return 0;
    // Drop what lies too far behind; nothing is pending here, so all of it is behind.
    if (m_History.size() >= 2 * kHistory) {
        // At 131072 bytes the oldest 65536 go and the start moves up by as many, so stream
        // positions keep their meaning.
        const std::size_t drop = m_History.size() - kHistory;
        m_History.erase(0, drop);
        m_nHistoryStart += static_cast<long long>(drop);
    }
    if (console && m_nCtrlGeneration != 0 && m_nCtrlGeneration == g_nCtrlGeneration) {
        for (;;) {
            pollfd fds[2] = {{m_Handle, POLLIN, 0}, {g_CtrlPipe[0], POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            // Tested before the terminal's input, so Ctrl+C wins when both are ready.
            if (GetCtrlBreak())
                return 0;
            if (ready < 0) {
                Fail_(platform::WinErrorFromErrno(errno));
                return -1;
            }
            // Any event counts, hang-up and error included; the read below then reports which it
            // was.
            if (fds[0].revents != 0)
                break;
        }
    }
    const std::size_t before = m_History.size();
    // Room for a full chunk is made first and cut back to what arrived, so a failed read leaves
    // the history as it was.
    m_History.resize(before + kChunk);
    ssize_t got;
    do
        got = ::read(m_Handle, m_History.data() + before, kChunk);
    while (got < 0 && errno == EINTR);
    m_History.resize(before + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) {
        Fail_(platform::WinErrorFromErrno(errno));
        return -1;
    }
    if (got == 0)
        m_bEndSeen = true;
    return got;
}

int ConsoleStreamCore::SoftReadBytes(char* pBytes, int nByteCount)
{
    STREAMS_CHECK(nByteCount >= 0, kSourceFile);
    STREAMS_CHECK(pBytes != NULL || nByteCount == 0, kSourceFile);
    CheckTransfer_();
    if (nByteCount < 1)
        return 0;
    if (m_bSeekable) {
        ssize_t got;
        do
            got = ::read(m_Handle, pBytes, static_cast<std::size_t>(nByteCount));
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            Fail_(platform::WinErrorFromErrno(errno));
            return -1;
        }
        return static_cast<int>(got);
    }
    if (Pending_() == 0) {
        if (m_bEndSeen)
            return 0;
        const long got = ReadAhead_();
        if (got <= 0)
            return static_cast<int>(got);
    }
    const long long pending = Pending_();
    // With 10 bytes wanted and 4096 pending, 10 are copied and 4086 wait for the next call.
    const int take = nByteCount < pending ? nByteCount : static_cast<int>(pending);
    std::memcpy(pBytes, m_History.data() + (m_nPos - m_nHistoryStart), static_cast<std::size_t>(take));
    m_nPos += take;
    return take;
}

int ConsoleStreamCore::ReadBytes(char* pBytes, int nByteCount)
{
    int got = SoftReadBytes(pBytes, nByteCount);
    // A pipe may deliver in pieces; a console read ends with the line typed.
    if (!IsConsole_()) {
        // A request for 5000 bytes may take 4096 from one chunk and 904 from the next.
        while (got > 0 && got < nByteCount) {
            const int more = SoftReadBytes(pBytes + got, nByteCount - got);
            if (more <= 0)
                break;
            got += more;
        }
    }
    if (got < nByteCount)
        ErrReadBeyondEndOfStream("ConsoleStreamCore::ReadBytes", nByteCount - (got > 0 ? got : 0));
    return nByteCount;
}

int ConsoleStreamCore::SoftWriteBytes(const char* pBytes, int nByteCount)
{
    STREAMS_CHECK(nByteCount >= 0, kSourceFile);
    STREAMS_CHECK(pBytes != NULL || nByteCount == 0, kSourceFile);
    CheckTransfer_();
    if (nByteCount < 1)
        return 0;
    int written = 0;
    std::uint32_t failure = NO_ERROR;
    while (written < nByteCount) {
        const ssize_t n = ::write(m_Handle, pBytes + written, static_cast<std::size_t>(nByteCount - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a full disk; otherwise the loop would never end.
        if (n <= 0) {
            failure = n < 0 ? platform::WinErrorFromErrno(errno) : platform::err::DiskFull;
            break;
        }
        written += static_cast<int>(n);
    }
    if (!m_bSeekable) {
        // Written bytes cannot be given back.
        m_nPos += written;
        m_History.clear();
        m_nHistoryStart = m_nPos;
    }
    if (failure != NO_ERROR) {
        Fail_(failure);
        // With exceptions off a partial write returns its count although the error is recorded; -1
        // means that nothing was written.
        return written > 0 ? written : -1;
    }
    return written;
}

// With exceptions on, a system error leaves SoftWriteBytes first; the message here is for cores
// that only record it.
int ConsoleStreamCore::WriteBytes(const char* pBytes, int nByteCount)
{
    STREAMS_CHECK(nByteCount >= 0, kSourceFile);
    STREAMS_CHECK(pBytes != NULL || nByteCount == 0, kSourceFile);
    const int written = SoftWriteBytes(pBytes, nByteCount);
    if (written < nByteCount)
        Faulter::ThrowException("%s failed to write %d bytes to the stream", "ConsoleStreamCore::WriteBytes",
                                nByteCount - (written > 0 ? written : 0));
    return nByteCount;
}

// ---- the standard streams ----------------------------------------------------------------

namespace Internal {

int InitStdStreams::m_nInitCount = 0;

InitStdStreams::InitStdStreams()
{
    // Objects may exist in several places; only the step from 0 to 1 creates the streams.
    if (++m_nInitCount != 1)
        return;
    ConsoleTextReadStreamAPtr in = ConsoleTextReadStreamA::CreateStdIn(true);
    StdIn = ITextReadStreamAPtr(in);
    StdOut = ITextWriteStreamAPtr(ConsoleTextWriteStreamA::CreateStdOut(true));
    StdErr = ITextWriteStreamAPtr(ConsoleTextWriteStreamA::CreateStdErr(true));
    InstallCtrlHandler();
    // Binding comes after the installation, since it copies the current generation number.
    in->GetCore()->BindCtrlBreak_(true);
}

InitStdStreams::~InitStdStreams()
{
    if (--m_nInitCount != 0)
        return;
    try {
        if (StdIn) {
            void* found = nullptr;
            // StdIn is held by its interface, so the concrete class has to be asked for. The
            // reference gained is given back by Release.
            if (StdIn->QueryInterface(uuidT<ConsoleTextReadStreamA>::uuid(), &found) == S_OK && found) {
                auto* in = static_cast<ConsoleTextReadStreamA*>(found);
                // Unbinding comes before the handler's removal, while the generation still
                // matches, so a break already received is kept for other owners of the stream.
                in->GetCore()->BindCtrlBreak_(false);
                in->Release();
            }
        }
        StdIn = nullptr;
        StdOut = nullptr;
        StdErr = nullptr;
    } catch (...) {
        // Releasing never raises out of here; what is left goes at unload.
    }
    RemoveCtrlHandler();
}

} // namespace Internal

} // namespace Streams
