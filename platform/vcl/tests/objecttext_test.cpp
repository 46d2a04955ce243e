// The text form of form files: what each construct converts to, the writer's exact
// layout, round trips byte for byte, a designer's file in either code page, errors
// with their lines, the bounds on nesting, and the format test.
#include "filer_test_classes.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Hex.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace VclTest {
namespace {

using namespace Vcl;
using KelmarTest::BytesFromHex;

// Joins the name to the test data folder and returns the raw bytes, so code pages and line ends
// reach the tests unchanged. An empty result is reported under the file's name, but the
// expectation does not stop the test: the caller goes on with an empty string.
std::string Fixture(const std::string& name)
{
    const std::string bytes = KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Writing leaves the position behind the last byte, so it is set back to 0; without that a reader
// handed this stream would start at its end. The size is narrowed to 32 bits for WriteBuffer.
void Fill(TMemoryStream& stream, const std::string& bytes)
{
    stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream.SetPosition(0);
}

// Both directions share this path: the converter comes in as a function pointer and works between
// two fresh streams, so no position or content carries over from one call to the next. What the
// converter raises passes through to the caller, which the error tests rely on when they wrap
// these calls in Raised.
std::string Converted(const std::string& bytes, void (*convert)(TStream*, TStream*))
{
    TMemoryStream input;
    TMemoryStream output;
    Fill(input, bytes);
    convert(&input, &output);
    return Content(output);
}

std::string ToBinary(const std::string& text)
{
    return Converted(text, &ObjectTextToBinary);
}

std::string ToText(const std::string& binary)
{
    return Converted(binary, &ObjectBinaryToText);
}

// Reads into `root` from a stream, inside a global loading bracket, as a form page is
// read.
void ReadBinary(TMemoryStream& binary, TComponent* root)
{
    // The stream may stand anywhere, for instance at its end after a conversion or behind four
    // bytes just written over, so reading starts from an explicit 0. This also lets a test read
    // the same stream twice.
    binary.SetPosition(0);
    BeginGlobalLoading();
    try {
        binary.ReadComponent(root);
        // Reached when the whole component has been read; a failed read skips it. The bracket is
        // closed on both paths, since it is global state and one left open would reach into the
        // tests that follow.
        NotifyGlobalLoading();
    } catch (...) {
        EndGlobalLoading();
        throw;
    }
    EndGlobalLoading();
}

// Reads from the very stream the conversion wrote to, not from a copy of its bytes. The line
// numbers in read errors depend on this: a copy of the same bytes gives the message without its
// line, as a later test shows.
void ReadText(const std::string& text, TComponent* root)
{
    TMemoryStream input;
    TMemoryStream binary;
    Fill(input, text);
    ObjectTextToBinary(&input, &binary);
    ReadBinary(binary, root);
}

// Lines, each ended by CR LF.
std::string Crlf(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The binary form of root R of class TTestRoot with the one property P.
std::string RootWithP(const std::string& value)
{
    // Put together by hand, with no TWriter involved. 09 is the length of "TTestRoot" and each 01
    // the length of a one-letter name. Of the two closing zero bytes the first ends the property
    // list and the second the list of children.
    return "TPF0" + BytesFromHex("09") + "TTestRoot" + BytesFromHex("01") + "R" + BytesFromHex("01") + "P" +
           value + BytesFromHex("00 00");
}

class ObjectTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is shared between tests, so it is emptied here; lines left by an earlier test
        // would otherwise turn up in a comparison of the whole log.
        RegisterFilerTestClasses();
        Log().clear();
    }
};

TEST_F(ObjectTextTest, EachValueOfTheTextBecomesItsBinaryValue)
{
    // One character more than a length byte can count. The case built from it therefore expects
    // the long string form, whose length takes four bytes: 256 is 00 01 00 00, low byte first.
    const std::string a256(256, 'a');
    struct Case
    {
        std::string text;
        std::string bytes;
    };
    // An integer takes the narrowest form that holds it with its sign: 127 fits one byte, 128
    // needs two, 40000 is past 32767 and needs four. So $FF becomes 03 FF 00, because 02 FF
    // already means -1. Currency is stored in ten-thousandths: 1.5c is 15000, or 3A98. A string
    // stays narrow while 1252 has all its characters; a single one outside, such as #1046, makes
    // the whole string wide, the plain 'a' beside it included.
    const Case cases[] = {
        {"0", BytesFromHex("02 00")},
        {"-1", BytesFromHex("02 FF")},
        {"127", BytesFromHex("02 7F")},
        {"128", BytesFromHex("03 80 00")},
        {"40000", BytesFromHex("04 40 9C 00 00")},
        {"1099511627776", BytesFromHex("13 00 00 00 00 00 01 00 00")},
        {"-9223372036854775808", BytesFromHex("13 00 00 00 00 00 00 00 80")},
        {"$FF", BytesFromHex("03 FF 00")},
        {"0.1", BytesFromHex("05 00 D0 CC CC CC CC CC CC FB 3F")},
        {"1.5E3", BytesFromHex("05 00 00 00 00 00 00 80 BB 09 40")},
        {"0.25s", BytesFromHex("0F 00 00 80 3E")},
        {"1.5c", BytesFromHex("10 98 3A 00 00 00 00 00 00")},
        {"922337203685477.5807c", BytesFromHex("10 FF FF FF FF FF FF FF 7F")},
        {"0.00005c", BytesFromHex("10 01 00 00 00 00 00 00 00")}, // rounded half away from zero
        {"36526d", BytesFromHex("11 00 00 00 00 C0 D5 E1 40")},
        {"''", BytesFromHex("06 00")},
        {"'it''s'", BytesFromHex("06 04") + "it's"},
        {"'Z'#252#$FC", BytesFromHex("06 03 5A FC FC")},
        {"#8364#13#10", BytesFromHex("06 03 80 0D 0A")}, // the euro sign is 1252's 0x80
        {"'" + a256 + "'", BytesFromHex("0C 00 01 00 00") + a256},
        {"#1046", BytesFromHex("12 01 00 00 00 16 04")},
        {"'a' +\r\n    #1046 + ''", BytesFromHex("12 02 00 00 00 61 00 16 04")},
        // Every unit up to 65535 is kept as written, surrogate halves included.
        {"#65535#55357#56832", BytesFromHex("12 03 00 00 00 FF FF 3D D8 00 DE")},
        {"alClient", BytesFromHex("07 08") + "alClient"},
        {"Form2.PopupMenu1", BytesFromHex("07 10") + "Form2.PopupMenu1"},
        {"True", BytesFromHex("09")},
        {"false", BytesFromHex("08")},
        {"nil", BytesFromHex("0D")},
        {"Null", BytesFromHex("00")},
        {"[]", BytesFromHex("0B 00")},
        {"[akLeft, akTop]",
         BytesFromHex("0B 06") + "akLeft" + BytesFromHex("05") + "akTop" + BytesFromHex("00")},
        {"('a' 1 ())", BytesFromHex("01 06 01 61 02 01 01 00 00")},
        {"<item Width = 1 end item [3] end>",
         BytesFromHex("0E 01 05") + "Width" + BytesFromHex("02 01 00 02 03 01 00 00")},
        {"<>", BytesFromHex("0E 00")},
        {"{0A1B}", BytesFromHex("0A 02 00 00 00 0A 1B")},
        {"{}", BytesFromHex("0A 00 00 00 00")},
    };
    // The whole binary is compared, not just the value, so a value that swallows the following
    // "end" or leaves a byte too many fails as well.
    for (const Case& c : cases)
        EXPECT_EQ(ToBinary(Crlf({"object R: TTestRoot", "  P = " + c.text, "end"})), RootWithP(c.bytes))
            << c.text;
}

TEST_F(ObjectTextTest, ObjectKeywordsBecomeThePrefixFlags)
{
    struct Case
    {
        std::string header;
        std::string bytes; // the child's prefix, class and name
    };
    // The prefix byte is F0 plus flags: 1 for inherited, 2 for a position in brackets, 4 for
    // inline. "INHERITED ... [2]" gives F0 + 1 + 2 = F3, followed by the position as an integer
    // value, 02 02. A plain object has no prefix unless its class name is too long: with 240
    // letters the length byte is itself F0, so an F0 without flags goes before it.
    const Case cases[] = {
        {"object L: TTestLabel", BytesFromHex("0A") + "TTestLabel" + BytesFromHex("01") + "L"},
        {"object TTestMenu", BytesFromHex("09") + "TTestMenu" + BytesFromHex("00")},
        {"inherited L: TTestLabel", BytesFromHex("F1 0A") + "TTestLabel" + BytesFromHex("01") + "L"},
        {"INHERITED L: TTestLabel [2]",
         BytesFromHex("F3 02 02 0A") + "TTestLabel" + BytesFromHex("01") + "L"},
        {"inline F: TTestRoot", BytesFromHex("F4 09") + "TTestRoot" + BytesFromHex("01") + "F"},
        {"object L: TTestLabel [0]", BytesFromHex("F2 02 00 0A") + "TTestLabel" + BytesFromHex("01") + "L"},
        // A class name's length byte from 240 on would read as a prefix.
        {"object " + std::string(240, 'T'),
         BytesFromHex("F0 F0") + std::string(240, 'T') + BytesFromHex("00")},
    };
    for (const Case& c : cases) {
        // 01 52 00 is the root's name R and the end of its empty property list. The three zeros
        // after the child end the child's properties, the child's children and the root's
        // children, in that order.
        const std::string expected = "TPF0" + BytesFromHex("09") + "TTestRoot" + BytesFromHex("01 52 00") +
                                     c.bytes + BytesFromHex("00 00 00");
        EXPECT_EQ(ToBinary(Crlf({"object R: TTestRoot", "  " + c.header, "  end", "end"})), expected)
            << c.header;
        // The way back through the text proves that the writer spells the flags and the position
        // again; a keyword or bracket lost there would change the bytes.
        EXPECT_EQ(ToBinary(ToText(expected)), expected) << c.header;
    }
}

TEST_F(ObjectTextTest, TheFileOfEveryKindRoundTripsByteForByte)
{
    // This fixture has to stay in the writer's exact layout, since the text is compared byte for
    // byte. A construct added to it in another spelling, say 1500.0 for 1.5E3, would fail although
    // it converts correctly.
    const std::string text = Fixture("every_kind.dfm");
    const std::string binary = ToBinary(text);
    EXPECT_EQ(ToText(binary), text);
    // Tells two kinds of failure apart: if the text above differs but this holds, the layout alone
    // has changed and the values have survived.
    EXPECT_EQ(ToBinary(ToText(binary)), binary);
}

TEST_F(ObjectTextTest, TheWriterLaysOutComponentsAsTheClassLibraryDoes)
{
    auto root = CreateOwned<TTestRoot>(nullptr);
    root->SetName("R");
    root->SetTag(5);
    const std::string tagged = Written(root.get());
    // The 24 bytes are 4 for the signature, 10 for the class name with its length, 2 for the name,
    // 4 for "Tag", 2 for its value and 2 closing zeros. There is no room for another property, so
    // those at their defaults were not written.
    ASSERT_EQ(tagged.size(), 24u);
    EXPECT_EQ(ToText(tagged), "object R: TTestRoot\r\n  Tag = 5\r\nend\r\n");

    // Back at zero, Tag must vanish from the text expected below.
    root->SetTag(0);
    TTestLabel* label = Create<TTestLabel>(root.get());
    label->SetName("Label1");
    // The expected caption leaves the quotes for what is not plain ASCII: u-umlaut as #252, the
    // euro sign as #8364, the line break as #13#10. The hint's 100 characters are more than fit on
    // the property's line, so they follow in pieces of 64 and 36, joined by a plus sign.
    label->caption = u"Z\u00FCrich \u20AC\r\nx";
    label->hint = AnsiString(std::string(100, 'a').c_str());
    EXPECT_EQ(ToText(Written(root.get())), Crlf({
                                               "object R: TTestRoot",
                                               "  object Label1: TTestLabel",
                                               "    Caption = 'Z'#252'rich '#8364#13#10'x'",
                                               "    Hint = ",
                                               "      '" + std::string(64, 'a') + "' +",
                                               "      '" + std::string(36, 'a') + "'",
                                               "  end",
                                               "end",
                                           }));
}

TEST_F(ObjectTextTest, TheWriterSpellsEachValueInItsLayout)
{
    struct Case
    {
        const char* what;
        std::function<void(TWriter&)> write;
        std::vector<std::string> lines; // from "  P = " on
    };
    // 64 characters are the most that stay behind "P = ". One more moves the whole string to the
    // lines below, which the expected lines show as an empty first entry: the property's line then
    // ends in the blank after the equals sign.
    const std::string a64(64, 'a');
    // Forty different bytes, 0 to 39 times 6 = 234, so none overflows. A line holds 32 of them, up
    // to 31 * 6 = BA, and the remaining 8 start with C0 on the next line.
    std::string bytes40;
    for (int i = 0; i < 40; ++i)
        bytes40 += static_cast<char>(i * 6);
    // A float is written in the shorter of its plain and exponent forms, 1.5E3 rather than 1500.0.
    // A whole one keeps ".0", since "2" would read back as an integer. Suffixed values carry their
    // type in the letter. WriteCurrencyUnits takes ten-thousandths, so -5 is -0.0005 and the
    // shorter spelling is -5E-4c.
    const Case cases[] = {
        {"set",
         [](TWriter& w) {
             // The set is written piece by piece: its value type, then the names, then an empty
             // name as the end mark. Without that mark the bytes that follow would be taken as
             // further names.
             w.WriteValue(vaSet);
             w.WriteStr("akLeft");
             w.WriteStr("akTop");
             w.WriteStr("");
         },
         {"[akLeft, akTop]"}},
        {"empty collection",
         [](TWriter& w) {
             w.WriteValue(vaCollection);
             w.WriteListEnd();
         },
         {"<>"}},
        {"extended", [](TWriter& w) { w.WriteFloat(0.1); }, {"0.1"}},
        {"extended, shorter with an exponent", [](TWriter& w) { w.WriteFloat(1500); }, {"1.5E3"}},
        {"extended, whole", [](TWriter& w) { w.WriteFloat(2); }, {"2.0"}},
        {"extended, large", [](TWriter& w) { w.WriteFloat(1e20); }, {"1E20"}},
        {"extended, small", [](TWriter& w) { w.WriteFloat(-1.25e-7); }, {"-1.25E-7"}},
        {"extended, zero", [](TWriter& w) { w.WriteFloat(0); }, {"0.0"}},
        {"single", [](TWriter& w) { w.WriteSingle(0.1f); }, {"0.1s"}},
        {"currency", [](TWriter& w) { w.WriteCurrency(12.3456); }, {"12.3456c"}},
        {"largest currency",
         [](TWriter& w) { w.WriteCurrencyUnits(std::numeric_limits<std::int64_t>::max()); },
         {"922337203685477.5807c"}},
        {"smallest currency", [](TWriter& w) { w.WriteCurrencyUnits(-5); }, {"-5E-4c"}},
        {"date", [](TWriter& w) { w.WriteDate(36526.25); }, {"36526.25d"}},
        {"integer", [](TWriter& w) { w.WriteInteger(-40000); }, {"-40000"}},
        {"narrow bytes as 1252 characters",
         [](TWriter& w) { w.WriteString("\x80\xFC\x81 '"); },
         {"#8364#252#129' '''"}},
        {"wide units", [](TWriter& w) { w.WriteWideString(u"\U0001F600"); }, {"#55357#56832"}},
        {"64 characters on the line",
         [&](TWriter& w) { w.WriteString(AnsiString(a64.c_str())); },
         {"'" + a64 + "'"}},
        {"65 characters in pieces",
         [&](TWriter& w) { w.WriteString(AnsiString((a64 + "b").c_str())); },
         {"", "    '" + a64 + "' +", "    'b'"}},
        {"identifiers",
         [](TWriter& w) {
             // The text for True and nil converts to their one-byte values, and this case must
             // also match in that direction. WriteIdent therefore has to write those bytes for
             // these two words and not an identifier of that spelling.
             w.WriteListBegin();
             w.WriteIdent("alClient");
             w.WriteIdent("True");
             w.WriteIdent("nil");
             w.WriteIdent("Form2.PopupMenu1");
             w.WriteListEnd();
         },
         {"(", "    alClient", "    True", "    nil", "    Form2.PopupMenu1)"}},
        {"nested list, long string in a list",
         [&](TWriter& w) {
             // Each level of nesting indents by two more spaces. The closing bracket joins the
             // line of the last element, and an empty list stays on one line as "()". A long
             // string in a list is split too, but starts at the list's own indent with no empty
             // line before it.
             w.WriteListBegin();
             w.WriteListBegin();
             w.WriteInteger(1);
             w.WriteListEnd();
             w.WriteListBegin();
             w.WriteListEnd();
             w.WriteString(AnsiString((a64 + "b").c_str()));
             w.WriteListEnd();
         },
         {"(", "    (", "      1)", "    ()", "    '" + a64 + "' +", "    'b')"}},
        {"binary",
         [&](TWriter& w) { w.WriteBinary(bytes40.data(), 40); },
         {"{", "    00060C12181E242A30363C42484E545A60666C72787E848A90969CA2A8AEB4BA",
          "    C0C6CCD2D8DEE4EA}"}},
        {"empty binary", [](TWriter& w) { w.WriteBinary(nullptr, 0); }, {"{}"}},
        {"collection with an order value",
         [](TWriter& w) {
             // The integer before an item's list is its order value, spelled "item [3]"; the
             // second item has none. The four list ends close, in order, the strings, the first
             // item, the second item and the collection.
             w.WriteValue(vaCollection);
             w.WriteInteger(3);
             w.WriteListBegin();
             w.WriteStr("Width");
             w.WriteInteger(1);
             w.WriteStr("Items.Strings");
             w.WriteListBegin();
             w.WriteString("x");
             w.WriteListEnd();
             w.WriteListEnd();
             w.WriteListBegin();
             w.WriteListEnd();
             w.WriteListEnd();
         },
         {"<", "    item [3]", "      Width = 1", "      Items.Strings = (", "        'x')", "    end",
          "    item", "    end>"}},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        {
            // The inner block destroys the writer before Content looks at the stream, so the
            // comparison is made on what is there once the writer is finished.
            TWriter writer(&stream);
            writer.WriteSignature();
            writer.WriteStr("TTestRoot");
            writer.WriteStr("R");
            writer.WriteStr("P");
            // Has to write exactly one complete value. The two list ends after it close the root's
            // properties and children, so a value that leaves a list open would use them up.
            c.write(writer);
            writer.WriteListEnd();
            writer.WriteListEnd();
        }
        std::string expected = "object R: TTestRoot\r\n  P = ";
        for (const std::string& line : c.lines)
            expected += line + "\r\n";
        expected += "end\r\n";
        const std::string binary = Content(stream);
        EXPECT_EQ(ToText(binary), expected) << c.what;
        // The reverse direction on the same pair: the layout alone must bring back the value's
        // type as well as its amount, for instance single and not extended for 0.1s.
        EXPECT_EQ(ToBinary(expected), binary) << c.what;
    }
}

TEST_F(ObjectTextTest, AnySpellingOfTheTextReadsAsTheWritersLayout)
{
    struct Case
    {
        std::string written;
        std::string layout; // the same in the writer's layout
    };
    const std::string canonical = Crlf({"object R: TTestRoot", "  Tag = 255", "end"});
    // The first four entries vary the case of keywords, the hexadecimal digits, the line ends (LF
    // or CR alone), the sign and the blanks. The others check values: 1500.0, 1.5e3 and 15E2 are
    // one number and end up in one spelling, and a raw FC byte in a string equals #252 and #$FC
    // when no byte-order mark precedes the text.
    const Case cases[] = {
        {"OBJECT R: TTestRoot\r\n  Tag = $ff\r\nEnd\r\n", canonical},
        {"object R: TTestRoot\n  Tag = 255\nend", canonical},
        {"object R: TTestRoot\r  Tag = +255\r  end", canonical},
        {"object\tR :TTestRoot Tag=255 end", canonical},
        {"object R: TTestRoot P = 'Z' + '\xFCrich' end",
         Crlf({"object R: TTestRoot", "  P = 'Z'#252'rich'", "end"})},
        {"object R: TTestRoot P = #$5A#$FC'rich' end",
         Crlf({"object R: TTestRoot", "  P = 'Z'#252'rich'", "end"})},
        {"object R: TTestRoot P = 1500.0 Q = 1.5e3 S = 15E2 end",
         Crlf({"object R: TTestRoot", "  P = 1.5E3", "  Q = 1.5E3", "  S = 1.5E3", "end"})},
        {"object R: TTestRoot P = 2C Q = 0.50s end",
         Crlf({"object R: TTestRoot", "  P = 2c", "  Q = 0.5s", "end"})},
        {"object R: TTestRoot P = [ akLeft ,akTop ] end",
         Crlf({"object R: TTestRoot", "  P = [akLeft, akTop]", "end"})},
        {"object R: TTestRoot P = { 0a1b\r\n 2C } end",
         Crlf({"object R: TTestRoot", "  P = {", "    0A1B2C}", "end"})},
        {"object R: TTestRoot P = ( 1 'a' ) end",
         Crlf({"object R: TTestRoot", "  P = (", "    1", "    'a')", "end"})},
        {"object R: TTestRoot P = <item Width=1 end> end",
         Crlf({"object R: TTestRoot", "  P = <", "    item", "      Width = 1", "    end>", "end"})},
    };
    for (const Case& c : cases) {
        const std::string binary = ToBinary(c.written);
        // Compared as binary first, which shows the two spellings mean the same, then as text,
        // which shows that nothing of the original spelling is carried along.
        EXPECT_EQ(binary, ToBinary(c.layout)) << c.written;
        EXPECT_EQ(ToText(binary), c.layout) << c.written;
    }
}

TEST_F(ObjectTextTest, ADesignersFileReadsIntoItsFormInEitherCodePage)
{
    const std::string text = Fixture("designer_form.dfm");
    // Guards the fixture itself: if an editor or a checkout changes its encoding or line ends, the
    // test stops here rather than passing on a file that no longer holds the 1252 byte. The
    // literal is cut in two because a "b" right after \xFC would be read as another hexadecimal
    // digit.
    ASSERT_NE(text.find("'Adressen\xFC"
                        "bersicht'\r\n"),
              std::string::npos); // the 1252 byte, CR LF
    auto form = CreateOwned<TTestDesignedForm>(nullptr);
    ReadText(text, form.get());

    EXPECT_EQ(Str(form->Name()), "Form1");
    EXPECT_EQ(std::vector<int>({form->left, form->top, form->width, form->height}),
              std::vector<int>({192, 107, 435, 300}));
    EXPECT_EQ(Str(form->caption), "Adressen\xFC"
                                  "bersicht");
    EXPECT_EQ(form->color, clBtnFace);
    EXPECT_EQ(form->font.charset, 1);
    EXPECT_EQ(form->font.color, clWindowText);
    EXPECT_EQ(form->font.height, -11);
    EXPECT_EQ(Str(form->font.name), "MS Sans Serif");
    EXPECT_TRUE(form->font.style.Empty());
    EXPECT_EQ(form->icon.data, BytesFromHex("00 00 01 00 01 00 10 10"));
    EXPECT_FALSE(form->oldCreateOrder);
    EXPECT_EQ(form->pixelsPerInch, 96);
    EXPECT_EQ(form->textHeight, 13);
    ASSERT_NE(form->Label1, nullptr);
    EXPECT_EQ(form->Label1->caption, WideString(u"Stra\u00DFe:"));
    // Two 16-bit halves in one integer: 12 * 65536 + 16 = 786448 here, and 8 * 65536 + 360 =
    // 524648 for the menu below.
    EXPECT_EQ(form->Label1->DesignInfo(), (12 << 16) | 16);
    TComponent* menu = form->FindComponent("PopupMenu1");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->DesignInfo(), (8 << 16) | 360);
    // Empties what the reading may have logged, so that the comparison sees the click alone. The
    // handler is called through the event the file has set; its log line names both the form and
    // the sender.
    Log().clear();
    form->Label1->OnClick(form->Label1);
    EXPECT_EQ(Log(), std::vector<std::string>{"LabelClick on Form1 from Label1"});

