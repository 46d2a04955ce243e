/*
 * Checks the reading of plain text out of RTF, the conversion of line ends and the test for RTF
 * that shows nothing. Small helpers wrap a UTF-16 string in the library's light string, call the
 * function and hand back a standard string or a bool to compare. Input that does not open as RTF
 * passes through as plain text, and damaged RTF yields what was read up to the break.
 */
#include <vosk_RTF.h>

#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Plain(const std::u16string& rtf, int form = vosk::rtfLineEndLf)
{
    return KelmarTest::Wide(
        vosk::RTFToPlain(Textura::LightStringT<char16_t>(rtf.c_str(), static_cast<int>(rtf.size())), form));
}

TEST(RTFToPlain, SmallDocuments)
{
    struct Case
    {
        const char16_t* rtf;
        const char16_t* plain;
    } const cases[] = {
        {u"{\\rtf1\\ansi alpha; beta}", u"alpha; beta"},
        {u"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times;}}"
         u"{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs20 a\\cf1 b\\cf0 c}",
         u"abc"},
        {u"{\\rtf1 \\{x\\} a\\\\b}", u"{x} a\\b"},
        {u"{\\rtf1 M\\'e4rz \\'80 \\'93q\\'94}", u"M\u00E4rz \u20AC \u201Cq\u201D"},
        {u"{\\rtf1\\uc1 a\\u8364?b\\u-4064 ?c}", u"a\u20ACb\uF020c"},
        {u"{\\rtf1\\uc2 \\u228\\'61\\'62x}", u"\u00E4x"},
        {u"{\\rtf1\\uc0 \\u228 x}", u"\u00E4x"},
        {u"{\\rtf1 one\\par two\\line three\\par\r\n}", u"one\ntwo\nthree\n"},
        {u"{\\rtf1{\\*\\generator Writer;}{\\info{\\title T}{\\author A}}x{\\b bold{\\i both}}y}",
         u"xboldbothy"},
        {u"{\\rtf1{\\stylesheet{\\s0 Normal;}}a\\tab b}", u"a\tb"},
        {u"{\\rtf1 a{\\*\\unknowndest hidden}b}", u"ab"},
        {u"{\\rtf1 cut", u"cut"},
        {u"{\\rtf1 a\\'4", u"a"},
        {u"plain text \\par {x}", u"plain text \\par {x}"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.plain, Plain(c.rtf)) << std::string(c.rtf, c.rtf + std::u16string(c.rtf).size());
}

TEST(RTFToPlain, LineEndForms)
{
    const std::u16string rtf = u"{\\rtf1 a\\par b\\line c}";
    EXPECT_EQ(u"a\r\nb\r\nc", Plain(rtf, vosk::rtfLineEndCrLf));
    EXPECT_EQ(u"a\rb\rc", Plain(rtf, vosk::rtfLineEndCr));
    EXPECT_EQ(u"a\nb\nc", Plain(rtf, vosk::rtfLineEndLf));
    EXPECT_EQ(u"a\r\nb\r\nc", Plain(rtf, vosk::rtfLineEndScript));
    // A form outside the known ones falls back to CR LF.
    EXPECT_EQ(u"a\r\nb\r\nc", Plain(rtf, 7));
}

// A string reads as its view does; one without rich text is handed back itself.
TEST(RTFToPlain, AStringReadsAsItsView)
{
    for (const char16_t* text : {u"{\\rtf1 one\\par two}", u"plain {\\rtf}", u"{\\rtf", u""}) {
        const Textura::StringT<char16_t> value(text);
        const Textura::StringT<char16_t> plain = vosk::RTFToPlain(value, vosk::rtfLineEndCrLf);
        EXPECT_EQ(Plain(text, vosk::rtfLineEndCrLf), KelmarTest::Wide(plain));
    }
    const Textura::StringT<char16_t> value(u"no rich text");
    // This compares addresses, not characters: text without RTF must come back on the same buffer,
    // with no copy made.
    EXPECT_EQ(value.c_str(), vosk::RTFToPlain(value, vosk::rtfLineEndLf).c_str());
}

TEST(AdaptEOL, EveryLineEndTakesTheForm)
{
    // CR LF counts as one line end but LF CR as two, so the text between d and e becomes an empty
    // line in the result.
    const std::u16string text = u"a\r\nb\rc\nd\n\re\r\n";
    const auto adapt = [&](int form) {
        return KelmarTest::Wide(vosk::AdaptEOL(
            Textura::LightStringT<char16_t>(text.c_str(), static_cast<int>(text.size())), form));
    };
    EXPECT_EQ(u"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n", adapt(vosk::rtfLineEndScript));
    EXPECT_EQ(u"a\rb\rc\rd\r\re\r", adapt(vosk::rtfLineEndCr));
    EXPECT_EQ(u"a\nb\nc\nd\n\ne\n", adapt(vosk::rtfLineEndLf));
    // Text is not interpreted here, so RTF source passes through with its control words intact.
    EXPECT_EQ(u"{\\rtf1 a}", KelmarTest::Wide(vosk::AdaptEOL(u"{\\rtf1 a}", vosk::rtfLineEndCrLf)));
}

} // namespace

namespace {

bool Empty(const std::u16string& rtf)
{
    return vosk::RTFIsEmpty(Textura::LightStringT<char16_t>(rtf.c_str(), static_cast<int>(rtf.size())));
}

TEST(RTFIsEmpty, TrueWhenNothingButBreaksIsShown)
{
    struct Case
    {
        const char16_t* text;
        bool empty;
    } const cases[] = {
        {u"", true},
        {u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\par\r\n}", true},
        {u"{\\rtf1{\\*\\generator Writer;}{\\info{\\title T}}\\line}", true},
        {u"{\\rtf1 }", true},
        {u"{\\rtf1 \\par x}", false},
        {u"{\\rtf1 \\tab}", false},
        {u"{\\rtf1 \\~}", false},
        {u"{\\rtf1\\u8364?}", false},
        {u"\r\n", false}, // plain text: any character counts
        {u"x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.empty, Empty(c.text)) << std::string(c.text, c.text + std::u16string(c.text).size());
}

} // namespace
