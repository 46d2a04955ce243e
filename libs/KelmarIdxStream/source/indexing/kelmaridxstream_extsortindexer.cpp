// The bulk term storage: record files while terms arrive, then sort and fill.
#include "indexing/kelmaridxstream_extsortindexer.h"
#include "indexing/kelmaridxstream_indextermstorage.h"

#include "core/kelmaridxstream_resources.h"
#include "elements/kelmaridxstream_arrays.h"
#include "elements/kelmaridxstream_extsorter.h"

#include <KelmarIdxStream_IndexFiles.h>

#include <KelmarDef_IndexSection.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <Laddera_Nodes.h>
#include <Ledgerly_LogFile.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Functions.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using KelmarIdx::TermUnit;

// Pending bytes of a record file written at a time, and read at a time in the fill
// (at least: a file stream's read of its read-ahead size, 64 KiB, or more goes
// straight into the caller's bytes).
constexpr std::size_t kWriteBlock = 64 * 1024;
constexpr std::size_t kReadBlock = 64 * 1024;
// The largest record file sorted in memory, and the most bytes sorted in memory at
// once (the sort holds about twice as much again). The build's lists take many
// times that before they are committed.
constexpr long long kInMemorySortBytes = 1LL << 30;
// The most bytes of sorted records of one kind kept in memory for the fill, which
// then reads them there instead of the files the sorts would write.
constexpr long long kKeptSortedBytes = 256LL << 20;
// The most bytes of one kind's records held in memory while terms arrive, which the
// build then sorts and reads there instead of writing them to their files and
// reading them back; what comes beyond goes to the files.
constexpr std::size_t kHeldRecordBytes = std::size_t{256} << 20;
// The most descriptor notes kept in memory while terms arrive (some 45 million, a
// gibibyte's worth of doc pointers), whatever the term storage setting: beyond, they
// go to a sorted run.
constexpr std::size_t kNotedDescriptors = (std::size_t{1} << 30) / 24;
// The most descriptor notes of one build, spilled or not, which their places and
// counts hold; beyond, the notes become records.
constexpr std::size_t kMostNotes = std::size_t{1} << 30;
// Bytes of a sorted run of notes written at a time.
constexpr std::size_t kSpillBlock = std::size_t{1} << 20;
// Notes read for the last time after which their memory goes back (ReleaseFront):
// 64 KiB of them.
constexpr std::size_t kReleasedNotes = (std::size_t{64} << 10) / 8;
// Record files sorted at once.
constexpr int kSortThreads = 4;
// Records, or a progress sum, after which the fill reports.
constexpr int kReportRecords = 1000;
constexpr int kReportSum = 9999;

struct StepTexts
{
    unsigned sort;
    const char* sortName;
    unsigned save;
    const char* saveName;
};

// By record kind.
const StepTexts kStepTexts[ExtFileTermStorage::rkCount] = {
    {Private::IDS_INDEX_SORT_DOC_KEYS, "IDS_INDEX_SORT_DOC_KEYS", Private::IDS_INDEX_SAVE_DOC_KEYS,
     "IDS_INDEX_SAVE_DOC_KEYS"},
    {Private::IDS_INDEX_SORT_BLOCK_KEYS, "IDS_INDEX_SORT_BLOCK_KEYS", Private::IDS_INDEX_SAVE_BLOCK_KEYS,
     "IDS_INDEX_SAVE_BLOCK_KEYS"},
    {Private::IDS_INDEX_SORT_DESCR, "IDS_INDEX_SORT_DESCR", Private::IDS_INDEX_SAVE_DESCR,
     "IDS_INDEX_SAVE_DESCR"},
    {Private::IDS_INDEX_SORT_DESCR_BY_DOC, "IDS_INDEX_SORT_DESCR_BY_DOC",
     Private::IDS_INDEX_SAVE_DESCR_BY_DOC, "IDS_INDEX_SAVE_DESCR_BY_DOC"},
};

String StepText(unsigned id)
{
    for (const StepTexts& texts : kStepTexts) {
        if (texts.sort == id)
            return Private::LoadStringW(id, texts.sortName);
        if (texts.save == id)
            return Private::LoadStringW(id, texts.saveName);
    }
    return String();
}

// ---- record bytes ----

// A record's length with its padding: one to four zero bytes, so that the file's
// records are a multiple of four long and each has at least one.
int PaddedLength(int length)
{
    return length + 4 - length % 4;
}

// The padded length of a descriptor record: its key, the doc pointer's four values
// and reliable byte, the term type, the term and the section's ID.
int DescriptorRecordLength(int keyLength, int termUnits, int idUnits)
{
    return PaddedLength(4 + keyLength + 16 + 2 + 4 + 2 * termUnits + 4 + 2 * idUnits);
}

// Into a record laid out in place; answers the byte after.
char* PutAt(char* at, const void* bytes, int count)
{
    std::memcpy(at, bytes, static_cast<std::size_t>(count));
    return at + count;
}

char* PutAt(char* at, std::int32_t value)
{
    return PutAt(at, &value, 4); // little-endian, as the files are
}

char* PutBigEndianAt(char* at, std::int32_t value)
{
    const std::uint32_t bits = __builtin_bswap32(static_cast<std::uint32_t>(value));
    return PutAt(at, &bits, 4);
}

// The value with its sign bit flipped, most significant byte first: the bytes sort as
// the values do.
char* PutOrderedAt(char* at, std::int32_t value)
{
    return PutBigEndianAt(at, static_cast<std::int32_t>(static_cast<std::uint32_t>(value) ^ 0x80000000u));
}

// The text of `length` UTF-16 units at `units`, which lie at any offset: copied, not
// read in place.
String TextOfUnits(const char* units, int length)
{
    String text;
    if (length > 0) {
        text.Alloc(length);
        std::memcpy(text.str(), units, 2 * static_cast<std::size_t>(length));
    }
    return text;
}

// The value PutOrderedAt wrote at `at`.
std::int32_t OrderedFrom(const char* at)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, at, 4);
    return static_cast<std::int32_t>(__builtin_bswap32(bits) ^ 0x80000000u);
}

// Reads a record back; the writer's layouts keep every field inside the record.
class RecordReader
{
public:
    RecordReader(const char* record, int size) : m_pAt(record), m_pEnd(record + size) {}

    std::int32_t Int()
    {
        std::int32_t value = 0;
        Take(&value, 4);
        return value;
    }
    // The next `count` bytes where they lie, checked at once.
    const char* Bytes(int count)
    {
        const char* from = m_pAt;
        Skip(count);
        return from;
    }
    std::uint8_t Byte()
    {
        std::uint8_t value = 0;
        Take(&value, 1);
        return value;
    }
    vosk::BinaryKey Key()
    {
        const char* bytes = nullptr;
        const int length = KeyBytes(bytes);
        return vosk::BinaryKey(bytes, length);
    }
    // The key where it lies in the record: its byte count, `bytes` its first byte.
    int KeyBytes(const char*& bytes)
    {
        const int length = Int();
        bytes = m_pAt;
        Skip(length);
        return length;
    }
    // The StringW where it lies in the record: its count of units, `units` its first
    // byte (at any offset).
    int WUnits(const char*& units)
    {
        const int length = Int();
        units = m_pAt;
        Skip(2 * length);
        return length;
    }
    const char* At() const { return m_pAt; }
    int Left() const { return static_cast<int>(m_pEnd - m_pAt); }

private:
    void Take(void* to, int count)
    {
        const char* from = m_pAt;
        Skip(count);
        std::memcpy(to, from, static_cast<std::size_t>(count));
    }
    void Skip(int count)
    {
        if (count < 0 || count > Left())
            Faulter::ThrowException("ExtFileTermStorage: a record ends before its fields");
        m_pAt += count;
    }

    const char* m_pAt;
    const char* m_pEnd;
};

// One record file of the fill, read a block of records at a time. A record handed
// out stays in place until the next one of its file is asked for.
class RunReader
{
public:
    RunReader(const String& name, int recordSize)
        : m_pStream(Streams::FileBinaryReadStream::Create(name, Streams::amRead, Streams::crOpenExisting,
                                                          Streams::smShareRead | Streams::smShareWrite,
                                                          true)),
          m_nRecordSize(recordSize),
          // Whole records, and no fewer bytes than a read the stream would take in
          // pieces through its own read-ahead block.
          m_Block((kReadBlock + static_cast<std::size_t>(recordSize) - 1) /
                  static_cast<std::size_t>(recordSize) * static_cast<std::size_t>(recordSize))
    {}
    // Records in memory (a file's sorted or held ones), read where they lie; `owner`
    // keeps them there.
    RunReader(std::shared_ptr<void> owner, char* records, std::size_t size, int recordSize)
        : m_nRecordSize(recordSize), m_pOwner(std::move(owner)), m_pRecords(records), m_nEnd(size)
    {}

    // The next record, null at the end of the file.
    char* Next()
    {
        if (m_nAt == m_nEnd && !Refill())
            return nullptr;
        char* record = (m_pOwner ? m_pRecords : m_Block.data()) + m_nAt;
        m_nAt += static_cast<std::size_t>(m_nRecordSize);
        return record;
    }

private:
    bool Refill()
    {
        if (m_pOwner)
            return false;
        std::size_t got = 0;
        while (got < m_Block.size()) {
            const int read =
                m_pStream->SoftRead(m_Block.data() + got, static_cast<int>(m_Block.size() - got));
            if (read <= 0)
                break;
            got += static_cast<std::size_t>(read);
        }
        if (const std::size_t partial = got % static_cast<std::size_t>(m_nRecordSize); partial != 0) {
            // A file that ends inside a record fails as reading that record fails.
            const std::size_t rest = static_cast<std::size_t>(m_nRecordSize) - partial;
            m_pStream->Read(m_Block.data() + got, static_cast<int>(rest));
            got += rest;
        }
        m_nAt = 0;
        m_nEnd = got;
        return got != 0;
    }

    Holdwell::CoPtr<Streams::FileBinaryReadStream> m_pStream;
    int m_nRecordSize;
    std::vector<char> m_Block;
    std::shared_ptr<void> m_pOwner;
    char* m_pRecords = nullptr;
    std::size_t m_nAt = 0;
    std::size_t m_nEnd = 0;
};

// The block as the block-info constructor takes it; it only reads the block.
Holdwell::AutoPtr<KelmarDoc::Block> Writable(const Holdwell::AutoPtrC<KelmarDoc::Block>& block)
{
    return const_cast<KelmarDoc::Block*>(block.Get())->Self();
}

// Appends at the end of the list, which the caller's ascending order keeps sorted.
template <class List, class Point, class Key, class Element>
void Append(List& list, Point& point, const Key& key, const Element& element)
{
    list.FillInsertPointAtEnd(&point);
    list.InsertNode(&point, key, element);
    point.Clear();
}

// Sorts distinct ranks below `bound`. Those below 2^16 (the terms of all but the
// largest builds) go by their two bytes, the low one first, each pass stable (a
// document's hundreds of terms: far fewer steps and no branch to mispredict); a
// handful, or larger ranks, go by comparison. `room`: the sort's own, room for
// them all.
void SortRanks(std::uint32_t* first, std::uint32_t* last, std::size_t bound, std::vector<std::uint32_t>& room)
{
    const auto count = static_cast<std::size_t>(last - first);
    constexpr std::size_t kFewest = 64;
    if (count < kFewest || bound > (std::size_t{1} << 16)) {
        std::sort(first, last);
        return;
    }
    std::uint32_t low[256] = {};
    std::uint32_t high[256] = {};
    for (const std::uint32_t* at = first; at != last; ++at) {
        ++low[*at & 0xFFu];
        ++high[*at >> 8];
    }
    std::uint32_t lowSum = 0;
    std::uint32_t highSum = 0;
    for (std::size_t d = 0; d < 256; ++d) {
        const std::uint32_t l = low[d];
        const std::uint32_t h = high[d];
        low[d] = lowSum;
        high[d] = highSum;
        lowSum += l;
        highSum += h;
    }
    std::uint32_t* const to = room.data();
    for (const std::uint32_t* at = first; at != last; ++at)
        to[low[*at & 0xFFu]++] = *at;
    for (std::size_t i = 0; i < count; ++i)
        first[high[to[i] >> 8]++] = to[i];
}

// A descriptor's doc pointers by doc info, and within one document by block, zone
// and position, so that its block-info IDs never go back.
bool DocPointerBefore(const DocPointer& a, const DocPointer& b)
{
    const std::int32_t ad = a.DocInfoID, bd = b.DocInfoID, ab = a.BlockInfoID, bb = b.BlockInfoID;
    const std::int32_t az = a.ZoneID, bz = b.ZoneID, aa = a.TermAdjacency, ba = b.TermAdjacency;
    return std::tie(ad, ab, az, aa) < std::tie(bd, bb, bz, ba);
}

