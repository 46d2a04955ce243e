// Fonts and text, checked by measurements and by the colours text leaves.
#include "gdi_test_util.h"

#include <platform/syserror.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

using namespace GdiTest;

namespace {

// A surface with a fixed font selected: DejaVu Sans (fonts-dejavu-core), 14 pixels.
struct TextSurface : Surface
{
    explicit TextSurface(int w = 120, int h = 40, LONG weight = FW_NORMAL) : Surface(w, h)
    {
        LOGFONTW lf{};
        lf.lfHeight = -14;
        lf.lfWeight = weight;
        std::memcpy(lf.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
        font = CreateFontIndirectW(&lf);
        oldFont = SelectObject(dc, font);
    }
    ~TextSurface()
    {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SIZE Extent(const char16_t* text) const
    {
        SIZE s{};
        GetTextExtentPoint32W(dc, text, int(std::char_traits<char16_t>::length(text)), &s);
        return s;
    }
    void Clear()
    {
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    int Ink(int x0 = 0, int x1 = 1 << 20) const
    {
        int n = 0;
        std::vector<std::uint32_t> px = Pixels();
        for (int y = 0; y < height; ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                n += px[std::size_t(y * width + x)] != 0xFFFFFF;
        return n;
    }
    HFONT font;
    HGDIOBJ oldFont;
};

} // namespace

TEST(GdiText, TextOutLeavesOnlyTheTwoColours)
{
    TextSurface s;
    EXPECT_TRUE(TextOutW(s.dc, 2, 2, u"Hamburg", 7));
    std::vector<std::uint32_t> px = s.Pixels();
    std::set<std::uint32_t> colours(px.begin(), px.end());
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0, 0xFFFFFF}));
    EXPECT_GT(s.Ink(), 30);
    // The narrow form reads Windows-1252: "\xE4" is a.
    SIZE wide = s.Extent(u"\u00E4"), narrow{};
    GetTextExtentPoint32A(s.dc, "\xE4", 1, &narrow);
    EXPECT_EQ(wide.cx, narrow.cx);
}

TEST(GdiText, FourthByteStaysZeroAfterText)
{
    BITMAPINFO info = Info32(40, 20);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, 40, 20, WHITENESS);
    SetTextColor(dc, RGB(200, 10, 10));
    TextOutW(dc, 0, 0, u"Hg", 2);
    const auto* p = static_cast<const std::uint8_t*>(bits);
    bool inked = false;
    for (int i = 0; i < 40 * 20; ++i) {
        EXPECT_EQ(p[4 * i + 3], 0) << i;
        inked |= p[4 * i + 2] == 200;
    }
    EXPECT_TRUE(inked);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(GdiText, MetricsAndExtents)
{
    TextSurface s;
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 14);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    SIZE ab = s.Extent(u"ab");
    EXPECT_EQ(ab.cy, tm.tmHeight);
    EXPECT_GT(ab.cx, s.Extent(u"a").cx);

    // A positive height is the cell height.
    LOGFONTW lf{};
    lf.lfHeight = 20;
    std::memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
    HFONT cell = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(s.dc, cell);
    GetTextMetricsW(s.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    SelectObject(s.dc, old);
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(cell, sizeof back, &back), int(sizeof back));
    EXPECT_EQ(back.lfHeight, 20);
    DeleteObject(cell);
}

