// Node records of a list in a real file are read around its stream: from a
// read-only mapping that follows the file's growth, or with pread.
#include "Laddera_StreamListSupport.h"
#include "Laddera_TestSupport.h"

#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_FileView.h>
#include <Laddera_SkipListT.h>
#include <Laddera_StreamLists.h>
#include <Streams_FileTypedStreams.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using ByID = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using IDList = Laddera::SkipListT<ByID>;

// A file core that counts the reads and seeks made through it and notes its writes
// ("<position>+<count>").
class CountingFileCore : public Streams::FileStreamCore
{
public:
    int m_nReads = 0;
    int m_nSeeks = 0;
    std::vector<std::string> m_Writes;

    int SoftWriteBytes(const char* bytes, int count)
    {
        m_Writes.push_back(std::to_string(PosByte64()) + "+" + std::to_string(count));
        return FileStreamCore::SoftWriteBytes(bytes, count);
    }
    int WriteBytes(const char* bytes, int count)
    {
        m_Writes.push_back(std::to_string(PosByte64()) + "+" + std::to_string(count));
        return FileStreamCore::WriteBytes(bytes, count);
    }

    int SoftReadBytes(char* bytes, int count)
    {
        ++m_nReads;
        return FileStreamCore::SoftReadBytes(bytes, count);
    }
    int ReadBytes(char* bytes, int count)
    {
        ++m_nReads;
        return FileStreamCore::ReadBytes(bytes, count);
    }
    int SeekByte32(int distance, Streams::SeekDir origin)
    {
        ++m_nSeeks;
        return FileStreamCore::SeekByte32(distance, origin);
    }
    long long SeekByte64(long long distance, Streams::SeekDir origin)
    {
        ++m_nSeeks;
        return FileStreamCore::SeekByte64(distance, origin);
    }
};

class CountingFileStream
    : public Streams::StreamClassT<CountingFileStream, CountingFileCore, Streams::IReadStream,
                                   Streams::IWriteStream, Streams::IReadWriteStream,
                                   Streams::IBinaryReadStream, Streams::IBinaryWriteStream,
                                   Streams::IBinaryReadWriteStream>,
      public Streams::FileStreamClassImplT<CountingFileStream>,
      public Streams::FileReadWriteStreamImpl<CountingFileStream>
{
    using CreateMode = Streams::CreateMode;
    STREAMS_FILE_CLASS_MEMBERS(CountingFileStream)
};

Holdwell::CoPtr<CountingFileStream> OpenFile(const std::string& path)
{
    const Textura::StringT<char16_t> name(std::u16string(path.begin(), path.end()).c_str());
    return CountingFileStream::Create(name, Streams::amRead | Streams::amWrite, Streams::crOpenAlways, 0,
                                      true);
}

Holdwell::CoPtr<Streams::IBinaryReadWriteStream> Interface(const Holdwell::CoPtr<CountingFileStream>& s)
{
    return Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(s);
}

vosk::BinaryKey Value(int id)
{
    const std::string text =
        "value " + std::to_string(id) + std::string(static_cast<std::size_t>(id % 7), '*');
    return vosk::BinaryKey(text.data(), static_cast<int>(text.size()));
}

void Fill(IDList& list, int from, int to)
{
    Laddera::TransactionT<ByID> t(&list);
    for (int id = from; id <= to; ++id)
        list.Insert(id, Value(id));
    t.Commit();
}

// A list file with the IDs from `from` to `to`, its list gone.
void WriteList(const std::string& path, int from, int to)
{
    ByID traits;
    IDList list(&traits);
    list.SetStream(Interface(OpenFile(path)));
    Fill(list, from, to);
}

