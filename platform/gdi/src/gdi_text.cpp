// Fonts through Qt's font engine, and text: metrics, extents, TextOut,
// ExtTextOut and DrawTextEx. Glyphs are drawn without anti-aliasing in the text
// colour only.
#include "gdi_internal.h"

#include "platform/codepage.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform::gdi {

// Maps Windows fonts and text calls onto Qt. Prepare turns a LOGFONTW into a QFont with metrics on
// first use, CurrentFont hands it over ready, Advance and Measure work out widths, and DrawGlyphs
// paints into the context's bitmap. ExtTextOutW and DrawTextExW may narrow the context's clip
// while drawing and put it back before they return. The last part lists font families to a
// callback, with entries measured by the same Prepare and FillMetrics as drawn text. Qt's fonts
// need an application object, so EnsureGuiApplication has to run before they are used.
void EnsureGuiApplication()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A program that already made its application keeps it, since Qt allows only one at a
        // time.
        if (!QCoreApplication::instance()) {
            // Static because QGuiApplication refers to argc and argv for as long as it lives.
            static int argc = 3;
            static char name[] = "kelmar", option[] = "-platform", platform[] = "offscreen";
            static char* argv[] = {name, option, platform, nullptr};
            new QGuiApplication(argc, argv); // lives as long as the process
        }
        // Metric-compatible faces for the Windows core fonts.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    });
}

