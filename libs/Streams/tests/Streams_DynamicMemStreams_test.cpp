/*
 * Checks the growing memory streams: how reads, writes and seeks move the position and the size,
 * what is refused, and how buffers are shared with the caller. Most cases write through the
 * stream, seek back and compare the content through Data or a typed read of the core. The refusal
 * cases also check that position and data stay as they were. The text cases at the end run over
 * TextBytes, a small class put together here from the text core and its members.
 */
#include "Streams_TestSupport.h"

#include <Streams_DynamicMemStreams.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using namespace Streams;
using StreamsTest::RaisedAssertion;
using StreamsTest::RaisedText;
using StreamsTest::ReadBeyond;
using StreamsTest::WriteBeyond;

// The explicit length keeps zero bytes in the result, which the tests of zeroed gaps depend on. A
// stream with no storage yet may return null, which becomes an empty string.
std::string Data(const DynamicMemReadWriteStream& s)
{
    return std::string(s.GetData() ? s.GetData() : "", static_cast<std::size_t>(s.GetByteSize()));
}

TEST(DynamicMemStreams, NewStreamIsEmptyAndASoftReadThereRaises)
{
    DynamicMemReadWriteStream s;
    EXPECT_TRUE(s.AtEnd());
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(0, s.Pos32());
    char got[5];
    // Even a soft read raises when nothing at all is left, and reports the full 5 bytes. Reads of
    // 0 bytes pass, with a null buffer too.
    EXPECT_EQ(ReadBeyond("DynamicMemStreamCore::CheckCanSoftReadBytes", 5),
              RaisedText([&] { s.SoftRead(got, 5); }));
    s.Read(nullptr, 0);
    EXPECT_EQ(0, s.SoftRead(nullptr, 0));
}

TEST(DynamicMemStreams, ShortReadRaisesAndKeepsThePosition)
{
    DynamicMemReadWriteStream s;
    s.Write("abc", 3);
    s.Seek32(0, dirBegin);
    char got[2];
    s.Read(got, 2);
    EXPECT_EQ("ab", std::string(got, 2));
    // One byte is left and two are asked for, so 1 is reported. The check comes before any
    // copying, so the position stays at 2.
    EXPECT_EQ(ReadBeyond("DynamicMemStreamCore::CheckCanReadBytes", 1), RaisedText([&] { s.Read(got, 2); }));
    EXPECT_EQ(2, s.Pos32());
}

TEST(DynamicMemStreams, SeekPastTheEndExtendsWithZeroBytes)
{
    DynamicMemReadWriteStream s;
    s.Write("abc", 3);
    // The size is 3, so 10 past the end gives position 13, and the stream grows to 13 bytes at
    // once rather than at the next write.
    EXPECT_EQ(13, s.Seek32(10, dirEnd));
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(std::string("abc") + std::string(10, '\0'), Data(s));

    // The gap is zeroed also where the storage held other bytes before.
    s.Seek32(0, dirBegin);
    s.Write("XXXXXXXXXXXXX", 13);
    s.Clear();
    s.Write("a", 1);
    // Bytes 1 to 4 held X before Clear, so this fails if the seek relies on fresh storage being
    // zero.
    s.Seek32(5, dirBegin);
    EXPECT_EQ(std::string("a") + std::string(4, '\0'), Data(s));
}

TEST(DynamicMemStreams, SeekRefusals)
{
    DynamicMemReadWriteStream s;
    s.Write("abc", 3);
    // The end is at 3, and 3 - 4 gives -1. A seek may extend the data but never go before its
    // start.
    EXPECT_EQ("newPos >= 0", RaisedAssertion([&] { s.Seek32(-4, dirEnd); }));
    // The value 3 is outside the enumeration; the assertion text names dirCur because that is the
    // last case tested.
    EXPECT_EQ("Dir == dirCur", RaisedAssertion([&] { s.Seek32(0, static_cast<SeekDir>(3)); }));
    EXPECT_EQ(3, s.Pos32());
    EXPECT_EQ(3, s.GetByteSize());
}

TEST(DynamicMemStreams, Seek64UsesTheLowHalfOfTheOffset)
{
    DynamicMemReadWriteStream s;
    s.Write("abc", 3);
    // The offset 2^32 + 1 has 1 as its low 32 bits, so the stream lands on 1 and does not try to
    // grow.
    EXPECT_EQ(1, s.Seek64((1LL << 32) + 1, dirBegin));
    EXPECT_EQ(1, s.Pos64());
}

