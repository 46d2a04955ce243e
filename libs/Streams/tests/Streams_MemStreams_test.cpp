/*
 * Checks the streams that work on a block of memory given by the caller: exact and soft transfers,
 * seeks, refused ranges and typed access through the core. Exact calls move the full count or
 * raise before copying; soft calls move what fits and raise only when nothing is left. The number
 * in the expected messages is the shortfall, not the size of the request. After a refused call the
 * tests read the position again to show that it did not move.
 */
#include "Streams_TestSupport.h"

#include <Streams_MemStreams.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace Streams;
using StreamsTest::RaisedAssertion;
using StreamsTest::RaisedText;
using StreamsTest::ReadBeyond;
using StreamsTest::WriteBeyond;

TEST(MemStreams, ExactReadOfMoreThanIsLeftRaisesBeforeCopying)
{
    const char data[] = "0123456789";
    MemReadStream s(data, 10);
    s.Seek32(6, dirBegin);
    char got[10] = {'-', '-'};
    // Position 6 of 10 leaves 4 bytes, so a request for 10 is 6 too many. The soft read below then
    // gets those 4.
    EXPECT_EQ(ReadBeyond("MemStreamCore::CheckCanReadBytes", 6), RaisedText([&] { s.Read(got, 10); }));
    EXPECT_EQ(6, s.Pos32());
    EXPECT_EQ('-', got[0]);
    EXPECT_EQ(4, s.SoftRead(got, 10));
    EXPECT_EQ("6789", std::string(got, 4));
}

TEST(MemStreams, ReadToTheEndThenSoftReadRaises)
{
    MemReadStream s(Textura::LightStringT<char>("abc"));
    char got[3];
    s.Read(got, 3);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(ReadBeyond("MemStreamCore::CheckCanSoftReadBytes", 1), RaisedText([&] { s.SoftRead(got, 1); }));
    // An exact read of zero bytes passes even at the end.
    s.Read(got, 0);
}

TEST(MemStreams, SoftWriteFillsTheBlockAndTheNextWriteRaises)
{
    char block[4] = {'.', '.', '.', '.'};
    MemWriteStream s(block, block + 4);
    // Ten bytes into a block of four is 6 beyond the end, and the dots show that not even the part
    // that fits was written.
    EXPECT_EQ(WriteBeyond("MemStreamCore::CheckCanWriteBytes", 6),
              RaisedText([&] { s.Write("0123456789", 10); }));
    EXPECT_EQ("....", std::string(block, 4));
    EXPECT_EQ(0, s.Pos32());
    EXPECT_EQ(4, s.SoftWrite("0123456789", 10));
    EXPECT_EQ("0123", std::string(block, 4));
    EXPECT_EQ(WriteBeyond("MemStreamCore::CheckCanSoftWriteBytes", 1),
              RaisedText([&] { s.SoftWrite("x", 1); }));
    EXPECT_EQ(WriteBeyond("MemStreamCore::CheckCanWriteBytes", 1), RaisedText([&] { s.Write("x", 1); }));
}

TEST(MemStreams, SeeksStayInsideTheBlock)
{
    char block[4] = {};
    MemReadWriteStream s(block, 4);
    EXPECT_EQ("pNewPtr >= m_pStart", RaisedAssertion([&] { s.Seek32(-1, dirBegin); }));
    EXPECT_EQ("pNewPtr <= m_pEnd", RaisedAssertion([&] { s.Seek32(1, dirEnd); }));
    // The extreme offsets must fail on the same conditions as -1 and 1, which they would not do if
    // the address computation wrapped around.
    EXPECT_EQ("pNewPtr <= m_pEnd", RaisedAssertion([&] { s.Seek32(INT_MAX, dirEnd); }));
    EXPECT_EQ("pNewPtr >= m_pStart", RaisedAssertion([&] { s.Seek32(INT_MIN, dirCur); }));
    EXPECT_EQ("Dir == dirCur", RaisedAssertion([&] { s.Seek32(0, static_cast<SeekDir>(3)); }));
    // None of the refused seeks moved the position.
    EXPECT_EQ(0, s.Pos32());
    EXPECT_EQ(4, s.Seek32(0, dirEnd));
    EXPECT_TRUE(s.AtEnd());
    // Only the low 32 bits of a 64-bit offset count: 0xFFFFFFFF is -1.
    EXPECT_EQ(3, s.Seek64(0xFFFFFFFFLL, dirCur));
}

