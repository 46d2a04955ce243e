/*
 * Checks the binary streams' stored byte form and their behaviour at short data, corrupt lengths
 * and full blocks. Many tests run over each core kind: BinarySource builds the stream for a kind
 * and hides it behind the read-write interface, so one test body serves them all. The golden table
 * pairs a writer with the expected bytes as hex text and with a reader that must get the value
 * back. Hex and Unhex convert between raw bytes and that text. Since reading and writing share one
 * position, the tests seek to the start between the two.
 */
#include "Streams_TestSupport.h"
#include "Streams_TextCases.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace Streams;
using StreamsTest::CoreKind;
using StreamsTest::RaisedAssertion;
using StreamsTest::RaisedText;

std::string Hex(const std::string& bytes)
{
    std::string out;
    // Room for a blank, two digits and the terminating zero.
    char digits[4];
    // Taking each byte as unsigned char keeps 0xFF from being widened to a negative int, which
    // would print as FFFFFFFF.
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, out.empty() ? "%02X" : " %02X", b);
        out += digits;
    }
    return out;
}

std::string Unhex(const std::string& hex)
{
    std::string out;
    // Each byte takes two digits and a blank, so the step is 3: in "58 02" the pairs start at 0
    // and 3. An empty text gives no bytes.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// A binary read-write stream of one core kind holding `bytes` (a memory block has
// `room` bytes more), reached through its read-write interface.
class BinarySource
{
public:
    BinarySource(CoreKind kind, const std::string& bytes, int room = 0)
    {
        switch (kind) {
        case CoreKind::Growing: {
            auto stream = DynamicMemBinaryReadWriteStream::Create();
            stream->Write(bytes.data(), static_cast<int>(bytes.size()));
            m_pStream = stream;
            break;
        }
        case CoreKind::Memory:
            // The block has a fixed size, so anything a test will write must be allowed for in
            // room. The end of this stream is the end of the block, unused room included.
            m_Block = bytes + std::string(static_cast<std::size_t>(room), '\0');
            m_pStream = MemBinaryReadWriteStream::Create(m_Block.data(), m_Block.data() + m_Block.size());
            break;
        case CoreKind::File:
            m_pStream = Holdwell::CoPtr<StreamsTest::FileBinaryStream>(
                new StreamsTest::FileBinaryStream(bytes), false);
            break;
        }
        // Writing the initial bytes moves the position, so it is set back and every kind starts at
        // 0.
        m_pStream->Seek32(0, dirBegin);
    }

    IBinaryReadWriteStream& Stream() { return *m_pStream; }

    // The bytes before the position.
    std::string Written()
    {
        // The exact read of n bytes from the start ends at n again, so the position is the same
        // afterwards as before.
        const int n = m_pStream->Pos32();
        std::string bytes(static_cast<std::size_t>(n), '\0');
        m_pStream->Seek32(0, dirBegin);
        m_pStream->Read(bytes.data(), n);
        return bytes;
    }

private:
    // The memory stream points into this string, so the string is declared first and thereby
    // destroyed after the stream pointer.
    std::string m_Block;
    IBinaryReadWriteStreamPtr m_pStream;
};

constexpr GUID kGuid = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

template <class V>
std::function<bool(IBinaryReadWriteStream&)> ReadsBack(V expected)
{
    return [expected](IBinaryReadWriteStream& s) {
        V value{};
        // Comparing the bytes serves every value type alike, GUID included, and asks for the exact
        // bit pattern of float and double.
        return s.ReadValue(value) && std::memcmp(&value, &expected, sizeof value) == 0;
    };
}

std::function<bool(IBinaryReadWriteStream&)> ReadsString(const char* expected)
{
    // Only the pointer is captured, so the expected text must outlive the table; the string
    // literals passed here do.
    return [expected](IBinaryReadWriteStream& s) {
        Textura::StringT<char> value;
        return s.ReadString(value) && value == expected;
    };
}

std::function<bool(IBinaryReadWriteStream&)> ReadsString(const char16_t* expected)
{
    return [expected](IBinaryReadWriteStream& s) {
        Textura::StringT<char16_t> value;
        return s.ReadString(value) && value == expected;
    };
}

struct GoldenCase
{
    const char* name;
    std::function<void(IBinaryReadWriteStream&)> write;
    const char* bytes;
    std::function<bool(IBinaryReadWriteStream&)> readBack;
};

// Values are stored with the low byte first. A string is preceded by a four-byte length that
// counts stored units, not visible characters: u"abc" has length 3 and six bytes, a surrogate pair
// has length 2, and the UTF-8 form counts bytes, so U+00E9 gives 02 00 00 00 C3 A9. Null and empty
// texts are both just a zero length. Single characters, repeated bytes and arrays carry no length.
const GoldenCase kGolden[] = {
    {"char", [](auto& s) { s.WriteValue('A'); }, "41", ReadsBack('A')},
    {"char16_t", [](auto& s) { s.WriteValue(u'\x20AC'); }, "AC 20", ReadsBack(u'\x20AC')},
    {"bool", [](auto& s) { s.WriteValue(true); }, "01", ReadsBack(true)},
    {"signed char", [](auto& s) { s.WriteValue(static_cast<signed char>(-2)); }, "FE",
     ReadsBack(static_cast<signed char>(-2))},
    {"unsigned char", [](auto& s) { s.WriteValue(static_cast<unsigned char>(0x80)); }, "80",
     ReadsBack(static_cast<unsigned char>(0x80))},
    {"short", [](auto& s) { s.WriteValue(static_cast<short>(-2)); }, "FE FF",
     ReadsBack(static_cast<short>(-2))},
    {"unsigned short", [](auto& s) { s.WriteValue(static_cast<unsigned short>(0x1234)); }, "34 12",
     ReadsBack(static_cast<unsigned short>(0x1234))},
    {"int", [](auto& s) { s.WriteValue(1); }, "01 00 00 00", ReadsBack(1)},
    {"int min", [](auto& s) { s.WriteValue(INT_MIN); }, "00 00 00 80", ReadsBack(INT_MIN)},
    {"unsigned int", [](auto& s) { s.WriteValue(0xDEADBEEFu); }, "EF BE AD DE", ReadsBack(0xDEADBEEFu)},
    {"long long", [](auto& s) { s.WriteValue(-2LL); }, "FE FF FF FF FF FF FF FF", ReadsBack(-2LL)},
    {"unsigned long long", [](auto& s) { s.WriteValue(1ULL); }, "01 00 00 00 00 00 00 00", ReadsBack(1ULL)},
    {"unsigned long", [](auto& s) { s.WriteValue(0x01020304UL); }, "04 03 02 01", ReadsBack(0x01020304UL)},
    {"float", [](auto& s) { s.WriteValue(1.0f); }, "00 00 80 3F", ReadsBack(1.0f)},
    {"double", [](auto& s) { s.WriteValue(1.0); }, "00 00 00 00 00 00 F0 3F", ReadsBack(1.0)},
    {"GUID", [](auto& s) { s.WriteValue(kGuid); }, "04 03 02 01 06 05 08 07 09 0A 0B 0C 0D 0E 0F 10",
     ReadsBack(kGuid)},
    {"narrow string", [](auto& s) { s.WriteString("abc"); }, "03 00 00 00 61 62 63", ReadsString("abc")},
    {"wide string", [](auto& s) { s.WriteString(u"abc"); }, "03 00 00 00 61 00 62 00 63 00",
     ReadsString(u"abc")},
    {"surrogate pair", [](auto& s) { s.WriteString(Textura::StringT<char16_t>(u"\U00010000")); },
     "02 00 00 00 00 D8 00 DC", ReadsString(u"\U00010000")},
    {"null text", [](auto& s) { s.WriteString(static_cast<const char*>(nullptr)); }, "00 00 00 00",
     ReadsString("")},
    {"empty string", [](auto& s) { s.WriteString(Textura::LightStringT<char16_t>()); }, "00 00 00 00",
     ReadsString(u"")},
    {"short array",
     [](auto& s) {
         const short v[] = {1, -1};
         s.WriteArray(v, 2);
     },
     "01 00 FF FF",
     [](auto& s) {
         short v[2] = {};
         return s.ReadArray(v, 2) && v[0] == 1 && v[1] == -1;
     }},
    {"repeated byte", [](auto& s) { s.WriteCharA('\x2D', 3); }, "2D 2D 2D",
     [](auto& s) {
         char c = 0;
         // Each of the three readers consumes one of the three bytes, so they have to run in this
         // order and all succeed for the position to end at 3.
         return s.GetCharA() == '\x2D' && s.Match(static_cast<unsigned char>(0x2D)) && s.ReadCharA(c) &&
                c == '\x2D';
     }},
    {"no repeats", [](auto& s) { s.WriteCharA('x', 0); }, "", [](auto& s) { return s.Pos32() == 0; }},
    {"UTF-8", [](auto& s) { s.WriteStringUtf8(u"\x00E9"); }, "02 00 00 00 C3 A9",
     [](auto& s) {
         Textura::StringT<char16_t> v;
         return s.ReadStringUtf8(v) && v == u"\x00E9";
     }},
    {"UTF-8 of a pair", [](auto& s) { s.WriteStringUtf8(u"a\U0001F600", 3); }, "05 00 00 00 61 F0 9F 98 80",
     [](auto& s) {
         Textura::StringT<char16_t> v;
         return s.ReadStringUtf8(v) && v == u"a\U0001F600";
     }},
    {"ANSI text",
     [](auto& s) {
         // The literal is split because a hex escape takes every hex digit that follows; written
         // together, the 1 would become part of the escape.
         s.WriteStringA(u"\x20AC"
                        u"1");
     },
     "02 00 00 00 80 31",
     [](auto& s) {
         Textura::StringT<char16_t> v;
         return s.ReadStringA(v) && v == u"\x20AC"
                                         u"1";
     }},
    {"null UTF-8 text", [](auto& s) { s.WriteStringUtf8(static_cast<const char16_t*>(nullptr)); },
     "00 00 00 00",
     [](auto& s) {
         // The variable starts filled, so the check shows that reading a zero length clears it.
         Textura::StringT<char16_t> v = u"x";
         return s.ReadStringUtf8(v) && v.IsEmpty();
     }},
    {"ANSI character", [](auto& s) { s.WriteCharA(u'\x00FC'); }, "FC",
     [](auto& s) {
         char16_t v = 0;
         return s.ReadCharA(v) && v == u'\x00FC';
     }},
};

TEST(BinaryStreams, GoldenBytesOfEveryFormReadBackOnEveryCore)
{
    for (CoreKind core : StreamsTest::kAllCores) {
        for (const GoldenCase& k : kGolden) {
            SCOPED_TRACE(std::string(StreamsTest::CoreName(core)) + ": " + k.name);
            // A fresh source for each case keeps the position at 0. The 32 bytes of room cover the
            // longest form in the table, the 16 bytes of the GUID.
            BinarySource source(core, "", 32);
            k.write(source.Stream());
            EXPECT_EQ(k.bytes, Hex(source.Written()));
            source.Stream().Seek32(0, dirBegin);
            EXPECT_TRUE(k.readBack(source.Stream()));
            // The reader must consume exactly the bytes of the form; a value that matches but
            // leaves bytes behind still fails.
            EXPECT_EQ(static_cast<int>(Unhex(k.bytes).size()), source.Stream().Pos32());
        }
    }
}

// A converted text of 256 bytes or more takes the other conversion path and gives the
// same form.
TEST(BinaryStreams, LongConvertedTextHasTheSameForm)
{
    const std::u16string text(300, u'\x00E9');
    DynamicMemBinaryReadWriteStream s;
    s.WriteStringUtf8(text.c_str(), static_cast<int>(text.size()));
    // 300 characters of two UTF-8 bytes each make 600 bytes, which is 0x258 and is stored as 58 02
    // 00 00.
    std::string expected = Unhex("58 02 00 00");
    for (int i = 0; i < 300; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(expected, std::string(s.GetData(), s.GetByteSize()));
}

// Readers answer false at short data and leave the position (and the variable) as
// they were.
TEST(BinaryStreams, ReadsAreAllOrNothing)
{
    for (CoreKind core : StreamsTest::kAllCores) {
        SCOPED_TRACE(StreamsTest::CoreName(core));
        BinarySource source(core, Unhex("01 02 03"));
        IBinaryReadWriteStream& s = source.Stream();
        int i = 7;
        // Three bytes are there and an int needs four. The failed reads that follow need 8, 16 and
        // 12 bytes, and all of them must leave the position at 0 for the short below to see 01 02.
        EXPECT_FALSE(s.ReadValue(i));
        EXPECT_EQ(7, i);
        EXPECT_EQ(0, s.Pos32());
        double d = 7;
        EXPECT_FALSE(s.ReadValue(d));
        GUID g = kGuid;
        EXPECT_FALSE(s.ReadValue(g));
        EXPECT_EQ(0, s.Pos32());
        int three[3] = {};
        EXPECT_FALSE(s.ReadArray(three, 3));
        EXPECT_EQ(0, s.Pos32());
        short sh = 0;
        EXPECT_TRUE(s.ReadValue(sh));
        EXPECT_EQ(0x0201, sh);
        // A Match that fails does not consume the byte, so 03 is still there for the second one,
        // which takes it and reaches the end.
        EXPECT_FALSE(s.Match(static_cast<unsigned char>(0x04)));
        EXPECT_EQ(2, s.Pos32());
        EXPECT_TRUE(s.Match(static_cast<signed char>(0x03)));
        // An array of no elements succeeds even at the end, where GetCharA answers with the end
        // character and the other readers with false.
        EXPECT_TRUE(s.ReadArray(three, 0));
        EXPECT_EQ(TextLiterals<char>::EofChar(), s.GetCharA());
        bool b = true;
        EXPECT_FALSE(s.ReadValue(b));
        char16_t w = u'x';
        EXPECT_FALSE(s.ReadCharA(w));
        EXPECT_EQ(u'x', w);
    }
}

TEST(BinaryStreams, AnyNonZeroByteReadsAsTrue)
{
    MemBinaryReadStream s("\x02\x00", 2);
    bool b = false;
    EXPECT_TRUE(s.ReadValue(b));
    EXPECT_TRUE(b);
    // The second byte is 0 and must turn b back to false, which shows that the value is really
    // stored on each read.
    EXPECT_TRUE(s.ReadValue(b));
    EXPECT_FALSE(b);
}

// A stored length that is negative, or larger than the data after it, is corrupt:
// false, the target empty, the position back at the length field, and nothing of
// that size allocated (a length of 1 GiB on a few bytes).
TEST(BinaryStreams, CorruptStringLengthsReturnFalse)
{
    // As little-endian ints these are -1, 10 with four bytes following, 0x40000000 with two
    // following, and INT_MAX with none. For wide strings the last two also exceed the range of int
    // once doubled into bytes, so a length check done in int would be fooled.
    const char* lengths[] = {"FF FF FF FF", "0A 00 00 00 61 62 63 64", "00 00 00 40 61 62", "FF FF FF 7F"};
    for (CoreKind core : StreamsTest::kAllCores) {
        for (const char* bytes : lengths) {
            SCOPED_TRACE(std::string(StreamsTest::CoreName(core)) + ": " + bytes);
            BinarySource source(core, Unhex(bytes));
            IBinaryReadWriteStream& s = source.Stream();
            // The second round repeats the reads on the same stream and fails alike only if the
            // first one put the position back at the length.
            for (int attempt = 0; attempt < 2; ++attempt) {
                Textura::StringT<char> narrow = "kept?";
                EXPECT_FALSE(s.ReadString(narrow));
                EXPECT_TRUE(narrow.IsEmpty());
                Textura::StringT<char16_t> wide = u"kept?";
                EXPECT_FALSE(s.ReadString(wide));
                EXPECT_TRUE(wide.IsEmpty());
                EXPECT_EQ(0, s.Pos32());
                // The converting reader differs from ReadString here: on failure it leaves its
                // target as it was.
                Textura::StringT<char16_t> converted = u"kept";
                EXPECT_FALSE(s.ReadStringUtf8(converted));
                EXPECT_EQ(u"kept", converted);
            }
        }
    }
}

TEST(BinaryStreams, LongStringsReadBackOverEveryCore)
{
    const std::u16string text(10000, u'\x4E2D');
    for (CoreKind core : StreamsTest::kAllCores) {
        SCOPED_TRACE(StreamsTest::CoreName(core));
        // Four bytes of length and 10000 characters of two bytes make 20004. The memory block is
        // sized exactly, so that AtEnd holds after reading.
        BinarySource source(core, "", 20004);
        source.Stream().WriteString(Textura::LightStringT<char16_t>(text.c_str(), 10000));
        source.Stream().Seek32(0, dirBegin);
        Textura::StringT<char16_t> got;
        EXPECT_TRUE(source.Stream().ReadString(got));
        EXPECT_EQ(10000, got.Length());
        EXPECT_EQ(0, std::memcmp(text.c_str(), got.c_str(), 20000));
        EXPECT_TRUE(source.Stream().AtEnd());
    }
}

TEST(BinaryStreams, WritesBeyondABlockRaiseBeforeWriting)
{
    char block[6] = {};
    MemBinaryWriteStream s(block, 6);
    s.WriteValue(1);
    // The first int fills 4 of the 6 bytes. The second needs 4 where 2 are left, so 2 are reported
    // missing; three characters at the same place lack 1.
    EXPECT_EQ(StreamsTest::WriteBeyond("MemStreamCore::CheckCanWriteBytes", 2),
              RaisedText([&] { s.WriteValue(2); }));
    EXPECT_EQ(4, s.Pos32());
    EXPECT_EQ(StreamsTest::WriteBeyond("MemStreamCore::CheckCanWriteBytes", 1),
              RaisedText([&] { s.WriteCharA('x', 3); }));
    // A negative count is refused by an assertion, and for the array this shows although the
    // pointer is null too. Neither call moves the position.
    EXPECT_EQ("count >= 0", RaisedAssertion([&] { s.WriteCharA('x', -1); }));
    EXPECT_EQ("count >= 0", RaisedAssertion([&] { s.WriteArray(static_cast<const int*>(nullptr), -1); }));
    EXPECT_EQ(4, s.Pos32());
}

TEST(BinaryStreams, WritingInsideTheDataOverwrites)
{
    DynamicMemBinaryReadWriteStream s;
    s.WriteValue(0x11223344);
    s.Seek32(0, dirBegin);
    s.WriteValue(static_cast<short>(0x5566));
    // The int is stored as 44 33 22 11 and the short as 66 55 over its first two bytes. The rest
    // stays and the size remains 4.
    EXPECT_EQ("66 55 22 11", Hex(std::string(s.GetData(), s.GetByteSize())));
}

TEST(BinaryStreams, ExtractionRaisesWhenTheValueIsMissing)
{
    MemBinaryReadStream s("\x01\x02\x00\x00\x00", 5);
    bool b = false;
    int i = 0;
    long long l = 0;
    // The bool takes one byte and the int the other four, so nothing is left for the long long.
    // Extraction has no result to return, so it raises and names the type.
    s >> b >> i;
    EXPECT_TRUE(b);
    EXPECT_EQ(2, i);
    EXPECT_EQ("Streams::operator >> <Base> failed to read [sint64] from stream - data format is not valid",
              RaisedText([&] { s >> l; }));

    DynamicMemBinaryWriteStream out;
    // The operator picks the width from the operand's type: four bytes for the int, one for the
    // unsigned char.
    out << 1 << static_cast<unsigned char>(2);
    EXPECT_EQ("01 00 00 00 02", Hex(std::string(out.GetData(), out.GetByteSize())));
}

} // namespace
