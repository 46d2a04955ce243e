#include "kelmaridxstream_indexjournal.h"

#include <KelmarIdxStream_IndexFiles.h>

#include <Faulter_Errors.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_Errors.h>

#include <platform/syserror.h>

#include <isa-l/crc.h>
#include <zlib.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;

constexpr char kMagic[8] = {'K', 'I', 'J', 'R', 'N', 'L', '0', '2'};
// The journal of one commit that came before the log, read as a log of one commit.
constexpr char kMagicOfOne[8] = {'K', 'I', 'J', 'R', 'N', 'L', '0', '1'};
constexpr unsigned char kEnd = 0xFF;
// A record that checks the bytes past a file's old size that a commit wrote there
// before its end (see Complete).
constexpr unsigned char kTailCheck = 0xFE;
constexpr int kFileCount = 12;

// In the journal's numbering: 1 IndexInfo ... 12 ZonesByID.
constexpr const char16_t* kFileSuffixes[kFileCount + 1] = {
    u"sel",         u"IndexInfo",       u"Sections",
    u"Descriptors", u"DescriptorsByID", u"DescriptorsByDocInfoID",
    u"DocPointers", u"BlockInfos",      u"BlockInfosByID",
    u"DocInfos",    u"DocInfosByID",    u"Zones",
    u"ZonesByID",
};

std::atomic<int> g_nTearAt{0};
std::atomic<int> g_nFailAt{0};
std::atomic<int> g_nWrites{0};
std::atomic<int> g_nFolderSyncs{0};
std::atomic<Private::CommitStepRecorder> g_pRecorder{nullptr};

void TellStep(Private::CommitStep step, const Streams::FileStreamCore* core = nullptr)
{
    if (const Private::CommitStepRecorder record = g_pRecorder.load())
        record(step, core ? core->FileName() : String());
}

// The most bytes one write, one read of a journal or one journal record takes: a
// list's file grows past what a count of the streams, or of a record, holds.
constexpr std::size_t kLargestPart = std::size_t(1) << 30;
std::atomic<std::size_t> g_nPartBytes{kLargestPart};

// Every write that a commit makes to the disk, so that a test can tear one; a
// stretch larger than one write allows goes in several.
void PhysicalWrite(Streams::FileStreamCore& core, long long offset, const char* bytes, std::size_t count)
{
    do {
        const std::size_t part = std::min(count, g_nPartBytes.load());
        const int number = ++g_nWrites;
        core.SeekByte64(offset, Streams::dirBegin);
        if (number == g_nTearAt.load()) {
            core.WriteBytes(bytes, static_cast<int>(part / 2));
            ::_exit(0);
        }
        if (number == g_nFailAt.load())
            Faulter::ThrowSysError(platform::err::DiskFull);
        TellStep(Private::CommitStep::Write, &core);
        core.WriteBytes(bytes, static_cast<int>(part));
        offset += static_cast<long long>(part);
        bytes += part;
        count -= part;
    } while (count > 0);
}

// The log's bytes gathered for one write, in a string kept from one commit to the
// next and used as plain room (its size is the room, never the bytes held): a commit
// appends thousands of small records, each written straight into its place.
class LogBlock
{
public:
    explicit LogBlock(std::string& room) : m_Room(room) {}

    const char* Data() const { return m_Room.data(); }
    std::size_t Size() const { return m_nUsed; }
    void Clear() { m_nUsed = 0; }
    // Room for `count` more bytes past those held, valid until the next call: asked
    // for each record, and hardly ever short.
    char* Room(std::size_t count)
    {
        if (m_Room.size() - m_nUsed < count) [[unlikely]]
            Grow(count);
        return m_Room.data() + m_nUsed;
    }
    // The `count` bytes laid out in Room are held.
    void Took(std::size_t count) { m_nUsed += count; }
    void Append(const char* bytes, std::size_t count)
    {
        std::memcpy(Room(count), bytes, count);
        m_nUsed += count;
    }

private:
    [[gnu::noinline]] void Grow(std::size_t count)
    {
        m_Room.resize(std::max(2 * m_Room.size(), m_nUsed + count));
    }

    std::string& m_Room;
    std::size_t m_nUsed = 0;
};

template <class T>
void Put(LogBlock& out, T value)
{
    std::memcpy(out.Room(sizeof(T)), &value, sizeof(T));
    out.Took(sizeof(T));
}

template <class T>
bool Take(const std::string& in, std::size_t& at, T& value)
{
    if (in.size() - at < sizeof(T))
        return false;
    std::memcpy(&value, in.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

// A rename or an unlink in the folder is durable once the folder is synced.
void SyncFolder(const String& fileName)
{
    String folder = Pathwise::GetFileDir(fileName);
    if (folder.IsEmpty())
        folder = u".";
    const int fd = ::open(Pathwise::NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Faulter::ThrowSysError(platform::WinErrorFromErrno(errno));
    ++g_nFolderSyncs;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        Faulter::ThrowSysError(platform::WinErrorFromErrno(error));
    TellStep(Private::CommitStep::FolderSynced);
}

// A file's bytes, and its size, on the disk.
void SyncFile(Streams::FileStreamCore& core)
{
    core.Flush();
    TellStep(Private::CommitStep::Synced, &core);
}

// Deletes the journal; the deletion is durable once the folder is synced.
void UnlinkJournal(const String& name)
{
    if (::unlink(Pathwise::NativePath(name).c_str()) != 0 && errno != ENOENT)
        Faulter::ThrowSysError(platform::WinErrorFromErrno(errno));
    TellStep(Private::CommitStep::JournalDeleted);
}

void DeleteJournal(const String& name)
{
    UnlinkJournal(name);
    SyncFolder(name);
}

JournalCore::File OpenForWriting(const String& name, Streams::CreateMode mode)
{
    return Streams::FileBinaryReadWriteStream::Create(name, Streams::amRead | Streams::amWrite, mode, 0,
                                                      true);
}

struct Record
{
    int fileNumber;
    Streams::FileStreamCore* core;
    long long offset;
    // The run's bytes (the header's flag records: a byte that outlives the commit).
    std::string_view bytes;
    // The file's size before the commit; -1 for a record journaled whole (the
    // header's, which is written more than once).
    long long fileSize = -1;
    // The capture of a list's file, which gives its old bytes.
    JournalCore* capture = nullptr;

    std::string_view Bytes() const { return bytes; }
    // How many of the first bytes lie inside the file's old size: the journal and
    // the files' second write take those; the rest goes to the file first.
    std::size_t InFile() const
    {
        const std::size_t size = Bytes().size();
        if (fileSize < 0)
            return size;
        return static_cast<std::size_t>(
            std::clamp<long long>(fileSize - offset, 0, static_cast<long long>(size)));
    }
};

// A stretch of a record as the journal holds it, and as the file receives it once
// the journal is on disk.
struct Piece
{
    int fileNumber;
    Streams::FileStreamCore* core;
    long long offset;
    const char* bytes;
    std::size_t count;
    // The bytes of the record it is part of, which tell it apart.
    const char* run;
    // The capture of a list's file, which gives its old bytes; null for the header.
    JournalCore* capture = nullptr;
};

// Bytes past the files' old sizes from which a commit writes them before its journal
// instead of journaling them: about what writing them to the disk once more costs
// against one more round of syncs (indexing titles on an ext4 file system, the commits
// of 250 and 500 documents, some 0.8 and 1.6 MB past the old sizes, took less time
// with their bytes written once, those of 100 documents, 0.3 MB, more).
constexpr std::size_t kDirectBytes = 512 << 10;
std::atomic<std::size_t> g_nDirectBytes{kDirectBytes};

// The log's bytes from which a commit checkpoints: the syncs of the files that it
// saves the commits before cost more than the log's growth, and its replay after a
// crash stays short (indexing titles committed every 500, some 110 KB a commit).
constexpr std::size_t kCheckpointBytes = 16 << 20;
std::atomic<std::size_t> g_nCheckpointBytes{kCheckpointBytes};

// A journaled stretch at least this long goes to the journal from where it lies
// instead of through the journal's block: it is neither copied nor summed twice.
constexpr std::size_t kWriteInPlace = 64 << 10;
std::atomic<std::size_t> g_nWriteInPlace{kWriteInPlace};

// Equal bytes that part two journaled stretches of one record; fewer are journaled
// with them, as a stretch costs a record head and a sum.
constexpr std::size_t kEqualRun = 32;

// The ways of comparing 64 bytes of each at `at` (at + 64 within both): a bit for
// each, the lowest the first, set where they differ; and of passing the equal bytes
// from `from` in whole blocks, up to where the next block differs somewhere or fewer
// than a block are left before `to`. The stretches are found alike with each
// (AppendStretches): the processor's widest is picked once.
#if defined(__x86_64__) && defined(__GNUC__)
struct Avx2Compare
{
    __attribute__((target("avx2"))) static std::uint64_t Differ(const char* a, const char* b, std::size_t at)
    {
        const auto* x = reinterpret_cast<const __m256i*>(a + at);
        const auto* y = reinterpret_cast<const __m256i*>(b + at);
        const auto low = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(x), _mm256_loadu_si256(y))));
        const auto high = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(x + 1), _mm256_loadu_si256(y + 1))));
        return ~(static_cast<std::uint64_t>(high) << 32 | low);
    }
    // 256 bytes a step; where they differ, up to the 64 of them that differ first.
    __attribute__((target("avx2"))) static std::size_t PastEqual(const char* a, const char* b,
                                                                 std::size_t from, std::size_t to)
    {
        while (to - from >= 256) {
            const __m256i agree[4] = {Agree64(a, b, from), Agree64(a, b, from + 64),
                                      Agree64(a, b, from + 128), Agree64(a, b, from + 192)};
            const __m256i all =
                _mm256_and_si256(_mm256_and_si256(agree[0], agree[1]), _mm256_and_si256(agree[2], agree[3]));
            if (_mm256_movemask_epi8(all) != -1) {
                for (int k = 0; k < 3 && _mm256_movemask_epi8(agree[k]) == -1; ++k)
                    from += 64;
                return from;
            }
            from += 256;
        }
        return from;
    }
    // The 64 bytes of each at `at` folded into 32: a byte 0xFF where both halves agree
    // at its place, so that all are where the 64 agree.
    __attribute__((target("avx2"))) static __m256i Agree64(const char* a, const char* b, std::size_t at)
    {
        const auto* x = reinterpret_cast<const __m256i*>(a + at);
        const auto* y = reinterpret_cast<const __m256i*>(b + at);
        return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(x), _mm256_loadu_si256(y)),
                                _mm256_cmpeq_epi8(_mm256_loadu_si256(x + 1), _mm256_loadu_si256(y + 1)));
    }
};

const bool g_bAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

#if defined(__SSE2__)
struct Sse2Compare
{
    static std::uint64_t Differ(const char* a, const char* b, std::size_t at)
    {
        std::uint64_t agree = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at + 16 * k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 16 * k));
            agree |=
                static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))))
                << (16 * k);
        }
        return ~agree;
    }
    // 64 bytes a step.
    static std::size_t PastEqual(const char* a, const char* b, std::size_t from, std::size_t to)
    {
        while (to - from >= 64 && Differ(a, b, from) == 0)
            from += 64;
        return from;
    }
};
#endif

struct ByteCompare
{
    static std::uint64_t Differ(const char* a, const char* b, std::size_t at)
    {
        std::uint64_t differ = 0;
        for (std::size_t k = 0; k < 64; ++k)
            if (a[at + k] != b[at + k])
                differ |= std::uint64_t{1} << k;
        return differ;
    }
    static std::size_t PastEqual(const char* a, const char* b, std::size_t from, std::size_t to)
    {
        while (to - from >= 64 && std::memcmp(a + from, b + from, 64) == 0)
            from += 64;
        return from;
    }
};

