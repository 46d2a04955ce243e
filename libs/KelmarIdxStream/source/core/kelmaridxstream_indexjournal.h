// The commit journal of an index family: what makes one commit atomic across the
// twelve files. While a commit or a pulse runs, every write of the lists and of the
// header stays in memory. Where much lies past the list files' old sizes, those bytes
// go to the files (a file that grew by that much sends them there while the commit
// writes, and so do the files whose lists committed before it; a list that commits
// later journals its few) and are synced before the commit ends (nothing the index
// reads lies there yet); the rest is appended to the journal "<base>.IndexJournal", a
// log of the commits since the last checkpoint, which reaches the disk, and only then
// are the files written with it. Where those bytes past the old sizes are few, the
// log is synced beside them, its commit naming each file's stretch with its sum: the
// next open applies the log's last commit only where the files hold those stretches
// (a commit before it ended only once its own were synced), and the files' other
// bytes are not written until both syncs are done. The files are not synced at each
// commit: a crash that loses their writes leaves the log, whose commits, applied in
// their order, give the last one's bytes. A checkpoint syncs the files and deletes
// the log, once it holds many bytes, before anything writes or syncs the files
// outside a commit, and when the family is closed. An interrupted commit is finished
// from the log when the family is next opened or validated, with every complete
// commit before it; an incomplete one is dropped, the files' old bytes never having
// been touched.
//
// The log's bytes and its name in the folder are synced together at its first commit:
// the log is applied only as far as it is found whole, so neither has to reach the
// disk before the other. Its deletion is made durable by the next sync of the folder
// (the next log's), and before anything else writes or syncs the files or the family
// is closed: until then a crash can bring back only a log whose files hold its bytes
// already, and nothing else has written over them, so that applying it again
// changes nothing.
//
// Journal file (little-endian):
//
//   offset  width  field
//   0       8      "KIJRNL02" ("KIJRNL01", a log of one commit, is read alike)
//   8       ...    commits, one after the other, each:
//                    records, in the order they are applied:
//                      1  the file: 1 IndexInfo, 2 Sections, ... 12 ZonesByID (the
//                         order of GetIndexFileNames, which puts "sel" at 0)
//                      8  offset in that file (sint64)
//                      4  count of bytes n (sint32, at least 1)
//                      n  the bytes
//                      4  CRC-32 of the record's fields before it
//                    checks of the bytes past the files' old sizes, where the log is
//                    synced beside them (never applied):
//                      1  0xFE
//                      1  the file, numbered as above
//                      8  offset in that file: its old size (sint64)
//                      8  count of bytes (sint64, at least 1)
//                      4  CRC-32 of those bytes of the file
//                      4  CRC-32 of the check's fields before it
//                    1  0xFF
//                    4  count of the commit's records and checks (sint32)
//                    4  CRC-32 of every byte of the commit before it, from the end of
//                       the commit before (from offset 0 for the first)
//
// A commit is complete only with its end; applying it again is harmless, and what
// follows the first commit that is not complete is never applied. Of a list's file a
// commit holds only the stretches that differ from what the file held after the
// commit before (those inside its old size, where the bytes past it went first): the
// commit writes whole runs, whose other bytes stay as they were, so the log applied
// to the files, torn anywhere, gives the committed bytes.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Laddera_ContainerNodePool.h>
#include <Laddera_FileView.h>
#include <Laddera_WriteRoom.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_Objects.h>
#include <Textura_String.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KelmarIdxStream {

class IndexJournal;

// One file of a family as its list writes it: straight through to the file, or,
// while capturing, into memory over the file's bytes. Reads see the captured bytes;
// a flush while capturing waits for nothing (the journal syncs at the end).
//
// A capture that may write its tail directly does so once the file has grown by as
// many bytes as a commit writes before its journal: what lies past the old size goes
// to the file from then on, gathered in a block and written a block at a time (the
// disk set writing them once they are many), since nothing the file held is
// overwritten there and the journal needs none of it. Only the old size has to come
// back if the commit does not complete (CutBack).
class JournalCore : public Streams::KeptFileBytes, public Laddera::WriteRoom
{
public:
    using File = Holdwell::CoPtr<Streams::FileBinaryReadWriteStream>;

    JournalCore();
    ~JournalCore();
    JournalCore(const JournalCore&) = delete;
    JournalCore& operator=(const JournalCore&) = delete;

    void Attach(File file)
    {
        m_View.Detach();
        m_nViewFd = -1;
        m_pFile = std::move(file);
    }
    // The journal that a write or a sync outside a capture settles first.
    void SetJournal(IndexJournal* journal) { m_pJournal = journal; }
    Streams::FileStreamCore* FileCore() const { return m_pFile ? m_pFile->GetCore() : nullptr; }

