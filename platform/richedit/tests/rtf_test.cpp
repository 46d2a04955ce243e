// RTF in and out: fixtures read through EM_STREAMIN and checked against Debian's
// unrtf, round trips through the writer read back by unrtf, hostile input, and
// EM_FORMATRANGE's pixels.
#include "richedit_internal.h"
#include "richedit_util.h"

#include "platform/codepage.h"

#include <QTextBlock>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include <kelmar/testing/TreePaths.h>

using namespace platform;
using namespace RichTest;

namespace {

// A file that cannot be opened gives an empty string and no failure here.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string DataFile(const char* name)
{
    return ReadFile(KelmarTest::TreePath(KELMAR_RICHEDIT_DATA) + "/" + name);
}

// unrtf's output of an RTF text (written to a file of its own); --text without the
// header lines it puts before the text.
std::string Unrtf(const std::string& rtf, const char* mode)
{
    // mkstemp writes the name it chose over the six X, so this has to be a writable array.
    char path[] = "/tmp/richedit_unrtf_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ssize_t(rtf.size()), write(fd, rtf.data(), rtf.size()));
    close(fd);
    const std::string command = std::string("unrtf --nopict ") + mode + " " + path + " 2>/dev/null";
    std::string out;
    // The output is read to its end before pclose. If unrtf cannot be run the result is empty,
    // which then shows in the caller's comparison.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    unlink(path);
    // The search finds the dashes that end in a line break, and 18 steps past both. Without such a
    // line the output is kept whole.
    if (std::string(mode) == "--text") {
        const std::size_t rule = out.find("-----------------\n");
        if (rule != std::string::npos)
            out.erase(0, rule + 18);
    }
    return out;
}

// The paragraphs of unrtf's text output (Latin-1) and of the control's text, the
// latter with what Latin-1 cannot hold as '?', as unrtf writes it.
std::vector<std::string> UnrtfParagraphs(const std::string& text)
{
    // Splits at line breaks. A last line without one counts if it is not empty, so "a\n" and "a"
    // both give one paragraph, while an empty line in the middle is kept.
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    // Spaces at a line's end are dropped on both sides of a comparison, as OwnParagraphs passes
    // through here too.
    for (std::string& l : lines) {
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
    }
    return lines;
}

std::vector<std::string> OwnParagraphs(const std::u16string& text)
{
    std::string latin;
    for (char16_t c : text)
        latin.push_back(c == u'\r' ? '\n' : c < 0x100 ? char(c) : '?');
    return UnrtfParagraphs(latin);
}

bool SevenBit(const std::string& s)
{
    // The cast matters where char is signed: the byte E4 would be negative there and pass as below
    // 128.
    for (char c : s) {
        if (static_cast<unsigned char>(c) > 127)
            return false;
    }
    return true;
}

} // namespace

TEST(RichEditRtf, StreamingTable)
{
    const struct
    {
        const char* rtf;
        std::u16string text;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 a\b b\b0 c\par d})", u"abc\rd"},
        {R"({\rtf1\ansi\ansicpg1252 \'e4})", u"\u00e4"},
        {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 X;}}\f0 \'e4})", u"\u0434"},
        {R"({\rtf1 \u8364?})", u"\u20ac"},
        {R"({\rtf1 \u-10179?\u-8704?})", u"\U0001F600"},
        {R"({\rtf1\uc2 \u8364xy z})", u"\u20ac z"},
        {R"({\rtf1 a{\*\foo x}b})", u"ab"},
        {R"({\rtf1 a{\stylesheet{\s0 Normal;}}b{\pict\picw1 0a0b}c})", u"abc"},
        {R"({\rtf1 a\line b\tab c\~d\{\}\\})", u"a\vb\tc\u00a0d{}\\"},
        {R"({\rtf1 a\par\pard b} trailing {\rtf1 x})", u"a\rb"},
        {R"({\rtf1 x\bin3 {}}y})", u"xy"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://a.b/"}{\fldrslt link}} after})", u"link after"},
    };
    for (const auto& c : cases) {
        // A new control for each row, so no text or format of the row before carries over.
        RichTest::Fixture f;
        const StreamResult r = StreamIn(f, c.rtf, SF_RTF);
        EXPECT_EQ(0u, r.error) << c.rtf;
        EXPECT_EQ(c.text, f.Text()) << c.rtf;
        // The message answers the number of UTF-16 units read: a paragraph end counts as one and
        // U+1F600 as two.
        EXPECT_EQ(LRESULT(c.text.size()), r.result) << c.rtf;
    }
}

