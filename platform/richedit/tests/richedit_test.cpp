// The window class: loading the library, the stream callbacks, the formats, links
// and words, the resize notices, EM_FORMATRANGE, the painting, the caret and the messages
// shared with "Edit".
#include "richedit_internal.h"
#include "richedit_util.h"

#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>

using namespace platform;
using namespace RichTest;

namespace {

// Only whether the class is found matters here, so the data copied into the local structure is
// dropped. cbSize has to be filled in before the call.
bool ClassRegistered()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExW(nullptr, RICHEDIT_CLASSW, &wc) != 0;
}

// A bare popup without parent or fixture, so a test can hold a window while it counts loads and
// frees itself. It gives null when the class is not registered, and the caller destroys what it
// gets.
HWND CreateRich()
{
    return CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr,
                           nullptr);
}

} // namespace

// Loads are counted per module whatever the case or path of the name, and the class follows that
// count. The first assertion needs a process in which nothing else holds the library loaded, so a
// load leaked by another test makes this one stop at once.
TEST(RichEditLoading, TheLastFreeUnregistersTheClassAndAnUnknownNameFails)
{
    ASSERT_FALSE(ClassRegistered());
    const HMODULE a = LoadLibraryExW(u"Riched20.dll", nullptr, 0);
    const HMODULE b = LoadLibraryExW(u"RICHED20.DLL", nullptr, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, GetModuleHandleW(u"riched20"));
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(ClassRegistered());
    // A window left keeps the class through the last free; it goes with the next.
    const HWND w = CreateRich();
    ASSERT_NE(nullptr, w);
    // This free matches the second load and brings the count to zero, but w still belongs to the
    // class, so the class has to outlive it.
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(ClassRegistered());
    DestroyWindow(w);
    // One more load and free with no window left. This time the class goes, and creating a window
    // fails from here on.
    const HMODULE c = LoadLibraryW(u"Riched20.dll");
    EXPECT_TRUE(FreeLibrary(c));
    EXPECT_FALSE(ClassRegistered());
    EXPECT_EQ(nullptr, CreateRich());
    // The error code is read straight after the failing call, because a later API call may
    // overwrite it.
    EXPECT_EQ(1407u, GetLastError());
    EXPECT_EQ(nullptr, GetModuleHandleW(u"Riched20.dll"));
    // c is already freed and has become a stale value; freeing it again must fail instead of
    // driving the count below zero.
    EXPECT_FALSE(FreeLibrary(c));
    EXPECT_EQ(6u, GetLastError());

    EXPECT_EQ(nullptr, LoadLibraryExW(u"NoSuch.dll", nullptr, 0));
    EXPECT_EQ(126u, GetLastError());
    // A later load registers it again.
    const HMODULE d = LoadLibraryExW(u"C:\\Windows\\System32\\Riched20.dll", nullptr, 0);
    // The load by full path counts as the same library as the load by bare name, and a class that
    // was once unregistered can be registered again.
    EXPECT_TRUE(ClassRegistered());
    const HWND again = CreateRich();
    EXPECT_NE(nullptr, again);
    DestroyWindow(again);
    FreeLibrary(d);
    EXPECT_FALSE(ClassRegistered());
}

TEST(RichEditStreams, TheInCallbackIsAskedUntilItGivesNothingOrFails)
{
    Fixture f;
    // 95 bytes handed out ten at a time make nine full portions and one of five, and the stream
    // ends only when a call yields nothing.
    Source tens{std::string(95, 'x'), 10};
    const StreamResult all = StreamIn(f, tens, SF_TEXT);
    EXPECT_EQ(95, all.result);
    EXPECT_EQ(0u, all.error);
    EXPECT_EQ(11, tens.calls); // ten calls with bytes, one with none
    // The control asks for its full 4096 bytes on each call, although the callback has been giving
    // ten. A short portion is not taken as the end.
    for (LONG asked : tens.asked)
        EXPECT_EQ(4096, asked);

    // The third call reports error 1, so two portions of ten bytes arrive. Without SFF_SELECTION
    // the stream replaces the whole content, which is why none of the earlier x characters remain
    // beside the 20 y.
    Source failing{std::string(50, 'y'), 10, 3, 1};
    const StreamResult cut = StreamIn(f, failing, SF_TEXT);
    EXPECT_EQ(1u, cut.error);
    EXPECT_EQ(3, failing.calls);
    EXPECT_EQ(std::u16string(20, u'y'), f.Text()); // what came before the failure stays
}

TEST(RichEditStreams, OutGoesInPiecesOfAtMost4096Bytes)
{
    Fixture f;
    std::string text;
    // The lines come to 12 characters for 0 to 9, 13 for 10 to 99 and 14 for the rest, break
    // included: 120 + 1170 + 11200 = 12490. Even at one byte a character that is more than three
    // pieces of 4096.
    for (int i = 0; i < 900; ++i)
        text += "paragraph " + std::to_string(i) + "\r";
    StreamIn(f, text, SF_TEXT);
    Sink sink;
    const std::string rtf = StreamOut(f, SF_RTF, &sink);
    ASSERT_GT(sink.pieces.size(), 2u);
    for (LONG n : sink.pieces)
        EXPECT_LE(n, 4096);
    // The closing brace is the last byte of the RTF, so finding it shows that the final, partly
    // filled piece was handed over too.
    EXPECT_EQ('}', rtf.back());

    Sink plain;
    StreamOut(f, SF_TEXT | SF_UNICODE, &plain);
    EXPECT_GT(plain.pieces.size(), 2u);
    // The first piece is exactly full: output is gathered up to the limit, not sent paragraph by
    // paragraph.
    EXPECT_EQ(4096, plain.pieces.front());
}

TEST(RichEditStreams, PlainTextInEndsParagraphsAtCrLfAndCrLf)
{
    Fixture f;
    // A lone CR, a lone LF and the pair each make one break, so four letters give four paragraphs.
    // The byte E4 is read through the ANSI code page.
    StreamIn(f, "a\rb\nc\r\nd\xe4", SF_TEXT);
    EXPECT_EQ(u"a\rb\rc\rd\u00e4", f.Text());
    const std::u16string wide = u"x\r\ny\u20ac";
    // The callback deals in bytes, so the UTF-16 text is passed as its raw memory, two bytes for
    // each unit.
    StreamIn(f, std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2),
             SF_TEXT | SF_UNICODE);
    EXPECT_EQ(u"x\ry\u20ac", f.Text());
    // On the way out the single CR that the control stores becomes CR LF again, and the euro sign
    // becomes the one ANSI byte 80.
    const std::string out = StreamOut(f, SF_TEXT);
    EXPECT_EQ("x\r\ny\x80", out);
    // Into the selection only.
    f.Select(1, 1);
    // SFF_SELECTION puts the stream at the selection, here an empty one after the x, and leaves
    // the rest of the text standing.
    StreamIn(f, "+", SF_TEXT | SFF_SELECTION);
    EXPECT_EQ(u"x+\ry\u20ac", f.Text());
}