TEST(GdiText, DrawTextMeasuresAndBreaks)
{
    TextSurface s;
    TEXTMETRICW tm{};
    GetTextMetricsW(s.dc, &tm);

    RECT r{0, 0, 1000, 100};
    const char16_t* line = u"Kelmar Archiv";
    EXPECT_EQ(DrawTextExW(s.dc, line, -1, &r, DT_CALCRECT | DT_SINGLELINE, nullptr), tm.tmHeight);
    EXPECT_EQ(r.right, s.Extent(line).cx);

    RECT narrow{0, 0, s.Extent(u"aa").cx, 100};
    EXPECT_EQ(DrawTextExW(s.dc, u"aa bb", -1, &narrow, DT_CALCRECT | DT_WORDBREAK, nullptr), 2 * tm.tmHeight);
    EXPECT_EQ(narrow.right, std::max(s.Extent(u"aa").cx, s.Extent(u"bb").cx)); // the widest line

    // The rectangle widens for a word wider than it, and narrows for narrower text.
    RECT tiny{0, 0, 3, 100};
    DrawTextExW(s.dc, u"Wort", -1, &tiny, DT_CALCRECT | DT_WORDBREAK, nullptr);
    EXPECT_EQ(tiny.right, s.Extent(u"Wort").cx);

    RECT empty{5, 5, 50, 50};
    EXPECT_EQ(DrawTextExW(s.dc, u"", 0, &empty, DT_CALCRECT, nullptr), 0);
    EXPECT_EQ(empty.bottom, 5);

    // A tab stop every eight average character widths.
    RECT tab{0, 0, 1000, 100};
    DrawTextExW(s.dc, u"\tx", -1, &tab, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS, nullptr);
    EXPECT_EQ(tab.right, 8 * tm.tmAveCharWidth + s.Extent(u"x").cx);
}

TEST(GdiText, WordEllipsisMatchesThePrefixWithDots)
{
    const char16_t* word = u"Bestandsbeschreibung";
    TextSurface a(160, 20), b(160, 20);
    const int width = a.Extent(word).cx / 2;
    RECT r{0, 0, width, 20};
    DrawTextExW(a.dc, word, -1, &r, DT_SINGLELINE | DT_WORD_ELLIPSIS, nullptr);
    EXPECT_EQ(a.Ink(width), 0); // no ink outside the rectangle
    std::u16string prefix(word);
    while (!prefix.empty() && b.Extent((prefix + u"...").c_str()).cx > width)
        prefix.pop_back();
    std::u16string shown = prefix + u"...";
    RECT wide{0, 0, width, 20};
    DrawTextExW(b.dc, shown.c_str(), -1, &wide, DT_SINGLELINE, nullptr);
    EXPECT_EQ(a.Pixels(), b.Pixels());
    EXPECT_GT(a.Ink(), 0);
}

TEST(GdiText, PrefixUnderlinesOrIsDrawn)
{
    TextSurface withPrefix, without, plain;
    RECT r{0, 0, 120, 40};
    DrawTextExW(withPrefix.dc, u"a&b", -1, &r, DT_SINGLELINE, nullptr);
    DrawTextExW(plain.dc, u"ab", -1, &r, DT_SINGLELINE, nullptr);
    DrawTextExW(without.dc, u"a&b", -1, &r, DT_SINGLELINE | DT_NOPREFIX, nullptr);
    // The underline under "b" is ink that plain "ab" lacks, within b's columns.
    const int a = plain.Extent(u"a").cx, ab = plain.Extent(u"ab").cx;
    EXPECT_GT(withPrefix.Ink(a, ab), plain.Ink(a, ab));
    EXPECT_EQ(withPrefix.Ink(0, a), plain.Ink(0, a));
    // With DT_NOPREFIX the "&" is drawn: the text is as wide as "a&b".
    EXPECT_GT(without.Ink(ab, without.Extent(u"a&b").cx), 0);
    RECT calc{0, 0, 1000, 40};
    DrawTextExW(without.dc, u"a&b", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, nullptr);
    EXPECT_EQ(calc.right, without.Extent(u"a&b").cx);
    RECT amp{0, 0, 1000, 40};
    DrawTextExW(without.dc, u"a&&b", -1, &amp, DT_CALCRECT | DT_SINGLELINE, nullptr);
    EXPECT_EQ(amp.right, without.Extent(u"a&b").cx);
}

