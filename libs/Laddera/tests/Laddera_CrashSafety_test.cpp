// A commit killed at any one of its writes (the write torn in half) leaves a file
// that reopens as the old state, as the new state, or flagged inconsistent: never
// one that reads as consistent and is not.
#include "Laddera_TestSupport.h"

#include <kelmar/testing/Files.h>

#include <Laddera_SkipListT.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
        if (steps > list.GetCount())
            return {"<endless walk>"};
        const auto& text = node->GetElement();
        out.push_back(std::to_string(node->GetElementKey()) + "=" + Narrow(text));
    }
    return out;
}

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
            list.SetStream(FdStream::Open(path, k));
            list.BeginTransaction();
            auto* first = list.GetHead_()->GetNext(0);
            first->SetElement(1, u"b"); // the same size: rewritten in place
            list.WriteNode(first);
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
    EXPECT_EQ(k - 2, flagged);
}

} // namespace

// clang-format off
PLATFORM_DEFINE_UUID(FdStream, 0x7A0C1E52, 0x3B9D, 0x4F61, 0x8E, 0x27, 0x51, 0xC4, 0x0D, 0x93, 0x6A, 0x02);
// clang-format on