namespace {

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

FontObj& Prepare(FontObj& f)
{
    if (f.qfont)
        return f;
    EnsureGuiApplication();
    auto font = std::make_unique<QFont>();
    std::u16string face(f.log.lfFaceName, Utf16Length(f.log.lfFaceName) < std::size_t(LF_FACESIZE)
                                              ? Utf16Length(f.log.lfFaceName)
                                              : std::size_t(LF_FACESIZE));
    font->setFamily(face.empty() ? QStringLiteral("DejaVu Sans") : ToQString(face));
    font->setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    font->setHintingPreference(QFont::PreferFullHinting);
    // With kerning on, the distance between two letters would depend on the pair.
    font->setKerning(false);
    // 0 means no preference and becomes FW_NORMAL; other weights are held to 100..900.
    LONG weight = f.log.lfWeight == 0 ? FW_NORMAL : std::clamp<LONG>(f.log.lfWeight, 100, 900);
    font->setWeight(QFont::Weight(weight));
    font->setItalic(f.log.lfItalic != 0);
    font->setUnderline(f.log.lfUnderline != 0);
    font->setStrikeOut(f.log.lfStrikeOut != 0);
    LONG h = f.log.lfHeight;
    // A negative height is the em height and goes straight to the pixel size: -12 gives 12 pixels.
    if (h < 0) {
        font->setPixelSize(int(-h));
    } else {
        // A cell height: the size whose ascent and descent add up to it.
        font->setPixelSize(100);
        QFontMetrics probe(*font);
        // The cell grows roughly in line with the pixel size, so a probe at 100 pixels gives the
        // ratio. If the probe's cell is 117, a height of 16 gives (1600 + 58) / 117, cut to 14
        // pixels. A height of 0 asks for the default, taken as a cell of 16.
        int cell = probe.ascent() + probe.descent();
        int target = h == 0 ? 16 : int(h);
        font->setPixelSize(std::max(1, int((target * 100 + cell / 2) / std::max(cell, 1))));
    }
    f.metrics = std::make_unique<QFontMetrics>(*font);
    f.qfont = std::move(font);
    return f;
}

// Falls back to SYSTEM_FONT when the context's font handle finds nothing. The shared pointer keeps
// the font alive while the caller draws, and Prepare has run, so the metrics can be used at once.
std::shared_ptr<FontObj> CurrentFont(const DcObj& dc)
{
    auto o = FindQuiet(dc.state.font);
    if (!o)
        o = FindQuiet(GetStockObject(SYSTEM_FONT));
    auto f = std::static_pointer_cast<FontObj>(o);
    Prepare(*f);
    return f;
}

// A font's text metrics, as GetTextMetricsW answers them.
void FillMetrics(FontObj& f, TEXTMETRICW& tm)
{
    Prepare(f);
    const QFontMetrics& m = *f.metrics;
    tm = TEXTMETRICW{};
    tm.tmAscent = m.ascent();
    tm.tmDescent = m.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // What the cell has beyond the em height: a cell of 18 at pixel size 16 gives 2.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.qfont->pixelSize());
    tm.tmExternalLeading = std::max(0, m.leading());
    tm.tmAveCharWidth = m.averageCharWidth();
    tm.tmMaxCharWidth = m.maxWidth();
    tm.tmWeight = f.log.lfWeight == 0 ? FW_NORMAL : f.log.lfWeight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = u' ';
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = u'?';
    tm.tmBreakChar = u' ';
    tm.tmItalic = f.log.lfItalic;
    tm.tmUnderlined = f.log.lfUnderline;
    tm.tmStruckOut = f.log.lfStrikeOut;
    // TrueType, vector, and the "variable pitch" bit Windows sets for proportional faces.
    tm.tmPitchAndFamily = BYTE(0x04 | 0x02 | (QFontInfo(*f.qfont).fixedPitch() ? 0 : 0x01));
    tm.tmCharSet = f.log.lfCharSet;
}

// Remembers the last text of the font: a line is measured, then drawn.
int Advance(FontObj& f, std::u16string_view text)
{
    if (text.empty())
        return 0;
    // The same text again skips Qt's measuring. One entry is kept per font, and Prepare must have
    // run, since f.metrics is used unchecked.
    if (text != f.lastText) {
        f.lastAdvance = f.metrics->horizontalAdvance(ToQString(text));
        f.lastText = text;
    }
    return f.lastAdvance;
}

// The advance of the text, or the sum of the given advances.
int TextWidth(FontObj& f, std::u16string_view text, const int* dx)
{
    if (!dx)
        return Advance(f, text);
    int width = 0;
    // dx must hold one advance for each UTF-16 unit of the text, so a surrogate pair takes two.
    for (std::size_t i = 0; i < text.size(); ++i)
        width += dx[i];
    return width;
}

// Draws the glyphs with their cell's top-left corner at the device point; `width`
// is the text's (TextWidth).
void DrawGlyphs(Target& t, const FontObj& f, int x, int y, std::u16string_view text, const int* dx, int width)
{
    if (!t.bitmap || text.empty())
        return;
    const QFontMetrics& m = *f.metrics;
    const int height = m.ascent() + m.descent();
    const int pad = height; // room for overhanging glyphs (italics) on either side
    // Qt draws the glyphs straight into the surface, clipped to its visible parts;
    // without anti-aliasing every pixel it touches takes the pen's colour exactly.
    QRegion clip;
    // Visible is given context coordinates, but its results are used below as rows and columns of
    // the bitmap, so the origin isn't added to them again.
    for (const RECT& v : t.Visible({x - pad, y, x + width + pad, y + height}))
        clip += QRect(v.left, v.top, v.right - v.left, v.bottom - v.top);
    if (clip.isEmpty())
        return;
    // Convert gives the colour in the surface's layout, with red in bits 16 to 23, as the pen
    // unpacks it below.
    const std::uint32_t colour = t.Convert(t.dc->state.text);
    {
        // The inner scope ends the painter before the code below reads and changes the pixels
        // directly.
        QPainter painter(&t.bitmap->image);
        painter.setClipRegion(clip);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setFont(*f.qfont);
        painter.setPen(QColor(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)));
        // Qt places text by its baseline while y is the top of the cell, hence the ascent.
        const int sx = x + t.origin.x, baseline = y + t.origin.y + m.ascent();
        // Given advances place each unit at the sum of those before it, so the text is drawn one
        // unit at a time. Without them Qt lays out the whole run.
        if (dx) {
            int pos = sx;
            for (std::size_t i = 0; i < text.size(); ++i) {
                painter.drawText(QPoint(pos, baseline), ToQString(text.substr(i, 1)));
                pos += dx[i];
            }
        } else {
            painter.drawText(QPoint(sx, baseline), ToQString(text));
        }
    }
    t.base = t.bitmap->image.bits(); // in case painting detached a shared buffer
    // Qt sets the fourth byte of what it drew; the surfaces keep it 0.
    for (const QRect& r : clip) {
        // Bounds in locals: the loop then runs over the row alone and vectorises.
        const int left = r.left(), n = r.width(), top = r.top(), bottom = r.bottom();
        // The bottom of a QRect is the last row inside it, hence the <=, unlike the bottom of a
        // RECT.
        for (int yy = top; yy <= bottom; ++yy) {
            std::uint32_t* row = t.Row(yy) + left;
            for (int i = 0; i < n; ++i)
                row[i] &= 0xFFFFFF;
        }
    }
}