// The path ellipsis: a text too wide is drawn as the shortened text it names would be
// drawn without the flag; a text that fits is drawn as it is.
TEST(GdiText, PathEllipsisKeepsTheLastPart)
{
    const char16_t* path = u"C:\\Daten\\Bilder\\Archiv\\scan0001.tif";
    TextSurface probe(400, 20);
    const struct
    {
        const char16_t* text;     // drawn with DT_PATH_ELLIPSIS
        const char16_t* widthOf;  // the rectangle is as wide as this text
        const char16_t* expected; // and the same pixels as this text without the flag
    } cases[] = {
        {path, u"C:\\Daten\\...\\scan0001.tif", u"C:\\Daten\\...\\scan0001.tif"},
        {path, u"...\\scan0001.tif", u"...\\scan0001.tif"},
        {path, path, path},
        {u"Bestandsbeschreibung", u"...schreibung", u"...schreibung"},
        {path, u"\\scan0...", u"\\scan0..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expected, c.expected + std::char_traits<char16_t>::length(c.expected)));
        TextSurface drawn(400, 20), expected(400, 20);
        RECT calc{0, 0, 1000, 20};
        DrawTextExW(probe.dc, c.widthOf, -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, nullptr);
        RECT r{0, 0, calc.right, 20};
        DrawTextExW(drawn.dc, c.text, -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS, nullptr);
        DrawTextExW(expected.dc, c.expected, -1, &r, DT_SINGLELINE | DT_NOPREFIX, nullptr);
        EXPECT_EQ(drawn.Pixels(), expected.Pixels());
        EXPECT_GT(drawn.Ink(), 0);
    }
}

// DT_HIDEPREFIX takes the "&" away as the prefix rule does, without the underline.
TEST(GdiText, HidePrefixDrawsNoUnderline)
{
    TextSurface hidden, plain;
    RECT r{0, 0, 120, 40};
    DrawTextExW(hidden.dc, u"a&b", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX, nullptr);
    DrawTextExW(plain.dc, u"ab", -1, &r, DT_SINGLELINE, nullptr);
    EXPECT_EQ(hidden.Pixels(), plain.Pixels());
}

TEST(GdiText, PlacementAndClipping)
{
    TextSurface s(100, 40);
    TEXTMETRICW tm{};
    GetTextMetricsW(s.dc, &tm);
    const int w = s.Extent(u"X").cx;
    RECT r{0, 0, 100, 40};
    DrawTextExW(s.dc, u"X", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, nullptr);
    EXPECT_EQ(s.Ink(0, 100 - w), 0);
    EXPECT_GT(s.Ink(100 - w, 100), 0);
    s.Clear();
    // Clipped to the rectangle unless DT_NOCLIP.
    RECT small{0, 0, 2, 40};
    DrawTextExW(s.dc, u"WWW", -1, &small, DT_SINGLELINE, nullptr);
    EXPECT_EQ(s.Ink(2), 0);
    DrawTextExW(s.dc, u"WWW", -1, &small, DT_SINGLELINE | DT_NOCLIP, nullptr);
    EXPECT_GT(s.Ink(2), 0);
    s.Clear();
    // ExtTextOut: the opaque rectangle in the background colour, text clipped.
    SetBkColor(s.dc, RGB(0, 0, 255));
    RECT box{0, 0, 10, 10};
    ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, u"WWW", 3, nullptr);
    EXPECT_EQ(s.At(9, 9) == 0x0000FF || s.At(9, 9) == 0, true);
    EXPECT_EQ(s.At(10, 2), 0xFFFFFFu);
    EXPECT_EQ(s.Ink(10), 0);
}