    bool AtEnd() const;
    int PosByte32() const { return static_cast<int>(PosByte64()); }
    long long PosByte64() const;
    int SeekByte32(int distance, Streams::SeekDir origin)
    {
        return static_cast<int>(SeekByte64(distance, origin));
    }
    long long SeekByte64(long long distance, Streams::SeekDir origin);
    int SoftReadBytes(char* bytes, int count);
    int ReadBytes(char* bytes, int count);
    int SoftWriteBytes(const char* bytes, int count) { return WriteBytes(bytes, count); }
    int WriteBytes(const char* bytes, int count);
    void Flush();

    // With `directTail`, the bytes past the old size may go to the file.
    void BeginCapture(bool directTail = false);
    bool IsCapturing() const { return m_bCapturing; }
    // Runs of bytes by offset, none touching another; the bytes lie in the capture's
    // buffer, valid until the next write.
    std::vector<std::pair<long long, std::string_view>> Runs() const;
    // The same runs handed to `visit(offset, bytes)` in their order, without a copy.
    template <class Visit>
    void VisitRuns(Visit&& visit) const
    {
        for (const auto& [offset, run] : m_Captured)
            visit(offset, std::string_view(run.bytes, run.size));
    }
    std::size_t RunCount() const { return m_Captured.size(); }
    std::map<long long, std::string_view> Captured() const;
    // The file's size when the capture began: what the file holds, up to there, is
    // what it held then.
    long long FileSizeAtCapture() const { return m_nFileSize; }
    // Writes the gathered tail; then the bytes from the old size up to the answer lie
    // in the file (the old size itself when nothing went there).
    long long WriteTail();
    // Whether bytes past the old size went to the file during this capture.
    bool WroteTail() const { return m_bTailDirect && m_nWrittenEnd > m_nFileSize; }
    // Sends what was captured past the old size to the file, and the later bytes there
    // too, where the capture may do so and holds any.
    void SpillPastOldSize()
    {
        if (m_bCapturing && m_bMayWriteTail && !m_bTailDirect && m_nSize > m_nFileSize)
            SpillTail();
    }
    // Marks what went to the file past the old size as being synced; false when a
    // sync since the last mark holds it all already.
    bool MarkTailSynced()
    {
        if (m_nSyncedWrites == m_nTailWrites)
            return false;
        m_nSyncedWrites = m_nTailWrites;
        return true;
    }
    // Cuts the file back to its old size when bytes past it went there; outside a
    // capture, back to its size before the bytes written ahead.
    void CutBack();