// How the records by document of two keys of one doc info compare, by their bytes
// after the key's byte count: the key, then its padding of zeros; a record that is
// the start of the other first.
int CompareByDocInfoRecords(const vosk::BinaryKey& a, const vosk::BinaryKey& b)
{
    const int aLength = a.Length(), bLength = b.Length();
    const int aPadded = PaddedLength(aLength), bPadded = PaddedLength(bLength);
    const int common = std::min(aPadded, bPadded);
    const int keys = std::min({aLength, bLength, common});
    if (keys > 0) {
        if (const int c = std::memcmp(a.GetBytes(), b.GetBytes(), static_cast<std::size_t>(keys)))
            return c < 0 ? -1 : 1;
    }
    for (int i = keys; i < common; ++i) {
        const auto x = static_cast<unsigned char>(i < aLength ? a.GetBytes()[i] : 0);
        const auto y = static_cast<unsigned char>(i < bLength ? b.GetBytes()[i] : 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return (aPadded > bPadded) - (aPadded < bPadded);
}

// What one write ahead takes at most.
constexpr std::size_t kAheadBytes = 4 << 20;

// The heap's free memory back to the system: the build lets go of hundreds of MB in
// pieces (terms, notes, records, the batches of each kind), which the heap keeps else
// between the blocks still in use, resident, while the next step takes more.
void GiveBackFreeMemory()
{
    ::malloc_trim(0);
}

// The next few MB of the records (or pages) the list laid out and has not written
// ahead yet, to its file ahead of the commit by the file's own thread, where that
// thread takes more (JournalCore::WriteAhead): the commit then writes of them only
// those whose links changed since. False where none went, also where the journal
// has no such file. With `release`, for a list that nothing reads before the commit
// (the entries by document of a build), the memory of the records handed over goes
// (ReleaseAppendedAhead): the build then holds no more of them than lag behind.
template <class List>
bool WriteOnceAhead(List& list, JournalCore* file, bool release = false)
{
    if (!file || !file->MayWriteAhead())
        return false;
    std::string bytes = file->AheadBuffer();
    // Records laid out aligned as the file's thread writes them past the page cache,
    // which then takes them from where they lie; pages of doc pointers are copied.
    std::size_t lead = 0;
    long long at = -1;
    if constexpr (requires {
                      list.TakeAppendedAhead(bytes, kAheadBytes, JournalCore::kAheadAlignment, lead);
                  })
        at = list.TakeAppendedAhead(bytes, kAheadBytes, JournalCore::kAheadAlignment, lead);
    else
        at = list.TakeAppendedAhead(bytes, kAheadBytes);
    if (at < 0)
        return false;
    file->WriteAhead(at, std::move(bytes), lead);
    if constexpr (requires { list.ReleaseAppendedAhead(); }) {
        if (release)
            list.ReleaseAppendedAhead();
    }
    return true;
}

// The same, as long as the thread takes more and at least `least` bytes are left;
// with `wait`, waiting for the thread to take more instead of stopping.
template <class List>
void WriteAppendedAhead(List& list, JournalCore* file, std::size_t least = 1, bool wait = false,
                        bool release = false)
{
    while (file && list.GetAppendedAheadLeft() >= least) {
        if ((wait && !file->WaitToWriteAhead()) || !WriteOnceAhead(list, file, release))
            return;
    }
}

// The entries' records go to the list's file ahead of the commit (see
// AppendLoggedByDocInfo): after this many records appended, while this many more
// than a write takes at most (each record takes kMinRecordSize at least) are left,
// which stay behind the last one laid out.
constexpr std::size_t kAheadRecords = 8192;
constexpr std::size_t kAheadMostRecords = kAheadBytes / Laddera::kMinRecordSize;
constexpr std::size_t kAheadLagRecords = 65536;
// Beyond this many records not taken, the appends wait for the file's thread to take
// more: where the disk is slower than the appends, what it has not taken yet would
// else stay in memory until the commit, hundreds of MB of it.
constexpr std::size_t kAheadWaitRecords = kAheadLagRecords + 8 * kAheadMostRecords;
// The same for the bytes of doc pointer pages.
constexpr std::size_t kAheadWaitBytes = 8 * kAheadBytes;

// The next few MB of the records laid out to the file ahead of the commit, letting go
// of their memory (WriteOnceAhead); past kAheadWaitRecords, waiting for room.
template <class List>
void WriteRecordsAhead(List& list, JournalCore* file)
{
    WriteOnceAhead(list, file, true);
    while (file && list.GetAppendedAheadLeft() >= kAheadWaitRecords) {
        if (!file->WaitToWriteAhead() || !WriteOnceAhead(list, file, true))
            return;
    }
}

// Chunks of record memory made ahead of the appends.
constexpr std::size_t kChunksAhead = 4;

// The document handed over at which the appending thread fails, counted down; 0
// never (SetByDocInfoAppendFailForTests).
std::atomic<int> g_nAppendFailAt{0};
// The sorted run of notes, counted down from the next one, whose file is made where it
// cannot be; 0 never (SetNoteSpillFailForTests).
std::atomic<int> g_nSpillFailAt{0};

} // namespace

// The entries by document of finished documents, appended on a thread of its own in
// the order they are handed over, each document's terms by key, each once. The
// queue holds a few hundred documents at most: the terms wait while it is full. A
// failure stops the appends, and is raised by every later call but Stop, which
// drops what is queued and makes the appender new.
class ExtFileTermStorage::ByDocInfoAppender
{
public:
    using List = IndexImpl::List<DescriptorsByDocInfoID::SkipListTraits>;
    // One document: its terms as they came, repeats included, each by its place
    // (m_Logged's entries stay where they are and keep what they hold until the
    // build); the journal's file of the list, null where none takes records ahead.
    // The terms' keys, heads and facts are read here: where the terms come, they are
    // mostly out of the cache.
    using Keys = std::vector<const LoggedTerm*>;
    struct Document
    {
        std::int32_t docInfoID = 0;
        JournalCore* ahead = nullptr;
        Keys keys;
    };

    explicit ByDocInfoAppender(List& list) : m_List(list) {}
    ~ByDocInfoAppender() { Stop(); }
    ByDocInfoAppender(const ByDocInfoAppender&) = delete;
    ByDocInfoAppender& operator=(const ByDocInfoAppender&) = delete;

    // Empty room for a document's keys, one a document appended gave back where
    // there is one.
    Keys Room()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Spare.empty())
            return Keys();
        Keys keys = std::move(m_Spare.back());
        m_Spare.pop_back();
        return keys;
    }
    void Push(Document&& document)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Room.wait(lock, [this] { return m_Failure || m_Queue.size() < kQueued; });
        if (m_Failure)
            std::rethrow_exception(m_Failure);
        if (!m_Thread.joinable()) {
            // Appended here where no thread can be had.
            try {
                m_Thread = std::thread([this] { Run(); });
            } catch (...) {
                lock.unlock();
                AppendHere(document);
                return;
            }
        }
        m_Queue.push_back(std::move(document));
        m_bChunks = true;
        // The thread is woken for a few documents at once, not for each.
        if (m_Queue.size() >= kWakeAt)
            m_Work.notify_one();
    }
    void Finish()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The list is left alone until the next document comes.
        m_bChunks = false;
        m_Work.notify_one();
        m_Room.wait(lock, [this] { return m_Failure || (m_Queue.empty() && !m_bBusy); });
        if (m_Failure)
            std::rethrow_exception(m_Failure);
        m_Point.Clear();
    }
    // Ends the thread once the documents in hand are appended; the others are dropped.
    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
            m_bChunks = false;
            m_Queue.clear();
            m_Work.notify_one();
        }
        if (m_Thread.joinable())
            m_Thread.join();
        m_Thread = std::thread();
        m_bStop = false;
        m_Failure = nullptr;
        m_Point.Clear();
        m_Keys.clear();
        m_Elements.clear();
    }

private:
    // Documents queued at most.
    static constexpr std::size_t kQueued = 256;
    static constexpr std::size_t kWakeAt = 16;
    static constexpr std::size_t kBatch = AppendBatch<List>::kSize;

    void Run()
    {
        bool chunksFailed = false;
        std::deque<Document> taken;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_bBusy = false;
                for (Document& document : taken) {
                    document.keys.clear();
                    m_Spare.push_back(std::move(document.keys));
                }
                taken.clear();
                m_Room.notify_all();
                while (m_Queue.empty() && !m_bStop) {
                    // Waiting while documents come, the thread makes the memory of the
                    // records to come: the first writes to fresh pages would cost the
                    // appends more. That counts as busy.
                    if (m_bChunks && !chunksFailed && m_List.GetAppendedChunksAhead() < kChunksAhead) {
                        m_bBusy = true;
                        lock.unlock();
                        try {
                            m_List.AddAppendedChunk(List::NewAppendedChunk());
                        } catch (...) {
                            chunksFailed = true;
                        }
                        lock.lock();
                        m_bBusy = false;
                        m_Room.notify_all();
                        continue;
                    }
                    m_Work.wait(lock);
                }
                if (m_bStop)
                    return;
                taken.swap(m_Queue);
                m_bBusy = true;
                m_Room.notify_all();
            }
            try {
                for (Document& document : taken)
                    Append(document);
                Flush(taken.back().ahead);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(m_Mutex);
                m_Failure = std::current_exception();
                m_Queue.clear();
                m_bBusy = false;
                m_Room.notify_all();
                return;
            }
        }
    }
    void AppendHere(Document& document)
    {
        try {
            Append(document);
            Flush(document.ahead);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Failure = std::current_exception();
            throw;
        }
    }
    // The document's entries into the batch: its terms in the order of their keys,
    // each key once. Keys of one section compare by their heads where those differ,
    // and whole else.
    void Append(Document& document)
    {
        if (const int failAt = g_nAppendFailAt.load(std::memory_order_relaxed);
            failAt > 0 && g_nAppendFailAt.fetch_sub(1) == 1)
            Faulter::ThrowException("ExtFileTermStorage: the entries by document could not be appended");
        std::vector<Term>& terms = m_Terms;
        terms.clear();
        bool oneSection = true;
        for (const LoggedTerm* logged : document.keys) {
            terms.push_back({logged->head, logged->facts, &logged->key});
            oneSection = oneSection && logged->facts == terms.front().facts;
        }
        const auto compare = [](const Term& a, const Term& b) {
            if (a.key == b.key)
                return 0;
            if (a.facts == b.facts && a.head != b.head)
                return a.head < b.head ? -1 : 1;
            return vosk::CompareKeyBytes(a.key->GetBytes(), a.key->Length(), b.key->GetBytes(),
                                         b.key->Length());
        };
        const auto before = [&compare](const Term& a, const Term& b) { return compare(a, b) < 0; };
        if (oneSection) {
            // The terms of one section (most documents' all) by their heads alone,
            // then each run of one head by the whole keys.
            std::sort(terms.begin(), terms.end(),
                      [](const Term& a, const Term& b) { return a.head < b.head; });
            for (auto run = terms.begin(); run != terms.end();) {
                auto next = run + 1;
                while (next != terms.end() && next->head == run->head)
                    ++next;
                if (next - run > 1)
                    std::sort(run, next, before);
                run = next;
            }
        } else {
            std::sort(terms.begin(), terms.end(), before);
        }
        for (std::size_t i = 0; i < terms.size(); ++i) {
            // A term met again in the document, or another of the same key, gives
            // no entry of its own.
            if (i > 0 && compare(terms[i - 1], terms[i]) == 0)
                continue;
            const vosk::BinaryKey* key = terms[i].key;
            m_Keys.push_back(DescriptorsByDocInfoID::BorrowedKey{document.docInfoID, key});
            m_Elements.push_back(key);
            if (m_Keys.size() >= kBatch)
                Flush(document.ahead);
        }
    }
    // The batch to the list: its keys rise (documents by rising IDs, none negative,
    // each one's keys by their order, each once); then records ahead to the file
    // where enough wait.
    void Flush(JournalCore* ahead)
    {
        if (!m_Keys.empty()) {
            // Emptied either way: a batch that failed is not appended again.
            struct Empty
            {
                ByDocInfoAppender& appender;
                ~Empty()
                {
                    appender.m_Keys.clear();
                    appender.m_Elements.clear();
                }
            } empty{*this};
            m_List.AppendRisingBorrowedRecords(&m_Point, m_Keys.data(), m_Elements.data(),
                                               static_cast<int>(m_Keys.size()));
            m_nSinceAhead += m_Keys.size();
        }
        if (ahead && m_nSinceAhead >= kAheadRecords &&
            m_List.GetAppendedAheadLeft() >= kAheadMostRecords + kAheadLagRecords) {
            m_nSinceAhead = 0;
            WriteRecordsAhead(m_List, ahead);
        }
    }

    // A term's key with its head and its section's facts, as the document's sort
    // compares them.
    struct Term
    {
        std::uint64_t head;
        const void* facts;
        const vosk::BinaryKey* key;
    };

    List& m_List;
    std::mutex m_Mutex;
    // For the thread: documents queued, or the stop. For the others: room in the
    // queue, the thread idle, or its failure.
    std::condition_variable m_Work;
    std::condition_variable m_Room;
    std::deque<Document> m_Queue;
    std::vector<Keys> m_Spare;
    bool m_bBusy = false;
    bool m_bStop = false;
    // Documents came since the last Finish: the thread may make chunks.
    bool m_bChunks = false;
    std::exception_ptr m_Failure;
    std::thread m_Thread;
    // The appending thread's own (or the caller's, while the thread is idle).
    Laddera::InsertPointT<DescriptorsByDocInfoID::SkipListTraits> m_Point;
    std::vector<DescriptorsByDocInfoID::BorrowedKey> m_Keys;
    std::vector<const vosk::BinaryKey*> m_Elements;
    std::vector<Term> m_Terms;
    std::size_t m_nSinceAhead = 0;
};

void ExtFileTermStorage::SetNoteSpillFailForTests(int spill)
{
    g_nSpillFailAt.store(spill);
}

void ExtFileTermStorage::SetByDocInfoAppendFailForTests(int document)
{
    g_nAppendFailAt.store(document);
}

void ExtFileTermStorage::StreamLoggedDocument()
{
    // Only the document just ended is in the log: every earlier one went.
    if (m_LoggedRuns.size() != 1 || !m_ProgressCallback.IsEmpty() || m_pIndex.IsNull())
        return;
    const LoggedRun run = m_LoggedRuns[0];
    if (run.docInfoID < 0 || (m_nStreamedRecords > 0 && run.docInfoID <= m_nStreamedDocInfoID))
        return;
    IndexImpl& impl = m_pIndex->GetImpl();
    if (!impl.InTransaction())
        return;
    if (!m_pByDocInfoAppender)
        m_pByDocInfoAppender = std::make_unique<ByDocInfoAppender>(impl.GetDescriptorsByDocInfoID());
    impl.SetAppendsBeside(this);
    ByDocInfoAppender::Document document;
    document.docInfoID = run.docInfoID;
    document.keys = m_pByDocInfoAppender->Room();
    document.keys.reserve(run.end);
    for (const std::uint32_t term : m_LoggedTerms)
        document.keys.push_back(m_LoggedAt[term]);
    IndexJournal& journal = impl.GetJournal();
    document.ahead = journal.IsActive() && !journal.IsCapturing() ? journal.Core(5) : nullptr;
    m_pByDocInfoAppender->Push(std::move(document));
    m_nStreamedRecords += run.end;
    m_nStreamedDocInfoID = run.docInfoID;
    m_LoggedTerms.clear();
    m_LoggedRuns.clear();
}

void ExtFileTermStorage::FinishStreamedByDocInfo()
{
    if (m_pByDocInfoAppender)
        m_pByDocInfoAppender->Finish();
}

void ExtFileTermStorage::DoBeforeRollback()
{
    if (m_pByDocInfoAppender)
        m_pByDocInfoAppender->Stop();
}

void ExtFileTermStorage::LeaveIndex()
{
    if (m_pIndex.IsNull())
        return;
    if (m_pByDocInfoAppender) {
        // Raised once the index lets go of the hooks: the storage no longer answers
        // for the appends.
        std::exception_ptr failure;
        try {
            m_pByDocInfoAppender->Finish();
        } catch (...) {
            failure = std::current_exception();
        }
        m_pByDocInfoAppender.reset();
        IndexImpl& impl = m_pIndex->GetImpl();
        if (impl.GetAppendsBeside() == this)
            impl.SetAppendsBeside(nullptr);
        if (failure)
            std::rethrow_exception(failure);
    }
}

ExtFileTermStorage::ExtFileTermStorage()
{
    ExtFileTermStorage::SetBufferBytes(kDefaultBufferBytes);
}

ExtFileTermStorage::~ExtFileTermStorage()
{
    try {
        LeaveIndex();
    } catch (...) {
        // A destructor reports nothing; the entries of the documents not appended
        // are missing from a build that never ended.
    }
    for (int kind = 0; kind < rkCount; ++kind) {
        try {
            m_Kinds[kind].slots.clear();
            m_Kinds[kind].pending.clear();
            DeleteFiles(CollectFiles(static_cast<RunKindEnum>(kind)));
        } catch (...) {
            // A destructor reports nothing; what stays is a temporary file.
        }
    }
    m_Sections.RemoveAll();
}

HRESULT ExtFileTermStorage::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexTermStorage>(iid, this, object) ||
        Holdwell::AnswerInterface<IExtFileTermStorage>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void ExtFileTermStorage::SetIndex(const Holdwell::CoPtr<Index>& index)
{
    // The facts and keys of a section are those of the index's language.
    if (index.Get() != m_pIndex.Get()) {
        LeaveIndex();
        // The notes name the facts.
        if (!m_NotedDescriptors.empty())
            WriteNotedDescriptors();
        m_SectionFacts.clear();
        m_pLastFacts = nullptr;
    }
    m_pIndex = index;
    if (index.IsNull())
        return;
    const String base = index->GetIndexBaseFileName();
    m_TempDirectory = base.IsEmpty() ? Pathwise::GetTempFolder() : Pathwise::GetFileDir(base);
}

// ---- terms ----

void ExtFileTermStorage::AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source)
{
    const String value = source->GetTermValue();
    const std::u16string_view text(value.c_str(), static_cast<std::size_t>(value.Length()));
    // The term's slot is fetched as early as may be, in the table of the last term's
    // section, which is mostly its own: among many thousand terms the read misses the
    // cache, and the section is found first. Every table hashes the text alike.
    const std::size_t hash = TermTable::HashOf(text);
    SectionFacts* const last = m_pLastFacts;
    if (last)
        last->terms.PrefetchSlot(hash);
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = source->GetIndexSection();
    SectionFacts& facts = FactsOf(section);
    if (&facts != last)
        facts.terms.PrefetchSlot(hash);
    Insert(source, value, hash, section, facts);
    // The facts stay where they are while the map grows.
    if (!facts.alsoIndexedIn.IsNull()) {
        SectionFacts& also = FactsOf(facts.alsoIndexedIn);
        also.terms.PrefetchSlot(hash);
        Insert(source, value, hash, facts.alsoIndexedIn, also);
    }
}