TEST(DynamicMemStreams, GrowingPastTheLargestSizeRaisesInsteadOfOverflowing)
{
    DynamicMemReadWriteStream s;
    s.Write("a", 1);
    // One byte is already there, so a write of INT_MAX would end at 1 + INT_MAX; the excess is
    // what lies beyond kMaxByteSize. The sum is done in 64 bits because it does not fit an int.
    const int excess = static_cast<int>(1LL + INT_MAX - DynamicMemStreamCore::kMaxByteSize);
    char byte = 'x';
    // The count is checked before the buffer is touched, so a small buffer will do.
    EXPECT_EQ(WriteBeyond("DynamicMemStreamCore::CheckCanWriteBytes", excess),
              RaisedText([&] { s.Write(&byte, INT_MAX); }));
    EXPECT_EQ(WriteBeyond("DynamicMemStreamCore::CheckCanWriteBytes", excess),
              RaisedText([&] { s.Seek32(INT_MAX, dirCur); }));
    // 2 x INT_MAX bytes: an excess beyond int is reported as its largest value.
    char16_t wide = u'x';
    EXPECT_EQ(WriteBeyond("DynamicMemStreamCore::CheckCanWriteBytes", INT_MAX),
              RaisedText([&] { s.GetCore()->WriteArray(&wide, INT_MAX); }));
    // All three refusals must leave the stream as it was, with one byte and position 1.
    EXPECT_EQ(1, s.Pos32());
    EXPECT_EQ("a", Data(s));
}

TEST(DynamicMemStreams, WritingInsideTheDataOverwrites)
{
    DynamicMemReadWriteStream s;
    s.Write("abcd", 4);
    s.Seek32(1, dirBegin);
    // Positions 1 and 2 are replaced and the size stays 4.
    EXPECT_EQ(2, s.SoftWrite("XY", 2));
    EXPECT_EQ("aXYd", Data(s));
}

TEST(DynamicMemStreams, HandedOutBuffersNeverChange)
{
    DynamicMemReadWriteStream s;
    s.Write("abcd", 4);
    Textura::StringT<char> before = s.GetBuffer();
    // Asking now lets the hash be computed and cached before the stream writes again.
    const int hash = before.GetHashValue();
    s.Seek32(0, dirBegin);
    // The caller still holds the old buffer, so the stream has to write to storage of its own.
    s.Write("XY", 2);
    EXPECT_EQ("abcd", std::string(before.c_str(), 4));
    EXPECT_EQ(hash, before.GetHashValue());

    // The storage given back to the stream alone must not keep the old cached hash.
    before = Textura::StringT<char>();
    Textura::StringT<char> after = s.GetBuffer();
    EXPECT_EQ("XYcd", std::string(after.c_str(), 4));
    EXPECT_EQ(Textura::StringT<char>("XYcd", 4).GetHashValue(), after.GetHashValue());
    // The hash was just computed for "XYcd". With this handle gone the stream may write in place,
    // and must then drop that cached value, or "ZYcd" would report the old hash.
    after = Textura::StringT<char>();
    s.Seek32(0, dirBegin);
    s.Write("Z", 1);
    EXPECT_EQ(Textura::StringT<char>("ZYcd", 4).GetHashValue(), s.GetBuffer().GetHashValue());
}

TEST(DynamicMemStreams, SwapBufferExchangesDataAndRewinds)
{
    DynamicMemReadWriteStream s;
    s.Write("xyz", 3);
    Textura::StringT<char> other("1234");
    // The position goes back to 0, so the write of "9" replaces the first byte of "1234".
    s.SwapBuffer(other);
    EXPECT_EQ(0, s.Pos32());
    EXPECT_EQ("1234", Data(s));
    EXPECT_EQ("xyz", std::string(other.c_str(), 3));
    s.Write("9", 1);
    EXPECT_EQ("9234", Data(s));
}

TEST(DynamicMemStreams, ClearEmptiesAndPreAllocOnlyReserves)
{
    DynamicMemReadWriteStream s(100);
    EXPECT_TRUE(s.IsEmpty());
    // The 100 is capacity only: the stream is still empty, and its size grows with the writes.
    EXPECT_GT(s.GetCore()->GetBuffer().CharsAllocated(), 100);
    s.Write("abc", 3);
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(0, s.Pos32());
}

TEST(DynamicMemStreams, AppendingManySmallPiecesKeepsEveryByte)
{
    DynamicMemWriteStream s;
    std::string expected;
    // One byte at a time makes the storage grow many times over; a byte lost or moved in any
    // growth breaks the comparison.
    for (int i = 0; i < 100000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        s.Write(&c, 1);
        expected += c;
    }
    ASSERT_EQ(100000, s.GetByteSize());
    EXPECT_EQ(expected, std::string(s.GetData(), 100000));
}

// ---- typed fast paths ----

TEST(DynamicMemStreams, TypedReadsOfWholeElements)
{
    DynamicMemReadWriteStream s;
    // The bytes are 61 00 62 in hex: the first two form a little-endian u'a', the third is half a
    // character.
    s.Write("a\0b", 3); // one wide character and an odd byte
    s.Seek32(0, dirBegin);
    DynamicMemStreamCore& core = *s.GetCore();
    char16_t chars[5] = {};
    EXPECT_EQ(1, core.SoftReadChars(chars, 5));
    EXPECT_EQ(u'a', chars[0]);
    // The odd byte cannot fill a character, so the count is 0, nothing is raised, and the byte
    // stays unread, which is why AtEnd is false.
    EXPECT_EQ(0, core.SoftReadChars(chars, 5));
    EXPECT_FALSE(core.AtEnd());
    s.Seek32(0, dirBegin);
    // Two characters need 4 bytes and 3 are there, so 1 is missing.
    EXPECT_EQ(ReadBeyond("DynamicMemStreamCore::CheckCanReadBytes", 1),
              RaisedText([&] { core.ReadChars(chars, 2); }));
    EXPECT_EQ("count >= 0", RaisedAssertion([&] { core.ReadChars(chars, -1); }));
    EXPECT_EQ("dst != NULL || count == 0", RaisedAssertion([&] { core.ReadChars<char16_t>(nullptr, 1); }));
    EXPECT_EQ("src != NULL || count == 0", RaisedAssertion([&] { core.WriteArray<int>(nullptr, 1); }));
}