TEST(StreamListFileView, PagesOfAMappedFileReadAsTheStreamReadsThem)
{
    // Pages of a list in a file are read from its mapping, without a read of the
    // stream; what they hold, and the refusal of a page whose count does not fit the
    // file, are what the same bytes read through a stream in memory give.
    using Storage = ZEPT::StreamListStorageT<LadderaTest::DocPointer, LadderaTest::SignTraits>;
    using List = ZEPT::StreamListT<LadderaTest::DocPointer, LadderaTest::SignTraits>;
    using Update = ZEPT::StreamListUpdateT<LadderaTest::DocPointer, LadderaTest::SignTraits>;
    using Iterator = ZEPT::StreamListIteratorT<LadderaTest::DocPointer, LadderaTest::SignTraits>;
    const KelmarTest::TemporaryFolder folder("laddera-pages");
    const std::string path = folder.Path("pages").string();
    long long first = -1;
    long long last = -1;
    int count = 0;
    {
        LadderaTest::SignTraits traits;
        Storage storage(&traits);
        storage.Attach(Interface(OpenFile(path)));
        List list(&storage);
        for (int from = 0; from < 3000; from += 700) {
            Update update(&list, "test", __LINE__);
            for (int i = from; i < std::min(from + 700, 3000); ++i)
                update.Add({i, -i});
        }
        first = list.GetFirstPage();
        last = list.GetLastPage();
        count = list.GetCount();
    }
    const auto bytesOf = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Both ways; the documents read, or the refusal.
    const auto read = [&](const Holdwell::CoPtr<Streams::IBinaryReadWriteStream>& stream) {
        LadderaTest::SignTraits traits;
        Storage storage(&traits);
        storage.Attach(stream);
        List list(&storage);
        list.Restore(count, first, last);
        std::string shown;
        try {
            for (Iterator it(&list, false); !it.AtEnd(); it.Next())
                shown += std::to_string(it.cref_At().doc) + "/" + std::to_string(it.cref_At().pos) + " ";
            for (Iterator it(&list, true); !it.AtEnd(); it.Prev())
                shown += std::to_string(it.cref_At().doc) + " ";
        } catch (const Faulter::InformativeException& e) {
            shown += e.what();
        }
        return shown;
    };
    const auto inMemory = [&] {
        LadderaTest::Backing backing;
        backing.Bytes() = bytesOf();
        return read(backing.Interface());
    };
    const std::string expected = inMemory();
    EXPECT_NE(std::string::npos, expected.find("0/0 1/-1 "));
    EXPECT_NE(std::string::npos, expected.find("2999/-2999 2999 2998 "));
    // The stream reads the storage's header alone.
    auto header = OpenFile(path);
    {
        LadderaTest::SignTraits traits;
        Storage storage(&traits);
        storage.Attach(Interface(header));
    }
    auto stream = OpenFile(path);
    EXPECT_EQ(expected, read(Interface(stream)));
    EXPECT_EQ(header->GetCore()->m_nReads, stream->GetCore()->m_nReads);
    // The last page's count past the file's end.
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(last + 16);
        const std::int32_t tooMany = 5000;
        file.write(reinterpret_cast<const char*>(&tooMany), 4);
    }
    const std::string refused = inMemory();
    EXPECT_NE(std::string::npos, refused.find("more than the file holds"));
    EXPECT_EQ(refused, read(Interface(OpenFile(path))));
}

TEST(SkipListFileView, LookupsAndScansOfAMappedFileMakeNoStreamReads)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    WriteList(path, 1, 3000);
    auto stream = OpenFile(path);
    ByID traits;
    IDList list(&traits);
    list.SetReadCacheSize(10);
    list.SetStream(Interface(stream));
    CountingFileCore& core = *stream->GetCore();
    core.m_nReads = 0;
    core.m_nSeeks = 0;
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        const int id = static_cast<int>(random() % 3000) + 1;
        vosk::BinaryKey found;
        ASSERT_TRUE(list.FindElement(id, found));
        EXPECT_EQ(Value(id), found);
    }
    std::vector<vosk::BinaryKey> all;
    list.GetFirst().GetAll(all);
    ASSERT_EQ(3000u, all.size());
    EXPECT_EQ(Value(2999), all[2998]);
    EXPECT_EQ(0, core.m_nReads);
    EXPECT_EQ(0, core.m_nSeeks);
    // Bulk reads stop where a walk node by node would.
    Laddera::CompareAdapter<ByID, std::int32_t> at100(100);
    Laddera::CursorT<ByID> c = list.GetFirst();
    c.Seek(at100);
    c.GetAll(all, 50);
    ASSERT_EQ(50u, all.size());
    EXPECT_EQ(Value(100), all.front());
    EXPECT_EQ(Value(149), all.back());
    EXPECT_EQ(Value(150), c.GetElement());
    c.GetAllBackward(all, 10);
    ASSERT_EQ(10u, all.size());
    EXPECT_EQ(Value(141), all.back());
    EXPECT_EQ(Value(140), c.GetElement());
    c.GetAllBackward(all);
    EXPECT_EQ(140u, all.size());
    EXPECT_TRUE(c.AtHead());
    c.MoveLast();
    c.MovePrev(2);
    c.GetAll(all);
    EXPECT_EQ((std::vector<vosk::BinaryKey>{Value(2998), Value(2999), Value(3000)}), all);
    EXPECT_TRUE(c.AtTail());
}