// Narrows the device context's clip to a device rectangle (the caller restores it).
void ClipTo(Target& t, RECT device)
{
    DcState& s = t.dc->state;
    // No clip means the whole surface. Its top-left corner in context coordinates is the negated
    // origin, and 1 << 30 stands for an edge beyond reach.
    Region current = s.clip ? *s.clip : RectRegion({-t.origin.x, -t.origin.y, 1 << 30, 1 << 30});
    s.clip = Combine(current, RectRegion(device), RGN_AND);
}

void FillBackground(Target& t, RECT device)
{
    // The brush exists only for this fill and is never given a handle, so there is none to delete.
    auto brush = NewSolidBrush(t.dc->state.bk);
    FillDevice(t, device, brush.get(), 0xF0);
}

} // namespace

} // namespace platform::gdi

namespace platform {
using namespace gdi;

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font) {
        SetLastError(87);
        return nullptr;
    }
    // Only the description is stored here. Prepare builds the Qt font on first use, so a face that
    // isn't installed doesn't make the call fail.
    auto f = std::make_shared<FontObj>();
    f->log = *font;
    // The last place is forced to zero because Prepare finds the name's length by its terminator.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(Insert(f));
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm)
{
    auto dc = FindDc(hdc);
    if (!dc || !tm)
        return 0;
    FillMetrics(*CurrentFont(*dc), *tm);
    return 1;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size)
{
    auto dc = FindDc(hdc);
    if (!dc || !size || count < 0 || (!text && count > 0)) {
        // Error 87 is for bad arguments; it isn't set here for a context that wasn't found.
        if (dc)
            SetLastError(87);
        return 0;
    }
    auto f = CurrentFont(*dc);
    size->cx = count ? Advance(*f, std::u16string_view(text, std::size_t(count))) : 0;
    // The height is the font's full cell whatever the text, even for a count of 0.
    size->cy = f->metrics->ascent() + f->metrics->descent();
    return 1;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size)
{
    if (count < 0 || (!text && count > 0)) {
        SetLastError(87);
        return 0;
    }
    // The bytes are read as code page 1252, and the wide function gets the length after decoding.
    std::u16string wide = count ? Decode(1252, std::string_view(text, std::size_t(count))) : std::u16string();
    return GetTextExtentPoint32W(hdc, wide.c_str(), int(wide.size()), size);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* r, const char16_t* text, UINT count,
                 const int* dx)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    // Null text with a count of 0 is allowed, which lets a caller fill a rectangle without drawing
    // text.
    if (!text && count > 0) {
        SetLastError(87);
        return 0;
    }
    auto f = CurrentFont(*dc);
    std::u16string_view view(text ? text : u"", count);
    Target t(dc);
    POINT p = ToDevice(dc->state, x, y);
    // The clip is narrowed on the context itself, so a copy is kept and put back at the end. A
    // return added in between would leave the context clipped.
    std::optional<Region> savedClip = dc->state.clip;
    RECT device{};
    if (r) {
        POINT a = ToDevice(dc->state, r->left, r->top), b = ToDevice(dc->state, r->right, r->bottom);
        device = {a.x, a.y, b.x, b.y};
    }
    // Filled before ETO_CLIPPED narrows the clip. The cell background and the glyphs come after it
    // and are cut to the rectangle.
    if (r && (options & ETO_OPAQUE))
        FillBackground(t, device);
    if (r && (options & ETO_CLIPPED)) {
        ClipTo(t, device);
    }
    const int width = TextWidth(*f, view, dx);
    // OPAQUE mode fills the text's own cell, unless ETO_OPAQUE has already filled the rectangle in
    // the same colour.
    if (dc->state.bkMode == OPAQUE && !(r && (options & ETO_OPAQUE)))
        FillBackground(t, {p.x, p.y, p.x + width, p.y + f->metrics->ascent() + f->metrics->descent()});
    DrawGlyphs(t, *f, p.x, p.y, view, dx, width);
    dc->state.clip = savedClip;
    return 1;
}

BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count)
{
    // A negative count would turn into a huge unsigned one in the call below.
    if (count < 0) {
        SetLastError(87);
        return 0;
    }
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count)
{
    if (count < 0 || (!text && count > 0)) {
        SetLastError(87);
        return 0;
    }
    std::u16string wide = count ? Decode(1252, std::string_view(text, std::size_t(count))) : std::u16string();
    return TextOutW(hdc, x, y, wide.c_str(), int(wide.size()));
}