void ExtFileTermStorage::AddValueTerm(ValueTerms& terms, const String& text, int adjacency)
{
    if (!terms.m_bPlaced) {
        terms.m_pSource->SetTermAdjacency(adjacency);
        terms.m_pSource->SetTermValue(text);
        AddTerm(Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>(terms.m_pSource));
        // A token of blanks places nothing: the next one goes this way too.
        if (Textura::ContainsOnlySpaces(text.c_str(), text.Length()))
            return;
        // Its terms took the last document's doc info, the last block's block info
        // and the last field's zone, as every later token of the value would.
        terms.m_pSection = terms.m_pSource->GetIndexSection();
        terms.m_pFacts = &FactsOf(terms.m_pSection);
        terms.m_pAlsoFacts =
            terms.m_pFacts->alsoIndexedIn.IsNull() ? nullptr : &FactsOf(terms.m_pFacts->alsoIndexedIn);
        terms.m_nDocInfoID = m_nCurrentDocInfoID;
        terms.m_nBlockInfoID = m_nLastBlockInfoID;
        terms.m_nZoneID = m_nLastZoneID;
        terms.m_bReliable = terms.m_pSource->IsReliable();
        terms.m_bPlaced = true;
        return;
    }
    const std::u16string_view view(text.c_str(), static_cast<std::size_t>(text.Length()));
    const std::size_t hash = TermTable::HashOf(view);
    SectionFacts& facts = *terms.m_pFacts;
    facts.terms.PrefetchSlot(hash);
    // A token that begins with another character than a blank is not all blanks.
    if (text.IsEmpty() ||
        (Textura::IsSpace(text.c_str()[0]) && Textura::ContainsOnlySpaces(text.c_str(), text.Length())))
        return;
    facts.terms.PrefetchEntry(hash);
    // Insert's way from here, both sections ensured with the first token.
    PlaceTerm(facts, TermOf(facts, terms.m_pSection, text, hash), text, terms.m_nDocInfoID,
              terms.m_nBlockInfoID, terms.m_nZoneID, adjacency, terms.m_bReliable);
    if (SectionFacts* const also = terms.m_pAlsoFacts) {
        also->terms.PrefetchSlot(hash);
        also->terms.PrefetchEntry(hash);
        PlaceTerm(*also, TermOf(*also, facts.alsoIndexedIn, text, hash), text, terms.m_nDocInfoID,
                  terms.m_nBlockInfoID, terms.m_nZoneID, adjacency, terms.m_bReliable);
    }
}

bool ExtFileTermStorage::LeftOutByCheckup(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                          const KelmarIdx::SectionSpec& spec, const TermUnit& term) const
{
    return IndexTermStorage::LeftOutByCheckup(*m_pCheckupIndex, m_bAllowedSectionsOnly,
                                              m_bReliableDescriptorsOnly, section, spec, term);
}

ExtFileTermStorage::SectionFacts&
ExtFileTermStorage::FactsOf(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    // The terms of one section come in runs.
    if (m_pLastFacts && m_pLastFacts->section.Get() == section.Get())
        return *m_pLastFacts;
    const auto known = m_SectionFacts.find(section.Get());
    if (known != m_SectionFacts.end())
        return *(m_pLastFacts = &known->second);
    // Every writer of "Descriptors" keys it in the index's language, the one its
    // comparers and every search use, whatever the section's definition says.
    const unsigned long language = m_pIndex->GetImpl().GetLanguage();
    SectionFacts facts;
    facts.section = section;
    facts.spec = KelmarIdx::SectionSpec(section, language);
    facts.label = facts.spec.GetDisplayLabel();
    facts.id = facts.spec.GetID();
    facts.sectionID = section->GetID();
    facts.type = section->GetType();
    facts.reversed = !section->GetReversedSectionID().IsEmpty();
    const KelmarDef::DelimiterRulePtrC symbols = section->GetExcludeSymbols();
    facts.plainTerms = !symbols || symbols->GetDelimiters().IsEmpty();
    facts.alsoIndexedIn = IndexTermStorage::AlsoIndexedIn(section);
    return *(m_pLastFacts = &m_SectionFacts.emplace(section.Get(), facts).first->second);
}

void ExtFileTermStorage::Insert(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                                const String& value, std::size_t hash,
                                const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                SectionFacts& facts)
{
    if (Textura::ContainsOnlySpaces(value.c_str(), value.Length()))
        return;
    // The slot has come by now, mostly; the entry it leads to comes while the term's
    // document, block and zone are found.
    facts.terms.PrefetchEntry(hash);

    if (!m_pCheckupIndex.IsNull() &&
        LeftOutByCheckup(section, facts.spec,
                         facts.plainTerms ? TermUnit(value, facts.type)
                                          : TermUnit(section, value, facts.type)))
        return;

    // The lists are filled by appending: anything already there would be out of order.
    if (!m_bHasDocument && !m_pIndex->GetImpl().IsEmpty())
        Faulter::ThrowException("ExtFileTermStorage: the index to build is not empty");

    if (!facts.ensured) {
        EnsureSection(section);
        facts.ensured = true;
    }
    // A term of the last term's block belongs to its document too.
    const Holdwell::AutoPtrC<KelmarDoc::Block> block = source->GetTermBlock();
    const std::int32_t docInfoID = m_bHasDocument && !block.IsNull() && block.Get() == m_pLastBlock.Get()
                                       ? m_nCurrentDocInfoID
                                       : DocInfoStep(source);
    // The terms of one block come one after the other: its block info is the last one's.
    const std::int32_t blockInfoID =
        block.Get() == m_pLastBlock.Get() ? m_nLastBlockInfoID : BlockInfoStep(block);
    const std::int32_t zoneID = ZoneStep(source);

    // Every term is a top-level descriptor here.
    const std::uint32_t logged = TermOf(facts, section, value, hash);
    const std::int32_t adjacency = source->GetTermAdjacency();
    PlaceTerm(facts, logged, value, docInfoID, blockInfoID, zoneID, adjacency, source->IsReliable());
}

// Made where the term comes, every token of every value: a call each cost as much
// as the noting.
[[gnu::always_inline]] inline void ExtFileTermStorage::PlaceTerm(SectionFacts& facts, std::uint32_t logged,
                                                                 const String& value, std::int32_t docInfoID,
                                                                 std::int32_t blockInfoID,
                                                                 std::int32_t zoneID, std::int32_t adjacency,
                                                                 bool reliable)
{
    CountRecord(rkDescriptors);
    if (m_bDescriptorsNoted) {
        // The term's file was made with its first record (TermOf).
        m_NotedDescriptors.Add(logged, docInfoID, blockInfoID, zoneID, adjacency, reliable);
        if (m_NotedDescriptors.size() >= m_nSpillNotes)
            NotesFull();
    } else {
        PutDescriptorRecord(m_Logged[logged].key, value, facts, docInfoID, blockInfoID, zoneID, adjacency,
                            reliable);
    }

    if (m_bByDocInfoLogged) {
        LogDescriptorByDocInfo(docInfoID, logged);
        return;
    }
    // The key begins with the section's location key (TermOf).
    AppendDescriptorByDocInfo(docInfoID, m_Logged[logged].key, &facts.locationKey);
}

std::uint32_t ExtFileTermStorage::FileTerm(SectionFacts& facts,
                                           const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                           const String& value, std::size_t hash)
{
    const std::u16string_view text(value.c_str(), static_cast<std::size_t>(value.Length()));
    // The section's excluded symbols are copied into the term only where there are any.
    const TermUnit term =
        facts.plainTerms ? TermUnit(value, facts.type) : TermUnit(section, value, facts.type);
    // Every writer of "Descriptors" keys it in the index's language.
    const unsigned long language = m_pIndex->GetImpl().GetLanguage();
    if (!facts.hasLocationKey) {
        facts.locationKey = GetDescriptorLocationKey(language, KelmarIdx::DescriptorLocation(facts.spec, 0),
                                                     term.GetExcludeSymbols());
        facts.hasLocationKey = true;
    }
    const auto logged = static_cast<std::uint32_t>(m_Logged.size());
    const vosk::BinaryKey key = TopLevelKeyAfter(facts.locationKey, language, term, facts.reversed);
    // Every record of the term has one length, of either kind: their files are made
    // now, as the first records would make them, noted or not. The files go after the
    // terms they were made for, when the build takes the descriptors.
    SlotOf(rkDescriptors, DescriptorRecordLength(key.Length(), value.Length(), facts.sectionID.Length()));
    SlotOf(rkDescriptorsByDocInfo, PaddedLength(8 + key.Length()));
    std::uint64_t head = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.GetBytes());
    for (int i = facts.locationKey.Length(), end = i + 8; i < end; ++i)
        head = (head << 8) | (i < key.Length() ? bytes[i] : 0u);
    // Room first: the place is filed without fail once the term is.
    if (m_LoggedAt.size() == m_LoggedAt.capacity())
        m_LoggedAt.reserve(2 * m_LoggedAt.size() + 1024);
    m_Logged.push_back({key, value, &facts, head});
    m_LoggedAt.push_back(&m_Logged.back());
    return *facts.terms.Add(text, logged, hash);
}

void ExtFileTermStorage::PutDescriptorRecord(const vosk::BinaryKey& key, const String& value,
                                             const SectionFacts& facts, std::int32_t docInfoID,
                                             std::int32_t blockInfoID, std::int32_t zoneID,
                                             std::int32_t adjacency, bool reliable)
{
    const int keyLength = key.Length();
    const int valueUnits = value.Length();
    const int idUnits = facts.sectionID.Length();
    const int padded = DescriptorRecordLength(keyLength, valueUnits, idUnits);
    char* at = RecordRoom(rkDescriptors, padded);
    at = PutAt(at, keyLength);
    at = PutAt(at, key.GetBytes(), keyLength);
    at = PutOrderedAt(at, docInfoID);
    at = PutOrderedAt(at, blockInfoID);
    at = PutOrderedAt(at, zoneID);
    at = PutOrderedAt(at, adjacency);
    *at++ = static_cast<char>(reliable ? 1 : 0);
    *at++ = static_cast<char>(facts.type);
    at = PutAt(at, valueUnits);
    at = PutAt(at, value.c_str(), 2 * valueUnits);
    at = PutAt(at, idUnits);
    PutAt(at, facts.sectionID.c_str(), 2 * idUnits);
    EndRecord(rkDescriptors, padded);
}

void ExtFileTermStorage::WriteNotedDescriptors()
{
    if (!m_bDescriptorsNoted)
        return;
    m_bDescriptorsNoted = false;
    const NotedDescriptors& noted = m_NotedDescriptors;
    const std::vector<NotedRun>& runs = noted.runs;
    // The sorted runs first: the records are sorted before they are filled.
    for (const String& name : noted.spills.files) {
        RunReader reader(name, static_cast<int>(sizeof(OrderedNote)));
        while (const char* at = reader.Next()) {
            OrderedNote head;
            std::memcpy(&head, at, sizeof head);
            const LoggedTerm& term = m_Logged[head.run];
            for (auto n = static_cast<std::uint32_t>(head.adjacency); n > 0; --n) {
                const char* notedAt = reader.Next();
                if (!notedAt)
                    Faulter::ThrowException("ExtFileTermStorage: a sorted run of notes ends inside a term");
                OrderedNote note;
                std::memcpy(&note, notedAt, sizeof note);
                const NotedRun& run = runs[note.run];
                PutDescriptorRecord(term.key, term.text, *term.facts, run.docInfoID, run.blockInfoID,
                                    run.zoneID, note.adjacency, run.reliable);
            }
        }
    }
    const PendingArray<Noted>& notes = noted.notes;
    for (std::size_t r = FirstRunInMemory(noted); r < runs.size(); ++r) {
        const NotedRun& run = runs[r];
        for (std::size_t i = std::max<std::size_t>(run.begin, noted.spilled), end = noted.End(r); i < end;
             ++i) {
            const Noted& note = notes[i - noted.spilled];
            const LoggedTerm& term = m_Logged[note.term];
            PutDescriptorRecord(term.key, term.text, *term.facts, run.docInfoID, run.blockInfoID, run.zoneID,
                                note.adjacency, run.reliable);
        }
    }
    m_NotedDescriptors = NotedDescriptors();
}

void ExtFileTermStorage::SetBufferBytes(std::int64_t bytes)
{
    m_nBufferBytes = std::max(bytes, kLeastBufferBytes);
    m_nSpillNotes = std::min(static_cast<std::size_t>(m_nBufferBytes) / 4 / sizeof(Noted), kNotedDescriptors);
}

std::size_t ExtFileTermStorage::HeldRecordBytes() const
{
    return std::min(kHeldRecordBytes, static_cast<std::size_t>(m_nBufferBytes) / 2);
}

std::size_t ExtFileTermStorage::DocPointerSlice() const
{
    constexpr std::size_t page = ZEPT::kStreamListPageElements;
    const std::size_t pages = static_cast<std::size_t>(m_nBufferBytes) / 64 / (page * sizeof(DocPointer));
    return std::max<std::size_t>(1, pages) * page;
}

std::size_t ExtFileTermStorage::FirstRunInMemory(const NotedDescriptors& noted)
{
    // The last run that begins at or before the first note in memory.
    const std::vector<NotedRun>& runs = noted.runs;
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), noted.spilled, [](std::size_t at, const NotedRun& run) {
            return at < static_cast<std::size_t>(run.begin);
        });
    return after == runs.begin() ? 0 : static_cast<std::size_t>(after - runs.begin()) - 1;
}

bool ExtFileTermStorage::NoteBefore(const std::vector<NotedRun>& runs, const OrderedNote& a,
                                    const OrderedNote& b)
{
    const NotedRun &x = runs[a.run], &y = runs[b.run];
    return std::tie(x.docInfoID, x.blockInfoID, x.zoneID, a.adjacency, x.reliable) <
           std::tie(y.docInfoID, y.blockInfoID, y.zoneID, b.adjacency, y.reliable);
}

bool ExtFileTermStorage::NotesInOrder(const NotedDescriptors& noted, OrderedNote& last, bool& any)
{
    // Within a run only the adjacencies differ.
    const std::vector<NotedRun>& runs = noted.runs;
    const PendingArray<Noted>& notes = noted.notes;
    const std::size_t spilled = noted.spilled;
    for (std::size_t r = FirstRunInMemory(noted); r < runs.size(); ++r) {
        const std::size_t begin = std::max<std::size_t>(runs[r].begin, spilled), end = noted.End(r);
        if (begin >= end)
            continue;
        const OrderedNote first{static_cast<std::uint32_t>(r), notes[begin - spilled].adjacency};
        if (any && NoteBefore(runs, first, last))
            return false;
        for (std::size_t i = begin + 1; i < end; ++i)
            if (notes[i - spilled].adjacency < notes[i - 1 - spilled].adjacency)
                return false;
        last = OrderedNote{first.run, notes[end - 1 - spilled].adjacency};
        any = true;
    }
    return true;
}

void ExtFileTermStorage::NotesFull()
{
    if (m_NotedDescriptors.total() > kMostNotes)
        WriteNotedDescriptors();
    else
        SpillNotes(m_NotedDescriptors);
}