// Where DrawTextExW puts a single line, and what the end ellipsis and line breaks of a
// single line leave, each compared pixel for pixel with TextOutW at the expected place.
TEST(GdiText, SingleLinePlacementMatchesTextOut)
{
    const char16_t* text = u"Akte";
    TextSurface probe;
    TEXTMETRICW tm{};
    GetTextMetricsW(probe.dc, &tm);
    const int cx = probe.Extent(text).cx, W = 100, H = 40;
    const struct
    {
        UINT flags;
        int x, y;
    } cases[] = {
        {DT_LEFT | DT_TOP, 0, 0},
        {DT_CENTER | DT_VCENTER, (W - cx) / 2, (H - tm.tmHeight) / 2},
        {DT_RIGHT | DT_BOTTOM, W - cx, H - tm.tmHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        TextSurface drawn(W, H), expected(W, H);
        RECT r{0, 0, W, H};
        // The answer is the height, or with DT_VCENTER and DT_BOTTOM the bottom of the text.
        EXPECT_EQ(DrawTextExW(drawn.dc, text, -1, &r, c.flags | DT_SINGLELINE, nullptr), c.y + tm.tmHeight);
        SetBkMode(expected.dc, TRANSPARENT);
        TextOutW(expected.dc, c.x, c.y, text, 4);
        EXPECT_EQ(drawn.Pixels(), expected.Pixels());
        EXPECT_GT(drawn.Ink(), 0);
    }

    // The end ellipsis: the longest beginning that fits with "...".
    const char16_t* longer = u"Akte Bestand Serie";
    const int width = probe.Extent(longer).cx * 2 / 3;
    TextSurface cut(160, 20), dots(160, 20);
    RECT r{0, 0, width, 20};
    DrawTextExW(cut.dc, longer, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS, nullptr);
    EXPECT_EQ(cut.Ink(width), 0);
    std::u16string prefix(longer);
    while (!prefix.empty() && dots.Extent((prefix + u"...").c_str()).cx > width)
        prefix.pop_back();
    const std::u16string shown = prefix + u"...";
    SetBkMode(dots.dc, TRANSPARENT);
    TextOutW(dots.dc, 0, 0, shown.c_str(), int(shown.size()));
    EXPECT_EQ(cut.Pixels(), dots.Pixels());

    // A line break in a single line is drawn as nothing.
    RECT calc{0, 0, 1000, 40};
    DrawTextExW(probe.dc, u"ab\r\ncd", -1, &calc, DT_CALCRECT | DT_SINGLELINE, nullptr);
    EXPECT_EQ(calc.right, probe.Extent(u"abcd").cx);
    EXPECT_EQ(calc.bottom, tm.tmHeight);
}

// TextOutW in the opaque mode fills its cell with the background colour, nothing more;
// the narrow form draws Windows-1252 as the wide form draws the same characters.
TEST(GdiText, OpaqueBackgroundAndNarrowText)
{
    TextSurface s(100, 40);
    TEXTMETRICW tm{};
    GetTextMetricsW(s.dc, &tm);
    SetBkColor(s.dc, RGB(255, 0, 0));
    const int cx = s.Extent(u"M\u00FCnze").cx;
    EXPECT_TRUE(TextOutA(s.dc, 3, 4, "M\xFCnze", 5));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const std::uint32_t p = s.At(x, y);
            if (x >= 3 && x < 3 + cx && y >= 4 && y < 4 + tm.tmHeight)
                EXPECT_TRUE(p == 0xFF0000 || p == 0) << x << "," << y;
            else
                EXPECT_EQ(p, 0xFFFFFFu) << x << "," << y;
        }
    TextSurface wide(100, 40);
    SetBkColor(wide.dc, RGB(255, 0, 0));
    TextOutW(wide.dc, 3, 4, u"M\u00FCnze", 5);
    EXPECT_EQ(s.Pixels(), wide.Pixels());
}

// Faces the machine lacks are drawn by their metric-compatible substitutes: a text is
// as wide in the asked face as in the substitute, and the font keeps the asked name.
TEST(GdiText, MissingFacesTakeTheirMetricCompatibleSubstitutes)
{
    const struct
    {
        const char16_t* face;
        const char16_t* substitute;
    } cases[] = {
        {u"Arial", u"Liberation Sans"},
        {u"Times New Roman", u"Liberation Serif"},
        {u"Courier New", u"Liberation Mono"},
    };
    auto width = [](const char16_t* face) {
        LOGFONTW lf{};
        lf.lfHeight = -40;
        std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * 2);
        HFONT font = CreateFontIndirectW(&lf);
        Surface s(1, 1);
        HGDIOBJ old = SelectObject(s.dc, font);
        SIZE size{};
        GetTextExtentPoint32W(s.dc, u"Findbuch Wilhelmshaven", 22, &size);
        LOGFONTW back{};
        GetObjectW(font, sizeof back, &back);
        EXPECT_EQ(std::u16string(back.lfFaceName), std::u16string(face));
        SelectObject(s.dc, old);
        DeleteObject(font);
        return size.cx;
    };
    const int sans = width(u"Liberation Sans"), mono = width(u"Liberation Mono");
    EXPECT_NE(sans, mono);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::u16string(c.face).size());
        EXPECT_EQ(width(c.face), width(c.substitute));
    }
}