namespace {

// One line of output with its prefix marks already taken out. underline counts within text, not
// within the caller's string, so code that cuts the text has to shift it or reset it to -1.
struct TextLine
{
    std::u16string text;
    int underline = -1; // the index of the character a single "&" marks
    int width = 0;      // measured once the lines are final
};

// Widths with tab stops every `tabWidth` pixels from the line's start (0: tabs measured as glyphs).
int Measure(FontObj& f, std::u16string_view s, int tabWidth)
{
    if (!tabWidth)
        return Advance(f, s);
    int x = 0;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is measured the same way as those before a
    // tab.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != u'\t')
            continue;
        x += Advance(f, s.substr(start, i - start));
        // Goes to the next stop strictly beyond x: with stops every 40 pixels, 39 goes to 40 and
        // 40 goes to 80.
        if (i < s.size())
            x = (x / tabWidth + 1) * tabWidth;
        start = i + 1;
    }
    return x;
}

// "&File" gives "File" with underline 0, and "A&&B" gives "A&B" without one. When several
// characters are marked, the last one wins.
TextLine StripPrefix(std::u16string_view s)
{
    TextLine line;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != u'&')
                line.underline = int(line.text.size());
        } else if (s[i] == u'&') {
            continue; // a trailing "&" draws nothing
        }
        line.text.push_back(s[i]);
    }
    return line;
}

// Breaks at blanks so that each line fits `width`; a word longer than the line stays whole.
std::vector<TextLine> WordBreak(FontObj& f, const TextLine& in, int width, int tabWidth)
{
    std::vector<TextLine> out;
    const std::u16string& s = in.text;
    std::size_t start = 0;
    while (start < s.size()) {
        // end is where the search for the next blank begins, and lastFit is the end of the longest
        // piece that fits. With room for seven letters of equal width, "one two three" is tried up
        // to 3, 7 and 13, keeps 7, and gives the lines "one two" and "three".
        std::size_t end = start, lastFit = std::u16string::npos;
        while (end <= s.size()) {
            std::size_t next = s.find(u' ', end);
            if (next == std::u16string::npos)
                next = s.size();
            // The first word is accepted even when it is too wide; otherwise the outer loop would
            // have no end to cut at.
            if (Measure(f, std::u16string_view(s).substr(start, next - start), tabWidth) <= width ||
                lastFit == std::u16string::npos)
                lastFit = next;
            else
                break;
            if (next == s.size())
                break;
            end = next + 1;
        }
        TextLine line;
        line.text = s.substr(start, lastFit - start);
        // The mark goes to the line that holds its character and is counted from that line's
        // start: index 8 becomes 0 in a line that begins at 8.
        if (in.underline >= int(start) && in.underline < int(lastFit))
            line.underline = in.underline - int(start);
        out.push_back(std::move(line));
        start = lastFit;
        // Blanks at the break belong to neither line. Skipping them also moves the loop on when
        // lastFit equals start, which happens when the text begins with a blank and the first word
        // doesn't fit after it.
        while (start < s.size() && s[start] == u' ')
            ++start;
    }
    // Empty text never enters the loop, but it still has to take up a line's height.
    if (out.empty())
        out.push_back(in);
    return out;
}

// Drops characters from the end until the rest fits together with the dots. When even the dots are
// too wide, they remain alone.
void Ellipsize(FontObj& f, TextLine& line, int width, int tabWidth)
{
    if (Measure(f, line.text, tabWidth) <= width)
        return;
    std::u16string prefix = line.text;
    while (!prefix.empty() && Measure(f, prefix + u"...", tabWidth) > width)
        prefix.pop_back();
    line.text = prefix + u"...";
    // The marked character has been cut off, and its index would now point at the dots or past
    // them.
    if (line.underline >= int(prefix.size()))
        line.underline = -1;
}

void PathEllipsize(FontObj& f, TextLine& line, int width, int tabWidth)
{
    // s refers to line.text itself, so it changes as soon as that is assigned. tail is therefore a
    // copy.
    const std::u16string& s = line.text;
    if (Measure(f, s, tabWidth) <= width)
        return;
    const std::size_t slash = s.rfind(u'\\');
    std::u16string result;
    if (slash != std::u16string::npos) {
        const std::u16string tail = s.substr(slash);
        // Shortens the part before the last backslash from its right end and keeps the last part
        // whole: "C:\dir\file" is tried as "C:\dir...\file", then "C:\di...\file", down to
        // "...\file". The test n-- > 0 lets the body see n = 0 although n is unsigned.
        for (std::size_t n = slash + 1; n-- > 0;) {
            std::u16string candidate = s.substr(0, n) + u"..." + tail;
            if (Measure(f, candidate, tabWidth) <= width) {
                result = std::move(candidate);
                break;
            }
        }
        if (result.empty()) {
            // Not even "..." and the last part fit: that part is cut at its end.
            line.text = tail;
            line.underline = -1;
            Ellipsize(f, line, width, tabWidth);
            return;
        }
    } else {
        for (std::size_t n = 0; n <= s.size(); ++n) {
            std::u16string candidate = u"..." + s.substr(n);
            if (Measure(f, candidate, tabWidth) <= width) {
                result = std::move(candidate);
                break;
            }
        }
    }
    line.text = std::move(result);
    line.underline = -1; // the underlined letter may have gone; a shortened label shows none
}

} // namespace