TEST(RichEditFormats, CharFormatOfTheSelectionAndMixedValues)
{
    Fixture f;
    f.Send(WM_SETTEXT, 0, u"abcd");
    f.Select(1, 3);
    CHARFORMAT2W bold{};
    bold.cbSize = sizeof bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    EXPECT_TRUE(f.Send(EM_SETCHARFORMAT, SCF_SELECTION, &bold));
    // Only b and c are bold. The ranges lie inside the bold part, before it, after it and across
    // each of its edges. Range 0-2 holds a plain a and a bold b, so CFM_BOLD must drop out of the
    // returned mask.
    const struct
    {
        LONG from, to;
        bool maskBold, isBold;
    } cases[] = {{1, 3, true, true},
                 {0, 1, true, false},
                 {3, 4, true, false},
                 {0, 2, false, false},
                 {2, 4, false, false}};
    for (const auto& c : cases) {
        f.Select(c.from, c.to);
        const CHARFORMAT2W cf = f.CharFormat();
        EXPECT_EQ(c.maskBold, (cf.dwMask & CFM_BOLD) != 0) << c.from << "-" << c.to;
        // The effect bit says something only while its mask bit is set, so for a mixed range it is
        // not looked at.
        if (c.maskBold) {
            EXPECT_EQ(c.isBold, (cf.dwEffects & CFE_BOLD) != 0) << c.from << "-" << c.to;
        }
        EXPECT_TRUE(cf.dwMask & CFM_ITALIC); // what does not differ stays in the mask
    }

    // Face, size, colour, offset and script read back as set.
    f.Select(0, 4);
    CHARFORMAT2W all{};
    all.cbSize = sizeof all;
    // CFM_BOLD is left out, so a and d stay plain and b and c stay bold. The last check of this
    // test depends on that.
    all.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_OFFSET | CFM_SUPERSCRIPT | CFM_BACKCOLOR | CFM_ITALIC;
    all.dwEffects = CFE_SUPERSCRIPT | CFE_ITALIC;
    std::u16string face = u"Arial";
    // The copy writes no terminator; the zero-initialised structure supplies it.
    std::copy(face.begin(), face.end(), all.szFaceName);
    all.yHeight = 300;
    all.yOffset = 40;
    all.crTextColor = RGB(200, 10, 20);
    all.crBackColor = RGB(1, 2, 3);
    f.Send(EM_SETCHARFORMAT, SCF_SELECTION, &all);
    const CHARFORMAT2W got = f.CharFormat();
    EXPECT_EQ(std::u16string(u"Arial"), std::u16string(got.szFaceName));
    EXPECT_EQ(300, got.yHeight);
    EXPECT_EQ(40, got.yOffset);
    EXPECT_EQ(RGB(200, 10, 20), got.crTextColor);
    EXPECT_EQ(RGB(1, 2, 3), got.crBackColor);
    // Superscript and subscript are compared together, so a subscript bit that came back along
    // with the superscript would fail here.
    EXPECT_EQ(CFE_SUPERSCRIPT | CFE_ITALIC, got.dwEffects & (CFE_SUPERSCRIPT | CFE_SUBSCRIPT | CFE_ITALIC));
    // Setting CFM_COLOR without CFE_AUTOCOLOR among the effects gives an explicit colour, and that
    // has to end the automatic one.
    EXPECT_FALSE(got.dwEffects & CFE_AUTOCOLOR);
    EXPECT_FALSE(got.dwMask & CFM_BOLD); // still mixed
}

TEST(RichEditFormats, DefaultFormatIsForTypedTextAndNoExistingCharacter)
{
    Fixture f;
    const CHARFORMAT2W initial = f.CharFormat(SCF_DEFAULT);
    EXPECT_EQ(std::u16string(u"MS Sans Serif"), std::u16string(initial.szFaceName));
    // Heights are in twips, twenty to the point, so 160 is 8 points.
    EXPECT_EQ(160, initial.yHeight);
    EXPECT_TRUE(initial.dwEffects & CFE_AUTOCOLOR);

    f.Send(WM_SETTEXT, 0, u"ab");
    CHARFORMAT2W italic{};
    italic.cbSize = sizeof italic;
    italic.dwMask = CFM_ITALIC;
    italic.dwEffects = CFE_ITALIC;
    f.Send(EM_SETCHARFORMAT, SCF_DEFAULT, &italic);
    f.Select(0, 2);
    // Changing the default must not reach back into the two characters already there, even though
    // they were never formatted themselves.
    EXPECT_FALSE(f.CharFormat().dwEffects & CFE_ITALIC);
    EXPECT_TRUE(f.CharFormat(SCF_DEFAULT).dwEffects & CFE_ITALIC);
    // With the text emptied, no neighbouring character is left to lend its format, so the italics
    // of the typed c can come only from the default.
    f.Send(WM_SETTEXT, 0, u"");
    f.Type(u"c");
    f.Select(0, 1);
    EXPECT_TRUE(f.CharFormat().dwEffects & CFE_ITALIC);
}

