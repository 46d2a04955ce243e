// The reader through a sink that records what it is told.
#include "platform/rtf.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::rtf;

namespace {

// Maps each UTF-16 unit outside ASCII to one '#', so the log stays plain ASCII and still shows how
// many units arrived.
std::string Narrow(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '#';
    return out;
}

// Every call as a line of text, and the last properties of each kind.
struct Recorder final : RtfReadSink
{
    std::string log;
    // One entry for each Text call, so an index into it is the position of the run in the
    // document.
    std::vector<CharProps> runs;
    std::vector<ParaProps> paras;

    void Font(int number, const FontEntry& font) override
    {
        log += "font " + std::to_string(number) + " " + Narrow(font.name) + "\n";
    }
    void Text(std::u16string_view text, const CharProps& props) override
    {
        log += "text " + Narrow(text) + "\n";
        runs.push_back(props);
    }
    void LineBreak(const CharProps&) override { log += "line\n"; }
    void ParagraphEnd(const ParaProps& para, const CharProps&) override
    {
        log += "par\n";
        paras.push_back(para);
    }
    // Shares `paras` with ParagraphEnd, so the paragraph still open at the end of the document is
    // the last entry; only the log tells the two calls apart.
    void LastParagraph(const ParaProps& para) override
    {
        log += "last\n";
        paras.push_back(para);
    }
    void HyperlinkStart(std::u16string_view target, std::u16string_view extras) override
    {
        log += "link " + Narrow(target) + " [" + Narrow(extras) + "]\n";
    }
    void HyperlinkEnd() override { log += "endlink\n"; }
};

TEST(RtfReader, CallsTheSinkInTheOrderOfTheText)
{
    struct Case
    {
        const char* rtf;
        const char* log;
    };
    const Case cases[] = {
        {R"({\rtf1{\fonttbl{\f0 Arial;}}a\line b\par c})",
         "font 0 Arial\ntext a\nline\ntext b\npar\ntext c\nlast\n"},
        {R"({\rtf1 x{\field{\*\fldinst HYPERLINK "http://a/" \\o "tip"}{\fldrslt {l}{m}}}y})",
         "text x\nlink http://a/ [\\o \"tip\"]\ntext l\ntext m\nendlink\ntext y\nlast\n"},
        {R"({\rtf1 a\par})", "text a\npar\nlast\n"},
        {R"({\rtf1 })", ""},
        {R"({\rtf1 \'e4\u-3?})", "text ##\nlast\n"},
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_TRUE(ReadRtf(c.rtf, r)) << c.rtf;
        EXPECT_EQ(r.log, c.log) << c.rtf;
    }
}

TEST(RtfReader, ResolvesRunsAgainstTheTables)
{
    Recorder r;
    // The colour table opens with an empty entry, which is index 0, so \cf1 is the red one and
    // \highlight2 the one after it.
    ASSERT_TRUE(ReadRtf(R"({\rtf1{\fonttbl{\f1\fcharset204 Courier;}}{\colortbl ;\red255\green0\blue0;)"
                        R"(\red1\green2\blue3;}\f1\fs21\cf1\highlight2\b\protect\super a\plain b})",
                        r));
    ASSERT_EQ(r.runs.size(), 2u);
    const CharProps& a = r.runs[0];
    EXPECT_TRUE(a.hasFont);
    EXPECT_EQ(Narrow(a.face), "Courier");
    EXPECT_EQ(a.charset, 204);
    // \fs counts half points: 21 is 10.5 points.
    EXPECT_EQ(a.halfPoints, 21);
    // A Colour holds red in its low byte and blue in its third: red 255 is 0x0000FF, and red 1,
    // green 2, blue 3 is 0x030201.
    EXPECT_EQ(a.colour, Colour(0x0000FF));
    EXPECT_EQ(a.back, Colour(0x030201));
    EXPECT_TRUE(a.bold && a.protect);
    EXPECT_EQ(a.script, 2);
    EXPECT_EQ(r.runs[1], CharProps()); // \plain: the default font is not in the table
}

TEST(RtfReader, ReadsBordersAndMarkers)
{
    Recorder r;
    ASSERT_TRUE(ReadRtf(
        R"({\rtf1{\colortbl ;\red192\green192\blue192;})"
        R"(\pard\brdrb\brdrs\brdrw15\brdrcf1 \par)"
        R"(\pard{\*\pn\pnlvlbody\pndec\pnstart3\pnindent0{\pntxta .}{\pntxtb (}}{\pntext 3.\tab}one\par)"
        R"(\pard\brdrt\brdrw30 x})",
        r));
    // Two paragraphs ended by \par, and the third that the end of the document closes.
    ASSERT_EQ(r.paras.size(), 3u);
    EXPECT_TRUE(r.paras[0].bottomBorder.present);
    EXPECT_TRUE(r.paras[0].bottomBorder.single);
    EXPECT_EQ(r.paras[0].bottomBorder.width, 15);
    EXPECT_EQ(r.paras[0].bottomBorder.colour, Colour(0xC0C0C0));
    EXPECT_EQ(r.paras[1].numbering, Numbering::Arabic);
    EXPECT_EQ(r.paras[1].numberStart, 3);
    EXPECT_EQ(Narrow(r.paras[1].textAfter), ".");
    EXPECT_EQ(Narrow(r.paras[1].textBefore), "(");
    // The \pard before the second paragraph must drop the border of the first.
    EXPECT_FALSE(r.paras[1].bottomBorder.present);
    EXPECT_FALSE(r.paras[2].bottomBorder.present);  // a top border is no line
    EXPECT_EQ(r.log.find("3."), std::string::npos); // \pntext is the marker as written, not text
}

TEST(RtfReader, ListTablesGiveNumberingAndStart)
{
    Recorder r;
    // The number is found in two steps: \ls1 names the override, whose \listid7 leads to the list
    // with that id, and its level gives the kind (\levelnfc0, Arabic) and the start.
    ASSERT_TRUE(ReadRtf(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0\levelstartat5}\listid7}})"
                        R"({\*\listoverridetable{\listoverride\listid7\ls1}}\pard\ls1 a})",
                        r));
    ASSERT_EQ(r.paras.size(), 1u);
    EXPECT_EQ(r.paras[0].numbering, Numbering::Arabic);
    EXPECT_EQ(r.paras[0].numberStart, 5);
}