// Works in stages: splits the text into lines, takes out prefixes, breaks at words, shortens with
// dots and measures. Then it either writes the size into r for DT_CALCRECT or draws. After
// drawing, the result is the distance from r->top to the bottom of the last line, so it includes
// the offset of a centred or bottom-aligned line.
int DrawTextExW(HDC hdc, const char16_t* text, int count, RECT* r, UINT format, DRAWTEXTPARAMS* params)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (!r || (!text && count != 0)) {
        SetLastError(87);
        return 0;
    }
    // A negative count means that the text ends with a zero. Null text gets this far only with a
    // count of 0, so Utf16Length isn't handed null.
    std::u16string_view all(text ? text : u"", count < 0 ? Utf16Length(text) : std::size_t(count));
    if (params)
        params->uiLengthDrawn = UINT(all.size());
    if (all.empty()) {
        if (format & DT_CALCRECT) {
            r->right = r->left;
            r->bottom = r->top;
        }
        return 0;
    }
    auto f = CurrentFont(*dc);
    const QFontMetrics& m = *f->metrics;
    const int lineHeight = m.ascent() + m.descent();
    const int tabWidth =
        (format & DT_EXPANDTABS)
            ? 8 * (params && params->iTabLength > 0 ? params->iTabLength : 1) * m.averageCharWidth()
            : 0;
    const int width = r->right - r->left;
    const bool single = format & DT_SINGLELINE;

    // The lines as written.
    std::vector<std::u16string> raw;
    // Line breaks are removed and not replaced by blanks: "a", a line feed and "b" become "ab".
    if (single) {
        std::u16string s;
        for (char16_t c : all)
            if (c != u'\r' && c != u'\n')
                s.push_back(c);
        raw.push_back(std::move(s));
    } else {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != u'\r' && all[i] != u'\n')
                continue;
            raw.emplace_back(all.substr(start, i - start));
            // A carriage return followed by a line feed is one break; either of them alone is a
            // break as well.
            if (i + 1 < all.size() && all[i] == u'\r' && all[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        // A break at the very end adds no line, so "a" with a line feed is one line. Empty lines
        // in the middle stay.
        if (raw.size() > 1 && raw.back().empty())
            raw.pop_back();
    }
    std::vector<TextLine> lines;
    for (const std::u16string& s : raw) {
        // Prefix marks have to go before breaking and measuring, since a removed "&" takes up no
        // room.
        TextLine line = (format & DT_NOPREFIX) ? TextLine{s, -1} : StripPrefix(s);
        // DT_HIDEPREFIX still takes the "&" out of the text and drops only the underline.
        if (format & DT_HIDEPREFIX)
            line.underline = -1;
        if ((format & DT_WORDBREAK) && !single) {
            for (TextLine& l : WordBreak(*f, line, width, tabWidth))
                lines.push_back(std::move(l));
        } else {
            lines.push_back(std::move(line));
        }
    }
    if (format & DT_PATH_ELLIPSIS)
        for (TextLine& l : lines)
            PathEllipsize(*f, l, width, tabWidth);
    // Runs after the path form; a line that one has already made fit comes through unchanged.
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (TextLine& l : lines)
            Ellipsize(*f, l, width, tabWidth);

    int widest = 0;
    for (TextLine& l : lines) {
        // Taken after the last change to the text, because alignment, background and drawing below
        // rely on l.width.
        l.width = Measure(*f, l.text, tabWidth);
        widest = std::max(widest, l.width);
    }
    const int total = lineHeight * int(lines.size());
    // Only the right and bottom edges of r move, and nothing is drawn.
    if (format & DT_CALCRECT) {
        r->right = r->left + widest;
        r->bottom = r->top + total;
        return total;
    }

    int y = r->top;
    // Vertical alignment applies to DT_SINGLELINE only. A line of 18 in a rectangle 30 high starts
    // 6 below its top.
    if (single && (format & DT_VCENTER))
        y = r->top + (r->bottom - r->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = r->bottom - lineHeight;

    Target t(dc);
    std::optional<Region> savedClip = dc->state.clip;
    POINT a = ToDevice(dc->state, r->left, r->top), b = ToDevice(dc->state, r->right, r->bottom);
    if (!(format & DT_NOCLIP)) {
        ClipTo(t, {a.x, a.y, b.x, b.y});
    }
    const std::uint32_t ink = t.Convert(dc->state.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& l = lines[i];
        const int lw = l.width;
        // x and y stay in the units of r until ToDevice below. DT_CENTER wins when DT_RIGHT is set
        // too.
        int x = (format & DT_CENTER)  ? r->left + (width - lw) / 2
                : (format & DT_RIGHT) ? r->right - lw
                                      : r->left;
        POINT p = ToDevice(dc->state, x, y + lineHeight * int(i));
        if (dc->state.bkMode == OPAQUE)
            FillBackground(t, {p.x, p.y, p.x + lw, p.y + lineHeight});
        // Tabs: each run of text at its stop.
        std::size_t start = 0;
        for (std::size_t k = 0; k <= l.text.size(); ++k) {
            if (k < l.text.size() && !(tabWidth && l.text[k] == u'\t'))
                continue;
            std::u16string_view run = std::u16string_view(l.text).substr(start, k - start);
            // A line without expanded tabs is a single run, whose width is already known and
            // needn't be measured again.
            const bool whole = start == 0 && k == l.text.size();
            // The text before start includes the tab itself, so its width ends exactly at the stop
            // where this run begins.
            int offset = start == 0 ? 0 : Measure(*f, std::u16string_view(l.text).substr(0, start), tabWidth);
            DrawGlyphs(t, *f, p.x + offset, p.y, run, nullptr, whole ? lw : Advance(*f, run));
            start = k + 1;
        }
        if (l.underline >= 0) {
            // The underline runs from the width before the marked character to the width after it.
            int x0 = Measure(*f, std::u16string_view(l.text).substr(0, std::size_t(l.underline)), tabWidth);
            int x1 =
                Measure(*f, std::u16string_view(l.text).substr(0, std::size_t(l.underline) + 1), tabWidth);
            // Held to the last row of the line's cell, so that a font with little descent doesn't
            // put the underline into the next line.
            int uy = p.y + std::min(m.ascent() + 1, lineHeight - 1);
            // These pixels bypass the painter and its clip, so visibility is tested for each one.
            for (int ux = p.x + x0; ux < p.x + x1; ++ux)
                if (t.VisiblePoint(ux, uy))
                    t.Row(uy + t.origin.y)[ux + t.origin.x] = ink;
        }
    }
    dc->state.clip = savedClip;
    return (y - r->top) + total;
}

} // namespace platform

