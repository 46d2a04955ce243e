// The style sheet as CSS.
#include "rv_html.h"

#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_streams.h"

#include <cstdio>
#include <string>

namespace RichView {

std::string RVHtmlColour(TColor colour)
{
    // System colours are resolved to real ones first. The red part is in the lowest byte, the
    // reverse of the order CSS writes: 0x0080FF becomes "#ff8000".
    const std::uint32_t rgb = std::uint32_t(Vcl::ColorToRGB(colour));
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    return text;
}

// Collects the sheet in a string and writes it in one go. Class names carry the style's index,
// .rvts for text and .rvps for paragraphs, so the CSS fits only HTML that was written with the
// same style numbering.
void TRVStyle::SaveCSSToStream(Vcl::TStream* stream, TRVSaveOptions options) const
{
    std::string out;
    const auto rule = [&](const std::string& selector, const std::string& body) {
        out += selector + "\r\n{\r\n" + body + "}\r\n";
    };
    const auto font = [&](const TFontInfo* f) {
        std::string body = "  font-size: " + std::to_string(f->Size()) + "pt;\r\n";
        body += "  font-family: '" + RVHtml7Bit(f->FontName()) + "';\r\n";
        if (f->Style().Contains(Vcl::fsItalic))
            body += "  font-style: italic;\r\n";
        if (f->Style().Contains(Vcl::fsBold))
            body += "  font-weight: bold;\r\n";
        // One text-decoration line is written at most; a style that is both underlined and struck
        // out comes out underlined.
        if (f->Style().Contains(Vcl::fsUnderline))
            body += "  text-decoration: underline;\r\n";
        else if (f->Style().Contains(Vcl::fsStrikeOut))
            body += "  text-decoration: line-through;\r\n";
        body += "  color: " + RVHtmlColour(f->Color()) + ";\r\n";
        // clNone means no background of its own, so the property is left out and what lies behind
        // shows through.
        if (f->BackColor() != Vcl::clNone)
            body += "  background-color: " + RVHtmlColour(f->BackColor()) + ";\r\n";
        return body;
    };
    if (!options.Contains(rvsoNoDefCSSStyle)) {
        std::string body;
        if (m_color != Vcl::clNone)
            body += "  background-color: " + RVHtmlColour(m_color) + ";\r\n";
        // The page's defaults come from text style 0, which therefore has to exist unless the
        // option turns this rule off.
        rule("body", body + font(m_textStyles.Items(0)));
    }
    for (int i = 0; i < m_textStyles.Count(); ++i)
        rule(".rvts" + std::to_string(i), font(m_textStyles.Items(i)));
    for (int i = 0; i < m_paraStyles.Count(); ++i) {
        const TParaInfo* p = m_paraStyles.Items(i);
        // Alignments other than these three fall back to left. A centred paragraph with a first
        // indent of 20 starts its rule with "text-align: center" and "text-indent: 20px".
        const char* align = p->Alignment() == rvaCenter    ? "center"
                            : p->Alignment() == rvaRight   ? "right"
                            : p->Alignment() == rvaJustify ? "justify"
                                                           : "left";
        std::string body = std::string("  text-align: ") + align + ";\r\n";
        body += "  text-indent: " + std::to_string(p->FirstIndent()) + "px;\r\n";
        body += "  margin-left: " + std::to_string(p->LeftIndent()) + "px;\r\n";
        body += "  margin-right: " + std::to_string(p->RightIndent()) + "px;\r\n";
        body += "  margin-top: " + std::to_string(p->SpaceBefore()) + "px;\r\n";
        body += "  margin-bottom: " + std::to_string(p->SpaceAfter()) + "px;\r\n";
        rule(".rvps" + std::to_string(i), body);
    }
    stream->WriteBuffer(out.data(), std::int32_t(out.size()));
}

} // namespace RichView
