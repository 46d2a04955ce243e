// The RTF writer: a font table of the faces used, a colour table of the colours
// used, then per paragraph its properties and its runs, \par between paragraphs and
// none after the last. The text is 7-bit: \'hh for a character above 127 that the
// code page of its font's character set holds in one byte, \uN? for the rest (and
// for every such character of a hyperlink's target).
#include "richedit_internal.h"

#include "platform/codepage.h"

#include <QFont>
#include <QTextBlock>

#include <map>
#include <unordered_map>
#include <vector>

namespace platform::richedit {

namespace {

class Writer
{
public:
    explicit Writer(const QTextDocument& doc) : m_doc(doc) {}

    std::string Run(int from, int to)
    {
        // The tables first: every run of the range names its face and colours.
        std::string body;
        Face(QStringLiteral("MS Sans Serif"), 0);
        bool firstBlock = true;
        for (QTextBlock block = m_doc.findBlock(from); block.isValid() && block.position() <= to;
             block = block.next()) {
            const int start = std::max(from, block.position());
            const int end = std::min(to, block.position() + block.length() - 1);
            if (!firstBlock)
                body += "\\par\r\n";
            firstBlock = false;
            Paragraph(block, body);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int a = std::max(start, frag.position());
                const int b = std::min(end, frag.position() + frag.length());
                if (a >= b)
                    continue;
                Fragment(frag.charFormat(), frag.text().mid(a - frag.position(), b - a), body);
            }
            if (block.position() + block.length() - 1 >= to)
                break;
        }
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl";
        for (std::size_t i = 0; i < m_faces.size(); ++i) {
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(m_charsets[i]) + ' ';
            Text(m_faces[i], out, CodePageOfCharset(m_charsets[i], kCp1252), Kind::FontName);
            out += ";}";
        }
        out += "}\r\n";
        if (!m_colours.empty()) {
            out += "{\\colortbl ;";
            for (COLORREF c : m_colours)
                out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
                       "\\blue" + std::to_string((c >> 16) & 0xFF) + ';';
            out += "}\r\n";
        }
        out += "\\uc1";
        out += body;
        out += '}';
        return out;
    }

private:
    int Face(const QString& name, int charset)
    {
        const auto key = std::make_pair(name, charset);
        const auto it = m_faceIndex.find(key);
        if (it != m_faceIndex.end())
            return it->second;
        const int index = int(m_faces.size());
        m_faces.push_back(name);
        m_charsets.push_back(charset);
        m_faceIndex.emplace(key, index);
        return index;
    }

    int Colour(const QColor& c)
    {
        const COLORREF ref = RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
        for (std::size_t i = 0; i < m_colours.size(); ++i) {
            if (m_colours[i] == ref)
                return int(i) + 1;
        }
        m_colours.push_back(ref);
        return int(m_colours.size());
    }

    static void Number(std::string& out, const char* word, long long n)
    {
        out += word;
        out += std::to_string(n);
    }

    void Paragraph(const QTextBlock& block, std::string& out)
    {
        PARAFORMAT2 pf{};
        pf.cbSize = sizeof pf;
        ReadParaFormat(block, pf);
        out += "\\pard";
        switch (pf.wAlignment) {
        case PFA_CENTER:
            out += "\\qc";
            break;
        case PFA_RIGHT:
            out += "\\qr";
            break;
        case PFA_JUSTIFY:
            out += "\\qj";
            break;
        default:
            break;
        }
        // The first line at the start indent, the others offset against it.
        const long long first = -static_cast<long long>(pf.dxOffset);
        const long long left = static_cast<long long>(pf.dxStartIndent) + pf.dxOffset;
        if (first)
            Number(out, "\\fi", first);
        if (left)
            Number(out, "\\li", left);
        if (pf.dxRightIndent)
            Number(out, "\\ri", pf.dxRightIndent);
        if (pf.dySpaceBefore)
            Number(out, "\\sb", pf.dySpaceBefore);
        if (pf.dySpaceAfter)
            Number(out, "\\sa", pf.dySpaceAfter);
        if (pf.dyLineSpacing)
            Number(out, "\\sl", pf.dyLineSpacing);
        for (int i = 0; i < pf.cTabCount; ++i)
            Number(out, "\\tx", pf.rgxTabs[i]);
        switch (pf.wNumbering) {
        case 0:
            break;
        case PFN_BULLET:
            out += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
            break;
        default:
            out += "{\\*\\pn\\pnlvlbody";
            out += pf.wNumbering == PFN_LCLETTER   ? "\\pnlcltr"
                   : pf.wNumbering == PFN_UCLETTER ? "\\pnucltr"
                   : pf.wNumbering == PFN_LCROMAN  ? "\\pnlcrm"
                   : pf.wNumbering == PFN_UCROMAN  ? "\\pnucrm"
                                                   : "\\pndec";
            out += "\\pnindent0}";
            break;
        }
    }