// --- Font families ---------------------------------------------------------------------

namespace platform::gdi {

namespace {

constexpr int kEnumCellHeight = 16; // the cell height an outline font's entry is measured at

// The character sets an entry is reported in, with the code page whose letters a
// family must hold to cover it.
struct CharSet
{
    BYTE charSet;
    std::uint32_t codePage;
    DWORD csb; // its bit in FONTSIGNATURE.fsCsb[0]
    const char16_t* script;
};
constexpr CharSet kCharSets[] = {
    {ANSI_CHARSET, 1252, 0x1, u"Western"},
    {EASTEUROPE_CHARSET, 1250, 0x2, u"Central European"},
    {RUSSIAN_CHARSET, 1251, 0x4, u"Cyrillic"},
    {GREEK_CHARSET, 1253, 0x8, u"Greek"},
};

// The letters of a code page's upper half, which a font covering it draws.
const std::u16string& Letters(std::uint32_t codePage)
{
    static std::mutex mutex;
    static std::vector<std::pair<std::uint32_t, std::u16string>> cache;
    // Covers the search and the insertion, so a code page's letters are worked out once even when
    // threads ask together.
    std::lock_guard lock(mutex);
    for (const auto& [cp, letters] : cache)
        if (cp == codePage)
            return letters;
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.push_back(char(b));
    std::u16string letters;
    // Signs and other non-letters are left out, so a family that lacks some of them can still
    // count as covering the set.
    for (const char16_t c : Decode(codePage, high))
        if (QChar(c).isLetter())
            letters.push_back(c);
    cache.emplace_back(codePage, std::move(letters));
    return cache.back().second;
}

// The character sets of kCharSets whose letters the family's regular face holds.
DWORD Coverage(const QString& family)
{
    QFont font(family);
    font.setPixelSize(kEnumCellHeight);
    // A raw font answers for its own glyphs, without the fallback to other families that normal
    // text drawing has.
    const QRawFont raw = QRawFont::fromFont(font);
    DWORD covered = 0;
    for (const CharSet& set : kCharSets) {
        const std::u16string& letters = Letters(set.codePage);
        // A single missing letter leaves the whole character set out.
        if (std::all_of(letters.begin(), letters.end(),
                        [&](char16_t c) { return raw.supportsCharacter(QChar(c)); }))
            covered |= set.csb;
    }
    return covered;
}

// The families a font can be made of: a name fontconfig resolves to another family
// is an alias of it.
std::vector<QString> Families()
{
    std::vector<QString> out;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        // Without this test an alias would list the same fonts again under a second name.
        if (QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) == 0)
            out.push_back(family);
    }
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

// regular marks the style that stands for the whole family. Styles sorts it to the front, and
// EnumFontFamiliesExW depends on that when it keeps only the first.
struct Style
{
    QString name;
    int weight;
    bool italic;
    bool regular;
};

// A family's styles, the regular one (the one drawn for the family at FW_NORMAL)
// first, then by weight, slant and name.
std::vector<Style> Styles(const QString& family)
{
    // Asks Qt which style it picks for the plain family; the entry of that name below is the
    // regular one.
    QFont plain(family);
    plain.setWeight(QFont::Normal);
    plain.setStyle(QFont::StyleNormal);
    const QString regular = QFontInfo(plain).styleName();
    std::vector<Style> out;
    for (const QString& name : QFontDatabase::styles(family)) {
        const QFont f = QFontDatabase::font(family, name, kEnumCellHeight);
        out.push_back(Style{name, f.weight(), f.style() != QFont::StyleNormal, name == regular});
    }
    if (!std::any_of(out.begin(), out.end(), [](const Style& s) { return s.regular; })) {
        // No style of that name: the first upright one of normal weight stands for it.
        for (Style& s : out) {
            if (s.weight == QFont::Normal && !s.italic) {
                s.regular = true;
                break;
            }
        }
    }
    std::sort(out.begin(), out.end(), [](const Style& a, const Style& b) {
        if (a.regular != b.regular)
            return a.regular;
        if (a.weight != b.weight)
            return a.weight < b.weight;
        if (a.italic != b.italic)
            return !a.italic;
        return a.name < b.name;
    });
    return out;
}

// Copies at most size - 1 units and then writes the zero, so size must be at least 1. A name of 40
// units in a field of 32 keeps its first 31.
void CopyName(char16_t* to, std::size_t size, const QString& name)
{
    const std::size_t n = std::min<std::size_t>(std::size_t(name.size()), size - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), n, to);
    to[n] = 0;
}