TEST(RtfReader, HostileTextEndsWellFormed)
{
    // 10,001 groups are opened and none is closed, which ReadRtf must refuse instead of following
    // them down.
    std::string deep = "{\\rtf1 a";
    for (int i = 0; i < 10000; ++i)
        deep += '{';
    deep += "b";
    struct Case
    {
        std::string rtf;
        bool whole;
    };
    // `whole` is the expected result of ReadRtf. Numbers beyond 32 bits and an overlong marker
    // text do not make a document fail; the values are limited instead, as the loop checks.
    const Case cases[] = {
        {deep, false},
        {R"({\rtf1 \bin2147483648 ab})", true},
        {R"({\rtf1 \u-70000?\fs1000000000000 x\brdrb\brdrw99999999999 y})", true},
        {R"({\rtf1{\*\pn{\pntxtb )" + std::string(5000, 'x') + "}}z}", true},
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(ReadRtf(c.rtf, r), c.whole) << c.rtf.substr(0, 40);
        for (const ParaProps& p : r.paras) {
            EXPECT_LE(p.bottomBorder.width, kMaxParaMeasure);
            // Of the 5000 characters given for \pntxtb at most 64 may be kept.
            EXPECT_LE(p.textBefore.size(), 64u);
        }
    }
    // Read once more into a fresh sink, since the recorders of the loop are gone; the result was
    // checked there.
    Recorder r;
    ReadRtf(deep, r);
    EXPECT_EQ(r.log.substr(0, 7), "text a\n"); // what came before the refusal was handed on
}

} // namespace
