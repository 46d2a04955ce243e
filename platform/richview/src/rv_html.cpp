// Documents as HTML: the fixed markup of the kit's contract with the system's
// conversions (see SaveHTMLToStreamEx).
#include "rv_html.h"
#include "rv_items.h"

#include "platform/codepage.h"
#include "platform/vcl/vcl_streams.h"

#include <cstring>

namespace RichView {

// Browsers fold a run of spaces into one, so only the first space of a run stays plain: two spaces
// between a and b become one plain space and one &#160;. atStart carries this over from the text
// written before, so pieces written one after another behave as one text.
std::string RVHtmlText(std::u16string_view text, bool utf8, bool atStart)
{
    std::string out;
    bool lastSpace = atStart;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A surrogate pair uses up two units and gives one code point: 0xD83D 0xDE00 becomes
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. The i + 1 test keeps a high surrogate at the end
        // from reading past the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        const bool space = c == ' ';
        if (space && lastSpace)
            out += "&#160;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c < 0x80)
            out += char(c);
        else if (!utf8)
            out += "&#" + std::to_string(c) + ";";
        else if (c < 0x800)
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
        lastSpace = space;
    }
    return out;
}

std::string RVHtml7Bit(const AnsiString& text)
{
    // The bytes are decoded first, so a reference names the Unicode character: the 1252 byte 0x80
    // comes out as &#8364;. With atStart false a single leading space stays plain.
    return RVHtmlText(platform::Decode(platform::kCp1252, std::string_view(text.c_str() ? text.c_str() : "",
                                                                           std::size_t(text.Length()))),
                      false, false);
}

namespace {

// The HTML 1 ... 7 size nearest to the points.
int HtmlSize(int points)
{
    static const int kPoints[] = {8, 10, 12, 14, 18, 24, 36};
    int best = 0;
    for (int i = 1; i < 7; ++i) {
        // The strict comparison leaves a tie with the smaller size: 11 points lie as near to 10 as
        // to 12 and give 2. Values under 8 give 1, values over 36 give 7.
        if (std::abs(kPoints[i] - points) < std::abs(kPoints[best] - points))
            best = i;
    }
    return best + 1;
}

} // namespace