TEST(RichEditRtf, BasicFixtureFormatsAndItsWayOut)
{
    RichTest::Fixture f;
    const std::string rtf = DataFile("basic.rtf");
    StreamIn(f, rtf, SF_RTF);
    ASSERT_EQ(u"abc\rd", f.Text());
    // Positions 1 to 2 hold the "b" of "abc", the one bold letter; position 0 is checked below to
    // show that bold starts there and not earlier.
    f.Select(1, 2);
    const CHARFORMAT2W b = f.CharFormat();
    EXPECT_TRUE(b.dwEffects & CFE_BOLD);
    // yHeight is in twips, 20 to the point, so 240 is 12 points, which RTF writes as \fs24.
    EXPECT_EQ(240, b.yHeight);
    EXPECT_EQ(std::u16string(u"Arial"), std::u16string(b.szFaceName));
    f.Select(0, 1);
    EXPECT_FALSE(f.CharFormat().dwEffects & CFE_BOLD);

    const std::string out = StreamOut(f, SF_RTF);
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(0u, out.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl", 0)) << out;
    EXPECT_EQ('}', out.back());
    EXPECT_TRUE(SevenBit(out));
    EXPECT_EQ(std::string::npos, out.find("\\par}")) << out; // no paragraph mark after the last
    // unrtf reads both the fixture and the writer's output, so the writer is checked without
    // relying on the control's own reader.
    EXPECT_EQ(UnrtfParagraphs(Unrtf(rtf, "--text")), UnrtfParagraphs(Unrtf(out, "--text")));
    EXPECT_NE(std::string::npos, Unrtf(out, "--html").find("<b>b</b>"));

    // Text output turns the single \r of the control into \r\n. The stream is raw UTF-16, so the
    // expected bytes are built with an explicit length of 12; the zero bytes among them would end
    // a plain C string early.
    const std::string wide = StreamOut(f, SF_TEXT | SF_UNICODE);
    const std::u16string expected = u"abc\r\nd";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2), wide);
}

// unrtf judges the two directions separately. A reader and a writer that shared a mistake would
// agree with each other in a round trip, but not with unrtf.
TEST(RichEditRtf, FixturesReadAsUnrtfReadsThem)
{
    for (const char* name : {"basic.rtf", "lists.rtf", "plain.rtf"}) {
        RichTest::Fixture f;
        const std::string rtf = DataFile(name);
        StreamIn(f, rtf, SF_RTF);
        EXPECT_EQ(UnrtfParagraphs(Unrtf(rtf, "--text")), OwnParagraphs(f.Text())) << name;
        // Written out and read back by unrtf, the paragraphs stay.
        EXPECT_EQ(OwnParagraphs(f.Text()), UnrtfParagraphs(Unrtf(StreamOut(f, SF_RTF), "--text"))) << name;
    }
}

