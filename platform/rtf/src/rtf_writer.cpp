// The RTF writer: the body is written as the paragraphs and runs come, the tables
// of the faces and colours they use are put before it at the end.
#include "platform/rtf.h"

#include "platform/codepage.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace platform::rtf {

// Builds an RTF document as one growing string, from calls that start paragraphs, add runs and
// open or close links. Each call appends to the shared body, and fonts and colours become index
// numbers on first use. Body text, markers, link targets and font names go through one escaping
// routine, which picks a byte or a Unicode escape for each character. Finish closes an open link,
// then puts the header and the completed tables in front of the body.
struct RtfDocumentWriter::Impl
{
    enum class Kind
    {
        Body,
        FontName,  // a ';' would end the entry
        FieldInst, // within the quotes of HYPERLINK "..."
    };

    std::string body;
    bool firstParagraph = true;
    // True while the three braces that EndHyperlink closes are open in the body.
    bool inLink = false;
    FieldForm fieldForm = FieldForm::Grouped;
    // Runs parallel to charsets: entry i of both describes font \f i, so the two must grow
    // together.
    std::vector<std::u16string> faces;
    std::vector<int> charsets;
    std::map<std::pair<std::u16string, int>, int> faceIndex;
    std::vector<Colour> colours;
    std::unordered_map<std::uint64_t, int> bytes; // ByteOf's answers for other code pages

    // The same name with another charset gets its own entry, because RTF ties the charset to the
    // font and not to the run.
    int Face(const std::u16string& name, int charset)
    {
        auto key = std::make_pair(name, charset);
        const auto it = faceIndex.find(key);
        if (it != faceIndex.end())
            return it->second;
        const int index = int(faces.size());
        faces.push_back(name);
        charsets.push_back(charset);
        faceIndex.emplace(std::move(key), index);
        return index;
    }

