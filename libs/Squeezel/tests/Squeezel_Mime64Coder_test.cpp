#include "Squeezel_TestSupport.h"

#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>

#include <string>
#include <vector>

namespace {

using namespace SqueezelTest;
using Coder = Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject>;

const std::string kHeader = "Content-transfer-encoding: base64";

// The text as UTF-16 units, each byte as the unit of the same number.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The UTF-16 form's decoding of `text` into `out`.
int DecodeWide(const Coder& coder, const std::u16string& text, vosk::ArrayT<unsigned char>& out)
{
    return coder.Decode(text.data(), static_cast<int>(text.size()), out);
}

TEST(Mime64Coder, EncodesTheStandardVectorsBehindTheHeader)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {Bytes({0x00, 0xFF, 0xFE, 0x80}), "AP/+gA=="},
    };
    Coder coder;
    for (const auto& [data, text] : cases) {
        Textura::StringT<char> s = Narrow(data);
        EXPECT_EQ(1, coder.Encode(s));
        EXPECT_EQ(kHeader + text, Std(s));

        vosk::ArrayT<unsigned char> array = Array(kHeader + text);
        EXPECT_EQ(1, coder.Decode(array));
        EXPECT_EQ(data, Std(array));
    }
    // Even with line feeds on, nothing follows the header of an empty input.
    coder.m_bLineFeeds = true;
    Textura::StringT<char> empty;
    EXPECT_EQ(1, coder.Encode(empty));
    EXPECT_EQ(kHeader, Std(empty));
}

// Every value of either half of a group's 24 bits gives its two characters, six bits
// each by the alphabet.
TEST(Mime64Coder, EncodesEveryTwelveBitHalfOfAGroupAsItsTwoCharacters)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data, text;
    for (unsigned bits = 0; bits < 4096; ++bits) {
        const unsigned v = bits << 12 | (4095 - bits);
        data += static_cast<char>(v >> 16);
        data += static_cast<char>((v >> 8) & 0xFF);
        data += static_cast<char>(v & 0xFF);
        for (int shift = 18; shift >= 0; shift -= 6)
            text += alphabet[(v >> shift) & 63];
    }
    Coder coder;
    Textura::StringT<char> s = Narrow(data);
    EXPECT_EQ(1, coder.Encode(s));
    EXPECT_TRUE(kHeader + text == Std(s));
}

TEST(Mime64Coder, WritesBlocksOf4096CharactersEachEndedByALineFeedOnRequest)
{
    // 3,072 bytes make exactly one block; 3,073 start a second.
    const std::string data = SampleData(3073);
    for (bool lineFeeds : {false, true}) {
        Coder coder;
        coder.m_bLineFeeds = lineFeeds;
        Textura::StringT<char> one = Narrow(data.substr(0, 3072)), two = Narrow(data);
        coder.Encode(one);
        coder.Encode(two);
        const std::string lf = lineFeeds ? "\n" : "";
        EXPECT_EQ(33u + 4096 + lf.size(), static_cast<std::size_t>(one.Length()));
        const std::string block = Std(one).substr(33, 4096);
        EXPECT_EQ(kHeader + block + lf, Std(one));
        ASSERT_EQ(33u + 4096 + lf.size() + 4 + lf.size(), static_cast<std::size_t>(two.Length()));
        EXPECT_EQ(lf + Std(two).substr(33 + 4096 + lf.size(), 2) + "==" + lf,
                  Std(two).substr(33 + 4096, lf.size() + 4 + lf.size()));

        // Both forms decode whole: line feeds are skipped.
        vosk::ArrayT<unsigned char> array = Array(Std(two));
        EXPECT_EQ(1, coder.Decode(two));
        EXPECT_EQ(data, Std(two));
        EXPECT_EQ(1, coder.Decode(array));
        EXPECT_EQ(data, Std(array));
    }
}

TEST(Mime64Coder, RoundTripsLargeDataThroughStreams)
{
    const std::string data = SampleData(200003);
    Coder coder;
    coder.m_bLineFeeds = true;
    const auto text = Streams::DynamicMemWriteStream::Create();
    EXPECT_EQ(1, coder.Encode(ReadFrom(data), Streams::IWriteStreamPtr(text)));
    const std::string encoded = Written(text);
    EXPECT_EQ(33u + (200003 + 2) / 3 * 4 + 66, encoded.size()); // 66 blocks, each with its line feed
    const auto decoded = Streams::DynamicMemWriteStream::Create();
    EXPECT_EQ(1, coder.Decode(ReadFrom(encoded), Streams::IWriteStreamPtr(decoded)));
    EXPECT_EQ(data, Written(decoded));
}