// The mask of the bytes that differ from `at` up to `at` + 64 or `to`, whichever
// comes first; fewer than 64 are compared in the last 64 before `to` where there
// are as many.
template <class Compare>
std::uint64_t DifferMask(const char* a, const char* b, std::size_t at, std::size_t to)
{
    const std::size_t count = to - at;
    if (count >= 64)
        return Compare::Differ(a, b, at);
    if (to >= 64)
        return Compare::Differ(a, b, to - 64) >> (64 - count);
    std::uint64_t differ = 0;
    for (std::size_t k = 0; k < count; ++k)
        if (a[at + k] != b[at + k])
            differ |= std::uint64_t{1} << k;
    return differ;
}

// What a file held where a record goes, read back into room that only grows and is
// never cleared first: each byte compared is one read.
class OldBytes
{
public:
    char* Room(std::size_t count)
    {
        if (count > m_nCapacity) {
            m_pBytes = std::make_unique_for_overwrite<char[]>(count);
            m_nCapacity = count;
        }
        return m_pBytes.get();
    }

private:
    std::unique_ptr<char[]> m_pBytes;
    std::size_t m_nCapacity = 0;
};

// The piece of the record from `from` up to `to`.
Piece PieceOf(const Record& record, std::size_t from, std::size_t to)
{
    const char* const bytes = record.bytes.data();
    return {record.fileNumber, record.core, record.offset + static_cast<long long>(from),
            bytes + from,      to - from,   bytes,
            record.capture};
}

// Whether kEqualRun equal bytes lie between the differing bytes `from` and `last` of
// a block's mask (bits set where the bytes differ, both of those set).
constexpr bool HasEqualRun(std::uint64_t differ, int from, int last)
{
    static_assert(kEqualRun == 32, "the folds below find runs of 32");
    if (last - from <= static_cast<int>(kEqualRun))
        return false;
    // The equal bytes strictly between the two; each fold keeps a bit where it and
    // the bits after it, twice as many as before, are all set.
    std::uint64_t equal = ~differ & (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << from);
    equal &= equal >> 1;
    equal &= equal >> 2;
    equal &= equal >> 4;
    equal &= equal >> 8;
    equal &= equal >> 16;
    return equal != 0;
}

// The stretches of the record's first `to` bytes that differ from `old`, as pieces:
// each from a differing byte to past the last one that fewer than kEqualRun equal
// bytes part from the next. The equal bytes between stretches are passed a block a
// step; inside a stretch, the mask of the bytes that differ follows it 64 a step.
template <class Compare>
void AppendStretches(const Record& record, const char* old, std::size_t to, std::vector<Piece>& pieces)
{
    const char* const now = record.bytes.data();
    bool open = false;
    std::size_t start = 0;
    // Past the open stretch's last differing byte.
    std::size_t end = 0;
    for (std::size_t at = 0; at < to;) {
        if (open && at - end >= kEqualRun) {
            pieces.push_back(PieceOf(record, start, end));
            open = false;
        }
        if (!open) {
            at = Compare::PastEqual(old, now, at, to);
            if (at == to)
                break;
        }
        std::uint64_t differ = DifferMask<Compare>(old, now, at, to);
        while (differ != 0) {
            const int from = std::countr_zero(differ);
            const std::size_t first = at + static_cast<std::size_t>(from);
            if (!open || first - end >= kEqualRun) {
                if (open)
                    pieces.push_back(PieceOf(record, start, end));
                start = first;
                open = true;
            }
            // Where no kEqualRun equal bytes part two differing ones in the rest of the
            // block (the usual case: a few fields of a record), the stretch goes on to
            // its last differing byte at once.
            const int last = 63 - std::countl_zero(differ);
            if (!HasEqualRun(differ, from, last)) {
                end = at + static_cast<std::size_t>(last) + 1;
                break;
            }
            const std::uint64_t rest = ~(differ >> from);
            const int beyond = rest == 0 ? 64 : from + std::countr_zero(rest);
            end = at + static_cast<std::size_t>(beyond);
            differ = beyond >= 64 ? 0 : differ & (~std::uint64_t{0} << beyond);
        }
        at += std::min<std::size_t>(64, to - at);
    }
    if (open)
        pieces.push_back(PieceOf(record, start, end));
}

#if defined(__x86_64__) && defined(__GNUC__)
// Everything it calls inlined, so that the AVX2 compares are inlined with it.
__attribute__((flatten, target("avx2"))) void AppendStretchesAvx2(const Record& record, const char* old,
                                                                  std::size_t to, std::vector<Piece>& pieces)
{
    AppendStretches<Avx2Compare>(record, old, to, pieces);
}
#endif

void AppendAllStretches(const Record& record, const char* old, std::size_t to, std::vector<Piece>& pieces)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_bAvx2) {
        AppendStretchesAvx2(record, old, to, pieces);
        return;
    }
#endif
#if defined(__SSE2__)
    AppendStretches<Sse2Compare>(record, old, to, pieces);
#else
    AppendStretches<ByteCompare>(record, old, to, pieces);
#endif
}

// The stretches of the record's bytes inside the file's old size that differ from
// what its file holds there, which is what it held before the commit; with `past`,
// all of it past the file's old end as well.
void AppendChanged(const Record& record, bool past, OldBytes& room, std::vector<Piece>& pieces)
{
    const std::string_view bytes = record.Bytes();
    const std::size_t size = past ? bytes.size() : record.InFile();
    const auto piece = [&](std::size_t from, std::size_t to) { pieces.push_back(PieceOf(record, from, to)); };
    std::size_t inFile = size;
    // Compared where the mapping of the file holds them (the file holds nothing past
    // its old size yet that is compared), else read back.
    const char* old = nullptr;
    if (inFile > 0 && record.capture) {
        const std::size_t below = std::min(size, record.InFile());
        old = record.capture->OldFileBytes(record.offset, static_cast<long long>(below));
        if (old)
            inFile = below;
    }
    if (!old && inFile > 0) {
        char* const into = room.Room(inFile);
        record.core->SeekByte64(record.offset, Streams::dirBegin);
        inFile =
            static_cast<std::size_t>(std::max(0, record.core->SoftReadBytes(into, static_cast<int>(inFile))));
        old = into;
    }
    const char* now = bytes.data();
    // A record no longer than the equal bytes that part two stretches (the link of a
    // page, thousands in a commit) changes in one stretch at most: from its first
    // changed byte to past its last.
    if (size == inFile && inFile <= kEqualRun) {
        std::size_t from = 0;
        while (from < inFile && old[from] == now[from])
            ++from;
        if (from == inFile)
            return;
        std::size_t to = inFile;
        while (old[to - 1] == now[to - 1])
            --to;
        piece(from, to);
        return;
    }
    const std::size_t first = pieces.size();
    AppendAllStretches(record, old, inFile, pieces);
    // Bytes past the old end, or that the file could not give back, are journaled
    // as they are.
    if (size > inFile) {
        const std::size_t lastEnd =
            pieces.size() > first ? static_cast<std::size_t>(pieces.back().bytes - now) + pieces.back().count
                                  : 0;
        if (pieces.size() > first && inFile - lastEnd < kEqualRun)
            pieces.back().count = size - static_cast<std::size_t>(pieces.back().bytes - now);
        else
            piece(inFile, size);
    }
}

// A commit's check of the bytes it wrote past a file's old size before its end:
// where they are, and their sum as the file held them.
struct TailCheck
{
    int fileNumber;
    long long offset;
    long long count;
    std::uint32_t crc;
};

// What a log holds: the records of its complete commits, each checked whole, in
// their order, up to the first commit that is not; where the last of them begins
// among the records, and its checks of the files' tails.
struct ParsedJournal
{
    std::vector<std::tuple<int, long long, std::string>> records;
    std::size_t lastStart = 0;
    std::vector<TailCheck> lastChecks;
};