// Loads the fixture, checks text, characters and paragraphs, writes it, loads the output into the
// same control and repeats the checks with the same tables. The expected values are in twips.
TEST(RichEditRtf, FormatsFixtureKeepsEverythingThroughTheWriter)
{
    RichTest::Fixture f(ES_MULTILINE, 400, 200);
    StreamIn(f, DataFile("formats.rtf"), SF_RTF);
    const std::u16string text = f.Text();
    EXPECT_EQ(u"Centred bold and italic title\r"
              u"Indented\twith tabs\tand red and marked text.\r"
              u"Sizes: small large, offsets up down and sup sub.\r"
              u"First bullet\rSecond bullet\r"
              u"See the example page.\r"
              u"Umlaut \u00e4\u00f6\u00fc, euro \u20ac, strike out, under line.\r"
              u"Last line",
              text);
    // The letter before a match rules it out: "red" is found first inside "Centred", where a 't'
    // precedes it, and the search goes on to the word itself. Positions come from the first read's
    // text and serve the second pass too, since that text is compared with it first. A word that
    // is missing is reported and gives -1.
    const auto at = [&](std::u16string_view word) { // the first place where a word begins with it
        std::size_t i = text.find(word);
        while (i != std::u16string::npos && i > 0 && std::isalpha(int(text[i - 1])))
            i = text.find(word, i + 1);
        EXPECT_NE(std::u16string::npos, i) << std::string(word.begin(), word.end());
        return LONG(i);
    };
    // Heights and offsets are twips: 280 is 14 points, 60 is 3 points above the line and -40 is 2
    // points below it. 0xFFFFFFFF can stand for automatic because RGB leaves the top byte zero and
    // so cannot produce it. The link's underline and blue are part of what is expected.
    const struct
    {
        std::u16string_view word;
        DWORD effects;
        LONG height;
        COLORREF colour; // 0xFFFFFFFF: automatic
        LONG offset;
        const char16_t* face;
    } chars[] = {
        {u"bold", CFE_BOLD, 280, 0xFFFFFFFF, 0, u"Arial"},
        {u"italic", CFE_ITALIC, 280, 0xFFFFFFFF, 0, u"Arial"},
        {u"red", 0, 200, RGB(255, 0, 0), 0, u"Times New Roman"},
        {u"small", 0, 160, 0xFFFFFFFF, 0, u"Times New Roman"},
        {u"large", 0, 320, 0xFFFFFFFF, 0, u"Times New Roman"},
        {u"up", 0, 200, 0xFFFFFFFF, 60, u"Times New Roman"},
        {u"down", 0, 200, 0xFFFFFFFF, -40, u"Times New Roman"},
        {u"sup", CFE_SUPERSCRIPT, 200, 0xFFFFFFFF, 0, u"Times New Roman"},
        {u"the example", CFE_LINK | CFE_UNDERLINE, 200, RGB(0, 0, 255), 0, u"Times New Roman"},
        {u"out", CFE_STRIKEOUT, 200, 0xFFFFFFFF, 0, u"Times New Roman"},
        {u"under", CFE_UNDERLINE, 200, 0xFFFFFFFF, 0, u"Times New Roman"},
    };
    // Only these effects are compared. The automatic colour is also a bit in dwEffects, but has
    // its own check, and any other bit the control reports is ignored.
    const DWORD effects =
        CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_LINK | CFE_SUPERSCRIPT | CFE_SUBSCRIPT;
    const auto checkChars = [&](const char* pass) {
        for (const auto& c : chars) {
            const LONG i = at(c.word);
            f.Select(i, i + LONG(c.word.size()));
            const CHARFORMAT2W cf = f.CharFormat();
            const std::string word(c.word.begin(), c.word.end());
            EXPECT_EQ(c.effects, cf.dwEffects & effects) << pass << " " << word;
            EXPECT_EQ(c.height, cf.yHeight) << pass << " " << word;
            EXPECT_EQ(c.offset, cf.yOffset) << pass << " " << word;
            EXPECT_EQ(std::u16string(c.face), std::u16string(cf.szFaceName)) << pass << " " << word;
            // With the automatic colour the flag is what counts; crTextColor is not compared then.
            if (c.colour == 0xFFFFFFFF)
                EXPECT_TRUE(cf.dwEffects & CFE_AUTOCOLOR) << pass << " " << word;
            else
                EXPECT_EQ(c.colour, cf.crTextColor) << pass << " " << word;
        }
        // The highlight is checked apart from the table, which has no column for a background
        // colour. The 6 is the length of "marked".
        const LONG marked = at(u"marked");
        f.Select(marked, marked + 6);
        EXPECT_EQ(RGB(0, 0, 255), f.CharFormat().crBackColor) << pass;
    };
    // dxStartIndent places the first line and dxOffset moves the later ones relative to it. A
    // bullet paragraph with 0 and 360 therefore hangs: its first line starts at the margin and the
    // rest 360 twips in. "Indented" starts at 360 and continues at 720.
    const struct
    {
        std::u16string_view word;
        WORD alignment;
        LONG start, offset, right, before, after;
        std::vector<LONG> tabs;
        WORD numbering;
    } paras[] = {
        {u"Centred", PFA_CENTER, 0, 0, 0, 120, 60, {}, 0},
        {u"Indented", PFA_LEFT, 360, 360, 360, 0, 0, {1440, 2880}, 0},
        {u"Sizes", PFA_JUSTIFY, 0, 0, 0, 0, 0, {}, 0}, // \\pard resets what came before
        {u"First", PFA_LEFT, 0, 360, 0, 0, 0, {}, PFN_BULLET},
        {u"Second", PFA_LEFT, 0, 360, 0, 0, 0, {}, PFN_BULLET},
        {u"See", PFA_LEFT, 0, 0, 0, 0, 0, {}, 0},
    };
    const auto checkParas = [&](const char* pass) {
        for (const auto& p : paras) {
            const LONG i = at(p.word);
            // A caret is enough here, as paragraph properties belong to the whole paragraph around
            // it.
            f.Select(i, i);
            PARAFORMAT2 pf{};
            // The size selects PARAFORMAT2; the older, shorter structure has no space before and
            // after.
            pf.cbSize = sizeof pf;
            f.Send(EM_GETPARAFORMAT, 0, &pf);
            const std::string word(p.word.begin(), p.word.end());
            EXPECT_EQ(p.alignment, pf.wAlignment) << pass << " " << word;
            EXPECT_EQ(p.start, pf.dxStartIndent) << pass << " " << word;
            EXPECT_EQ(p.offset, pf.dxOffset) << pass << " " << word;
            EXPECT_EQ(p.right, pf.dxRightIndent) << pass << " " << word;
            EXPECT_EQ(p.before, pf.dySpaceBefore) << pass << " " << word;
            EXPECT_EQ(p.after, pf.dySpaceAfter) << pass << " " << word;
            // Only the first cTabCount entries are in use. The top byte of an entry holds the
            // tab's alignment and leader, so being equal to 1440 also means a plain left tab.
            EXPECT_EQ(std::vector<LONG>(pf.rgxTabs, pf.rgxTabs + pf.cTabCount), p.tabs)
                << pass << " " << word;
            EXPECT_EQ(p.numbering, pf.wNumbering) << pass << " " << word;
        }
    };
    checkChars("read");
    checkParas("read");

    const std::string out = StreamOut(f, SF_RTF);
    EXPECT_TRUE(SevenBit(out));
    EXPECT_EQ(std::string::npos, out.find("Not shown")); // what the reader skipped is not written
    EXPECT_EQ(std::string::npos, out.find("dropped"));
    // Without SFF_SELECTION the stream replaces the whole document, so the same control can take
    // its own output back.
    StreamIn(f, out, SF_RTF);
    EXPECT_EQ(text, f.Text());
    checkChars("again");
    checkParas("again");
    // Read by another reader, the attributes are there.
    const std::string html = Unrtf(out, "--html");
    for (const char* part : {"<b>bold</b>", "<i>italic</i>", "<s>out</s>", "<u>under</u>", "<sup>sup</sup>",
                             "http://example.org/a", "Times New Roman", "#ff0000"})
        EXPECT_NE(std::string::npos, html.find(part)) << part << "\n" << html;
}