void ExtFileTermStorage::SpillNotes(NotedDescriptors& noted)
{
    const PendingArray<Noted>& notes = noted.notes;
    if (notes.empty())
        return;
    // Whether they came in order, taken only once they are written.
    OrderedNote last = noted.lastSpilled;
    bool any = noted.anySpilled;
    const bool inOrder = noted.spilledInOrder && NotesInOrder(noted, last, any);
    // Each term's notes counted, the terms by their keys; then each term's place in
    // the run, after its head.
    std::vector<std::uint32_t>& counts = m_SpillCounts;
    counts.assign(m_Logged.size(), 0);
    std::vector<std::uint32_t> terms;
    for (const Noted& note : notes)
        if (counts[note.term]++ == 0)
            terms.push_back(note.term);
    std::sort(terms.begin(), terms.end(), [this](std::uint32_t a, std::uint32_t b) {
        const vosk::BinaryKey &x = m_Logged[a].key, &y = m_Logged[b].key;
        const int order = vosk::CompareKeyBytes(x.GetBytes(), x.Length(), y.GetBytes(), y.Length());
        return order != 0 ? order < 0 : a < b;
    });
    PendingArray<OrderedNote>& room = m_SpillRoom;
    room.clear();
    OrderedNote* const placed = room.Extend(notes.size() + terms.size());
    std::size_t at = 0;
    for (const std::uint32_t term : terms) {
        const std::uint32_t count = counts[term];
        placed[at] = OrderedNote{term, static_cast<std::int32_t>(count)};
        counts[term] = static_cast<std::uint32_t>(at + 1);
        at += 1 + count;
    }
    const std::vector<NotedRun>& runs = noted.runs;
    const std::size_t spilled = noted.spilled;
    for (std::size_t r = FirstRunInMemory(noted); r < runs.size(); ++r) {
        const auto run = static_cast<std::uint32_t>(r);
        for (std::size_t i = std::max<std::size_t>(runs[r].begin, spilled), end = noted.End(r); i < end;
             ++i) {
            const Noted& note = notes[i - spilled];
            placed[counts[note.term]++] = OrderedNote{run, note.adjacency};
        }
    }
    String folder = m_TempDirectory;
    if (const int failAt = g_nSpillFailAt.load(std::memory_order_relaxed);
        failAt > 0 && g_nSpillFailAt.fetch_sub(1) == 1)
        folder += String(u"/no-such-folder");
    String name;
    try {
        const Streams::FileBinaryWriteStreamPtr stream = Streams::FileBinaryWriteStream::Create();
        stream->CreateTempFile(folder, Streams::amWrite, Streams::crCreateAlways, Streams::smShareRead);
        name = stream->FileName();
        const char* const bytes = reinterpret_cast<const char*>(placed);
        const std::size_t size = room.size() * sizeof(OrderedNote);
        for (std::size_t written = 0; written < size; written += kSpillBlock)
            stream->Write(bytes + written, static_cast<int>(std::min(kSpillBlock, size - written)));
        stream->Close();
        // The room is asked again only at the next run: its memory goes back meanwhile.
        room.ReleaseFront(room.size());
    } catch (const Faulter::InformativeException& e) {
        if (!name.IsEmpty()) {
            Faulter::ExceptionInfoPtr failure;
            Pathwise::DeleteFileA(name, failure);
        }
        const Faulter::ExceptionInfoPtr info = e.GetExceptionInfo();
        Faulter::ThrowException(u"ExtFileTermStorage: the descriptor notes could not be written to a sorted "
                                u"run in the folder \"%s\": %S",
                                folder.c_str(), info ? info->GetMessage() : "");
    }
    noted.spills.files.push_back(name);
    noted.spilled += notes.size();
    noted.notes.clear();
    noted.spilledInOrder = inOrder;
    noted.lastSpilled = last;
    noted.anySpilled = any;
}

void ExtFileTermStorage::SpilledNotes::Delete() noexcept
{
    for (const String& name : files) {
        try {
            Faulter::ExceptionInfoPtr failure;
            Pathwise::DeleteFileA(name, failure);
        } catch (...) {
            // What stays is a temporary file.
        }
    }
    files.clear();
}

void ExtFileTermStorage::ForgetTerms()
{
    for (auto& [indexSection, facts] : m_SectionFacts)
        facts.terms.Clear();
}

std::int32_t ExtFileTermStorage::DocInfoStep(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source)
{
    const Holdwell::AutoPtrC<KelmarDoc::Document> document = source->GetDocument();
    if (m_bHasDocument && document.Get() == m_pLastDocument.Get())
        return m_nCurrentDocInfoID;
    m_pLastDocument = document;
    const String docKey = document->GetKey().GetText();
    if (m_bHasDocument && docKey == m_LastDocumentKey)
        return m_nCurrentDocInfoID;
    CountRecord(rkDocKeys);
    m_bHasDocument = true;
    m_LastDocumentKey = docKey;
    m_BlockInfoIDs.clear();
    m_pLastBlock.Reset();
    m_nBlockSequence = 0;

    IndexImpl& impl = m_pIndex->GetImpl();
    BlockInfoSkipListTraits& traits = *impl.GetDocInfos()->GetTraits();
    const Holdwell::AutoPtrC<KelmarDoc::Block> root = source->GetTermBlock()->GetDocument()->GetRootBlock();
    const BlockInfoPtr docInfo = traits.CreateElement(Writable(root));
    m_nCurrentDocInfoID = docInfo->GetID();
    const vosk::BinaryKey key = traits.GetElementKey(docInfo);
    // IDs rise: at the list's end, as its record alone until the commit, from where
    // the last one ended it (the index's own end point, as the ordinary storage keeps
    // it), instead of a node found from the head and queued for the commit.
    AppendNewRecord(impl.GetDocInfosByID(), impl.GetDocInfosByIDEnd(), m_nCurrentDocInfoID, key);

    Textura::StringT<char> element;
    traits.WriteElement(element, docInfo);
    PutInfoRecord(rkDocKeys, key, element);
    return m_nCurrentDocInfoID;
}

std::int32_t ExtFileTermStorage::BlockInfoStep(const Holdwell::AutoPtrC<KelmarDoc::Block>& block)
{
    if (block.Get() == m_pLastBlock.Get())
        return m_nLastBlockInfoID;
    m_pLastBlock = block;
    const String blockKey = block->GetKey().GetText();
    const std::u16string name(blockKey.c_str(), static_cast<std::size_t>(blockKey.Length()));
    if (const auto known = m_BlockInfoIDs.find(name); known != m_BlockInfoIDs.end())
        return m_nLastBlockInfoID = known->second;
    CountRecord(rkBlockKeys);

    IndexImpl& impl = m_pIndex->GetImpl();
    BlockInfoSkipListTraits& traits = *impl.GetBlockInfos()->GetTraits();
    const BlockInfoPtr blockInfo = traits.CreateElement(Writable(block));
    blockInfo->SetRelativePos(m_nBlockSequence++);
    const std::int32_t id = blockInfo->GetID();
    const vosk::BinaryKey key = traits.GetElementKey(blockInfo);
    AppendNewRecord(impl.GetBlockInfosByID(), impl.GetBlockInfosByIDEnd(), id, key);
    m_BlockInfoIDs.emplace(name, id);
    m_nLastBlockInfoID = id;

    Textura::StringT<char> element;
    traits.WriteElement(element, blockInfo);
    PutInfoRecord(rkBlockKeys, key, element);
    return id;
}

std::int32_t ExtFileTermStorage::ZoneStep(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source)
{
    // The terms of one field come one after the other: its path, and so its zone,
    // is the last term's.
    const Holdwell::AutoPtrC<KelmarDoc::Field> field = source->GetField();
    if (m_nLastZoneID != 0 && !field.IsNull() && field.Get() == m_pLastZoneField.Get())
        return m_nLastZoneID;
    m_pLastZoneField = field;
    const String termPath = source->GetTermPath();
    if (m_nLastZoneID != 0 && termPath == m_LastTermPath)
        return m_nLastZoneID;
    m_LastTermPath = termPath;
    const std::u16string name(termPath.c_str(), static_cast<std::size_t>(termPath.Length()));
    if (const auto known = m_ZoneIDs.find(name); known != m_ZoneIDs.end())
        return m_nLastZoneID = known->second;
    IndexImpl& impl = m_pIndex->GetImpl();
    const ZonePtr zone = impl.GetZones().GetTraits()->CreateElement(source);
    const std::int32_t id = zone->GetID();
    // Paths arrive in no order: the zone goes where a search puts it.
    impl.GetZones().Insert(zone);
    Append(impl.GetZonesByID(), m_InsertPoints.zonesByID, id, termPath);
    m_ZoneIDs.emplace(name, id);
    return m_nLastZoneID = id;
}

// ---- record files ----

int ExtFileTermStorage::GetRunStream(int length, Streams::FileBinaryWriteStreamPtr& stream, RunKindEnum kind)
{
    const int padded = PaddedLength(length);
    RunFileMap& files = m_Kinds[kind].files;
    if (!files.Lookup(padded, stream)) {
        stream = Streams::FileBinaryWriteStream::Create();
        files.Set(padded, stream);
        stream->CreateTempFile(m_TempDirectory, Streams::amWrite, Streams::crCreateAlways,
                               Streams::smShareRead);
    }
    return padded - length;
}

ExtFileTermStorage::RunKind::Slot& ExtFileTermStorage::MakeSlot(RunKindEnum kind, int padded)
{
    RunKind& runKind = m_Kinds[kind];
    const auto index = static_cast<std::size_t>(padded / 4);
    if (index >= runKind.slots.size())
        runKind.slots.resize(index + 1);
    RunKind::Slot& slot = runKind.slots[index];
    if (!slot.pending) {
        Streams::FileBinaryWriteStreamPtr stream;
        // A length that is a multiple of four is padded by four.
        GetRunStream(padded - 4, stream, kind);
        // The kind's map holds the stream until it is emptied, and the slots with it.
        slot.stream = stream.Get();
        slot.pending = &runKind.pending[padded];
    }
    return slot;
}

void ExtFileTermStorage::PendingBytes::Grow(std::size_t least)
{
    // A file's bytes go out once they reach a block: room for a block and a record
    // at once spares growing again.
    const std::size_t capacity = std::max({least, 2 * m_nCapacity, kWriteBlock + 1024});
    char* const bytes = static_cast<char*>(std::realloc(m_pBytes.get(), capacity));
    if (!bytes)
        throw std::bad_alloc();
    static_cast<void>(m_pBytes.release());
    m_pBytes.reset(bytes);
    m_nCapacity = capacity;
    // Somewhere else, maybe: what went back is asked again.
    m_nReleased = 0;
}

std::size_t ExtFileTermStorage::PendingBytes::ReleaseFront(std::size_t count)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(m_pBytes.get());
    const std::uintptr_t from = (base + m_nReleased + page - 1) / page * page;
    const std::uintptr_t to = (base + std::min(count, m_nSize)) / page * page;
    if (to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0)
        return 0;
    m_nReleased = to - base;
    return to - from;
}

void ExtFileTermStorage::PassBlock(RunKind& kind, int padded)
{
    const RunKind::Slot& slot = kind.slots[static_cast<std::size_t>(padded / 4)];
    PendingRecords& pending = *slot.pending;
    const std::size_t size = pending.bytes.size();
    // The kinds' held records together within their share of the buffers.
    std::size_t held = 0;
    for (const RunKind& each : m_Kinds)
        held += each.heldBytes;
    if (!pending.written && held + (size - pending.held) <= HeldRecordBytes()) {
        kind.heldBytes += size - pending.held;
        pending.held = size;
        pending.checkAt = size + kWriteBlock;
        return;
    }
    WritePending(kind, pending, *slot.stream);
}

void ExtFileTermStorage::WritePending(RunKind& kind, PendingRecords& pending,
                                      Streams::FileBinaryWriteStream& stream)
{
    if (!pending.bytes.empty())
        stream.Write(pending.bytes.data(), static_cast<int>(pending.bytes.size()));
    pending.bytes.clear();
    kind.heldBytes -= pending.held;
    pending.held = 0;
    pending.checkAt = kWriteBlock;
    pending.written = true;
}

void ExtFileTermStorage::WriteRecord(RunKindEnum kind, const std::string& record)
{
    // A descriptor record of its own has no record by document noted beside it.
    if (kind == rkDescriptorsByDocInfo || kind == rkDescriptors)
        WriteLoggedByDocInfo();
    if (kind == rkDescriptors)
        WriteNotedDescriptors();
    if (kind == rkDescriptorsByDocInfo)
        DropByDocInfoOrder();
    const int padded = PaddedLength(static_cast<int>(record.size()));
    std::memcpy(RecordRoom(kind, padded), record.data(), record.size());
    EndRecord(kind, padded);
}

void ExtFileTermStorage::PutInfoRecord(RunKindEnum kind, const vosk::BinaryKey& key,
                                       const Textura::StringT<char>& element)
{
    const int keyLength = key.Length();
    const int padded = PaddedLength(4 + keyLength + element.Length());
    char* at = RecordRoom(kind, padded);
    at = PutAt(at, keyLength);
    at = PutAt(at, key.GetBytes(), keyLength);
    PutAt(at, element.c_str(), element.Length());
    EndRecord(kind, padded);
}

void ExtFileTermStorage::AppendDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key)
{
    WriteLoggedByDocInfo();
    AppendDescriptorByDocInfo(docInfoID, key, nullptr);
}

void ExtFileTermStorage::AppendDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key,
                                                   const vosk::BinaryKey* location)
{
    CountRecord(rkDescriptorsByDocInfo);
    HoldDescriptorByDocInfo(docInfoID, key, location);
}

[[gnu::always_inline]] inline void ExtFileTermStorage::LogDescriptorByDocInfo(std::int32_t docInfoID,
                                                                              std::uint32_t term)
{
    CountRecord(rkDescriptorsByDocInfo);
    // The term's file was made with its first record (TermOf).
    if (m_LoggedRuns.empty() || m_LoggedRuns.back().docInfoID != docInfoID) [[unlikely]] {
        // The last document's terms have all come.
        if (!m_LoggedRuns.empty())
            StreamLoggedDocument();
        m_LoggedRuns.push_back({docInfoID, 0});
    }
    m_LoggedTerms.push_back(term);
    m_LoggedRuns.back().end = static_cast<std::uint32_t>(m_LoggedTerms.size());
}

void ExtFileTermStorage::WriteLoggedByDocInfo()
{
    if (!m_bByDocInfoLogged)
        return;
    m_bByDocInfoLogged = false;
    std::size_t at = 0;
    for (const LoggedRun& run : m_LoggedRuns)
        for (; at < run.end; ++at)
            HoldDescriptorByDocInfo(run.docInfoID, m_Logged[m_LoggedTerms[at]].key, nullptr);
    m_LoggedTerms = PendingArray<std::uint32_t>();
    m_LoggedRuns = std::vector<LoggedRun>();
}

bool ExtFileTermStorage::LoggedOrderKnown()
{
    std::size_t records = 0;
    for (const FilledByDocInfo& entry : m_FilledByDocInfo)
        records += entry.records;
    // The entries of one document are in the order their descriptors were stored.
    return records == m_LoggedTerms.size() && FilledKeysInRecordOrder();
}

bool ExtFileTermStorage::FilledKeysInRecordOrder() const
{
    // Not where a key begins another (the levels of a term's key end in a separator
    // below the bytes of letters) or two keys' records compare alike: the records
    // decide then.
    for (std::size_t i = 1; i < m_FilledKeys.size(); ++i)
        if (CompareByDocInfoRecords(m_FilledKeys[i - 1], m_FilledKeys[i]) >= 0)
            return false;
    return true;
}

void ExtFileTermStorage::FillLoggedByDocInfo(const vosk::ArrayT<RunFile>& files, unsigned saveText)
{
    if (m_bAborted)
        return;
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
    auto& list = m_pIndex->GetImpl().GetDescriptorsByDocInfoID();
    int sinceReport = 0;
    bool aborted = false;
    for (const FilledByDocInfo& entry : m_FilledByDocInfo) {
        const vosk::BinaryKey& key = m_FilledKeys[entry.key];
        m_ByDocInfoBatch.Add(list, m_InsertPoints.descriptorsByDocInfoID,
                             DescriptorsByDocInfoID::ElementKey{entry.docInfoID, key}, key);
        // Its records pass as the fill's would, the first making the entry.
        for (std::uint32_t r = 0; r < entry.records && !aborted; ++r) {
            if (++sinceReport >= kReportRecords) {
                ReportProgress(saveText, sinceReport);
                sinceReport = 0;
                aborted = m_bAborted;
            }
        }
        if (aborted)
            break;
    }
    ReportProgress(saveText, sinceReport);
    m_ByDocInfoBatch.Flush(list, m_InsertPoints.descriptorsByDocInfoID);
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
}