// False for a log without a complete commit.
bool ParseJournal(const std::string& journal, ParsedJournal& parsed)
{
    if (journal.size() < sizeof kMagic || (std::memcmp(journal.data(), kMagic, sizeof kMagic) != 0 &&
                                           std::memcmp(journal.data(), kMagicOfOne, sizeof kMagic) != 0))
        return false;
    bool complete = false;
    std::size_t commitStart = 0;
    std::vector<std::tuple<int, long long, std::string>> commit;
    std::vector<TailCheck> checks;
    std::size_t at = sizeof kMagic;
    while (at < journal.size()) {
        const std::size_t start = at;
        unsigned char file = 0;
        Take(journal, at, file);
        if (file == kEnd) {
            std::int32_t count = 0;
            std::uint32_t crc = 0;
            const std::size_t crcAt = at + 4;
            if (!Take(journal, at, count) || !Take(journal, at, crc) ||
                count != static_cast<std::int32_t>(commit.size() + checks.size()) ||
                crc != JournalCrc(0, journal.data() + commitStart, crcAt - commitStart))
                break;
            parsed.lastStart = parsed.records.size();
            std::move(commit.begin(), commit.end(), std::back_inserter(parsed.records));
            commit.clear();
            parsed.lastChecks = std::move(checks);
            checks.clear();
            complete = true;
            commitStart = at;
            continue;
        }
        if (file == kTailCheck) {
            unsigned char number = 0;
            TailCheck check{};
            std::uint32_t crc = 0;
            if (!Take(journal, at, number) || !Take(journal, at, check.offset) ||
                !Take(journal, at, check.count) || !Take(journal, at, check.crc) || number < 1 ||
                number > kFileCount || check.offset < 0 || check.count < 1 ||
                check.offset > INT64_MAX - check.count)
                break;
            const std::size_t fieldsEnd = at;
            if (!Take(journal, at, crc) || crc != JournalCrc(0, journal.data() + start, fieldsEnd - start))
                break;
            check.fileNumber = number;
            checks.push_back(check);
            continue;
        }
        long long offset = 0;
        std::int32_t length = 0;
        if (file < 1 || file > kFileCount || !Take(journal, at, offset) || !Take(journal, at, length) ||
            offset < 0 || length < 1 || offset > INT64_MAX - length ||
            journal.size() - at < static_cast<std::size_t>(length) + 4)
            break;
        std::string bytes = journal.substr(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
        std::uint32_t crc = 0;
        Take(journal, at, crc);
        if (crc != JournalCrc(0, journal.data() + start, at - 4 - start))
            break;
        commit.emplace_back(file, offset, std::move(bytes));
    }
    return complete;
}

// The sum of the `count` bytes at `offset` of the open file; false where it holds
// fewer or cannot be read there.
bool SumFileBytes(int fd, long long offset, long long count, std::uint32_t& crc)
{
    const auto size = static_cast<std::size_t>(std::min<long long>(count, 1 << 20));
    const auto block = std::make_unique_for_overwrite<char[]>(size);
    crc = 0;
    for (long long done = 0; done < count;) {
        const auto want = static_cast<std::size_t>(std::min<long long>(count - done, size));
        const ssize_t n = ::pread(fd, block.get(), want, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        crc = JournalCrc(crc, block.get(), static_cast<std::size_t>(n));
        done += n;
    }
    return true;
}

// Whether the family's file holds the bytes the check names, as summed.
bool TailHolds(const String& baseName, const TailCheck& check)
{
    const int fd =
        ::open(Pathwise::NativePath(GetIndexFileName(baseName, kFileSuffixes[check.fileNumber])).c_str(),
               O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::uint32_t crc = 0;
    const bool read = SumFileBytes(fd, check.offset, check.count, crc);
    ::close(fd);
    return read && crc == check.crc;
}

// A log's tail checks read back no more bytes than this in all: beyond it (a bulk
// load), the commit waits for the tails' syncs before its end instead.
constexpr long long kCheckedTailBytes = 16 << 20;

// Threads that run syncs beside the committing one, so that the disk takes a
// commit's syncs together instead of one after the other. They stay from one commit
// to the next, idle on a condition variable: a thread made for every sync cost a
// dozen thread starts and ends, with their system calls, at each commit. A new one
// is made only while more jobs wait than threads idle; one that cannot be made
// leaves its job to the caller, who runs what its batch still has queued.
class SyncWorkers
{
public:
    // Never destroyed: a commit may run in a destructor at the program's end, after
    // any static object made on the first commit would be gone; the idle workers end
    // with the process.
    static SyncWorkers& Get()
    {
        alignas(SyncWorkers) static unsigned char storage[sizeof(SyncWorkers)];
        static SyncWorkers* const workers = [] {
            SyncWorkers* made = ::new (storage) SyncWorkers;
            // A fork waits until every worker waits for work: a worker inside a job
            // or still starting may hold a lock of the allocator, which the child
            // would inherit held. The child has none of the workers: what their
            // waits left in the lock and the condition variables would hold its
            // first commit forever.
            static constexpr auto workers = [] { return std::launder(reinterpret_cast<SyncWorkers*>(storage)); };
            ::pthread_atfork([] { workers()->Settle_(); }, [] { workers()->m_Mutex.unlock(); },
                             [] {
                                 SyncWorkers& inChild = *workers();
                                 ::new (&inChild.m_Mutex) std::mutex;
                                 ::new (&inChild.m_Wake) std::condition_variable;
                                 ::new (&inChild.m_Done) std::condition_variable;
                                 ::new (&inChild.m_Settled) std::condition_variable;
                                 inChild.m_Jobs.clear();
                                 inChild.m_nIdle = 0;
                                 inChild.m_nThreads = 0;
                                 inChild.m_nWaiting = 0;
                             });
            return made;
        }();
        return *workers;
    }

    // The tasks of one batch, i below its count, and their failures.
    struct Batch
    {
        explicit Batch(std::size_t count) : left(count), failures(count) {}
        std::size_t left;
        std::vector<std::exception_ptr> failures;
    };

    // task(0) on this thread and every other task(i), i below count, on a worker;
    // once all are done, the failure of the lowest i is raised.
    void RunTogether(std::size_t count, const std::function<void(std::size_t)>& task)
    {
        if (count == 0)
            return;
        Batch batch(count);
        Start(batch, 1, task);
        Run_({&task, 0, &batch});
        Finish(batch);
    }

    // Every task(i) of the batch from `from` on goes to a worker; the task and the
    // batch stay until Finish.
    void Start(Batch& batch, std::size_t from, const std::function<void(std::size_t)>& task)
    {
        const std::size_t count = batch.failures.size();
        if (from >= count)
            return;
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            for (std::size_t i = from; i < count; ++i)
                m_Jobs.push_back({&task, i, &batch});
            while (m_nIdle < m_Jobs.size() && Start_())
                ;
        }
        // One worker woken for each job: the workers a checkpoint made (one for each
        // file) stay, and waking them all for the few syncs of a commit costs the
        // commit a wake-up of each.
        for (std::size_t i = from; i < count; ++i)
            m_Wake.notify_one();
    }

    // Runs what no worker took of the batch yet and waits for the rest; then the
    // failure of the lowest i is raised.
    void Finish(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (batch.left != 0) {
            const auto own = std::find_if(m_Jobs.begin(), m_Jobs.end(),
                                          [&](const Job& job) { return job.batch == &batch; });
            if (own == m_Jobs.end()) {
                m_Done.wait(lock);
                continue;
            }
            const Job job = *own;
            m_Jobs.erase(own);
            lock.unlock();
            Run_(job);
            lock.lock();
        }
        for (const std::exception_ptr& failure : batch.failures)
            if (failure)
                std::rethrow_exception(failure);
    }

private:
    struct Job
    {
        const std::function<void(std::size_t)>* task;
        std::size_t index;
        Batch* batch;
    };

    SyncWorkers() = default;

    // With the lock held: one more idle worker, false when the system makes none.
    bool Start_()
    {
        try {
            std::thread([this] { Work_(); }).detach();
        } catch (...) {
            return false;
        }
        ++m_nIdle;
        ++m_nThreads;
        return true;
    }

    // Before a fork: takes the lock once every worker waits for work, and leaves it
    // held for the fork.
    void Settle_()
    {
        // Timed: the last job may be taken by its batch's caller, who tells nobody.
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!(m_Jobs.empty() && m_nWaiting == m_nThreads))
            m_Settled.wait_for(lock, std::chrono::milliseconds(1));
        lock.release();
    }

    // Runs the job without the lock, and counts it done under it.
    void Run_(const Job& job)
    {
        std::exception_ptr failure;
        try {
            (*job.task)(job.index);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(m_Mutex);
        job.batch->failures[job.index] = failure;
        if (--job.batch->left == 0)
            m_Done.notify_all();
    }

    void Work_()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            if (m_Jobs.empty()) {
                if (++m_nWaiting == m_nThreads)
                    m_Settled.notify_all();
                m_Wake.wait(lock, [this] { return !m_Jobs.empty(); });
                --m_nWaiting;
            }
            const Job job = m_Jobs.front();
            m_Jobs.pop_front();
            --m_nIdle;
            lock.unlock();
            Run_(job);
            lock.lock();
            ++m_nIdle;
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::condition_variable m_Settled; // a fork's wait for every worker to wait
    std::deque<Job> m_Jobs;
    std::size_t m_nIdle = 0;
    std::size_t m_nThreads = 0; // workers made
    std::size_t m_nWaiting = 0; // workers waiting for work
};

template <class Sync>
void RunTogether(std::size_t count, const Sync& sync)
{
    SyncWorkers::Get().RunTogether(count, std::function<void(std::size_t)>(std::cref(sync)));
}

void SyncTogether(const std::vector<Streams::FileStreamCore*>& files)
{
    RunTogether(files.size(), [&files](std::size_t i) { SyncFile(*files[i]); });
}

// Files synced by the workers while this thread goes on, until Wait; a failure is
// raised there. Left without Wait (an error on the way), the syncs are waited for
// and their failures dropped.
class SyncsAside
{
public:
    explicit SyncsAside(std::vector<Streams::FileStreamCore*> files)
        : m_Files(std::move(files)), m_Batch(m_Files.size())
    {
        SyncWorkers::Get().Start(m_Batch, 0, m_Task);
    }
    ~SyncsAside()
    {
        try {
            Wait();
        } catch (...) {
            // The error that left the scope is the one raised.
        }
    }
    SyncsAside(const SyncsAside&) = delete;
    SyncsAside& operator=(const SyncsAside&) = delete;

    void Wait()
    {
        if (m_bWaited)
            return;
        m_bWaited = true;
        SyncWorkers::Get().Finish(m_Batch);
    }

private:
    const std::vector<Streams::FileStreamCore*> m_Files;
    const std::function<void(std::size_t)> m_Task{[this](std::size_t i) { SyncFile(*m_Files[i]); }};
    SyncWorkers::Batch m_Batch;
    bool m_bWaited = false;
};

// The sums of the checks of a commit's bytes past the files' old sizes, made by a
// worker while the committing thread compares the runs and writes the log (a commit
// of titles sums some 1.6 MB in about half the time its compares take). One worker
// sums them all: waking one for each file cost the committing thread more than the
// sums. Each is summed where the writes left it, in the system's cache (the mapping
// the capture settled), else read from the file. Left without Wait, the sums are
// waited for; a worker that has not begun them by then leaves them to Wait.
class TailSums
{
public:
    struct Stretch
    {
        const char* mapped;
        int fd;
        long long offset;
        long long count;
    };

    explicit TailSums(std::vector<Stretch> stretches)
        : m_Stretches(std::move(stretches)), m_Sums(m_Stretches.size()), m_Read(m_Stretches.size()),
          m_Batch(1)
    {
        SyncWorkers::Get().Start(m_Batch, 0, m_Task);
    }
    ~TailSums()
    {
        try {
            SyncWorkers::Get().Finish(m_Batch);
        } catch (...) {
            // The sums raise nothing; a failure to read is a stretch not read.
        }
    }
    TailSums(const TailSums&) = delete;
    TailSums& operator=(const TailSums&) = delete;

    // Puts each stretch's sum into the check of the same place; false where one does
    // not read back whole.
    bool Wait(std::vector<TailCheck>& checks)
    {
        SyncWorkers::Get().Finish(m_Batch);
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if (!m_Read[i])
                return false;
            checks[i].crc = m_Sums[i];
        }
        return true;
    }

private:
    void Sum(std::size_t i)
    {
        const Stretch& stretch = m_Stretches[i];
        std::uint32_t crc = 0;
        bool read = true;
        if (stretch.mapped)
            crc = JournalCrc(0, stretch.mapped, static_cast<std::size_t>(stretch.count));
        else
            read = SumFileBytes(stretch.fd, stretch.offset, stretch.count, crc);
        m_Sums[i] = crc;
        m_Read[i] = read;
    }

    const std::vector<Stretch> m_Stretches;
    std::vector<std::uint32_t> m_Sums;
    std::vector<char> m_Read;
    const std::function<void(std::size_t)> m_Task{[this](std::size_t) {
        for (std::size_t i = 0; i < m_Stretches.size(); ++i)
            Sum(i);
    }};
    SyncWorkers::Batch m_Batch;
};

} // namespace

// ---- a journaled file -----------------------------------------------------------------

// The thread that writes a file's bytes ahead of a commit, one buffer after the other
// in the order given, each set going to the disk once written. After a failure the
// rest is dropped. The whole blocks of its writes go past the page cache where the
// system lets the file be opened so: a bulk load writes GBs ahead, and each page the
// cache takes for them comes fresh from the system, cleared, which costs more than
// the disk's write. The bytes that begin or end a write within a block go through the
// cache; those that end one are held for the next write where it waits and goes on
// from there.
struct JournalCore::Ahead
{
    // What may wait to be written before WriteAhead takes no more, and the buffers
    // kept for the next ones.
    static constexpr std::size_t kMostQueued = 16 << 20;
    static constexpr std::size_t kKeptBuffers = 4;
    // The alignment of offsets, sizes and memory that writes past the cache take on
    // every file system that has them, and the bytes such a write takes at most.
    static constexpr std::size_t kDirectBlock = kAheadAlignment;
    static constexpr std::size_t kDirectBytes = 4 << 20;