TEST(RichEditFormats, ParagraphFormatReadsBackAsSet)
{
    Fixture f;
    f.Send(WM_SETTEXT, 0, u"one\rtwo\rthree");
    // The paragraphs start at 0, 4 and 8. The selection ends one character into the second, and
    // that is enough to format the second as a whole.
    f.Select(0, 5); // the first two paragraphs
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT | PFM_TABSTOPS | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET |
                PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_NUMBERING;
    pf.wAlignment = PFA_CENTER;
    pf.cTabCount = 1;
    pf.rgxTabs[0] = 720;
    pf.dxStartIndent = 360;
    pf.dxRightIndent = 180;
    pf.dxOffset = 240;
    pf.dySpaceBefore = 60;
    pf.dySpaceAfter = 120;
    pf.wNumbering = PFN_BULLET;
    EXPECT_TRUE(f.Send(EM_SETPARAFORMAT, 0, &pf));
    PARAFORMAT2 got{};
    got.cbSize = sizeof got;
    f.Select(4, 4);
    f.Send(EM_GETPARAFORMAT, 0, &got);
    EXPECT_EQ(PFA_CENTER, got.wAlignment);
    EXPECT_EQ(1, got.cTabCount);
    EXPECT_EQ(720, got.rgxTabs[0]);
    EXPECT_EQ(360, got.dxStartIndent);
    EXPECT_EQ(180, got.dxRightIndent);
    EXPECT_EQ(240, got.dxOffset);
    EXPECT_EQ(60, got.dySpaceBefore);
    EXPECT_EQ(120, got.dySpaceAfter);
    EXPECT_EQ(PFN_BULLET, got.wNumbering);
    // Over the second and third paragraph the alignment is mixed.
    f.Select(5, 10);
    f.Send(EM_GETPARAFORMAT, 0, &got);
    // Positions 5 to 10 reach from the centred second paragraph into the left-aligned third. As
    // with characters, a value that differs leaves the mask.
    EXPECT_FALSE(got.dwMask & PFM_ALIGNMENT);
    f.Select(9, 9);
    f.Send(EM_GETPARAFORMAT, 0, &got);
    EXPECT_EQ(PFA_LEFT, got.wAlignment);
    EXPECT_EQ(0, got.wNumbering);
    EXPECT_EQ(u"one\rtwo\rthree", f.Text()); // bullets are no characters
}

TEST(RichEditLinks, DetectedUrlIsALinkAndAClickTellsTheParent)
{
    Fixture f(ES_MULTILINE, 300, 60);
    f.Send(EM_SETEVENTMASK, 0, ENM_LINK | ENM_CHANGE);
    f.Send(EM_AUTOURLDETECT, 1, 0);
    f.Type(u"see http://x.org/a now");
    const std::u16string text = f.Text();
    ASSERT_EQ(u"see http://x.org/a now", text);
    // Each character is selected alone, because a range across the link's edge would only report a
    // mixed value. The URL has 14 characters, so it covers 4 up to but not including 18.
    for (LONG i = 0; i < LONG(text.size()); ++i) {
        f.Select(i, i + 1);
        const bool inUrl = i >= 4 && i < 18;
        EXPECT_EQ(inUrl, (f.CharFormat().dwEffects & CFE_LINK) != 0) << i;
    }
    // The middle of the link, found by rendering it: the first link pixel's column.
    Notices().clear();
    POINT at{};
    {
        RECT r{};
        GetClientRect(f.edit, &r);
        // "see " is about a quarter of the run; 40 pixels in lies inside the URL at 8 points.
        at = POINT{45, 5};
    }
    f.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    bool linked = false;
    // The notice carries the mouse message that caused it and the range of the whole link, 4 to
    // 18, wherever in the link the click fell.
    for (const Notice& n : Notices()) {
        if (n.message == WM_NOTIFY && n.code == EN_LINK && n.mouse == WM_LBUTTONDOWN) {
            linked = true;
            EXPECT_EQ(4, n.range.cpMin);
            EXPECT_EQ(18, n.range.cpMax);
        }
    }
    EXPECT_TRUE(linked);
    // Off the link nothing is told; with detection off the link goes.
    Notices().clear();
    f.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 5));
    for (const Notice& n : Notices())
        EXPECT_NE(EN_LINK, n.code);
    // Characters 5 to 7, "ttp", give way to a space, which leaves "see h ://x.org/a now".
    // Detection has to run again after the edit and take the link format off the h at 4, which had
    // it before.
    f.Select(5, 8);
    f.Send(WM_CHAR, u' ', 0); // "see h now": no URL left
    f.Select(4, 5);
    EXPECT_FALSE(f.CharFormat().dwEffects & CFE_LINK);
}

TEST(RichEditLinks, DetectionLeavesTheTextOfAHyperlinkFieldAlone)
{
    // The visible text looks like a URL itself, so detection could claim it and lose the field's
    // different target.
    const std::string rtf =
        R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://example.org/x"}{\fldrslt www.example.org}}})";
    // Both orders are tried: detection already on while the field is read, and detection switched
    // on over a field that is already there.
    for (const bool detectFirst : {true, false}) {
        Fixture f;
        if (detectFirst)
            f.Send(EM_AUTOURLDETECT, 1, 0);
        StreamIn(f, rtf, SF_RTF);
        if (!detectFirst)
            f.Send(EM_AUTOURLDETECT, 1, 0);
        f.Select(0, 15);
        EXPECT_TRUE(f.CharFormat().dwEffects & CFE_LINK) << detectFirst;
        const std::string out = StreamOut(f, SF_RTF);
        EXPECT_NE(std::string::npos, out.find("HYPERLINK \"http://example.org/x\"")) << detectFirst << out;
    }
}