bool ExtFileTermStorage::KnowFilledByDocInfoAhead(const std::vector<std::uint32_t>& byKey)
{
    if (!m_ProgressCallback.IsEmpty() || m_bAborted || !m_bByDocInfoLogged)
        return false;
    // After the documents whose entries went while terms came, as the appends rise.
    if (m_nStreamedRecords > 0 && !m_LoggedRuns.empty() &&
        (m_LoggedRuns[0].docInfoID < 0 || m_LoggedRuns[0].docInfoID <= m_nStreamedDocInfoID))
        return false;
    // Documents in the order their records sort in, by doc info ID as unsigned bytes,
    // each in one run.
    for (std::size_t i = 1; i < m_LoggedRuns.size(); ++i)
        if (static_cast<std::uint32_t>(m_LoggedRuns[i - 1].docInfoID) >=
            static_cast<std::uint32_t>(m_LoggedRuns[i].docInfoID))
            return false;
    m_FilledKeys.reserve(byKey.size());
    for (const std::uint32_t term : byKey)
        m_FilledKeys.push_back(m_Logged[term].key);
    if (!FilledKeysInRecordOrder()) {
        ForgetFilledKeys();
        return false;
    }
    m_bFilledByDocInfoKnown = true;
    return true;
}

std::size_t ExtFileTermStorage::AppendLoggedByDocInfo(const std::vector<std::uint32_t>& rank) const
{
    auto& list = m_pIndex->GetImpl().GetDescriptorsByDocInfoID();
    Laddera::InsertPointT<DescriptorsByDocInfoID::SkipListTraits> point;
    // The entries go in batches the list borrows: each entry's key and element are the
    // filled key, which lives as long as this, written into the records from where it
    // is, neither copied nor let go (AppendBorrowedRecords). The batches are those of
    // AppendBatch. Their keys rise (documents in rising order of their IDs as unsigned
    // numbers, checked by KnowFilledByDocInfoAhead, and each document's terms by rank,
    // each once), so the list does not compare them with each other
    // (AppendRisingBorrowedRecords), where the IDs rise as the list compares them too,
    // as signed numbers: where the last one is not negative, none is.
    constexpr std::size_t kBatch =
        AppendBatch<IndexImpl::List<DescriptorsByDocInfoID::SkipListTraits>>::kSize;
    std::vector<DescriptorsByDocInfoID::BorrowedKey> keys;
    std::vector<const vosk::BinaryKey*> elements;
    const bool rising = m_LoggedRuns.empty() || m_LoggedRuns.back().docInfoID >= 0;
    // At most one entry a logged record (fewer where a document met a term again).
    list.ReserveAppendedRecords(m_LoggedTerms.size());
    keys.reserve(kBatch);
    elements.reserve(kBatch);
    // The records (some 256 bytes each, hundreds of MB for a large build) go to the
    // file ahead of the commit, a few MB at a time, while the build goes on
    // (JournalCore::WriteAhead): the disk is writing them long before the commit
    // syncs. Where the journal has no file for them, or is capturing, the commit
    // writes them all. (The list's file is the fifth of the journal's.) They go
    // that far behind the last one laid out: a record is written again by the commit
    // when it went ahead while the last of one of its levels, whose forward link the
    // next of the level sets, and the records so far behind are the last of none
    // but the rare levels above that distance. Hundreds of small writes at the commit
    // become a few; the records held back go once the appends are done.
    IndexJournal& journal = m_pIndex->GetImpl().GetJournal();
    // (kAheadRecords and the bounds beside it.)
    JournalCore* const ahead = journal.IsActive() && !journal.IsCapturing() ? journal.Core(5) : nullptr;
    std::size_t sinceAhead = 0;
    const auto flush = [&] {
        if (keys.empty())
            return;
        if (rising)
            list.AppendRisingBorrowedRecords(&point, keys.data(), elements.data(),
                                             static_cast<int>(keys.size()));
        else
            list.AppendBorrowedRecords(&point, keys.data(), elements.data(), static_cast<int>(keys.size()));
        sinceAhead += keys.size();
        keys.clear();
        elements.clear();
        if (sinceAhead >= kAheadRecords &&
            list.GetAppendedAheadLeft() >= kAheadMostRecords + kAheadLagRecords) {
            sinceAhead = 0;
            WriteRecordsAhead(list, ahead);
        }
    };
    // The keys and their bytes lie all over memory: those of the entries a few ahead
    // are fetched for the records, the block (its sizes first) by its bytes kept here
    // in a row, which stays in the cache. (A string's block holds its count and sizes
    // in the 16 bytes before its bytes.)
    constexpr std::ptrdiff_t kBlockHead = 16;
    std::vector<const char*> blocks(m_FilledKeys.size());
    for (std::size_t r = 0; r < blocks.size(); ++r) {
        const char* bytes = m_FilledKeys[r].GetBytes();
        blocks[r] = bytes ? bytes - kBlockHead : nullptr;
    }
    constexpr std::size_t kFetchAhead = 8;
    // A document's terms by rank, each once: the order of its records, the same ones
    // of a term met again given one entry. Made in the room of its records, a
    // document at a time, on a thread of their own that keeps ahead of the appends
    // (they take many times as long), each document's end written before it counts
    // as ready; here, where no thread could be had.
    // The room is written by the sorts alone, neither cleared here first nor faulted
    // in on this thread, which the appends keep busy longest.
    const std::size_t runs = m_LoggedRuns.size();
    const std::unique_ptr<std::uint32_t[]> ranks(new std::uint32_t[m_LoggedTerms.size()]);
    std::vector<std::uint32_t> ends(runs);
    // The sorts' own: the run a rank was last met in (a term met again in a document
    // is passed over before the sort), and the room of a sort by the ranks' low byte.
    // Both are had here: a sort takes no memory (the thread's failure would leave
    // the appends waiting).
    std::vector<std::uint32_t> metIn(rank.size(), 0);
    std::uint32_t longest = 0;
    for (std::size_t r = 0; r < runs; ++r)
        longest = std::max(longest, m_LoggedRuns[r].end - (r == 0 ? 0 : m_LoggedRuns[r - 1].end));
    std::vector<std::uint32_t> byLowByte(longest);
    const auto sortRun = [&](std::size_t r) {
        const std::uint32_t begin = r == 0 ? 0 : m_LoggedRuns[r - 1].end;
        const std::uint32_t end = m_LoggedRuns[r].end;
        std::uint32_t* const first = ranks.get() + begin;
        std::uint32_t* last = first;
        const auto run = static_cast<std::uint32_t>(r + 1);
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::uint32_t term = m_LoggedTerms[i];
            if (metIn[term] != run) {
                metIn[term] = run;
                *last++ = rank[term];
            }
        }
        ends[r] = static_cast<std::uint32_t>(last - ranks.get());
        SortRanks(first, last, rank.size(), byLowByte);
    };
    // Once the sorts are done, the thread makes the memory of the records ahead of the
    // appends (NewAppendedChunk), a few chunks at a time, until they are done: the
    // first writes to fresh pages cost the appends a third of their time. Where it
    // fails for want of memory, the appends take their chunks themselves.
    std::atomic<std::size_t> ready{0};
    std::atomic<bool> appended{false};
    std::future<void> sorting;
    try {
        sorting = std::async(std::launch::async, [&] {
            for (std::size_t r = 0; r < runs; ++r) {
                sortRun(r);
                ready.store(r + 1, std::memory_order_release);
            }
            try {
                while (!appended.load(std::memory_order_acquire)) {
                    if (list.GetAppendedChunksAhead() < kChunksAhead)
                        list.AddAppendedChunk(list.NewAppendedChunk());
                    else
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            } catch (...) {
                // No more chunks ahead.
            }
        });
    } catch (...) {
        // Sorted here instead.
    }
    // The thread stops making chunks once the appends are done or have failed.
    struct Appended
    {
        std::atomic<bool>& done;
        ~Appended() { done.store(true, std::memory_order_release); }
    } appendedOnExit{appended};
    for (std::size_t r = 0; r < runs; ++r) {
        if (!sorting.valid())
            sortRun(r);
        else
            while (ready.load(std::memory_order_acquire) <= r)
                std::this_thread::yield();
        const std::uint32_t* const first = ranks.get() + (r == 0 ? 0 : m_LoggedRuns[r - 1].end);
        const std::size_t count = static_cast<std::size_t>(ranks.get() + ends[r] - first);
        const std::int32_t docInfoID = m_LoggedRuns[r].docInfoID;
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kFetchAhead < count) {
                __builtin_prefetch(&m_FilledKeys[first[i + kFetchAhead]]);
                __builtin_prefetch(blocks[first[i + kFetchAhead]]);
            }
            const vosk::BinaryKey& key = m_FilledKeys[first[i]];
            keys.push_back(DescriptorsByDocInfoID::BorrowedKey{docInfoID, &key});
            elements.push_back(&key);
            if (keys.size() >= kBatch)
                flush();
        }
    }
    flush();
    appended.store(true, std::memory_order_release);
    // The records not written ahead yet, hundreds of MB where the terms came faster
    // than the file's thread wrote them, go now, while the other kinds are filled,
    // as fast as that thread takes them: the commit would write them itself.
    WriteAppendedAhead(list, ahead, 1, true, true);
    return m_LoggedTerms.size();
}

void ExtFileTermStorage::ReportAppendedByDocInfo(const vosk::ArrayT<RunFile>& files, unsigned saveText,
                                                 std::size_t records)
{
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
    for (std::size_t left = records; left >= static_cast<std::size_t>(kReportRecords); left -= kReportRecords)
        ReportProgress(saveText, kReportRecords);
    ReportProgress(saveText, static_cast<int>(records % kReportRecords));
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
}

void ExtFileTermStorage::HoldDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key,
                                                 const vosk::BinaryKey* location)
{
    if (!m_HeldOrder.empty() && docInfoID != m_nHeldDocInfoID)
        WriteHeldByDocInfo();
    // What the held keys begin with alike, at least: the first one's location key as
    // far as every other one's agrees with it.
    if (m_HeldOrder.empty()) {
        m_HeldLocation = location ? *location : vosk::BinaryKey();
        m_nHeldShared = location ? location->Length() : 0;
    } else if (!location) {
        m_nHeldShared = 0;
    } else if (location->GetBytes() != m_HeldLocation.GetBytes()) {
        const int bound = std::min({m_nHeldShared, location->Length(), m_HeldLocation.Length()});
        int i = 0;
        while (i < bound && location->GetBytes()[i] == m_HeldLocation.GetBytes()[i])
            ++i;
        m_nHeldShared = i;
    }
    m_nHeldDocInfoID = docInfoID;
    const int padded = PaddedLength(8 + key.Length());
    if (padded / 4 > UINT16_MAX)
        DropByDocInfoOrder();
    // The file is made now, as for any record: the files count from the first one.
    SlotOf(rkDescriptorsByDocInfo, padded);
    m_HeldOrder.push_back({0, static_cast<std::uint32_t>(m_HeldByDocInfo.size()), padded});
    char* at =
        PutAt(ZeroLastWord(m_HeldByDocInfo.Extend(static_cast<std::size_t>(padded)), padded), key.Length());
    at = PutBigEndianAt(at, docInfoID);
    PutAt(at, key.GetBytes(), key.Length());
}

void ExtFileTermStorage::WriteHeldByDocInfo()
{
    std::vector<HeldOrder>& order = m_HeldOrder;
    if (order.empty())
        return;
    if (m_nHeldDocInfoID <= m_nWrittenDocInfoID)
        m_bByDocInfoInOrder = false;
    // The fill follows the order the records were written in only where merging the
    // files would give it: documents in rising order, of IDs that sort as their bytes.
    if (m_nHeldDocInfoID <= m_nWrittenDocInfoID || m_nHeldDocInfoID < 0)
        DropByDocInfoOrder();
    m_nWrittenDocInfoID = m_nHeldDocInfoID;
    // In the order the fill's merge of the kind's files takes them: by the bytes after
    // the key's byte count, a record that is the start of a longer one first. The doc
    // info and the section's location key begin every record alike and decide
    // nothing: the records compare by the eight bytes after what all share, most
    // significant first, and then by the rest.
    // The doc info and the key bytes known to be shared are not looked at.
    const char* const bytes = m_HeldByDocInfo.data();
    std::size_t shared = static_cast<std::size_t>(order[0].size) - 4;
    const char* const first = bytes + order[0].at + 4;
    const auto known = static_cast<std::size_t>(4 + m_nHeldShared);
    for (const HeldOrder& held : order) {
        const char* record = bytes + held.at + 4;
        std::size_t i = known;
        const std::size_t bound = std::min(shared, static_cast<std::size_t>(held.size) - 4);
        while (i + 8 <= bound && std::memcmp(record + i, first + i, 8) == 0)
            i += 8;
        while (i < bound && record[i] == first[i])
            ++i;
        shared = i;
    }
    const std::size_t from = 4 + shared;
    int smallest = order[0].size, largest = order[0].size;
    for (HeldOrder& held : order) {
        const auto size = static_cast<std::size_t>(held.size);
        std::uint64_t word = 0;
        if (size - from >= 8) {
            std::memcpy(&word, bytes + held.at + from, 8);
        } else {
            unsigned char head[8] = {};
            std::memcpy(head, bytes + held.at + from, size - from);
            std::memcpy(&word, head, 8);
        }
        held.head = __builtin_bswap64(word);
        smallest = std::min(smallest, held.size);
        largest = std::max(largest, held.size);
    }
    // A record shorter than the eight bytes has zeros in their place: where the words
    // agree, it is the start of the other one, or the two are alike.
    const std::size_t restFrom = from + 8;
    const auto before = [&](const HeldOrder& a, const HeldOrder& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const auto common = static_cast<std::size_t>(std::min(a.size, b.size));
        if (common > restFrom) {
            if (const int c = std::memcmp(bytes + a.at + restFrom, bytes + b.at + restFrom, common - restFrom))
                return c < 0;
        }
        return a.size < b.size;
    };
    // Counted out by the first of those bytes (a document's terms begin with many
    // letters), each group then sorted, the small ones by insertion.
    constexpr std::size_t kInsertionMost = 24;
    std::uint32_t starts[257] = {};
    for (const HeldOrder& held : order)
        ++starts[(held.head >> 56) + 1];
    for (std::size_t g = 1; g < 257; ++g)
        starts[g] += starts[g - 1];
    std::vector<HeldOrder>& grouped = m_HeldGrouped;
    grouped.resize(order.size());
    {
        std::uint32_t at[256];
        std::copy(starts, starts + 256, at);
        for (const HeldOrder& held : order)
            grouped[at[held.head >> 56]++] = held;
    }
    for (std::size_t g = 0; g < 256; ++g) {
        HeldOrder* const begin = grouped.data() + starts[g];
        HeldOrder* const end = grouped.data() + starts[g + 1];
        if (static_cast<std::size_t>(end - begin) > kInsertionMost) {
            std::sort(begin, end, before);
            continue;
        }
        for (HeldOrder* i = begin + (begin != end ? 1 : 0); i < end; ++i) {
            const HeldOrder held = *i;
            HeldOrder* j = i;
            for (; j > begin && before(held, j[-1]); --j)
                *j = j[-1];
            *j = held;
        }
    }
    order.swap(grouped);
    // Each record then to the end of its file's bytes, in that order, which keeps each
    // file sorted, and the fill is told which file each went to. The room of every
    // size is taken at once first: each file's bytes are its own, and stay in place
    // while the others grow.
    std::vector<char*>& to = m_HeldSizeAt;
    to.assign(static_cast<std::size_t>((largest - smallest) / 4 + 1), nullptr);
    std::vector<std::uint32_t>& counts = m_HeldSizeCounts;
    counts.assign(to.size(), 0);
    for (const HeldOrder& held : order)
        ++counts[static_cast<std::size_t>((held.size - smallest) / 4)];
    for (std::size_t g = 0; g < to.size(); ++g)
        if (counts[g] != 0) {
            const int size = smallest + 4 * static_cast<int>(g);
            to[g] = SlotOf(rkDescriptorsByDocInfo, size)
                        .pending->bytes.Extend(static_cast<std::size_t>(size) * counts[g]);
        }
    const bool tell = m_bByDocInfoOrderWhole;
    for (const HeldOrder& held : order) {
        char*& at = to[static_cast<std::size_t>((held.size - smallest) / 4)];
        // Appended whole: the held records carry their padding.
        std::memcpy(at, bytes + held.at, static_cast<std::size_t>(held.size));
        at += held.size;
        if (tell)
            m_ByDocInfoOrder.push_back(static_cast<std::uint16_t>(held.size / 4));
    }
    for (std::size_t g = 0; g < to.size(); ++g)
        if (counts[g] != 0)
            EndRecord(rkDescriptorsByDocInfo, smallest + 4 * static_cast<int>(g));
    // The order kept takes no more memory than the kind's held records may.
    if (tell && m_ByDocInfoOrder.size() * sizeof(std::uint16_t) > HeldRecordBytes())
        DropByDocInfoOrder();
    m_HeldByDocInfo.clear();
    order.clear();
}