TEST(DynamicMemStreams, ArrayAndValueReadsReportLackOfDataWithFalse)
{
    DynamicMemReadWriteStream s;
    const int values[2] = {7, -8};
    s.GetCore()->WriteArray(values, 2);
    s.Seek32(0, dirBegin);
    DynamicMemStreamCore& core = *s.GetCore();
    int got[3] = {};
    // Three ints need 12 bytes and there are 8. ReadArray answers false and takes nothing, where
    // ReadChars raises.
    EXPECT_FALSE(core.ReadArray(got, 3));
    EXPECT_EQ(0, s.Pos32());
    EXPECT_TRUE(core.ReadArray(got, 2));
    EXPECT_EQ(-8, got[1]);
    EXPECT_TRUE(core.ReadArray(got, 0));
    long long big = 5;
    // The stream is at its end; a failed ReadValue leaves its target alone, so big keeps 5.
    EXPECT_FALSE(core.ReadValue(big));
    EXPECT_EQ(5, big);
    s.Seek32(0, dirBegin);
    core.WriteValue(static_cast<short>(0x0102));
    s.Seek32(0, dirBegin);
    unsigned char bytes[2];
    s.Read(bytes, 2);
    EXPECT_EQ(0x02, bytes[0]); // little-endian
    EXPECT_EQ(0x01, bytes[1]);
}

// ---- the text-writing family members, over a class of the test's own ----

template <class c>
class TextBytes : public StreamClassT<TextBytes<c>, DynamicMemTextWriteStreamCore<c>, IWriteStream>,
                  public DynamicMemTextWriteStreamImpl<TextBytes<c>, c>
{
public:
    TextBytes() = default;
    // The count is in characters of c, not bytes: 100 wide characters reserve at least 200 bytes.
    explicit TextBytes(int count) { this->PreAlloc(count); }
};
using WideTextBytes = TextBytes<char16_t>;
using NarrowTextBytes = TextBytes<char>;

} // namespace

// The two ids differ in their last byte, 1 and 3, so that the classes can be told apart.
PLATFORM_DEFINE_UUID(WideTextBytes, 0x1D3E0A5B, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
PLATFORM_DEFINE_UUID(NarrowTextBytes, 0x1D3E0A5B, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 3);

namespace {

TEST(DynamicMemTextStreams, GetStringTakesWholeCharactersWhateverThePosition)
{
    WideTextBytes s(100);
    EXPECT_GE(s.GetCore()->GetBuffer().CharsAllocated(), 200);
    EXPECT_TRUE(s.IsEmpty());
    s.GetCore()->WriteArray(u"ab", 2);
    // Five bytes in all: two wide characters and one byte left over, which GetString leaves out.
    // It also starts from the beginning, although the position is 0 and not the end.
    s.Write("c", 1);
    s.Seek32(0, dirBegin);
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(s.GetString().c_str(), 2));
    EXPECT_EQ(2, s.GetString().Length());
}

TEST(DynamicMemTextStreams, NarrowGetStringSharesAndSurvivesOverwriting)
{
    NarrowTextBytes s;
    s.Write("abc", 3);
    s.Seek32(0, dirBegin);
    const Textura::StringT<char> text = s.GetString();
    EXPECT_EQ(s.GetData(), text.c_str()); // no copy
    // The string still shares the storage, so this write has to separate the two first.
    s.Write("X", 1);
    EXPECT_EQ("abc", std::string(text.c_str(), 3));
    EXPECT_EQ("Xbc", std::string(s.GetString().c_str(), 3));
}

TEST(DynamicMemTextStreams, StateStartsWithItsDefaultsAndSurvivesClear)
{
    WideTextBytes s;
    // The core derives from the state, so this reference sees the stream's own settings, not a
    // copy.
    TextWriteStreamStateT<char16_t>& state = *s.GetCore();
    EXPECT_EQ(10, state.m_nRadix);
    EXPECT_TRUE(state.m_bShowRadix);
    EXPECT_EQ(u' ', state.m_chFill);
    EXPECT_EQ(0, state.m_nWidth);
    EXPECT_EQ(6, state.m_nPrecision);
    EXPECT_FALSE(state.m_bNoIndent);
    EXPECT_EQ(2, state.m_nIndentStep);
    EXPECT_EQ(0, state.m_nIndent);
    EXPECT_TRUE(state.m_bAtLineStart);
    state.m_nIndent = 4;
    // Clear drops the data but not the formatting, so the indentation of 4 stays.
    s.Clear();
    EXPECT_EQ(4, state.m_nIndent);
}

} // namespace
