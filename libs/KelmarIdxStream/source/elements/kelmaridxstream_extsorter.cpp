// The external record sorter: runs by replacement selection, Fibonacci distribution,
// polyphase merge, and the rename that puts the result in place.
#include "kelmaridxstream_extsorter.h"

#include <Laddera_PositionSort.h>

#include <Faulter_Errors.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <platform/syserror.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace KelmarIdxStream {

namespace {

constexpr const char kSourceFile[] = "source\\kelmaridxstream_extsorter";

// Bytes of each file's I/O block. Writes of the file streams are one system call
// each, and reads of 64 KiB or more bypass their read-ahead copy.
constexpr int kBlockBytes = 128 * 1024;

// memcmp's sign for short keys, eight bytes at a time: big-endian words compare as
// their bytes do. Spares the library call that dominates the sort's time.
inline int CompareBytes(const char* a, const char* b, int n)
{
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    }
    if (n >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        if (x != y)
            return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1;
        a += 4;
        b += 4;
        n -= 4;
    }
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b)
            return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
    }
    return 0;
}

} // namespace

// ---- work files ------------------------------------------------------------------------

ExtSorter::tmpFile::tmpFile(const String& folder, int recordSize, int blockBytes)
    : m_pStream(Streams::FileBinaryReadWriteStream::Create()), m_pCore(m_pStream->GetCore()),
      m_pRec(new char[static_cast<std::size_t>(recordSize)]())
{
    m_Block.bytes.reset(new char[static_cast<std::size_t>(blockBytes)]);
    m_Block.capacity = blockBytes;
    m_pStream->CreateTempFile(folder, Streams::amRead | Streams::amWrite, Streams::crCreateAlways,
                              Streams::smShareRead);
    m_Name = m_pCore->FileName();
}

ExtSorter::tmpFile::~tmpFile()
{
    m_pCore->SetIgnoreErrorsOnClose(true);
    m_pCore->Close();
    if (!m_bMoved && !m_Name.IsEmpty() && Pathwise::FileExists(m_Name)) {
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(m_Name, ignored);
    }
}

// ---- construction ----------------------------------------------------------------------

ExtSorter::ExtSorter(const String& inFileName, const String& outFileName, int recordSize, int keyLength,
                     int keyOffset, int nodeCount, int tmpFileCount)
    : m_inFileName(inFileName), m_outFileName(outFileName), m_recordSize(recordSize), m_keyLength(keyLength),
      m_keyOffset(keyOffset), m_tmpFileCount(std::max(tmpFileCount, 3)), m_nodeCount(std::max(nodeCount, 2))
{
    FAULTER_ASSERT(recordSize > 0, kSourceFile, __LINE__);
    FAULTER_ASSERT(keyOffset >= 0 && keyLength >= 0, kSourceFile, __LINE__);
    FAULTER_ASSERT(keyLength <= recordSize - keyOffset, kSourceFile, __LINE__);
    m_pLastKey.reset(new char[static_cast<std::size_t>(std::max(keyLength, 1))]());
    m_InputBlock.capacity = std::max(kBlockBytes, recordSize);
}

void ExtSorter::MakeWorkFiles_(int count)
{
    const String folder = Pathwise::GetFileDir(m_outFileName);
    while (m_files.Count() < count)
        m_files.Add(Holdwell::RefPtr<tmpFile>(new tmpFile(folder, m_recordSize, m_InputBlock.capacity)));
}

// The work files delete themselves with the array.
ExtSorter::~ExtSorter() = default;

// ---- records ---------------------------------------------------------------------------

inline int ExtSorter::CompareKeys(const char* a, const char* b) const
{
    return CompareBytes(a + m_keyOffset, b + m_keyOffset, m_keyLength);
}

inline void ExtSorter::CopyKey(char* to, const char* from) const
{
    std::memcpy(to + m_keyOffset, from + m_keyOffset, static_cast<std::size_t>(m_keyLength));
}

