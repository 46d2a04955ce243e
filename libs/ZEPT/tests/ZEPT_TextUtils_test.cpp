/*
 * Checks hexadecimal encoding and decoding, splitting at separators, numbered placeholders and the
 * iterator error texts, mostly through tables of cases. The hex tests work at two levels: fixed
 * texts with known results, then generated texts on which two forms of the same operation must
 * agree, so one form serves as the reference for the other. Outputs often start out holding
 * "stale", which shows that a call replaces what it finds instead of adding to it. The helpers at
 * the top turn the library's arrays and strings into standard strings, so that a failed comparison
 * prints readable values.
 */
#include <ZEPT_TextUtils.h>

#include "ZEPT_TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace ZEPT;
using namespace ZeptTest;

namespace {

// Goes by the length of the string, so zero bytes inside it are kept. A literal passed straight in
// still ends at its first zero, which is why cases with zeros build their std::string with a
// length.
vosk::ArrayT<unsigned char> Bytes(const std::string& s)
{
    vosk::ArrayT<unsigned char> bytes;
    for (const char ch : s)
        bytes.Add(static_cast<unsigned char>(ch));
    return bytes;
}

// The reverse of Bytes: a byte from 0x80 up becomes the char of the same bit pattern, so comparing
// with a literal such as "\xAB" works whether char is signed or not.
std::string FromBytes(const vosk::ArrayT<unsigned char>& bytes)
{
    std::string s;
    for (int i = 0; i < bytes.Count(); ++i)
        s += static_cast<char>(bytes[i]);
    return s;
}

// Gets no length, so the text ends at its first null unit; tests that need a null inside the text
// have to build their string another way.
Textura::StringT<char16_t> W(const char16_t* s)
{
    return Textura::StringT<char16_t>(s);
}

// Takes Length() along with the pointer because a piece may be a view into the middle of a longer
// text, where no null follows its last character.
template <class Piece>
std::vector<std::string> Texts(const vosk::ArrayT<Piece>& pieces)
{
    std::vector<std::string> out;
    for (int i = 0; i < pieces.Count(); ++i)
        out.emplace_back(pieces[i].c_str(), static_cast<std::size_t>(pieces[i].Length()));
    return out;
}

using Pieces = std::vector<std::string>;

} // namespace

TEST(Hex, Base16TestVectorsEncodeAndDecode)
{
    // RFC 4648, section 10.
    const struct
    {
        const char* bytes;
        const char16_t* hex;
    } cases[] = {
        {"", u""},
        {"f", u"66"},
        {"fo", u"666F"},
        {"foo", u"666F6F"},
        {"foob", u"666F6F62"},
        {"fooba", u"666F6F6261"},
        {"foobar", u"666F6F626172"},
    };
    for (const auto& c : cases) {
        // The old content has to go even in the first case, where no bytes must give an empty
        // text.
        Textura::StringT<char16_t> text(u"stale");
        EncodeHex(Bytes(c.bytes), text);
        EXPECT_EQ(Wide(text), c.hex) << c.bytes;

        vosk::ArrayT<unsigned char> bytes = Bytes("stale");
        DecodeHex(W(c.hex), bytes);
        EXPECT_EQ(FromBytes(bytes), c.bytes);
        // Decoding into a narrow string is a separate overload; later tests use it as the
        // reference for the array form.
        Textura::StringT<char> narrow("stale");
        DecodeHex(W(c.hex), narrow);
        EXPECT_EQ(Narrow(narrow), c.bytes);
    }
}

TEST(Hex, DecodeTakesEitherCaseAndSpaceBetweenPairs)
{
    // The explicit length 3 is needed because the first byte is zero: without it the string would
    // be empty.
    const std::string expected("\x00\xAB\x0F", 3);
    for (const char16_t* text : {u"00AB0F", u"00ab0f", u"00 AB 0F", u" 00\r\nab\t0f \n"}) {
        vosk::ArrayT<unsigned char> bytes;
        DecodeHex(W(text), bytes);
        EXPECT_EQ(FromBytes(bytes), expected);
    }
}