TEST(Mime64Coder, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Zm9v=Zm9v", "foo"},       // text behind the padding is ignored
        {"Zm9v\r\nYmFy", "foo"},    // a carriage return ends it
        {"Zm9v\nYmFy\n", "foobar"}, // line feeds alone do not
        {std::string("Zm9v\0YmFy", 9), "foobar"},
        {"Zm9v YmFy", "foo"},
        {"Zm9vY", "foo"}, // bits left over are dropped
        {"Zm9vZg==Zm9v", "foof"}, // a padded group ends the text
        {"Zm9vZm8=YmFy", "foofo"},
        {"Zm9vZm=x", "foof"},
        {"Zg\n=", "f"},
        {"Zm\r=", "f"},
    };
    Coder coder;
    for (const auto& [text, data] : cases) {
        Textura::StringT<char> s = Narrow(kHeader + text);
        EXPECT_EQ(1, coder.Decode(s)) << text;
        EXPECT_EQ(data, Std(s)) << text;
        vosk::ArrayT<unsigned char> array = Array(kHeader + text);
        EXPECT_EQ(1, coder.Decode(array)) << text;
        EXPECT_EQ(data, Std(array)) << text;
        vosk::ArrayT<unsigned char> wide = Array("old");
        EXPECT_EQ(1, DecodeWide(coder, Wide(kHeader + text), wide)) << text;
        EXPECT_EQ(data, Std(wide)) << text;
    }
    // A UTF-16 unit beyond ASCII stands outside the alphabet, as its byte in the ANSI
    // code page does, inside a group, at its end and in a padded group.
    const std::pair<std::u16string, std::string> wideCases[] = {
        {u"Zm9vYm\u00C6y", "foob"},
        {u"Zm9vYmF\u0100", "fooba"},
        {u"Zm9v\u0179mFy", "foo"},
        {u"Zm9vZ\u00E9==", "foo"},
        {u"Zm9v\U0001F600", "foo"},
    };
    for (const auto& [text, data] : wideCases) {
        vosk::ArrayT<unsigned char> wide;
        EXPECT_EQ(1, DecodeWide(coder, Wide(kHeader) + text, wide)) << data;
        EXPECT_EQ(data, Std(wide)) << data;
    }
    // An empty input has no header to miss.
    Textura::StringT<char> empty;
    EXPECT_EQ(1, coder.Decode(empty));
    EXPECT_EQ("", Std(empty));
    vosk::ArrayT<unsigned char> wide = Array("old");
    EXPECT_EQ(1, DecodeWide(coder, std::u16string(), wide));
    EXPECT_EQ("", Std(wide));
}

TEST(Mime64Coder, RefusesTextWithoutTheHeaderAndLeavesTheDataAsItWas)
{
    const std::string cases[] = {
        "Zm9vYmFy",
        "content-transfer-encoding: base64Zm9v",
        "Content-transfer-encoding: base6",
        " Content-transfer-encoding: base64Zm9v",
    };
    Coder coder;
    for (const std::string& text : cases) {
        Textura::StringT<char> s = Narrow(text);
        EXPECT_EQ(-1, coder.Decode(s)) << text;
        EXPECT_EQ(text, Std(s));
        vosk::ArrayT<unsigned char> array = Array(text);
        EXPECT_EQ(-1, coder.Decode(array)) << text;
        EXPECT_EQ(text, Std(array));
        const auto out = Streams::DynamicMemWriteStream::Create();
        EXPECT_EQ(-1, coder.Decode(ReadFrom(text), Streams::IWriteStreamPtr(out)));
        EXPECT_EQ(0, out->GetByteSize());
        vosk::ArrayT<unsigned char> wide = Array("old");
        EXPECT_EQ(-1, DecodeWide(coder, Wide(text), wide)) << text;
        EXPECT_EQ("old", Std(wide));
    }
    // A unit beyond ASCII in the header's place is no header either.
    vosk::ArrayT<unsigned char> wide = Array("old");
    EXPECT_EQ(-1, DecodeWide(coder, u"Content-transfer-encoding: b\u00E1se64Zm9v", wide));
    EXPECT_EQ("old", Std(wide));
}

// The UTF-8 bytes of a UTF-16 text.
std::string Utf8(const std::u16string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        bytes += static_cast<char>((tail == 1 ? 0xC0 : tail == 2 ? 0xE0 : 0xF0) | (c >> (6 * tail)));
        for (int k = tail - 1; k >= 0; --k)
            bytes += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    }
    return bytes;
}

TEST(Mime64Coder, DecodesUtf8BytesAsTheirUtf16Text)
{
    const std::u16string header = Wide(kHeader);
    const std::u16string cases[] = {
        u"",
        header,
        header + u"Zm9vYmFy",
        header + u"Zg==Zm9v",
        header + u"Zm9vZm8=",
        header + u"Zm9vY",
        header + u"Zm9v\nYmFy\n",
        header + std::u16string(u"Zm9v\0YmFy", 9),
        header + u"Zm9v\r\nYmFy",
        header + u"Zm9vYm\u00C6y",
        header + u"Zm9vYmF\u0100",
        header + u"Zm9v\u0179mFy",
        header + u"Zm9vZ\u00E9==",
        header + u"Zm9v\U0001F600",
        header + u"Zm\u20AC=",
        u"Zm9vYmFy",
        u"Content-transfer-encoding: base6",
        u"Content-transfer-encoding: b\u00E1se64Zm9v",
        u"Content-transfer-encoding: base\u20AC",
    };
    Coder coder;
    for (const std::u16string& text : cases) {
        const std::string bytes = Utf8(text);
        vosk::ArrayT<unsigned char> wide = Array("old");
        vosk::ArrayT<unsigned char> narrow = Array("old");
        EXPECT_EQ(DecodeWide(coder, text, wide),
                  coder.Decode(bytes.data(), static_cast<int>(bytes.size()), narrow))
            << bytes;
        EXPECT_EQ(Std(wide), Std(narrow)) << bytes;
    }
}