int ExtSorter::DoRead(ReadPurposeEnum, Streams::FileStreamCore& file, char* bytes, int count)
{
    return file.SoftReadBytes(bytes, count);
}

bool ExtSorter::ReadRecord_(ReadPurposeEnum purpose, Streams::FileStreamCore& file, Block& block,
                            char* record, const char* shortReadMessage)
{
    if (block.end - block.begin < m_recordSize) {
        const int kept = block.end - block.begin;
        std::memmove(block.bytes.get(), block.bytes.get() + block.begin, static_cast<std::size_t>(kept));
        block.begin = 0;
        block.end = kept;
        while (block.end < m_recordSize) {
            const int n = DoRead(purpose, file, block.bytes.get() + block.end, block.capacity - block.end);
            if (n <= 0)
                break;
            block.end += n;
        }
        if (block.end < m_recordSize) {
            if (!file.AtEnd())
                Faulter::ThrowException_(shortReadMessage, static_cast<int>(std::strlen(shortReadMessage)));
            // What is left is a fragment, not a record.
            block.begin = block.end = 0;
            return false;
        }
    }
    std::memcpy(record, block.bytes.get() + block.begin, static_cast<std::size_t>(m_recordSize));
    block.begin += m_recordSize;
    return true;
}

void ExtSorter::WriteRecord_(tmpFile& file, const char* record)
{
    Block& block = file.m_Block;
    if (block.capacity - block.end < m_recordSize)
        FlushBlock_(file);
    std::memcpy(block.bytes.get() + block.end, record, static_cast<std::size_t>(m_recordSize));
    block.end += m_recordSize;
}

void ExtSorter::FlushBlock_(tmpFile& file)
{
    Block& block = file.m_Block;
    if (block.end > 0)
        file.m_pCore->WriteBytes(block.bytes.get(), block.end);
    block.begin = block.end = 0;
}

void ExtSorter::Rewind_(tmpFile& file)
{
    if (file.m_bWriting) {
        FlushBlock_(file);
        file.m_bWriting = false;
    }
    file.m_Block.begin = file.m_Block.end = 0;
    file.m_bAtEnd = false;
    file.m_bEndOfRun = false;
    file.m_pCore->SeekByte64(0, Streams::dirBegin);
    if (!ReadRecord_(rpRewind, *file.m_pCore, file.m_Block, file.m_pRec.get(), "ExtSorter IO5")) {
        file.m_bAtEnd = true;
        file.m_bEndOfRun = true;
    }
}

// ---- replacement selection -------------------------------------------------------------

void ExtSorter::SetUpTree_()
{
    const int n = m_nodeCount;
    m_pNodeRecords.reset(new char[static_cast<std::size_t>(n) * static_cast<std::size_t>(m_recordSize)]);
    m_pNodes.reset(new nodeTag[static_cast<std::size_t>(n)]);
    for (int i = 0; i < n; ++i) {
        nodeTag& node = m_pNodes[i];
        node.internal.parent = &m_pNodes[i / 2].internal;
        node.internal.loser = &node.external;
        node.external.parent = &m_pNodes[(n + i) / 2].internal;
        node.external.rec = m_pNodeRecords.get() + static_cast<std::size_t>(i) * m_recordSize;
        node.external.run = 0;
        node.external.valid = false;
    }
    m_pWinner = &m_pNodes[0].external;
    m_bLastKeyValid = false;
    m_InputBlock.bytes.reset(new char[static_cast<std::size_t>(m_InputBlock.capacity)]);
    m_InputBlock.begin = m_InputBlock.end = 0;
    m_pInput = Streams::FileBinaryReadStream::Create(m_inFileName, Streams::amRead, Streams::crOpenExisting,
                                                     Streams::smShareRead | Streams::smShareWrite, true);
}