void CopyName(char16_t* to, std::size_t size, std::u16string_view name)
{
    const std::size_t n = std::min(name.size(), size - 1);
    std::copy_n(name.data(), n, to);
    to[n] = 0;
}

// One entry: the family in a style and a character set, at a cell height.
struct Entry
{
    ENUMLOGFONTEXW font{};
    NEWTEXTMETRICEXW metrics{};
    DWORD type = TRUETYPE_FONTTYPE;
};

// Writes the description first, then measures a temporary font made from a copy of it. lf refers
// into e, so what is set after that copy, such as the pitch, reaches the entry but not the
// measured font.
Entry MakeEntry(const QString& family, const Style& style, const CharSet& set, DWORD covered, bool outline,
                int cellHeight)
{
    Entry e;
    LOGFONTW& lf = e.font.elfLogFont;
    // Read by Prepare as a cell height when positive and an em height when negative; the sizes of
    // bitmap faces arrive negative.
    lf.lfHeight = cellHeight;
    lf.lfWeight = style.weight;
    lf.lfItalic = style.italic ? 1 : 0;
    lf.lfCharSet = set.charSet;
    lf.lfOutPrecision = outline ? 3 : 1; // OUT_STROKE_PRECIS, OUT_STRING_PRECIS
    lf.lfClipPrecision = 2;              // CLIP_STROKE_PRECIS
    lf.lfQuality = 1;                    // DRAFT_QUALITY
    CopyName(lf.lfFaceName, LF_FACESIZE, family);
    // The regular style goes by the family's name alone, while others add their own, as in "Family
    // Bold".
    CopyName(e.font.elfFullName, LF_FULLFACESIZE, style.regular ? family : family + u' ' + style.name);
    CopyName(e.font.elfStyle, LF_FACESIZE, style.name);
    CopyName(e.font.elfScript, LF_FACESIZE, std::u16string_view(set.script));

    FontObj f;
    f.log = lf;
    Prepare(f);
    FillMetrics(f, e.metrics.ntmTm);
    const bool fixed = QFontInfo(*f.qfont).fixedPitch();
    lf.lfPitchAndFamily = fixed ? FIXED_PITCH : VARIABLE_PITCH;
    NEWTEXTMETRICW& tm = e.metrics.ntmTm;
    // FillMetrics sets the TrueType and vector bits for whatever font it gets, so the byte is
    // written anew for a bitmap face.
    if (!outline)
        tm.tmPitchAndFamily = BYTE(fixed ? 0 : 0x01); // neither TrueType nor vector
    tm.ntmFlags = (style.italic ? NTM_ITALIC : 0) | (style.weight >= QFont::Bold ? NTM_BOLD : 0) |
                  (style.regular ? NTM_REGULAR : 0);
    const QRawFont raw = QRawFont::fromFont(*f.qfont);
    const qreal em = raw.isValid() ? raw.unitsPerEm() : 0;
    // Turns pixels into the font's design units: 2048 units per em at 16 pixels give a scale of
    // 128, and a height of 18 becomes 2304. Without a valid raw font em is 0 and the pixel values
    // stay as they are.
    const qreal scale = raw.isValid() && raw.pixelSize() > 0 ? em / raw.pixelSize() : 1;
    tm.ntmSizeEM = UINT(em);
    tm.ntmCellHeight = UINT(std::lround(tm.tmHeight * scale));
    tm.ntmAvgWidth = UINT(std::lround(tm.tmAveCharWidth * scale));
    // Names all the sets the family covers, not just the one this entry is for.
    e.metrics.ntmFontSig.fsCsb[0] = covered;
    e.type = outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
    return e;
}

} // namespace

} // namespace platform::gdi

