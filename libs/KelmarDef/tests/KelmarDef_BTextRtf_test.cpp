/*
 * Checks how B-text, a markup of ^ codes in single-byte text, is turned into RTF, normalised and
 * validated. The RTF tests build the expected document from a fixed header, run prefixes and a
 * closing brace, and compare it byte for byte; one test also has an outside program read the
 * result. The normalisation and validation tests run mostly from tables of input and expected
 * output. Many loops share one converter between their cases, so state left over from one text
 * would show up in the next.
 */
#include "btext/KelmarDef_BTextTree.h"

#include <KelmarDef_BText.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KelmarDef_BText;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// Passes the length along, so the bytes are taken as they are and no terminator is searched for.
// Bytes such as \xE4 are single characters here, not UTF-8.
StringA A(const std::string& s)
{
    return StringA(s.data(), static_cast<int>(s.size()));
}

// What an expected document starts with, whatever its text; callers append the body and the final
// "}". The default is the font expected of a converter whose font name was not set or was set to
// empty.
std::string Header(const std::string& font = "Arial Unicode MS")
{
    return "{\\rtf1\\ansi\\ansicpg0\\uc1\\deff0\\deflang0\\deflangfe0{\\fonttbl{\\f0\\fnil\\fcharset1 " +
           font +
           ";}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
           "\\red0\\green255"
           "\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;"
           "\\red255\\green255"
           "\\blue255;\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;"
           "\\red128\\green0"
           "\\blue128;\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;\\red192"
           "\\green192\\blue192;}\\uc1 \\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 ";
}

// RTF counts font sizes in half points, so \fs20 is 10 points. The last blank ends the control
// word and is not part of the text.
const std::string kPlain = "\r\n\\plain \\f0\\fs20 ";
const std::string kBold = "\r\n\\plain \\f0\\b\\fs20 ";
// \cf6 picks the sixth colour of the header's table. The empty entry before the first semicolon is
// number 0, so black is 1 and \red255\green0\blue0 is 6. The cases expect this run for codes the
// converter cannot use.
const std::string kRed = "\r\n\\plain \\f0\\fs20\\cf6 ";
// Starts a new paragraph and sets its format afresh. The text "ab\n" expects it twice, although it
// holds one line break.
const std::string kPar = "\\par \\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 ";

std::string Rtf(BText2RtfConverter& converter, const std::string& text)
{
    StringA rtf;
    converter.Convert(A(text), rtf);
    return Narrow(rtf);
}

// Replaces the codes a converter accepts, given without their ^. The iterator is built on a local
// array that ends with this function, so the converter has to take the codes during the call.
void SetCodes(BTextConverterBase& converter, std::initializer_list<const char16_t*> codes)
{
    vosk::ArrayT<StringW> store;
    for (const char16_t* code : codes)
        store.Add(StringW(code));
    converter.SetValidCodes(vosk::IteratorT_<StringW>(vosk::ArrayIteratorT<StringW>(&store, 0)));
}

} // namespace

// ---- RTF -------------------------------------------------------------------------

TEST(KelmarDefBTextRtf, GoldenTexts)
{
    struct Case
    {
        std::string text;
        std::string body;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", kPlain + "abc"},
        {"ab\n", kPlain + "ab" + kPar + kPar},
        {"a\rb\tc", kPlain + "ab\\tab c"},
        {"a{b}c\\", kPlain + "a\\{b\\}c\\\\"},
        {"c^B0", kPlain + "\\u263;"},
        {"a^B0", kPlain + "\xE1"},
        {"^BG", kPlain + "\\u936;"},
        {"^pp", kPlain + "\xA7"},
        {"\xE4\xFC", kPlain + "\xE4\xFC"},
        {"^fea^mab", kBold + "a" + kPlain + "b"},
        {"^fea^feb^ma^ma", kBold + "ab"},
        {"^feA^kaB^ma^ma", kBold + "A" + "\r\n\\plain \\f0\\scaps\\b\\fs20 B"},
        {"a^ZZb", kPlain + "a" + kRed + "^ZZ" + kPlain + "b"},
        {"^ma{", kRed + "^ma" + kPlain + "\\{"},
        {"^grab^ma", kPlain + "\\u945;\\u946;"},
    };
    BText2RtfConverter converter;
    for (const Case& c : cases)
        EXPECT_EQ(Rtf(converter, c.text), Header() + c.body + "}") << c.text;
}