    // ---- bytes written ahead of a commit ----
    //
    // A bulk load lays out far more bytes past a file's end than its commit writes
    // quickly. Outside a capture they go to the file while the load goes on, written
    // and set going to the disk by a thread of their own; nothing reads them there
    // before a commit names them. The next capture waits for them and takes them as
    // bytes of its own past the old size, which stays the size the file had before
    // them: synced before the journal, cut back when the commit fails, and a failure
    // to write them fails the commit (RaiseAheadFailure). A rollback cuts them back.
    //
    // Whether WriteAhead takes more now: false while the writes given wait with more
    // than a few MB, or where no thread can write them.
    bool MayWriteAhead();
    // The same, once the writes given leave room, waited for: false only where
    // WriteAhead takes no more at all (a failure, a capture, no thread).
    bool WaitToWriteAhead();
    // A buffer to fill for WriteAhead, with room: one it is done with, where it has one.
    std::string AheadBuffer();
    // Hands the bytes over to be written at `at`, at or past the file's size before
    // the first bytes written ahead; the first `lead` of them are not the file's.
    // The whole blocks of kAheadAlignment bytes of the file that a write takes go past
    // the page cache from where they lie in `bytes` where that memory is aligned so
    // too (the lead can make it so: Laddera's TakeAppendedAhead), else through a copy.
    void WriteAhead(long long at, std::string bytes, std::size_t lead = 0);
    static constexpr std::size_t kAheadAlignment = 4096;
    // Raises the failure of a write ahead that the capture took.
    void RaiseAheadFailure() const;
    // The `count` file bytes at `at`, below FileSizeAtCapture, as they lie in the
    // file, in place and valid until the next read of the file; null when the file
    // cannot be mapped or does not hold them.
    const char* OldFileBytes(long long at, long long count);
    // What the file holds from FileSizeAtCapture up to `end` (no further than the
    // file's size), in place in the mapping, for another thread to read: valid while
    // nothing maps the file anew, which no read below `end` asks for. Null where the
    // file cannot be mapped; its descriptor then reads them.
    const char* BytesPastOldSize(long long end);
    // Forgets what was captured; the file stands where the stream stood.
    void EndCapture();
    // While capturing, the file's bytes below its old size, taken from the mapping.
    long long KeptBelow() const override { return m_bCapturing ? m_nFileSize : 0; }
    void KeepFileBytes(long long at, long long count) override;
    void KeepFileBytesThenWrite(long long at, long long count, const char* bytes, int size) override;
    // While capturing, room in the runs' buffer: where the run that ends at `at` grows
    // (the last one written, a list's write-out going on), else past the buffer's
    // last run, where a run that touches no other begins. The write takes the bytes
    // where they lie; one that cannot (it meets another run there, or its bytes go to
    // the file past the old size) copies them as any write does.
    char* Room(long long at, std::size_t count) override;
    void WriteFromRoom(long long at, std::size_t count) override;

private:
    // Once the file grew by enough, writes the captured bytes past the old size to it
    // and sends the later ones there.
    void SpillTail();
    // Whether the file grew by enough that the captured bytes past the old size go
    // to it (SpillTail).
    bool SpillDue() const;
    // Into memory over the file's bytes, merged with the runs the write touches.
    void CaptureBytes(long long start, const char* bytes, int count);
    // The capture of a write that goes on where the last run ends, short of the next
    // one: false, with nothing done, for any other.
    bool GrowLastRun(long long start, const char* bytes, std::size_t count);
    // A captured run: `size` bytes at `bytes` in one of the buffer's blocks, with room
    // there for `room`.
    struct Run
    {
        char* bytes;
        std::size_t size;
        std::size_t room;
    };
    static char* Bytes(const Run& run) { return run.bytes; }
    // A run at the end of the buffer with room for `size` bytes.
    Run NewRun(std::size_t size);
    // Room for the run to hold `size` bytes, its first `keep` bytes kept (see GrowRun
    // in the source).
    void GrowRun(Run& run, std::size_t size, std::size_t keep);
    // Room in the block for `count` bytes past its last run; the first `keep` of them,
    // laid out there already, are kept.
    void Reserve(std::size_t count, std::size_t keep = 0);
    // Takes the lent bytes as the write of `count` of them at `start`, where they lie;
    // false where they are to be copied.
    bool TakeLent(long long start, const char* bytes, std::size_t count);
    void WriteTailBytes(long long at, const char* bytes, std::size_t count);
    void StartTailWriteback();

    File m_pFile;
    IndexJournal* m_pJournal = nullptr;
    bool m_bCapturing = false;
    long long m_nPos = 0;
    long long m_nSize = 0;
    long long m_nFileSize = 0;
    // A commit captures thousands of small runs (the links of the doc pointers'
    // pages), a node each: the nodes come from a pool that keeps them from one
    // capture to the next, up to a bound (EndCapture).
    using Runs_ = std::map<long long, Run, std::less<long long>,
                           Laddera::ContainerNodeAllocatorT<std::pair<const long long, Run>>>;
    Laddera::ContainerNodePool m_RunNodes;
    Runs_ m_Captured{Runs_::allocator_type(&m_RunNodes)};
    // The run the last captured write lies in (end() when none is known), and where
    // the run after it begins (LLONG_MAX for none): a write past its end and short of
    // that one touches no other run.
    Runs_::iterator m_LastRun = m_Captured.end();
    long long m_nLastRunLimit = 0;
    // Makes `run` the last one written; `next` is the run after it.
    void SetLastRun(Runs_::iterator run, Runs_::iterator next)
    {
        m_LastRun = run;
        m_nLastRunLimit = next == m_Captured.end() ? LLONG_MAX : next->first;
    }
    // The runs lie one after the other in one buffer, kept from one capture to the
    // next: a commit does not take its runs' memory from the system again, each page
    // of it fresh. A run that grows where another lies after it moves to the end; the
    // room it leaves stays unused until the capture ends. A capture that outgrows the
    // buffer goes on in a larger block, the full ones kept as they are (their runs are
    // not copied) until it ends.
    std::unique_ptr<char[]> m_pBuffer;
    std::size_t m_nBufferRoom = 0;
    std::size_t m_nBufferUsed = 0;
    std::vector<std::unique_ptr<char[]>> m_FullBlocks;
    std::size_t m_nFullUsed = 0;
    // The room lent (Room): for a write at m_nRoomAt (-1 for none) of up to
    // m_nRoomCount bytes, either at the end of m_LastRun or past m_nBufferUsed; and,
    // while WriteFromRoom writes them, where its bytes lie.
    long long m_nRoomAt = -1;
    std::size_t m_nRoomCount = 0;
    bool m_bRoomInRun = false;
    const char* m_pLent = nullptr;
    // The tail: allowed, going to the file, and the block gathered at m_nTailAt.
    bool m_bMayWriteTail = false;
    bool m_bTailDirect = false;
    long long m_nTailAt = 0;
    std::string m_Tail;
    // The end of what went to the file past its old size; how many writes took it
    // there, and how many of them a sync holds.
    long long m_nWrittenEnd = 0;
    long long m_nTailWrites = 0;
    long long m_nSyncedWrites = 0;
    // Where the bytes past the old size begin that the disk was not set writing yet.
    long long m_nWritebackAt = 0;

