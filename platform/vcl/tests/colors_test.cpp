// Colours and character sets: the conversions as one table, the identifiers, and how
// form files write and read them.
#include "graphics_test_util.h"

#include <kelmar/testing/Hex.h>

#include <gtest/gtest.h>

#include <functional>

namespace VclGraphicsTest {
namespace {

using KelmarTest::BytesFromHex;

// Each result is widened to a signed 64-bit value. A system colour has FF in its top byte and is
// negative as a 32-bit integer, so its literal goes through std::int32_t: 0xFF00000F becomes
// -16777201, where the bare literal would stay 4278190095 and not match.
TEST(ColorsTest, ConversionsAsOneTable)
{
    const struct
    {
        const char* what;
        std::function<std::int64_t()> got;
        std::int64_t expected;
    } cases[] = {
        {"ColorToRGB(clBtnFace)", [] { return ColorToRGB(clBtnFace); }, 0xF0F0F0},
        {"ColorToRGB(clHighlight)", [] { return ColorToRGB(clHighlight); }, 0xD77800},
        {"ColorToRGB(clRed)", [] { return ColorToRGB(clRed); }, 0x0000FF},
        {"ColorToRGB(clNone)", [] { return ColorToRGB(clNone); }, 0x1FFFFFFF},
        {"clBtnFace", [] { return clBtnFace; }, std::int32_t(0xFF00000F)},
        {"StringToColor(clInfoBk)", [] { return StringToColor("clInfoBk"); }, std::int32_t(0xFF000018)},
        {"StringToColor(CLINFOBK)", [] { return StringToColor("CLINFOBK"); }, std::int32_t(0xFF000018)},
        {"StringToColor($00123456)", [] { return StringToColor("$00123456"); }, 0x123456},
        {"StringToColor($FF00000F)", [] { return StringToColor("$FF00000F"); }, clBtnFace},
        {"StringToColor(0x10)", [] { return StringToColor("0x10"); }, 16},
        {"StringToColor(15790320)", [] { return StringToColor("15790320"); }, 0xF0F0F0},
        {"StringToColor(-1)", [] { return StringToColor(" -1"); }, -1},
        {"StringToColor(-2147483648)", [] { return StringToColor("-2147483648"); }, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got(), c.expected) << c.what;

    const struct
    {
        // An identifier is preferred, and a value without one becomes a dollar sign and eight hex
        // digits. 0xFF000025 has the top byte of a system colour but no name, so it too is written
        // in digits.
        TColor color;
        const char* text;
    } texts[] = {
        {0x123456, "$00123456"}, {clBtnFace, "clBtnFace"}, {clGray, "clGray"},
        {clNone, "clNone"},      {clDefault, "clDefault"}, {TColor(0xFF000025), "$FF000025"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(VclTest::Str(ColorToString(t.color)), t.text);

    // The edges of parsing: a prefix without digits, a trailing letter, 2147483648 one above the
    // 32-bit maximum, a ninth hex digit, and a blank after the sign, though the table above
    // accepts one before it.
    for (const char* bogus : {"bogus", "", "$", "12x", "2147483648", "$100000000", "- 1", "0x"})
        EXPECT_EQ(Raised([&] { StringToColor(bogus); }),
                  "EConvertError: '" + std::string(bogus) + "' is not a valid integer value");
}

TEST(ColorsTest, SystemColoursFollowSetSysColors)
{
    const int index = platform::COLOR_BTNFACE;
    // The old value is kept so that it can be put back, since other checks compare with the
    // default 0xF0F0F0. The checks in between are EXPECT, so a failure there still reaches the
    // restoring call.
    const platform::COLORREF before = platform::GetSysColor(index), changed = platform::RGB(1, 2, 3);
    ASSERT_TRUE(platform::SetSysColors(1, &index, &changed));
    // RGB puts red in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x030201. The value of clBtnFace
    // does not change; the colour behind it is looked up at the call.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x030201);
    EXPECT_EQ(ColorToRGB(clWindow), std::int32_t(platform::GetSysColor(platform::COLOR_WINDOW)));
    platform::SetSysColors(1, &index, &before);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
}

TEST(ColorsTest, EveryIdentifierReadsBackToItsColourAndCharset)
{
    struct Collect : TObject
    {
        std::vector<AnsiString> names;
        void Add(const AnsiString& name) { names.push_back(name); }
    } collected;
    GetColorValues(TGetStrProc(&collected, &Collect::Add));
    ASSERT_EQ(collected.names.size(), 52u);
    EXPECT_EQ(VclTest::Str(collected.names.front()), "clBlack");
    for (const AnsiString& name : collected.names) {
        // Going from name to value and back also proves the values distinct: if two names shared
        // one, the lookup by value could not give back both.
        std::int32_t color = 0;
        AnsiString ident;
        ASSERT_TRUE(IdentToColor(name, color)) << VclTest::Str(name);
        ASSERT_TRUE(ColorToIdent(color, ident)) << VclTest::Str(name);
        EXPECT_EQ(VclTest::Str(ident), VclTest::Str(name));
    }
    AnsiString ident;
    EXPECT_FALSE(ColorToIdent(0x123456, ident));

    // The collector is used again; without this the 52 colour names would be counted with the 19
    // character sets.
    collected.names.clear();
    GetCharsetValues(TGetStrProc(&collected, &Collect::Add));
    EXPECT_EQ(collected.names.size(), 19u);
    std::int32_t charset = -1;
    EXPECT_TRUE(IdentToCharset("default_charset", charset));
    EXPECT_EQ(charset, 1);
    EXPECT_TRUE(CharsetToIdent(238, ident));
    EXPECT_EQ(VclTest::Str(ident), "EASTEUROPE_CHARSET");
    EXPECT_FALSE(CharsetToIdent(3, ident));
}

TEST(ColorsTest, FormFilesWriteIdentifiersWhereTheyHaveThem)
{
    TOwnedPtr<TTestPainted> painted = CreateOwned<TTestPainted>(nullptr);
    painted->color = clBtnFace;
    const std::string form = WrittenForm(painted.get());
    // A property is its name behind a length byte, then a type byte and the value: 05 for the five
    // letters of Color, 07 for an identifier, 09 for the nine letters of clBtnFace.
    EXPECT_NE(form.find(BytesFromHex("05") + "Color" + BytesFromHex("07 09") + "clBtnFace"),
              std::string::npos);
    // The font as a designer's form file holds it: every property but Pitch (at its
    // default) and Size (Height carries it), the integers with identifiers as those.
    std::size_t at = 0;
    // The properties must stand in this order, because each search starts where the last match
    // ended. F5 is -11 as a signed byte, the height that the text form spells out below.
    for (const std::string& property :
         {BytesFromHex("0C") + "Font.Charset" + BytesFromHex("07 0F") + "DEFAULT_CHARSET",
          BytesFromHex("0A") + "Font.Color" + BytesFromHex("07 0C") + "clWindowText",
          BytesFromHex("0B") + "Font.Height" + BytesFromHex("02 F5"),
          BytesFromHex("09") + "Font.Name" + BytesFromHex("06 0D") + "MS Sans Serif",
          BytesFromHex("0A") + "Font.Style" + BytesFromHex("0B 00")}) {
        const std::size_t found = form.find(property, at);
        ASSERT_NE(found, std::string::npos) << property;
        at = found + property.size();
    }
    EXPECT_EQ(form.find("Font.Pitch"), std::string::npos);
    EXPECT_EQ(form.find("Font.Size"), std::string::npos);

    // Read back: the identifiers give their values.
    TOwnedPtr<TTestPainted> read = CreateOwned<TTestPainted>(nullptr);
    // A new font already has DEFAULT_CHARSET, as the form written above shows, so another value is
    // set first to prove that reading changes it.
    read->font.SetCharset(ANSI_CHARSET);
    ReadForm(form, read.get());
    EXPECT_EQ(read->color, std::int32_t(0xFF00000F));
    EXPECT_EQ(read->font.Charset(), 1);
    EXPECT_EQ(read->font.Color(), clWindowText);
    EXPECT_EQ(WrittenForm(read.get()), form);

    // The text form spells the same identifiers, and reads them back to the same bytes.
    std::string text;
    EXPECT_EQ(ThroughText(form, &text), form);
    for (const char* line : {"  Color = clBtnFace\r\n", "  Font.Charset = DEFAULT_CHARSET\r\n",
                             "  Font.Color = clWindowText\r\n", "  Font.Height = -11\r\n",
                             "  Font.Name = 'MS Sans Serif'\r\n", "  Font.Style = []\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // A colour without an identifier stays a number, even one a system colour has now.
    painted->color = 15790320;
    const std::string number = WrittenForm(painted.get());
    // 04 introduces a 32-bit integer, low byte first: F0 F0 F0 00 is 0x00F0F0F0, or 15790320.
    EXPECT_NE(number.find(BytesFromHex("05") + "Color" + BytesFromHex("04 F0 F0 F0 00")), std::string::npos);
    EXPECT_EQ(ThroughText(number, &text), number);
    EXPECT_NE(text.find("  Color = 15790320\r\n"), std::string::npos);
}

} // namespace
} // namespace VclGraphicsTest