// Nodes read from the mapping leave their content in the file: a transaction that
// only relinks them writes their records' bytes back unchanged, and a node still
// held when the list takes another file keeps the element it had.
TEST(SkipListFileView, NodesLeaveTheirContentInTheFileUntilItIsAsked)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    ByID traits;
    IDList list(&traits);
    list.SetStream(Interface(OpenFile(path)));
    {
        Laddera::TransactionT<ByID> t(&list);
        for (int id = 2; id <= 400; id += 2)
            list.Insert(id, Value(id));
        t.Commit();
    }
    list.SetStream(Interface(OpenFile(path)));
    IDList::NodeRef held;
    ASSERT_TRUE(list.FindNode(100, held));
    EXPECT_TRUE(held->IsContentInFile_());
    {
        Laddera::TransactionT<ByID> t(&list);
        for (int id = 1; id <= 399; id += 2)
            list.Insert(id, Value(id));
        // A neighbour whose element changes while it is queued.
        list.Insert(200, Value(7));
        t.Commit();
    }
    EXPECT_TRUE(held->IsContentInFile_());
    for (const bool reopen : {false, true}) {
        if (reopen)
            list.SetStream(Interface(OpenFile(path)));
        std::vector<vosk::BinaryKey> all;
        list.GetFirst().GetAll(all);
        ASSERT_EQ(400u, all.size());
        for (int id = 1; id <= 400; ++id)
            ASSERT_EQ(id == 200 ? Value(7) : Value(id), all[static_cast<std::size_t>(id - 1)]) << id;
        EXPECT_TRUE(list.IsConsistent());
    }
    // The held node comes from the file before the last SetStream; another file
    // holds other records where it was read.
    const std::string other = folder.Path("other").string();
    {
        ByID otherTraits;
        IDList writer(&otherTraits);
        writer.SetStream(Interface(OpenFile(other)));
        Fill(writer, 1000, 1400);
    }
    ASSERT_TRUE(list.FindNode(100, held));
    ASSERT_TRUE(held->IsContentInFile_());
    // The read cache counts a content left in the file as decoded.
    const int cacheBytes = held->GetMemoryBytes_();
    list.SetStream(Interface(OpenFile(other)));
    EXPECT_FALSE(held->IsContentInFile_());
    EXPECT_EQ(Value(100), held->GetElement());
    EXPECT_EQ(cacheBytes, held->GetMemoryBytes_());
}

TEST(SkipListFileView, AFileThatGrowsIsMappedAnewAndReadWhole)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    ByID traits;
    IDList list(&traits);
    list.SetReadCacheSize(0);
    list.SetStream(Interface(OpenFile(path)));
    Fill(list, 1, 100);
    // A second list on the same file grows it under the first one's mapping.
    {
        ByID otherTraits;
        IDList other(&otherTraits);
        other.SetStream(Interface(OpenFile(path)));
        vosk::BinaryKey found;
        EXPECT_TRUE(other.FindElement(50, found));
        Fill(other, 101, 2000);
    }
    list.SetStream(Interface(OpenFile(path)));
    for (int id = 1; id <= 2000; id += 37) {
        vosk::BinaryKey found;
        ASSERT_TRUE(list.FindElement(id, found)) << id;
        EXPECT_EQ(Value(id), found);
    }
    // The list's own commits grow it as well, inside the address space the mapping
    // reserved: it is not mapped anew.
    const int maps = list.GetFileMapCount_();
    EXPECT_EQ(1, maps);
    Fill(list, 2001, 4000);
    std::vector<vosk::BinaryKey> all;
    list.GetFirst().GetAll(all);
    ASSERT_EQ(4000u, all.size());
    EXPECT_EQ(Value(4000), all.back());
    EXPECT_EQ(maps, list.GetFileMapCount_());
    // As the list grows past four times the bound, the levels kept in memory rise:
    // their number stays bounded.
    int last = 4000;
    for (; last < 4 * IDList::kUpperNodes; last += 2000)
        Fill(list, last + 1, last + 2000);
    EXPECT_LE(list.GetUpperNodeCount(), 2 * IDList::kUpperNodes);
    EXPECT_GT(list.GetUpperNodeCount(), 0);
    for (int id = 1; id <= last; id += 101) {
        vosk::BinaryKey found;
        ASSERT_TRUE(list.FindElement(id, found)) << id;
        EXPECT_EQ(Value(id), found);
    }
    list.GetFirst().GetAll(all);
    EXPECT_EQ(static_cast<std::size_t>(last), all.size());
}

