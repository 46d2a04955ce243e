// A commit killed at any one of its writes (the write torn in half) leaves a file
// that reopens as the old state, as the new state, or flagged inconsistent: never
// one that reads as consistent and is not. The same holds for the stream lists'
// updates, removals and commits.
#include "Laddera_StreamListSupport.h"
#include "Laddera_TestSupport.h"

#include <kelmar/testing/Files.h>

#include <Laddera_SkipListT.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LadderaTest;
using List = Laddera::SkipListT<TestTraits>;

// A file core over a descriptor. Write number `m_nExitAtWrite` writes half of its
// bytes and ends the process, as a crash in the middle of it would.
class FdCore
{
public:
    int m_hFile = -1;
    long long m_nPos = 0;
    int m_nWrites = 0;
    // Zero means never: m_nWrites is raised before it is compared, so the first value it can match
    // is 1.
    int m_nExitAtWrite = 0;

    long long Size() const
    {
        struct stat st;
        return ::fstat(m_hFile, &st) == 0 ? st.st_size : 0;
    }
    bool AtEnd() const { return m_nPos >= Size(); }
    int PosByte32() const { return static_cast<int>(m_nPos); }
    long long PosByte64() const { return m_nPos; }
    int SeekByte32(int offset, Streams::SeekDir origin)
    {
        return static_cast<int>(SeekByte64(offset, origin));
    }
    long long SeekByte64(long long offset, Streams::SeekDir origin)
    {
        m_nPos = (origin == Streams::dirBegin ? 0 : origin == Streams::dirCur ? m_nPos : Size()) + offset;
        return m_nPos;
    }
    int SoftReadBytes(char* bytes, int count)
    {
        // pread takes its offset from m_nPos and leaves the descriptor's own position alone, so
        // m_nPos is the one position that counts. A failed read gives -1, which is passed on as 0
        // bytes and moves nothing.
        const ssize_t n = ::pread(m_hFile, bytes, static_cast<std::size_t>(count), m_nPos);
        m_nPos += n > 0 ? n : 0;
        return n > 0 ? static_cast<int>(n) : 0;
    }
    int ReadBytes(char* bytes, int count)
    {
        const int n = SoftReadBytes(bytes, count);
        if (n < count)
            Streams::ErrReadBeyondEndOfStream("FileStreamCore::ReadBytes", count - n);
        return n;
    }
    void Flush() { ::fdatasync(m_hFile); }
    int SoftWriteBytes(const char* bytes, int count) { return WriteBytes(bytes, count); }
    int WriteBytes(const char* bytes, int count)
    {
        // Half is rounded down: 8 bytes leave 4 in the file, a single byte leaves none. _exit runs
        // no destructors, so nothing the list does on its way out can touch the file after the
        // torn write.
        if (++m_nWrites == m_nExitAtWrite) {
            Put(bytes, count / 2);
            ::_exit(3);
        }
        Put(bytes, count);
        return count;
    }

private:
    void Put(const char* bytes, int count)
    {
        // A short write ends the process by a signal, so in a forked child it shows up as a failed
        // WIFEXITED check and not as one more crash point.
        if (::pwrite(m_hFile, bytes, static_cast<std::size_t>(count), m_nPos) != count)
            std::abort();
        m_nPos += count;
    }
};

class FdStream : public Streams::StreamClassT<FdStream, FdCore, Streams::IReadStream, Streams::IWriteStream,
                                              Streams::IReadWriteStream, Streams::IBinaryReadStream,
                                              Streams::IBinaryWriteStream, Streams::IBinaryReadWriteStream>
{
public:
    explicit FdStream(int hFile, int exitAtWrite)
    {
        GetCore()->m_hFile = hFile;
        GetCore()->m_nExitAtWrite = exitAtWrite;
    }
    // The file is created when missing but never truncated, so a second open shows what an earlier
    // stream or a killed child left there. The stream owns the descriptor and closes it when
    // destroyed.
    static Holdwell::CoPtr<Streams::IBinaryReadWriteStream> Open(const std::string& path, int exitAtWrite = 0)
    {
        const int hFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(New_(hFile, exitAtWrite));
    }
    ~FdStream() { ::close(GetCore()->m_hFile); }
};