    // The same file saved as UTF-8 behind the byte-order mark.
    const std::string utf8 = "\xEF\xBB\xBF" + platform::ToUtf8(platform::Decode(platform::kCp1252, text));
    ASSERT_NE(utf8.find("Adressen\xC3\xBC"
                        "bersicht"),
              std::string::npos);
    // The mark decides how the bytes are decoded. Once decoded, both files must give identical
    // binary, although the umlaut is one byte in the first and two in the second.
    EXPECT_EQ(ToBinary(utf8), ToBinary(text));
}

TEST_F(ObjectTextTest, ABrokenFileFailsOnItsLineAndLeavesOnlyWhatTheRootOwns)
{
    struct Case
    {
        const char* file;
        const char* raised;
        int owned; // components of the file the root still owns
    };
    // The EParserError cases fail in the conversion, before the root has read a byte, so it owns
    // nothing. The last three are well-formed text and fail while the root is being read, when
    // components may already exist.
    const Case cases[] = {
        {"broken_keyword.dfm", "EParserError: OBJECT expected on line 1", 0},
        {"broken_equals.dfm", "EParserError: '=' expected on line 3", 0},
        {"broken_string.dfm", "EParserError: Invalid string constant on line 2", 0},
        {"broken_binary.dfm", "EParserError: Invalid binary value on line 4", 0},
        {"broken_value.dfm", "EParserError: Invalid property value on line 5", 0},
        {"broken_end.dfm", "EParserError: Identifier expected on line 9", 0},
        {"broken_class.dfm", "EClassNotFound: Class TNope not found on line 6", 1},
        {"broken_property.dfm",
         "EReadError: Error reading Label1.Captoin: Property Captoin does not exist on line 7", 1},
        {"broken_ident.dfm", "EReadError: Error reading Label1.Align: Invalid property value on line 8", 0},
    };
    for (const Case& c : cases) {
        const std::string text = Fixture(c.file);
        // The counters are shared by the whole program, so they start again at zero for each file.
        // They are compared after the inner block, when the root is gone: a component that a
        // failed read neither handed to the root nor destroyed would leave them unequal.
        TTestLoadable::Constructed() = TTestLoadable::Destroyed() = 0;
        {
            auto root = CreateOwned<TTestDesignedForm>(nullptr);
            EXPECT_EQ(Raised([&] { ReadText(text, root.get()); }), c.raised) << c.file;
            EXPECT_EQ(root->ComponentCount(), c.owned) << c.file;
        }
        EXPECT_EQ(TTestLoadable::Destroyed(), TTestLoadable::Constructed()) << c.file;
    }
}

