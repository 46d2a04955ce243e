// Plain text out of and into documents.
#include "rv_items.h"

#include "platform/codepage.h"
#include "platform/vcl/vcl_filestreams.h"
#include "platform/vcl/vcl_streams.h"

#include <algorithm>

namespace RichView {

// Reads from the current position in blocks of 64 KB until Read returns zero or less. A short
// block does not end the loop.
std::string RVReadAll(Vcl::TStream* stream)
{
    std::string bytes;
    char buffer[65536];
    for (std::int32_t n; (n = stream->Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, std::size_t(n));
    return bytes;
}

// Turns the selection or the whole document into text for both save methods. An empty document, or
// selectionOnly without a selection, gives an empty string, and a negative lineWidth counts as 0.
std::u16string TCustomRichView::PlainText_(int lineWidth, bool selectionOnly, bool textOnly) const
{
    int s0 = 0, o0 = 0, s1 = ItemCount() - 1, o1 = 0;
    if (ItemCount() == 0)
        return {};
    if (selectionOnly) {
        if (!SelectionExists())
            return {};
        // The bounds are asked for in document order, since a selection made backwards would
        // otherwise start after its end.
        GetSelectionBounds(s0, o0, s1, o1, true);
    } else {
        o0 = GetOffsBeforeItem(0);
        o1 = GetOffsAfterItem(s1);
    }
    const WideString text = RangeText_(s0, o0, s1, o1, std::max(lineWidth, 0), textOnly);
    // The length is passed explicitly, so embedded null characters survive; the literal stands in
    // when c_str() returns null.
    return std::u16string(text.c_str() ? text.c_str() : u"", std::size_t(text.Length()));
}

bool TCustomRichView::SaveTextToStream(const AnsiString&, Vcl::TStream* stream, int lineWidth,
                                       bool selectionOnly, bool textOnly)
{
    const std::string bytes =
        platform::Encode(platform::kCp1252, PlainText_(lineWidth, selectionOnly, textOnly));
    stream->WriteBuffer(bytes.data(), std::int32_t(bytes.size()));
    return true;
}

bool TCustomRichView::SaveTextToStreamW(const AnsiString&, Vcl::TStream* stream, int lineWidth,
                                        bool selectionOnly, bool textOnly)
{
    const std::u16string text = PlainText_(lineWidth, selectionOnly, textOnly);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // The low byte goes first: U+20AC is written as AC 20. No byte order mark is put in front.
    for (char16_t c : text) { // little-endian whatever the host
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    stream->WriteBuffer(bytes.data(), std::int32_t(bytes.size()));
    return true;
}

// Splits at CR, LF or CRLF and adds one item per line. The text "a\r\nb" gives "a" and "b", "a\n"
// gives "a" and an empty item, and an empty text gives one empty item.
void TCustomRichView::AddLines_(const std::u16string& text, int styleNo, int paraNo, bool asSingleParagraph)
{
    // Both numbers are checked before the loop, so a bad one throws before the first line is
    // added.
    CheckTextStyle_(styleNo);
    CheckParaStyle_(paraNo);
    std::size_t start = 0;
    bool first = true;
    // The index runs one past the last character, so the end of the text closes the last line just
    // as a break would.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        const WideString line(text.data() + start, int(i - start));
        // As a single paragraph, the later lines get -1, which continues the current paragraph,
        // and are then marked as line breaks. The mark goes on the last item, so it has to follow
        // the AddNLW call directly.
        AddNLW(line, styleNo, first || !asSingleParagraph ? paraNo : -1);
        if (!first && asSingleParagraph)
            m_data->Items.back().LineBreak = true;
        first = false;
        // Skips the LF of a CRLF pair, which would otherwise count as a second, empty line.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

bool TCustomRichView::LoadText(const AnsiString& fileName, int styleNo, int paraNo, bool asSingleParagraph)
{
    Vcl::TFileStream stream(fileName, Vcl::fmOpenRead);
    AddLines_(platform::Decode(platform::kCp1252, RVReadAll(&stream)), styleNo, paraNo, asSingleParagraph);
    return true;
}

bool TCustomRichView::LoadTextFromStreamW(Vcl::TStream* stream, int styleNo, int paraNo,
                                          bool asSingleParagraph)
{
    const std::string bytes = RVReadAll(stream);
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Joins the pairs low byte first, so AC 20 becomes U+20AC. A single byte left at the end is
    // dropped. The unsigned casts keep bytes from 80 up from being sign-extended into the other
    // half.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += char16_t((unsigned char)bytes[i] | (unsigned char)bytes[i + 1] << 8);
    AddLines_(text, styleNo, paraNo, asSingleParagraph);
    return true;
}

} // namespace RichView