// The list as its level-0 walk shows it, "id=text" per element, after the last ID
// handed out (kept in the traits header).
std::vector<std::string> Walk(List& list)
{
    std::vector<std::string> out = {"last id " + std::to_string(list.GetTraits()->m_nLastID)};
    auto* node = list.GetHead_()->GetNext(0);
    for (long long steps = 0; node && node != list.GetTail_(); ++steps, node = node->GetNext(0)) {
        // With a count of 3 the walk gives up on the fifth node. The text returned then equals
        // neither expected state, so a chain that runs in a circle fails the test and does not
        // hang it.
        if (steps > list.GetCount())
            return {"<endless walk>"};
        const auto& text = node->GetElement();
        out.push_back(std::to_string(node->GetElementKey()) + "=" + Narrow(text));
    }
    return out;
}

// Each round builds the old file anew, lets a forked child commit through a stream that dies at
// write k, and reopens the result in the parent. k grows until a child ends with status 0, which
// means the commit has fewer than k writes.
TEST(SkipListCrashSafety, ACommitKilledAtAnyWriteLeavesOldNewOrFlaggedState)
{
    const KelmarTest::TemporaryFolder folder("laddera-crash");
    const std::string path = folder.Path("list").string();
    const std::vector<std::string> oldState = {"last id 1", "1=a"};
    const std::vector<std::string> newState = {"last id 3", "1=b", "2=cc", "3=dd"};
    int flagged = 0;
    int k = 1;
    for (;; ++k) {
        ::unlink(path.c_str());
        {
            TestTraits traits;
            List list(&traits);
            list.SetStream(FdStream::Open(path));
            Laddera::TransactionT<TestTraits> t(&list);
            Append(list, 1, traits.GenerateID(), u"a");
            t.Commit();
        }
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            TestTraits traits;
            List list(&traits);
            // Writes are counted per stream, so write 1 is the first one after this open and not
            // one of those that built the old state.
            list.SetStream(FdStream::Open(path, k));
            list.BeginTransaction();
            auto* first = list.GetHead_()->GetNext(0);
            first->SetElement(1, u"b"); // the same size: rewritten in place
            list.WriteNode(first);
            // The two appended nodes take the IDs 2 and 3, so the last ID in the header has to
            // change together with the nodes. Walk lists it first for that reason.
            Append(list, 2, traits.GenerateID(), u"cc");
            Append(list, 3, traits.GenerateID(), u"dd");
            list.CommitTransaction();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        TestTraits traits;
        List list(&traits);
        list.SetStream(FdStream::Open(path));
        // The flag is asked for before any node is read: a flagged file is an accepted outcome
        // whatever its nodes look like.
        if (!list.IsConsistent())
            ++flagged;
        else
            EXPECT_TRUE(Walk(list) == oldState || Walk(list) == newState) << "killed at write " << k;
        if (WEXITSTATUS(status) == 0) {
            EXPECT_EQ(newState, Walk(list));
            break;
        }
    }
    // Every write of the commit was a crash point. A crash in the first (the byte 0,
    // torn to nothing) leaves the old file as it was; every later one leaves the flag
    // at 0, the last too (the byte 1, torn to nothing).
    EXPECT_GT(k, 5);
    // With W writes the loop ends at k = W + 1. Write 1 leaves the old state and writes 2 to W
    // leave the flag at 0, which makes W - 1 files, or k - 2: 7 writes would end at k = 8 with 6
    // flagged.
    EXPECT_EQ(k - 2, flagged);
}

using StreamStorage = ZEPT::StreamListStorageT<DocPointer, SignTraits>;
using StreamList = ZEPT::StreamListT<DocPointer, SignTraits>;

// A list's elements from the owner's record (count, first and last page), or
// "<unreadable>".
std::vector<int> Docs(StreamStorage& storage, std::int32_t count, long long first, long long last)
{
    StreamList list(&storage);
    list.Restore(count, first, last);
    std::vector<int> docs;
    try {
        if (first != -1)
            for (ZEPT::StreamListIteratorT<DocPointer, SignTraits> it(&list, false); !it.AtEnd(); it.Next())
                docs.push_back(it.cref_At().doc);
    } catch (const Faulter::InformativeException&) {
        return {-1};
    }
    return docs;
}