TEST_F(ObjectTextTest, AReadErrorNamesTheLineOfTheInnermostPropertyWhileTheStreamIsUnchanged)
{
    const std::string text = Crlf({
        "object R: TTestRoot",
        "  object Grid1: TTestColumnGrid",
        "    Columns = <",
        "      item",
        "        Width = 1",
        "      end",
        "      item",
        "        Wdth = 2",
        "      end>",
        "  end",
        "end",
    });
    const std::string message = "EReadError: Error reading Grid1.Columns: Property Wdth does not exist";
    TMemoryStream input;
    TMemoryStream binary;
    Fill(input, text);
    ObjectTextToBinary(&input, &binary);
    auto root = CreateOwned<TTestRoot>(nullptr);
    EXPECT_EQ(Raised([&] { ReadBinary(binary, root.get()); }), message + " on line 8");

    // A copy of the bytes, or the stream once they are written over, has no lines.
    TMemoryStream copy;
    copy.LoadFromStream(&binary);
    EXPECT_EQ(Raised([&] { ReadBinary(copy, root.get()); }), message);
    binary.SetPosition(0);
    // Writes the four bytes that are there already. The content stays the same, yet the lines are
    // gone: it is the writing that drops them, not a difference in the bytes.
    binary.WriteBuffer("TPF0", 4);
    EXPECT_EQ(Raised([&] { ReadBinary(binary, root.get()); }), message);
}