// Either case and every digit, in texts that the blocks of sixteen take whole or in
// part; from UTF-16 units and from ASCII bytes alike.
TEST(Hex, DecodeTakesEveryDigitInBlocksAndPairs)
{
    const struct
    {
        const char* text;
        // A std::string and not a pointer, as several of the results contain zero bytes and need
        // their length kept.
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"aB", "\xAB"},
        {"0123456789abcdefABCDEF0123456789",
         "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xAB\xCD\xEF\x01\x23\x45\x67\x89"},
        {"FfEeDdCcBbAa9988", "\xFF\xEE\xDD\xCC\xBB\xAA\x99\x88"},
        {"00000000000000000f", std::string(8, '\0') + "\x0F"},
        // A line of hexadecimal text: eight blocks and twelve digits.
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F"
         "303132333435363738393A3B3C3D3E3F404142434445",
         std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13"
                     "\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20\x21\x22\x23\x24\x25\x26\x27"
                     "\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B"
                     "\x3C\x3D\x3E\x3F\x40\x41\x42\x43\x44\x45",
                     70)},
        // Spaces in the last sixteen digits: the bytes are fewer than half the characters.
        {"0011223344556677 88 9900", std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\x00", 11)},
    };
    for (const auto& c : cases) {
        // Widening unit by unit gives the same text in UTF-16 because these texts hold nothing but
        // ASCII.
        const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        vosk::ArrayT<unsigned char> fromUnits = Bytes("stale"), fromBytes = Bytes("stale");
        DecodeHex(W(wide.c_str()), fromUnits);
        DecodeHexAscii(Textura::LightStringT<char>(c.text), fromBytes);
        EXPECT_EQ(FromBytes(fromUnits), c.bytes) << c.text;
        EXPECT_EQ(FromBytes(fromBytes), c.bytes) << c.text;
        // Into memory of the caller's, at an offset.
        unsigned char room[80] = {};
        // The longest case gives 70 bytes, which fit in the 77 that remain of the room after the
        // offset of 3.
        const int n = static_cast<int>(std::char_traits<char>::length(c.text));
        // The return value is the number of bytes written, not half the characters:
        // "0011223344556677 88 9900" has 24 characters and gives 11 bytes, since its two spaces
        // yield nothing.
        EXPECT_EQ(static_cast<int>(c.bytes.size()), DecodeHexAsciiInto(c.text, n, room + 3)) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(room + 3), c.bytes.size()), c.bytes) << c.text;
    }
}

TEST(Hex, EncodeBreaksTheLineAfterEverySeventyBytes)
{
    // One full line: 70 zero bytes at two digits each.
    const std::string line(140, '0');
    const struct
    {
        // The break belongs to the full line and does not wait for a next one: 70 bytes already
        // end in a line break, 71 put "00" after it, and 140 end in a second break.
        int count;
        std::u16string expected;
    } cases[] = {
        {70, std::u16string(line.begin(), line.end()) + u"\r\n"},
        {71, std::u16string(line.begin(), line.end()) + u"\r\n00"},
        {140, std::u16string(line.begin(), line.end()) + u"\r\n" + std::u16string(line.begin(), line.end()) +
                  u"\r\n"},
    };
    for (const auto& c : cases) {
        Textura::StringT<char16_t> text;
        EncodeHex(Bytes(std::string(static_cast<std::size_t>(c.count), '\0')), text);
        EXPECT_EQ(Wide(text), c.expected) << c.count;
        vosk::ArrayT<unsigned char> back;
        // The breaks fall between pairs, where decoding passes over white space, so the encoded
        // text reads back without being stripped first.
        DecodeHex(text, back);
        EXPECT_EQ(back.Count(), c.count);
    }
}

// Every byte value, in texts of every length to three blocks of sixteen and across a
// line end, against the digits written one by one.
TEST(Hex, EncodeWritesEveryByteAsTwoUpperCaseDigits)
{
    static const char digits[] = "0123456789ABCDEF";
    for (const int length : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 49, 69, 70, 71, 86, 87, 256}) {
        std::string bytes;
        std::u16string expected;
        for (int i = 0; i < length; ++i) {
            // As 97 is odd, i * 97 runs through all 256 values before it repeats, so the length
            // 256 covers each byte value once. Adding the length shifts the sequence, so that a
            // given position holds different bytes in different runs.
            const unsigned char b = static_cast<unsigned char>(i * 97 + length);
            bytes += static_cast<char>(b);
            // The high half comes first: 0xA5 gives digits[10], 'A', and then digits[5], '5'.
            expected += static_cast<char16_t>(digits[b >> 4]);
            expected += static_cast<char16_t>(digits[b & 15]);
            // Counts from one, so the break follows byte 70 (i = 69) even when that is the last
            // byte.
            if ((i + 1) % 70 == 0)
                expected += u"\r\n";
        }
        Textura::StringT<char16_t> text;
        EncodeHex(Bytes(bytes), text);
        EXPECT_EQ(Wide(text), expected) << length;
    }
}