    // While capturing, the file's bytes below its size at the capture stay as they
    // are, and a list reads a record's fields one after the other: each read of the
    // file itself would be a seek and a system call, and a run of small reads makes
    // the file read far ahead. They are read from a mapping of the file (one page
    // cache with the file's writes, and nothing below the old size is written while
    // capturing), or, where the file cannot be mapped, from a small window of it.
    Laddera::FileView m_View;
    int m_nViewFd = -1;
    static constexpr int kWindow = 512;
    // The file's bytes from `at` (below FileSizeAtCapture), `count` of them or fewer
    // where the file ends.
    int ReadFileBytes(char* bytes, long long at, int count);
    std::unique_ptr<char[]> m_pWindow;
    long long m_nWindowAt = 0;
    int m_nWindowFill = 0;

    // Writing ahead: the thread while it runs, the file's size before the first bytes
    // written ahead (-1 when none were), and the failure a capture took over.
    struct Ahead;
    std::unique_ptr<Ahead> m_pAhead;
    long long m_nAheadFrom = -1;
    std::exception_ptr m_AheadFailure;
    // Waits for the writes ahead and lets the thread go; their failure is kept.
    void EndAhead();
    // In a child of fork, which has none of the thread: lets go of it without a wait,
    // the writes it had not done failed. False elsewhere.
    bool DropOrphanedAhead();
};