    void Fragment(const QTextCharFormat& f, const QString& text, std::string& out)
    {
        std::string props = "\\plain";
        Number(props, "\\f", Face(FaceOf(f), f.intProperty(kPropCharset)));
        Number(props, "\\fs", (SizeOf(f) + 5) / 10);
        if (f.fontWeight() >= QFont::Bold)
            props += "\\b";
        if (f.fontItalic())
            props += "\\i";
        if (f.fontUnderline())
            props += "\\ul";
        if (f.fontStrikeOut())
            props += "\\strike";
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            Number(props, "\\cf", Colour(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            Number(props, "\\highlight", Colour(f.background().color()));
        // Twips to half points, rounded, in 64 bits: an offset may be at the end of its range.
        const long long offset = f.intProperty(kPropOffset);
        if (offset > 0)
            Number(props, "\\up", (offset + 5) / 10);
        else if (offset < 0)
            Number(props, "\\dn", (-offset + 5) / 10);
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            props += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            props += "\\sub";
        props += ' ';
        // A link of URL detection is no field: detection marks it again when read.
        const bool link = f.isAnchor() && !f.anchorHref().isEmpty() && !f.boolProperty(kPropAutoLink);
        if (link) {
            out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            Text(f.anchorHref(), out, kCp1252, Kind::FieldInst);
            out += "\"}}{\\fldrslt{";
        }
        out += props;
        Text(text, out, CodePageOfCharset(f.intProperty(kPropCharset), kCp1252), Kind::Body);
        if (link)
            out += "}}}";
    }

    enum class Kind
    {
        Body,
        FontName,  // a ';' would end the entry
        FieldInst, // within the quotes of HYPERLINK "..."
    };

    // The byte of `c` in the single-byte form of `cp`, or -1 when the code page has
    // none that reads back as `c`.
    int ByteOf(char16_t c, std::uint32_t cp)
    {
        if (cp == kCp1252) {
            const char byte = WideToAnsi(c);
            return byte != '?' && AnsiToWide(static_cast<unsigned char>(byte)) == c
                       ? static_cast<unsigned char>(byte)
                       : -1;
        }
        const std::uint64_t key = (std::uint64_t(cp) << 16) | c;
        const auto it = m_bytes.find(key);
        if (it != m_bytes.end())
            return it->second;
        bool usedDefault = false;
        const std::string bytes = Encode(cp, std::u16string_view(&c, 1), &usedDefault);
        const int byte = !usedDefault && bytes.size() == 1 && Decode(cp, bytes) == std::u16string(1, c)
                             ? static_cast<unsigned char>(bytes[0])
                             : -1;
        m_bytes.emplace(key, byte);
        return byte;
    }

    void Text(const QString& text, std::string& out, std::uint32_t cp, Kind kind)
    {
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            if (kind == Kind::FieldInst && (c == u'\\' || c == u'"')) {
                out += "\\\\"; // the instruction's own escape, a backslash before it
                if (c == u'\\')
                    out += "\\\\";
                else
                    out += '"';
            } else if (c == u'\\' || c == u'{' || c == u'}') {
                out += '\\';
                out += char(c);
            } else if (c == u';' && kind == Kind::FontName) {
                out += "\\u59?";
            } else if (c == u'\t') {
                out += "\\tab ";
            } else if (c == 0x2028) {
                out += "\\line ";
            } else if (c >= 0x20 && c < 0x80) {
                out += char(c);
            } else if (c < 0x20) {
                continue;
            } else if (const int b = kind == Kind::FieldInst ? -1 : ByteOf(c, cp); b >= 0) {
                static const char kHex[] = "0123456789abcdef";
                out += "\\'";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            } else {
                out += "\\u";
                out += std::to_string(int(std::int16_t(c)));
                out += '?';
            }
        }
    }

    const QTextDocument& m_doc;
    std::vector<QString> m_faces;
    std::vector<int> m_charsets;
    std::map<std::pair<QString, int>, int> m_faceIndex;
    std::vector<COLORREF> m_colours;
    std::unordered_map<std::uint64_t, int> m_bytes; // ByteOf's answers for other code pages
};

} // namespace

std::string WriteRtf(const QTextDocument& doc, int from, int to)
{
    const int length = TextLength(doc);
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    return Writer(doc).Run(from, to);
}

} // namespace platform::richedit