// The ASCII form is the UTF-16 text byte for byte, with the line end it is given: every
// byte value, at lengths around the blocks and the line ends, with ends of 0, 2 and 10
// bytes; nothing is written past the end it returns.
TEST(Hex, EncodeAsciiWritesTheTextOfEncodeHexWithItsLineEnd)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Besides the short ends there are ends of 16 and 17 bytes, one as long as a block and one
    // just longer.
    for (const std::string& lineEnd : {std::string(), std::string("\r\n"), std::string("&#13;&#10;"),
                                       std::string("<16 bytes apart>"), std::string("<seventeen bytes>")}) {
        for (const int length :
             {0, 1, 7, 15, 16, 17, 33, 69, 70, 71, 85, 86, 87, 139, 140, 141, 255, 256, 701}) {
            std::string bytes;
            for (int i = 0; i < length; ++i)
                bytes += all[static_cast<std::size_t>(i * 7 % 256)];
            Textura::StringT<char16_t> wide;
            // EncodeHex, checked on its own above, supplies the expected text; it is narrowed and
            // then gets its line ends exchanged.
            EncodeHex(Bytes(bytes), wide);
            std::string expected;
            for (const char16_t unit : Wide(wide))
                expected += static_cast<char>(unit);
            // The search goes on behind the inserted end. Without that step the end "\r\n" would
            // be found again and again and the loop would not finish. An empty end moves nothing,
            // but the pair found has been removed, so the search still advances.
            for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos;
                 at += lineEnd.size())
                expected.replace(at, 2, lineEnd);
            // Two digits a byte plus one line end for each full 70 bytes: 71 bytes with an end of
            // 10 give 142 + 10 = 152, and 140 bytes give 280 + 20 = 300.
            const std::size_t n = EncodedHexLength(bytes.size(), lineEnd.size());
            // Stops the test on a mismatch, because the room below is sized from n and a number
            // too small would let the encoder write outside it.
            ASSERT_EQ(n, expected.size()) << length;
            // Eight marker bytes follow the expected end; an overrun of up to eight bytes changes
            // them and shows in the comparison of the whole room.
            std::string room(n + 8, '#');
            const char* end = EncodeHexAsciiInto(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 bytes.size(), lineEnd.data(), lineEnd.size(), room.data());
            EXPECT_EQ(static_cast<std::size_t>(end - room.data()), n) << length;
            EXPECT_EQ(room, expected + std::string(8, '#')) << length << " " << lineEnd;
        }
    }
}

// The text is written in place: a block the text shares stays as it was, for a text of
// the new length as for one of another.
TEST(Hex, EncodeLeavesASharedTextAlone)
{
    // The result "A5" has two characters: "XY" has the same length, where reusing the block would
    // be tempting, and "XYZ" has another.
    for (const char16_t* before : {u"XY", u"XYZ"}) {
        Textura::StringT<char16_t> text(before);
        const Textura::StringT<char16_t> copy(text);
        EncodeHex(Bytes("\xA5"), text);
        EXPECT_EQ(Wide(text), u"A5");
        EXPECT_EQ(Wide(copy), before);
    }
}

