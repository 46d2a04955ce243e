// What the shared reader gives beyond the rich edit's own formats: the rich edit
// leaves it out and keeps the text and paragraphs.
#include "richedit_internal.h"

#include <QTextBlock>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(RtfAdditions, BordersProtectionAndMarkerTextsLeaveTheTextAsItIs)
{
    struct Case
    {
        const char* rtf;
        std::u16string text;
    };
    const Case cases[] = {
        {R"({\rtf1 a\par\pard\brdrb\brdrs\brdrw15\brdrcf1 \par b})", u"a\r\rb"},
        {R"({\rtf1 \protect x\protect0 y})", u"xy"},
        {R"({\rtf1{\*\pn\pnlvlbody\pndec\pnstart3{\pntxtb (}{\pntxta )}}one})", u"one"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        EXPECT_TRUE(richedit::ReadRtf(cursor, c.rtf, richedit::DefaultCharFormat())) << c.rtf;
        EXPECT_EQ(richedit::PlainText(doc, 0, richedit::TextLength(doc)), c.text) << c.rtf;
    }
}

} // namespace