    explicit Ahead(Streams::FileStreamCore& file)
        : core(file), fd(file.Handle()), direct(OpenDirect(file.Handle())), owner(::getpid()),
          thread([this] { Run(); })
    {}
    ~Ahead()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_one();
        thread.join();
        if (direct >= 0)
            ::close(direct);
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    bool HasRoom()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return queued < kMostQueued && !failure;
    }
    // Until the writes given leave room; false after a failure.
    bool WaitForRoom()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return queued < kMostQueued || failure; });
        return !failure;
    }
    std::string Buffer()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (spare.empty())
            return {};
        std::string bytes = std::move(spare.back());
        spare.pop_back();
        return bytes;
    }
    void Put(long long at, std::string bytes, std::size_t lead)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            queued += bytes.size();
            jobs.push_back({at, std::move(bytes), lead});
        }
        wake.notify_one();
    }
    // In a child of fork, which has none of the thread: its lock, its conditions and
    // the thread itself are never to be touched there (a wait or a join would never
    // end), and the writes it had not done never happen.
    bool Orphaned() const { return ::getpid() != owner; }
    // Waits until every write given is done; the first failure.
    std::exception_ptr Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return jobs.empty() && !busy; });
        return failure;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !jobs.empty(); });
            if (jobs.empty())
                return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            const bool failed = static_cast<bool>(failure);
            const bool more = !jobs.empty();
            lock.unlock();
            std::exception_ptr error;
            if (!failed) {
                try {
                    Write(job.at, std::string_view(job.bytes).substr(job.lead), more);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            lock.lock();
            busy = false;
            queued -= job.bytes.size();
            if (error && !failure)
                failure = error;
            // Once nothing waits, one spare is enough for the next write, which the
            // caller makes while this thread writes: the others go back.
            if (spare.size() < (jobs.empty() ? std::size_t{1} : kKeptBuffers)) {
                job.bytes.clear();
                spare.push_back(std::move(job.bytes));
            }
            if (jobs.empty() && spare.size() > 1)
                spare.resize(1);
            done.notify_all();
        }
    }
    // The file once more, for writes past the page cache; -1 where it cannot be had.
    static int OpenDirect(int file)
    {
        const std::string path = "/proc/self/fd/" + std::to_string(file);
        return ::open(path.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    }
    static long long BlockDown(long long at) { return at & ~static_cast<long long>(kDirectBlock - 1); }

    // At the offset, without the core's position, which the list's thread may use;
    // `more`: the next write waits already.
    void Write(long long at, std::string_view bytes, bool more)
    {
        if (direct < 0) {
            Put(fd, at, bytes.data(), bytes.size());
            core.StartWriteback(at, static_cast<long long>(bytes.size()));
            return;
        }
        if (!held.empty() && heldAt + static_cast<long long>(held.size()) != at)
            PutHeld();
        // The held bytes (from a block's start), then these.
        const long long start = held.empty() ? at : heldAt;
        const long long end = at + static_cast<long long>(bytes.size());
        std::size_t fromHeld = 0;
        std::size_t fromBytes = 0;
        const auto take = [&](char* to, std::size_t count) {
            const std::size_t early = std::min(count, held.size() - fromHeld);
            std::memcpy(to, held.data() + fromHeld, early);
            std::memcpy(to + early, bytes.data() + fromBytes, count - early);
            fromHeld += early;
            fromBytes += count - early;
        };
        long long pos = start;
        if (const long long head = std::min(end, BlockDown(pos + kDirectBlock - 1)); head > pos) {
            // Nothing is held here: held bytes begin a block.
            Put(fd, pos, bytes.data(), static_cast<std::size_t>(head - pos));
            fromBytes = static_cast<std::size_t>(head - pos);
            pos = head;
        }
        for (const long long blocksEnd = BlockDown(end); pos < blocksEnd && direct >= 0;) {
            auto count = static_cast<std::size_t>(std::min<long long>(kDirectBytes, blocksEnd - pos));
            // Blocks that lie aligned in the bytes given go from there; the block the
            // held bytes begin, and blocks of bytes that lie off the alignment, are
            // copied into the aligned block first.
            const char* const given = bytes.data() + fromBytes;
            if (fromHeld == held.size() && reinterpret_cast<std::uintptr_t>(given) % kDirectBlock == 0) {
                fromBytes += count;
                if (!PutDirect(pos, given, count))
                    Put(fd, pos, given, count);
                pos += static_cast<long long>(count);
                continue;
            }
            if (fromHeld < held.size())
                count = kDirectBlock;
            if (!staging)
                staging.reset(static_cast<char*>(std::aligned_alloc(kDirectBlock, kDirectBytes)));
            if (!staging)
                throw std::bad_alloc();
            take(staging.get(), count);
            if (!PutDirect(pos, staging.get(), count))
                Put(fd, pos, staging.get(), count);
            pos += static_cast<long long>(count);
        }
        std::string rest(static_cast<std::size_t>(end - pos), '\0');
        take(rest.data(), rest.size());
        held.swap(rest);
        heldAt = pos;
        if (!more || direct < 0)
            PutHeld();
        core.StartWriteback(start, end - start);
    }
    void PutHeld()
    {
        if (held.empty())
            return;
        const std::string bytes = std::move(held);
        held.clear();
        Put(fd, heldAt, bytes.data(), bytes.size());
        core.StartWriteback(heldAt, static_cast<long long>(bytes.size()));
    }
    // False where the file takes no such write there: it then goes through the cache
    // from now on.
    bool PutDirect(long long at, const char* bytes, std::size_t count)
    {
        for (;;) {
            const ::ssize_t n = ::pwrite(direct, bytes, count, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == static_cast<::ssize_t>(count))
                return true;
            if (n < 0 && errno != EINVAL)
                Faulter::ThrowSysError(platform::WinErrorFromErrno(errno));
            // Refused, or cut short: the rest, and every later write, through the cache.
            ::close(direct);
            direct = -1;
            if (n > 0)
                Put(fd, at + n, bytes + n, count - static_cast<std::size_t>(n));
            return n > 0;
        }
    }
    static void Put(int file, long long at, const char* bytes, std::size_t count)
    {
        std::size_t put = 0;
        while (put < count) {
            const ::ssize_t n = ::pwrite(file, bytes + put, count - put,
                                         static_cast<off_t>(at + static_cast<long long>(put)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Faulter::ThrowSysError(n < 0 ? platform::WinErrorFromErrno(errno) : platform::err::DiskFull);
            put += static_cast<std::size_t>(n);
        }
    }

    struct FreeStaging
    {
        void operator()(char* bytes) const { std::free(bytes); }
    };

    Streams::FileStreamCore& core;
    const int fd;
    // The thread's own: the file opened past the cache, its aligned block, and the
    // bytes held from the end of the last write, at their offset.
    int direct;
    std::unique_ptr<char, FreeStaging> staging;
    std::string held;
    long long heldAt = 0;
    const pid_t owner;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    struct Job
    {
        long long at;
        std::string bytes;
        std::size_t lead;
    };
    std::deque<Job> jobs;
    std::vector<std::string> spare;
    std::size_t queued = 0;
    bool busy = false;
    bool stop = false;
    std::exception_ptr failure;
    // Last: it runs on the members above.
    std::thread thread;
};

namespace {

// The writers ahead that a child of fork inherited without their threads: kept, never
// destroyed (their conditions may count waiters that the child does not have), and
// reachable, so that no leak is reported.
std::vector<void*>* g_pOrphanedAhead = nullptr;
std::mutex g_OrphanedAheadMutex;

} // namespace

JournalCore::JournalCore() = default;

JournalCore::~JournalCore()
{
    DropOrphanedAhead();
}

bool JournalCore::DropOrphanedAhead()
{
    if (!m_pAhead || !m_pAhead->Orphaned())
        return false;
    {
        const std::lock_guard<std::mutex> lock(g_OrphanedAheadMutex);
        if (!g_pOrphanedAhead)
            g_pOrphanedAhead = new std::vector<void*>;
        g_pOrphanedAhead->push_back(m_pAhead.release());
    }
    // What it had not written may never reach the file: a commit that would take the
    // bytes written ahead fails.
    if (m_nAheadFrom >= 0 && !m_AheadFailure) {
        try {
            Faulter::ThrowSysError(platform::err::InvalidHandle);
        } catch (...) {
            m_AheadFailure = std::current_exception();
        }
    }
    return true;
}

bool JournalCore::MayWriteAhead()
{
    if (m_bCapturing || !FileCore() || !FileCore()->IsOpen())
        return false;
    if (DropOrphanedAhead())
        return false;
    if (!m_pAhead) {
        try {
            m_pAhead = std::make_unique<Ahead>(*FileCore());
        } catch (...) {
            // No thread: the commit writes them all.
            return false;
        }
    }
    return m_pAhead->HasRoom();
}

bool JournalCore::WaitToWriteAhead()
{
    if (MayWriteAhead())
        return true;
    return m_pAhead && !m_bCapturing && m_pAhead->WaitForRoom();
}

std::string JournalCore::AheadBuffer()
{
    DropOrphanedAhead();
    return m_pAhead ? m_pAhead->Buffer() : std::string();
}

void JournalCore::WriteAhead(long long at, std::string bytes, std::size_t lead)
{
    if (lead > bytes.size())
        Faulter::ThrowSysError(platform::err::InvalidParameter);
    if (bytes.size() == lead)
        return;
    if (DropOrphanedAhead() || !m_pAhead || m_bCapturing)
        Faulter::ThrowSysError(platform::err::InvalidParameter);
    if (m_nAheadFrom < 0) {
        struct stat status = {};
        if (::fstat(FileCore()->Handle(), &status) != 0)
            Faulter::ThrowSysError(platform::WinErrorFromErrno(errno));
        m_nAheadFrom = static_cast<long long>(status.st_size);
    }
    // Only past what the file held: nothing below is overwritten before the journal.
    if (at < m_nAheadFrom)
        Faulter::ThrowSysError(platform::err::InvalidParameter);
    m_pAhead->Put(at, std::move(bytes), lead);
}

void JournalCore::EndAhead()
{
    if (DropOrphanedAhead() || !m_pAhead)
        return;
    const std::exception_ptr failure = m_pAhead->Wait();
    m_pAhead.reset();
    if (failure && !m_AheadFailure)
        m_AheadFailure = failure;
}

void JournalCore::RaiseAheadFailure() const
{
    if (m_AheadFailure)
        std::rethrow_exception(m_AheadFailure);
}

bool JournalCore::AtEnd() const
{
    return m_bCapturing ? m_nPos >= m_nSize : FileCore()->AtEnd();
}

long long JournalCore::PosByte64() const
{
    return m_bCapturing ? m_nPos : FileCore()->PosByte64();
}

long long JournalCore::SeekByte64(long long distance, Streams::SeekDir origin)
{
    if (!m_bCapturing)
        return FileCore()->SeekByte64(distance, origin);
    long long base = 0;
    if (origin == Streams::dirCur)
        base = m_nPos;
    else if (origin == Streams::dirEnd)
        base = m_nSize;
    else if (origin != Streams::dirBegin)
        Faulter::ThrowSysError(platform::err::InvalidParameter);
    if (base + distance < 0)
        Faulter::ThrowSysError(platform::err::NegativeSeek);
    m_nPos = base + distance;
    return m_nPos;
}

int JournalCore::SoftReadBytes(char* bytes, int count)
{
    if (!m_bCapturing)
        return FileCore()->SoftReadBytes(bytes, count);
    const int n = static_cast<int>(std::clamp<long long>(m_nSize - m_nPos, 0, std::max(count, 0)));
    if (n == 0)
        return 0;
    // The file holds the old bytes and, once the tail goes there, what was written
    // past them; the captured runs and the gathered tail lie over that.
    const long long inFile = m_bTailDirect ? std::max(m_nFileSize, m_nWrittenEnd) : m_nFileSize;
    int got = 0;
    // Below the old size the window serves the file's bytes; what went past it
    // since is read from the file itself, as it may change again.
    if (m_nPos < m_nFileSize)
        got = ReadFileBytes(bytes, m_nPos, static_cast<int>(std::min<long long>(n, m_nFileSize - m_nPos)));
    const long long from = m_nPos + got;
    if (from >= m_nFileSize && from < inFile) {
        FileCore()->SeekByte64(from, Streams::dirBegin);
        got += std::max(0, FileCore()->SoftReadBytes(
                               bytes + got, static_cast<int>(std::min<long long>(n - got, inFile - from))));
    }
    std::memset(bytes + got, 0, static_cast<std::size_t>(n - got));
    const long long end = m_nPos + n;
    const auto overlay = [&](long long at, std::string_view run) {
        const long long from = std::max(at, m_nPos);
        const long long to = std::min(at + static_cast<long long>(run.size()), end);
        if (from < to)
            std::memcpy(bytes + (from - m_nPos), run.data() + (from - at),
                        static_cast<std::size_t>(to - from));
    };
    auto it = m_Captured.upper_bound(m_nPos);
    if (it != m_Captured.begin())
        --it;
    for (; it != m_Captured.end() && it->first < end; ++it)
        overlay(it->first, std::string_view(Bytes(it->second), it->second.size));
    if (!m_Tail.empty())
        overlay(m_nTailAt, m_Tail);
    m_nPos = end;
    return n;
}

const char* JournalCore::BytesPastOldSize(long long end)
{
    const long long count = end - m_nFileSize;
    if (count <= 0)
        return nullptr;
    if (m_nViewFd == -1) {
        m_nViewFd = FileCore()->Handle();
        m_View.Attach(m_nViewFd);
    }
    return m_View.CanMap() ? m_View.Bytes(m_nFileSize, count) : nullptr;
}

const char* JournalCore::OldFileBytes(long long at, long long count)
{
    if (at < 0 || count < 0 || at + count > m_nFileSize)
        return nullptr;
    if (m_nViewFd == -1) {
        m_nViewFd = FileCore()->Handle();
        m_View.Attach(m_nViewFd);
    }
    return m_View.CanMap() ? m_View.Bytes(at, count) : nullptr;
}

int JournalCore::ReadFileBytes(char* bytes, long long at, int count)
{
    if (const char* mapped = OldFileBytes(at, count)) {
        std::memcpy(bytes, mapped, static_cast<std::size_t>(count));
        return count;
    }
    int done = 0;
    if (m_nWindowFill > 0 && at >= m_nWindowAt && at < m_nWindowAt + m_nWindowFill) {
        done = static_cast<int>(std::min<long long>(count, m_nWindowAt + m_nWindowFill - at));
        std::memcpy(bytes, m_pWindow.get() + (at - m_nWindowAt), static_cast<std::size_t>(done));
        if (done == count)
            return done;
        at += done;
    }
    Streams::FileStreamCore& core = *FileCore();
    core.SeekByte64(at, Streams::dirBegin);
    if (count - done >= kWindow)
        return done + std::max(0, core.SoftReadBytes(bytes + done, count - done));
    if (!m_pWindow)
        m_pWindow = std::make_unique<char[]>(kWindow);
    m_nWindowFill = 0;
    const int fill =
        std::max(0, core.SoftReadBytes(m_pWindow.get(),
                                       static_cast<int>(std::min<long long>(kWindow, m_nFileSize - at))));
    m_nWindowAt = at;
    m_nWindowFill = fill;
    const int take = std::min(fill, count - done);
    std::memcpy(bytes + done, m_pWindow.get(), static_cast<std::size_t>(take));
    return done + take;
}

// Below the old size a write neither grows the file nor goes to it: the kept bytes and
// the write after them, going on from the last run, are taken there at once.
void JournalCore::KeepFileBytesThenWrite(long long at, long long count, const char* bytes, int size)
{
    const long long kept = at + count;
    if (m_bCapturing && count > 0 && size > 0 && kept + size <= m_nFileSize && !m_pLent && !SpillDue()) {
        const char* mapped = OldFileBytes(at, count);
        if (mapped && GrowLastRun(at, mapped, static_cast<std::size_t>(count))) {
            m_nRoomAt = -1;
            m_nPos = kept;
            if (GrowLastRun(kept, bytes, static_cast<std::size_t>(size))) {
                m_nPos = kept + size;
                return;
            }
            WriteBytes(bytes, size);
            return;
        }
    }
    KeepFileBytes(at, count);
    WriteBytes(bytes, size);
}

void JournalCore::KeepFileBytes(long long at, long long count)
{
    m_nPos = at;
    if (const char* mapped = OldFileBytes(at, count)) {
        WriteBytes(mapped, static_cast<int>(count));
        return;
    }
    std::string bytes(static_cast<std::size_t>(count), '\0');
    if (ReadFileBytes(bytes.data(), at, static_cast<int>(count)) != count)
        Streams::ErrReadBeyondEndOfStream("JournalCore::KeepFileBytes", static_cast<int>(count));
    m_nPos = at;
    WriteBytes(bytes.data(), static_cast<int>(count));
}

int JournalCore::ReadBytes(char* bytes, int count)
{
    if (!m_bCapturing)
        return FileCore()->ReadBytes(bytes, count);
    const int n = SoftReadBytes(bytes, count);
    if (n < count)
        Streams::ErrReadBeyondEndOfStream("FileStreamCore::ReadBytes", count - n);
    return n;
}

bool JournalCore::SpillDue() const
{
    return m_bMayWriteTail && !m_bTailDirect &&
           m_nSize - m_nFileSize >= static_cast<long long>(g_nDirectBytes.load());
}

int JournalCore::WriteBytes(const char* bytes, int count)
{
    if (!m_bCapturing) {
        if (m_pJournal)
            m_pJournal->Settle();
        return FileCore()->WriteBytes(bytes, count);
    }
    m_nRoomAt = -1;
    if (count <= 0)
        return 0;
    const long long start = m_nPos;
    const long long end = start + count;
    m_nSize = std::max(m_nSize, end);
    m_nPos = end;
    if (SpillDue())
        SpillTail();
    if (m_bTailDirect && end > m_nFileSize) {
        const long long from = std::max(start, m_nFileSize);
        WriteTailBytes(from, bytes + (from - start), static_cast<std::size_t>(end - from));
        if (from > start)
            CaptureBytes(start, bytes, static_cast<int>(from - start));
        return count;
    }
    CaptureBytes(start, bytes, count);
    return count;
}

namespace {

// The most room the runs' buffer keeps from one capture to the next, so that a large
// commit does not leave its memory held.
constexpr std::size_t kKeptBufferMost = 32 << 20;
// The most runs whose nodes the pool keeps from one capture to the next.
constexpr std::size_t kKeptRunNodesMost = 1 << 16;

} // namespace

std::vector<std::pair<long long, std::string_view>> JournalCore::Runs() const
{
    std::vector<std::pair<long long, std::string_view>> runs;
    runs.reserve(m_Captured.size());
    VisitRuns([&runs](long long offset, std::string_view bytes) { runs.emplace_back(offset, bytes); });
    return runs;
}

std::map<long long, std::string_view> JournalCore::Captured() const
{
    const auto runs = Runs();
    return {runs.begin(), runs.end()};
}

// A block that is full stays where it is, with the runs in it, until the capture
// ends: only the bytes laid out past its last run move to the next one.
void JournalCore::Reserve(std::size_t count, std::size_t keep)
{
    if (m_nBufferUsed + count <= m_nBufferRoom)
        return;
    constexpr std::size_t kLeastRoom = 64 << 10;
    const std::size_t room = std::max({count, 2 * m_nBufferRoom, kLeastRoom});
    auto grown = std::make_unique_for_overwrite<char[]>(room);
    if (keep > 0)
        std::memcpy(grown.get(), m_pBuffer.get() + m_nBufferUsed, keep);
    if (m_nBufferUsed > 0) {
        m_nFullUsed += m_nBufferUsed;
        m_FullBlocks.push_back(std::move(m_pBuffer));
    }
    m_pBuffer = std::move(grown);
    m_nBufferRoom = room;
    m_nBufferUsed = 0;
}

JournalCore::Run JournalCore::NewRun(std::size_t size)
{
    Reserve(size);
    const Run run{m_pBuffer.get() + m_nBufferUsed, 0, size};
    m_nBufferUsed += size;
    return run;
}

// Room for a run to hold `size` bytes. A run grows by the writes that follow it,
// one block of records or one page after the other: the last run of the block grows
// where it lies while the block has room; another one, or one that fills its block,
// moves to the end with room for twice its size (at most 16 MB more), so that it is
// copied about once for every doubling.
void JournalCore::GrowRun(Run& run, std::size_t size, std::size_t keep)
{
    if (size <= run.room)
        return;
    // The last run of this block (a run of a full block lies elsewhere), with a little
    // more than it needs, so that the small writes after it (a list's links and the
    // file's bytes between them) fit without coming here each time.
    if (run.room <= m_nBufferUsed && run.bytes == m_pBuffer.get() + (m_nBufferUsed - run.room) &&
        size - run.room <= m_nBufferRoom - m_nBufferUsed) {
        constexpr std::size_t kRunSlack = 1024;
        const std::size_t room = std::min(size + kRunSlack, run.room + (m_nBufferRoom - m_nBufferUsed));
        m_nBufferUsed += room - run.room;
        run.room = room;
        return;
    }
    constexpr std::size_t kMostQuickRoom = 16 << 20;
    Run grown = NewRun(std::max(size, run.size + std::min(run.size, kMostQuickRoom)));
    std::memcpy(Bytes(grown), Bytes(run), keep);
    grown.size = run.size;
    run = grown;
}

char* JournalCore::Room(long long at, std::size_t count)
{
    if (!m_bCapturing || at < 0)
        return nullptr;
    if (at != m_nRoomAt) {
        m_nRoomAt = at;
        m_nRoomCount = 0;
        m_bRoomInRun = m_LastRun != m_Captured.end() &&
                       m_LastRun->first + static_cast<long long>(m_LastRun->second.size) == at;
    }
    const std::size_t laidOut = m_nRoomCount;
    m_nRoomCount = std::max(m_nRoomCount, count);
    if (m_bRoomInRun) {
        Run& run = m_LastRun->second;
        GrowRun(run, run.size + m_nRoomCount, run.size + laidOut);
        return Bytes(run) + run.size;
    }
    Reserve(m_nRoomCount, laidOut);
    return m_pBuffer.get() + m_nBufferUsed;
}

void JournalCore::WriteFromRoom(long long at, std::size_t count)
{
    if (!m_bCapturing || at != m_nRoomAt || count > m_nRoomCount || count > static_cast<std::size_t>(INT_MAX))
        Faulter::ThrowSysError(platform::err::InvalidParameter);
    const char* const bytes =
        m_bRoomInRun ? Bytes(m_LastRun->second) + m_LastRun->second.size : m_pBuffer.get() + m_nBufferUsed;
    m_nRoomAt = -1;
    struct Lent
    {
        JournalCore& core;
        ~Lent() { core.m_pLent = nullptr; }
    } lent{*this};
    m_pLent = bytes;
    m_nPos = at;
    WriteBytes(bytes, static_cast<int>(count));
}

bool JournalCore::TakeLent(long long start, const char* bytes, std::size_t count)
{
    const long long end = start + static_cast<long long>(count);
    // Where the last run grows, short of the next run.
    const bool pastLast = m_LastRun != m_Captured.end() && end < m_nLastRunLimit;
    if (pastLast) {
        Run& run = m_LastRun->second;
        if (Bytes(run) + run.size == bytes && m_LastRun->first + static_cast<long long>(run.size) == start &&
            run.size + count <= run.room) {
            run.size += count;
            return true;
        }
    }
    // A run of its own past the buffer's last, where it touches no other: past the
    // last run and short of the next needs no look-up.
    if (bytes != m_pBuffer.get() + m_nBufferUsed || m_nBufferUsed + count > m_nBufferRoom)
        return false;
    Runs_::iterator after;
    if (pastLast && m_LastRun->first + static_cast<long long>(m_LastRun->second.size) < start) {
        after = std::next(m_LastRun);
    } else {
        after = m_Captured.upper_bound(start);
        if (after != m_Captured.end() && after->first <= end)
            return false;
        if (after != m_Captured.begin()) {
            const auto before = std::prev(after);
            if (before->first + static_cast<long long>(before->second.size) >= start)
                return false;
        }
    }
    const Run run{m_pBuffer.get() + m_nBufferUsed, count, count};
    m_nBufferUsed += count;
    SetLastRun(m_Captured.emplace_hint(after, start, run), after);
    return true;
}

bool JournalCore::GrowLastRun(long long start, const char* bytes, std::size_t count)
{
    if (m_LastRun == m_Captured.end() || start + static_cast<long long>(count) >= m_nLastRunLimit)
        return false;
    Run& run = m_LastRun->second;
    const std::size_t keep = run.size;
    if (m_LastRun->first + static_cast<long long>(keep) != start)
        return false;
    if (keep + count > run.room)
        GrowRun(run, keep + count, keep);
    std::memcpy(Bytes(run) + keep, bytes, count);
    run.size = keep + count;
    return true;
}

void JournalCore::CaptureBytes(long long start, const char* bytes, int count)
{
    const long long end = start + count;
    const auto n = static_cast<std::size_t>(count);
    if (m_pLent && bytes == m_pLent) {
        m_pLent = nullptr;
        if (TakeLent(start, bytes, n))
            return;
        // Out of the room first: the capture may move the buffer it lies in.
        const std::string copy(bytes, n);
        CaptureBytes(start, copy.data(), count);
        return;
    }
    // A write that touches no run becomes a run of its own, which goes in before `next`.
    const auto addRun = [&](Runs_::iterator next) {
        Run run = NewRun(n);
        run.size = n;
        std::memcpy(Bytes(run), bytes, n);
        SetLastRun(m_Captured.emplace_hint(next, start, run), next);
    };
    // A write from where the last run ends on, short of the next run, needs no look-up:
    // one that goes on where the last ended (a list's run handed over in stretches)
    // grows that run; one past it (scattered writes in the order of their offsets: the
    // links of a list's pages) goes in beside it.
    if (m_LastRun != m_Captured.end() && end < m_nLastRunLimit &&
        m_LastRun->first + static_cast<long long>(m_LastRun->second.size) < start) {
        addRun(std::next(m_LastRun));
        return;
    }
    if (GrowLastRun(start, bytes, n))
        return;
    m_LastRun = m_Captured.end();
    // The runs the write touches (overlaps or meets): the one it starts in or just
    // after, then those starting inside it. Only the last of them can reach past its
    // end; the write and they cover one stretch without a hole.
    auto first = m_Captured.upper_bound(start);
    if (first != m_Captured.begin()) {
        const auto prev = std::prev(first);
        if (prev->first + static_cast<long long>(prev->second.size) >= start)
            first = prev;
    }
    auto last = first;
    while (last != m_Captured.end() && last->first <= end)
        ++last;
    if (first == last) {
        addRun(first);
        return;
    }
    const auto lastTouched = std::prev(last);
    const long long lastEnd = lastTouched->first + static_cast<long long>(lastTouched->second.size);
    const auto past = static_cast<std::size_t>(std::max<long long>(lastEnd - end, 0));
    // What the last run holds past the write, once the write lies over it, put at
    // `at` in `into` (another run: the runs' bytes never share room).
    const auto tail = [&](const Run& into, std::size_t at) {
        if (past > 0)
            std::memcpy(Bytes(into) + at,
                        Bytes(lastTouched->second) + static_cast<std::size_t>(end - lastTouched->first),
                        past);
    };
    if (first->first <= start) {
        Run& run = first->second;
        const long long runEnd = first->first + static_cast<long long>(run.size);
        if (runEnd >= end) {
            // Inside one run: in place.
            std::memcpy(Bytes(run) + (start - first->first), bytes, n);
        } else {
            // The run grows at its end, as appended pages and records make it.
            const auto keep = static_cast<std::size_t>(start - first->first);
            GrowRun(run, keep + n + past, keep);
            std::memcpy(Bytes(run) + keep, bytes, n);
            if (lastTouched != first)
                tail(run, keep + n);
            run.size = keep + n + past;
        }
        m_Captured.erase(std::next(first), last);
        SetLastRun(first, last);
        return;
    }
    Run merged = NewRun(n + past);
    merged.size = n + past;
    std::memcpy(Bytes(merged), bytes, n);
    tail(merged, n);
    m_Captured.erase(first, last);
    SetLastRun(m_Captured.emplace_hint(last, start, merged), last);
}

void JournalCore::Flush()
{
    if (m_bCapturing)
        return;
    if (m_pJournal)
        m_pJournal->Settle();
    FileCore()->Flush();
}

void JournalCore::BeginCapture(bool directTail)
{
    Streams::FileStreamCore& core = *FileCore();
    // Bytes written ahead lie past the old size, in the file, as written in this
    // capture (a header, whose tail stays in memory, has none).
    EndAhead();
    const bool ahead = m_nAheadFrom >= 0 && directTail;
    if (ahead)
        core.UpdateFileByteSize();
    m_nPos = core.PosByte64();
    const long long end = core.SeekByte64(0, Streams::dirEnd);
    core.SeekByte64(m_nPos, Streams::dirBegin);
    m_nFileSize = ahead ? std::min(m_nAheadFrom, end) : end;
    m_nAheadFrom = -1;
    m_nSize = end;
    m_Captured.clear();
    m_LastRun = m_Captured.end();
    m_FullBlocks.clear();
    m_nFullUsed = 0;
    m_nBufferUsed = 0;
    m_nRoomAt = -1;
    m_bMayWriteTail = directTail;
    m_bTailDirect = ahead;
    m_Tail.clear();
    m_nWrittenEnd = end;
    m_nWritebackAt = end;
    m_nTailWrites = ahead ? 1 : 0;
    m_nSyncedWrites = 0;
    m_nWindowFill = 0;
    // The mapping follows the file the core has open now.
    if (m_nViewFd != -1 && m_nViewFd != core.Handle()) {
        m_View.Detach();
        m_nViewFd = -1;
    }
    m_bCapturing = true;
}

void JournalCore::SpillTail()
{
    m_bTailDirect = true;
    m_nWrittenEnd = m_nFileSize;
    // The runs past the old size, and the part of the one that reaches past it.
    const auto past = m_Captured.lower_bound(m_nFileSize);
    if (past != m_Captured.begin()) {
        Run& run = std::prev(past)->second;
        const long long at = std::prev(past)->first;
        const long long runEnd = at + static_cast<long long>(run.size);
        if (runEnd > m_nFileSize) {
            const auto keep = static_cast<std::size_t>(m_nFileSize - at);
            WriteTailBytes(m_nFileSize, Bytes(run) + keep, run.size - keep);
            run.size = keep;
        }
    }
    for (auto it = past; it != m_Captured.end(); ++it)
        WriteTailBytes(it->first, Bytes(it->second), it->second.size);
    m_Captured.erase(past, m_Captured.end());
    m_LastRun = m_Captured.end();
}

void JournalCore::WriteTailBytes(long long at, const char* bytes, std::size_t count)
{
    // The lists write runs in ascending order: long ones go out at once, short ones
    // are gathered end to end (see StartTailWriteback for when the disk writes them).
    constexpr std::size_t kTailBlock = 1 << 20;
    constexpr std::size_t kWriteAtOnce = 64 << 10;
    const long long tailEnd = m_nTailAt + static_cast<long long>(m_Tail.size());
    if (!m_Tail.empty() && at >= m_nTailAt && at <= tailEnd && count < kWriteAtOnce) {
        const auto offset = static_cast<std::size_t>(at - m_nTailAt);
        const std::size_t over = std::min(count, m_Tail.size() - offset);
        std::memcpy(m_Tail.data() + offset, bytes, over);
        m_Tail.append(bytes + over, count - over);
    } else {
        WriteTail();
        if (count >= kWriteAtOnce) {
            // Counted before the write, so that one failing half way is cut back too.
            m_nWrittenEnd = std::max(m_nWrittenEnd, at + static_cast<long long>(count));
            ++m_nTailWrites;
            PhysicalWrite(*FileCore(), at, bytes, count);
            StartTailWriteback();
            return;
        }
        if (m_Tail.capacity() < kTailBlock)
            m_Tail.reserve(kTailBlock);
        m_nTailAt = at;
        m_Tail.assign(bytes, count);
    }
    if (m_Tail.size() >= kTailBlock)
        WriteTail();
}

long long JournalCore::WriteTail()
{
    if (!m_Tail.empty()) {
        m_nWrittenEnd = std::max(m_nWrittenEnd, m_nTailAt + static_cast<long long>(m_Tail.size()));
        ++m_nTailWrites;
        PhysicalWrite(*FileCore(), m_nTailAt, m_Tail.data(), m_Tail.size());
        m_Tail.clear();
        StartTailWriteback();
    }
    return m_bTailDirect ? m_nWrittenEnd : m_nFileSize;
}

// The disk is set writing the tail once many of its bytes wait for it: a bulk load's
// megabytes go out while the lists go on, and its syncs wait for less. The few hundred
// KB of a file that a usual commit writes are left to its sync, which runs beside the
// lists: setting them going here cost the lists' thread as much time as writing them
// (the system allocates their blocks and sends them to the disk in that call).
void JournalCore::StartTailWriteback()
{
    constexpr long long kWritebackBytes = 4 << 20;
    if (m_nWrittenEnd - m_nWritebackAt < kWritebackBytes)
        return;
    FileCore()->StartWriteback(m_nWritebackAt, m_nWrittenEnd - m_nWritebackAt);
    m_nWritebackAt = m_nWrittenEnd;
}

void JournalCore::CutBack()
{
    m_Tail.clear();
    if (!m_bCapturing) {
        EndAhead();
        m_AheadFailure = nullptr;
        if (m_nAheadFrom < 0)
            return;
        const long long size = m_nAheadFrom;
        m_nAheadFrom = -1;
        Streams::FileStreamCore& core = *FileCore();
        core.UpdateFileByteSize();
        core.SeekByte64(size, Streams::dirBegin);
        core.SetEndOfFile();
        return;
    }
    if (!WroteTail())
        return;
    Streams::FileStreamCore& core = *FileCore();
    core.SeekByte64(m_nFileSize, Streams::dirBegin);
    core.SetEndOfFile();
    m_nWrittenEnd = m_nFileSize;
}

void JournalCore::EndCapture()
{
    if (!m_bCapturing)
        return;
    m_bCapturing = false;
    m_AheadFailure = nullptr;
    // The runs' buffer is kept for the next capture, up to the bound: one block of
    // the room that this capture's blocks held, where it filled more than one.
    const bool manyRuns = m_Captured.size() > kKeptRunNodesMost;
    m_Captured.clear();
    m_LastRun = m_Captured.end();
    if (manyRuns)
        m_RunNodes.Release();
    if (!m_FullBlocks.empty()) {
        const std::size_t used = m_nFullUsed + m_nBufferUsed;
        m_FullBlocks.clear();
        m_nFullUsed = 0;
        if (used > m_nBufferRoom && used <= kKeptBufferMost) {
            m_nBufferRoom = std::bit_ceil(used);
            m_pBuffer = std::make_unique_for_overwrite<char[]>(m_nBufferRoom);
        }
    }
    m_nBufferUsed = 0;
    m_nRoomAt = -1;
    if (m_nBufferRoom > kKeptBufferMost) {
        m_pBuffer.reset();
        m_nBufferRoom = 0;
    }
    m_Tail = std::string();
    m_bTailDirect = false;
    m_bMayWriteTail = false;
    m_nWindowFill = 0;
    FileCore()->SeekByte64(m_nPos, Streams::dirBegin);
}

Holdwell::CoPtr<JournaledFile> JournaledFile::Create(JournalCore::File file)
{
    Holdwell::CoPtr<JournaledFile> stream = New_();
    stream->GetCore()->Attach(std::move(file));
    return stream;
}

HRESULT JournaledFile::QueryInterface_(REFIID iid, void** object)
{
    if (object && IsEqualGUID(iid, Streams::IID_FileStreamCore_) && GetCore()->FileCore()) {
        AddRef();
        *object = GetCore()->FileCore();
        return S_OK;
    }
    if (object && IsEqualGUID(iid, Streams::IID_KeptFileBytes_)) {
        AddRef();
        *object = static_cast<Streams::KeptFileBytes*>(GetCore());
        return S_OK;
    }
    if (object && IsEqualGUID(iid, Laddera::IID_WriteRoom_)) {
        AddRef();
        *object = static_cast<Laddera::WriteRoom*>(GetCore());
        return S_OK;
    }
    return StreamClassT::QueryInterface_(iid, object);
}

// ---- the journal ----------------------------------------------------------------------

std::uint32_t JournalCrc(std::uint32_t crc, const char* bytes, std::size_t count)
{
    // ISA-L picks the processor's fastest way (carry-less multiplication where it
    // has it); its length is 64 bits wide.
    return ::crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes), count);
}