TEST(MemStreams, AnEmptyStreamCanBeAttachedLater)
{
    // Two null pointers count as an empty block, whose start is also its end.
    MemReadStream s(nullptr, nullptr);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(0, s.Pos32());
    Textura::StringT<char> text("xyz");
    s.SetRange(text);
    char got[3];
    s.Read(got, 3);
    EXPECT_EQ("xyz", std::string(got, 3));
}

TEST(MemStreams, WritingIntoASharedStringChangesOnlyThatString)
{
    Textura::StringT<char> original("abcd");
    Textura::StringT<char> shared = original;
    // The stream must give the string a buffer of its own before writing, or "XY" would show up in
    // the original too.
    MemWriteStream s(shared);
    s.Write("XY", 2);
    EXPECT_EQ("XYcd", std::string(shared.c_str(), 4));
    EXPECT_EQ("abcd", std::string(original.c_str(), 4));
    EXPECT_EQ(4, shared.Length());
}

TEST(MemStreams, ABlockOfNegativeSizeIsRefused)
{
    char block[2] = {};
    EXPECT_EQ("count >= 0", RaisedAssertion([&] { MemReadStream s(block, -1); }));
    EXPECT_EQ("start != NULL || count == 0",
              RaisedAssertion([&] { MemWriteStream s(static_cast<char*>(nullptr), 3); }));
    // A block too large for 32-bit positions (its end is only compared, never read).
    char* farEnd =
        reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(block) + (std::uintptr_t(1) << 31));
    // The end lies 2^31 bytes after the start, one more than INT_MAX. It is computed on integers
    // because pointer arithmetic that far outside the array is undefined.
    EXPECT_EQ("pEnd - pStart <= INT_MAX", RaisedAssertion([&] { MemWriteStream s(block, farEnd); }));
}

TEST(MemStreams, TypedFastPathsCheckTheRoomFirst)
{
    char block[6] = {};
    MemReadWriteStream s(block, 6);
    MemStreamCore& core = *s.GetCore();
    const short values[3] = {1, 2, 3};
    core.WriteArray(values, 3);
    EXPECT_EQ(6, s.Pos32());
    s.Seek32(1, dirBegin);
    // From position 1 there are 5 bytes left: three shorts need 6, which is 1 too many, and the
    // 8-byte value below is 3 too many.
    EXPECT_EQ(WriteBeyond("MemStreamCore::CheckCanWriteBytes", 1),
              RaisedText([&] { core.WriteArray(values, 3); }));
    EXPECT_EQ(1, s.Pos32());
    EXPECT_EQ(WriteBeyond("MemStreamCore::CheckCanWriteBytes", 3), RaisedText([&] { core.WriteValue(1LL); }));

    int ints[2];
    // Two ints need 8 bytes. Unlike the typed writes, a typed read that does not fit returns false
    // instead of raising, and leaves the position for another attempt.
    EXPECT_FALSE(core.ReadArray(ints, 2)); // 5 bytes left
    EXPECT_EQ(1, s.Pos32());
    int one = 0;
    // A single int fits and moves the position from 1 to 5.
    EXPECT_TRUE(core.ReadValue(one));
    EXPECT_EQ(5, s.Pos32());
}

// ---- a wide text reader over the family members, as other libraries compose one ----

class WideReader : public StreamClassT<WideReader, MemStreamCore, IReadStream>,
                   public MemTextReadStreamImpl<WideReader, char16_t>
{
public:
    explicit WideReader(const Textura::StringT<char16_t>& s) { SetRange(s); }
};

} // namespace

// The macro is used at global scope, so the unnamed namespace is closed before it and opened again
// after it.
PLATFORM_DEFINE_UUID(WideReader, 0x1D3E0A5B, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 2);

namespace {

TEST(MemTextStreams, WideCharactersAreTwoBytesInTheCallersBlock)
{
    Textura::StringT<char16_t> text(u"h\u00E9llo");
    WideReader s(text);
    char16_t got[2];
    s.GetCore()->ReadChars(got, 2);
    EXPECT_EQ(u'\u00E9', got[1]);
    // Positions count bytes, so two characters make 4, while the pointer below advances by 2
    // characters. That pointer lies in the caller's string, which shows that the text was not
    // copied.
    EXPECT_EQ(4, s.Pos32());
    EXPECT_EQ(text.c_str() + 2, s.GetCurPtr());
}

} // namespace