namespace platform {

// Calls proc for each matching combination of family, style, character set and height. A 0 from
// the callback stops the listing and becomes the result; otherwise the last callback's answer is
// returned, or 1 when nothing matched. The context and the final argument aren't used.
int EnumFontFamiliesExW(HDC, const LOGFONTW* font, FONTENUMPROCW proc, LPARAM lParam, DWORD)
{
    using namespace gdi;
    if (!font || !proc) {
        SetLastError(87);
        return 0;
    }
    EnsureGuiApplication();
    // A face name that fills its field has no terminator.
    const std::size_t faceLength =
        std::size_t(std::find(font->lfFaceName, font->lfFaceName + LF_FACESIZE, u'\0') - font->lfFaceName);
    const QString face = QString::fromUtf16(font->lfFaceName, qsizetype(faceLength));
    int answer = 1;
    for (const QString& family : Families()) {
        // A named face lists all its styles and heights; an empty name lists every family once per
        // character set, in one style and one height.
        if (!face.isEmpty() && family.compare(face, Qt::CaseInsensitive) != 0)
            continue;
        const DWORD covered = Coverage(family);
        std::vector<Style> styles = Styles(family);
        if (face.isEmpty() && !styles.empty())
            styles.resize(1); // the regular style stands for the family
        for (const Style& style : styles) {
            const bool outline = QFontDatabase::isSmoothlyScalable(family, style.name);
            // A bitmap face is reported at each of its heights.
            std::vector<int> heights;
            if (!outline) {
                // Points become pixels at 96 dots per inch, negative because they are em heights:
                // 9 points give -12.
                for (const int points : QFontDatabase::pointSizes(family, style.name))
                    heights.push_back(-MulDiv(points, 96, 72));
            }
            // resize does two jobs here: it adds the default cell height to an empty list, and for
            // an empty face name it cuts a longer list to its first height.
            if (heights.empty() || face.isEmpty())
                heights.resize(1, kEnumCellHeight);
            for (const CharSet& set : kCharSets) {
                // A set is reported when the family covers it and the caller wants it;
                // DEFAULT_CHARSET wants all of them.
                if (!(covered & set.csb) ||
                    (font->lfCharSet != DEFAULT_CHARSET && font->lfCharSet != set.charSet))
                    continue;
                for (const int height : heights) {
                    const Entry e = MakeEntry(family, style, set, covered, outline, height);
                    // The entry lives for one turn of the loop, so the callback has to copy what
                    // it wants to keep. The pointers lead to the first members of the extended
                    // structures, which lets a callback cast them to the larger types.
                    answer = proc(&e.font.elfLogFont, &e.metrics.ntmTm, e.type, lParam);
                    if (answer == 0)
                        return 0;
                }
            }
        }
    }
    return answer;
}

} // namespace platform