TEST(Hex, DecodeRaisesOnOddDigitsAndNonHexCharacters)
{
    // The bytes decoded before the bad character stay in the array.
    const struct
    {
        const char16_t* text;
        const char* error;
        // What the output holds after the raise. "ABC" yields AB before the lone C fails. In "A B"
        // the space stands where a second digit is due, so nothing is decoded: white space is
        // accepted between pairs, not within one. In "00112233445566771G" the first sixteen digits
        // give eight bytes and the error still counts its position, 17, from the start of the
        // text.
        std::string decoded;
    } cases[] = {
        {u"ABC", "MemStreamCore::CheckCanReadBytes failed - attempt to read 2 bytes beyond end of stream",
         "\xAB"},
        {u"A B", "DecodeHex: the character U+0020 at position 1 is not a hexadecimal digit", ""},
        {u"00GZ", "DecodeHex: the character U+0047 at position 2 is not a hexadecimal digit",
         std::string(1, '\0')},
        {u"0x10", "DecodeHex: the character U+0078 at position 1 is not a hexadecimal digit", ""},
        {u"1\u00E9", "DecodeHex: the character U+00E9 at position 1 is not a hexadecimal digit", ""},
        {u"\u00E91", "DecodeHex: the character U+00E9 at position 0 is not a hexadecimal digit", ""},
        {u"00112233445566771G", "DecodeHex: the character U+0047 at position 17 is not a hexadecimal digit",
         std::string("\x00\x11\x22\x33\x44\x55\x66\x77", 8)},
        {u"0011 22F",
         "MemStreamCore::CheckCanReadBytes failed - attempt to read 2 bytes beyond end of stream",
         std::string("\x00\x11\x22", 3)},
    };
    for (const auto& c : cases) {
        vosk::ArrayT<unsigned char> bytes;
        // A lone last digit is reported as a read beyond the end of the stream, a bad character by
        // its code and position. The texts are compared whole, so changing the wording of either
        // message fails here.
        EXPECT_EQ(RaisedText([&] { DecodeHex(W(c.text), bytes); }), c.error);
        EXPECT_EQ(FromBytes(bytes), c.decoded);
        Textura::StringT<char> narrow;
        EXPECT_EQ(RaisedText([&] { DecodeHex(W(c.text), narrow); }), c.error);
        const std::u16string wide(c.text);
        // The byte forms take ASCII, so the two cases with U+00E9 are left to the UTF-16 forms.
        if (std::all_of(wide.begin(), wide.end(), [](char16_t u) { return u < 0x80; })) {
            const std::string ascii(wide.begin(), wide.end());
            vosk::ArrayT<unsigned char> fromBytes;
            EXPECT_EQ(
                RaisedText([&] { DecodeHexAscii(Textura::LightStringT<char>(ascii.c_str()), fromBytes); }),
                c.error);
            EXPECT_EQ(FromBytes(fromBytes), c.decoded);
            // Half the characters is the most that decoding can give; the extra byte keeps the
            // room from being empty for very short texts.
            std::string room(ascii.size() / 2 + 1, '\0');
            EXPECT_EQ(RaisedText([&] {
                          DecodeHexAsciiInto(ascii.c_str(), static_cast<int>(ascii.size()),
                                             reinterpret_cast<unsigned char*>(room.data()));
                      }),
                      c.error);
            // A call that raises returns no count, so just the bytes expected before the error are
            // compared.
            EXPECT_EQ(room.substr(0, c.decoded.size()), c.decoded);
        }
    }
}

// Every character up to U+017F (and a few far beyond) in the first and the second block
// of a text of digits: the blocks take or leave it as the general way does.
TEST(Hex, DecodeInBlocksTellsEveryCharacterAsTheGeneralWay)
{
    // Exactly 32 digits, two blocks of sixteen, so that no digits are left over for the pairwise
    // way unless a block is refused.
    const std::u16string digits = u"0123456789abcdefABCDEF0123456789";
    std::vector<char16_t> units;
    for (char16_t u = 0; u < 0x180; ++u)
        units.push_back(u);
    // The first four have the low byte 0x30, the code of '0'. Code that narrowed units to bytes
    // without looking at the high half would take them for digits; U+0130, in the range above,
    // tests the same.
    for (const char16_t u : {u'\u0230', u'\u3030', u'\u8030', u'\uFF30', u'\uFFFF'})
        units.push_back(u);
    // Index 3 lies in the first block and 25 in the second. Both are the second digit of a pair,
    // so even a space is an error there.
    for (const std::size_t at : {std::size_t(3), std::size_t(25)})
        for (const char16_t u : units) {
            if (u == 0)
                continue; // the end of the text
            std::u16string text = digits;
            text[at] = u;
            const std::string label =
                "U+" + std::to_string(static_cast<unsigned>(u)) + " at " + std::to_string(at);
            vosk::ArrayT<unsigned char> bytes;
            Textura::StringT<char> narrow;
            // The second argument is the result when nothing is raised, so an empty text stands
            // for success and both outcomes can be compared in one step.
            const std::string error =
                KelmarTest::RaisedTextOr([&] { DecodeHex(W(text.c_str()), bytes); }, "");
            EXPECT_EQ(error, KelmarTest::RaisedTextOr([&] { DecodeHex(W(text.c_str()), narrow); }, ""))
                << label;
            // Compared after an error too: the bytes decoded before the bad character have to
            // agree as well.
            EXPECT_EQ(FromBytes(bytes), Narrow(narrow)) << label;
            if (u < 0x80) {
                const std::string ascii(text.begin(), text.end());
                vosk::ArrayT<unsigned char> fromBytes;
                EXPECT_EQ(
                    error,
                    KelmarTest::RaisedTextOr(
                        [&] { DecodeHexAscii(Textura::LightStringT<char>(ascii.c_str()), fromBytes); }, ""))
                    << label;
                EXPECT_EQ(FromBytes(fromBytes), Narrow(narrow)) << label;
            }
        }
}

