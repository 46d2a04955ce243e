// The byte operations as every memory stream offers them, through the interfaces.
#include "Streams_TestSupport.h"

#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace Streams;
using StreamsTest::RaisedAssertion;
using StreamsTest::RaisedText;
using StreamsTest::ReadBeyond;

// A read-write stream positioned at the end of 4 bytes "abcd", for each memory core.
struct Subject
{
    // This must be the core's class name as it appears in raised texts, since the expected
    // messages are built from it. It also names the test instance, so it has to be a valid
    // identifier.
    const char* name;
    // Each call gives a stream at position 0 over "abcd"; the tests count their positions from
    // there.
    std::function<IReadWriteStreamPtr()> make;
};

class ByteStreams : public ::testing::TestWithParam<Subject>
{};

TEST_P(ByteStreams, CountZeroDoesNothingEvenAtTheEndWithNullBuffers)
{
    IReadWriteStreamPtr stream = GetParam().make();
    stream->Seek32(0, dirEnd);
    stream->Read(nullptr, 0);
    stream->Write(nullptr, 0);
    // Without the zero count a soft read at the end would raise, so 0 must be handled before the
    // check for available bytes.
    EXPECT_EQ(0, stream->SoftRead(nullptr, 0));
    EXPECT_EQ(0, stream->SoftWrite(nullptr, 0));
    EXPECT_EQ(4, stream->Pos32());
    EXPECT_TRUE(stream->AtEnd());
}

TEST_P(ByteStreams, ArgumentChecksComeFirstInTheirOrder)
{
    IReadWriteStreamPtr stream = GetParam().make();
    // Null with -1 breaks both rules, and the text shows that the count is checked first. With a
    // count of 1 only the null pointer is left to complain about.
    EXPECT_EQ("nByteCount >= 0", RaisedAssertion([&] { stream->Read(nullptr, -1); }));
    EXPECT_EQ("nByteCount >= 0", RaisedAssertion([&] { stream->SoftRead(nullptr, -1); }));
    EXPECT_EQ("nByteCount >= 0", RaisedAssertion([&] { stream->Write(nullptr, -1); }));
    EXPECT_EQ("nByteCount >= 0", RaisedAssertion([&] { stream->SoftWrite(nullptr, -1); }));
    EXPECT_EQ("pBytes != NULL || nByteCount == 0", RaisedAssertion([&] { stream->Read(nullptr, 1); }));
    EXPECT_EQ("pBytes != NULL || nByteCount == 0", RaisedAssertion([&] { stream->SoftRead(nullptr, 1); }));
    EXPECT_EQ("!(pBytes == NULL && nByteCount != 0)", RaisedAssertion([&] { stream->Write(nullptr, 1); }));
    EXPECT_EQ("!(pBytes == NULL && nByteCount != 0)",
              RaisedAssertion([&] { stream->SoftWrite(nullptr, 1); }));
    // 3 is none of the directions, and the assertion that fails is the one for the last direction
    // left to test.
    EXPECT_EQ("Dir == dirCur", RaisedAssertion([&] { stream->Seek32(0, static_cast<SeekDir>(3)); }));
    EXPECT_EQ(0, stream->Pos32());
}

TEST_P(ByteStreams, ExactReadRaisesForTheMissingBytesBeforeCopying)
{
    IReadWriteStreamPtr stream = GetParam().make();
    stream->Seek32(1, dirBegin);
    char got[10] = {};
    // From position 1 three bytes remain, so a read of 10 lacks 7. It raises without moving, and
    // the soft read after it still gets all three.
    EXPECT_EQ(ReadBeyond(std::string(GetParam().name) + "::CheckCanReadBytes", 7),
              RaisedText([&] { stream->Read(got, 10); }));
    EXPECT_EQ(1, stream->Pos32());
    EXPECT_EQ(3, stream->SoftRead(got, 10));
    EXPECT_EQ("bcd", std::string(got, 3));
    EXPECT_TRUE(stream->AtEnd());
    // At the end a soft read of 5 has nothing to deliver and raises for all 5 instead of returning
    // 0. Code that wants 0 there has to ask AtEnd first.
    EXPECT_EQ(ReadBeyond(std::string(GetParam().name) + "::CheckCanSoftReadBytes", 5),
              RaisedText([&] { stream->SoftRead(got, 5); }));
}

TEST_P(ByteStreams, SeeksFromEachOriginAndPositionsAgree)
{
    IReadWriteStreamPtr stream = GetParam().make();
    EXPECT_EQ(4, stream->Seek32(0, dirEnd));
    // From the end at 4, going back 2 gives 2, and a move by 0 from the current position just
    // reports it. The 32-bit and 64-bit calls share one position.
    EXPECT_EQ(2, stream->Seek32(-2, dirCur));
    EXPECT_EQ(2, stream->Seek32(0, dirCur));
    EXPECT_EQ(3, stream->Seek64(3, dirBegin));
    EXPECT_EQ(3, stream->Pos64());
    EXPECT_EQ(3, stream->Pos32());
    EXPECT_FALSE(stream->AtEnd());
    // Flush must leave the position alone.
    stream->Flush();
    EXPECT_EQ(3, stream->Pos32());
}

TEST_P(ByteStreams, WritesOverwriteInPlace)
{
    IReadWriteStreamPtr stream = GetParam().make();
    stream->Seek32(1, dirBegin);
    stream->Write("XY", 2);
    // Two bytes written at 1 end at 3 and replace only "bc", so "d" survives.
    EXPECT_EQ(3, stream->Pos32());
    char got[4] = {};
    stream->Seek32(0, dirBegin);
    stream->Read(got, 4);
    EXPECT_EQ("aXYd", std::string(got, 4));
}

INSTANTIATE_TEST_SUITE_P(
    MemoryCores, ByteStreams,
    ::testing::Values(Subject{"DynamicMemStreamCore",
                              [] {
                                  DynamicMemReadWriteStreamPtr s = DynamicMemReadWriteStream::Create();
                                  s->Write("abcd", 4);
                                  // Writing leaves the position at 4, so it is set back to match
                                  // the block stream, which starts at its first byte.
                                  s->Seek32(0, dirBegin);
                                  return IReadWriteStreamPtr(s);
                              }},
                      Subject{"MemStreamCore",
                              [] {
                                  // The block lives as long as the test binary.
                                  static char block[4];
                                  // The static block is shared by all streams made here, so it is
                                  // filled anew on each call; otherwise a test would see what an
                                  // earlier one wrote. Two such streams in use at once would share
                                  // their bytes.
                                  std::memcpy(block, "abcd", 4);
                                  return IReadWriteStreamPtr(MemReadWriteStream::Create(block, block + 4));
                              }}),
    [](const ::testing::TestParamInfo<Subject>& info) { return std::string(info.param.name); });

} // namespace