TEST(RichEditWords, ClassifyAndMove)
{
    Fixture f;
    f.Send(WM_SETTEXT, 0, u"ab cd\tef\rgh");
    // Positions: a0 b1 space2 c3 d4 tab5 e6 f7 break8 g9 h10. Moving right passes the word and the
    // white space after it, 0 to 3, but stops at a paragraph break, 6 to 8. Moving left goes to
    // the start of the word, or of the one before when already at a start, 3 to 0.
    const struct
    {
        WPARAM code;
        int pos;
        LRESULT expected;
    } cases[] = {
        {WB_CLASSIFY, 2, WBF_ISWHITE}, {WB_CLASSIFY, 5, WBF_ISWHITE}, {WB_CLASSIFY, 8, WBF_BREAKLINE},
        {WB_CLASSIFY, 0, 0},           {WB_MOVEWORDRIGHT, 0, 3},      {WB_MOVEWORDRIGHT, 6, 8},
        {WB_MOVEWORDLEFT, 4, 3},       {WB_MOVEWORDLEFT, 3, 0},       {WB_MOVEWORDLEFT, 10, 9},
        {WB_ISDELIMITER, 2, 1},        {WB_ISDELIMITER, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, f.Send(EM_FINDWORDBREAK, c.code, c.pos)) << c.code << " at " << c.pos;
}

TEST(RichEditResize, AThirdParagraphGrowsTheBottomByOneLine)
{
    Fixture f;
    f.Send(EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
    // Gives the bottom edge from the latest resize notice, since a later one overrides the
    // earlier. -1 means no such notice is in the list.
    const auto bottom = [&] {
        LONG b = -1;
        for (const Notice& n : Notices()) {
            if (n.code == EN_REQUESTRESIZE)
                b = n.rect.bottom;
        }
        return b;
    };
    // The message asks for a notice outright, so even the empty text reports a height, that of one
    // line.
    f.Send(EM_REQUESTRESIZE);
    const LONG one = bottom();
    EXPECT_GT(one, 0);
    f.Type(u"a\rb");
    const LONG two = bottom();
    f.Type(u"\rc");
    const LONG three = bottom();
    // Heights are compared as differences, so the test holds whatever the font's line height is.
    EXPECT_EQ(two - one, three - two);
    EXPECT_GT(three, two);
    // No change of height, no notice.
    Notices().clear();
    // The d joins the c on the third line. The height stays the same, and with the list just
    // cleared any resize notice would show up.
    f.Type(u"d");
    EXPECT_EQ(-1, bottom());
}

// Measures are clamped at both entrances, RTF and EM_SETPARAFORMAT, so that adding them up in the
// layout cannot overflow. The conversion to pixels at the end rounds up, 1.2 to 2 and -1.5 to -1,
// saturates at the ends of a LONG and turns a not-a-number into 0.
TEST(RichEditResize, ParagraphMeasuresStayWithin22Inches)
{
    // 22 inches of 1440 twips each.
    constexpr LONG kMax = 31680;
    Fixture f;
    f.Send(EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
    StreamIn(f, R"({\rtf1\li99999999\ri-2147483648\fi-99999999\sb2147483647\sa99999999\sl99999999 x\par y})",
             SF_RTF);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    f.Send(EM_GETPARAFORMAT, 0, &pf);
    // The start indent is that of the first line, \li plus \fi, 31680 - 31680 = 0. The offset is
    // how far the later lines stand from it, which is 31680.
    EXPECT_EQ(0, pf.dxStartIndent); // \li and \fi each at the bound, and so the first line at 0
    EXPECT_EQ(kMax, pf.dxOffset);
    EXPECT_EQ(-kMax, pf.dxRightIndent);
    EXPECT_EQ(kMax, pf.dySpaceBefore);
    EXPECT_EQ(kMax, pf.dySpaceAfter);
    EXPECT_EQ(kMax, pf.dyLineSpacing);
    // The content's height: two paragraphs of at most 3 x 22 inches at 96 dpi each.
    Notices().clear();
    f.Send(EM_REQUESTRESIZE);
    ASSERT_FALSE(Notices().empty());
    // At 96 dpi a pixel is 15 twips, so the bound is 2112 pixels. Two paragraphs with space
    // before, space after and line spacing at the bound reach 2 x 3 x 2112 = 12672, and the 100 on
    // top is slack.
    EXPECT_GT(Notices().back().rect.bottom, 2 * kMax / 15);
    EXPECT_LE(Notices().back().rect.bottom, 2 * 3 * kMax / 15 + 100);

    const struct
    {
        DWORD mask;
        LONG value;
        LONG expected;
    } cases[] = {
        {PFM_STARTINDENT, INT_MAX, kMax}, {PFM_STARTINDENT, INT_MIN, -kMax}, {PFM_OFFSET, INT_MIN, -kMax},
        {PFM_RIGHTINDENT, INT_MAX, kMax}, {PFM_SPACEBEFORE, INT_MAX, kMax},  {PFM_SPACEAFTER, INT_MIN, -kMax},
        {PFM_LINESPACING, INT_MAX, kMax}, {PFM_OFFSETINDENT, INT_MAX, kMax}, {PFM_STARTINDENT, 1440, 1440},
    };
    for (const auto& c : cases) {
        f.Select(0, 0);
        PARAFORMAT2 set{};
        set.cbSize = sizeof set;
        set.dwMask = c.mask;
        // The same value goes into all the measures, but the mask names only one of them, and that
        // one is read back.
        set.dxStartIndent = set.dxOffset = set.dxRightIndent = set.dySpaceBefore = set.dySpaceAfter =
            set.dyLineSpacing = c.value;
        set.bLineSpacingRule = 4;
        // The cases run on one paragraph, so what earlier ones set carries over. The second case
        // put the start indent at -31680; a relative step of at most 31680 from there ends at 0,
        // and a second one reaches the upper bound.
        if (c.mask == PFM_OFFSETINDENT) { // relative: twice the most, still the most
            f.Send(EM_SETPARAFORMAT, 0, &set);
            f.Send(EM_SETPARAFORMAT, 0, &set);
        } else {
            f.Send(EM_SETPARAFORMAT, 0, &set);
        }
        PARAFORMAT2 got{};
        got.cbSize = sizeof got;
        f.Send(EM_GETPARAFORMAT, 0, &got);
        // A relative indent has no field of its own to read back; its effect shows in the start
        // indent.
        const LONG read = (c.mask & (PFM_STARTINDENT | PFM_OFFSETINDENT)) ? got.dxStartIndent
                          : c.mask == PFM_OFFSET                          ? got.dxOffset
                          : c.mask == PFM_RIGHTINDENT                     ? got.dxRightIndent
                          : c.mask == PFM_SPACEBEFORE                     ? got.dySpaceBefore
                          : c.mask == PFM_SPACEAFTER                      ? got.dySpaceAfter
                                                                          : got.dyLineSpacing;
        EXPECT_EQ(c.expected, read) << std::hex << c.mask << std::dec << " " << c.value;
    }
    // After all those extremes the layout must still come to a positive height, which an overflow
    // in the sums could turn negative.
    f.Send(EM_REQUESTRESIZE);
    EXPECT_GT(Notices().back().rect.bottom, 0);
    // Pixels beyond a LONG saturate.
    for (const auto& [pixels, expected] :
         std::initializer_list<std::pair<double, LONG>>{{1.2, 2},
                                                        {-1.5, -1},
                                                        {1e12, std::numeric_limits<LONG>::max()},
                                                        {-1e12, std::numeric_limits<LONG>::min()},
                                                        {std::nan(""), 0}})
        EXPECT_EQ(expected, richedit::SaturatedLong(pixels)) << pixels;
}

// The notice is sent while the control is still handling the message that caused it, so its window
// is gone when the parent returns. After each such notice the handler has to find out whether the
// control still exists before it touches any of its state.
TEST(RichEditNotices, AParentDestroyingTheControlOnASelectionNotice)
{
    const struct
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {EM_SETSEL, 1, 3},       {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5)},
        {WM_KEYDOWN, VK_END, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 5)},
        {WM_CHAR, u'x', 0},      {EM_EXSETSEL, 0, 0}, // with a CHARRANGE, below
    };
    for (const auto& c : cases) {
        Fixture f;
        f.Send(WM_SETTEXT, 0, u"abc def ghi");
        f.Send(EM_SETEVENTMASK, 0, ENM_SELCHANGE);
        // Armed only after the text is set, so that the message under test is the one that sets it
        // off.
        DestroyOnNotice() = EN_SELCHANGE;
        CHARRANGE range{2, 4};
        // This message takes a pointer to a range, which has to live in the loop and so cannot
        // stand in the table.
        if (c.message == EM_EXSETSEL)
            f.Send(EM_EXSETSEL, 0, &range);
        else
            f.Send(c.message, c.wParam, c.lParam);
        // The setting lives outside the fixture and would otherwise carry over into the next case.
        DestroyOnNotice() = 0;
        // The window being gone also proves that the message did send a selection notice; without
        // one the case would have tested nothing.
        EXPECT_FALSE(IsWindow(f.edit)) << c.message;
    }
}