String GetIndexJournalName(const String& baseName)
{
    return GetIndexFileName(baseName, u"IndexJournal");
}

// A commit's records and pieces, thousands of each, laid out in room kept from one
// commit to the next: taken anew, the room grew by copies as the pieces came, each
// of its pages fresh.
struct IndexJournal::CommitRoom
{
    std::vector<Record> records;
    std::vector<Piece> pieces;
    // The stretches of a write that joins two runs, laid out end to end.
    std::string joined;

    // Empties the room once the commit is done with it, on every way out; a large
    // commit gives its room back.
    struct InUse
    {
        CommitRoom& room;
        ~InUse()
        {
            constexpr std::size_t kKeptMost = 1 << 16;
            room.records.clear();
            room.pieces.clear();
            if (room.records.capacity() > kKeptMost)
                room.records = std::vector<Record>();
            if (room.pieces.capacity() > kKeptMost)
                room.pieces = std::vector<Piece>();
            if (room.joined.capacity() > kKeptMost)
                room.joined = std::string();
        }
    };
};

struct IndexJournal::Aside
{
    explicit Aside(std::vector<Streams::FileStreamCore*> files) : syncs(std::move(files)) {}
    SyncsAside syncs;
};

IndexJournal::IndexJournal() = default;

IndexJournal::~IndexJournal()
{
    Release();
}