// One writer commits batches while readers look up what was committed: every
// committed element is found, whole.
TEST(SkipListFileView, ConcurrencyReadersFindEveryCommittedElementWhileTheFileGrows)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    ByID traits;
    IDList list(&traits);
    list.SetReadCacheSize(20);
    list.SetStream(Interface(OpenFile(folder.Path("list").string())));
    std::atomic<int> committed{0};
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        std::mt19937 random(11);
        for (int batch = 0; batch < 40; ++batch) {
            const int from = committed.load() + 1;
            Fill(list, from, from + 49 + static_cast<int>(random() % 50));
            committed = from + 49;
        }
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            std::mt19937 random(static_cast<unsigned>(r));
            while (!done.load()) {
                const int top = committed.load();
                if (top == 0)
                    continue;
                const int id = static_cast<int>(random() % static_cast<unsigned>(top)) + 1;
                vosk::BinaryKey found;
                if (!list.FindElement(id, found) || !(found == Value(id)))
                    ++failures;
            }
        });
    }
    writer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(0, failures.load());
}

// Walking mapped records checks them as reading nodes does.
TEST(SkipListFileView, ABulkReadOfADamagedFileRaises)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    {
        ByID traits;
        IDList list(&traits);
        list.SetStream(Interface(OpenFile(path)));
        // Level 1 everywhere, so that every record has the smallest size.
        list.SetLevelSource([] { return std::int32_t{2147483647}; });
        Fill(list, 1, 5);
    }
    const std::string file = KelmarTest::ReadFile(path);
    // ID k's record is at 901 + 256 (k - 1); "value 3***" puts its links 26 bytes in.
    const long long third = 901 + 512;
    const std::string record = "Skip list file is corrupt: the record at position ";
    const struct
    {
        long long at;
        std::string bytes;
        std::string error;
    } cases[] = {
        {third + 26, LadderaTest::Le64(901), record + "1413 leads back into the chain of nodes."},
        {third + 26, LadderaTest::Le64(1 << 30), record + "1413 links to a position outside the list."},
        {third + 4, LadderaTest::Hex("00 00 00 00"), record + "1413 gives a level outside 1 to 27."},
        {third, LadderaTest::Hex("FF 00 00 00"),
         record + "1413 holds fields that do not add up to its size."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::string damaged = file;
        damaged.replace(static_cast<std::size_t>(c.at), c.bytes.size(), c.bytes);
        KelmarTest::WriteFile(path, damaged);
        ByID traits;
        IDList list(&traits);
        list.SetStream(Interface(OpenFile(path)));
        std::vector<vosk::BinaryKey> all;
        EXPECT_EQ(c.error, KelmarTest::RaisedText([&] { list.GetFirst().GetAll(all); }));
    }
}

// Bulk reads fetch the records ahead of the walk along the upper links; what they
// return is what a walk node by node returns, also where those links lead astray.
TEST(SkipListFileView, BulkReadsReadAheadAndReturnWhatAWalkNodeByNodeReturns)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    constexpr int kCount = 5000;
    {
        ByID traits;
        IDList list(&traits);
        list.SetStream(Interface(OpenFile(path)));
        std::mt19937 levels(11);
        list.SetLevelSource([&levels] { return static_cast<std::int32_t>(levels() >> 1); });
        std::vector<int> ids(kCount);
        for (int i = 0; i < kCount; ++i)
            ids[static_cast<std::size_t>(i)] = i + 1;
        std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
        Laddera::TransactionT<ByID> t(&list);
        for (int id : ids)
            list.Insert(id, Value(id));
        t.Commit();
    }
    const auto expect = [](int from, int to) {
        std::vector<vosk::BinaryKey> values;
        for (int id = from; from <= to ? id <= to : id >= to; id += from <= to ? 1 : -1)
            values.push_back(Value(id));
        return values;
    };
    const auto check = [&](const std::string& name) {
        SCOPED_TRACE(name);
        ByID traits;
        IDList list(&traits);
        list.SetStream(Interface(OpenFile(path)));
        // The file is small enough to stay in the processor's caches: only asked to,
        // the walks read ahead.
        std::vector<vosk::BinaryKey> all;
        list.GetFirst().GetAll(all);
        EXPECT_EQ(0, list.GetReadAheadCount_());
        list.SetReadAheadFileBytes_(0);
        list.GetFirst().GetAll(all);
        EXPECT_TRUE(expect(1, kCount) == all);
        list.GetLast().GetAllBackward(all);
        EXPECT_TRUE(expect(kCount, 1) == all);
        if (name == "sound") {
            EXPECT_EQ(2 * kCount - 2, list.GetReadAheadCount_());
        }
        // From the first element: counts below, at and past a read-ahead's batch, and
        // past the end.
        for (int count : {15, 16, 17, 100, 511, 512, 513, 3000, kCount + 10}) {
            SCOPED_TRACE(count);
            Laddera::CursorT<ByID> c = list.GetFirst();
            c.GetAll(all, count);
            EXPECT_TRUE(expect(1, std::min(count, kCount)) == all);
            c = list.GetLast();
            c.GetAllBackward(all, count);
            EXPECT_TRUE(expect(kCount, std::max(kCount - count + 1, 1)) == all);
        }
    };
    check("sound");
    // Every upper link of every data record made to name some other data record: the
    // walk reads level 0 only.
    std::string file = KelmarTest::ReadFile(path);
    std::vector<long long> positions;
    for (long long at = 901; at + 8 <= static_cast<long long>(file.size());) {
        positions.push_back(at);
        std::int32_t size;
        std::memcpy(&size, file.data() + at, 4);
        at += std::max(size, 256);
    }
    ASSERT_EQ(static_cast<std::size_t>(kCount), positions.size());
    std::mt19937 random(17);
    for (long long at : positions) {
        std::int32_t size;
        std::int32_t level;
        std::memcpy(&size, file.data() + at, 4);
        std::memcpy(&level, file.data() + at + 4, 4);
        const long long links = at + size - 16LL * level;
        for (int i = 1; i < level; ++i)
            for (long long link : {links + 8LL * i, links + 8LL * (level + i)}) {
                long long other = positions[random() % positions.size()];
                if (other == at)
                    other = positions[0] == at ? positions[1] : positions[0];
                file.replace(static_cast<std::size_t>(link), 8, LadderaTest::Le64(other));
            }
    }
    KelmarTest::WriteFile(path, file);
    check("upper links astray");
}