// Broken lines are drawn one line height apart, each placed on its own as DT_CENTER
// asks; a word longer than the line stays whole on its line.
TEST(GdiText, WordBreakDrawsLineByLine)
{
    TextSurface probe;
    TEXTMETRICW tm{};
    GetTextMetricsW(probe.dc, &tm);
    const int W = probe.Extent(u"aa bb").cx - 1; // too narrow for both words
    const struct
    {
        UINT flags;
        const char16_t* text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {DT_LEFT, u"aa bb", {u"aa", u"bb"}},
        {DT_CENTER, u"aa bbbb", {u"aa", u"bbbb"}},
        {DT_LEFT, u"Wilhelmshaven aa", {u"Wilhelmshaven", u"aa"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back().size());
        TextSurface drawn(160, 60), expected(160, 60);
        RECT r{0, 0, W, 60};
        EXPECT_EQ(DrawTextExW(drawn.dc, c.text, -1, &r, c.flags | DT_WORDBREAK | DT_NOCLIP, nullptr),
                  int(c.lines.size()) * tm.tmHeight);
        SetBkMode(expected.dc, TRANSPARENT);
        int y = 0;
        for (const std::u16string& line : c.lines) {
            const int cx = expected.Extent(line.c_str()).cx;
            const int x = c.flags == DT_CENTER ? (W - cx) / 2 : 0;
            TextOutW(expected.dc, x, y, line.c_str(), int(line.size()));
            y += tm.tmHeight;
        }
        EXPECT_EQ(drawn.Pixels(), expected.Pixels());
    }
}

namespace {

// What EnumFontFamiliesExW reported, entry by entry.
struct FontEntry
{
    std::u16string face;
    std::u16string full;
    std::u16string style;
    std::u16string script;
    BYTE charSet;
    LONG weight;
    DWORD type;
    DWORD ntmFlags;
    LONG tmHeight;
};

int CollectFont(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM lParam)
{
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXW*>(tm);
    reinterpret_cast<std::vector<FontEntry>*>(lParam)->push_back(
        FontEntry{lf->lfFaceName, elf->elfFullName, elf->elfStyle, elf->elfScript, lf->lfCharSet,
                  lf->lfWeight, type, ntm->ntmTm.ntmFlags, tm->tmHeight});
    return 1;
}

std::vector<FontEntry> Fonts(const char16_t* face, BYTE charSet = DEFAULT_CHARSET, int* answer = nullptr)
{
    LOGFONTW lf{};
    lf.lfCharSet = charSet;
    std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face));
    std::vector<FontEntry> out;
    const int r = EnumFontFamiliesExW(nullptr, &lf, CollectFont, LPARAM(&out), 0);
    if (answer)
        *answer = r;
    return out;
}

std::u16string Folded(std::u16string s)
{
    for (char16_t& c : s)
        c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return s;
}

} // namespace

