#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

TEST(Bytes, LittleEndianNumbers)
{
    std::uint8_t buffer[15] = {};
    std::uint8_t* p = buffer;
    StoreLE(p, 0x1234, 2);
    StoreLE(p, 0xFFFFFFFF'00000001ULL, 8);
    StoreLE(p, 0xABCDEF, 4);
    StoreLE(p, 0x1FF, 1); // only the low byte
    ASSERT_EQ(buffer + 15, p);
    EXPECT_EQ((Bytes{0x34, 0x12, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0, 0xFF}),
              Bytes(buffer, buffer + 15));
    EXPECT_EQ(0x1234u, LoadLE(buffer, 2));
    EXPECT_EQ(0xFFFFFFFF'00000001ULL, LoadLE(buffer + 2, 8));
    EXPECT_EQ(0xABCDEFu, LoadLE(buffer + 10, 4));
    EXPECT_EQ(0xFFu, LoadLE(buffer + 14, 1));
}

TEST(Bytes, CopyFewCopiesExactlyTheBytesAskedForAtAnyLengthAndPlace)
{
    // Every length it takes, from and to every alignment within a word: the copy
    // matches memcpy's and no byte around the target moves.
    std::uint8_t source[kFewBytes + 16];
    for (std::size_t i = 0; i < sizeof source; ++i)
        source[i] = static_cast<std::uint8_t>(i * 37 + 1);
    for (std::size_t n = 0; n <= kFewBytes; ++n)
        for (std::size_t from = 0; from < 8; ++from)
            for (std::size_t to = 0; to < 8; ++to) {
                Bytes target(kFewBytes + 32, 0xEE);
                CopyFew(target.data() + 8 + to, source + from, n);
                Bytes expected(kFewBytes + 32, 0xEE);
                std::memcpy(expected.data() + 8 + to, source + from, n);
                ASSERT_EQ(expected, target) << "n " << n << " from " << from << " to " << to;
            }
}

TEST(Bytes, Utf16TextAsLowByteFirstPairs)
{
    const std::u16string text = u"A\u00e4\u20ac\U0001F600"; // a surrogate pair stays two units
    Bytes bytes = {0x7F};
    AppendUtf16LE(bytes, text);
    EXPECT_EQ((Bytes{0x7F, 0x41, 0, 0xE4, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}), bytes);
    EXPECT_EQ(text, Utf16FromLE(bytes.data() + 1, 5));
    EXPECT_EQ(u"", Utf16FromLE(nullptr, 0));
}

class ReadFullAtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/kelmar-bytes-XXXXXX";
        fd_ = ::mkstemp(path_.data());
        ASSERT_LE(0, fd_);
        ASSERT_EQ(10, ::write(fd_, "0123456789", 10));
    }
    void TearDown() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        ::unlink(path_.c_str());
    }
    std::string path_;
    int fd_ = -1;
};

TEST_F(ReadFullAtTest, ReadsAtTheOffsetOrTellsWhyNot)
{
    char buffer[10] = {};
    ASSERT_TRUE(ReadFullAt(fd_, buffer, 4, 6));
    EXPECT_EQ("6789", std::string(buffer, 4));
    EXPECT_TRUE(ReadFullAt(fd_, buffer, 0, 100)); // nothing asked, nothing to fail

    errno = EINVAL;
    EXPECT_FALSE(ReadFullAt(fd_, buffer, 5, 6)); // the file ends after four
    EXPECT_EQ(0, errno);

    ::close(fd_);
    const int closed = fd_;
    fd_ = -1;
    EXPECT_FALSE(ReadFullAt(closed, buffer, 1, 0));
    EXPECT_EQ(EBADF, errno);
}

} // namespace