// Input that is broken or out of range must end in bounded work, keeping the text that came before
// the trouble or around it.
TEST(RichEditRtf, HostileInputIsBounded)
{
    {
        RichTest::Fixture f;
        // This opens 100001 groups and closes none. Reading stops with an error, and the two
        // characters before the nesting stay in the control and are the count returned.
        const std::string deep = "{\\rtf1 ab" + std::string(100000, '{') + "cd";
        const StreamResult r = StreamIn(f, deep, SF_RTF);
        EXPECT_EQ(kStreamRtfRefused, r.error);
        EXPECT_EQ(2, r.result);
        EXPECT_EQ(u"ab", f.Text());
        // 256 groups are still read.
        const std::string limit = "{\\rtf1 " + std::string(255, '{') + "x" + std::string(256, '}');
        // The outer group and 255 inner ones make 256 open at once. Loading into the control that
        // just refused a stream also shows that the refusal leaves it usable.
        const StreamResult ok = StreamIn(f, limit, SF_RTF);
        EXPECT_EQ(0u, ok.error);
        EXPECT_EQ(u"x", f.Text());
    }
    const struct
    {
        std::string rtf;
        std::u16string text;
    } cases[] = {
        {"{\\rtf1 ab\\bin999999999 xyz", u"ab"},
        // Beyond 16 bits a \\u takes its low 16 bits.
        {"{\\rtf1 \\u100000000000000000065?\\u70000?\\u-70000? z}", u"A\u1170\uee90 z"},
        {"{\\rtf1 {\\b unterminated", u"unterminated"},
        {"{\\rtf1\\fs99999999999 \\f77777\\cf99999 big\\li-99999999999 x}", u"bigx"},
        {"{\\rtf1 \\'zz\\'4", u"4"}, // a cut \'hh is no character
        // \* marks only a control word right after it; a brace is never a digit.
        {"{\\rtf1 {\\*x}a\\b b}", u"xab"},
        {"{\\rtf1 {\\*\\'41}\\b c}", u"Ac"},
        {"{\\rtf1 a{\\*\\foo\\'4}b}", u"ab"},
        {"not rtf at all", u"not rtf at all"},
    };
    for (const auto& c : cases) {
        RichTest::Fixture f;
        StreamIn(f, c.rtf, SF_RTF);
        EXPECT_EQ(c.text, f.Text()) << c.rtf;
    }
    {
        // The text uses the last of 10000 fonts, so a table cut short anywhere would show as
        // another face name.
        std::string fonts = "{\\rtf1{\\fonttbl";
        for (int i = 0; i < 10000; ++i)
            fonts += "{\\f" + std::to_string(i) + " Face" + std::to_string(i) + ";}";
        fonts += "}\\f9999 last}";
        RichTest::Fixture f;
        StreamIn(f, fonts, SF_RTF);
        EXPECT_EQ(u"last", f.Text());
        // Nothing was selected, so this asks for the format at the caret as the load left it; the
        // whole text has one font.
        EXPECT_EQ(std::u16string(u"Face9999"), std::u16string(f.CharFormat(SCF_SELECTION).szFaceName));
    }
}