void ExtSorter::ReplaceWinner_()
{
    nodeTag::External* w = m_pWinner;
    if (!m_bInputAtEnd && ReadRecord_(rpInput, *m_pInput->GetCore(), m_InputBlock, w->rec, "ExtSorter IO4")) {
        w->valid = true;
        if (!m_bLastKeyValid || CompareBytes(w->rec + m_keyOffset, m_pLastKey.get(), m_keyLength) < 0) {
            ++w->run;
            if (w->run > m_maxRun)
                m_maxRun = w->run;
        }
        return;
    }
    if (!m_bInputAtEnd) {
        m_pInput->Close();
        m_bInputAtEnd = true;
    }
    w->valid = false;
    w->run = m_maxRun + 1;
}

const char* ExtSorter::ReadSelected_()
{
    if (!m_pNodes)
        SetUpTree_();
    const nodeTag::Internal* const root = &m_pNodes[0].internal;
    for (;;) {
        ReplaceWinner_();
        nodeTag::External* w = m_pWinner;
        for (nodeTag::Internal* t = w->parent; t != root; t = t->parent) {
            nodeTag::External* l = t->loser;
            if (l->run < w->run ||
                (l->run == w->run && (!l->valid || !w->valid || CompareKeys(l->rec, w->rec) < 0))) {
                t->loser = w;
                w = l;
            }
        }
        m_pWinner = w;
        if (w->run != m_currentRun) {
            if (w->run > m_maxRun) {
                m_pWinner = nullptr;
                m_pNodes.reset();
                m_pNodeRecords.reset();
                m_InputBlock.bytes.reset();
                return nullptr;
            }
            m_currentRun = w->run;
        }
        if (w->run != 0)
            break;
    }
    std::memcpy(m_pLastKey.get(), m_pWinner->rec + m_keyOffset, static_cast<std::size_t>(m_keyLength));
    m_bLastKeyValid = true;
    return m_pWinner->rec;
}

// ---- distribution ----------------------------------------------------------------------

void ExtSorter::BuildRuns_()
{
    const int T = m_tmpFileCount - 1;
    for (int j = 0; j < T; ++j) {
        m_files[j]->m_nFib = 1;
        m_files[j]->m_nDummy = 1;
    }
    m_files[T]->m_nFib = 0;
    m_files[T]->m_nDummy = 0;
    m_level = 1;
    const char* record = ReadSelected_();
    while (record)
        Distribute_(record);
}

// One pass over the input files, each taking at most one run; a pass in which none
// takes one raises the level.
void ExtSorter::Distribute_(const char*& record)
{
    const int P = m_tmpFileCount - 2;
    bool taken = false;
    for (int j = 0; j <= P && record; ++j) {
        tmpFile& file = *m_files[j];
        if (file.m_bValid && CompareKeys(record, file.m_pRec.get()) >= 0) {
            // Continues the file's last run.
        } else if (file.m_nDummy > 0) {
            --file.m_nDummy;
        } else {
            continue;
        }
        taken = true;
        do {
            WriteRecord_(file, record);
            CopyKey(file.m_pRec.get(), record);
            file.m_bValid = true;
            record = ReadSelected_();
        } while (record && CompareKeys(record, file.m_pRec.get()) >= 0);
    }
    if (taken)
        return;
    ++m_level;
    const int t = m_files[0]->m_nFib;
    for (int j = 0; j <= P; ++j) {
        tmpFile& file = *m_files[j];
        const int next = m_files[j + 1]->m_nFib;
        file.m_nDummy = t + next - file.m_nFib;
        file.m_nFib = t + next;
    }
}

// ---- polyphase merge -------------------------------------------------------------------