// Runs of text of every length from 1 to 40, alone and between escapes, come out
// whole and in order: short pieces are written by fixed-size moves that overlap.
TEST(KelmarDefBTextRtf, RunsOfEveryLengthComeOutWhole)
{
    BText2RtfConverter converter;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string run;
        for (std::size_t i = 0; i < length; ++i)
            run += static_cast<char>('a' + (i * 7 + length) % 26);
        // The step of 7 shares no factor with 26, so any 26 neighbouring letters differ and a
        // piece moved to the wrong place is noticed. Length 3 gives "dkr".
        EXPECT_EQ(Rtf(converter, run), Header() + kPlain + run + "}") << length;
        // The escapes put the runs at shifted positions. The second run has half the length,
        // rounded down: 2 letters for 5, and none for 1, so that two escapes then meet directly.
        EXPECT_EQ(Rtf(converter, "{" + run + "}" + run.substr(0, length / 2) + "\\"),
                  Header() + kPlain + "\\{" + run + "\\}" + run.substr(0, length / 2) + "\\\\}")
            << length;
    }
}

TEST(KelmarDefBTextRtf, FontSizeAndName)
{
    BText2RtfConverter converter;
    converter.SetFontSize(12);
    // 12 points are written as \fs24. Setting the same size a second time must change nothing.
    const std::string sized = Header() + "\r\n\\plain \\f0\\fs24 x}";
    EXPECT_EQ(Rtf(converter, "x"), sized);
    converter.SetFontSize(12);
    EXPECT_EQ(Rtf(converter, "x"), sized);
    converter.SetFontName(A("Courier"));
    EXPECT_EQ(Rtf(converter, ""), Header("Courier") + "}");
    // An empty name brings the default font back instead of leaving the font table without a name.
    converter.SetFontName(StringA());
    EXPECT_EQ(Rtf(converter, ""), Header() + "}");
}