namespace {

// The three channels differ, so a pixel with red and blue exchanged would not compare equal to the
// paper.
constexpr COLORREF kPaper = RGB(0x12, 0x34, 0x56);

// A memory bitmap of 200 x 100 filled with kPaper.
struct Paper : RichTest::Surface
{
    // The base has created the bitmap by the time Fill runs.
    Paper() : Surface(200, 100) { Fill(kPaper); }
};

// The rectangle is in twips. At 96 dpi a pixel is 15 twips, so 1500 x 750 covers 100 x 50 pixels,
// the top left quarter of a Paper. The range 0 to -1 means the whole text. With render false the
// control only measures; either way it answers the position of the first character that did not
// fit.
LRESULT FormatRange(const RichTest::Fixture& f, HDC dc, bool render)
{
    FORMATRANGE fr{};
    fr.hdc = fr.hdcTarget = dc;
    fr.rc = fr.rcPage = RECT{0, 0, 1500, 750};
    fr.chrg = CHARRANGE{0, -1};
    return f.Send(EM_FORMATRANGE, render ? 1 : 0, &fr);
}

} // namespace

// Measures first and then draws the same range, so the two answers can be compared and the surface
// can be seen untouched in between.
TEST(RichEditFormatRange, DrawsOnlyWithinTheRectangleAndAnswersTheFirstCharacterBeyond)
{
    RichTest::Fixture f;
    std::string text;
    // Twelve lines are more than 50 pixels of height can take, so some text has to be left over.
    for (int i = 0; i < 12; ++i)
        text += "line " + std::to_string(i) + "\r";
    StreamIn(f, text, SF_TEXT);
    Paper bitmap;
    // The pixel limits of 100 and 50 below hold at this resolution only, so another one stops the
    // test here.
    ASSERT_EQ(96, GetDeviceCaps(bitmap.Dc(), LOGPIXELSX));
    const LRESULT measured = FormatRange(f, bitmap.Dc(), false);
    for (std::uint32_t p : bitmap.Pixels())
        ASSERT_EQ(Rgb(kPaper), p); // measuring draws nothing
    const LRESULT next = FormatRange(f, bitmap.Dc(), true);
    EXPECT_EQ(measured, next);
    const std::u16string all = f.Text();
    // Both bounds are asserted because next - 1 is used as an index below, and because a whole
    // text that fitted would not test the cut.
    ASSERT_GT(next, 0);
    ASSERT_LT(next, LRESULT(all.size()));
    EXPECT_EQ(u'\r', all[std::size_t(next - 1)]); // one line a paragraph: the first that did not fit
    const auto pixels = bitmap.Pixels();
    int inked = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const std::uint32_t p = pixels[std::size_t(y * 200 + x)];
            // The right and bottom edges are exclusive: column 100 and row 50 must still be paper.
            if (x >= 100 || y >= 50)
                ASSERT_EQ(Rgb(kPaper), p) << x << "," << y;
            else if (p != Rgb(kPaper))
                ++inked;
        }
    }
    // Without a lower bound on the ink, a call that drew nothing would pass the loop above.
    EXPECT_GT(inked, 20);
    // A null structure only frees the cache.
    EXPECT_EQ(0, f.Send(EM_FORMATRANGE, 0, 0));
}

