// FileStreamCore: one open file and the byte-level stream contract on it.
//
// Writes are not buffered: every write of a non-zero count is one system call. Reads
// go through a read-ahead block of 64 KiB, so that small sequential reads cost a copy
// and not a system call each; what a read wants beyond the block, when it is 64 KiB or
// more, goes straight into the caller's buffer. Position queries report the logical
// position, a seek within the block only moves in it (any other seek drops it), and a
// write, SetEndOfFile, UpdateFileByteSize or Handle first drops the block. The core
// caches the position and the size, so that position queries, the end test and the
// bytes-left count make no system call; a read, read-ahead included, is clipped to
// the cached size.
// On a regular file the core reads and writes at the logical position (pread,
// pwrite) and a seek from the beginning or the current position to below 4 GiB only
// moves it, so that a seek and the write after it cost one system call, not two.
// The system's offset then stands anywhere: Handle puts it at the logical position,
// and a seek past that range or from the end, or a failed seek, brings it back there
// first. On anything else (a device, a pipe) every seek, read and write is the
// system's own, at its offset.
// The cached size follows the core's own writes and seeks to the end; a change made
// by someone else is seen after the next refresh (UpdateFileByteSize, a seek by 0
// from the end, a short read or write, SetEndOfFile, Open). Bytes that someone else
// rewrites while they sit in the block are read anew after UpdateFileByteSize or a
// seek out of the block.
//
// Error policy: with exceptions on (the default) a failure of the system is raised
// at once with its Windows code; with them off it is only recorded (LastError), the
// member returns its failure value, and the next seek, read or write refuses to run
// ("m_dwLastError == NO_ERROR") until the code is cleared by ClearLastError, Open,
// a successful Close or a successful UpdateFileByteSize. An empty name, a short
// ReadBytes or WriteBytes, and broken preconditions raise whatever the policy.
//
// On Linux: names are UTF-8 with '\' taken as a separator too; files are opened
// close-on-exec; a folder is never opened as a file (code 5); an open without write
// access never truncates (code 5 where it would have to); share modes are not
// emulated and the Win32 flags and attributes of Open are not used. Temporary files
// are created exclusively, never through a symbolic link, readable by the owner only.
#pragma once

#include "Streams_Interfaces.h"

#include <Textura_String.h>

#include <cstdint>
#include <memory>