class JournaledFile
    : public Streams::StreamClassT<JournaledFile, JournalCore, Streams::IReadStream, Streams::IWriteStream,
                                   Streams::IReadWriteStream, Streams::IBinaryReadStream,
                                   Streams::IBinaryWriteStream, Streams::IBinaryReadWriteStream>
{
public:
    JournaledFile() = default;
    static Holdwell::CoPtr<JournaledFile> Create(JournalCore::File file);

    // The file's own core is handed out as well, so that a list maps and reads the
    // file itself; and the capture, as the KeptFileBytes and the WriteRoom it is.
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

using JournaledFilePtr = Holdwell::CoPtr<JournaledFile>;

class IndexJournal
{
public:
    IndexJournal();
    ~IndexJournal();
    IndexJournal(const IndexJournal&) = delete;
    IndexJournal& operator=(const IndexJournal&) = delete;

    // The family's files as the index opened them; `fileNumber` is the file's place
    // in the journal (1 IndexInfo ... 12 ZonesByID).
    void Reset(const Textura::StringT<char16_t>& baseName);
    void Add(int fileNumber, const JournaledFilePtr& file);
    bool IsActive() const { return !m_Files.empty(); }
    // The file at its place in the journal; null where the journal has none.
    JournalCore* Core(int fileNumber) const;

    void Begin();
    bool IsCapturing() const { return m_bCapturing; }
    // The commit's lists are done with the files' tails that they wrote so far: those
    // are synced beside them, and Complete syncs again only a file that received more.
    // Once a file sends its tail to it directly, the files of the lists committed so
    // far get their bytes past their old sizes before the journal: those that they
    // hold in memory go to them now, and are synced with it. A list that commits
    // later journals what it holds past its file's old size, unless the commit holds
    // many such bytes in all (Complete).
    void SyncTailsAside();
    // Journals what was captured, then writes it to the files. A failure before the
    // journal is complete leaves the files as they were and the journal gone; one
    // after it leaves the journal for the next open to finish.
    void Complete();
    // Forgets what was captured, and cuts the files back to their old sizes where
    // bytes past them went there.
    void Discard();
    // A complete journal waits on disk for its commit: Complete failed after it.
    bool IsPending() const { return m_bPending; }
    // Before a write or a sync outside a commit: makes the log's commits durable in
    // the files (a checkpoint), and the deletion of the last log, where no sync of
    // the folder has done so since.
    void Settle()
    {
        if (m_pLog || m_bDeletionUnsettled)
            Settle_();
    }
    // Syncs the files the log's commits wrote and deletes the log (for good once the
    // folder is next synced); nothing while a commit waits for the log.
    void Checkpoint();

private:
    struct Entry
    {
        int fileNumber;
        JournaledFilePtr file;
    };
    // Ends the capture and keeps what the files hold.
    void EndCapture();
    void Settle_();
    // Checkpoints and settles the last deletion, a failure left aside (the log
    // stays for the next open), and lets the files go.
    void Release() noexcept;
    // Waits for the syncs of SyncTailsAside; their failure is raised, or dropped.
    void WaitAside();
    void DropAside() noexcept;
    struct Aside;
    Textura::StringT<char16_t> m_BaseName;
    std::vector<Entry> m_Files;
    bool m_bCapturing = false;
    bool m_bPending = false;
    bool m_bDeletionUnsettled = false;
    // The room the journal is written in, kept from one commit to the next (its size
    // is the room; see LogBlock).
    std::string m_Block;
    // The log from its first commit to its checkpoint: the end of its last complete
    // commit, and the files its commits wrote, none synced since.
    JournalCore::File m_pLog;
    long long m_nLogEnd = 0;
    std::vector<Streams::FileStreamCore*> m_Unsynced;
    // The last checkpoint's log, deleted and open still: the system frees a deleted
    // file's blocks (and tells the disk so) when it is closed, which the next log's
    // syncs wait for anyway, or the release of the files, instead of the commit.
    JournalCore::File m_LastJournal;
    // The syncs of SyncTailsAside, while they run.
    std::unique_ptr<Aside> m_pAside;
    // What Complete lays a commit out in (see the source).
    struct CommitRoom;
    std::unique_ptr<CommitRoom> m_pRoom;
};

// The journal's name beside the family's files.
Textura::StringT<char16_t> GetIndexJournalName(const Textura::StringT<char16_t>& baseName);

// Finishes an interrupted commit of the family from its complete journal, or
// deletes an incomplete one. Nothing is done while another open of the family holds
// its header (that open owns the journal). True when a journal was applied.
bool FinishIndexJournal(const Textura::StringT<char16_t>& baseName);

// The sum the journal keeps of each record and of all its bytes: zlib's CRC-32 (the
// same values for the same bytes), `crc` the running sum so far (0 to begin).
std::uint32_t JournalCrc(std::uint32_t crc, const char* bytes, std::size_t count);

namespace Private {

// For the crash tests: when set above 0, the commit's physical write of that number
// (counted from 1 across the journal and the files, in this process) writes half of
// its bytes and ends the process at once.
void SetCommitTearForTests(int writeNumber);
// For the tests: when set above 0, the commit's physical write of that number
// raises the error of a full disk instead.
void SetCommitFailForTests(int writeNumber);
// The physical writes of commits so far in this process.
int GetCommitWriteCount();
// The syncs of a family's folder that its journals made so far in this process.
int GetJournalFolderSyncCount();
// For the tests: from how many bytes past the files' old sizes a commit writes them
// before its journal instead of journaling them; 0 restores the usual bound.
void SetCommitDirectBytesForTests(std::size_t bytes);
// For the tests: the most bytes one physical write, one read of a journal or one
// journal record takes; 0 restores the usual bound.
void SetCommitPartBytesForTests(std::size_t bytes);
// For the tests: from how many bytes of the log a commit checkpoints; 0 restores the
// usual bound.
void SetCheckpointBytesForTests(std::size_t bytes);
// For the tests: from how many bytes a journal record's stretch goes to the journal
// from where it lies instead of through the journal's block; 0 restores the usual
// bound.
void SetCommitInPlaceBytesForTests(std::size_t bytes);
// For the tests: the steps of commits, each told as it is done, from whichever thread
// does it, with the name of the file: a physical write (before it), the file synced,
// the family's folder synced, the journal deleted (no name for the last two). Null
// stops the telling.
enum class CommitStep
{
    Write,
    Synced,
    FolderSynced,
    JournalDeleted
};
using CommitStepRecorder = void (*)(CommitStep step, const Textura::StringT<char16_t>& fileName);
void SetCommitStepRecorderForTests(CommitStepRecorder record);

} // namespace Private

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::JournaledFile, 0x7A41C2E9, 0x5D06, 0x4B8F, 0x9E, 0x23, 0x1F, 0xB4, 0x68, 0xD0, 0x3C, 0x95);
// clang-format on