// The decoding into the caller's memory takes blocks of its own (32 digits where the
// processor has AVX2, the last laid over the one before): texts of digits of every
// length up to 100 and around a line's 140, with a space, a bad, a non-ASCII or a null
// byte at every position, decode as DecodeHexAscii decodes them, bytes and error alike.
TEST(Hex, DecodeIntoMemoryAgreesWithTheArrayAtEveryPosition)
{
    const std::string digits = "0123456789ABCDEFabcdef";
    // '/' and ':' are the neighbours of '0' and '9', '@' and 'G' those of 'A' and 'F', '`' and 'g'
    // those of 'a' and 'f', which catches range checks that are off by one. 0xB0 is '0' with its
    // top bit set, and would pass for a digit if that bit were dropped.
    const char others[] = {' ', '/', ':', '@', 'G', '`', 'g', '\0', '\x80', '\xB0', '\xFF'};
    const auto check = [](const std::string& text, const std::string& label) {
        vosk::ArrayT<unsigned char> expected;
        const std::string error = KelmarTest::RaisedTextOr(
            [&] {
                // The length is passed explicitly because one of the changed bytes is null, and
                // the text must go on behind it.
                DecodeHexAscii(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
                               expected);
            },
            "");
        // Filled with 0xEE so that a byte the decoder failed to write is unlikely to match the
        // expected one.
        std::vector<unsigned char> room(text.size() / 2 + 1, 0xEE);
        int count = -1;
        EXPECT_EQ(
            error,
            KelmarTest::RaisedTextOr(
                [&] { count = DecodeHexAsciiInto(text.c_str(), static_cast<int>(text.size()), room.data()); },
                ""))
            << label;
        // After an error count still has its starting value of -1, so it is compared only when the
        // decoding succeeded.
        if (error.empty()) {
            EXPECT_EQ(expected.Count(), count) << label;
        }
        EXPECT_EQ(FromBytes(expected), std::string(room.begin(), room.begin() + expected.Count())) << label;
    };
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 100; ++length)
        lengths.push_back(length);
    // 127 and 128 lie at the edge of four blocks of 32 digits; 139 to 141 surround a full line of
    // 70 bytes.
    for (const std::size_t length : {127, 128, 139, 140, 141, 150})
        lengths.push_back(length);
    for (const std::size_t length : lengths) {
        std::string text;
        // 7 and 22 have no common factor, so 22 characters in a row use every digit in both cases;
        // the text starts "07Ef".
        for (std::size_t i = 0; i < length; ++i)
            text += digits[(i * 7) % digits.size()];
        check(text, "length " + std::to_string(length));
        for (std::size_t at = 0; at < length; ++at)
            for (const char other : others) {
                // Starts from the unchanged text each time, so one character differs. A space does
                // more than fail: in "07E" one at index 0 leaves the pair 7E, which decodes, while
                // one at index 1 splits a pair and raises.
                std::string changed = text;
                changed[at] = other;
                check(changed, "length " + std::to_string(length) + ", byte " +
                                   std::to_string(static_cast<unsigned char>(other)) + " at " +
                                   std::to_string(at));
            }
    }
}

