// The writer's text, read back through the reader.
#include "platform/rtf.h"

#include <gtest/gtest.h>

using namespace platform::rtf;

namespace {

TEST(RtfWriter, WritesTablesParagraphsAndFields)
{
    // The font given here takes index 0 of the font table, the one \deff0 names.
    RtfDocumentWriter w(u"Tahoma");
    WriteRun bold;
    bold.face = u"Arial";
    bold.bold = true;
    bold.colour = 0x0000FF;
    bold.protect = true;
    ParaProps list;
    list.numbering = Numbering::Arabic;
    list.numberStart = 3;
    list.textAfter = u".";
    ParaProps line;
    line.bottomBorder = {true, true, 15, Colour(0xC0C0C0)};
    w.BeginParagraph(ParaProps());
    w.Run(u"a\u00e4{", WriteRun{u"Tahoma"});
    w.BeginHyperlink(u"http://a/\"x", u"\\o \"tip\"");
    // Two runs with equal properties in one link: the writer repeats the properties for each and
    // does not join them.
    w.Run(u"Si", bold);
    w.Run(u"te", bold);
    w.EndHyperlink();
    w.BeginParagraph(list);
    w.Run(u"one", bold);
    w.BeginParagraph(line);
    const std::string out = w.Finish();
    // The tables stand before the text but hold fonts and colours first used later, in order of
    // use: Arial is \f1, red \cf1, the grey of the border index 2. The quote in the link target is
    // escaped twice: the field syntax makes it \" and RTF then doubles the backslash. The last
    // paragraph gets no \par, which would add an empty one when read back.
    EXPECT_EQ(out, "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
                   "{\\f1\\fnil\\fcharset0 Arial;}}\r\n{\\colortbl "
                   ";\\red255\\green0\\blue0;\\red192\\green192\\blue192;}\r\n"
                   "\\uc1\\pard\\plain\\f0\\fs24 a\\'e4\\{"
                   "{\\field{\\*\\fldinst{HYPERLINK \"http://a/\\\\\"x\" \\\\o \"tip\"}}{\\fldrslt{"
                   "\\plain\\f1\\fs24\\b\\protect\\cf1 Si\\plain\\f1\\fs24\\b\\protect\\cf1 te}}}\\par\r\n"
                   "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart3\\pnindent0{\\pntxta "
                   ".}}\\plain\\f1\\fs24\\b\\protect\\cf1 one"
                   "\\par\r\n\\pard\\brdrb\\brdrs\\brdrw15\\brdrcf2 }");

    // Joins the text of all runs with nothing between paragraphs, so "one" follows "Site" directly
    // in the check below.
    struct Back final : RtfReadSink
    {
        std::vector<ParaProps> paras;
        std::u16string text, target, extras;
        void Text(std::u16string_view t, const CharProps&) override { text += t; }
        void LineBreak(const CharProps&) override {}
        void ParagraphEnd(const ParaProps& p, const CharProps&) override { paras.push_back(p); }
        void LastParagraph(const ParaProps& p) override { paras.push_back(p); }
        void HyperlinkStart(std::u16string_view t, std::u16string_view e) override
        {
            target = t;
            extras = e;
        }
    } back;
    ASSERT_TRUE(ReadRtf(out, back));
    EXPECT_EQ(back.text, u"a\u00e4{Siteone");
    EXPECT_EQ(back.target, u"http://a/\"x");
    EXPECT_EQ(back.extras, u"\\o \"tip\"");
    // The third paragraph has no text, yet its border must come back through LastParagraph.
    ASSERT_EQ(back.paras.size(), 3u);
    EXPECT_EQ(back.paras[1].numberStart, 3);
    EXPECT_EQ(back.paras[1].textAfter, u".");
    // Compares the whole border, with the colour resolved from its table index back to 0xC0C0C0.
    EXPECT_EQ(back.paras[2].bottomBorder, line.bottomBorder);
}

} // namespace