void ExtFileTermStorage::DropByDocInfoOrder()
{
    m_bByDocInfoOrderWhole = false;
    m_ByDocInfoOrder = std::vector<std::uint16_t>();
}

Holdwell::CoPtr<KelmarIdx::ISection>
ExtFileTermStorage::EnsureSection(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    const String id = section->GetID();
    Holdwell::CoPtr<KelmarIdx::ISection> known;
    if (m_Sections.Lookup(id, known))
        return known;
    const Holdwell::CoPtr<KelmarIdx::ISection> made(Section::Create(m_pIndex.Get(), section));
    m_Sections.Set(id, made);
    return made;
}

vosk::ArrayT<ExtFileTermStorage::RunFile> ExtFileTermStorage::GetRunFiles(RunKindEnum kind)
{
    if (kind == rkDescriptorsByDocInfo)
        WriteLoggedByDocInfo();
    if (kind == rkDescriptors)
        WriteNotedDescriptors();
    return ListFiles(kind, false);
}

vosk::ArrayT<ExtFileTermStorage::RunFile> ExtFileTermStorage::ListFiles(RunKindEnum kind, bool takeHeld)
{
    if (kind == rkDescriptorsByDocInfo)
        WriteHeldByDocInfo();
    RunKind& runKind = m_Kinds[kind];
    vosk::ArrayT<RunFile> files;
    for (vosk::HashMapIteratorT<int, Streams::FileBinaryWriteStreamPtr, vosk::HashTableTraits_Default<int>>
             it(&runKind.files);
         !it.AtEnd(); it.Next()) {
        RunFile file{it.cref_At().first, it.cref_At().second->FileName()};
        if (const auto found = runKind.pending.find(file.recordSize); found != runKind.pending.end()) {
            PendingRecords& pending = found->second;
            if (takeHeld && !pending.written) {
                file.held = std::make_shared<PendingBytes>(std::move(pending.bytes));
                pending.bytes = PendingBytes();
                runKind.heldBytes -= pending.held;
                pending.held = 0;
            } else if (!pending.bytes.empty() || !pending.written) {
                WritePending(runKind, pending, *it.cref_At().second);
            }
        }
        files.Add(file);
    }
    return files;
}

std::vector<std::uint16_t> ExtFileTermStorage::TakeByDocInfoOrder()
{
    std::vector<std::uint16_t> order;
    if (m_bByDocInfoOrderWhole)
        order.swap(m_ByDocInfoOrder);
    DropByDocInfoOrder();
    m_bByDocInfoOrderWhole = true;
    return order;
}

vosk::ArrayT<ExtFileTermStorage::RunFile> ExtFileTermStorage::CollectFiles(RunKindEnum kind)
{
    vosk::ArrayT<RunFile> files = ListFiles(kind, true);
    m_Kinds[kind].slots.clear();
    m_Kinds[kind].files.RemoveAll();
    m_Kinds[kind].pending.clear();
    m_Kinds[kind].taken = true;
    if (kind == rkDescriptors) {
        m_bDescriptorsNoted = true;
        m_NotedDescriptors = NotedDescriptors();
    }
    if (kind == rkDescriptorsByDocInfo) {
        m_nWrittenDocInfoID = INT32_MIN;
        m_bByDocInfoInOrder = true;
        m_bByDocInfoLogged = true;
        m_Logged = std::deque<LoggedTerm>();
        m_LoggedAt = std::vector<const LoggedTerm*>();
        m_nStreamedRecords = 0;
        m_nStreamedDocInfoID = 0;
        m_LoggedTerms = PendingArray<std::uint32_t>();
        m_LoggedRuns = std::vector<LoggedRun>();
    }
    return files;
}

int ExtFileTermStorage::ProgressTotal(const int records[rkCount], const int files[rkCount])
{
    if (files[rkDocKeys] == 0)
        return 0;
    int total = 0;
    for (int kind = 0; kind < rkCount; ++kind)
        if (files[kind] > 0)
            total += 2 * records[kind] - records[kind] % files[kind];
    return total;
}

int ExtFileTermStorage::GetProgressTotal() const
{
    int records[rkCount];
    int files[rkCount];
    for (int kind = 0; kind < rkCount; ++kind) {
        records[kind] = m_Kinds[kind].records;
        files[kind] = m_Kinds[kind].files.GetCount();
    }
    return ProgressTotal(records, files);
}

void ExtFileTermStorage::ReportProgress(unsigned text, int step)
{
    m_nProgressCount += step;
    if (!m_ProgressCallback.IsEmpty())
        m_ProgressCallback(StepText(text), m_nProgressCount, m_bAborted);
}

// ---- the build ----

void ExtFileTermStorage::ClearInsertPoints()
{
    InsertPoints& at = m_InsertPoints;
    at.sections.Clear();
    at.descriptors.Clear();
    at.descriptorsByID.Clear();
    at.descriptorsByDocInfoID.Clear();
    at.blockInfos.Clear();
    at.docInfos.Clear();
    at.zones.Clear();
    at.zonesByID.Clear();
    m_InfoBatch.Clear();
    m_DescriptorBatch.Clear();
    m_DescriptorByIDBatch.Clear();
    m_ByDocInfoBatch.Clear();
}

void ExtFileTermStorage::BuildIndex()
{
    // The entries of the documents handed over are all in the list before the rest
    // come after them.
    FinishStreamedByDocInfo();
    m_nProgressCount = 0;
    m_bAborted = false;
    GiveBackFreeMemory();
    m_bHeldDescriptors = !m_pIndex.IsNull() && m_pIndex->GetImpl().GetDescriptors().GetCount() > 0;
    m_bStoreInFill = !m_pIndex.IsNull() && m_pIndex->GetImpl().GetDocPointerStorage().InTransaction();
    ForgetFilledKeys();
    ClearInsertPoints();
    ForgetFillSection();
    // The terms met by their keys, where the notes are counted out by them, and the
    // entries by document appended from the noted records while the other kinds are
    // filled, where that may be (KnowFilledByDocInfoAhead): the records passed.
    // Waited for before the records by document are taken, and when the build ends,
    // however it ends.
    std::vector<std::uint32_t> byKey;
    std::vector<std::uint32_t> rank;
    const bool ranked = m_bDescriptorsNoted && RankTerms(byKey, rank);
    std::future<std::size_t> byDocInfoAhead;
    if (ranked && KnowFilledByDocInfoAhead(byKey)) {
        try {
            byDocInfoAhead =
                std::async(std::launch::async, [this, &rank] { return AppendLoggedByDocInfo(rank); });
        } catch (...) {
            // No thread: the fills follow each other.
            ForgetFilledKeys();
        }
    }
    // Where the entries by document go so, nothing reads the build's lists before the
    // commit (their records let go as they go ahead): nor the pages of doc pointers.
    // Not where a checkup index is set, whose caller may filter the candidate index
    // before the commit (FilterCandidateIndex), reading and removing doc pointers.
    m_bReleaseDocPointersAhead = byDocInfoAhead.valid() && m_pCheckupIndex.IsNull();
    struct EndRelease
    {
        bool& release;
        ~EndRelease() { release = false; }
    } endRelease{m_bReleaseDocPointersAhead};
    for (int k = 0; k < rkCount; ++k) {
        const auto kind = static_cast<RunKindEnum>(k);
        const int records = m_Kinds[kind].records;
        const bool appendedAhead = kind == rkDescriptorsByDocInfo && byDocInfoAhead.valid();
        // Passed as the fill's records would pass, before those the build appends.
        const std::size_t streamed = kind == rkDescriptorsByDocInfo ? m_nStreamedRecords : 0;
        std::size_t appended = 0;
        std::exception_ptr aheadFailure;
        if (appendedAhead) {
            try {
                appended = byDocInfoAhead.get();
            } catch (...) {
                // The kind's failure.
                aheadFailure = std::current_exception();
            }
        }
        // The entries by document come from the filled descriptors where their keys
        // tell the records' order; else the noted records are made here.
        bool logged = appendedAhead;
        if (kind == rkDescriptorsByDocInfo && m_bByDocInfoLogged && !appendedAhead) {
            logged = m_bAborted || LoggedOrderKnown();
            if (!logged)
                WriteLoggedByDocInfo();
        }
        // The descriptor notes counted out by their terms where the keys tell the
        // records' order; else made into records here.
        NotedDescriptors noted;
        PendingArray<OrderedNote> ordered;
        std::vector<std::uint32_t> starts;
        if (kind == rkDescriptors && m_bDescriptorsNoted) {
            noted.swap(m_NotedDescriptors);
            logged = m_bAborted || ranked;
            if (logged && !m_bAborted) {
                // Notes that went to sorted runs are merged from them as they are
                // filled, the last ones with them.
                if (noted.spills.files.empty())
                    OrderNotes(noted, ordered, starts, rank);
                else
                    SpillNotes(noted);
                noted.notes = PendingArray<Noted>();
                m_SpillRoom = PendingArray<OrderedNote>();
                m_SpillCounts = std::vector<std::uint32_t>();
                GiveBackFreeMemory();
            }
            if (!logged) {
                m_NotedDescriptors.swap(noted);
                WriteNotedDescriptors();
            }
        }
        // The last document's records decide the order as well as every earlier one's.
        if (kind == rkDescriptorsByDocInfo)
            WriteHeldByDocInfo();
        // Noted records are only reported, as files in order are.
        const bool inOrder = logged || (kind == rkDescriptorsByDocInfo && m_bByDocInfoInOrder);
        vosk::ArrayT<RunFile> files = CollectFiles(kind);
        const std::vector<std::uint16_t> order =
            kind == rkDescriptorsByDocInfo ? TakeByDocInfoOrder() : std::vector<std::uint16_t>();
        try {
            if (aheadFailure)
                std::rethrow_exception(aheadFailure);
            SortFiles(files, records, kStepTexts[kind].sort, inOrder);
            if (streamed > 0 && !appendedAhead && !m_bAborted)
                ReportAppendedByDocInfo(vosk::ArrayT<RunFile>(), kStepTexts[kind].save, streamed);
            if (logged && kind == rkDescriptors)
                FillNotedDescriptors(files, kStepTexts[kind].save, noted, ordered, starts, byKey,
                                     noted.spilledInOrder);
            else if (appendedAhead)
                ReportAppendedByDocInfo(files, kStepTexts[kind].save, streamed + appended);
            else if (logged)
                FillLoggedByDocInfo(files, kStepTexts[kind].save);
            else
                FillIndex(kind, files, kStepTexts[kind].save, order);
            // The doc pointer pages left go to their file while the entries by
            // document are appended. The other lists' records (some 110 MB) are left
            // to the commit, which writes them from where they lie: written ahead,
            // each list's copies in flight and its thread's buffers (20 to 30 MB a
            // list) came on top of all the build holds at its peak.
            if (kind == rkDescriptors && !m_bAborted) {
                GiveBackFreeMemory();
                WriteDocPointersAhead(true);
            }
        } catch (...) {
            // The records by document it reads are kept or made below.
            if (byDocInfoAhead.valid())
                byDocInfoAhead.wait();
            ClearInsertPoints();
            DeleteFiles(files);
            if (kind == rkDescriptors)
                ForgetTerms();
            // The records by document stay for a later build, as made records would.
            if (kind < rkDescriptorsByDocInfo) {
                try {
                    if (kind < rkDescriptors)
                        WriteNotedDescriptors();
                    WriteLoggedByDocInfo();
                } catch (...) {
                    // The build's own failure is the one raised.
                }
            }
            throw;
        }
        ClearInsertPoints();
        DeleteFiles(files);
        // The terms met serve the descriptor fill alone.
        if (kind == rkDescriptors) {
            ForgetTerms();
            if (!m_bFilledByDocInfoKnown)
                OrderFilledByDocInfo();
        }
        GiveBackFreeMemory();
    }
    IndexImpl& impl = m_pIndex->GetImpl();
    for (vosk::HashMapIteratorT<String, Holdwell::CoPtr<KelmarIdx::ISection>,
                                vosk::HashTableTraits_Default<char16_t>>
             it(&m_Sections);
         !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<KelmarIdx::ISection>& section = it.cref_At().second;
        if (section->GetDescriptorCount() <= 0)
            continue;
        // A section an earlier build stored holds its descriptors as well: this one,
        // stored in its place, counts them all.
        Holdwell::CoPtr<KelmarIdx::ISection> stored;
        if (impl.FindSection(section->GetSectionSpec(), stored)) {
            SectionPtr own;
            Holdwell::TryQueryInterface(own, section);
            own->SetDescriptorCount(own->GetDescriptorCount() + stored->GetDescriptorCount());
        }
        impl.GetSections().Insert(section);
    }
    m_Sections.RemoveAll();
    for (auto& [indexSection, facts] : m_SectionFacts)
        facts.ensured = false;
    ForgetFillSection();
    ForgetFilledKeys();
}

void ExtFileTermStorage::WriteDocPointersAhead(bool all)
{
    if (!m_bStoreInFill || m_pIndex.IsNull())
        return;
    IndexImpl& impl = m_pIndex->GetImpl();
    IndexJournal& journal = impl.GetJournal();
    if (!journal.IsActive() || journal.IsCapturing())
        return;
    // DocPointers' file; a few MB at least at a time but at the end. The memory of
    // the pages handed over goes where nothing reads them before the commit: the
    // build then holds few of the hundreds of MB it stores.
    WriteAppendedAhead(impl.GetDocPointerStorage(), journal.Core(6), all ? 1 : kAheadBytes, all,
                       m_bReleaseDocPointersAhead);
    // Pages let go as they go: past kAheadWaitBytes the fill waits for the thread.
    if (!all && m_bReleaseDocPointersAhead)
        WriteAppendedAhead(impl.GetDocPointerStorage(), journal.Core(6), kAheadWaitBytes, true, true);
}

void ExtFileTermStorage::ForgetFilledKeys()
{
    m_pLastByDocKey = nullptr;
    m_LastOwnByDocKey = vosk::BinaryKey();
    m_FilledKeys = std::vector<vosk::BinaryKey>();
    m_FilledByDocInfo = PendingArray<FilledByDocInfo>();
    m_bFilledByDocInfoKnown = false;
    m_nNextFilledByDocInfo = 0;
}