// Growth inside the reserved address space is read on in place; a file that outgrows
// it is mapped anew; bytes past the file's end are never handed out.
TEST(SkipListFileView, TheMappingReservesRoomToGrowInto)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    KelmarTest::WriteFile(folder.Path("bytes"), "0123456789");
    auto stream = OpenFile(folder.Path("bytes").string());
    const int fd = stream->GetCore()->Handle();
    Laddera::FileView view;
    view.Attach(fd);
    EXPECT_EQ(std::string("3456"), std::string(view.Bytes(3, 4), 4));
    EXPECT_EQ(nullptr, view.Bytes(9, 2));
    ASSERT_EQ(3, ::pwrite(fd, "abc", 3, 10));
    EXPECT_EQ(std::string("9abc"), std::string(view.Bytes(9, 4), 4));
    EXPECT_EQ(1, view.GetMapCount());
    const long long big = 65LL << 20;
    ASSERT_EQ(0, ::ftruncate(fd, big));
    ASSERT_EQ(1, ::pwrite(fd, "z", 1, big - 1));
    EXPECT_EQ('z', *view.Bytes(big - 1, 1));
    EXPECT_EQ(2, view.GetMapCount());
    EXPECT_EQ(std::string("9abc"), std::string(view.Bytes(9, 4), 4));
    EXPECT_EQ(nullptr, view.Bytes(big, 1));
}

// A commit writes the records it changed in runs: records close together go out in
// one write with the unchanged bytes between them, records far apart in two.
TEST(SkipListFileView, ACommitWritesNearbyRecordsAsOneRun)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    auto stream = OpenFile(path);
    ByID traits;
    IDList list(&traits);
    list.SetStream(Interface(stream));
    // Level 1 everywhere: ID k's record lies at 901 + 256 (k - 1).
    list.SetLevelSource([] { return std::int32_t{2147483647}; });
    Fill(list, 1, 20);
    const std::string before = KelmarTest::ReadFile(path);
    const auto at = [](int id) { return std::to_string(901 + 256 * (id - 1)); };
    const struct
    {
        std::vector<int> ids;
        std::vector<std::string> writes;
    } cases[] = {
        {{5, 7}, {at(5) + "+768"}},
        {{5, 19}, {at(5) + "+3840"}},
        {{1, 20}, {at(1) + "+256", at(20) + "+256"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writes.front());
        Laddera::TransactionT<ByID> t(&list);
        for (int id : c.ids) {
            const std::string text = "VALUE " + std::to_string(id) + std::string(id % 7, '*');
            list.Insert(id, vosk::BinaryKey(text.data(), static_cast<int>(text.size())));
        }
        stream->GetCore()->m_Writes.clear();
        t.Commit();
        std::vector<std::string> records;
        for (const std::string& w : stream->GetCore()->m_Writes)
            if (std::stoll(w) >= 901)
                records.push_back(w);
        EXPECT_EQ(c.writes, records);
        for (int id : c.ids) {
            list.Insert(id, Value(id));
        }
    }
    // Put back as they were, the records are the bytes they were: the gaps too.
    const std::string after = KelmarTest::ReadFile(path);
    EXPECT_EQ(before.substr(901), after.substr(901));
    std::vector<vosk::BinaryKey> all;
    list.GetFirst().GetAll(all);
    ASSERT_EQ(20u, all.size());
    EXPECT_EQ(Value(7), all[6]);
}