void ExtSorter::Merge_()
{
    const int T = m_tmpFileCount - 1;
    const int P = T - 1;
    m_pPositions.reset(new tmpFile*[static_cast<std::size_t>(m_tmpFileCount)]);
    for (int j = 0; j <= T; ++j)
        m_pPositions[j] = m_files[j].Get();
    for (int j = 0; j <= P; ++j)
        Rewind_(*m_files[j]);
    for (;;) {
        MergeStep_();
        tmpFile& last = *m_files[P];
        if (!last.m_bAtEnd || last.m_nDummy != 0)
            continue;
        if (--m_level == 0)
            break;
        // File P is used up: emptied, it receives the next level's merges, and the
        // file that received this level's becomes the first input.
        last.m_pCore->SeekByte64(0, Streams::dirBegin);
        last.m_pCore->SetEndOfFile();
        last.m_Block.begin = last.m_Block.end = 0;
        last.m_bWriting = true;
        last.m_bAtEnd = last.m_bEndOfRun = last.m_bValid = false;
        Rewind_(*m_files[T]);
        Holdwell::RefPtr<tmpFile> target = m_files[T];
        for (int j = T; j > 0; --j)
            m_files[j] = m_files[j - 1];
        m_files[0] = target;
        for (int j = 0; j <= T; ++j)
            m_pPositions[j] = m_files[j].Get();
        for (int j = 0; j <= P; ++j) {
            if (!m_files[j]->m_bAtEnd)
                m_files[j]->m_bEndOfRun = false;
        }
    }
    // Every record has reached file T; one left behind would be lost.
    for (int j = 0; j <= P; ++j)
        FAULTER_ASSERT(m_files[j]->m_bAtEnd, kSourceFile, __LINE__);
}

// Merges one run of every input file that counts no dummy run into file T. A file
// that counts one gives up a dummy instead; when no file has a real run to give, file
// T receives a dummy run.
void ExtSorter::MergeStep_()
{
    const int T = m_tmpFileCount - 1;
    const int P = T - 1;
    tmpFile* const* inputs = m_pPositions.get();
    bool runs = false;
    for (int j = 0; j <= P; ++j) {
        if (inputs[j]->m_nDummy == 0 && !inputs[j]->m_bAtEnd)
            runs = true;
    }
    tmpFile& target = *inputs[T];
    if (!runs) {
        for (int j = 0; j <= P; ++j) {
            if (inputs[j]->m_nDummy > 0)
                --inputs[j]->m_nDummy;
        }
        ++target.m_nDummy;
        return;
    }
    for (;;) {
        tmpFile* best = nullptr;
        for (int j = 0; j <= P; ++j) {
            tmpFile* file = inputs[j];
            if (file->m_bEndOfRun || file->m_nDummy != 0)
                continue;
            if (!best || CompareKeys(file->m_pRec.get(), best->m_pRec.get()) < 0)
                best = file;
        }
        if (!best)
            break;
        WriteRecord_(target, best->m_pRec.get());
        std::memcpy(m_pLastKey.get(), best->m_pRec.get() + m_keyOffset,
                    static_cast<std::size_t>(m_keyLength));
        if (!ReadRecord_(rpMerge, *best->m_pCore, best->m_Block, best->m_pRec.get(), "ExtSorter IO7")) {
            best->m_bAtEnd = true;
            best->m_bEndOfRun = true;
        } else if (CompareBytes(best->m_pRec.get() + m_keyOffset, m_pLastKey.get(), m_keyLength) < 0) {
            best->m_bEndOfRun = true;
        }
    }
    for (int j = 0; j <= P; ++j) {
        tmpFile* file = inputs[j];
        if (file->m_nDummy > 0)
            --file->m_nDummy;
        if (!file->m_bAtEnd)
            file->m_bEndOfRun = false;
    }
}

// ---- the result ------------------------------------------------------------------------

void ExtSorter::PutResultInPlace_()
{
    if (!m_pInput.IsNull())
        m_pInput->Close();
    tmpFile& result = *m_files[m_files.Count() - 1];
    if (result.m_bWriting)
        FlushBlock_(result);
    const std::string from = Pathwise::NativePath(result.m_Name);
    const std::string to = Pathwise::NativePath(m_outFileName);
    // The output keeps the permissions of the file it replaces.
    struct stat st
    {};
    if (::stat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(result.m_pCore->Handle(), st.st_mode & 07777);
    // On the disk before its name is: a crash leaves the old file or the new one.
    if (m_bSyncResult)
        result.m_pCore->Flush();
    result.m_pCore->Close();
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        Faulter::ThrowExceptionWithCode(static_cast<int>(platform::WinErrorFromErrno(error)),
                                        "Cannot rename file");
    }
    result.m_bMoved = true;
}

