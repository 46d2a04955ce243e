// RTF in and out, shared by every control that keeps formatted text.
//
// The reader walks the text and hands what it finds to a sink: the font and colour
// tables as they are read, runs of text with their character properties resolved
// against those tables, line breaks, paragraph ends with their paragraph properties
// and numbering, and the start and end of hyperlink fields. The writer is fed
// paragraphs, runs and hyperlinks in order and collects the tables itself.
//
// RTF comes from outside (documents, the clipboard, field values): groups nest at
// most kMaxDepth deep (deeper text is refused, with what was read before it handed
// to the sink), \bin skips only as far as the input reaches, numbers are read with
// their overflow checked, and the tables grow with the input and no more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rtf {

inline constexpr int kMaxDepth = 256;
// A paragraph's indents, spaces and borders stay within 22 inches either way,
// whatever a text asks: its readers lay out in 26.6 fixed point.
inline constexpr int kMaxParaMeasure = 31680; // twips

// A colour as 0x00BBGGRR (the byte order of a COLORREF).
using Colour = std::uint32_t;

// The code page of a font's character set (\fcharset); `ansi` for the ANSI and
// default sets and those without a code page of their own.
std::uint32_t CodePageOfCharset(int charset, std::uint32_t ansi);

enum class Alignment
{
    Left,
    Center,
    Right,
    Justify,
};

enum class Numbering
{
    None,
    Bullet,
    Arabic,
    LowerLetter,
    UpperLetter,
    LowerRoman,
    UpperRoman,
};

// One entry of the font table.
struct FontEntry
{
    std::u16string name; // trimmed
    int charset = 0;
    std::uint32_t codePage = 1252;
};

// A run's look. Measures are twips unless named otherwise.
struct CharProps
{
    bool hasFont = false; // false: the font table has neither the run's font nor the default
    std::u16string face;
    int charset = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool protect = false;
    std::optional<Colour> colour; // none: the automatic colour
    std::optional<Colour> back;   // none: no back colour
    int offset = 0;               // up positive
    int script = 0;               // 1 subscript, 2 superscript
    bool operator==(const CharProps&) const = default;
};

// A border under a paragraph (\brdrb); a paragraph whose only content is one is a
// horizontal line.
struct BottomBorder
{
    bool present = false;
    bool single = false; // \brdrs
    int width = 0;       // twips
    std::optional<Colour> colour;
    bool operator==(const BottomBorder&) const = default;
};

struct ParaProps
{
    Alignment alignment = Alignment::Left;
    int left = 0; // every line but the first
    int right = 0;
    int first = 0; // the first line against `left`
    int before = 0;
    int after = 0;
    int spacing = 0; // \sl: negative exact, positive at least
    int spacingMultiple = 0;
    std::vector<int> tabs;
    Numbering numbering = Numbering::None;
    int numberStart = 1;
    std::u16string textBefore; // the marker's text before and after the number
    std::u16string textAfter;
    BottomBorder bottomBorder;
    // Written only: the marker as a reader without numbering shows it (\pntext).
    std::u16string markerText;
    bool operator==(const ParaProps&) const = default;
};

// What the reader drives. A paragraph's runs come before its end; the last
// paragraph of a text has no \par and is told by LastParagraph (also when it is
// empty after a \par; not at all for a text of no paragraph).
class RtfReadSink
{
public:
    virtual ~RtfReadSink() = default;
    virtual void Font(int /*number*/, const FontEntry& /*font*/) {}
    virtual void ColourEntry(std::size_t /*index*/, std::optional<Colour> /*colour*/) {}
    virtual void Text(std::u16string_view text, const CharProps& props) = 0;
    virtual void LineBreak(const CharProps& props) = 0;
    // `next`: the character properties in force after the \par.
    virtual void ParagraphEnd(const ParaProps& para, const CharProps& next) = 0;
    virtual void LastParagraph(const ParaProps& para) = 0;
    // A HYPERLINK field: `extras` is what follows the target in the instruction
    // (switches such as \o "tip"), trimmed. Runs until HyperlinkEnd are its result.
    virtual void HyperlinkStart(std::u16string_view /*target*/, std::u16string_view /*extras*/) {}
    virtual void HyperlinkEnd() {}
};

// Reads the text into the sink. Answers false when it was refused for nesting
// deeper than kMaxDepth; what was read before that has reached the sink.
bool ReadRtf(std::string_view rtf, RtfReadSink& sink);

// A run as the writer takes it.
struct WriteRun
{
    std::u16string face;
    int charset = 0;
    long long halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool protect = false;
    std::optional<Colour> colour;
    std::optional<Colour> back;
    long long offset = 0; // twips, up positive
    int script = 0;       // 1 subscript, 2 superscript
};

// Writes RTF of 7-bit text: a font table of the faces used (`firstFace` always
// first, with the ANSI character set), a colour table of the colours used, then the
// paragraphs with \par between them and none after the last. A character above 127
// is \'hh where the code page of its font's character set holds it in one byte and
// \uN? otherwise (always \uN? in a hyperlink's target).
// How a hyperlink field's instruction is written: as a group of its own
// ({\*\fldinst{HYPERLINK "t"}}, the rich edit's form) or as the destination's plain
// text ({\*\fldinst HYPERLINK "t"}, which more readers take the result from).
enum class FieldForm
{
    Grouped,
    Flat,
};

class RtfDocumentWriter
{
public:
    explicit RtfDocumentWriter(std::u16string_view firstFace, FieldForm fieldForm = FieldForm::Grouped);
    ~RtfDocumentWriter();
    RtfDocumentWriter(const RtfDocumentWriter&) = delete;
    RtfDocumentWriter& operator=(const RtfDocumentWriter&) = delete;

    void BeginParagraph(const ParaProps& para);
    // Text: a tab is \tab, U+2028 \line, other control characters are left out.
    void Run(std::u16string_view text, const WriteRun& run);
    // Runs until EndHyperlink are the field's result; `extras` is written after the
    // quoted target (switches of the instruction, such as \o "tip").
    void BeginHyperlink(std::u16string_view target, std::u16string_view extras = {});
    void EndHyperlink();
    // The whole text; the writer is spent.
    std::string Finish();

private:
    struct Impl;
    Impl* m_impl;
};

} // namespace platform::rtf