void IndexJournal::SyncTailsAside()
{
    if (!m_bCapturing || m_pAside)
        return;
    bool direct = false;
    for (const Entry& entry : m_Files) {
        JournalCore& core = *entry.file->GetCore();
        core.WriteTail();
        direct = direct || core.WroteTail();
    }
    std::vector<Streams::FileStreamCore*> files;
    for (const Entry& entry : m_Files) {
        JournalCore& core = *entry.file->GetCore();
        if (direct) {
            core.SpillPastOldSize();
            core.WriteTail();
        }
        if (core.WroteTail() && core.MarkTailSynced())
            files.push_back(core.FileCore());
    }
    if (!files.empty())
        m_pAside = std::make_unique<Aside>(std::move(files));
}

void IndexJournal::WaitAside()
{
    const std::unique_ptr<Aside> aside = std::move(m_pAside);
    if (aside)
        aside->syncs.Wait();
}

void IndexJournal::DropAside() noexcept
{
    // Waited for on the way out: a failure is that of the commit left.
    m_pAside.reset();
}

void IndexJournal::Reset(const String& baseName)
{
    Discard();
    Release();
    m_bPending = false;
    m_BaseName = baseName;
}

void IndexJournal::Release() noexcept
{
    DropAside();
    try {
        Settle();
    } catch (...) {
        // Files that cannot be synced leave the log to the next open; a folder that
        // cannot be synced leaves the deletion to the file system.
        m_bDeletionUnsettled = false;
    }
    m_pLog = JournalCore::File();
    m_nLogEnd = 0;
    m_Unsynced.clear();
    m_LastJournal = JournalCore::File();
    for (Entry& entry : m_Files)
        entry.file->GetCore()->SetJournal(nullptr);
    m_Files.clear();
}