// The first three letters carry no colour and the last three use \cf1. The colour table opens with
// an empty entry, number 0, for the automatic colour, so 1 is the red one.
TEST(RichEditFormatRange, AutomaticColourFollowsTheSystemColour)
{
    RichTest::Fixture f;
    StreamIn(f, R"({\rtf1{\colortbl;\red255\green0\blue0;}\fs40 MMM\cf1 MMM})", SF_RTF);
    const int index = COLOR_WINDOWTEXT;
    // The system colour outlives the test, so the old value is kept and put back straight after
    // drawing, ahead of the checks.
    const COLORREF before = GetSysColor(index);
    const COLORREF blue = RGB(0, 0, 255);
    SetSysColors(1, &index, &blue);
    Paper bitmap;
    FormatRange(f, bitmap.Dc(), true);
    SetSysColors(1, &index, &before);
    std::set<std::uint32_t> colours;
    // Both start outside the picture. If a colour were missing, the order check at the end would
    // still pass with 200 or -1; the comparison of the colour set is what catches that.
    int leftmostRed = 200;
    int rightmostBlue = -1;
    const auto pixels = bitmap.Pixels();
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const std::uint32_t p = pixels[std::size_t(y * 200 + x)];
            colours.insert(p);
            // Pixels are 0x00RRGGBB, the reverse of a COLORREF, so red is 0xFF0000 here.
            if (p == 0xFF0000)
                leftmostRed = std::min(leftmostRed, x);
            if (p == 0x0000FF)
                rightmostBlue = std::max(rightmostBlue, x);
        }
    }
    // The sets must match exactly, so a shade blended between letter and paper at a glyph's edge
    // would fail.
    EXPECT_EQ((std::set<std::uint32_t>{Rgb(kPaper), 0x0000FF, 0xFF0000}), colours);
    EXPECT_LT(rightmostBlue, leftmostRed); // the automatic run first, then the red one
}

namespace {

// Each run of a document: its text, face, character set and link target.
struct RunOf
{
    std::u16string text;
    QString face;
    int charset;
    QString href;
    // Compares all four fields; EXPECT_EQ needs it to compare whole vectors of runs.
    bool operator==(const RunOf&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the runs of a failed
// comparison as text instead of bytes.
void PrintTo(const RunOf& r, std::ostream* os)
{
    *os << "{\"" << ToUtf8(r.text) << "\", " << r.face.toStdString() << ", " << r.charset << ", "
        << r.href.toStdString() << "}";
}

// Walks the blocks and, in each, the fragments, which are stretches of one character format.
// Paragraph ends leave no trace in the result. Text split over two formats gives two runs, so a
// change of font or character set within a word shows as an extra run.
std::vector<RunOf> RunsOf(const QTextDocument& doc)
{
    std::vector<RunOf> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString text = it.fragment().text();
            runs.push_back(
                {std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())),
                 richedit::FaceOf(f), f.intProperty(richedit::kPropCharset),
                 f.isAnchor() ? f.anchorHref() : QString()});
        }
    }
    return runs;
}

// The caller owns the document, so it can pass the same one to the writer afterwards.
std::vector<RunOf> ReadRuns(const std::string& rtf, QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    EXPECT_TRUE(richedit::ReadRtf(cursor, rtf, richedit::DefaultCharFormat())) << rtf;
    return RunsOf(doc);
}

} // namespace