// An independent reader (unrtf) recovers the text, the bold and italic runs and the
// characters of the Unicode escapes.
TEST(KelmarDefBTextRtf, ReadBackByUnrtf)
{
    // The shell's lookup returns a non-zero status when the program is absent; the test is then
    // skipped, not failed.
    if (std::system("command -v unrtf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed";
    BText2RtfConverter converter;
    const std::string rtf = Rtf(converter, "Plain ^fefat^ma and ^kuslanted^ma c^B0 ^grab^ma {x}");
    KelmarTest::TemporaryFolder dir("kelmardef-rtf");
    const std::string path = dir.Path("sample.rtf").string();
    KelmarTest::WriteFile(path, rtf);
    FILE* pipe = ::popen(("unrtf --html " + path + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string html;
    char buffer[4096];
    // fread returns 0 at the end of the pipe, and a short read is appended with its true length.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        html.append(buffer, n);
    ::pclose(pipe);
    EXPECT_NE(html.find("Plain "), std::string::npos) << html;
    EXPECT_NE(html.find("<b>fat</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("<i>slanted</i>"), std::string::npos) << html;
    EXPECT_NE(html.find("{x}"), std::string::npos) << html;
    // ć, α and β as characters or as character references
    const std::vector<std::vector<std::string>> forms = {
        {"\xC4\x87", "&#263;"}, {"\xCE\xB1", "&#945;", "&alpha;"}, {"\xCE\xB2", "&#946;", "&beta;"}};
    // One matching spelling per character is enough, as a reader may write it as UTF-8 or as a
    // numeric or named reference.
    for (const auto& alternatives : forms)
        EXPECT_TRUE(
            std::any_of(alternatives.begin(), alternatives.end(),
                        [&](const std::string& form) { return html.find(form) != std::string::npos; }))
            << alternatives.front() << " in " << html;
}

TEST(KelmarDefBTextRtf, CharacterPalette)
{
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"ENU");
    BText2RtfConverter converter;
    vosk::ArrayT<StringW> codes;
    vosk::ArrayT<StringW> names;
    vosk::ArrayT<int> starts;
    // Has to be gone after the call: GetChars replaces the contents of its arrays, and codes[0] is
    // checked below to be "^B0".
    codes.Add(u"stale");
    converter.GetChars(codes, names, starts);
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(Wide(names[0]), u"Combining Diacritical Marks");
    EXPECT_EQ(Wide(names[1]), u"Latin");
    EXPECT_EQ(Wide(names[2]), u"Greek");
    EXPECT_EQ(Wide(names[3]), u"Greek Extended");
    // Each entry is the index in codes at which the group of the same number begins, so names and
    // starts must be equally long.
    ASSERT_EQ(starts.Count(), 4);
    // ^BT repeats ^BJ's mark and ^BV repeats ^BC's: 18 marks.
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 18);
    EXPECT_EQ(Wide(codes[0]), u"^B0");
    EXPECT_EQ(Wide(codes[starts[1]]), u"a^B0");
    EXPECT_EQ(Wide(codes[starts[1] + 1]), u"A^B0"); // á^B0 is á again
    EXPECT_EQ(Wide(codes[starts[2]]), u"^gra^ma");
    EXPECT_EQ(Wide(codes[starts[3]]), u"^gra^B0^ma");
    EXPECT_EQ(Wide(codes[codes.Count() - 1]), u"^gri^B1^B4^ma");
    std::vector<std::u16string> all;
    for (int i = 0; i < codes.Count(); ++i)
        all.push_back(Wide(codes[i]));
    // A character reachable by two codes is listed under the first one alone.
    EXPECT_EQ(std::count(all.begin(), all.end(), u"^BT"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), u"^grJ^ma"), 1); // J and S: one Σ, under the first
    EXPECT_EQ(std::count(all.begin(), all.end(), u"^grS^ma"), 0);
}

TEST(KelmarDefBTextRtf, FreedThroughItsOwnType)
{
    // Nothing is compared here; the test passes when both deletions run through, the second by way
    // of a const pointer to the base class.
    Delete_BText2RtfConverter(new BText2RtfConverter);
    const BTextConverterBase* base = new BText2RtfConverter;
    Delete_BText2RtfConverter(base);
}

// ---- normalisation -----------------------------------------------------------------

TEST(KelmarDefBTextNormalize, Table)
{
    // Neighbouring runs of the same switch are joined, a switch repeated inside itself is dropped,
    // and so is an empty pair. Marks are put in a fixed order: ^G3^B0 becomes ^B0^G3. Texts with
    // an unpaired switch or an unknown code stay as they were.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"^feA^feB^maC^ma", "^feABC^ma"},
        {"^feA^ma^feB^ma", "^feAB^ma"},
        {"^feA^ma^feB^ma^feC^ma", "^feABC^ma"},
        {"^feA^ma^kuB^ma^feC^ma", "^feA^ma^kuB^ma^feC^ma"},
        {"^fe^kuA^ma^ma", "^fe^kuA^ma^ma"},
        {"^fe^ma^feB^ma", "^feB^ma"},
        {"^gra^G3^B0^ma", "^gra^B0^G3^ma"},
        {"x^ma^feA^ma", "x^ma^feA^ma"},
        {"^feA^ZZ^ma", "^feA^ZZ^ma"},
        {"^feA", "^feA"},
        {"^fe^fe^feX^ma^ma^ma", "^feX^ma"},
        {"^feA^kuB^ma^ma^feC^kuD^ma^ma", "^feA^kuB^maC^kuD^ma^ma"},
    };
    BText2RtfConverter converter;
    for (const auto& [text, normalised] : cases) {
        EXPECT_EQ(Narrow(converter.NormalizeText(A(text))), normalised) << text;
        // After the call the converter's input text is the normalised one, not the one passed in.
        EXPECT_EQ(Narrow(converter.GetInputText()), normalised) << text;
    }
}

TEST(KelmarDefBTextNormalize, DeepNestingIsLinear)
{
    // 100000 levels would exhaust the stack of a method that recursed deeply per level, and
    // quadratic work would make the test crawl; no time is measured. The second text puts 50000
    // pairs side by side in one outer pair, and just their letters remain.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "^fe";
    text += "x";
    for (int i = 0; i < 100000; ++i)
        text += "^ma";
    std::string wide = "^fe";
    for (int i = 0; i < 50000; ++i)
        wide += "^fea^ma";
    wide += "^ma";
    BText2RtfConverter converter;
    EXPECT_EQ(Narrow(converter.NormalizeText(A(text))), "^fex^ma");
    EXPECT_EQ(Narrow(converter.NormalizeText(A(wide))), "^fe" + std::string(50000, 'a') + "^ma");
}

// ---- validation --------------------------------------------------------------------

TEST(KelmarDefBTextValidate, CheckSyntax)
{
    const std::pair<std::string, std::string> cases[] = {
        {"^feText^ma", ""},
        {"^feText^ma  x", "Zwei Blanks in einer Zeile"},
        {"^feText", "Unpaarige Umschaltung"},
        {"^maText", "Unpaarige Umschaltung"},
        {"a^ZZb", "Ung\xFCltige Auszeichnung - ^ZZ"},
        {"ab^", "Ung\xFCltige Auszeichnung - ^"},
        {"x^B0 ^B4", ""},
    };
    BText2UnicodeConverter converter;
    for (const auto& [text, message] : cases) {
        // On success the message must keep its old contents, so callers go by the return value and
        // not by an empty text.
        StringA out("untouched");
        EXPECT_EQ(converter.CheckSyntax(A(text), out), message.empty()) << text;
        EXPECT_EQ(Narrow(out), message.empty() ? "untouched" : message) << text;
    }
    // A switch left open by one check does not reach the next.
    StringA out;
    EXPECT_FALSE(converter.CheckSyntax(A("^feA"), out));
    EXPECT_TRUE(converter.CheckSyntax(A("^kuA^ma"), out));
}

TEST(KelmarDefBTextValidate, ValidateChars)
{
    // Brackets are counted without regard to order, so ")(" passes. Blanks on both sides of a line
    // break are not a double blank. With "(\"" the brackets are reported first. Bytes from \x80 up
    // must not count as below 32, though they are negative where char is signed.
    const std::pair<std::string, std::string> cases[] = {
        {"a b", ""},      {"a  b", "Zwei Blanks in einer Zeile"}, {" \n ", ""},
        {" \r\n ", ""},   {"a\tb", "ASCII Zeichen unter 32"},     {"(a", "Klammern nicht paarig"},
        {")(", ""},       {"\"a", "Anf\xFChrungen nicht paarig"}, {"(\"", "Klammern nicht paarig"},
        {"\xA0\xFF", ""},
    };
    for (const auto& [text, message] : cases) {
        StringA out("kept");
        EXPECT_EQ(ValidateChars(A(text), out), message.empty()) << text;
        EXPECT_EQ(Narrow(out), message.empty() ? "kept" : message) << text;
    }
}

TEST(KelmarDefBTextValidate, ValidateBTextAndSymbols)
{
    BText2UnicodeConverter converter;
    vosk::ArrayT<StringA> messages;
    // ValidateBText appends: this message stays in front, and the two faults make three.
    messages.Add("earlier");
    converter.ValidateBText(A("^feA ^B0 x"), messages);
    ASSERT_EQ(messages.Count(), 3);
    EXPECT_EQ(Narrow(messages[1]), "Unpaarige Umschaltung");
    // The 5 is the zero-based position of the ^ in "^B0". Once B0 is among the valid codes, the
    // same text keeps just its unpaired switch.
    EXPECT_EQ(Narrow(messages[2]), "5 Ung?ltige Auszeichnung mit ^");

    SetCodes(converter, {u"B0", u"fe"});
    messages.Empty();
    converter.ValidateBText(A("^feA ^B0 x"), messages);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(Narrow(messages[0]), "Unpaarige Umschaltung");

    messages.Empty();
    converter.ValidateBText(A("^x ab ^Q^fe^ma"), messages);
    ASSERT_EQ(messages.Count(), 1);
    // Several positions share one message: the bad codes stand at 0 and 6.
    EXPECT_EQ(Narrow(messages[0]), "0, 6 Ung?ltige Auszeichnung mit ^");

    // Only the balance counts, not the order. The overload with a depth starts from the given
    // number, so a lone ^ma closes the 1 handed in.
    EXPECT_TRUE(converter.ValidateFormattingMarkers(A("^ma^fe")));
    EXPECT_FALSE(converter.ValidateFormattingMarkers(A("^fe^ku^ma")));
    int depth = 1;
    EXPECT_TRUE(converter.ValidateFormattingMarkers(A("^ma"), depth));

    // A valid code matches as a prefix, so "B" admits "^BQ rest". Case matters, and ^gr passes
    // without being listed.
    SetCodes(converter, {u"B"});
    EXPECT_TRUE(converter.isValidSequence(A("^BQ rest")));
    EXPECT_TRUE(converter.isValidSequence(A("^gr")));
    EXPECT_FALSE(converter.isValidSequence(A("^b0")));
    EXPECT_FALSE(converter.isValidSequence(A("^")));
}

TEST(KelmarDefBTextValidate, ValidateCharacters)
{
    BText2UnicodeConverter converter;
    vosk::HashMapT<int, StringA> faults;
    vosk::ArrayT<StringA> messages;
    converter.ValidateCharacters(A("ab  c\td(e)"), faults, messages);
    // Faults are filed by position: the second of the two blanks is at 3 and the tab at 5.
    // Unpaired brackets and quotes have no single position and go to messages instead.
    EXPECT_EQ(faults.GetCount(), 2);
    EXPECT_EQ(Narrow(faults.Get(3)), "Zwei Blanks in einer Zeile");
    EXPECT_EQ(Narrow(faults.Get(5)), "ASCII Zeichen unter 32");
    EXPECT_EQ(messages.Count(), 0);

    faults.RemoveAll();
    converter.ValidateCharacters(A("   (\""), faults, messages);
    EXPECT_EQ(faults.GetCount(), 2); // the third blank too
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(Narrow(messages[0]), "Klammern nicht paarig");
    EXPECT_EQ(Narrow(messages[1]), "Anf\xFChrungen nicht paarig");
}