// Inside a transaction searches read the mapped records of the nodes it did not
// change and the changed nodes themselves: they see every change made so far, and
// after a rollback the file as it was.
TEST(SkipListFileView, SearchesInsideATransactionSeeItsChanges)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    ByID traits;
    IDList list(&traits);
    list.SetReadCacheSize(50);
    list.SetStream(Interface(OpenFile(folder.Path("list").string())));
    Laddera::LevelRandom levels(9);
    list.SetLevelSource([&levels] { return levels(); });
    std::map<int, vosk::BinaryKey> model;
    {
        Laddera::TransactionT<ByID> t(&list);
        for (int id = 2; id <= 6000; id += 2) {
            list.Insert(id, Value(id));
            model[id] = Value(id);
        }
        t.Commit();
    }
    std::mt19937 random(17);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::map<int, vosk::BinaryKey> changed = model;
        Laddera::TransactionT<ByID> t(&list);
        // Random changes and look-ups of IDs up to `bound`.
        const auto steps = [&](int count, int bound) {
            for (int step = 0; step < count; ++step) {
                const int id = static_cast<int>(random() % static_cast<unsigned>(bound)) + 1;
                const int op = static_cast<int>(random() % 4);
                if (op == 0) {
                    const vosk::BinaryKey value = Value(id + round);
                    list.Insert(id, value);
                    changed[id] = value;
                } else if (op == 1) {
                    EXPECT_EQ(changed.erase(id) == 1, list.Remove(id));
                } else {
                    vosk::BinaryKey found;
                    const auto it = changed.find(id);
                    ASSERT_EQ(it != changed.end(), list.FindElement(id, found)) << id;
                    if (it != changed.end()) {
                        EXPECT_EQ(it->second, found);
                    }
                    auto c = list.GetRangeFirst(id);
                    EXPECT_EQ(it != changed.end(), c.IsInRange());
                }
            }
        };
        steps(600, 6100);
        // Elements above the last laid out as records alone, then changed and found
        // among the others: from the records until a change makes nodes of them.
        const int last = changed.empty() ? 0 : changed.rbegin()->first;
        std::vector<int> keys;
        std::vector<vosk::BinaryKey> values;
        for (int id = last + 1; id <= last + 300; id += 3) {
            keys.push_back(id);
            values.push_back(Value(id + round));
            changed[id] = values.back();
        }
        IDList::InsertPoint point;
        list.AppendMovedRecords(&point, keys.data(), values.data(), static_cast<int>(keys.size()));
        point.Clear();
        for (int id = last + 1; id <= last + 300; ++id) {
            vosk::BinaryKey found;
            const auto it = changed.find(id);
            ASSERT_EQ(it != changed.end(), list.FindElement(id, found)) << id;
            if (it != changed.end()) {
                EXPECT_EQ(it->second, found);
            }
        }
        steps(300, last + 300);
        if (round % 2 == 0) {
            t.Commit();
            model = changed;
        } else {
            t.Rollback();
        }
        list.CheckInvariants("round");
        std::vector<vosk::BinaryKey> all;
        list.GetFirst().GetAll(all);
        ASSERT_EQ(model.size(), all.size());
        auto it = model.begin();
        for (const vosk::BinaryKey& value : all)
            EXPECT_EQ((it++)->second, value);
    }
}