namespace Streams {

// Access mode flags; other bits are stored but give no access.
enum AccessModeEnum : std::uint32_t
{
    amRead = 1,
    amWrite = 2,
};

enum CreateMode : int
{
    crCreateNew = 0,        // fails when the file exists
    crCreateAlways = 1,     // creates, or empties an existing file
    crOpenExisting = 2,     // fails when the file is missing
    crOpenAlways = 3,       // opens, or creates a missing file
    crTruncateExisting = 4, // empties an existing file; fails when it is missing
};

// Share mode flags (kept for the callers; not emulated).
enum ShareModeEnum : std::uint32_t
{
    smShareDelete = 1,
    smShareRead = 2,
    smShareWrite = 4,
};

class FileStreamCore : public BinaryReadStreamBaseImpl<FileStreamCore>,
                       public BinaryWriteStreamBaseImpl<FileStreamCore>
{
public:
    using HANDLE = int;
    static constexpr HANDLE INVALID_HANDLE_VALUE = -1;
    static constexpr std::uint32_t NO_ERROR = 0;

    FileStreamCore() = default;
    ~FileStreamCore(); // closes; never raises
    FileStreamCore(const FileStreamCore&) = delete;
    FileStreamCore& operator=(const FileStreamCore&) = delete;

    // Opens or creates the file, closing the one open before. `flags` (Win32 flags and
    // attributes) are accepted for the callers and not used.
    void Open(const Textura::StringT<char16_t>& name, std::uint32_t accessMode, CreateMode creation,
              std::uint32_t shareMode, std::uint32_t flags = 0);
    // Creates "<folder>/<GUID>.tmp" (an empty folder: the current one) and opens it.
    // The file stays when it is closed; the caller removes it.
    void CreateTempFile(Textura::StringT<char16_t> folder, std::uint32_t accessMode, CreateMode creation,
                        std::uint32_t shareMode);
    void Close();

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // The handle, its offset at the logical position. The core does not follow a move
    // of the offset made through it.
    HANDLE Handle() const;
    Textura::StringT<char16_t> FileName() const { return m_sFileName; }
    std::uint32_t GetAccessMode() const { return m_dwAccessMode; }

    // ---- the core protocol ----

    bool AtEnd() const { return m_nFileBytePos == m_nFileByteSize; }
    int PosByte32() const;
    long long PosByte64() const { return m_nFileBytePos; }
    int SeekByte32(int distance, SeekDir origin);
    long long SeekByte64(long long distance, SeekDir origin);
    int SoftReadBytes(char* pBytes, int nByteCount);
    int ReadBytes(char* pBytes, int nByteCount);
    int SoftWriteBytes(const char* pBytes, int nByteCount);
    int WriteBytes(const char* pBytes, int nByteCount);
    // Waits until what was written is on the disk, unless the core is set not to.
    void Flush();

    // Whether Flush waits for the disk (the default). A core set not to leaves the
    // written bytes to the kernel: less durable, for callers that choose so.
    void SetFlushSyncs(bool syncs) { m_bFlushSyncs = syncs; }
    bool FlushSyncs() const { return m_bFlushSyncs; }
    // Starts writing the `count` bytes at `position` to the disk without waiting for
    // them, so that the next Flush has less to wait for; nothing where Flush does not
    // sync. A failure here is left to that Flush to meet.
    void StartWriteback(long long position, long long count);

    // Ends the file at the current position, truncating or extending it.
    void SetEndOfFile();

    // Keeps other writers out for as long as the file stays open, as the share mode
    // "others may read but not write" does on Windows: an exclusive advisory lock
    // (flock) on this open of the file. When another open of it holds the lock, in
    // this process or another, the file is closed and the open error is raised with
    // code 32 (sharing violation) attached and recorded, whatever the error policy.
    // Readers that take no lock are not kept out.
    void DenyWriteSharing();

    long long GetByteSize() const { return m_nFileByteSize; }
    // Negative after a seek past the end.
    long long GetBytesLeft() const { return m_nFileByteSize - m_nFileBytePos; }
    // Size 0, or unknown after a refresh.
    bool IsEmpty() const;
    void UpdateFileBytePos() const;
    void UpdateFileByteSize() const;

    // The bytes of the read-ahead block from the position on, for scans that look
    // for a delimiter without copying: their count (0 when the block does not hold
    // the position) and where they start. SkipAhead_ consumes n of them (n no more
    // than the count) as a read of them would.
    int AheadView_(const char*& bytes) const
    {
        const long long offset = m_nFileBytePos - m_nAheadBegin;
        if (m_nAheadFill == 0 || m_dwLastError != NO_ERROR || offset < 0 || offset >= m_nAheadFill)
            return 0;
        bytes = m_pAhead.get() + offset;
        return m_nAheadFill - static_cast<int>(offset);
    }
    void SkipAhead_(int n)
    {
        m_nLastReadBegin = m_nFileBytePos;
        m_nFileBytePos += n;
        m_nLastReadEnd = m_nFileBytePos;
        m_nSequentialReads = m_nSequentialReads < kSequentialReadsBeforeAhead ? kSequentialReadsBeforeAhead
                                                                              : m_nSequentialReads;
    }

    std::uint32_t LastError() const { return m_dwLastError; }
    bool Failed() const { return m_dwLastError != NO_ERROR; }
    bool OK() const { return m_dwLastError == NO_ERROR; }
    void ClearLastError() { m_dwLastError = NO_ERROR; }
    bool GetThrowExceptions() const { return m_bThrowExceptions; }
    void SetThrowExceptions(bool value) { m_bThrowExceptions = value; }
    void SetIgnoreErrorsOnClose(bool value) { m_bIgnoreErrorsOnClose = value; }

private:
    void Open_(const Textura::StringT<char16_t>& name, std::uint32_t accessMode, CreateMode creation,
               bool temporary);
    long long Seek_(long long distance, SeekDir origin, bool low32);
    // Records the code and raises it when the policy says so.
    void Fail_(std::uint32_t code) const;
    // Re-reads position and size from the system without touching the recorded code.
    void Refresh_() const;
    void CheckTransfer_() const;
    // One read or write call, repeated when a signal interrupts it; a failure is
    // recorded (and raised by the policy), and -1 returned.
    template <class Call>
    long Transfer_(Call call);
    // Copies up to count bytes at the position out of the read-ahead block and moves
    // past them; the number copied.
    int TakeAhead_(char* pBytes, long long count);
    // Forgets the read-ahead block and, where the core works at the system's offset,
    // seeks it back to the logical position; the system's code when it refuses, else
    // NO_ERROR.
    std::uint32_t DropAhead_() const;
    // Puts the system's offset at the logical position on a positional core; the
    // system's code when it refuses, else NO_ERROR.
    std::uint32_t InStep_() const;
    // Ends positional work after a failure, the system's offset put at `position` (the
    // position before it), so that the core carries on from there as one at the
    // system's offset would.
    void LeavePositional_(long long position);
    // DropAhead_ before a write or a seek: a refusal is refreshed and failed like a
    // failed transfer, and false returned.
    bool Resync_();

    static constexpr int kAheadSize = 64 * 1024;
    // Reads that must follow one another before the core reads ahead.
    static constexpr int kSequentialReadsBeforeAhead = 2;

    Textura::StringT<char16_t> m_sFileName;
    std::uint32_t m_dwAccessMode = 0;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    mutable long long m_nFileBytePos = -1;
    mutable long long m_nFileByteSize = -1;
    mutable std::uint32_t m_dwLastError = NO_ERROR;
    bool m_bThrowExceptions = true;
    bool m_bIgnoreErrorsOnClose = false;
    bool m_bFlushSyncs = true;
    // Reads and writes at the logical position (a regular file, no failed seek since
    // the open), and the system's offset where known, else -1.
    bool m_bPositional = false;
    mutable long long m_nSystemOffset = -1;
    // The read-ahead block: bytes [m_nAheadBegin, m_nAheadBegin + m_nAheadFill) of the
    // file. While m_nAheadFill is not 0 the cached position lies in that range or at
    // its end, and on a core at the system's offset that offset stands at its end.
    std::unique_ptr<char[]> m_pAhead;
    mutable long long m_nAheadBegin = 0;
    mutable int m_nAheadFill = 0;
    // The span of the last read and how many reads in a row continued the one before.
    long long m_nLastReadBegin = -1;
    long long m_nLastReadEnd = -1;
    int m_nSequentialReads = 0;
};

} // namespace Streams