void ExtFileTermStorage::OrderFilledByDocInfo()
{
    // By doc info ID as the records sort it, its bytes unsigned, and counted out: a
    // stable order, so that the entries of one document stay in the key order the
    // descriptors were stored in.
    PendingArray<FilledByDocInfo>& entries = m_FilledByDocInfo;
    if (entries.size() < 2)
        return;
    const auto bits = [](const FilledByDocInfo& entry) {
        return static_cast<std::uint32_t>(entry.docInfoID);
    };
    std::uint32_t low = bits(entries[0]), high = low;
    for (const FilledByDocInfo& entry : entries) {
        low = std::min(low, bits(entry));
        high = std::max(high, bits(entry));
    }
    const std::uint64_t span = std::uint64_t{high} - low + 1;
    if (span > 4 * static_cast<std::uint64_t>(entries.size()) + 1024) {
        std::stable_sort(
            entries.begin(), entries.end(),
            [&](const FilledByDocInfo& a, const FilledByDocInfo& b) { return bits(a) < bits(b); });
        return;
    }
    std::vector<std::uint32_t> at(static_cast<std::size_t>(span) + 1, 0);
    for (const FilledByDocInfo& entry : entries)
        ++at[bits(entry) - low + 1];
    for (std::size_t i = 1; i < at.size(); ++i)
        at[i] += at[i - 1];
    // Every place is written once: the room is not cleared first.
    PendingArray<FilledByDocInfo> ordered;
    ordered.Extend(entries.size());
    for (const FilledByDocInfo& entry : entries)
        ordered[at[bits(entry) - low]++] = entry;
    entries.swap(ordered);
}

void ExtFileTermStorage::ForgetFillSection()
{
    m_FillSectionID = String();
    m_pFillFound = Holdwell::CoPtr<KelmarIdx::ISection>();
    m_pFillSection = SectionPtr();
    m_pFillIndexSection.Reset();
    m_pFillFacts = nullptr;
}

void ExtFileTermStorage::SortFiles(vosk::ArrayT<RunFile>& files, int records, unsigned sortText, bool inOrder)
{
    if (m_bAborted || files.IsEmpty())
        return;
    LogFreeSpace("ExtFileTermStorage::SortFiles", files[0].name);
    // The files are sorted side by side, each on a thread of its own, a few at a
    // time and those sorted in memory together within the bound; each one's progress
    // is reported before it starts, in their order, so that an abort still skips the
    // rest. The first failure is raised once every sort started has ended.
    struct Running
    {
        std::future<void> sort;
        long long bytes;
    };
    std::deque<Running> running;
    long long inMemory = 0;
    long long kept = 0;
    std::exception_ptr failure;
    const auto finishOldest = [&] {
        try {
            running.front().sort.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        inMemory -= running.front().bytes;
        running.pop_front();
    };
    for (int i = 0; i < files.Count() && !failure; ++i) {
        ReportProgress(sortText, records / files.Count());
        if (m_bAborted)
            break;
        if (inOrder)
            continue;
        RunFile& file = files[i];
        // Records held in memory are sorted there, in place, for the fill.
        const auto size = file.held ? static_cast<long long>(file.held->size())
                                    : static_cast<long long>(Pathwise::GetFileSize(file.name));
        const long long bytes = size <= kInMemorySortBytes || file.held ? size : 0;
        while (!running.empty() &&
               (static_cast<int>(running.size()) >= kSortThreads || inMemory + bytes > kInMemorySortBytes))
            finishOldest();
        inMemory += bytes;
        // The fill reads at once what the sort orders: kept in memory within a bound,
        // the sorted records are neither written nor read back.
        if (!file.held && bytes > 0 && kept + bytes <= kKeptSortedBytes) {
            file.sorted = std::make_shared<SortedRecords>();
            kept += bytes;
        }
        running.push_back({std::async(std::launch::async,
                                      [name = file.name, recordSize = file.recordSize, sorted = file.sorted,
                                       held = file.held] {
                                          ExtSorter sorter(name, name, recordSize, recordSize - 4, 4);
                                          // The record files are temporary: sorted in memory up
                                          // to a bound, and left to the system to write.
                                          sorter.SetInMemoryBytes(kInMemorySortBytes);
                                          sorter.SetSyncResult(false);
                                          sorter.SetResultInMemory(sorted ? &sorted->records : nullptr);
                                          if (held)
                                              sorter.SetInputInMemory(held->data(), held->size());
                                          sorter.Sort();
                                          if (sorted)
                                              sorted->inMemory = sorter.IsResultInMemory();
                                      }),
                           bytes});
    }
    while (!running.empty())
        finishOldest();
    if (failure)
        std::rethrow_exception(failure);
}

void ExtFileTermStorage::FillIndex(RunKindEnum kind, const vosk::ArrayT<RunFile>& files, unsigned saveText,
                                   const std::vector<std::uint16_t>& order)
{
    if (m_bAborted)
        return;
    IndexImpl& impl = m_pIndex->GetImpl();
    const auto handle = [&](const char* record, int size) {
        switch (kind) {
        case rkDocKeys:
            return FillInfo(*impl.GetDocInfos(), m_InsertPoints.docInfos, record, size);
        case rkBlockKeys:
            return FillInfo(*impl.GetBlockInfos(), m_InsertPoints.blockInfos, record, size);
        case rkDescriptors:
            return FillDescriptor(record, size);
        default:
            return FillDescriptorByDocInfo(record, size);
        }
    };
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
    std::vector<RunReader> readers;
    readers.reserve(static_cast<std::size_t>(files.Count()));
    for (int i = 0; i < files.Count(); ++i) {
        const RunFile& file = files[i];
        if (file.sorted && file.sorted->inMemory)
            readers.emplace_back(file.sorted, file.sorted->records.data(), file.sorted->records.size(),
                                 file.recordSize);
        else if (file.held)
            readers.emplace_back(file.held, file.held->data(), file.held->size(), file.recordSize);
        else
            readers.emplace_back(file.name, file.recordSize);
    }

    int sinceReport = 0;
    int sum = 0;
    // Every record to the handler and the progress reported as records pass; false
    // once the callback aborted.
    const auto pass = [&](const char* record, int size) {
        sum += handle(record, size);
        ++sinceReport;
        if (sinceReport >= kReportRecords || sum > kReportSum) {
            ReportProgress(saveText, sinceReport);
            sinceReport = 0;
            sum = 0;
            if (m_bAborted)
                return false;
            if (kind == rkDescriptors)
                WriteDocPointersAhead(false);
        }
        return true;
    };
    if (!order.empty()) {
        // The records were written in the order a merge would take them, each file's
        // in its order whether held or written, and that order was kept: each next
        // record comes from the file it names, by the record's padded length / 4.
        std::vector<RunReader*> byLength;
        for (std::size_t i = 0; i < readers.size(); ++i) {
            const auto at = static_cast<std::size_t>(files[static_cast<int>(i)].recordSize / 4);
            if (at >= byLength.size())
                byLength.resize(at + 1, nullptr);
            byLength[at] = &readers[i];
        }
        for (const std::uint16_t length : order) {
            const char* record = length < byLength.size() && byLength[length] ? byLength[length]->Next() : nullptr;
            if (!record)
                Faulter::ThrowException("ExtFileTermStorage: the records by document are not where written");
            if (!pass(record, 4 * length))
                break;
        }
    }
    ElementRefArray waiting;
    for (int i = 0; order.empty() && i < files.Count(); ++i)
        if (char* first = readers[static_cast<std::size_t>(i)].Next())
            AddSorted(waiting, ElementRef{files[i].recordSize, i, first});
    while (!waiting.IsEmpty() && !m_bAborted) {
        ElementRef current = TakeSmallest(waiting);
        for (;;) {
            if (!pass(current.m_pRecord, current.m_nRecordSize))
                break;
            current.m_pRecord = readers[static_cast<std::size_t>(current.m_nRun)].Next();
            if (!current.m_pRecord)
                break;
            // A waiting record smaller than this one goes first.
            if (!waiting.IsEmpty() && ElementRefCompare().Compare(current, waiting.GetLast()) < 0) {
                AddSorted(waiting, current);
                break;
            }
        }
    }
    ReportProgress(saveText, sinceReport);
    handle(nullptr, 0);
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
}

void ExtFileTermStorage::DeleteFiles(const vosk::ArrayT<RunFile>& files)
{
    if (files.IsEmpty())
        return;
    LogFreeSpace("ExtFileTermStorage::DeleteFiles", files[0].name);
    std::uint64_t total = 0;
    for (int i = 0; i < files.Count(); ++i) {
        if (Pathwise::FileExists(files[i].name))
            total += Pathwise::GetFileSize(files[i].name);
        Faulter::ExceptionInfoPtr failure;
        Pathwise::DeleteFileA(files[i].name, failure);
    }
    Ledgerly::WriteLogFmt("%s: TotalIndexSize=%10.2f Mb", "ExtFileTermStorage::DeleteFiles",
                          static_cast<double>(total) / 1048576.0);
    if (total != 0)
        LogFreeSpace("ExtFileTermStorage::DeleteFiles", files[0].name);
}

// ---- fill handlers ----

int ExtFileTermStorage::FillInfo(IndexImpl::BlockInfoList& list,
                                 Laddera::InsertPointT<BlockInfoSkipListTraits>& point, const char* record,
                                 int size)
{
    if (!record) {
        m_InfoBatch.Flush(list, point);
        return 0;
    }
    RecordReader reader(record, size);
    const vosk::BinaryKey key = reader.Key();
    const BlockInfoPtr element = list.GetTraits()->CreateElement();
    Streams::MemBinaryReadStream stream(reader.At(), reader.Left());
    list.GetTraits()->ReadElement_(stream, element);
    m_InfoBatch.Add(list, point, key, element);
    return 1;
}

int ExtFileTermStorage::FillDescriptor(const char* record, int size)
{
    if (!record) {
        const int result = StoreCachedDescriptor();
        IndexImpl& impl = m_pIndex->GetImpl();
        m_DescriptorBatch.Flush(impl.GetDescriptors(), m_InsertPoints.descriptors);
        m_DescriptorByIDBatch.Flush(impl.GetDescriptorsByID(), m_InsertPoints.descriptorsByID);
        return result;
    }
    RecordReader reader(record, size);
    const char* keyBytes = nullptr;
    const int keyLength = reader.KeyBytes(keyBytes);
    // The doc pointer's four values and its reliable byte, read in place.
    const char* const fields = reader.Bytes(17);
    const std::int32_t docInfoID = OrderedFrom(fields);
    const std::int32_t blockInfoID = OrderedFrom(fields + 4);
    const std::int32_t zoneID = OrderedFrom(fields + 8);
    const std::int32_t adjacency = OrderedFrom(fields + 12);
    const bool reliable = fields[16] != 0;

    int result = 0;
    // The records of one descriptor follow each other: only the first one's term and
    // section are read.
    if (BeginsDescriptor(keyBytes, keyLength)) {
        const auto type = static_cast<KelmarDef::FieldTypeEnum>(reader.Byte());
        const char* termUnits = nullptr;
        const int termLength = reader.WUnits(termUnits);
        const char* idUnits = nullptr;
        const int idLength = reader.WUnits(idUnits);
        result = BeginDescriptor(keyBytes, keyLength, type, termUnits, termLength, idUnits, idLength);
    }
    m_CachedDocPointers.push_back(DocPointer(0, docInfoID, blockInfoID, zoneID, adjacency, reliable));
    return 1 + result;
}

bool ExtFileTermStorage::BeginsDescriptor(const char* keyBytes, int keyLength) const
{
    return m_pCachedDescriptor.IsNull() ||
           vosk::CompareKeyBytes(keyBytes, keyLength, m_CachedKey.GetBytes(), m_CachedKey.Length()) != 0;
}

int ExtFileTermStorage::BeginDescriptor(const char* keyBytes, int keyLength, KelmarDef::FieldTypeEnum type,
                                        const char* termUnits, int termLength, const char* idUnits,
                                        int idLength, const LoggedTerm* noted)
{
    const int result = StoreCachedDescriptor();
    // The section's ID is read out only when it is not the last one's.
    if (m_pFillSection.IsNull() || idLength != m_FillSectionID.Length() ||
        (idLength > 0 &&
         std::memcmp(idUnits, m_FillSectionID.c_str(), 2 * static_cast<std::size_t>(idLength)) != 0)) {
        const String sectionID = TextOfUnits(idUnits, idLength);
        m_pFillFound = Holdwell::CoPtr<KelmarIdx::ISection>();
        m_Sections.Lookup(sectionID, m_pFillFound);
        m_pFillSection = SectionPtr();
        Holdwell::TryQueryInterface(m_pFillSection, m_pFillFound);
        m_pFillIndexSection = m_pFillSection->GetIndexSection();
        m_FillSectionID = sectionID;
        m_pFillFacts = &FactsOf(m_pFillIndexSection);
    }
    // The term's key and text as the term brought them, shared, where it was met
    // in this section's facts; else made from the record's bytes. A noted term of
    // these facts is the one its text finds there: it is not looked up again.
    const LoggedTerm* known = noted && noted->facts == m_pFillFacts ? noted : nullptr;
    if (!known) {
        m_FillText.assign(static_cast<std::size_t>(termLength), u'\0');
        if (termLength > 0)
            std::memcpy(m_FillText.data(), termUnits, 2 * static_cast<std::size_t>(termLength));
        const std::uint32_t* found = m_pFillFacts->terms.Find(m_FillText);
        known = found ? &m_Logged[*found] : nullptr;
    }
    m_CachedKey =
        known && known->key.Length() == keyLength &&
                std::memcmp(known->key.GetBytes(), keyBytes, static_cast<std::size_t>(keyLength)) == 0
            ? known->key
            : vosk::BinaryKey(keyBytes, keyLength);
    // A term an earlier build stored keeps its descriptor, which takes this build's
    // doc pointers beside its own: a new one in its place would drop them.
    auto& descriptors = m_pIndex->GetImpl().GetDescriptors();
    m_bCachedHeld = m_bHeldDescriptors && descriptors.FindElement(m_CachedKey, m_pCachedDescriptor);
    if (m_bCachedHeld)
        return result;
    m_pFillSection->SetDescriptorCount(m_pFillSection->GetDescriptorCount() + 1);
    const TermUnit term(m_pFillIndexSection, known ? known->text : TextOfUnits(termUnits, termLength), type);
    m_pCachedDescriptor = descriptors.GetTraits()->CreateElement(
        Holdwell::CoPtrC<KelmarIdx::ISection>(m_pFillFound), {}, term, m_pFillIndexSection);
    return result;
}

bool ExtFileTermStorage::RankTerms(std::vector<std::uint32_t>& byKey, std::vector<std::uint32_t>& rank) const
{
    // A record's key comes first in its bytes, and decides the records' order alone
    // while no key begins another (or equals it).
    const auto terms = static_cast<std::uint32_t>(m_Logged.size());
    byKey.resize(terms);
    for (std::uint32_t t = 0; t < terms; ++t)
        byKey[t] = t;
    const auto keyOf = [this](std::uint32_t t) -> const vosk::BinaryKey& { return m_Logged[t].key; };
    // The keys begin alike (their sections' location keys, then the terms' keys): they
    // are told apart by the bytes after what all of them share, the first eight of
    // those read as one number, in a row of their own; only keys equal that far are
    // compared whole. A key that ends within them reads zeros past its end, which
    // never puts it after a key it begins: the order is the keys' order.
    std::size_t shared = terms == 0 ? 0 : static_cast<std::size_t>(keyOf(0).Length());
    for (std::uint32_t t = 1; t < terms && shared > 0; ++t) {
        const vosk::BinaryKey& key = keyOf(t);
        const char* const first = keyOf(0).GetBytes();
        const std::size_t most = std::min(shared, static_cast<std::size_t>(key.Length()));
        shared = static_cast<std::size_t>(std::mismatch(first, first + most, key.GetBytes()).first - first);
    }
    std::vector<std::uint64_t> heads(terms);
    for (std::uint32_t t = 0; t < terms; ++t) {
        const vosk::BinaryKey& key = keyOf(t);
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.GetBytes());
        const std::size_t end = std::min(shared + 8, static_cast<std::size_t>(key.Length()));
        std::uint64_t head = 0;
        for (std::size_t i = shared; i < shared + 8; ++i)
            head = (head << 8) | (i < end ? bytes[i] : 0u);
        heads[t] = head;
    }
    std::sort(byKey.begin(), byKey.end(), [&keyOf, &heads](std::uint32_t a, std::uint32_t b) {
        if (heads[a] != heads[b])
            return heads[a] < heads[b];
        const vosk::BinaryKey &x = keyOf(a), &y = keyOf(b);
        return vosk::CompareKeyBytes(x.GetBytes(), x.Length(), y.GetBytes(), y.Length()) < 0;
    });
    rank.resize(terms);
    for (std::uint32_t r = 0; r < terms; ++r) {
        if (r > 0) {
            const vosk::BinaryKey &before = keyOf(byKey[r - 1]), &key = keyOf(byKey[r]);
            const auto length = static_cast<std::size_t>(before.Length());
            if (before.Length() <= key.Length() &&
                std::memcmp(before.GetBytes(), key.GetBytes(), length) == 0)
                return false;
        }
        rank[byKey[r]] = r;
    }
    return true;
}