// Batched look-ups (FindElements), each search going on from where the one before
// ended, find what one FindElement per key finds: keys present and absent, below the
// first and above the last, repeated, out of order, and inside a transaction that
// inserted, removed and appended records, and after its rollback.
TEST(SkipListFileView, BatchedLookUpsFindWhatSingleLookUpsFind)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    ByID traits;
    IDList list(&traits);
    list.SetReadCacheSize(50);
    list.SetStream(Interface(OpenFile(folder.Path("list").string())));
    Laddera::LevelRandom levels(5);
    list.SetLevelSource([&levels] { return levels(); });
    {
        Laddera::TransactionT<ByID> t(&list);
        for (int id = 2; id <= 6000; id += 2)
            list.Insert(id, Value(id));
        t.Commit();
    }
    const auto run = [](int from, int to, int step) {
        std::vector<int> keys;
        for (int id = from; id <= to; id += step)
            keys.push_back(id);
        return keys;
    };
    // Where keys lie close together, most searches go on from the one before; the
    // others cross a stretch of the levels kept in memory and start over.
    struct Batch
    {
        const char* name;
        std::vector<int> keys;
        bool close;
    };
    const std::vector<Batch> batches = {
        {"present, one after the other", run(2, 800, 2), true},
        {"present and absent", run(1, 801, 1), true},
        {"far apart", run(2, 6000, 599), false},
        {"ends", {-5, 0, 1, 2, 3, 5998, 5999, 6000, 6001, 9000}, false},
        {"repeated", {10, 10, 10, 11, 11, 12, 12, 6000, 6000, 6001, 6001}, false},
        {"out of order", {600, 300, 300, 2, 6000, 5, 4, 3, 2, 1, 4000, 3998}, false},
        {"one", {42}, false},
        {"none", {}, false},
        {"all", run(-2, 6400, 1), true},
    };
    // Every batch, each key compared with FindElement.
    const auto check = [&](const char* where) {
        for (const Batch& batch : batches) {
            SCOPED_TRACE(std::string(where) + ": " + batch.name);
            const std::size_t n = batch.keys.size();
            std::vector<vosk::BinaryKey> elements(n);
            const std::unique_ptr<bool[]> found(new bool[n + 1]);
            const long long resumedBefore = list.GetResumedSearchCount_();
            list.FindElements(batch.keys.data(), n, elements.data(), found.get());
            const long long resumed = list.GetResumedSearchCount_() - resumedBefore;
            for (std::size_t i = 0; i < n; ++i) {
                vosk::BinaryKey single;
                const bool expected = list.FindElement(batch.keys[i], single);
                ASSERT_EQ(expected, found[i]) << batch.keys[i];
                EXPECT_EQ(single, elements[i]) << batch.keys[i];
            }
            if (batch.close) {
                EXPECT_GT(2 * resumed, static_cast<long long>(n));
            }
        }
    };
    check("committed");
    std::mt19937 random(23);
    for (int round = 0; round < 2; ++round) {
        Laddera::TransactionT<ByID> t(&list);
        for (int step = 0; step < 800; ++step) {
            const int id = static_cast<int>(random() % 6100) + 1;
            if (random() % 2 == 0)
                list.Insert(id, Value(id + 1));
            else
                list.Remove(id);
        }
        std::vector<int> keys;
        std::vector<vosk::BinaryKey> values;
        for (int id = 6101; id <= 6400; id += 3) {
            keys.push_back(id);
            values.push_back(Value(id));
        }
        IDList::InsertPoint point;
        list.AppendMovedRecords(&point, keys.data(), values.data(), static_cast<int>(keys.size()));
        point.Clear();
        check("in the transaction");
        if (round == 0) {
            t.Rollback();
            check("after the rollback");
        } else {
            t.Commit();
            check("after the commit");
        }
    }
}

// Searches of a mapped file read the records they pass in place; on a damaged record
// they leave it to the search over nodes, so that a file and the same bytes in memory
// give the same answer or the same error.
// The bytes of a damaged file read two ways: by a list over the file, which reads
// the mapping, and by one over the same bytes in memory, which reads nodes only.
struct DamagedLists
{
    DamagedLists(const std::string& path, const std::string& bytes) : memory(bytes)
    {
        KelmarTest::WriteFile(path, bytes);
        mapped.SetStream(Interface(OpenFile(path)));
        nodes.SetStream(memory.Interface());
    }
    ByID traits;
    IDList mapped{&traits};
    LadderaTest::Backing memory;
    IDList nodes{&traits};
};