void IndexJournal::Settle_()
{
    Checkpoint();
    if (m_bDeletionUnsettled) {
        SyncFolder(GetIndexJournalName(m_BaseName));
        m_bDeletionUnsettled = false;
    }
}

void IndexJournal::Checkpoint()
{
    if (!m_pLog || m_bPending)
        return;
    SyncTogether(m_Unsynced);
    m_Unsynced.clear();
    UnlinkJournal(GetIndexJournalName(m_BaseName));
    m_LastJournal = std::move(m_pLog);
    m_nLogEnd = 0;
    m_bDeletionUnsettled = true;
}

JournalCore* IndexJournal::Core(int fileNumber) const
{
    for (const Entry& entry : m_Files)
        if (entry.fileNumber == fileNumber)
            return entry.file->GetCore();
    return nullptr;
}

void IndexJournal::Add(int fileNumber, const JournaledFilePtr& file)
{
    file->GetCore()->SetJournal(this);
    m_Files.push_back({fileNumber, file});
}

void IndexJournal::Begin()
{
    if (!IsActive() || m_bCapturing)
        return;
    // The header is journaled whole, every time: its tail stays in memory.
    for (Entry& entry : m_Files)
        entry.file->GetCore()->BeginCapture(entry.fileNumber != 1);
    m_bCapturing = true;
}

void IndexJournal::Discard()
{
    DropAside();
    for (Entry& entry : m_Files) {
        try {
            entry.file->GetCore()->CutBack();
        } catch (...) {
            // The bytes past the old end stay, reachable from nowhere.
        }
    }
    EndCapture();
}

void IndexJournal::EndCapture()
{
    DropAside();
    for (Entry& entry : m_Files)
        entry.file->GetCore()->EndCapture();
    m_bCapturing = false;
}