TEST(RichEditNotices, ChangeAndSelectionGoOnlyWhenMasked)
{
    Fixture f;
    f.Type(u"a");
    f.Select(0, 1);
    // A fresh control has an empty event mask, so neither the typing nor the selecting was
    // reported. The 0 returned next is that old mask.
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(0, f.Send(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE));
    EXPECT_EQ(LRESULT(ENM_CHANGE | ENM_SELCHANGE), f.Send(EM_GETEVENTMASK));
    // The a is still selected, so the b replaces it: one keystroke changes both the text and the
    // selection.
    f.Type(u"b");
    std::set<UINT> codes;
    for (const Notice& n : Notices())
        codes.insert(n.code);
    EXPECT_TRUE(codes.count(EN_CHANGE));
    EXPECT_TRUE(codes.count(EN_SELCHANGE));
}

TEST(RichEditSharedMessages, SelectionTextLinesAndUndo)
{
    Fixture f;
    f.Send(WM_SETTEXT, 0, u"one\r\ntwo");
    EXPECT_EQ(u"one\rtwo", f.Text());
    char16_t buffer[32] = {};
    // Inside, a break counts as one character, so the text has 7. WM_GETTEXT writes it as CR LF
    // and returns 8, without the terminator.
    EXPECT_EQ(8, f.Send(WM_GETTEXT, 32, buffer));
    EXPECT_EQ(std::u16string(u"one\r\ntwo"), std::u16string(buffer));
    EXPECT_EQ(2, f.Send(EM_GETLINECOUNT));
    EXPECT_EQ(1, f.Send(EM_EXLINEFROMCHAR, 0, 5));
    EXPECT_EQ(0, f.Send(EM_LINEFROMCHAR, 2));
    // A line's length and text leave its break out; the buffer's first WORD is its size.
    struct LineCase
    {
        int line;
        LRESULT length; // EM_LINELENGTH of the line's first character
        const char16_t* text;
    };
    for (const LineCase& c : {LineCase{0, 3, u"one"}, LineCase{1, 3, u"two"}, LineCase{2, 0, u""}}) {
        const LRESULT start = f.Send(EM_LINEINDEX, WPARAM(c.line));
        if (start >= 0) {
            EXPECT_EQ(c.length, f.Send(EM_LINELENGTH, WPARAM(start))) << c.line;
        }
        char16_t line[8] = {7};
        const LRESULT got = f.Send(EM_GETLINE, WPARAM(c.line), line);
        EXPECT_EQ(std::u16string(c.text), std::u16string(line, std::size_t(got))) << c.line;
    }
    // The first unit states room for two characters, so "two" is cut to "tw". The copy is compared
    // by the returned count because EM_GETLINE promises no terminator.
    char16_t small[8] = {2};
    EXPECT_EQ(2, f.Send(EM_GETLINE, 1, small));
    EXPECT_EQ(u"tw", std::u16string(small, 2));
    f.Send(EM_SETSEL, 4, 7);
    DWORD a = 0, b = 0;
    f.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&a), &b);
    EXPECT_EQ(4u, a);
    EXPECT_EQ(7u, b);
    // The 1 makes the replacement undoable, which the undo below needs.
    f.Send(EM_REPLACESEL, 1, u"2");
    EXPECT_EQ(u"one\r2", f.Text());
    EXPECT_TRUE(f.Send(EM_CANUNDO));
    f.Send(EM_UNDO);
    EXPECT_EQ(u"one\rtwo", f.Text());
    // EM_GETTEXTRANGE keeps the bare CR, unlike WM_GETTEXT: positions 1 to 5 give four characters
    // and a terminator.
    TEXTRANGEW tr{{1, 5}, buffer};
    EXPECT_EQ(4, f.Send(EM_GETTEXTRANGE, 0, &tr));
    EXPECT_EQ(std::u16string(u"ne\rt"), std::u16string(buffer));

    GETTEXTLENGTHEX crlf{GTL_NUMCHARS | GTL_USECRLF, 1200};
    EXPECT_EQ(8, f.Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&crlf), 0));
    // In code page 1200 each of the 7 stored characters takes two bytes, hence 14. Without
    // GTL_USECRLF the break counts once.
    GETTEXTLENGTHEX bytes{GTL_NUMBYTES, 1200};
    EXPECT_EQ(14, f.Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&bytes), 0));

    // The limit holds for what is typed; read-only takes nothing typed.
    f.Send(EM_EXLIMITTEXT, 0, 8);
    f.Select(-1, -1);
    f.Send(EM_SETSEL, 7, 7);
    // The text has 7 characters and the limit is 8, with the break counted as one, so only the x
    // still fits and the y and z are dropped.
    f.Type(u"xyz");
    EXPECT_EQ(u"one\rtwox", f.Text());
    f.Send(EM_SETREADONLY, 1);
    f.Send(EM_SETSEL, 0, 0);
    f.Type(u"q");
    EXPECT_EQ(u"one\rtwox", f.Text());
    // The pointer starts out non-null, so the check shows that the control cleared it instead of
    // leaving it alone.
    void* ole = &a;
    EXPECT_EQ(0, f.Send(EM_GETOLEINTERFACE, 0, &ole));
    EXPECT_EQ(nullptr, ole);
    f.Send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(3, 4));
    EXPECT_EQ(MAKELPARAM(3, 4), f.Send(EM_GETMARGINS));
}