// A stream list is found through the record its owner keeps, so a state here is a file together
// with its record. A reopened file that is not flagged must read correctly through the old record
// or through the new one.
TEST(StreamListCrashSafety, AChangeKilledAtAnyWriteLeavesOldNewOrFlaggedState)
{
    const KelmarTest::TemporaryFolder folder("laddera-streamcrash");
    const std::string path = folder.Path("pages").string();
    struct Case
    {
        const char* name;
        bool transaction;
        std::function<void(StreamStorage&, StreamList&)> change;
    };
    const auto append = [](StreamStorage&, StreamList& list) {
        ZEPT::StreamListUpdateT<DocPointer, SignTraits> update(&list, "test", __LINE__);
        for (int i = 1500; i < 2600; ++i)
            update.Add({i, 0});
    };
    const auto remove = [](StreamStorage&, StreamList& list) {
        // Of the documents 0 to 1499 this keeps those below 1000 that 3 does not divide: 1000 -
        // 334 = 666. In the commit case the 1100 appended ones follow, 1766 in all.
        list.RemoveAll([](const DocPointer& d) { return d.doc % 3 == 0 || d.doc >= 1000; });
    };
    const Case cases[] = {
        {"update", false, append},
        {"removal", false, remove},
        {"commit", true,
         [&](StreamStorage& storage, StreamList& list) {
             // Both changes belong to one transaction, so the list as it is after the removal
             // alone is not an accepted result.
             storage.BeginTransaction();
             remove(storage, list);
             append(storage, list);
             storage.CommitTransaction();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old state and, from a run that is not killed, the new one.
        const auto fresh = [&](int exitAtWrite, std::vector<long long>* handle) {
            ::unlink(path.c_str());
            SignTraits traits;
            {
                StreamStorage storage(&traits);
                storage.Attach(FdStream::Open(path));
                StreamList list(&storage);
                ZEPT::StreamListUpdateT<DocPointer, SignTraits> update(&list, "test", __LINE__);
                for (int i = 0; i < 1500; ++i)
                    update.Add({i, 0});
                update.Flush();
                if (handle)
                    *handle = {list.GetCount(), list.GetFirstPage(), list.GetLastPage()};
            }
            // A negative number stops at the old state, 0 makes the whole change, and a positive
            // one ends the process at that write of the change. The writes above are not counted,
            // as they went through another stream.
            if (exitAtWrite < 0)
                return;
            StreamStorage storage(&traits);
            storage.Attach(FdStream::Open(path, exitAtWrite));
            StreamList list(&storage);
            // The old record is written out: 1500 elements, first page 17, last page 8037. It has
            // to match what the block above produces, so a change to the page layout or to the
            // number of elements must be repeated here.
            list.Restore(1500, 17, 17 + 8020);
            c.change(storage, list);
            if (handle)
                *handle = {list.GetCount(), list.GetFirstPage(), list.GetLastPage()};
        };
        std::vector<long long> oldHandle;
        std::vector<long long> newHandle;
        // The old elements are read before the next call of fresh, because each call deletes the
        // file first.
        fresh(-1, &oldHandle);
        std::vector<int> oldDocs;
        std::vector<int> newDocs;
        {
            SignTraits traits;
            StreamStorage storage(&traits);
            storage.Attach(FdStream::Open(path));
            oldDocs = Docs(storage, oldHandle[0], oldHandle[1], oldHandle[2]);
        }
        // A killed child cannot hand its record back, so the record from this complete run stands
        // in for all of them. That relies on every run placing its pages alike, which is why each
        // starts from a new file.
        fresh(0, &newHandle);
        {
            SignTraits traits;
            StreamStorage storage(&traits);
            storage.Attach(FdStream::Open(path));
            newDocs = Docs(storage, newHandle[0], newHandle[1], newHandle[2]);
        }
        // If both states read the same, the comparisons below could not tell a finished change
        // from one that never happened.
        ASSERT_NE(oldDocs, newDocs);
        int flagged = 0;
        int k = 1;
        for (;; ++k) {
            const pid_t child = ::fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                fresh(k, nullptr);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(child, ::waitpid(child, &status, 0));
            ASSERT_TRUE(WIFEXITED(status));
            SignTraits traits;
            StreamStorage storage(&traits);
            storage.Attach(FdStream::Open(path));
            if (!storage.IsConsistent())
                ++flagged;
            else
                EXPECT_TRUE(Docs(storage, oldHandle[0], oldHandle[1], oldHandle[2]) == oldDocs ||
                            Docs(storage, newHandle[0], newHandle[1], newHandle[2]) == newDocs)
                    << "killed at write " << k;
            if (WEXITSTATUS(status) == 0)
                break;
        }
        EXPECT_GT(k, 5);
        // The number of flagged files is not tied to k here, as it is for the skip list; one is
        // enough.
        EXPECT_GT(flagged, 0);
    }
}

} // namespace

// clang-format off
PLATFORM_DEFINE_UUID(FdStream, 0x7A0C1E52, 0x3B9D, 0x4F61, 0x8E, 0x27, 0x51, 0xC4, 0x0D, 0x93, 0x6A, 0x02);
// clang-format on
