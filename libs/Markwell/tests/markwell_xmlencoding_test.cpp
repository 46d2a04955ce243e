/*
 * Pins the text forms of the XMLEncoding values and the escaping of text for XML output. The
 * conversions between value and name are tried in both widths, with values and texts that must be
 * refused. Escaping is driven by a table of UTF-16 inputs and exact results, and two more tests
 * check that it leaves the stream's number format alone and that UTF-8 output is converted after
 * the escaping.
 */
#include "markwell_TestSupport.h"

#include <markwell_xmlencoding.h>

#include <gtest/gtest.h>

namespace {

using namespace MarkwellTest;

TEST(XMLEncoding, TextFormsAreExactAndCaseSensitive)
{
    EXPECT_EQ(Markwell::XMLUTF8, Markwell::DefaultXMLEncoding);
    EXPECT_STREQ("XMLUTF8", Markwell::EnumToStringA(Markwell::XMLUTF8).c_str());
    EXPECT_EQ(Textura::StringT<char16_t>(u"XMLUTF16"), Markwell::EnumToStringW(Markwell::XMLUTF16));
    // Values that name no encoding, here 2 and -1, give an empty text instead of an error.
    EXPECT_EQ(0, Markwell::EnumToStringA(static_cast<Markwell::XMLEncoding>(2)).Length());
    EXPECT_EQ(0, Markwell::EnumToStringW(static_cast<Markwell::XMLEncoding>(-1)).Length());

    Markwell::XMLEncoding value = Markwell::XMLUTF16;
    EXPECT_TRUE(Markwell::StringWToEnum(u"XMLUTF8", value));
    EXPECT_EQ(Markwell::XMLUTF8, value);
    EXPECT_TRUE(Markwell::StringAToEnum("XMLUTF16", value));
    EXPECT_EQ(Markwell::XMLUTF16, value);
    for (const char16_t* text : {u"xmlutf8", u"UTF-8", u"", u"XMLUTF8 "}) {
        // Set again for each text, so that a failed conversion can be seen to leave the caller's
        // value untouched.
        value = Markwell::XMLUTF16;
        EXPECT_FALSE(Markwell::StringWToEnum(text, value));
        EXPECT_EQ(Markwell::XMLUTF16, value);
    }
}

TEST(XMLEncoding, StreamsTheTextForm)
{
    auto memory = NarrowMemory();
    *Narrow(memory) << Markwell::XMLUTF16;
    EXPECT_EQ("XMLUTF16", Text(memory));
}

struct EscapeCase
{
    const char16_t* text;
    bool encodeWhitespaces;
    const char16_t* escaped;
};

// Results are compared unit by unit, so even the case of the hex digits counts: 0a but 9F. A
// semicolon is escaped while an apostrophe is not, and a blank is escaped only when the flag is
// set. The private use range is escaped from E000 to F8FF, and F900 passes as it is.
const EscapeCase kEscapeCases[] = {
    {u"a<b & c>d;", false, u"a&lt;b &amp; c&gt;d&#x3b;"},
    {u"a<b & c>d;", true, u"a&lt;b&#x20;&amp;&#x20;c&gt;d&#x3b;"},
    {u"\"'", false, u"&quot;'"},
    {u"\r\n", false, u"&#x0d;&#x0a;"},
    {u"\t\x1B", false, u"&#x09;\xFFFD"}, // U+001B is forbidden in XML 1.0
    {u"\x7F\x85\x9F", false, u"&#x7F;&#x85;&#x9F;"},
    {u"\xE000\xF8FF\xF900\xE9", false, u"&#xE000;&#xF8FF;\xF900\xE9"},
    {u"\x01\xFFFE\xFFFF", false, u"\xFFFD\xFFFD\xFFFD"},
    {u"\xD800x\xDC00", false, u"\xFFFDx\xFFFD"}, // unpaired surrogate halves
    {u"\xD83D\xDE00", false, u"\xD83D\xDE00"},
    {u"", false, u""},
};

TEST(XMLEncoding, EscapesEachCodeUnitByTheTable)
{
    for (const EscapeCase& c : kEscapeCases) {
        auto memory = WideMemory();
        Markwell::WriteEncodedUTF16(c.text, Wide(memory), c.encodeWhitespaces);
        // The case number comes from the address of c within the table, so the loop must take its
        // cases by reference.
        EXPECT_EQ(std::u16string(c.escaped), Text(memory)) << "case " << (&c - kEscapeCases);
    }
}

TEST(XMLEncoding, EscapingLeavesTheNumberFormattingAlone)
{
    auto memory = WideMemory();
    // Settings unlike those a hex reference needs, such as radix 8. The tab and U+E000 written
    // below both go out as references, and the caller's format must survive that.
    memory->SetFillChar(u'*');
    memory->SetWidth(7);
    memory->SetRadix(8);
    memory->SetShowRadix(false);
    Markwell::WriteEncodedUTF16(u"\t\xE000", Wide(memory), false);
    EXPECT_EQ(u'*', memory->GetFillChar());
    EXPECT_EQ(7, memory->GetWidth());
    EXPECT_EQ(8, memory->GetRadix());
    EXPECT_FALSE(memory->GetShowRadix());
}

TEST(XMLEncoding, Utf8OutputConvertsAfterEscapingAndReusesTheScratch)
{
    auto memory = NarrowMemory();
    Markwell::XMLScratch scratch;
    Markwell::WriteEncodedUTF8(scratch, u"\xE9<", Narrow(memory), false);
    // Uses the same scratch with a shorter result: the first text escapes to five units, this one
    // to two, so anything left over would show up in the output.
    Markwell::WriteEncodedUTF8(scratch, u"\xD83D\xDE00", Narrow(memory), false);
    Markwell::_WriteEncodedUTF8(u"a b", Narrow(memory), true);
    // The literal is split because the letter a is a hex digit and would otherwise be read as part
    // of the escape before it.
    EXPECT_EQ("\xC3\xA9&lt;\xF0\x9F\x98\x80"
              "a&#x20;b",
              Text(memory));
}

} // namespace