TEST(SkipListFileView, SearchesOfADamagedFileRaiseAsSearchesOverNodesDo)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    {
        ByID traits;
        IDList list(&traits);
        list.SetStream(Interface(OpenFile(path)));
        // Level 1 everywhere, so that a search for 5 passes the records of 1 to 4.
        list.SetLevelSource([] { return std::int32_t{2147483647}; });
        Fill(list, 1, 6);
    }
    const std::string file = KelmarTest::ReadFile(path);
    // ID k's record is at 901 + 256 (k - 1); "value 3***" puts its links 26 bytes in.
    const long long third = 901 + 512;
    const std::string record = "Skip list file is corrupt: the record at position ";
    const struct
    {
        long long at;
        std::string bytes;
        std::string error; // "" for none
    } cases[] = {
        {third + 26, LadderaTest::Le64(901), record + "901 leads back into the chain of nodes."},
        {third + 26, LadderaTest::Le64(1 << 30), record + "1413 links to a position outside the list."},
        {third + 26, LadderaTest::Le64(21), record + "1413 links to the wrong end of the list."},
        {third + 34, LadderaTest::Le64(5000), record + "1413 links to a position outside the list."},
        {third + 4, LadderaTest::Hex("00 00 00 00"), record + "1413 gives a level outside 1 to 27."},
        {third + 4, LadderaTest::Hex("02 00 00 00"),
         "Streams::operator >> <Base> failed to read [sint64] from stream - data format is not valid"},
        {third, LadderaTest::Hex("FF 00 00 00"),
         record + "1413 holds fields that do not add up to its size."},
        {third + 8, LadderaTest::Hex("64 00 00 00"), ""}, // an ID out of order: not found
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::string damaged = file;
        damaged.replace(static_cast<std::size_t>(c.at), c.bytes.size(), c.bytes);
        DamagedLists lists(path, damaged);
        IDList& mapped = lists.mapped;
        IDList& nodes = lists.nodes;
        const auto lookUp = [](IDList& list) {
            return [&list] {
                vosk::BinaryKey found;
                if (!list.FindElement(5, found))
                    Faulter::ThrowException("not found");
            };
        };
        const auto seekLast = [](IDList& list) {
            return [&list] {
                auto c = list.GetRangeLast(std::int32_t{2});
                if (!c.IsInRange())
                    Faulter::ThrowException("not found");
            };
        };
        const std::string expected = c.error.empty() ? "not found" : c.error;
        EXPECT_EQ(expected, KelmarTest::RaisedTextOr(lookUp(mapped), "found"));
        EXPECT_EQ(expected, KelmarTest::RaisedTextOr(lookUp(nodes), "found"));
        // Backwards from the tail a search for 2 passes 6 to 3.
        EXPECT_EQ(KelmarTest::RaisedTextOr(seekLast(nodes), "found"),
                  KelmarTest::RaisedTextOr(seekLast(mapped), "found"));
    }
    // A search over the mapping reads the keys and links of the records it passes,
    // not their contents: damage there shows where the record is landed on or read.
    std::string damaged = file;
    damaged.replace(third + 12, 4, LadderaTest::Hex("FF FF FF 7F"));
    KelmarTest::WriteFile(path, damaged);
    ByID traits;
    IDList mapped(&traits);
    mapped.SetStream(Interface(OpenFile(path)));
    vosk::BinaryKey found;
    EXPECT_TRUE(mapped.FindElement(5, found));
    EXPECT_EQ(Value(5), found);
    const std::string unreadable =
        "Streams::operator >> <Base> failed to read [StringA] from stream - data format is not valid";
    EXPECT_EQ(unreadable, KelmarTest::RaisedText([&] { mapped.FindElement(3, found); }));
}

// An insertion next to a damaged sentinel raises the corrupt-file error, over the
// mapping as over nodes, and changes nothing.
TEST(SkipListFileView, InsertionsNextToADamagedSentinelRaise)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    const std::string path = folder.Path("list").string();
    WriteList(path, 1, 6);
    std::string damaged = KelmarTest::ReadFile(path);
    // The tail (at 461) names no record before it on level 0.
    damaged.replace(461 + 8 + 216, 8, LadderaTest::Le64(-1));
    const std::string error = "Skip list file is corrupt: the record at position 461 links to no record.";
    DamagedLists lists(path, damaged);
    for (IDList* list : {&lists.mapped, &lists.nodes}) {
        EXPECT_EQ(error, KelmarTest::RaisedText([&] { list->Insert(7, Value(7)); }));
        EXPECT_EQ(6, list->GetCount());
    }
    EXPECT_EQ(damaged, KelmarTest::ReadFile(path));
}

TEST(SkipListFileView, AFileThatCannotBeMappedIsReadWithPread)
{
    const KelmarTest::TemporaryFolder folder("laddera-view");
    KelmarTest::WriteFile(folder.Path("bytes"), "0123456789");
    auto stream = OpenFile(folder.Path("bytes").string());
    Laddera::FileView view;
    view.Attach(stream->GetCore()->Handle());
    EXPECT_EQ(std::string("3456"), std::string(view.Bytes(3, 4), 4));
    EXPECT_EQ(nullptr, view.Bytes(8, 4));
    char bytes[8] = {};
    EXPECT_EQ(3, view.ReadAt(7, bytes, 8));
    EXPECT_EQ(std::string("789"), std::string(bytes, 3));
    // A pipe has no pages to map: only pread is left, and it answers nothing.
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    view.Attach(fds[0]);
    EXPECT_EQ(nullptr, view.Bytes(0, 1));
    EXPECT_FALSE(view.CanMap());
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

// clang-format off
PLATFORM_DEFINE_UUID(CountingFileStream, 0x3F6A2D19, 0x84C1, 0x4E7B, 0xA2, 0x5D, 0x19, 0xE0, 0x6B, 0x34, 0xC8, 0x72);
// clang-format on