void ExtFileTermStorage::OrderNotes(NotedDescriptors& noted, PendingArray<OrderedNote>& ordered,
                                    std::vector<std::uint32_t>& starts,
                                    const std::vector<std::uint32_t>& rank) const
{
    // Counted out by their terms' ranks, each term's in the order they came.
    PendingArray<Noted>& notes = noted.notes;
    const std::vector<NotedRun>& runs = noted.runs;
    starts.assign(rank.size() + 1, 0);
    for (const Noted& note : notes)
        ++starts[rank[note.term] + 1];
    for (std::size_t r = 1; r < starts.size(); ++r)
        starts[r] += starts[r - 1];
    // A term's records sort by their doc pointers' bytes (NoteBefore); they mostly
    // came so.
    const auto before = [&runs](const OrderedNote& a, const OrderedNote& b) {
        return NoteBefore(runs, a, b);
    };
    // Notes that all came in that order leave each term's in it (the count keeps
    // their order): one pass over them, which within a run compares adjacencies
    // alone, spares the check of every term's. Made before they are counted out,
    // which lets them go. None went to a sorted run here.
    bool any = false;
    OrderedNote last{};
    const bool allInOrder = NotesInOrder(noted, last, any);
    // Every place of the copy is written once: its room is not cleared first. The
    // notes counted out go back a few MB at a time, while the copy fills: the two
    // together take little more than one of them.
    OrderedNote* const places = ordered.Extend(notes.size());
    {
        std::vector<std::uint32_t> at(starts.begin(), starts.end() - 1);
        std::size_t releasedTo = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto run = static_cast<std::uint32_t>(r);
            const std::size_t end = noted.End(r);
            for (std::size_t i = runs[r].begin; i < end; ++i)
                places[at[rank[notes[i].term]]++] = OrderedNote{run, notes[i].adjacency};
            if (end - releasedTo >= kReleasedNotes) {
                notes.ReleaseFront(end);
                releasedTo = end;
            }
        }
    }
    if (allInOrder)
        return;
    for (std::size_t r = 0; r + 1 < starts.size(); ++r) {
        const auto from = ordered.begin() + starts[r], to = ordered.begin() + starts[r + 1];
        if (!std::is_sorted(from, to, before))
            std::sort(from, to, before);
    }
}

void ExtFileTermStorage::FillNotedDescriptors(const vosk::ArrayT<RunFile>& files, unsigned saveText,
                                              const NotedDescriptors& noted,
                                              PendingArray<OrderedNote>& ordered,
                                              const std::vector<std::uint32_t>& starts,
                                              const std::vector<std::uint32_t>& byKey, bool inOrder)
{
    if (m_bAborted)
        return;
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
    const std::vector<NotedRun>& runs = noted.runs;
    const bool spilled = !noted.spills.files.empty();
    const std::size_t terms = spilled ? byKey.size() : starts.empty() ? 0 : starts.size() - 1;
    // The pages of the doc pointers the fill stores wait in the storage's
    // transaction: their room at once.
    if (m_bStoreInFill && !m_pIndex.IsNull() && terms > 0)
        m_pIndex->GetImpl().GetDocPointerStorage().ReserveAppended(spilled ? noted.total() : ordered.size(),
                                                                   terms);
    int sinceReport = 0;
    int sum = 0;
    // Each note as the fill takes a record: the first of a term begins its descriptor.
    // A term's notes come in the order of its doc pointers (OrderNotes), which go
    // straight into its descriptor, and its entries by document are kept as they
    // come, instead of both waiting for the store in a copy that is checked for its
    // order first (StoreCachedDescriptor). False once aborted.
    std::uint32_t filled = 0;
    // A new descriptor with more doc pointers than a slice stores them a slice at a
    // time, each one whole pages of its chain: a page is filled by one store only (a
    // later one begins a new page), so the pages are those of a store of them all,
    // and the pages stored go ahead to their file while the rest come.
    const std::size_t slice = DocPointerSlice();
    bool sliced = false;
    const auto fillTerm = [&](std::size_t r, const OrderedNote* notes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const OrderedNote& note = notes[i];
            const NotedRun& run = runs[note.run];
            int result = 0;
            const bool first = i == 0;
            if (first) {
                const LoggedTerm& term = m_Logged[byKey[r]];
                const String& id = term.facts->sectionID;
                result = BeginDescriptor(term.key.GetBytes(), term.key.Length(), term.facts->type,
                                         reinterpret_cast<const char*>(term.text.c_str()), term.text.Length(),
                                         reinterpret_cast<const char*>(id.c_str()), id.Length(), &term);
                sliced = count > slice && m_bStoreInFill && !m_bCachedHeld &&
                         m_pCachedDescriptor->GetPendingDocPointerCount() == 0 &&
                         m_pCachedDescriptor->GetDocPointerCount() == 0;
                m_pCachedDescriptor->ReserveDocPointers(m_pCachedDescriptor->GetPendingDocPointerCount() +
                                                        static_cast<int>(sliced ? slice : count));
                if (!m_bFilledByDocInfoKnown) {
                    filled = static_cast<std::uint32_t>(m_FilledKeys.size());
                    m_FilledKeys.push_back(m_CachedKey);
                }
            }
            m_pCachedDescriptor->InsertDocPointer(run.docInfoID, run.blockInfoID, run.zoneID, note.adjacency,
                                                  run.reliable);
            ++m_nCachedInserted;
            if (sliced && (i + 1) % slice == 0 && i + 1 < count) {
                m_pCachedDescriptor->StoreDocPointers();
                m_pCachedDescriptor->ReserveDocPointers(static_cast<int>(std::min(slice, count - i - 1)));
                ++m_nStoredSlices;
            }
            if (!m_bFilledByDocInfoKnown) {
                if (first || run.docInfoID != runs[notes[i - 1].run].docInfoID)
                    m_FilledByDocInfo.push_back({run.docInfoID, filled, 0});
                ++m_FilledByDocInfo.back().records;
            }
            sum += 1 + result;
            if (++sinceReport >= kReportRecords || sum > kReportSum) {
                ReportProgress(saveText, sinceReport);
                sinceReport = 0;
                sum = 0;
                if (m_bAborted)
                    return false;
                WriteDocPointersAhead(false);
            }
        }
        return true;
    };
    if (!spilled) {
        std::size_t releasedTo = 0;
        for (std::size_t r = 0; r < terms; ++r) {
            // The notes stored go back a few MB at a time.
            if (starts[r] - releasedTo >= kReleasedNotes) {
                ordered.ReleaseFront(starts[r]);
                releasedTo = starts[r];
            }
            if (!fillTerm(r, ordered.begin() + starts[r], starts[r + 1] - starts[r]))
                break;
        }
    } else {
        // Each run holds its terms in key order, which is their ranks' order: a term's
        // notes are those after its head in every run that holds it, in the order the
        // runs were made, which is the order they came in.
        std::vector<RunReader> readers;
        std::vector<OrderedNote> heads;
        readers.reserve(noted.spills.files.size());
        const auto nextHead = [&](std::size_t c) {
            const char* at = readers[c].Next();
            // A head past every term's place: the run has ended.
            OrderedNote head{UINT32_MAX, 0};
            if (at)
                std::memcpy(&head, at, sizeof head);
            heads[c] = head;
        };
        for (const String& name : noted.spills.files) {
            readers.emplace_back(name, static_cast<int>(sizeof(OrderedNote)));
            heads.emplace_back();
            nextHead(readers.size() - 1);
        }
        std::vector<OrderedNote> notes;
        for (std::size_t r = 0; r < terms; ++r) {
            notes.clear();
            const std::uint32_t term = byKey[r];
            for (std::size_t c = 0; c < readers.size(); ++c) {
                if (heads[c].run != term)
                    continue;
                for (auto n = static_cast<std::uint32_t>(heads[c].adjacency); n > 0; --n) {
                    const char* at = readers[c].Next();
                    if (!at)
                        Faulter::ThrowException(
                            "ExtFileTermStorage: a sorted run of notes ends inside a term");
                    std::memcpy(&notes.emplace_back(), at, sizeof(OrderedNote));
                }
                nextHead(c);
            }
            if (!inOrder) {
                const auto before = [&runs](const OrderedNote& a, const OrderedNote& b) {
                    return NoteBefore(runs, a, b);
                };
                if (!std::is_sorted(notes.begin(), notes.end(), before))
                    std::sort(notes.begin(), notes.end(), before);
            }
            if (!fillTerm(r, notes.data(), notes.size()))
                break;
        }
    }
    ReportProgress(saveText, sinceReport);
    FillDescriptor(nullptr, 0);
    if (!files.IsEmpty())
        LogFreeSpace("ExtFileTermStorage::FillIndex", files[0].name);
}

int ExtFileTermStorage::StoreCachedDescriptor()
{
    if (m_pCachedDescriptor.IsNull())
        return 0;
    // The doc pointers of a noted term are in the descriptor already, and their
    // entries by document kept (FillNotedDescriptors); those of records wait here.
    const bool inserted = m_nCachedInserted > 0;
    if (!inserted) {
        // The sorted files give them in this order, their fields' bytes sorting as
        // the values do; the check costs a pass.
        if (!std::is_sorted(m_CachedDocPointers.begin(), m_CachedDocPointers.end(), DocPointerBefore))
            std::sort(m_CachedDocPointers.begin(), m_CachedDocPointers.end(), DocPointerBefore);
        m_pCachedDescriptor->ReserveDocPointers(m_pCachedDescriptor->GetPendingDocPointerCount() +
                                                static_cast<int>(m_CachedDocPointers.size()));
        for (const DocPointer& p : m_CachedDocPointers) {
            const DocPointer d = p; // packed: its fields are read from a copy
            m_pCachedDescriptor->InsertDocPointer(d.DocInfoID, d.BlockInfoID, d.ZoneID, d.TermAdjacency,
                                                  d.IsReliable != 0);
        }
    }
    // A new descriptor's doc pointers are all here: stored now, as the commit would
    // store them (in key order, the descriptors' order there too), its pages waiting
    // in the storage's transaction, off the commit, on this thread while the entries
    // by document are appended on another. Its record then goes as it is.
    if (m_bStoreInFill && !m_bCachedHeld)
        m_pCachedDescriptor->StoreDocPointers();
    IndexImpl& impl = m_pIndex->GetImpl();
    m_DescriptorBatch.Add(impl.GetDescriptors(), m_InsertPoints.descriptors, m_CachedKey,
                          m_pCachedDescriptor);
    // IDs rise in key order, so this list stays ordered by appending too; a held
    // descriptor's ID is filed already.
    if (!m_bCachedHeld)
        m_DescriptorByIDBatch.Add(impl.GetDescriptorsByID(), m_InsertPoints.descriptorsByID,
                                  m_pCachedDescriptor->GetID(), m_CachedKey);
    if (!m_bFilledByDocInfoKnown && !inserted) {
        const auto filled = static_cast<std::uint32_t>(m_FilledKeys.size());
        m_FilledKeys.push_back(m_CachedKey);
        for (std::size_t i = 0; i < m_CachedDocPointers.size(); ++i) {
            const std::int32_t docInfoID = m_CachedDocPointers[i].DocInfoID;
            if (i == 0 || docInfoID != m_CachedDocPointers[i - 1].DocInfoID)
                m_FilledByDocInfo.push_back({docInfoID, filled, 0});
            ++m_FilledByDocInfo.back().records;
        }
    }
    const int result = static_cast<int>(m_CachedDocPointers.size() + m_nCachedInserted) + 1;
    m_CachedDocPointers.clear();
    m_nCachedInserted = 0;
    m_pCachedDescriptor.Reset();
    return result;
}

int ExtFileTermStorage::FillDescriptorByDocInfo(const char* record, int size)
{
    if (!record) {
        m_ByDocInfoBatch.Flush(m_pIndex->GetImpl().GetDescriptorsByDocInfoID(),
                               m_InsertPoints.descriptorsByDocInfoID);
        return 0;
    }
    RecordReader reader(record, size);
    const int length = reader.Int();
    const auto* id = reinterpret_cast<const unsigned char*>(reader.At());
    const auto docInfoID =
        static_cast<std::int32_t>((std::uint32_t{id[0]} << 24) | (std::uint32_t{id[1]} << 16) |
                                  (std::uint32_t{id[2]} << 8) | std::uint32_t{id[3]});
    reader.Int();
    const char* const bytes = reader.At();
    const int keyLength = std::min(length, reader.Left());
    // A term met twice in one document gives one entry.
    if (m_pLastByDocKey && docInfoID == m_nLastByDocInfoID &&
        vosk::CompareKeyBytes(bytes, keyLength, m_pLastByDocKey->GetBytes(), m_pLastByDocKey->Length()) == 0)
        return 0;
    // The entry's key and element share the filled key's bytes, counted once for each.
    // The records and the filled entries come in one order: the entries before the
    // record's are passed over (none, unless the two differ), and its own is next.
    const vosk::BinaryKey* filled = nullptr;
    // The filled keys lie all over the heap, in the order of the descriptors: the
    // keys of the entries a few records ahead are fetched now, the key object first
    // and its bytes once the object is there, so that the compare and the copies of
    // the key find them in the cache.
    constexpr std::size_t kFetchAhead = 8;
    if (const std::size_t ahead = m_nNextFilledByDocInfo + 2 * kFetchAhead; ahead < m_FilledByDocInfo.size())
        __builtin_prefetch(&m_FilledKeys[m_FilledByDocInfo[ahead].key]);
    if (const std::size_t ahead = m_nNextFilledByDocInfo + kFetchAhead; ahead < m_FilledByDocInfo.size())
        __builtin_prefetch(m_FilledKeys[m_FilledByDocInfo[ahead].key].GetBytes());
    while (m_nNextFilledByDocInfo < m_FilledByDocInfo.size()) {
        const FilledByDocInfo& next = m_FilledByDocInfo[m_nNextFilledByDocInfo];
        const vosk::BinaryKey& nextKey = m_FilledKeys[next.key];
        const auto nextID = static_cast<std::uint32_t>(next.docInfoID);
        const auto id = static_cast<std::uint32_t>(docInfoID);
        const int sign = nextID != id
                             ? (nextID < id ? -1 : 1)
                             : vosk::CompareKeyBytes(nextKey.GetBytes(), nextKey.Length(), bytes, keyLength);
        if (sign > 0)
            break;
        ++m_nNextFilledByDocInfo;
        if (sign == 0) {
            filled = &nextKey;
            break;
        }
    }
    if (!filled) {
        m_LastOwnByDocKey = vosk::BinaryKey(bytes, keyLength);
        filled = &m_LastOwnByDocKey;
    }
    const vosk::BinaryKey& key = *filled;
    m_pLastByDocKey = filled;
    m_nLastByDocInfoID = docInfoID;
    m_ByDocInfoBatch.Add(m_pIndex->GetImpl().GetDescriptorsByDocInfoID(),
                         m_InsertPoints.descriptorsByDocInfoID,
                         DescriptorsByDocInfoID::ElementKey{docInfoID, key}, key);
    return 1;
}

IndexTermStoragePtr CreateExtFileTermStorage()
{
    return IndexTermStoragePtr(new Holdwell::UnknownImplT<ExtFileTermStorage>());
}

} // namespace KelmarIdxStream