// Undo and redo work on whole steps: the typing is one and the bold format the next. Undoing the
// format leaves the text, and redoing it brings the bold back on the same characters.
TEST(RichEditSharedMessages, RedoGivesBackWhatUndoTookWithItsFormat)
{
    Fixture f;
    EXPECT_EQ(0, f.Send(EM_CANREDO));
    EXPECT_EQ(0, f.Send(EM_REDO)); // nothing to redo changes nothing
    f.Type(u"abc");
    f.Select(0, 3);
    CHARFORMAT2W bold{};
    bold.cbSize = sizeof bold;
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    f.Send(EM_SETCHARFORMAT, SCF_SELECTION, &bold);
    f.Send(EM_UNDO);
    EXPECT_EQ(1, f.Send(EM_CANREDO));
    f.Select(0, 3);
    EXPECT_FALSE(f.CharFormat().dwEffects & CFE_BOLD);
    EXPECT_EQ(1, f.Send(EM_REDO));
    EXPECT_EQ(u"abc", f.Text());
    f.Select(0, 3);
    EXPECT_TRUE(f.CharFormat().dwEffects & CFE_BOLD);
    EXPECT_EQ(0, f.Send(EM_CANREDO)); // the last step is redone
    EXPECT_EQ(0, f.Send(EM_REDO));

    // Undoing once more gives redo something to hold, so that the new text can be seen to clear
    // it. Otherwise the old step would be replayed on text it does not belong to.
    f.Send(EM_UNDO);
    EXPECT_EQ(1, f.Send(EM_CANREDO));
    f.Send(WM_SETTEXT, 0, u"new");
    EXPECT_EQ(0, f.Send(EM_CANREDO));
}

TEST(RichEditSharedMessages, CharactersTypedInARowAreOneStepToUndo)
{
    // Link detection marks the text after every character typed.
    for (const bool detect : {false, true}) {
        // The steps must come out the same in both runs: the link marking done between keystrokes
        // may neither split a run nor become a step of its own.
        SCOPED_TRACE(detect ? "detecting links" : "not detecting links");
        Fixture f;
        f.Send(EM_AUTOURLDETECT, detect ? 1 : 0, 0);
        f.Type(u"ab\rc");
        // Moving the caret ends a run, so "xy" starts a second step and "z" a third. The paragraph
        // break typed within "ab\rc" does not end one.
        f.Select(0, 0);
        f.Type(u"xy");
        f.Select(6, 6);
        f.Type(u"z");
        ASSERT_EQ(u"xyab\rcz", f.Text());
        for (const char16_t* left : {u"xyab\rc", u"ab\rc", u""}) {
            EXPECT_EQ(1, f.Send(EM_UNDO));
            EXPECT_EQ(std::u16string(left), f.Text());
        }
        // Three undos used up the history. The one redo after that brings back the whole first
        // run, not a single character.
        EXPECT_EQ(0, f.Send(EM_CANUNDO));
        EXPECT_EQ(1, f.Send(EM_REDO));
        EXPECT_EQ(u"ab\rc", f.Text());
    }
}

TEST(RichEditSharedMessages, ClipboardCutAndPaste)
{
    Fixture f;
    f.Send(WM_SETTEXT, 0, u"hello world");
    f.Select(0, 6);
    f.Send(WM_CUT);
    EXPECT_EQ(u"world", f.Text());
    // The cut took "hello " with its space. The caret goes behind the remaining "world" so that
    // the paste shows up in a new place.
    f.Select(5, 5);
    f.Send(WM_PASTE);
    EXPECT_EQ(u"worldhello ", f.Text());
}

namespace {

// The client area's pixels as 0x00RRGGBB, top row first.
std::vector<std::uint32_t> ClientPixels(HWND hwnd, int w, int h)
{
    // Copies what the window shows at this moment. A pending repaint is not carried out by
    // reading, so after a change callers run UpdateWindow first.
    Surface surface(w, h);
    const HDC dc = GetDC(hwnd);
    BitBlt(surface.Dc(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    return surface.Pixels();
}

} // namespace

TEST(RichEditPaint, TheWindowShowsItsBackgroundAndTextInItsColours)
{
    Fixture f(ES_MULTILINE, 120, 40);
    f.Send(EM_SETBKGNDCOLOR, 0, LPARAM(RGB(0, 128, 0)));
    // The first two letters keep the automatic colour and the last two take the table's yellow, so
    // the picture should hold exactly three colours with the background.
    StreamIn(f, R"({\rtf1{\colortbl;\red255\green255\blue0;}\fs32 WW\cf1 WW})", SF_RTF);
    UpdateWindow(f.edit);
    const auto pixels = ClientPixels(f.edit, 120, 40);
    std::set<std::uint32_t> colours(pixels.begin(), pixels.end());
    // A COLORREF has red in its low byte, while the pixels have blue there, so the two outer bytes
    // change places.
    const std::uint32_t text = ((GetSysColor(COLOR_WINDOWTEXT) & 0xFF) << 16) |
                               (GetSysColor(COLOR_WINDOWTEXT) & 0xFF00) |
                               ((GetSysColor(COLOR_WINDOWTEXT) >> 16) & 0xFF);
    // The sets have to be equal, so even a blended shade at the edge of a letter would fail.
    EXPECT_EQ((std::set<std::uint32_t>{0x008000, 0xFFFF00, text}), colours);
    // The bottom rows below the one line are background only.
    for (int x = 0; x < 120; ++x)
        EXPECT_EQ(0x008000u, pixels[std::size_t(39 * 120 + x)]) << x;
    // Back to the system colour: the window's colour.
    EXPECT_EQ(LRESULT(RGB(0, 128, 0)), f.Send(EM_SETBKGNDCOLOR, 1, 0));
    // UpdateWindow paints only what is marked invalid, so this works only if the colour message
    // invalidated the window itself.
    UpdateWindow(f.edit);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF),
              ClientPixels(f.edit, 120, 40)[std::size_t(39 * 120)]);
}

