// What the units of the rich edit share: the document on Qt's text document, the
// character and paragraph formats in Qt's formats with what the control keeps
// beyond them, the RTF reader and writer, and the rendering.
#pragma once

#include "platform/richedit.h"
#include "platform/rtf.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace platform::richedit {

// Character positions: a paragraph end is one character, the CR of the plain text;
// Qt's paragraph separator stands for it in the document. A line break within a
// paragraph is Qt's line separator and reads out as a vertical tab.
inline constexpr char16_t kParagraphEnd = u'\r';
inline constexpr char16_t kLineBreak = u'\v';

// What a character format holds beyond Qt's own properties.
enum CharProperty
{
    kPropOffset = QTextFormat::UserProperty + 1, // twips, up positive
    kPropCharset,                                // BYTE
    kPropAutoLink,                               // a link marked by URL detection
    kPropSize,                                   // twips, exact
};
// What a paragraph format holds in twips beside the pixels Qt lays out with.
enum BlockProperty
{
    kPropStartIndent = QTextFormat::UserProperty + 20,
    kPropRightIndent,
    kPropOffsetIndent,
    kPropTabs, // QList<int> of twips
    kPropSpaceBefore,
    kPropSpaceAfter,
    kPropLineSpacing,
    kPropLineRule,
    kPropNumbering, // WORD, PFN_...
};

// The default character format of a new window: "MS Sans Serif" 8 points in the
// automatic colour.
QTextCharFormat DefaultCharFormat();
// Makes `format` carry the face and the twips size so that Qt draws it, without
// anti-aliasing.
void SetFace(QTextCharFormat& format, const QString& face);
void SetSize(QTextCharFormat& format, int twips);
int SizeOf(const QTextCharFormat& format);
QString FaceOf(const QTextCharFormat& format);

// CHARFORMAT2W: the masked fields onto a format, and a format into the structure
// (mask: all the fields this control keeps).
void ApplyCharFormat(const CHARFORMAT2W& cf, QTextCharFormat& format);
void ReadCharFormat(const QTextCharFormat& format, CHARFORMAT2W& cf);
// The mask bits whose values differ between the two.
DWORD DifferingCharMask(const CHARFORMAT2W& a, const CHARFORMAT2W& b);

// PARAFORMAT2 likewise; the numbering is applied by the caller (it makes lists).
void ApplyParaFormat(const PARAFORMAT2& pf, QTextBlockFormat& format);
void ReadParaFormat(const QTextBlock& block, PARAFORMAT2& pf);
DWORD DifferingParaMask(const PARAFORMAT2& a, const PARAFORMAT2& b);
// Puts the block into a list of the numbering (PFN_...), or out of every list (0).
void SetNumbering(QTextBlock block, WORD numbering);
WORD NumberingOf(const QTextBlock& block);
// A paragraph's indents, spaces and line spacing stay within 22 inches either way,
// whatever a peer or a caller asks: Qt lays out in 26.6 fixed point.
using rtf::kMaxParaMeasure;
inline int ClampParaMeasure(long long twips)
{
    return int(std::clamp<long long>(twips, -kMaxParaMeasure, kMaxParaMeasure));
}
// Pixels as a LONG, saturated at its range (0 for what is no number).
inline LONG SaturatedLong(qreal pixels)
{
    if (!(pixels == pixels))
        return 0;
    const qreal up = std::ceil(pixels);
    if (up >= qreal(std::numeric_limits<LONG>::max()))
        return std::numeric_limits<LONG>::max();
    if (up <= qreal(std::numeric_limits<LONG>::min()))
        return std::numeric_limits<LONG>::min();
    return LONG(up);
}
// Qt's pixels at 96 dots per inch for twips, and back.
inline qreal TwipsToPixels(int twips)
{
    return qreal(twips) / 15.0;
}

// The plain text of [from, to) with CR paragraph ends.
std::u16string PlainText(const QTextDocument& doc, int from, int to);
int TextLength(const QTextDocument& doc); // characters, without the final paragraph end
// Inserts text at the cursor with the format; CR, LF and CR LF each end a paragraph,
// a vertical tab is a line break.
void InsertPlain(QTextCursor& cursor, std::u16string_view text, const QTextCharFormat& format);

// Reads RTF at the cursor (the formats of the text start from `base`). Answers false
// when the text was refused for nesting more than kRtfMaxDepth groups; what was read
// before stays in the document.
bool ReadRtf(QTextCursor& cursor, std::string_view rtf, const QTextCharFormat& base);
// The code page of a font's character set (\fcharset, CHARFORMAT's bCharSet); `ansi`
// for the ANSI and default sets and those without a code page of their own.
using rtf::CodePageOfCharset;
// Writes [from, to) of the document as RTF, 7-bit text.
std::string WriteRtf(const QTextDocument& doc, int from, int to);

// How a rendering draws besides the text.
struct RenderOptions
{
    COLORREF autoColor = 0; // the colour of text in the automatic colour
    bool fill = false;      // fills the rectangle with `background` first
    COLORREF background = 0xFFFFFF;
    int selectionStart = 0; // a selection drawn highlighted when not empty
    int selectionEnd = 0;
    qreal scrollY = 0; // pixels of the document scrolled away above
    qreal left = 0;    // pixels left free at the left edge
};

// Renders the characters [from, to) of the document into `dc` within `pixels`, a
// rectangle of device pixels, laid out at `dpi` dots per inch (1,440 twips per inch)
// as wide as the rectangle; draws nothing when `draw` is false. Answers the first
// character that did not fit (`to` when everything did).
int Render(const QTextDocument& doc, HDC dc, RECT pixels, int dpi, int from, int to, bool draw,
           const RenderOptions& options);
// Draws the document as it is laid out into the rectangle (a window's own drawing).
void Draw(QTextDocument& doc, HDC dc, RECT pixels, const RenderOptions& options);

} // namespace platform::richedit