    // Returns a 1-based number, since entry 0 of the table is the empty one Finish writes first.
    // The first colour stored is therefore \cf1.
    int ColourIndex(Colour ref)
    {
        // Colours that differ only above the low 24 bits share one entry.
        ref &= 0xFFFFFF;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            if (colours[i] == ref)
                return int(i) + 1;
        }
        colours.push_back(ref);
        return int(colours.size());
    }

    // Adds no delimiter, so the caller must follow it with another control word, a brace or a
    // space.
    static void Number(std::string& out, const char* word, long long n)
    {
        out += word;
        out += std::to_string(n);
    }

    // The byte of `c` in the single-byte form of `cp`, or -1 when the code page has
    // none that reads back as `c`.
    int ByteOf(char16_t c, std::uint32_t cp)
    {
        // A '?' counts as failure, and the way back must give `c` again, so a lookalike substitute
        // is refused. The cast to unsigned char keeps bytes from 0x80 up from turning negative and
        // looking like -1.
        if (cp == kCp1252) {
            const char byte = WideToAnsi(c);
            return byte != '?' && AnsiToWide(static_cast<unsigned char>(byte)) == c
                       ? static_cast<unsigned char>(byte)
                       : -1;
        }
        // A char16_t fills exactly the low 16 bits, so no two pairs of code page and character
        // collide. Failures are stored as -1 too, which saves repeating the conversion.
        const std::uint64_t key = (std::uint64_t(cp) << 16) | c;
        const auto it = bytes.find(key);
        if (it != bytes.end())
            return it->second;
        bool usedDefault = false;
        const std::string encoded = Encode(cp, std::u16string_view(&c, 1), &usedDefault);
        const int byte = !usedDefault && encoded.size() == 1 && Decode(cp, encoded) == std::u16string(1, c)
                             ? static_cast<unsigned char>(encoded[0])
                             : -1;
        bytes.emplace(key, byte);
        return byte;
    }

    void Text(std::u16string_view text, std::string& out, std::uint32_t cp, Kind kind)
    {
        for (const char16_t c : text) {
            if (kind == Kind::FieldInst && (c == u'\\' || c == u'"')) {
                // Two readers undo this, first RTF and then the field instruction. One backslash
                // in the target thus becomes four in the file, and a quote becomes two backslashes
                // and the quote.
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
                // Drops the remaining control characters, line breaks included, so paragraphs come
                // only from BeginParagraph. The tab test has to stay ahead of this one.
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

    // Writes the list properties as a \pn group, then the ready-made marker as \pntext for readers
    // that do not number paragraphs themselves.
    void Marker(const ParaProps& pf)
    {
        std::string& out = body;
        if (pf.numbering == Numbering::None)
            return;
        out += pf.numbering == Numbering::Bullet ? "{\\*\\pn\\pnlvlblt" : "{\\*\\pn\\pnlvlbody";
        switch (pf.numbering) {
        case Numbering::LowerLetter:
            out += "\\pnlcltr";
            break;
        case Numbering::UpperLetter:
            out += "\\pnucltr";
            break;
        case Numbering::LowerRoman:
            out += "\\pnlcrm";
            break;
        case Numbering::UpperRoman:
            out += "\\pnucrm";
            break;
        case Numbering::Arabic:
            out += "\\pndec";
            break;
        default:
            break;
        }
        if (pf.numberStart != 1 && pf.numbering != Numbering::Bullet)
            Number(out, "\\pnstart", pf.numberStart);
        out += "\\pnindent0";
        // A bullet without its own text gets the byte b7; given text replaces it.
        if (pf.numbering == Numbering::Bullet && pf.textBefore.empty()) {
            out += "{\\pntxtb\\'b7}";
        } else if (!pf.textBefore.empty()) {
            out += "{\\pntxtb ";
            Text(pf.textBefore, out, kCp1252, Kind::Body);
            out += '}';
        }
        if (!pf.textAfter.empty()) {
            out += "{\\pntxta ";
            Text(pf.textAfter, out, kCp1252, Kind::Body);
            out += '}';
        }
        out += '}';
        if (!pf.markerText.empty()) {
            out += "{\\pntext ";
            Text(pf.markerText, out, kCp1252, Kind::Body);
            out += "\\tab}";
        }
    }
};

RtfDocumentWriter::RtfDocumentWriter(std::u16string_view firstFace, FieldForm fieldForm) : m_impl(new Impl)
{
    m_impl->fieldForm = fieldForm;
    // Registers the first face before any run can, so it takes index 0, the one \deff0 in the
    // header names.
    m_impl->Face(std::u16string(firstFace), 0);
}

RtfDocumentWriter::~RtfDocumentWriter()
{
    delete m_impl;
}

void RtfDocumentWriter::BeginParagraph(const ParaProps& pf)
{
    // The link's groups must be closed before \par, so a link never spans two paragraphs.
    if (m_impl->inLink)
        EndHyperlink();
    std::string& out = m_impl->body;
    // \par goes between paragraphs, so none follows the last one.
    if (!m_impl->firstParagraph)
        out += "\\par\r\n";
    m_impl->firstParagraph = false;
    // Resets the paragraph properties, which is why zero values and left alignment can be left out
    // below.
    out += "\\pard";
    switch (pf.alignment) {
    case Alignment::Center:
        out += "\\qc";
        break;
    case Alignment::Right:
        out += "\\qr";
        break;
    case Alignment::Justify:
        out += "\\qj";
        break;
    case Alignment::Left:
        break;
    }
    if (pf.first)
        Impl::Number(out, "\\fi", pf.first);
    if (pf.left)
        Impl::Number(out, "\\li", pf.left);
    if (pf.right)
        Impl::Number(out, "\\ri", pf.right);
    if (pf.before)
        Impl::Number(out, "\\sb", pf.before);
    if (pf.after)
        Impl::Number(out, "\\sa", pf.after);
    if (pf.spacing)
        Impl::Number(out, "\\sl", pf.spacing);
    for (int tab : pf.tabs)
        Impl::Number(out, "\\tx", tab);
    if (pf.bottomBorder.present) {
        out += "\\brdrb";
        if (pf.bottomBorder.single)
            out += "\\brdrs";
        Impl::Number(out, "\\brdrw", pf.bottomBorder.width);
        if (pf.bottomBorder.colour)
            Impl::Number(out, "\\brdrcf", m_impl->ColourIndex(*pf.bottomBorder.colour));
        out += ' ';
    }
    m_impl->Marker(pf);
}

void RtfDocumentWriter::Run(std::u16string_view text, const WriteRun& r)
{
    std::string& out = m_impl->body;
    // Resets the character properties, so nothing carries over from the run before and only what
    // is switched on needs writing.
    out += "\\plain";
    Impl::Number(out, "\\f", m_impl->Face(r.face, r.charset));
    Impl::Number(out, "\\fs", r.halfPoints);
    if (r.bold)
        out += "\\b";
    if (r.italic)
        out += "\\i";
    if (r.underline)
        out += "\\ul";
    if (r.strike)
        out += "\\strike";
    if (r.protect)
        out += "\\protect";
    // Tests whether a colour was given, not its value, so black (0) still gets a table entry.
    if (r.colour)
        Impl::Number(out, "\\cf", m_impl->ColourIndex(*r.colour));
    if (r.back)
        Impl::Number(out, "\\highlight", m_impl->ColourIndex(*r.back));
    // Twips to half points, rounded, in 64 bits: an offset may be at the end of its range.
    if (r.offset > 0)
        Impl::Number(out, "\\up", (r.offset + 5) / 10);
    else if (r.offset < 0)
        Impl::Number(out, "\\dn", (-r.offset + 5) / 10);
    if (r.script == 2)
        out += "\\super";
    else if (r.script == 1)
        out += "\\sub";
    // Ends the last control word and is swallowed by the reader. Without it, \fs24 followed by the
    // text "7" would read as \fs247.
    out += ' ';
    // The code page must come from the same charset as the font chosen above, because the reader
    // decodes the \' bytes by that font.
    m_impl->Text(text, out, CodePageOfCharset(r.charset, kCp1252), Impl::Kind::Body);
}

void RtfDocumentWriter::BeginHyperlink(std::u16string_view target, std::u16string_view extras)
{
    if (m_impl->inLink)
        EndHyperlink();
    std::string& out = m_impl->body;
    const bool grouped = m_impl->fieldForm == FieldForm::Grouped;
    out += grouped ? "{\\field{\\*\\fldinst{HYPERLINK \"" : "{\\field{\\*\\fldinst HYPERLINK \"";
    m_impl->Text(target, out, kCp1252, Impl::Kind::FieldInst);
    out += '"';
    if (!extras.empty()) {
        out += ' ';
        // Extras stand outside the quotes and get plain RTF escaping only, so a backslash in them
        // still reaches the field instruction as a switch.
        m_impl->Text(extras, out, kCp1252, Impl::Kind::Body);
    }
    // Either form leaves three groups open: the field, \fldrslt and the inner one. Runs written
    // from here on are the visible link text.
    out += grouped ? "}}{\\fldrslt{" : "}{\\fldrslt{";
    m_impl->inLink = true;
}

void RtfDocumentWriter::EndHyperlink()
{
    // Makes a call without an open link harmless; Finish relies on this.
    if (!m_impl->inLink)
        return;
    m_impl->body += "}}}";
    m_impl->inLink = false;
}

std::string RtfDocumentWriter::Finish()
{
    EndHyperlink();
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl";
    for (std::size_t i = 0; i < m_impl->faces.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(m_impl->charsets[i]) + ' ';
        // Each name is encoded in the code page of its own charset, and a ';' inside it is escaped
        // because a bare one ends the entry.
        m_impl->Text(m_impl->faces[i], out, CodePageOfCharset(m_impl->charsets[i], kCp1252),
                     Impl::Kind::FontName);
        out += ";}";
    }
    out += "}\r\n";
    // With no colours stored, the body holds no colour numbers either, so the table can be left
    // out.
    if (!m_impl->colours.empty()) {
        out += "{\\colortbl ;";
        // Red is the low byte: 0x0000FF gives \red255\green0\blue0.
        for (Colour c : m_impl->colours)
            out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
                   "\\blue" + std::to_string((c >> 16) & 0xFF) + ';';
        out += "}\r\n";
    }
    out += "\\uc1";
    out += m_impl->body;
    out += '}';
    return out;
}

} // namespace platform::rtf