TEST_F(ObjectTextTest, SyntaxErrorsNameTheLineOfTheTokenAtFault)
{
    struct Case
    {
        std::string text;
        const char* raised;
    };
    const auto p = [](const std::string& value) {
        return "object R: TTestRoot\r\n  P = " + value + "\r\nend\r\n";
    };
    const Case cases[] = {
        {"", "OBJECT expected on line 1"},
        {"object : TTestRoot end", "Identifier expected on line 1"},
        {"object R: TTestRoot [x] end", "Number expected on line 1"},
        {"object R: TTestRoot [1", "']' expected on line 1"},
        {"object R: TTestRoot\r\n  object L: TTestLabel\r\n  end\r\n  Tag = 1\r\nend",
         "OBJECT expected on line 4"},
        {p("[a,]"), "Identifier expected on line 2"},
        {p("[a b]"), "',' expected on line 2"},
        {p("<\r\n    Width = 1\r\n  >"), "'>' expected on line 3"},
        {"object R: TTestRoot\r\n  P = (\r\n    1\r\n", "')' expected on line 3"},
        {p("'a' + 5"), "Invalid string constant on line 2"},
        {"object R: TTestRoot\r\n  P = 'a", "Invalid string constant on line 2"},
        {p("#"), "Invalid string constant on line 2"},
        {p("#70000"), "Invalid string constant on line 2"},
        {p("{\r\n    0A\r\n    1G}"), "Invalid binary value on line 4"},
        {"object R: TTestRoot\r\n  P = {0A", "Invalid binary value on line 2"},
        {p("99999999999999999999"), "Invalid property value on line 2"},
        {p("$10000000000000000"), "Invalid property value on line 2"},
        {p("1E999"), "Invalid property value on line 2"},
        {p("99999999999999999999c"), "Invalid property value on line 2"},
        {p(std::string(256, 'a')), "Invalid property value on line 2"},
        {p(","), "Invalid property value on line 2"},
        {p("(\r\n    1\r\n    Null)"), "Invalid property value on line 4"},
        {p("\xFC"), "Invalid property value on line 2"},
        {p("\x01"), "Invalid property value on line 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { ToBinary(c.text); }), std::string("EParserError: ") + c.raised) << c.text;
}

TEST_F(ObjectTextTest, NestingDeeperThan256LevelsIsRefusedWhereItOpens)
{
    const auto nested = [](int depth) {
        std::string text = "object R: TTestRoot\r\n";
        for (int i = 1; i < depth; ++i)
            text += "object TTestMenu\r\n";
        for (int i = 0; i < depth; ++i)
            text += "end\r\n";
        return text;
    };
    EXPECT_EQ(Raised([&] { ToBinary(nested(300)); }), "EParserError: Invalid property value on line 257");
    // Lists count towards the limit as well. The brackets are never closed, so "')' expected" here
    // would mean that the parser had gone down all 100000 levels before noticing.
    EXPECT_EQ(Raised([&] { ToBinary("object R: TTestRoot\r\n  P = " + std::string(100000, '(')); }),
              "EParserError: Invalid property value on line 2");

    auto root = CreateOwned<TTestRoot>(nullptr);
    ReadText(nested(200), root.get());
    // Although each menu is nested in the one before, the root owns all 199 of them.
    EXPECT_EQ(root->ComponentCount(), 199);
}

TEST_F(ObjectTextTest, TheFormatTestTellsTheFormAndLeavesThePosition)
{
    auto root = CreateOwned<TTestRoot>(nullptr);
    root->SetName("R");
    struct Case
    {
        std::string bytes; // after two bytes the test starts behind
        TStreamOriginalFormat format;
    };
    // Blanks and a byte-order mark before the keyword are skipped, and its case does not matter.
    // The word must be whole: "inline" alone is enough, while "objects" is not a form.
    const Case cases[] = {
        {Written(root.get()), sofBinary},
        {"\xEF\xBB\xBF \r\n\tobject R: TTestRoot\r\nend\r\n", sofText},
        {"  INHERITED R: TTestRoot end", sofText},
        {"inline", sofText},
        {"xyz", sofUnknown},
        {"objects R: TTestRoot end", sofUnknown},
        {"", sofUnknown},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        // The two dashes show that the test looks from the current position and not from the
        // start, where it would find no known format. It must also return there, or a reader that
        // follows would miss the beginning.
        Fill(stream, "--" + c.bytes);
        stream.SetPosition(2);
        EXPECT_EQ(TestStreamFormat(&stream), c.format) << c.bytes;
        EXPECT_EQ(stream.Position(), 2) << c.bytes;
    }
}

TEST_F(ObjectTextTest, AResourceMayHoldTheTextFormAndTheTextEndsAfterItsLastEnd)
{
    const std::string text = Crlf({"object Form1: TTestRoot", "  Tag = 7", "end"}) + "trailing";
    // The resource header ends in the 32-bit size of the data, built from one byte and three
    // zeros. This works while the text is shorter than 256 bytes; here it has 49.
    const std::string header = BytesFromHex("FF 0A 00") + "FORM1" + BytesFromHex("00 30 10") +
                               std::string(1, static_cast<char>(text.size())) + std::string(3, '\0');
    TMemoryStream stream;
    Fill(stream, header + text);
    auto root = CreateOwned<TTestRoot>(nullptr);
    stream.ReadComponentRes(root.get());
    EXPECT_EQ(root->Tag(), 7);
    // Reading stops right behind "end", not at the size in the header: 15 header bytes, 36
    // characters before "end" and its 3 letters make 54. The line break and "trailing" stay
    // unread.
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(header.size() + text.find("end") + 3));
}

TEST_F(ObjectTextTest, ABinaryFormWithoutATextRefusesToConvert)
{
    // Wraps a body in signature, class, name and the two closing list ends. An empty body gives a
    // valid empty root, which the "cut" case then shortens.
    const auto form = [](const std::function<void(TWriter&)>& body) {
        TMemoryStream stream;
        {
            TWriter w(&stream);
            w.WriteSignature();
            w.WriteStr("TTestRoot");
            w.WriteStr("R");
            body(w);
            w.WriteListEnd();
            w.WriteListEnd();
        }
        return Content(stream);
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* raised;
    };
    // Not a number has no spelling, so writing fails; the other cases blame the input. "a b" and
    // "1P" would not read back as one identifier. The 300 open lists must fail by their depth,
    // since running out of bytes would raise a stream read error instead. Twelve bytes end inside
    // the class name: 4 of signature, its length and 7 of its 9 letters.
    const Case cases[] = {
        {"not finite", form([](TWriter& w) {
             w.WriteStr("P");
             w.WriteFloat(std::numeric_limits<double>::quiet_NaN());
         }),
         "EWriteError: Invalid property value"},
        {"no identifier", form([](TWriter& w) {
             w.WriteStr("P");
             w.WriteIdent("a b");
         }),
         "EReadError: Invalid property value"},
        {"no property name", form([](TWriter& w) {
             w.WriteStr("1P");
             w.WriteInteger(1);
         }),
         "EReadError: Invalid stream format"},
        {"too deep", form([](TWriter& w) {
             w.WriteStr("P");
             for (int i = 0; i < 300; ++i)
                 w.WriteListBegin();
         }),
         "EReadError: Invalid stream format"},
        {"cut", form([](TWriter&) {}).substr(0, 12), "EReadError: Stream read error"},
        {"no form", "TPF1", "EReadError: Invalid stream format"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { ToText(c.bytes); }), c.raised) << c.what;
}

} // namespace
} // namespace VclTest