// Works on documents directly, without a control. Each row is read, written and read again, and
// both readings must give the same runs.
TEST(RichEditRtf, WrittenTextReadsBackInItsFontsCodePage)
{
    const struct
    {
        const char* rtf;
        std::vector<RunOf> runs; // as read, and as read again from the writer's output
    } cases[] = {
        // A Latin character in a Cyrillic font, which 1251 cannot hold, beside one it can.
        {R"({\rtf1{\fonttbl{\f0\fcharset204 Arial Cyr;}}\f0 caf\u233?\'e4})",
         {{u"caf\u00e9\u0434", "Arial Cyr", 204, {}}}},
        {R"({\rtf1{\fonttbl{\f0\fcharset238 Arial CE;}}\f0 \u345?\u228?\u339?})",
         {{u"\u0159\u00e4\u0153", "Arial CE", 238, {}}}},
        // Face names outside 1252, one with \uc2 and two bytes to skip, one with a ';'.
        {R"({\rtf1{\fonttbl{\f0\fcharset204 \u1040?\u1041? Sans;}{\f1{\uc2\u1046xy}Mono\u59?1;}}\f0 a\f1 b})",
         {{u"a", QString::fromUtf16(u"\u0410\u0411 Sans"), 204, {}},
          {u"b", QString::fromUtf16(u"\u0416Mono;1"), 0, {}}}},
        // Link targets with characters outside 1252, a quote and a backslash.
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x.org/\u1046?\u8364?"}{\fldrslt a}}})",
         {{u"a", "MS Sans Serif", 0, QString::fromUtf16(u"http://x.org/\u0416\u20ac")}}},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x.org/?q=\\"a\\"&p=\'e4"}{\fldrslt b}}})",
         {{u"b", "MS Sans Serif", 0, QString::fromUtf16(u"http://x.org/?q=\"a\"&p=\u00e4")}}},
        {R"({\rtf1 {\field{\*\fldinst {HYPERLINK "file://srv/a\\\\b"}}{\fldrslt c}}})",
         {{u"c", "MS Sans Serif", 0, "file://srv/a\\b"}}},
    };
    for (const auto& c : cases) {
        QTextDocument first;
        EXPECT_EQ(c.runs, ReadRuns(c.rtf, first)) << c.rtf;
        // The range runs from 0 to the text's length, so the whole document is written.
        const std::string out = richedit::WriteRtf(first, 0, richedit::TextLength(first));
        EXPECT_TRUE(SevenBit(out)) << out;
        QTextDocument again;
        EXPECT_EQ(c.runs, ReadRuns(out, again)) << out;
    }
}

// Offsets at the end of their range are written as the largest the reader takes,
// and read back to the same text and the same RTF.
TEST(RichEditRtf, ExtremeOffsetsAreWrittenWithoutOverflow)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    ASSERT_TRUE(richedit::ReadRtf(cursor, R"({\rtf1 \fs2147483647\up2147483647 a\dn2147483647 b})",
                                  richedit::DefaultCharFormat()));
    const std::string out = richedit::WriteRtf(doc, 0, richedit::TextLength(doc));
    // 2147483647 twips divided by 10 is 214748364.7, written as 214748365. Ten times that is again
    // above the 32-bit limit, so the second reading has to cap it as the first did. The letter in
    // the search ties each value to its own run.
    EXPECT_NE(std::string::npos, out.find("\\up214748365 a")) << out;
    EXPECT_NE(std::string::npos, out.find("\\dn214748365 b")) << out;
    QTextDocument again;
    QTextCursor back(&again);
    ASSERT_TRUE(richedit::ReadRtf(back, out, richedit::DefaultCharFormat()));
    EXPECT_EQ(u"ab", richedit::PlainText(again, 0, richedit::TextLength(again)));
    // The second writing equals the first, so the capped values are stable and do not drift with
    // each pass.
    EXPECT_EQ(out, richedit::WriteRtf(again, 0, richedit::TextLength(again)));
}