// Digits are decoded in blocks where a text allows: texts of every length up to three
// blocks, and a space, a bad or a non-ASCII character at every position of them, decode
// into an array as the general way decodes them into a string, bytes and error alike.
TEST(Hex, DecodeIntoArrayAgreesWithTheGeneralWayAtEveryPosition)
{
    const std::u16string digits = u"0123456789ABCDEFabcdef";
    // As for bytes, the neighbours of the digit ranges, and beyond ASCII two units, U+0130 and
    // U+8030, whose low byte is that of '0'.
    const char16_t others[] = {u' ', u'/', u':', u'@', u'G', u'`', u'g', u'\u00E9', u'\u0130', u'\u8030'};
    const auto check = [](const std::u16string& text, const std::string& label) {
        vosk::ArrayT<unsigned char> bytes;
        Textura::StringT<char> narrow;
        const std::string error = KelmarTest::RaisedTextOr([&] { DecodeHex(W(text.c_str()), bytes); }, "");
        // The string form is the reference here; both must raise the same text or both succeed.
        EXPECT_EQ(error, KelmarTest::RaisedTextOr([&] { DecodeHex(W(text.c_str()), narrow); }, "")) << label;
        EXPECT_EQ(FromBytes(bytes), Narrow(narrow)) << label;
    };
    for (std::size_t length = 0; length <= 48; ++length) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i)
            text += digits[(i * 7) % digits.size()];
        check(text, "length " + std::to_string(length));
        for (std::size_t at = 0; at < length; ++at)
            for (const char16_t other : others) {
                std::u16string changed = text;
                changed[at] = other;
                check(changed, "length " + std::to_string(length) + ", U+" +
                                   std::to_string(static_cast<unsigned>(other)) + " at " +
                                   std::to_string(at));
            }
    }
}

// An ASCII text decodes from its bytes as its UTF-16 text decodes: texts of every
// length up to three blocks, with a space, a line end or a bad character at every
// position, give the same bytes and the same error.
TEST(Hex, DecodeOfASCIIBytesAgreesWithTheUTF16Text)
{
    const std::string digits = "0123456789ABCDEFabcdef";
    for (std::size_t length = 0; length <= 48; ++length) {
        std::string text;
        // The step of 5 also reaches all 22 digits, in another order than the step of 7: the text
        // starts "05AF".
        for (std::size_t i = 0; i < length; ++i)
            text += digits[(i * 5) % digits.size()];
        // Holds the unchanged text and six variants for each position, 1 + 48 * 6 = 289 texts at
        // the greatest length.
        std::vector<std::string> texts = {text};
        for (std::size_t at = 0; at < length; ++at)
            for (const char other : {' ', '\n', '/', 'G', 'g', '\x7F'}) {
                texts.push_back(text);
                texts.back()[at] = other;
            }
        for (const std::string& t : texts) {
            // Copying char to char16_t is exact here because the characters are all below 0x80; a
            // higher one would be sign-extended where char is signed.
            const std::u16string wide(t.begin(), t.end());
            vosk::ArrayT<unsigned char> fromUnits = Bytes("stale"), fromBytes = Bytes("stale");
            const std::string error =
                KelmarTest::RaisedTextOr([&] { DecodeHex(W(wide.c_str()), fromUnits); }, "");
            EXPECT_EQ(error, KelmarTest::RaisedTextOr(
                                 [&] {
                                     DecodeHexAscii(
                                         Textura::LightStringT<char>(t.c_str(), static_cast<int>(t.size())),
                                         fromBytes);
                                 },
                                 ""))
                << t;
            EXPECT_EQ(FromBytes(fromUnits), FromBytes(fromBytes)) << t;
        }
    }
}