void IndexJournal::Complete()
{
    if (!m_bCapturing)
        return;
    // Until the journal is complete, a failure gives the files their old sizes back.
    struct EndCapture
    {
        IndexJournal* journal;
        bool keep = false;
        ~EndCapture() { keep ? journal->EndCapture() : journal->Discard(); }
    } end{this};
    // Bytes that did not reach a file ahead of the commit leave a hole there.
    for (const Entry& entry : m_Files)
        entry.file->GetCore()->RaiseAheadFailure();

    // The files that received their tails during the capture: those bytes are
    // there, all but the last block; those that a sync aside holds need no other.
    std::vector<Streams::FileStreamCore*> wroteTails;
    std::vector<Streams::FileStreamCore*> unsynced;
    for (const Entry& entry : m_Files) {
        JournalCore& core = *entry.file->GetCore();
        core.WriteTail();
        if (core.WroteTail()) {
            wroteTails.push_back(core.FileCore());
            if (core.MarkTailSynced())
                unsynced.push_back(core.FileCore());
        }
    }

    // The header says "inconsistent" while the files are written, and gets its
    // captured form (or its old first byte) back last.
    // One record for each run (a commit of titles captures thousands), and the
    // header's two more: made at their size at once.
    if (!m_pRoom)
        m_pRoom = std::make_unique<CommitRoom>();
    const CommitRoom::InUse inUse{*m_pRoom};
    std::vector<Record>& records = m_pRoom->records;
    const Entry* header = nullptr;
    std::size_t runCount = 2;
    for (const Entry& entry : m_Files) {
        if (entry.fileNumber == 1)
            header = &entry;
        runCount += entry.file->GetCore()->RunCount();
    }
    records.reserve(runCount);
    static constexpr char kInconsistent = 0;
    char oldFlag = 1;
    if (header) {
        Streams::FileStreamCore& core = *header->file->GetCore()->FileCore();
        core.SeekByte64(0, Streams::dirBegin);
        if (core.SoftReadBytes(&oldFlag, 1) != 1)
            oldFlag = 1;
        records.push_back({1, &core, 0, std::string_view(&kInconsistent, 1)});
    }
    for (const Entry& entry : m_Files) {
        if (entry.fileNumber == 1)
            continue;
        JournalCore& core = *entry.file->GetCore();
        core.VisitRuns([&](long long offset, std::string_view bytes) {
            records.push_back(
                {entry.fileNumber, core.FileCore(), offset, bytes, core.FileSizeAtCapture(), &core});
        });
    }
    if (header) {
        Streams::FileStreamCore* core = header->file->GetCore()->FileCore();
        bool fromStart = false;
        header->file->GetCore()->VisitRuns([&](long long offset, std::string_view bytes) {
            fromStart = fromStart || offset == 0;
            records.push_back({1, core, offset, bytes});
        });
        if (!fromStart)
            records.push_back({1, core, 0, std::string_view(&oldFlag, 1)});
    }
    if (records.size() <= (header ? 2u : 0u) && wroteTails.empty()) {
        end.keep = true;
        return;
    }

    // 1. Where the commit writes much past the files' old sizes (a new index, a bulk
    // load), those bytes go to the files at once, synced: nothing the files held is
    // overwritten, and nothing reads there before the lists' other bytes, which the
    // journal brings, name it. A commit that stops before its journal is complete
    // leaves the files with what they held (a failure cuts them back to their old
    // sizes; a crash leaves unreachable bytes at their ends). A smaller commit
    // journals them instead, which costs less than the sync.
    // 2. The commit appended to the log, synced (with its folder where the commit
    // begins the log), of what the files do not hold yet. One that fails half way is
    // cut off the log (a log it began is deleted): those bytes were not touched. It is
    // made while the files of step 1 are synced; its end, which makes it whole, is
    // written once they are, or at once where it checks their bytes (below). Either
    // way the commit ends only once both the log and those files are synced.
    // A file that took its tail during the capture has the rest of it written there
    // too; the bytes the others hold past their old sizes are journaled unless they
    // are many in all. Those bytes in the log cost less than syncing each such file
    // at every commit, which writes back, with them, all that the commits before
    // changed in it (the pages of a list that a commit changes all over).
    std::size_t pastBytes = 0;
    for (const Record& record : records)
        pastBytes += record.Bytes().size() - record.InFile();
    const bool allDirect = pastBytes >= g_nDirectBytes.load();
    const bool direct = allDirect || !wroteTails.empty();
    const auto tailDirect = [allDirect](const Record& record) {
        return allDirect || (record.capture && record.capture->WroteTail());
    };
    const auto journaled = [&tailDirect](const Record& record) {
        return tailDirect(record) ? record.InFile() : record.Bytes().size();
    };
    const String name = GetIndexJournalName(m_BaseName);
    struct Partial
    {
        const String& name;
        IndexJournal& journal;
        std::vector<std::pair<Streams::FileStreamCore*, long long>> extended;
        bool done = false;
        ~Partial()
        {
            if (done)
                return;
            if (journal.m_nLogEnd == 0) {
                // Whole on the disk, the log may come back after a crash until the
                // folder is synced again: before anything else writes the files.
                if (::unlink(Pathwise::NativePath(name).c_str()) == 0)
                    journal.m_bDeletionUnsettled = true;
                journal.m_pLog = JournalCore::File();
            } else if (journal.m_pLog) {
                try {
                    Streams::FileStreamCore& log = *journal.m_pLog->GetCore();
                    log.SeekByte64(journal.m_nLogEnd, Streams::dirBegin);
                    log.SetEndOfFile();
                } catch (...) {
                    // The next commit writes over what is left: the log is read
                    // only up to its first commit that is not whole.
                }
            }
            for (const auto& [core, size] : extended) {
                try {
                    core->SeekByte64(size, Streams::dirBegin);
                    core->SetEndOfFile();
                } catch (...) {
                    // The bytes past the old end stay, reachable from nowhere.
                }
            }
        }
    } partial{name, *this};
    // What the journal holds, in its order: the files receive the same.
    std::vector<Piece>& pieces = m_pRoom->pieces;
    pieces.reserve(records.size());
    std::vector<Streams::FileStreamCore*> extended = std::move(unsynced);
    {
        for (const Record& record : records) {
            const std::string_view bytes = record.Bytes();
            const std::size_t inFile = journaled(record);
            if (inFile == bytes.size())
                continue;
            if (std::find(extended.begin(), extended.end(), record.core) == extended.end()) {
                extended.push_back(record.core);
                partial.extended.emplace_back(record.core, record.fileSize);
            }
            PhysicalWrite(*record.core, record.offset + static_cast<long long>(inFile), bytes.data() + inFile,
                          bytes.size() - inFile);
        }
    }
    SyncsAside tails(std::move(extended));
    // Where the bytes past the old sizes are few, the log's end names each file's
    // stretch past its old size with the stretch's sum (see below), made beside the
    // compares. The files hold all of those bytes by now.
    std::vector<TailCheck> checks;
    std::optional<TailSums> sums;
    if (direct) {
        std::vector<TailSums::Stretch> stretches;
        long long checked = 0;
        for (const Entry& entry : m_Files) {
            JournalCore& capture = *entry.file->GetCore();
            // A file whose tail is journaled gets it only once the log is complete:
            // what it holds past its old size now is nothing of this commit's.
            if (entry.fileNumber == 1 || !(allDirect || capture.WroteTail()))
                continue;
            struct stat info
            {};
            if (::fstat(capture.FileCore()->Handle(), &info) != 0)
                Faulter::ThrowSysError(platform::WinErrorFromErrno(errno));
            const long long from = capture.FileSizeAtCapture();
            if (info.st_size > from) {
                checks.push_back({entry.fileNumber, from, info.st_size - from, 0});
                stretches.push_back({nullptr, capture.FileCore()->Handle(), from,
                                     static_cast<long long>(info.st_size) - from});
                checked += info.st_size - from;
                if (checked > kCheckedTailBytes)
                    break;
            }
        }
        if (checked > kCheckedTailBytes) {
            checks.clear();
        } else if (!checks.empty()) {
            for (std::size_t i = 0; i < checks.size(); ++i) {
                JournalCore& capture = *Core(checks[i].fileNumber);
                stretches[i].mapped = capture.BytesPastOldSize(checks[i].offset + checks[i].count);
            }
            sums.emplace(std::move(stretches));
        }
    }
    {
        OldBytes old;
        for (const Record& record : records) {
            if (record.fileSize < 0) {
                const std::string_view bytes = record.Bytes();
                pieces.push_back({record.fileNumber, record.core, record.offset, bytes.data(), bytes.size(),
                                  bytes.data()});
            } else {
                AppendChanged(record, !tailDirect(record), old, pieces);
            }
        }
        const bool begins = !m_pLog;
        if (begins) {
            m_nLogEnd = 0;
            m_pLog = OpenForWriting(name, Streams::crCreateAlways);
        }
        Streams::FileStreamCore& core = *m_pLog->GetCore();
        // Written in large blocks; the running sum takes each block whole as it
        // goes out, the end's count included.
        constexpr std::size_t kBlock = 1 << 20;
        LogBlock out(m_Block);
        out.Room(2 * kBlock);
        if (begins)
            out.Append(kMagic, sizeof kMagic);
        std::uint32_t total = 0;
        long long at = m_nLogEnd;
        const auto writeOut = [&] {
            PhysicalWrite(core, at, out.Data(), out.Size());
            at += static_cast<long long>(out.Size());
            out.Clear();
        };
        // A stretch larger than a record's count holds goes in several records.
        const std::size_t partBytes = g_nPartBytes.load();
        const std::size_t inPlace = g_nWriteInPlace.load();
        std::int32_t recordCount = 0;
        const auto putRecord = [&](const Piece& piece) {
            ++recordCount;
            // Laid out where it goes in the block: a commit journals thousands of
            // small stretches.
            constexpr std::size_t kHead = 13;
            const bool copied = piece.count < inPlace;
            char* const record = out.Room(kHead + (copied ? piece.count : 0) + 4);
            record[0] = static_cast<char>(piece.fileNumber);
            const auto length = static_cast<std::int32_t>(piece.count);
            std::memcpy(record + 1, &piece.offset, 8);
            std::memcpy(record + 9, &length, 4);
            if (copied) {
                std::memcpy(record + kHead, piece.bytes, piece.count);
                const std::uint32_t crc = JournalCrc(0, record, kHead + piece.count);
                std::memcpy(record + kHead + piece.count, &crc, 4);
                out.Took(kHead + piece.count + 4);
            } else {
                // Written from where it lies and summed once: the record's sum and the
                // running one take that sum over from its length.
                const std::uint32_t head = JournalCrc(0, record, kHead);
                out.Took(kHead);
                total = JournalCrc(total, out.Data(), out.Size());
                writeOut();
                PhysicalWrite(core, at, piece.bytes, piece.count);
                at += static_cast<long long>(piece.count);
                const std::uint32_t sum = JournalCrc(0, piece.bytes, piece.count);
                const uLong shift = ::crc32_combine_gen(static_cast<z_off_t>(piece.count));
                total = static_cast<std::uint32_t>(::crc32_combine_op(total, sum, shift));
                Put(out, static_cast<std::uint32_t>(::crc32_combine_op(head, sum, shift)));
            }
            if (out.Size() >= kBlock) {
                total = JournalCrc(total, out.Data(), out.Size());
                writeOut();
            }
        };
        for (const Piece& piece : pieces) {
            for (std::size_t done = 0; done < piece.count;) {
                const std::size_t count = std::min(partBytes, piece.count - done);
                putRecord({piece.fileNumber, piece.core, piece.offset + static_cast<long long>(done),
                           piece.bytes + done, count, piece.run});
                done += count;
            }
        }
        // Where the bytes past the old sizes are few, the log's end does not wait for
        // their syncs: it names each file's stretch past its old size with the
        // stretch's sum, and the log is synced beside them. The commit still ends, and
        // writes anything else to the files, only once both syncs are done: a crash
        // before then leaves the files' old bytes, and the next open applies this
        // commit only where the files hold those stretches (TailHolds); a commit
        // after it finds them synced. Reading many back costs more than the wait.
        // A stretch that does not read back whole is waited for as well.
        if (!checks.empty() && !sums->Wait(checks))
            checks.clear();
        for (const TailCheck& check : checks) {
            const std::size_t start = out.Size();
            Put(out, kTailCheck);
            Put(out, static_cast<unsigned char>(check.fileNumber));
            Put(out, check.offset);
            Put(out, check.count);
            Put(out, check.crc);
            Put(out, JournalCrc(0, out.Data() + start, out.Size() - start));
            ++recordCount;
        }
        if (checks.empty()) {
            tails.Wait();
            WaitAside();
        }
        Put(out, kEnd);
        Put(out, recordCount);
        total = JournalCrc(total, out.Data(), out.Size());
        Put(out, total);
        writeOut();
        if (begins) {
            // Its name's sync makes the last log's deletion durable as well; the last
            // log, open still, is closed beside the two.
            JournalCore::File last = std::move(m_LastJournal);
            RunTogether(last ? 3 : 2, [&](std::size_t i) {
                if (i == 0)
                    SyncFile(core);
                else if (i == 1)
                    SyncFolder(name);
                else
                    last = JournalCore::File();
            });
            m_bDeletionUnsettled = false;
        } else {
            SyncFile(core);
        }
        // Before the commit ends: a finished commit's bytes past the old sizes are on
        // the disk, whatever the log checks.
        tails.Wait();
        WaitAside();
        m_nLogEnd = at;
    }
    partial.done = true;
    end.keep = true;
    m_bPending = true;

    // 3. What the commit holds, written to the files, which the next checkpoint syncs.
    // The bytes of the runs that equal what the files hold are left where they are:
    // the disk writes only the pages that change, and a file that nothing changed in
    // is not written. Stretches of one run that lie less than a page apart go in one
    // write, which makes the disk write no page more.
    constexpr long long kPage = 4096;
    // Stretches of two runs that lie less than a page apart go in one write as well,
    // laid out end to end with the file's bytes between them, which stay as they are,
    // while the write takes no more than kJoinBytes: scattered small changes (the links
    // of the doc pointers' pages) are each a system call less, and large runs are not
    // copied.
    constexpr std::size_t kJoinBytes = 16 << 10;
    std::string& joined = m_pRoom->joined;
    for (std::size_t i = 0; i < pieces.size();) {
        const Piece& first = pieces[i];
        std::size_t count = first.count;
        joined.clear();
        for (++i; i < pieces.size(); ++i) {
            const Piece& last = pieces[i - 1];
            const Piece& next = pieces[i];
            const long long end = first.offset + static_cast<long long>(count);
            const long long gap = next.offset - end;
            if (next.core != first.core || gap < 0 || gap >= kPage)
                break;
            const bool sameRun = next.run == last.run;
            const std::size_t joinedCount = static_cast<std::size_t>(next.offset - first.offset) + next.count;
            // Bytes that lie end to end in one run go out from where they lie; once
            // two runs are joined, the copy takes no more than kJoinBytes either.
            const char* between = nullptr;
            if (sameRun && (joined.empty() || joinedCount <= kJoinBytes))
                between = last.bytes + last.count;
            else if (!sameRun && next.capture && joinedCount <= kJoinBytes)
                between = next.capture->OldFileBytes(end, gap);
            if (!between)
                break;
            if (!sameRun && joined.empty())
                joined.assign(first.bytes, count);
            if (!joined.empty()) {
                joined.append(between, static_cast<std::size_t>(gap));
                joined.append(next.bytes, next.count);
            }
            count = joinedCount;
        }
        PhysicalWrite(*first.core, first.offset, joined.empty() ? first.bytes : joined.data(), count);
        if (std::find(m_Unsynced.begin(), m_Unsynced.end(), first.core) == m_Unsynced.end())
            m_Unsynced.push_back(first.core);
    }
    m_bPending = false;
    if (m_nLogEnd >= static_cast<long long>(g_nCheckpointBytes.load())) {
        try {
            Checkpoint();
        } catch (...) {
            // The commit is done: the log waits for the next checkpoint, or the next
            // open.
        }
    }
}

bool FinishIndexJournal(const String& baseName)
{
    const String name = GetIndexJournalName(baseName);
    if (baseName.IsEmpty() || !Pathwise::FileExists(name))
        return false;
    // The open that holds the header owns the journal.
    JournalCore::File lock;
    const String infoName = GetIndexFileName(baseName, u"IndexInfo");
    if (Pathwise::FileExists(infoName)) {
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall(
            [&] {
                lock = Streams::FileBinaryReadWriteStream::Create(infoName, Streams::amRead,
                                                                  Streams::crOpenExisting, 0, true);
                lock->DenyWriteSharing();
            },
            error);
        if (error)
            return false;
    }
    std::string journal;
    {
        const auto file = Streams::FileBinaryReadStream::Create(
            name, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead, true);
        const long long size = file->Seek64(0, Streams::dirEnd);
        file->Seek64(0, Streams::dirBegin);
        journal.resize(static_cast<std::size_t>(size));
        for (std::size_t done = 0; done < journal.size();) {
            const std::size_t part = std::min(journal.size() - done, g_nPartBytes.load());
            file->Read(journal.data() + done, static_cast<int>(part));
            done += part;
        }
    }
    ParsedJournal parsed;
    if (!ParseJournal(journal, parsed)) {
        DeleteJournal(name);
        return false;
    }
    // The last commit is applied only where the files hold what it wrote past their
    // old sizes: its log was synced beside those bytes, and it wrote nothing else to
    // the files until both were synced. A commit before it ended only once its own
    // were.
    std::vector<std::tuple<int, long long, std::string>>& records = parsed.records;
    for (const TailCheck& check : parsed.lastChecks) {
        if (!TailHolds(baseName, check)) {
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(parsed.lastStart), records.end());
            parsed.lastChecks.clear();
            break;
        }
    }
    if (records.empty()) {
        DeleteJournal(name);
        return false;
    }
    JournalCore::File files[kFileCount + 1];
    const auto open = [&](int number) -> Streams::FileStreamCore& {
        if (!files[number])
            files[number] =
                OpenForWriting(GetIndexFileName(baseName, kFileSuffixes[number]), Streams::crOpenAlways);
        return *files[number]->GetCore();
    };
    for (const auto& [number, offset, bytes] : records)
        PhysicalWrite(open(number), offset, bytes.data(), bytes.size());
    // The checked bytes may lie in the system's cache alone (the process ended before
    // their sync): they are synced with the rest before the log that names them goes.
    for (const TailCheck& check : parsed.lastChecks)
        open(check.fileNumber);
    for (const JournalCore::File& file : files)
        if (file)
            SyncFile(*file->GetCore());
    DeleteJournal(name);
    return true;
}

namespace Private {

void SetCommitTearForTests(int writeNumber)
{
    g_nTearAt = writeNumber;
}

void SetCommitFailForTests(int writeNumber)
{
    g_nFailAt = writeNumber;
}

int GetCommitWriteCount()
{
    return g_nWrites.load();
}

int GetJournalFolderSyncCount()
{
    return g_nFolderSyncs.load();
}

void SetCommitDirectBytesForTests(std::size_t bytes)
{
    g_nDirectBytes = bytes == 0 ? kDirectBytes : bytes;
}

void SetCommitPartBytesForTests(std::size_t bytes)
{
    g_nPartBytes = bytes == 0 ? kLargestPart : bytes;
}

void SetCheckpointBytesForTests(std::size_t bytes)
{
    g_nCheckpointBytes = bytes == 0 ? kCheckpointBytes : bytes;
}

void SetCommitInPlaceBytesForTests(std::size_t bytes)
{
    g_nWriteInPlace = bytes == 0 ? kWriteInPlace : bytes;
}

void SetCommitStepRecorderForTests(CommitStepRecorder record)
{
    g_pRecorder = record;
}

} // namespace Private

} // namespace KelmarIdxStream