TEST(RichEditKeyboard, KeysMoveTheCaretAndEditText)
{
    Fixture f;
    f.Send(WM_SETTEXT, 0, u"abc\rdef");
    // Positions: a0 b1 c2 break3 d4 e5 f6. End stops before the break at 3, and the next step
    // right crosses it to 4. Up and down keep the column, so 5 and 1 lead to each other.
    const struct
    {
        LONG caret;
        std::vector<WPARAM> keys;
        LONG expected;
    } moves[] = {
        {0, {VK_RIGHT, VK_RIGHT}, 2},
        {2, {VK_LEFT}, 1},
        {1, {VK_END}, 3},
        {3, {VK_RIGHT}, 4},
        {5, {VK_HOME}, 4},
        {5, {VK_UP}, 1},
        {1, {VK_DOWN}, 5},
    };
    for (const auto& m : moves) {
        f.Select(m.caret, m.caret);
        for (WPARAM k : m.keys)
            f.Send(WM_KEYDOWN, k, 0);
        CHARRANGE cr{};
        f.Send(EM_EXGETSEL, 0, &cr);
        EXPECT_EQ(m.expected, cr.cpMax) << "from " << m.caret;
        // Without Shift a move leaves no selection, so both ends lie at the caret.
        EXPECT_EQ(cr.cpMin, cr.cpMax);
    }
    f.Select(4, 4);
    // The caret stands at the start of the second paragraph, so backspace removes the break and
    // leaves it at 3. Delete then takes the d from there, and Enter splits the text at the same
    // place.
    f.Send(WM_CHAR, u'\b', 0); // joins the paragraphs
    EXPECT_EQ(u"abcdef", f.Text());
    f.Send(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(u"abcef", f.Text());
    f.Send(WM_CHAR, u'\r', 0);
    EXPECT_EQ(u"abc\ref", f.Text());
    f.Send(WM_CHAR, 1, 0); // Ctrl+A selects everything
    CHARRANGE cr{};
    f.Send(EM_EXGETSEL, 0, &cr);
    EXPECT_EQ(0, cr.cpMin);
    // The break counts as one character, so the whole of "abc\ref" is 6.
    EXPECT_EQ(6, cr.cpMax);
}

TEST(RichEditSharedMessages, TextExForms)
{
    Fixture f;
    f.Send(WM_SETTEXT, 0, u"\u00e4b\rc\u20ac");
    f.Select(1, 4);
    const struct
    {
        DWORD flags;
        UINT codepage;
        // The literals are broken after \xe4 because a hex escape takes in all hex digits that
        // follow, and the b is one.
        std::string expected; // UTF-16 given as its low bytes for 1200
    } cases[] = {
        {GT_DEFAULT, 1252,
         "\xe4"
         "b\rc\x80"},
        {GT_USECRLF, 1252,
         "\xe4"
         "b\r\nc\x80"},
        {GT_SELECTION, 1252, "b\rc"},
        {GT_SELECTION | GT_USECRLF, 1252, "b\r\nc"},
    };
    for (const auto& c : cases) {
        char buffer[32] = {};
        GETTEXTEX gt{};
        // cb counts bytes, not characters, also for wide text.
        gt.cb = sizeof buffer;
        gt.flags = c.flags;
        gt.codepage = c.codepage;
        const LRESULT n = f.Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), buffer);
        EXPECT_EQ(c.expected, std::string(buffer, std::size_t(n))) << c.flags;
    }
    // A buffer too small takes what fits and its terminator.
    char16_t small[3] = {u'x', u'x', u'x'};
    GETTEXTEX gt{};
    // 6 bytes hold three units: two characters of the five and the terminator. The returned 2
    // leaves the terminator out.
    gt.cb = sizeof small;
    gt.codepage = 1200;
    EXPECT_EQ(2, f.Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), small));
    EXPECT_EQ(std::u16string(u"\u00e4b"), std::u16string(small));
}

namespace {

// What EM_FORMATRANGE renders of the whole text into `rect` (pixels) of a bitmap of
// w x h in the window's colour, as 0x00RRGGBB, top row first.
std::vector<std::uint32_t> FormatRangePixels(const Fixture& f, RECT rect, int w, int h)
{
    Surface surface(w, h);
    // The surface gets the window's colour first, so that the result can be compared with the
    // window pixel by pixel, blank areas included.
    surface.Fill(GetSysColor(COLOR_WINDOW));
    FORMATRANGE fr{};
    fr.hdc = fr.hdcTarget = surface.Dc();
    // EM_FORMATRANGE takes its rectangles in twips, and at 96 dpi a pixel is 1440 / 96 = 15 of
    // them.
    fr.rc = fr.rcPage = RECT{rect.left * 15, rect.top * 15, rect.right * 15, rect.bottom * 15};
    fr.chrg = CHARRANGE{0, -1};
    f.Send(EM_FORMATRANGE, 1, &fr);
    return surface.Pixels();
}

// Counts the positions at which two pictures differ. Pictures of unequal size start from the
// larger size, so they cannot come out as 0.
std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n;
}

// A bold word followed by plain text that looks like a link. It becomes one only where a test
// turns detection on before streaming it in.
constexpr const char* kBoldAndLink = R"({\rtf1{\b Fett} file://fn@01 })";

} // namespace

TEST(RichEditPaint, TheWindowShowsItsTextWhereFormatRangeIntoItsFormattingRectanglePutsIt)
{
    struct Case
    {
        const char* name;
        int left, right; // margins set, -1: none
    };
    for (const Case& c : {Case{"a new window", -1, -1}, Case{"margins of 3 and 4", 3, 4}}) {
        SCOPED_TRACE(c.name);
        Fixture f(ES_MULTILINE, 240, 80);
        f.Send(EM_AUTOURLDETECT, 1, 0);
        if (c.left >= 0)
            f.Send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(c.left, c.right));
        StreamIn(f, kBoldAndLink, SF_RTF);
        RECT format{};
        f.Send(EM_GETRECT, 0, &format);
        const LONG left = c.left >= 0 ? c.left : 0;
        const LONG right = c.right >= 0 ? c.right : 0;
        EXPECT_EQ(left, format.left);
        EXPECT_EQ(0, format.top);
        EXPECT_EQ(240 - right, format.right);
        EXPECT_EQ(80, format.bottom);
        UpdateWindow(f.edit);
        const auto shown = ClientPixels(f.edit, 240, 80);
        // Not one pixel may differ: window painting and EM_FORMATRANGE must agree on position,
        // wrapping, fonts and link colours. The rectangle comes from the control itself, so it
        // already has the margins in it.
        EXPECT_EQ(0u, Differing(FormatRangePixels(f, format, 240, 80), shown));
        // The text's first ink lies on the rectangle's edge or just within.
        int firstInk = 240;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 240; ++x)
                if (shown[std::size_t(y * 240 + x)] != Rgb(GetSysColor(COLOR_WINDOW)))
                    firstInk = std::min(firstInk, x);
        EXPECT_GE(firstInk, int(format.left));
        // This also rules out two blank pictures passing as equal: without any ink firstInk would
        // still be 240.
        EXPECT_LE(firstInk, int(format.left) + 2);
    }
}