bool TCustomRichView::SaveHTMLToStreamEx(Vcl::TStream* stream, const AnsiString&, const AnsiString& title,
                                         const AnsiString&, const AnsiString& extraStyles, const AnsiString&,
                                         const AnsiString&, TRVSaveOptions options)
{
    const TRVStyle& sheet = Sheet_();
    const bool utf8 = options.Contains(rvsoUTF8);
    const bool xhtml = options.Contains(rvsoXHTML);
    const char* close = xhtml ? " />" : ">";
    // With none of the three options the whole document is written. With them a caller can write
    // head, body and end in separate calls, and the pieces join up in that order.
    const bool pieces =
        options.Contains(rvsoFirstOnly) || options.Contains(rvsoMiddleOnly) || options.Contains(rvsoLastOnly);
    std::string out;
    if (!pieces || options.Contains(rvsoFirstOnly)) {
        out += "<html>\r\n<head>\r\n<title>" + RVHtml7Bit(title) + "</title>\r\n";
        out += std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
               (utf8 ? "utf-8" : "windows-1252") + "\"" + close + "\r\n";
        out += "<style type=\"text/css\">\r\n";
        Vcl::TMemoryStream css;
        sheet.SaveCSSToStream(&css, options);
        out.append(static_cast<const char*>(css.Memory()), std::size_t(css.Size()));
        out += RVHtml7Bit(extraStyles);
        out += "</style>\r\n</head>\r\n<body>\r\n";
    }
    if (!pieces || options.Contains(rvsoMiddleOnly)) {
        const auto& items = m_data->Items;
        // Style 0 of each list is the measure for what follows: mostly the differences from it are
        // written. Both lists need at least one style, here and for the clamps further down.
        const TFontInfo* base = sheet.TextStyles()->Items(0);
        const TParaInfo* basePara = sheet.ParaStyles()->Items(0);
        int openList = -1; // the list style of the open <ul>/<ol>
        bool ordered = false;
        std::string closeBlock; // what ends the open paragraph
        bool paraEmpty = true;
        int jumpId = 0;
        // Does nothing when no block is open. A div without text would have no height in a
        // browser, so it gets a no-break space. The test compares with the exact closing text set
        // where the div is opened; the two must change together.
        const auto endParagraph = [&] {
            if (closeBlock.empty())
                return;
            if (paraEmpty && closeBlock == "</div>\r\n")
                out += "&#160;";
            out += closeBlock;
            closeBlock.clear();
        };
        // Has to come after endParagraph, or the list would be closed before its last li.
        const auto endList = [&] {
            if (openList < 0)
                return;
            out += ordered ? "\r\n</ol>\r\n" : "\r\n</ul>\r\n";
            openList = -1;
        };
        // Consecutive runs of one link in one paragraph share one <a>, as they share
        // one field in RTF.
        const bool pchars = m_options.Contains(rvoTagsArePChars);
        bool linkOpen = false;
        TRVTag linkTag = 0;
        const auto closeLink = [&] {
            if (linkOpen)
                out += "</a>";
            linkOpen = false;
        };
        const auto styleOf = [&](const TRVItem& item) {
            return sheet.TextStyles()->Items(std::clamp(item.StyleNo, 0, sheet.TextStyles()->Count() - 1));
        };
        bool atStart = true;
        for (int i = 0; i < int(items.size()); ++i) {
            const TRVItem& item = items[i];
            const bool jump = item.IsText() && item.Tag.Value() && styleOf(item)->Jump();
            // Done while the old paragraph is still open, so that the closing tag lands inside the
            // block where the link began. A link goes on only through text runs with the same tag;
            // a new paragraph, plain text or an item that isn't text ends it.
            if (!linkOpen || item.ParaStart || !jump || !SameTag(pchars, item.Tag.Value(), linkTag))
                closeLink();
            if (item.ParaStart) {
                endParagraph();
                atStart = true;
                paraEmpty = true;
                if (item.StyleNo == rvsListMarker && item.ListNo < sheet.ListStyles()->Count()) {
                    const TRVListInfo* list = sheet.ListStyles()->Items(item.ListNo);
                    const TRVListLevel* level = item.ListLevel < list->Levels()->Count()
                                                    ? list->Levels()->Items(item.ListLevel)
                                                    : nullptr;
                    // Only the list number is compared, so markers of several levels share one
                    // list element, and its first marker settles whether it is ordered.
                    const bool first = openList != item.ListNo;
                    if (first) {
                        endList();
                        ordered = level && level->HasNumbering();
                        out += ordered ? "<ol>\r\n" : "<ul>\r\n";
                        openList = item.ListNo;
                    }
                    const int start = !level ? 1 : item.UseStartFrom ? item.StartFrom : level->StartFrom();
                    // A list that starts at 3 gets the value 3 on its first item and plain items
                    // after it, which a browser numbers 4, 5 and so on.
                    out += first && start != 1 ? "<li value=\"" + std::to_string(start) + "\">" : "<li>";
                    closeBlock = "</li>";
                    // The marker writes no text of its own; the items after it fill the li.
                    continue;
                }
                // Any other paragraph ends the list, so a later marker with the same number opens
                // a new one.
                endList();
                if (item.StyleNo == rvsBreak) {
                    // closeBlock stays empty, so the next paragraph start finds nothing to close.
                    out += std::string("<hr") + close + "\r\n";
                    continue;
                }
                const TParaInfo* p =
                    sheet.ParaStyles()->Items(std::clamp(item.ParaNo, 0, sheet.ParaStyles()->Count() - 1));
                // Collects what differs from paragraph style 0: centred text with a left indent of
                // 24 gives "text-align: center; margin-left: 24px", and a paragraph with no
                // difference gets a bare div.
                std::string style;
                if (p->Alignment() != basePara->Alignment())
                    style += std::string("text-align: ") + (p->Alignment() == rvaCenter    ? "center"
                                                            : p->Alignment() == rvaRight   ? "right"
                                                            : p->Alignment() == rvaJustify ? "justify"
                                                                                           : "left");
                if (p->LeftIndent() != basePara->LeftIndent())
                    style += (style.empty() ? "" : "; ") + std::string("margin-left: ") +
                             std::to_string(p->LeftIndent()) + "px";
                if (p->FirstIndent() != basePara->FirstIndent())
                    style += (style.empty() ? "" : "; ") + std::string("text-indent: ") +
                             std::to_string(p->FirstIndent()) + "px";
                out += style.empty() ? "<div>" : "<div style=\"" + style + "\">";
                closeBlock = "</div>\r\n";
            } else if (item.LineBreak) {
                out += std::string("<br") + close + "\r\n";
                atStart = true;
            }
            if (!item.IsText())
                continue;
            const TFontInfo* f = styleOf(item);
            const std::u16string text =
                item.Wide ? std::u16string(item.TextW.c_str() ? item.TextW.c_str() : u"",
                                           std::size_t(item.TextW.Length()))
                          : platform::Decode(platform::kCp1252,
                                             std::string_view(item.Text.c_str() ? item.Text.c_str() : "",
                                                              std::size_t(item.Text.Length())));
            // Leaving here keeps paraEmpty as it was and makes sure that text.back() below has a
            // character to read.
            if (text.empty())
                continue;
            paraEmpty = false;
            std::string open, shut;
            // Opening tags are added at the end and closing tags at the front, so they nest: for
            // bold italic text b opens first and closes last.
            const auto wrap = [&](const std::string& tag, const std::string& attrs = {}) {
                open += "<" + tag + attrs + ">";
                shut = "</" + tag + ">" + shut;
            };
            if (jump && !linkOpen) {
                AnsiString target = TagText(pchars, item.Tag.Value());
                AnsiString extras;
                // The handler runs before the tag is put together, so target and extras are
                // written as they stand after it. jumpId counts the links of this call from 0, not
                // the runs inside them.
                if (OnWriteHyperlink)
                    OnWriteHyperlink(this, jumpId, RVData(), i, rvsfHTML, target, extras);
                ++jumpId;
                out += "<a href=\"" + RVHtml7Bit(target) + "\"" +
                       (extras.Length() ? " " + RVHtml7Bit(extras) : "") + ">";
                linkOpen = true;
                linkTag = item.Tag.Value();
            }
            // Text of style 0 gets no formatting tags unless rvsoDefault0Style is on; its face,
            // size and colour are then written in full.
            if (item.StyleNo != 0 || options.Contains(rvsoDefault0Style)) {
                const bool all = options.Contains(rvsoDefault0Style) && item.StyleNo == 0;
                std::string attrs;
                if (all || !Vcl::SameText(f->FontName(), base->FontName()))
                    attrs += " face=\"" + RVHtml7Bit(f->FontName()) + "\"";
                // Sizes are compared after rounding: 10 and 11 points both give 2, so no attribute
                // is needed between them.
                if (all || HtmlSize(f->Size()) != HtmlSize(base->Size()))
                    attrs += " size=\"" + std::to_string(HtmlSize(f->Size())) + "\"";
                if (all || f->Color() != base->Color())
                    attrs += " color=\"" + RVHtmlColour(f->Color()) + "\"";
                if (!attrs.empty())
                    wrap("font", attrs);
                if (f->BackColor() != Vcl::clNone && (all || f->BackColor() != base->BackColor()))
                    wrap("font", " style=\"background-color: " + RVHtmlColour(f->BackColor()) + "\"");
                const TFontStyles fs = f->Style();
                if (fs.Contains(Vcl::fsBold))
                    wrap("b");
                if (fs.Contains(Vcl::fsItalic))
                    wrap("i");
                if (fs.Contains(Vcl::fsUnderline))
                    wrap("u");
                if (fs.Contains(Vcl::fsStrikeOut))
                    wrap("s");
                if (f->VShift() < 0)
                    wrap("sub");
                else if (f->VShift() > 0)
                    wrap("sup");
            }
            out += open + RVHtmlText(text, utf8, atStart) + shut;
            // A run that ends in a space makes the leading space of the next one a &#160;, as the
            // browser would otherwise fold the two.
            atStart = text.back() == u' ';
        }
        // The order is from the inside out: link, paragraph, list.
        closeLink();
        endParagraph();
        endList();
    }
    if (!pieces || options.Contains(rvsoLastOnly))
        out += "</body>\r\n</html>\r\n";
    // The output is gathered in full before this single write, so an exception further up leaves
    // the stream as it was.
    stream->WriteBuffer(out.data(), std::int32_t(out.size()));
    return true;
}

bool TCustomRichView::SaveHTMLToStream(Vcl::TStream* stream, const AnsiString& path, const AnsiString& title,
                                       const AnsiString& imagesPrefix, TRVSaveOptions options)
{
    return SaveHTMLToStreamEx(stream, path, title, imagesPrefix, {}, {}, {}, options);
}

} // namespace RichView