// A group's end restores the paragraph properties of its start, as it does the
// character properties; the last paragraph, which has no \par, takes those in force
// at the end of the text. The writer's output of each reads back to the same
// formats and is written again byte for byte.
TEST(RichEditRtf, ParagraphPropertiesEndWithTheirGroup)
{
    struct Para
    {
        WORD alignment;
        LONG start;
        WORD numbering = 0;
    };
    // The place of \par decides. In the first row it is inside the group, so "d" is centred and
    // "e" is not. In the second it comes after the group, and the list names paragraph 1 alone,
    // leaving paragraph 0 unchecked. In the last row the bullet holds for "a" and "b", until \pard
    // ends it for "c".
    const struct
    {
        const char* rtf;
        std::vector<std::pair<int, Para>> paras; // paragraph index, its format
    } cases[] = {
        {R"({\rtf1 {\qc\li720 d\par}e\par f})",
         {{0, {PFA_CENTER, 720}}, {1, {PFA_LEFT, 0}}, {2, {PFA_LEFT, 0}}}},
        {R"({\rtf1 {\qc d}\par e})", {{1, {PFA_LEFT, 0}}}},
        {R"({\rtf1 c\par{\qj d\par}e})", {{0, {PFA_LEFT, 0}}, {1, {PFA_JUSTIFY, 0}}, {2, {PFA_LEFT, 0}}}},
        // A formatted paragraph written as a group by another program, then text
        // without a \pard of its own.
        {R"({\rtf1 {\pard\qc\li360 Title\par}Body\par More})",
         {{0, {PFA_CENTER, 360}}, {1, {PFA_LEFT, 0}}, {2, {PFA_LEFT, 0}}}},
        // Properties given outside any inner group hold to the end.
        {R"({\rtf1 a\par\qr\li240 b})", {{0, {PFA_LEFT, 0}}, {1, {PFA_RIGHT, 240}}}},
        // A numbering group describes its paragraph, and those after it until \pard.
        {R"({\rtf1 \pard{\*\pn\pnlvlblt{\pntxtb\'b7}}a\par b\par\pard c})",
         {{0, {PFA_LEFT, 0, PFN_BULLET}}, {1, {PFA_LEFT, 0, PFN_BULLET}}, {2, {PFA_LEFT, 0, 0}}}},
    };
    // Checks the listed paragraphs of whatever the control holds. The rtf argument is a label for
    // the messages, so the second pass can name the source row although it checks the writer's
    // output.
    const auto check = [](const RichTest::Fixture& f, const char* rtf,
                          const std::vector<std::pair<int, Para>>& paras, const char* pass) {
        const std::u16string text = f.Text();
        // A paragraph starts at 0 and after each \r: "d\re\rf" gives 0, 2 and 4.
        std::vector<LONG> starts{0};
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r')
                starts.push_back(LONG(i + 1));
        }
        for (const auto& [index, p] : paras) {
            // A failed assertion leaves the lambda, not the test, so the remaining rows still run;
            // it also guards the two index uses below.
            ASSERT_LT(std::size_t(index), starts.size()) << pass << " " << rtf;
            f.Select(starts[std::size_t(index)], starts[std::size_t(index)]);
            PARAFORMAT2 pf{};
            pf.cbSize = sizeof pf;
            f.Send(EM_GETPARAFORMAT, 0, &pf);
            EXPECT_EQ(p.alignment, pf.wAlignment) << pass << " " << rtf << " paragraph " << index;
            EXPECT_EQ(p.start, pf.dxStartIndent) << pass << " " << rtf << " paragraph " << index;
            EXPECT_EQ(p.numbering, pf.wNumbering) << pass << " " << rtf << " paragraph " << index;
        }
    };
    for (const auto& c : cases) {
        RichTest::Fixture f;
        StreamIn(f, c.rtf, SF_RTF);
        check(f, c.rtf, c.paras, "read");
        const std::string out = StreamOut(f, SF_RTF);
        // A second control reads the output, so no format left in the first can make up for
        // something the writer omitted.
        RichTest::Fixture again;
        StreamIn(again, out, SF_RTF);
        EXPECT_EQ(f.Text(), again.Text()) << out;
        check(again, c.rtf, c.paras, "again");
        // Writing again what was read must give the same bytes, which also catches differences
        // that the three compared fields do not cover.
        EXPECT_EQ(out, StreamOut(again, SF_RTF)) << c.rtf;
    }

    // The formats fixture's own writing reads back byte for byte.
    RichTest::Fixture f(ES_MULTILINE, 400, 200);
    // The fixture with tabs, colours, offsets, bullets and a link goes through the same cycle,
    // compared by its bytes alone; its formats are checked one by one in a test above.
    StreamIn(f, DataFile("formats.rtf"), SF_RTF);
    const std::string out = StreamOut(f, SF_RTF);
    RichTest::Fixture again(ES_MULTILINE, 400, 200);
    StreamIn(again, out, SF_RTF);
    EXPECT_EQ(out, StreamOut(again, SF_RTF));
}