TEST(Split, CutsAtCharacterOrStringWithAndWithoutTrim)
{
    // Empty pieces are dropped, and with trimming this is judged after the trim: " , , " gives
    // three pieces of one space untrimmed and none trimmed. A longer separator is matched as a
    // whole and by case, so "-+" does not cut "a-b" and "ab" does not cut at "Ab". An empty
    // separator cuts nothing, yet the text is still trimmed.
    const struct
    {
        const char* text;
        const char* separator;
        bool trim;
        Pieces expected;
    } cases[] = {
        {"a, b,,c", ",", true, {"a", "b", "c"}},
        {"a, b,,c", ",", false, {"a", " b", "c"}},
        {"", ",", false, {}},
        {",,,", ",", false, {}},
        {" , , ", ",", true, {}},
        {" , , ", ",", false, {" ", " ", " "}},
        {"  one  ", ",", true, {"one"}},
        {"a::b:c::", "::", false, {"a", "b:c"}},
        {"a - b - c", " - ", false, {"a", "b", "c"}},
        {"a-b", "-+", false, {"a-b"}},
        {"xAbxab", "ab", false, {"xAbx"}},
        {" a b ", "", true, {"a b"}},
        {"ab", "", false, {"ab"}},
    };
    for (const auto& c : cases) {
        const Textura::StringT<char> text(c.text);
        const Textura::LightStringT<char> separator(c.separator);
        vosk::ArrayT<Textura::StringT<char>> strings;
        strings.Add("stale");
        Split(text, strings, separator, c.trim);
        EXPECT_EQ(Texts(strings), c.expected) << c.text << " at " << c.separator;

        // Views copy no characters, so they are good only while the text they were cut from lives
        // unchanged; here it outlives them within the loop body.
        vosk::ArrayT<Textura::LightStringT<char>> views;
        Split(text, views, separator, c.trim);
        EXPECT_EQ(Texts(views), c.expected) << c.text;
        for (int i = 0; i < views.Count(); ++i) { // views point into the text itself
            EXPECT_GE(views[i].c_str(), text.c_str());
            EXPECT_LE(views[i].c_str() + views[i].Length(), text.c_str() + text.Length());
        }

        // A separator of one character must give the same pieces through the overload that takes a
        // character.
        if (std::string(c.separator).size() == 1) {
            vosk::ArrayT<Textura::StringT<char>> byChar;
            Split(text, byChar, c.separator[0], c.trim);
            EXPECT_EQ(Texts(byChar), c.expected) << c.text;
        }
    }
}

TEST(Split, WideFormsAndInsertersGiveTheSamePieces)
{
    const Textura::StringT<char16_t> text(u"k1 ; k2;;k3 ");
    const Pieces expected = {"k1", "k2", "k3"};

    vosk::ArrayT<Textura::StringT<char16_t>> strings;
    strings.Add(u"stale");
    // The inserter is given the address of the array and fills it in place. A count of 3
    // afterwards also shows that Split emptied the target through the inserter, as "stale" would
    // have made it 4.
    vosk::ArrayInserterT<Textura::StringT<char16_t>> toStrings(&strings);
    Split(text, toStrings, u';', true);
    ASSERT_EQ(strings.Count(), 3);
    EXPECT_EQ(Wide(strings[1]), u"k2");

    vosk::ArrayT<Textura::StringT<char16_t>> viaString;
    vosk::ArrayInserterT<Textura::StringT<char16_t>> toViaString(&viaString);
    Split(text, toViaString, Textura::LightStringT<char16_t>(u";"), true);
    EXPECT_EQ(viaString.Count(), 3);

    vosk::ArrayT<Textura::LightStringT<char16_t>> views;
    Split(text, views, u';', true);
    ASSERT_EQ(views.Count(), 3);
    EXPECT_EQ(Wide(Textura::StringT<char16_t>(views[2])), u"k3");

    // An inserter of views, collecting into an array of views.
    struct ViewInserter : vosk::Private::CountedT<vosk::InserterT<Textura::LightStringT<char16_t>>>
    {
        // Keeps a bare pointer and does not own the array, which has to outlive the inserter and
        // its clones.
        explicit ViewInserter(vosk::ArrayT<Textura::LightStringT<char16_t>>* target) : target(target) {}
        void Add(Textura::LightStringT<char16_t> v) override { target->Add(v); }
        int Count() const override { return target->Count(); }
        Holdwell::RefPtr<vosk::InserterT<Textura::LightStringT<char16_t>>>
        CreateInserterClone() const override
        {
            // A clone collects into the same array as its source, not into a copy.
            return Holdwell::RefPtr<vosk::InserterT<Textura::LightStringT<char16_t>>>(
                new ViewInserter(target));
        }
        // Without this forwarding the "stale" entry would stay in front of the pieces.
        void Empty() override { target->Empty(); }
        vosk::ArrayT<Textura::LightStringT<char16_t>>* target;
    };
    vosk::ArrayT<Textura::LightStringT<char16_t>> collected;
    collected.Add(u"stale");
    ViewInserter toViews(&collected);
    // Untrimmed, the pieces keep their spaces: "k1 ", " k2" and "k3 ". The empty one between the
    // two semicolons is dropped.
    Split(text, toViews, u';', false);
    ASSERT_EQ(collected.Count(), 3);
    EXPECT_EQ(Wide(Textura::StringT<char16_t>(collected[1])), u" k2");
    EXPECT_EQ(Wide(Textura::StringT<char16_t>(collected[2])), u"k3 ");
}