void ExtSorter::Sort()
{
    FAULTER_ASSERT(!m_inFileName.IsEmpty(), kSourceFile, __LINE__);
    FAULTER_ASSERT(!m_outFileName.IsEmpty(), kSourceFile, __LINE__);
    FAULTER_ASSERT(!m_bSorted, kSourceFile, __LINE__);
    m_bSorted = true;
    if (m_pResultRecords)
        m_pResultRecords->clear();
    if (!SortInMemory_()) {
        MakeWorkFiles_(m_tmpFileCount);
        BuildRuns_();
        Merge_();
    }
    if (!m_bResultInMemory)
        PutResultInPlace_();
}

bool ExtSorter::SortInMemory_()
{
    const std::size_t size = static_cast<std::size_t>(m_recordSize);
    // Neither buffer is cleared first: the reads and the copies fill every byte used.
    std::unique_ptr<char[]> read;
    const char* records = m_pInputRecords;
    std::size_t got = m_nInputSize;
    if (!records) {
        if (m_nInMemoryBytes <= 0 || !Pathwise::FileExists(m_inFileName) ||
            static_cast<long long>(Pathwise::GetFileSize(m_inFileName)) > m_nInMemoryBytes)
            return false;
        m_pInput =
            Streams::FileBinaryReadStream::Create(m_inFileName, Streams::amRead, Streams::crOpenExisting,
                                                  Streams::smShareRead | Streams::smShareWrite, true);
        // The whole file in as few reads as the stream gives it; a fragment after the
        // last whole record is no record.
        const auto fileBytes = static_cast<std::size_t>(Pathwise::GetFileSize(m_inFileName));
        read.reset(new char[std::max<std::size_t>(fileBytes, 1)]);
        Streams::FileStreamCore& input = *m_pInput->GetCore();
        got = 0;
        while (got < fileBytes) {
            constexpr std::size_t kMostAtOnce = std::size_t(1) << 30;
            const int n = DoRead(rpInput, input, read.get() + got,
                                 static_cast<int>(std::min(fileBytes - got, kMostAtOnce)));
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got < fileBytes && !input.AtEnd()) {
            const char* const shortRead = "ExtSorter IO4";
            Faulter::ThrowException_(shortRead, static_cast<int>(std::strlen(shortRead)));
        }
        m_pInput->Close();
        records = read.get();
    }
    const std::size_t count = got / size;

    // Key bytes in which every record agrees with the first decide nothing: the keys
    // compare by the others alone, gathered in their order into one short key per
    // record (a section's location key starts every descriptor key, and many fields
    // of a file's records hold one value).
    const std::size_t keyLength = static_cast<std::size_t>(m_keyLength);
    std::vector<unsigned char> differs(keyLength, 0);
    const std::size_t words = keyLength / 8;
    {
        std::vector<std::uint64_t> differ(words, 0);
        const char* first = records + m_keyOffset;
        for (std::size_t i = 1; i < count; ++i) {
            const char* key = records + i * size + m_keyOffset;
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t x, y;
                std::memcpy(&x, key + 8 * w, 8);
                std::memcpy(&y, first + 8 * w, 8);
                differ[w] |= x ^ y;
            }
            for (std::size_t j = 8 * words; j < keyLength; ++j)
                differs[j] |= static_cast<unsigned char>(key[j] ^ first[j]);
        }
        for (std::size_t j = 0; j < 8 * words; ++j)
            differs[j] = static_cast<unsigned char>(differ[j / 8] >> (8 * (j % 8))); // little-endian words
    }
    struct Stretch
    {
        std::size_t at;
        std::size_t length;
    };
    // A few agreeing bytes between two stretches go with them: they decide nothing
    // there either, and one copy costs less than two.
    constexpr std::size_t kJoinedGap = 8;
    std::vector<Stretch> deciding;
    for (std::size_t j = 0; j < keyLength; ++j) {
        if (!differs[j])
            continue;
        if (!deciding.empty() && j - (deciding.back().at + deciding.back().length) <= kJoinedGap)
            deciding.back().length = j + 1 - deciding.back().at;
        else
            deciding.push_back({j, 1});
    }
    std::size_t length = 0;
    for (const Stretch& stretch : deciding)
        length += stretch.length;
    const std::unique_ptr<char[]> keys(new char[std::max<std::size_t>(count * length, 1)]);
    for (std::size_t i = 0; i < count; ++i) {
        const char* key = records + i * size + m_keyOffset;
        char* to = keys.get() + i * length;
        for (const Stretch& stretch : deciding) {
            std::memcpy(to, key + stretch.at, stretch.length);
            to += stretch.length;
        }
    }

    // Each record's first eight of those bytes as one word, most significant first,
    // beside the record's place.
    using Entry = std::pair<std::uint64_t, std::size_t>;
    std::vector<Entry> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char head[8] = {};
        std::memcpy(head, keys.get() + i * length, std::min<std::size_t>(length, 8));
        std::uint64_t word;
        std::memcpy(&word, head, 8);
        order[i] = Entry{__builtin_bswap64(word), i};
    }
    // By the first word, stable, records of one word in the order of their places
    // (by radix where there are many); then each run of records that agree in the
    // first word is checked against the rest of their bytes and sorted by it where it
    // is out of order: records of one key mostly come in the order of their other
    // fields, as they were written. Records that agree in every byte keep their order.
    {
        std::vector<Entry> scratch;
        Laddera::SortByPosition(order, scratch);
    }
    if (length > 8) {
        const char* const rest = keys.get() + 8;
        const int restLength = static_cast<int>(length - 8);
        const auto restOf = [rest, length](const Entry& entry) { return rest + entry.second * length; };
        for (std::size_t i = 0; i < count;) {
            std::size_t j = i + 1;
            bool inOrder = true;
            for (; j < count && order[j].first == order[i].first; ++j)
                inOrder = inOrder && CompareBytes(restOf(order[j - 1]), restOf(order[j]), restLength) <= 0;
            if (!inOrder)
                std::sort(order.begin() + static_cast<std::ptrdiff_t>(i),
                          order.begin() + static_cast<std::ptrdiff_t>(j),
                          [&restOf, restLength](const Entry& a, const Entry& b) {
                              const int c = CompareBytes(restOf(a), restOf(b), restLength);
                              return c != 0 ? c < 0 : a.second < b.second;
                          });
            i = j;
        }
    }
    if (m_pInputRecords) {
        // Each cycle of the order in turn: the record at its first place aside, each
        // place then takes the record that belongs there, the last one the record put
        // aside; a place done points at itself.
        const std::unique_ptr<char[]> aside(new char[size]);
        char* const at = m_pInputRecords;
        for (std::size_t first = 0; first < count; ++first) {
            if (order[first].second == first)
                continue;
            std::memcpy(aside.get(), at + first * size, size);
            for (std::size_t place = first;;) {
                const std::size_t from = order[place].second;
                order[place].second = place;
                if (from == first) {
                    std::memcpy(at + place * size, aside.get(), size);
                    break;
                }
                std::memcpy(at + place * size, at + from * size, size);
                place = from;
            }
        }
        m_bResultInMemory = true;
        return true;
    }
    if (m_pResultRecords) {
        m_pResultRecords->resize(count * size);
        char* to = m_pResultRecords->data();
        for (const Entry& entry : order) {
            std::memcpy(to, records + entry.second * size, size);
            to += size;
        }
        m_bResultInMemory = true;
        return true;
    }
    // The one work file it takes, which is put in place as a merge's result is.
    MakeWorkFiles_(1);
    tmpFile& result = *m_files[0];
    for (const Entry& entry : order)
        WriteRecord_(result, records + entry.second * size);
    return true;
}

} // namespace KelmarIdxStream