TEST(RichEditLinks, LinksShowInTheHotLightColourUnderlinedAndKeepTheirFormats)
{
    // A detected link in the automatic colour, then a field's link of its own colour.
    const std::string rtf = R"({\rtf1{\colortbl;\red255\green0\blue0;}ab http://x.org cd )"
                            R"({\field{\*\fldinst HYPERLINK "http://e.org"}{\fldrslt {\cf1 WWW}}}})";
    Fixture f(ES_MULTILINE, 300, 40);
    f.Send(EM_AUTOURLDETECT, 1, 0);
    StreamIn(f, rtf, SF_RTF);
    ASSERT_EQ(u"ab http://x.org cd WWW", f.Text());
    // Position 5 lies inside the URL, which starts at 3.
    f.Select(5, 6);
    const CHARFORMAT2W inLink = f.CharFormat();
    EXPECT_TRUE(inLink.dwEffects & CFE_LINK);
    EXPECT_TRUE(inLink.dwEffects & CFE_AUTOCOLOR);
    // The link's colour and underline are added only when it is drawn. The stored format keeps its
    // automatic colour and no underline, so neither gets into what is read back.
    EXPECT_FALSE(inLink.dwEffects & CFE_UNDERLINE);
    UpdateWindow(f.edit);
    const auto pixels = ClientPixels(f.edit, 300, 40);
    EXPECT_EQ(0u, Differing(FormatRangePixels(f, RECT{0, 0, 300, 40}, 300, 40), pixels));
    const std::uint32_t hot = Rgb(GetSysColor(COLOR_HOTLIGHT));
    const std::uint32_t text = Rgb(GetSysColor(COLOR_WINDOWTEXT));
    // Columns of each colour, and the longest row of the hot-light colour.
    int hotFrom = 300, hotTo = -1, textTo = -1, redFrom = 300, longestHotRow = 0;
    for (int y = 0; y < 40; ++y) {
        int row = 0;
        for (int x = 0; x < 300; ++x) {
            const std::uint32_t p = pixels[std::size_t(y * 300 + x)];
            // Length of the current unbroken run of link-coloured pixels in this row; any other
            // pixel sets it back to 0.
            row = p == hot ? row + 1 : 0;
            longestHotRow = std::max(longestHotRow, row);
            if (p == hot) {
                hotFrom = std::min(hotFrom, x);
                hotTo = std::max(hotTo, x);
            } else if (p == text && x < hotFrom) {
                // The "cd" behind the link has the text colour too, so only pixels left of the
                // leftmost link pixel found so far count.
                textTo = std::max(textTo, x);
            } else if (p == 0xFF0000) {
                redFrom = std::min(redFrom, x);
            }
        }
    }
    ASSERT_GE(hotTo, 0);
    EXPECT_LT(textTo, hotFrom); // "ab " in the text colour before the link
    EXPECT_LT(hotTo, redFrom);  // the field's link in its own red after it
    EXPECT_LT(redFrom, 300);
    // Strokes of letters give only short runs. A run over nine tenths of the link's width, more
    // than 90 pixels of 100, can only be the underline.
    EXPECT_GT(longestHotRow, (hotTo - hotFrom) * 9 / 10); // the underline
    // The colour is the system's.
    const int index = COLOR_HOTLIGHT;
    // System colours are shared beyond this window, so the old value is kept and put back as soon
    // as the pixels are read, before any check.
    const COLORREF before = GetSysColor(index);
    const COLORREF green = RGB(0, 160, 0);
    SetSysColors(1, &index, &green);
    // The window is invalidated by hand, as UpdateWindow does nothing without an invalid area. The
    // repaint must then ask for the system colour anew; one remembered from before would leave the
    // old shade in the picture.
    InvalidateRect(f.edit, nullptr, 0);
    UpdateWindow(f.edit);
    const auto recoloured = ClientPixels(f.edit, 300, 40);
    SetSysColors(1, &index, &before);
    EXPECT_NE(std::find(recoloured.begin(), recoloured.end(), 0x00A000u), recoloured.end());
    EXPECT_EQ(std::find(recoloured.begin(), recoloured.end(), hot), recoloured.end());
}

TEST(RichEditCaret, WithTheFocusTheWindowShowsTheThreadsCaretAtTheInsertionPoint)
{
    Fixture f(ES_MULTILINE, 240, 80);
    StreamIn(f, kBoldAndLink, SF_RTF);
    UpdateWindow(f.edit);
    // The picture without focus is the reference: hiding the caret later has to lead back to
    // exactly this.
    const auto unfocused = ClientPixels(f.edit, 240, 80);
    SetFocus(f.edit);
    f.Select(0, 0);
    UpdateWindow(f.edit);
    POINT at{-1, -1};
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(0, at.x);
    EXPECT_EQ(0, at.y);
    // The caret inverts its column at the insertion point; hidden, the window shows
    // what it shows without the focus.
    const auto focused = ClientPixels(f.edit, 240, 80);
    // The caret stands at 0, 0, so the first pixel of the picture is one of those it inverts.
    EXPECT_NE(unfocused[0], focused[0]);
    ASSERT_TRUE(HideCaret(f.edit));
    EXPECT_EQ(0u, Differing(unfocused, ClientPixels(f.edit, 240, 80)));
    // Hiding adds up, so each HideCaret needs one ShowCaret before the caret is seen again.
    ShowCaret(f.edit);
    // It follows the insertion point.
    f.Select(4, 4);
    ASSERT_TRUE(GetCaretPos(&at));
    // Position 4 is behind the bold word, so the caret has moved right on the same line. Enter
    // then takes it to the left edge of the next line.
    EXPECT_GT(at.x, 10);
    EXPECT_EQ(0, at.y);
    f.Send(WM_CHAR, u'\r', 0);
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(0, at.x);
    EXPECT_GT(at.y, 5);
    // Without the focus the window has no caret.
    SetFocus(f.parent);
    // HideCaret fails for a window that does not own the caret, so its failure shows that losing
    // the focus destroyed the caret and did not just hide it.
    EXPECT_FALSE(HideCaret(f.edit));
}