TEST(Split, TwoStringFormTakesTheFirstTwoPieces)
{
    // Leading and doubled separators do not count as pieces, so "==a==b" gives a and b. What
    // follows the second piece is discarded, as c in "a=b=c".
    const struct
    {
        const char* text;
        bool trim;
        const char* first;
        const char* second;
    } cases[] = {
        {"key = value", true, "key", "value"},
        {"key = value", false, "key ", " value"},
        {"a=b=c", true, "a", "b"},
        {"==a==b", false, "a", "b"},
        {"only", true, "only", ""},
        {"", true, "", ""},
    };
    for (const auto& c : cases) {
        // Both strings start out filled, because a piece that is missing must leave its string
        // empty and not as it was: "only" has no second piece.
        Textura::StringT<char> first("stale"), second("stale");
        Split(Textura::StringT<char>(c.text), first, second, '=', c.trim);
        EXPECT_EQ(Narrow(first), c.first) << c.text;
        EXPECT_EQ(Narrow(second), c.second) << c.text;
    }
}

TEST(Format, ApplyArgReplacesEveryOccurrenceOfItsOwnNumberOnly)
{
    // A placeholder's number is read to its last digit, so %1 does not match the start of %10. In
    // "%1%10%12" the first argument gives "a%10%12", the next eight find nothing to replace, the
    // tenth gives "aJ%12", and %12 stays for want of an argument.
    const struct
    {
        const char* text;
        std::vector<const char*> args;
        const char* expected;
    } cases[] = {
        {"%1 of %2", {"3", "7"}, "3 of 7"},
        {"%1%1-%1", {"x"}, "xx-x"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%10 and %1", {"a"}, "%10 and a"},
        {"%1%10%12", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "J"}, "aJ%12"},
        {"no placeholder %", {"a"}, "no placeholder %"},
        {"%1", {"%1"}, "%1"}, // an argument is never rescanned
        {"100%", {}, "100%"},
    };
    for (const auto& c : cases) {
        Textura::StringT<char> text(c.text);
        // The caller keeps the index across calls, starting at 0; each call raises it by one and
        // replaces the placeholder of that number. For "%1 of %2" the first call leaves "3 of %2"
        // and index 1, the second "3 of 7" and index 2.
        int index = 0;
        for (const char* arg : c.args)
            Format_ApplyArg_(text, index, Textura::StringT<char>(arg));
        EXPECT_EQ(Narrow(text), c.expected) << c.text;
        // Arguments without a placeholder count too, otherwise those after them would go to the
        // wrong numbers.
        EXPECT_EQ(index, static_cast<int>(c.args.size()));
    }

    Textura::StringT<char16_t> wide(u"%1 of %2");
    int index = 0;
    Format_ApplyArg_(wide, index, Textura::StringT<char16_t>(u"\u00E9"));
    EXPECT_EQ(Wide(wide), u"\u00E9 of %2");
    EXPECT_EQ(index, 1);
}

TEST(IteratorErrors, NameTheOperation)
{
    // The caller passes the name of its operation, which appears unchanged in the message; the
    // begin and end forms differ in the closing words.
    EXPECT_EQ(RaisedText([] { ErrAtBegin("StreamListIteratorT<Elem,Traits>::Prev"); }),
              "error in StreamListIteratorT<Elem,Traits>::Prev: could not move beyond beginning of data");
    EXPECT_EQ(RaisedText([] { ErrAtEnd("StreamListIteratorT<Elem,Traits>::Next"); }),
              "error in StreamListIteratorT<Elem,Traits>::Next: could not move beyond end of data");
}