TEST(GdiFonts, EveryFamilyOnceForEachCharacterSetItCovers)
{
    const auto entries = Fonts(u"");
    std::vector<std::u16string> western;
    for (const FontEntry& e : entries) {
        SCOPED_TRACE(std::string(e.face.begin(), e.face.end()));
        EXPECT_EQ(e.type, TRUETYPE_FONTTYPE); // every face the tests install is an outline font
        EXPECT_EQ(e.full, e.face);            // the regular style: the family's name alone
        EXPECT_GT(e.tmHeight, 0);
        if (e.charSet == ANSI_CHARSET) {
            western.push_back(e.face);
            EXPECT_EQ(e.script, u"Western");
        }
    }
    // The families the tests install, each once, in the order of their names; the
    // fontconfig aliases are no families.
    for (const char16_t* family : {u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif", u"Liberation Mono",
                                   u"Liberation Sans", u"Liberation Serif"})
        EXPECT_EQ(std::count(western.begin(), western.end(), family), 1) << std::string(family, family + 5);
    for (const char16_t* alias : {u"Sans Serif", u"Serif", u"Monospace"})
        EXPECT_EQ(std::count(western.begin(), western.end(), alias), 0);
    EXPECT_TRUE(
        std::is_sorted(western.begin(), western.end(), [](const std::u16string& a, const std::u16string& b) {
            return Folded(a) < Folded(b);
        }));
    // Liberation Sans covers the four code pages: its entries come in the order of the character sets.
    std::vector<int> sets;
    for (const FontEntry& e : entries)
        if (e.face == u"Liberation Sans")
            sets.push_back(e.charSet);
    EXPECT_EQ(sets, (std::vector<int>{ANSI_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET}));
}

TEST(GdiFonts, AFaceNameReportsTheStylesOfThatFamily)
{
    const auto entries = Fonts(u"dejavu sans");
    ASSERT_FALSE(entries.empty());
    std::set<std::u16string> full;
    for (const FontEntry& e : entries) {
        EXPECT_EQ(e.face, u"DejaVu Sans");
        full.insert(e.full);
        if (e.full == u"DejaVu Sans Bold") {
            EXPECT_EQ(e.weight, FW_BOLD);
            EXPECT_TRUE(e.ntmFlags & NTM_BOLD);
        }
        if (e.full == u"DejaVu Sans") {
            EXPECT_TRUE(e.ntmFlags & NTM_REGULAR);
        }
    }
    EXPECT_EQ(full.count(u"DejaVu Sans"), 1u);
    EXPECT_EQ(full.count(u"DejaVu Sans Bold"), 1u);
    // The regular style comes first.
    EXPECT_EQ(entries.front().full, u"DejaVu Sans");

    // A character set keeps to itself.
    const auto cyrillic = Fonts(u"DejaVu Sans", RUSSIAN_CHARSET);
    ASSERT_FALSE(cyrillic.empty());
    for (const FontEntry& e : cyrillic) {
        EXPECT_EQ(e.charSet, RUSSIAN_CHARSET);
        EXPECT_EQ(e.script, u"Cyrillic");
    }
    EXPECT_EQ(cyrillic.size() * 4, entries.size()); // DejaVu Sans covers all four

    int answer = -1;
    EXPECT_TRUE(Fonts(u"No Such Face", DEFAULT_CHARSET, &answer).empty());
    EXPECT_EQ(answer, 1); // nothing reported
    // A face name filling its whole field, without a terminator, is read to the field's end.
    LOGFONTW unterminated{};
    unterminated.lfCharSet = DEFAULT_CHARSET;
    std::fill(std::begin(unterminated.lfFaceName), std::end(unterminated.lfFaceName), u'x');
    std::vector<FontEntry> none;
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, &unterminated, CollectFont, LPARAM(&none), 0), 1);
    EXPECT_TRUE(none.empty());
}

TEST(GdiFonts, TheCallbacksAnswerEndsTheEnumerationAndIsAnswered)
{
    struct Calls
    {
        int calls = 0;
        int answer = 0;
    };
    const auto proc = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM lParam) {
        auto* c = reinterpret_cast<Calls*>(lParam);
        ++c->calls;
        return c->answer;
    };
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    Calls stop{0, 0};
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, &lf, proc, LPARAM(&stop), 0), 0);
    EXPECT_EQ(stop.calls, 1);
    Calls seven{0, 7};
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, &lf, proc, LPARAM(&seven), 0), 7);
    EXPECT_GT(seven.calls, 1);

    SetLastError(0);
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, &lf, nullptr, 0, 0), 0);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    EXPECT_EQ(EnumFontFamiliesExW(nullptr, nullptr, proc, LPARAM(&seven), 0), 0);
    EXPECT_EQ(GetLastError(), 87u);
}