TEST(Mime64Coder, ConvertsEachCharacterToItsValue)
{
    Coder coder;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(i, coder.ConvertAscii_(static_cast<unsigned char>(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i])));
    EXPECT_EQ(-2, coder.ConvertAscii_('='));
    for (unsigned char ch : std::string("\0\n\r -_.\xC4", 8))
        EXPECT_EQ(-1, coder.ConvertAscii_(ch)) << int(ch);
}

// What every form of decoding makes of the text behind the header, one character at a
// time: line feeds and zero bytes are skipped, any other character outside the alphabet
// ("=" too) ends the text, bits left over are dropped.
std::string DecodedOneByOne(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int pending = 0;
    for (const char c : text) {
        if (c == '\n' || c == '\0')
            continue;
        const std::size_t value = alphabet.find(c);
        if (value == std::string::npos)
            break;
        bits = bits << 6 | static_cast<unsigned>(value);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            bytes += static_cast<char>(bits >> pending);
        }
    }
    return bytes;
}

// Decodes `text` behind the header from narrow and UTF-16 characters into an array
// and from an array in place, each to `expected`.
void ExpectArrayFormsDecode(const Coder& coder, const std::string& text, const std::string& expected)
{
    const std::string input = kHeader + text;
    vosk::ArrayT<unsigned char> narrow = Array("old");
    ASSERT_EQ(1, coder.Decode(input.data(), static_cast<int>(input.size()), narrow));
    ASSERT_EQ(expected, Std(narrow)) << text;
    vosk::ArrayT<unsigned char> wide = Array("old");
    ASSERT_EQ(1, DecodeWide(coder, Wide(input), wide));
    ASSERT_EQ(expected, Std(wide)) << text;
    vosk::ArrayT<unsigned char> array = Array(input);
    ASSERT_EQ(1, coder.Decode(array));
    ASSERT_EQ(expected, Std(array)) << text;
}

TEST(Mime64Coder, EveryFormDecodesOddTextsCharacterByCharacter)
{
    // Every text of up to four of these characters, behind clean characters that leave
    // each place of a group to the first of them, and before a clean group.
    const std::string odd = std::string("Q/=\n\r", 5) + '\0' + '\xC3';
    const std::string leads[] = {"", "Zm9v", "Zm9vY", "Zm9vYm", "Zm9vYmF"};
    std::vector<std::string> middles = {""};
    for (std::size_t begin = 0; begin < middles.size() && middles[begin].size() < 4; ++begin)
        for (const char c : odd)
            middles.push_back(middles[begin] + c);
    Coder coder;
    for (const std::string& lead : leads)
        for (const std::string& middle : middles) {
            const std::string text = lead + middle + "YmFy";
            const std::string expected = DecodedOneByOne(text);
            const std::string input = kHeader + text;
            Textura::StringT<char> s = Narrow(input);
            ASSERT_EQ(1, coder.Decode(s));
            ASSERT_EQ(expected, Std(s)) << text;
            ASSERT_NO_FATAL_FAILURE(ExpectArrayFormsDecode(coder, text, expected));
            const auto out = Streams::DynamicMemWriteStream::Create();
            ASSERT_EQ(1, coder.Decode(ReadFrom(input), Streams::IWriteStreamPtr(out)));
            ASSERT_EQ(expected, Written(out)) << text;
        }
}

TEST(Mime64Coder, EveryFormDecodesWholeGroupsEndingInAnyGroupCharacterByCharacter)
{
    // Whole groups, as the writers write them, whose last group is any four of these
    // characters: the padded forms, padding too soon or too much, line feeds, zero
    // bytes and other characters outside the alphabet in each place.
    const std::string odd = std::string("Q/=\n\r", 5) + '\0' + '\xC3';
    const std::string leads[] = {"", "Zm9v", "Zm9vYmFy"};
    Coder coder;
    for (const std::string& lead : leads)
        for (const char a : odd)
            for (const char b : odd)
                for (const char c : odd)
                    for (const char d : odd) {
                        const std::string text = lead + a + b + c + d;
                        const std::string expected = DecodedOneByOne(text);
                        ASSERT_NO_FATAL_FAILURE(ExpectArrayFormsDecode(coder, text, expected));
                    }
}

} // namespace
